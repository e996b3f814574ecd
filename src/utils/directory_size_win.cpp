#include "utils/directory_size.h"

#include <system_error>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char *what, const fs::path &path, std::error_code error)
{
    throw fs::filesystem_error(what, path, error);
}

// Whether a listed entry is a link that the walk must count but not follow. MinGW's
// std::filesystem reports no symbolic links on Windows (its lstat is stat) and knows no
// junctions, so the listing's own record tells: the reparse-point attribute, and of the reparse
// points the name surrogates (symbolic links, junctions). Wine marks a link to a directory with
// the attribute but gives no tag. Other reparse points (deduplicated or cloud files) are the
// files themselves.
bool is_link(const WIN32_FIND_DATAW &record)
{
    if (!(record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return record.dwReserved0 == 0 || IsReparseTagNameSurrogate(record.dwReserved0);
}

std::error_code windows_error(DWORD code)
{
    return std::error_code(int(code), std::system_category());
}

// Each directory is listed once; the listing's records carry every entry's own attributes and
// size, links not followed, so no entry is examined again. Everything but a directory that is no
// link adds the size its record gives: a file its length, a symbolic link or junction nothing.
std::uintmax_t walk(const fs::path &path)
{
    std::uintmax_t total = 0;
    std::vector<std::wstring> pending{path.native()};
    while (!pending.empty()) {
        std::wstring directory = std::move(pending.back());
        pending.pop_back();
        if (!directory.empty() && directory.back() != L'\\' && directory.back() != L'/')
            directory += L'\\';
        WIN32_FIND_DATAW record{};
        const HANDLE listing = FindFirstFileW((directory + L'*').c_str(), &record);
        if (listing == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // Only the root of an empty drive lists not even "." and "..".
            const DWORD attributes = GetFileAttributesW(directory.c_str());
            if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            fail("cannot list directory", directory, windows_error(error));
        }
        do {
            const wchar_t *name = record.cFileName;
            if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
                continue;
            if ((record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(record))
                pending.push_back(directory + name);
            else
                total += (std::uintmax_t(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
        } while (FindNextFileW(listing, &record));
        const DWORD error = GetLastError();
        FindClose(listing);
        if (error != ERROR_NO_MORE_FILES)
            fail("cannot list directory", directory, windows_error(error));
    }
    return total;
}

} // namespace

std::uintmax_t get_tree_size(const fs::path &path)
{
    return walk(path);
}
