#include "utils/directory_size.h"

#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char *what, const fs::path &path, std::error_code error)
{
    throw fs::filesystem_error(what, path, error);
}

#ifdef _WIN32
// What the directory records about the entry itself, never about a link's target.
WIN32_FIND_DATAW own_record(const fs::path &path)
{
    WIN32_FIND_DATAW record{};
    const HANDLE search = FindFirstFileW(path.c_str(), &record);
    if (search == INVALID_HANDLE_VALUE)
        fail("cannot examine entry", path, std::error_code(int(GetLastError()), std::system_category()));
    FindClose(search);
    return record;
}
#endif

// Whether the entry is a link that the walk must count but not follow. Judged from the entry's
// own status, never its target's.
bool is_link(const fs::directory_entry &entry)
{
#ifdef _WIN32
    // MinGW's std::filesystem reports no symbolic links on Windows (its lstat is stat) and knows
    // no junctions: the reparse-point attribute tells them. Of the reparse points, the links are
    // the name surrogates (symbolic links, junctions); Wine marks a link to a directory with the
    // attribute but gives no tag. Other reparse points (deduplicated or cloud files) are the
    // files themselves.
    const WIN32_FIND_DATAW record = own_record(entry.path());
    if (!(record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return record.dwReserved0 == 0 || IsReparseTagNameSurrogate(record.dwReserved0);
#else
    std::error_code error;
    const fs::file_status own_status = entry.symlink_status(error);
    if (error)
        fail("cannot examine entry", entry.path(), error);
    return fs::is_symlink(own_status);
#endif
}

// The size of a link itself: on POSIX the length of the target text it stores; on Windows the
// size the directory records for it (none for symbolic links and junctions).
std::uintmax_t link_size(const fs::path &path)
{
#ifdef _WIN32
    const WIN32_FIND_DATAW record = own_record(path);
    return (std::uintmax_t(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
#else
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        fail("cannot measure link", path, std::error_code(errno, std::generic_category()));
    return std::uintmax_t(status.st_size);
#endif
}

} // namespace

std::uintmax_t get_tree_size(const fs::path &path)
{
    std::uintmax_t total = 0;
    std::vector<fs::path> pending{path};
    std::error_code error;
    while (!pending.empty()) {
        const fs::path directory = std::move(pending.back());
        pending.pop_back();
        fs::directory_iterator entries(directory, error);
        if (error)
            fail("cannot list directory", directory, error);
        for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
            if (error)
                break;
            const fs::directory_entry &entry = *entries;
            if (is_link(entry)) {
                total += link_size(entry.path());
                continue;
            }
            const fs::file_status own_status = entry.symlink_status(error);
            if (error)
                fail("cannot examine entry", entry.path(), error);
            if (fs::is_directory(own_status)) {
                pending.push_back(entry.path());
            } else if (fs::is_regular_file(own_status)) {
                const std::uintmax_t size = entry.file_size(error);
                if (error)
                    fail("cannot measure file", entry.path(), error);
                total += size;
            }
            // Sockets, pipes and devices take no space of their own.
        }
        if (error)
            fail("cannot list directory", directory, error);
    }
    return total;
}

std::uintmax_t get_hex_size(const fs::path &path)
{
    return get_tree_size(path) / 1024;
}
