// The size walk on Windows over trees with symbolic links that the script made from the Linux
// side (ln -s inside the prefix). Wine shows a link to a directory as a directory with the
// reparse-point attribute, as Windows shows symbolic links and junctions.

#include "utils/directory_size.h"

#include "check.h"
#include "fixtures.h"

#include <filesystem>

namespace {

struct TreeCase {
    const char *name;
    const wchar_t *tree;
    const wchar_t *link; // inside the tree
    std::uintmax_t size;
};

// big.bin (100000 bytes) and small.txt (10 bytes) beside a link to their own directory: walking
// into the link would count them twice.
// file.bin (5 bytes) in a directory beside a link to its parent: walking into it never ends.
const TreeCase cases[] = {
    {"a link to a directory is counted by itself, not walked", L"tree-with-directory-link", L"real-link", 100010},
    {"a link to a parent directory does not loop", L"tree-with-parent-link", LR"(inner\up)", 5},
};

} // namespace

void add_directory_size_cases(TestRun &run, const Fixtures &fixtures)
{
    for (const TreeCase &row : cases)
        run.run(std::string("get_tree_size: ") + row.name, [&] {
            const std::wstring tree = join(fixtures.root(), row.tree);
            const DWORD attributes = GetFileAttributesW(join(tree, row.link).c_str());
            CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
            CHECK_EQUAL(get_tree_size(tree), row.size);
            CHECK_EQUAL(get_hex_size(tree), row.size / 1024);
        });

    run.run("get_tree_size: an empty directory takes nothing", [&] {
        CHECK_EQUAL(get_tree_size(fixtures.fresh_directory(L"empty tree")), std::uintmax_t(0));
    });

    run.run("get_tree_size: a directory that cannot be listed is a failure", [&] {
        bool failed = false;
        try {
            get_tree_size(join(fixtures.root(), L"no such tree"));
        } catch (const std::filesystem::filesystem_error &) {
            failed = true;
        }
        CHECK(failed);
    });
}
