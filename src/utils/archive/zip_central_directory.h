#pragma once

#include <QString>
#include <optional>

// Reads a ZIP archive's central directory itself. libarchive's seekable reader takes the entries
// from there but hands them out by their position in the file, which need not be the order in
// which the central directory lists them.
class ZipCentralDirectory {
public:
    // The name of the first entry the central directory lists, as libarchive would decode it
    // (the Info-ZIP Unicode path when present, else UTF-8 when flagged, else the bytes as the
    // local encoding); no value when the file is not a readable ZIP archive or lists nothing.
    static std::optional<QString> first_entry_name(const QString &path);
};
