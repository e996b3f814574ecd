#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <zlib.h>

struct archive;

// Decompresses a gzip file as input for a libarchive reader, checking the CRC-32 and length that
// end every gzip member. libarchive's own gzip filter skips that check, and a tar archive has no
// checksum over file data, so without it a damaged package would unpack silently.
class GzipReader {
public:
    explicit GzipReader(const QString &path);
    ~GzipReader();
    GzipReader(const GzipReader &) = delete;
    GzipReader &operator=(const GzipReader &) = delete;

    // Opens the file and makes it the input of `reader` (archive_read_open). ARCHIVE_OK, or
    // ARCHIVE_FATAL with the reason in error().
    int open_for(archive *reader);

    // Reads the rest of the file, which an archive reader stops short of at its end-of-archive
    // marker, so that the check at the very end is made too. False when it fails; see error().
    bool finish();

    const QString &error() const { return _error; }

private:
    static la_ssize_t read_callback(archive *reader, void *self, const void **block);
    // Fills the output buffer; its size, 0 at the end of the file, -1 on failure.
    qint64 next_block();
    qint64 fail(const QString &error);

    QFile _file;
    z_stream _stream{};
    bool _stream_ready = false;
    // Inside a gzip member that has not ended yet (from the first byte on).
    bool _inside_member = true;
    bool _ended = false;
    QByteArray _input;
    QByteArray _output;
    QString _error;
};
