/*
 * Feeds libarchive with decompressed gzip data through a read callback, inflating the file into a
 * 1 MiB output buffer on each call. open_for must come first: it opens the file unbuffered, starts
 * zlib for gzip wrapping only, and only then registers read_callback; the destructor ends the zlib
 * stream only when that start succeeded. Members that follow one another in the file are inflated
 * in turn, and the file ending inside a member is an error. finish drains what the archive reader
 * left unread so the last member's trailer is checked too.
 */
#include "utils/archive/gzip_reader.h"

#include <archive.h>

#include <cerrno>

namespace {

constexpr qsizetype buffer_size = 1 << 20;
// Window bits for a gzip wrapper only (no raw deflate, no zlib header).
constexpr int gzip_window_bits = 16 + MAX_WBITS;

} // namespace

GzipReader::GzipReader(const QString &path) : _file(path), _input(buffer_size, Qt::Uninitialized), _output(buffer_size, Qt::Uninitialized) {}

GzipReader::~GzipReader()
{
    if (_stream_ready)
        inflateEnd(&_stream);
}

int GzipReader::open_for(archive *reader)
{
    if (!_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        _error = _file.errorString();
        return ARCHIVE_FATAL;
    }
    if (inflateInit2(&_stream, gzip_window_bits) != Z_OK) {
        _error = QStringLiteral("cannot start zlib");
        return ARCHIVE_FATAL;
    }
    _stream_ready = true;
    return archive_read_open(reader, this, nullptr, &GzipReader::read_callback, nullptr);
}

la_ssize_t GzipReader::read_callback(archive *reader, void *self, const void **block)
{
    auto *gzip = static_cast<GzipReader *>(self);
    const qint64 size = gzip->next_block();
    if (size < 0) {
        // libarchive reports the recorded reason as its own error string for this archive.
        archive_set_error(reader, EILSEQ, "%s", gzip->_error.toUtf8().constData());
        return ARCHIVE_FATAL;
    }
    *block = gzip->_output.constData();
    return la_ssize_t(size);
}

qint64 GzipReader::fail(const QString &error)
{
    _error = error;
    return -1;
}

qint64 GzipReader::next_block()
{
    // A failure sticks: every later call, including those made by finish, fails again without
    // reading.
    if (!_error.isEmpty())
        return -1;
    _stream.next_out = reinterpret_cast<Bytef *>(_output.data());
    _stream.avail_out = uInt(_output.size());
    // Loops until the output buffer is full or the file is exhausted, so a short block comes back
    // only at the end of the file.
    while (_stream.avail_out > 0 && !_ended) {
        if (_stream.avail_in == 0) {
            const qint64 read = _file.read(_input.data(), _input.size());
            if (read < 0)
                return fail(_file.errorString());
            if (read == 0) {
                // _inside_member starts true, so an empty file also counts as truncated.
                if (_inside_member)
                    return fail(QStringLiteral("truncated gzip data"));
                _ended = true;
                break;
            }
            _stream.next_in = reinterpret_cast<Bytef *>(_input.data());
            _stream.avail_in = uInt(read);
            _inside_member = true;
        }
        const int status = inflate(&_stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            // zlib has checked this member's CRC-32 and length; another member may follow.
            _inside_member = false;
            inflateReset(&_stream);
            // Input left after a member's end begins the next member; when none is left, the next
            // read decides whether another follows.
            if (_stream.avail_in > 0)
                _inside_member = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return fail(QStringLiteral("damaged gzip data: %1").arg(QString::fromLatin1(_stream.msg ? _stream.msg : "unknown")));
        }
    }
    return qint64(_output.size()) - qint64(_stream.avail_out);
}

bool GzipReader::finish()
{
    for (;;) {
        const qint64 size = next_block();
        if (size < 0)
            return false;
        // A zero-sized block with _ended set means the whole file was inflated and every member's
        // trailer checked.
        if (size == 0 && _ended)
            return true;
    }
}
