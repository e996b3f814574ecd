#include "utils/directory_size.h"

// get_tree_size walks the tree with the system's own listing: directory_size_posix.cpp or
// directory_size_win.cpp.

std::uintmax_t get_hex_size(const std::filesystem::path &path)
{
    return get_tree_size(path) / 1024;
}
