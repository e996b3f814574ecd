#include "utils/directory_size.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char *what, const fs::path &path, std::error_code error)
{
    throw fs::filesystem_error(what, path, error);
}

std::error_code last_error()
{
    return std::error_code(errno, std::generic_category());
}

// Directories are read through their descriptor and every entry is measured relative to it
// (fstatat without following links): no path is resolved again for each file, and the type the
// listing reports spares a status call for each subdirectory. Measured against `du -sb`, a walk
// through std::filesystem took half as long again.
std::uintmax_t walk(const fs::path &path)
{
    std::uintmax_t total = 0;
    std::vector<std::string> pending{path.native()};
    while (!pending.empty()) {
        const std::string directory = std::move(pending.back());
        pending.pop_back();
        const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            fail("cannot list directory", directory, last_error());
        DIR *listing = ::fdopendir(descriptor);
        if (!listing) {
            const std::error_code error = last_error();
            ::close(descriptor);
            fail("cannot list directory", directory, error);
        }
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(listing);
            if (!entry) {
                const std::error_code error = last_error();
                ::closedir(listing);
                if (error)
                    fail("cannot list directory", directory, error);
                break;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (entry->d_type == DT_DIR) {
                pending.push_back(directory + '/' + name);
                continue;
            }
            // A link's own size is the length of the target text it stores.
            struct stat status {};
            if (::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                const std::error_code error = last_error();
                ::closedir(listing);
                fail("cannot measure entry", directory + '/' + name, error);
            }
            if (S_ISDIR(status.st_mode))
                pending.push_back(directory + '/' + name);
            else
                total += std::uintmax_t(status.st_size);
        }
    }
    return total;
}

} // namespace

std::uintmax_t get_tree_size(const fs::path &path)
{
    return walk(path);
}
