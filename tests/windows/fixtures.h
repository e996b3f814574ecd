#pragma once

// What the native test cases share: their scratch directories inside the Wine prefix, small
// files, and a reader for the registry that does not go through the code under test.

#include <windows.h>

#include <shtypes.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TestRun;

class Fixtures {
public:
    // `root`: a directory made for this run (a Windows path); the script that starts the
    // program puts the prepared fixtures there.
    explicit Fixtures(std::wstring root);

    const std::wstring &root() const { return _root; }
    // A new empty directory `name` below the root (an earlier one of that name is removed).
    std::wstring fresh_directory(const std::wstring &name) const;
    // The child program built beside this one.
    std::wstring test_client() const;

private:
    std::wstring _root;
};

std::wstring join(const std::wstring &directory, const std::wstring &name);
void write_file(const std::wstring &path, std::size_t size);
void write_text(const std::wstring &path, const std::string &content);
std::string read_file(const std::wstring &path);
bool is_file(const std::wstring &path);
// A file of UTF-16 text as the test client writes it.
std::wstring read_utf16(const std::wstring &path);
// Whether two paths name the same place, letter case aside.
bool same_path(const std::wstring &left, const std::wstring &right);
// A folder from the known-folder API, independent of the shell object the backend asks first.
std::wstring known_folder(REFKNOWNFOLDERID id);
// The target a shortcut file holds, read through IShellLinkW (COM must be set up).
std::wstring shortcut_target(const std::wstring &link_path);

struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    // REG_SZ data as text; the stored terminating NUL is part of `data`, not of the text.
    std::wstring text() const;
    DWORD dword() const;
};

// The value as stored in the 64-bit view; no value when the key or the value is missing.
std::optional<RegistryValue> read_value(HKEY root, const std::wstring &path, const std::wstring &name);
std::vector<std::wstring> value_names(HKEY root, const std::wstring &path);
std::vector<std::wstring> subkey_names(HKEY root, const std::wstring &path);
bool key_present(HKEY root, const std::wstring &path);
void create_key(HKEY root, const std::wstring &path);
void delete_key_tree(HKEY root, const std::wstring &path);

// The groups of cases.
void add_backend_cases(TestRun &run, const Fixtures &fixtures);
void add_operations_cases(TestRun &run, const Fixtures &fixtures);
void add_directory_size_cases(TestRun &run, const Fixtures &fixtures);
void add_resource_cases(TestRun &run);
