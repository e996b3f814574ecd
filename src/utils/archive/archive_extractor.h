#pragma once

#include <QString>

// Unpacks a downloaded archive: the JavaFX SDK (ZIP) or the macOS JDK (gzip-compressed tar).
//
// Permission bits and modification times are restored, and symbolic and hard links recreated.
// An archive that would place anything outside the destination is refused as a whole: an entry
// with an absolute name, a drive prefix ("C:"), a backslash, or a ".." component; a symbolic link
// whose target leaves the destination (or climbs back up after descending, which a chain of links
// could turn into an escape); a hard link to such a name; and any entry written through a
// symbolic link planted earlier (by the same archive, or found on disk). Device files and pipes
// are refused too. Entries are checked one by one as they stream out, so the refused entry and
// everything after it is never written, while what came before it stays inside the destination;
// the operation fails. A damaged or truncated archive fails the same way.
//
// Every failure throws InstallError whose reason names the archive.
class ArchiveExtractor {
public:
    enum class Format {
        // Read through its central directory: only the entries it lists count.
        Zip,
        // The gzip check bytes are verified, to the very end of the file.
        GzipTar,
    };

    ArchiveExtractor(QString archive_path, Format format);

    // The name of the archive's first entry as stored ("dir/file", "dir/"), without extracting;
    // for a ZIP the first that its central directory lists.
    QString first_entry_name() const;

    // Extracts every entry below `destination`, an existing directory, keeping relative paths.
    void extract_to(const QString &destination) const;

private:
    QString _archive_path;
    Format _format;
};
