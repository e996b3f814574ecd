#pragma once

// The size of an installation directory, as the list of installed programs shows it. Free of Qt:
// the Windows operations, which use it, are also built without Qt.

#include <cstdint>
#include <filesystem>

// The number of bytes taken by everything below `path`: the sizes of all files, each symbolic
// link counted by its own size (its target is neither measured nor walked into); directories add
// nothing of their own. Throws std::filesystem::filesystem_error when an entry cannot be listed
// or measured.
std::uintmax_t get_tree_size(const std::filesystem::path &path);

// get_tree_size in KiB, the fraction dropped.
std::uintmax_t get_hex_size(const std::filesystem::path &path);
