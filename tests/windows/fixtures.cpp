/*
 * Helpers the native test cases share: scratch directories and files below the run's root, readers
 * for text, shortcut targets and known folders, and a registry reader and writer that call the
 * Windows API directly. The registry functions go through the 64-bit view, opening keys through
 * ReadKey, which closes its handle when it goes. The read functions answer a missing key or value
 * with an empty result, while the write functions and the file helpers throw std::runtime_error on
 * failure.
 */
#include "fixtures.h"

#include "check.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <stdexcept>

namespace {

// The handle of a key opened for reading in the 64-bit view, closed when the holder goes.
class ReadKey {
public:
    // A key that fails to open leaves the handle null instead of throwing, so callers test get()
    // and treat null as a missing key.
    ReadKey(HKEY root, const std::wstring &path)
    {
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &_key) != ERROR_SUCCESS)
            _key = nullptr;
    }
    // Copying is deleted so each opened handle is closed exactly once, by the one holder that
    // opened it.
    ReadKey(const ReadKey &) = delete;
    ReadKey &operator=(const ReadKey &) = delete;
    ~ReadKey()
    {
        if (_key)
            RegCloseKey(_key);
    }
    HKEY get() const { return _key; }

private:
    HKEY _key = nullptr;
};

} // namespace

Fixtures::Fixtures(std::wstring root) : _root(std::move(root)) {}

// Any earlier directory of that name is deleted with its whole contents before it is made again,
// so every case starts empty; a name with backslashes makes the nested directories too.
std::wstring Fixtures::fresh_directory(const std::wstring &name) const
{
    const std::wstring path = join(_root, name);
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

std::wstring Fixtures::test_client() const
{
    wchar_t own_path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    // A length equal to the buffer size means the path was cut short, so it counts as a failure
    // like zero.
    if (length == 0 || length == MAX_PATH)
        throw std::runtime_error("GetModuleFileNameW failed");
    std::wstring path(own_path, length);
    path.erase(path.find_last_of(L'\\') + 1);
    return path + L"test_client.exe";
}

std::wstring join(const std::wstring &directory, const std::wstring &name)
{
    // An empty directory gives the name alone, and a trailing backslash is not doubled:
    // join(L"C:\\", L"x") is C:\x, while join(L"C:\\r", L"x") is C:\r\x.
    if (directory.empty() || directory.back() == L'\\')
        return directory + name;
    return directory + L'\\' + name;
}

void write_file(const std::wstring &path, std::size_t size)
{
    // Fills the file with `size` bytes of the letter x, so 10 gives a file of exactly 10 bytes.
    write_text(path, std::string(size, 'x'));
}

void write_text(const std::wstring &path, const std::string &content)
{
    // Binary mode keeps the bytes exactly as given, with no line-end translation.
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << content;
    // The stream is closed before its state is tested, so a failure while flushing the last bytes
    // also throws.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + to_utf8(path));
}

std::string read_file(const std::wstring &path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + to_utf8(path));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool is_file(const std::wstring &path)
{
    // A missing path and a directory both give false.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring read_utf16(const std::wstring &path)
{
    const std::string bytes = read_file(path);
    // The raw bytes are reinterpreted in the machine's byte order, and an odd trailing byte is
    // dropped: 7 bytes give 3 characters. A leading byte-order mark, if any, stays in the text.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

bool same_path(const std::wstring &left, const std::wstring &right)
{
    return CompareStringOrdinal(left.c_str(), -1, right.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring known_folder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    const HRESULT status = SHGetKnownFolderPath(id, 0, nullptr, &path);
    // The text is copied out before the buffer is freed; the free runs on failure as well, where
    // the pointer may be null.
    const std::wstring result = SUCCEEDED(status) ? path : L"";
    CoTaskMemFree(path);
    if (FAILED(status))
        throw std::runtime_error("SHGetKnownFolderPath failed");
    return result;
}

// COM must already be set up on the calling thread, or creating the object fails and this throws.
// Every interface obtained is released before any throw. `status` carries the first failure
// through Load and GetPath, and SLGP_RAWPATH gives the stored path without expanding environment
// variables.
std::wstring shortcut_target(const std::wstring &link_path)
{
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        throw std::runtime_error("cannot create a shell link object");
    IPersistFile *file = nullptr;
    HRESULT status = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file));
    if (SUCCEEDED(status)) {
        status = file->Load(link_path.c_str(), STGM_READ);
        file->Release();
    }
    wchar_t target[MAX_PATH] = L"";
    if (SUCCEEDED(status))
        status = link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->Release();
    if (FAILED(status))
        throw std::runtime_error("cannot read the shortcut " + to_utf8(link_path));
    return target;
}

std::wstring RegistryValue::text() const
{
    // The bytes are taken as UTF-16 with an odd byte dropped, and only one trailing NUL is
    // stripped: L"kept" stored as 10 bytes gives 5 characters, then 4. Empty data gives empty
    // text.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

DWORD RegistryValue::dword() const
{
    DWORD value = 0;
    // Only the size is checked, not the type, so any 4-byte value is accepted.
    if (data.size() != sizeof value)
        throw std::runtime_error("not a DWORD's size");
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

std::optional<RegistryValue> read_value(HKEY root, const std::wstring &path, const std::wstring &name)
{
    const ReadKey key(root, path);
    if (!key.get())
        return std::nullopt;
    // An empty name is passed as null, which reads the key's default value.
    const wchar_t *value_name = name.empty() ? nullptr : name.c_str();
    RegistryValue value;
    DWORD size = 0;
    // The first call learns the size and the second fetches the data; the final resize trims to
    // the size the second call reports. A value that grew between the calls makes the second call
    // fail, and the result is then nullopt.
    if (RegQueryValueExW(key.get(), value_name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    if (RegQueryValueExW(key.get(), value_name, nullptr, &value.type, value.data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    return value;
}

namespace {

// The names that `enumerate` (RegEnumValueW or RegEnumKeyExW) gives one by one for the key.
template <typename Enumerate>
std::vector<std::wstring> enumerated_names(HKEY root, const std::wstring &path, Enumerate enumerate)
{
    const ReadKey key(root, path);
    std::vector<std::wstring> names;
    // A key that cannot be opened yields an empty list. The buffer holds the longest registry name
    // plus its NUL, and the length is reset on each pass because the call writes the name's length
    // back into it. The loop ends at the first result that is not success, which includes the end
    // of the list.
    for (DWORD index = 0; key.get(); ++index) {
        wchar_t name[16384];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (enumerate(key.get(), index, name, &length) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

} // namespace

std::vector<std::wstring> value_names(HKEY root, const std::wstring &path)
{
    return enumerated_names(root, path, [](HKEY key, DWORD index, wchar_t *name, DWORD *length) {
        return RegEnumValueW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::wstring> subkey_names(HKEY root, const std::wstring &path)
{
    return enumerated_names(root, path, [](HKEY key, DWORD index, wchar_t *name, DWORD *length) {
        return RegEnumKeyExW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

bool key_present(HKEY root, const std::wstring &path)
{
    // The temporary holder closes the key again at the end of the statement.
    return ReadKey(root, path).get() != nullptr;
}

void create_key(HKEY root, const std::wstring &path)
{
    HKEY key = nullptr;
    // Missing parent keys along the path are created too, and an existing key is simply opened.
    // The handle is closed at once because only the key's existence matters.
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create key " + to_utf8(path));
    RegCloseKey(key);
}

void delete_key_tree(HKEY root, const std::wstring &path)
{
    // A missing key already counts as deleted. A key that still has subkeys cannot be deleted this
    // way and falls through to the tree removal below.
    const LSTATUS status = RegDeleteKeyExW(root, path.c_str(), KEY_WOW64_64KEY, 0);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return;
    // A key with subkeys goes with its whole tree.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open key " + to_utf8(path));
    // Deleting the tree from the opened key removes its subkeys and values but not the key itself.
    // The handle is closed before the second RegDeleteKeyExW removes the key, which is now empty.
    const LSTATUS tree = RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    if (tree != ERROR_SUCCESS || RegDeleteKeyExW(root, path.c_str(), KEY_WOW64_64KEY, 0) != ERROR_SUCCESS)
        throw std::runtime_error("cannot delete key " + to_utf8(path));
}
