#include "utils/directory_size.h"

#include <system_error>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Whether the entry is a link that the walk must count but not follow. Judged from the entry's
// own status, never its target's.
bool is_link(const fs::file_status &own_status)
{
    // Windows junctions and other reparse points belong here as well; MinGW's std::filesystem
    // reports none of them as symbolic links.
    return fs::is_symlink(own_status);
}

[[noreturn]] void fail(const char *what, const fs::path &path, std::error_code error)
{
    throw fs::filesystem_error(what, path, error);
}

// The size of a link itself: the length of the target text it stores.
std::uintmax_t link_size(const fs::path &path)
{
#ifdef _WIN32
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error)
        fail("cannot read link", path, error);
    return target.native().size();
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
            const fs::file_status own_status = entry.symlink_status(error);
            if (error)
                fail("cannot examine entry", entry.path(), error);
            if (is_link(own_status)) {
                total += link_size(entry.path());
            } else if (fs::is_directory(own_status)) {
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
