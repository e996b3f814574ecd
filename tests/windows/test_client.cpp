// The child the native tests start: it reports what it was given through files and its exit
// status. Without arguments it plays the game client that launch_game starts.
//
//   test_client                              writes launched.txt beside itself: "launched", and
//                                            when TEST_CLIENT_HANDLE names a handle, whether it
//                                            could read the marker through it
//   test_client --write-arguments FILE ARGS  writes each of ARGS to FILE, UTF-16, each ended by NUL
//   test_client --read-handle VALUE          exit 7 when handle VALUE reads the marker, else 3
//   test_client --print TEXT                 "out:TEXT" to standard output, "err:TEXT" to standard error
//   test_client --exit CODE                  ends with exit status CODE
//
// Copied as msiexec.exe beside a program, it stands for a planted msiexec: whatever it is given,
// it writes planted-msiexec-ran.txt beside itself and ends with status 0.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr int handle_usable = 7;
constexpr int handle_unusable = 3;
constexpr int bad_call = 100;

bool write_all(HANDLE file, const void *data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool write_file(const std::wstring &path, const std::wstring &content)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = write_all(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)));
    CloseHandle(file);
    return written;
}

// What the parent writes at the start of the file whose handle it offers.
constexpr wchar_t marker[] = L"inheritable marker";

bool handle_reads_marker(const wchar_t *value)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value, nullptr, 10)));
    const std::size_t size = std::wcslen(marker) * sizeof(wchar_t);
    std::string content(size, '\0');
    OVERLAPPED from_start{};
    DWORD read = 0;
    if (!ReadFile(handle, content.data(), static_cast<DWORD>(size), &read, &from_start))
        return false;
    return read == size && std::memcmp(content.data(), marker, size) == 0;
}

// This program's own path; empty when it cannot be had.
std::wstring own_path()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return {};
    return std::wstring(path, length);
}

std::wstring own_directory()
{
    std::wstring directory = own_path();
    directory.erase(directory.find_last_of(L'\\') + 1);
    return directory;
}

bool runs_as_msiexec()
{
    const std::wstring path = own_path();
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    return CompareStringOrdinal(name.c_str(), -1, L"msiexec.exe", -1, TRUE) == CSTR_EQUAL;
}

int play_client()
{
    const std::wstring directory = own_directory();
    if (directory.empty())
        return bad_call;
    std::wstring report = L"launched";
    wchar_t handle[32];
    const DWORD handle_length = GetEnvironmentVariableW(L"TEST_CLIENT_HANDLE", handle, 32);
    if (handle_length > 0 && handle_length < 32)
        report += handle_reads_marker(handle) ? L", handle usable" : L", handle unusable";
    return write_file(directory + L"launched.txt", report) ? 0 : bad_call;
}

int print(const std::wstring &text)
{
    const std::string bytes(text.begin(), text.end());
    const std::string out = "out:" + bytes + "\n";
    const std::string err = "err:" + bytes + "\n";
    const bool written = write_all(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size())) &&
                         write_all(GetStdHandle(STD_ERROR_HANDLE), err.data(), static_cast<DWORD>(err.size()));
    return written ? 0 : bad_call;
}

} // namespace

// The wide entry point (-municode); MinGW's headers do not declare it.
int wmain(int argc, wchar_t **argv);

int wmain(int argc, wchar_t **argv)
{
    if (runs_as_msiexec())
        return write_file(own_directory() + L"planted-msiexec-ran.txt", L"ran") ? 0 : bad_call;
    if (argc == 1)
        return play_client();
    const std::wstring mode = argv[1];
    if (mode == L"--write-arguments" && argc >= 3) {
        std::wstring content;
        for (int index = 3; index < argc; ++index) {
            content += argv[index];
            content += L'\0';
        }
        return write_file(argv[2], content) ? 0 : bad_call;
    }
    if (mode == L"--read-handle" && argc == 3)
        return handle_reads_marker(argv[2]) ? handle_usable : handle_unusable;
    if (mode == L"--print" && argc == 3)
        return print(argv[2]);
    if (mode == L"--exit" && argc == 3)
        return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
    return bad_call;
}
