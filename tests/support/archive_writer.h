/*
 * Builds test archives through libarchive. The constructor picks a zip or gzip-compressed tar
 * format and opens the output file. Each entry method then fills a fresh entry with name, type,
 * permissions and a fixed modification time and writes its header; only regular files are followed
 * by data. Entries appear in call order, and close() comes last so the format writes its trailer.
 * The handle and each entry are freed by unique_ptr deleters.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

// Writes an archive entry by entry with libarchive, names and link targets exactly as given, so a
// test can make archives no well-behaved tool would: names that climb out, absolute names, links
// planted to be written through.
class ArchiveWriter {
public:
    enum class Format { Zip, GzipTar };

    ArchiveWriter(const QString &path, Format format) : _handle(archive_write_new())
    {
        if (format == Format::Zip) {
            archive_write_set_format_zip(_handle.get());
        } else {
            // Restricted pax tar run through the gzip filter, which gives a .tar.gz file.
            archive_write_set_format_pax_restricted(_handle.get());
            archive_write_add_filter_gzip(_handle.get());
        }
        // Stays false when the file cannot be opened; the entry methods do not check it, so a test
        // should ask is_open() first.
        _open = archive_write_open_filename(_handle.get(), QFile::encodeName(path).constData()) == ARCHIVE_OK;
    }

    bool is_open() const { return _open; }

    void file(const QByteArray &name, const QByteArray &content = "content\n", int mode = 0644)
    {
        Entry entry(name, AE_IFREG, mode);
        // The size goes into the header before it is written; libarchive accepts at most that many
        // bytes of data for the entry.
        archive_entry_set_size(entry.get(), content.size());
        archive_write_header(_handle.get(), entry.get());
        archive_write_data(_handle.get(), content.constData(), size_t(content.size()));
    }

    void directory(const QByteArray &name, int mode = 0755)
    {
        Entry entry(name, AE_IFDIR, mode);
        archive_write_header(_handle.get(), entry.get());
    }

    void symlink(const QByteArray &name, const QByteArray &target)
    {
        Entry entry(name, AE_IFLNK, 0777);
        archive_entry_set_symlink(entry.get(), target.constData());
        archive_write_header(_handle.get(), entry.get());
    }

    void hardlink(const QByteArray &name, const QByteArray &target)
    {
        // A hard link is stored as a regular-file entry carrying a link target, with no size set
        // and no data written.
        Entry entry(name, AE_IFREG, 0644);
        archive_entry_set_hardlink(entry.get(), target.constData());
        archive_write_header(_handle.get(), entry.get());
    }

    void device(const QByteArray &name)
    {
        Entry entry(name, AE_IFCHR, 0644);
        archive_entry_set_rdev(entry.get(), 0x0103);
        archive_write_header(_handle.get(), entry.get());
    }

    // Finishes the archive; false when libarchive refused something on the way.
    bool close() { return archive_write_close(_handle.get()) == ARCHIVE_OK; }

private:
    struct Free {
        // archive_write_free also closes an archive not yet closed, so a writer dropped without
        // close() still finishes its output.
        void operator()(archive *handle) const { archive_write_free(handle); }
    };
    class Entry {
    public:
        Entry(const QByteArray &name, unsigned type, int mode) : _entry(archive_entry_new())
        {
            archive_entry_set_pathname(_entry.get(), name.constData());
            archive_entry_set_filetype(_entry.get(), type);
            archive_entry_set_perm(_entry.get(), mode_t(mode));
            archive_entry_set_mtime(_entry.get(), 1700000000, 0);
        }
        archive_entry *get() const { return _entry.get(); }

    private:
        struct EntryFree {
            void operator()(archive_entry *entry) const { archive_entry_free(entry); }
        };
        std::unique_ptr<archive_entry, EntryFree> _entry;
    };

    std::unique_ptr<archive, Free> _handle;
    bool _open = false;
};
