/*
 * Implements Win32Backend with plain Win32 and COM calls. Registry values go through
 * open_for_setting and set_value, always in the 64-bit view. Shortcuts and special folders use the
 * WScript.Shell automation object through invoke, which calls IDispatch members by name inside a
 * ComApartment held for the one call. Programs start through CreateProcessW on a command line
 * quoted so that the usual Windows argument parsing gives back each argument whole. Small owning
 * holders (UniqueKey, UniqueHandle, ComPtr, Variant, ExceptionInfo) free what the system hands out
 * on every exit path, including a thrown Win32BackendError.
 */
#include "OS/concrete/win32_native_backend.h"

#include "utils/wide_text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Known folders and the application user model ID need Windows 7 and later.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <new>
#include <type_traits>
#include <utility>

namespace {

// ---- Ownership of what the system hands out -------------------------------------------------

struct KeyCloser {
    // Runs during cleanup, so RegCloseKey's status is not looked at.
    void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct CoTaskMemFreer {
    void operator()(void *memory) const noexcept { CoTaskMemFree(memory); }
};

// One reference to a COM object, released when the holder goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    // The moved-from holder is left empty, so exactly one holder releases the reference.
    ComPtr(ComPtr &&other) noexcept : _pointer(std::exchange(other._pointer, nullptr)) {}
    // Swapping hands this holder's old reference to `other`, which releases it when it goes.
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        std::swap(_pointer, other._pointer);
        return *this;
    }
    ~ComPtr()
    {
        if (_pointer)
            _pointer->Release();
    }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(Interface *pointer)
    {
        // No AddRef: the holder takes over the caller's reference rather than adding one.
        ComPtr holder;
        holder._pointer = pointer;
        return holder;
    }

    Interface *get() const noexcept { return _pointer; }
    Interface *operator->() const noexcept { return _pointer; }
    // The slot a creating call fills; must be empty.
    void **put() noexcept { return reinterpret_cast<void **>(&_pointer); }

private:
    Interface *_pointer = nullptr;
};

// A VARIANT cleared (its BSTR freed, its object released) when the holder goes.
class Variant {
public:
    Variant() { VariantInit(&_value); }
    // Copies the text into a BSTR of exact length, so embedded NULs survive. vt is set only after
    // allocation succeeds: when bad_alloc is thrown, the destructor still runs (the delegated
    // constructor finished) and clears an empty VARIANT.
    explicit Variant(const std::wstring &text) : Variant()
    {
        _value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!_value.bstrVal)
            throw std::bad_alloc();
        _value.vt = VT_BSTR;
    }
    Variant(const Variant &) = delete;
    Variant &operator=(const Variant &) = delete;
    // Starts from an initialised empty VARIANT and swaps, leaving `other` empty for its
    // destructor.
    Variant(Variant &&other) noexcept : Variant() { std::swap(_value, other._value); }
    ~Variant() { VariantClear(&_value); }

    VARIANT *get() noexcept { return &_value; }
    const VARIANT &value() const noexcept { return _value; }

    // The object this holds, handed over to the caller; none when it holds something else.
    ComPtr<IDispatch> take_dispatch()
    {
        // Only a non-null object qualifies. Clearing the pointer and setting VT_EMPTY keeps
        // VariantClear from releasing the reference the returned ComPtr now owns.
        if (_value.vt != VT_DISPATCH || !_value.pdispVal)
            return {};
        IDispatch *object = std::exchange(_value.pdispVal, nullptr);
        _value.vt = VT_EMPTY;
        return ComPtr<IDispatch>::adopt(object);
    }

private:
    VARIANT _value;
};

// Exception details an automation call may fill in; their strings are freed when it goes.
class ExceptionInfo {
public:
    ExceptionInfo() = default;
    ExceptionInfo(const ExceptionInfo &) = delete;
    ExceptionInfo &operator=(const ExceptionInfo &) = delete;
    // SysFreeString accepts null, so fields the call left unset (zero from the initialiser) need
    // no check.
    ~ExceptionInfo()
    {
        SysFreeString(_info.bstrSource);
        SysFreeString(_info.bstrDescription);
        SysFreeString(_info.bstrHelpFile);
    }
    EXCEPINFO *get() noexcept { return &_info; }

    // The error the object reported for DISP_E_EXCEPTION.
    HRESULT error()
    {
        // The deferred fill-in runs first, because scode and wCode may be set only by it.
        if (_info.pfnDeferredFillIn)
            _info.pfnDeferredFillIn(&_info);
        // A failing scode comes first; then wCode, made an error in FACILITY_DISPATCH; then
        // DISP_E_EXCEPTION itself. For example, wCode 1000 gives 0x800203E8.
        if (FAILED(_info.scode))
            return _info.scode;
        return _info.wCode ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_DISPATCH, _info.wCode) : DISP_E_EXCEPTION;
    }

private:
    EXCEPINFO _info{};
};

// COM set up on the calling thread for the guard's lifetime. A thread whose apartment another
// part of the program already chose keeps it; the guard then undoes nothing.
class ComApartment {
public:
    ComApartment()
    {
        // Asks for a single-threaded apartment without OLE1 DDE.
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // RPC_E_CHANGED_MODE means the thread already has another model; COM works there, and
        // since this call did not succeed, CoUninitialize must not be called. S_FALSE is not a
        // failure, so _initialised is set and the destructor balances it.
        if (result == RPC_E_CHANGED_MODE)
            return;
        if (FAILED(result))
            throw Win32BackendError("CoInitializeEx", static_cast<unsigned long>(result));
        _initialised = true;
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment()
    {
        if (_initialised)
            CoUninitialize();
    }

private:
    bool _initialised = false;
};

// ---- Failures --------------------------------------------------------------------------------

[[noreturn]] void fail(const std::string &operation, unsigned long code)
{
    throw Win32BackendError(operation, code);
}

// The HRESULT's bits are kept as the code, so a failure (top bit set) reads as a large unsigned
// number in the message.
void check(HRESULT result, const std::string &operation)
{
    if (FAILED(result))
        fail(operation, static_cast<unsigned long>(result));
}

// ---- Registry ----------------------------------------------------------------------------------

HKEY root_key(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
}

// Used only in failure messages.
std::string key_name(RegistryRoot root, const std::wstring &path)
{
    return (root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CLASSES_ROOT\\") + to_utf8(path);
}

// The installer and the JDK are 64-bit programs: their keys live in the 64-bit view whatever
// this build's word size.
constexpr REGSAM registry_view = KEY_WOW64_64KEY;

// RegCreateKeyExW also creates missing keys above `path`. Either way only KEY_SET_VALUE is asked
// for, and a failing status throws with the full key name.
UniqueKey open_for_setting(RegistryRoot root, const std::wstring &path, KeyAccess access)
{
    HKEY key = nullptr;
    LSTATUS status = ERROR_SUCCESS;
    if (access == KeyAccess::CreateIfMissing) {
        status = RegCreateKeyExW(root_key(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE | registry_view, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            fail("RegCreateKeyExW " + key_name(root, path), static_cast<unsigned long>(status));
    } else {
        status = RegOpenKeyExW(root_key(root), path.c_str(), 0, KEY_SET_VALUE | registry_view, &key);
        if (status != ERROR_SUCCESS)
            fail("RegOpenKeyExW " + key_name(root, path), static_cast<unsigned long>(status));
    }
    return UniqueKey(key);
}

void set_value(RegistryRoot root, const std::wstring &path, const std::wstring &name, KeyAccess access, DWORD type,
               const void *data, DWORD size)
{
    const UniqueKey key = open_for_setting(root, path, access);
    // An empty name is passed as null, which sets the key's default value.
    const LSTATUS status = RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, type,
                                          static_cast<const BYTE *>(data), size);
    if (status != ERROR_SUCCESS)
        fail("RegSetValueExW " + key_name(root, path) + " " + to_utf8(name), static_cast<unsigned long>(status));
}

// ---- Automation ---------------------------------------------------------------------------------

// Calls `member` of an automation object by name: a method or property get with at most one
// argument, or a property put of `argument`.
HRESULT invoke(IDispatch *object, const wchar_t *member, WORD kind, Variant *argument, Variant &result)
{
    // The name is looked up again on every call; an unknown member returns that lookup's failure
    // without invoking anything.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    HRESULT status = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(status))
        return status;

    // A property put must name its argument DISPID_PROPERTYPUT, or Invoke does not accept it as
    // the value.
    DISPID named_put = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{};
    if (argument) {
        parameters.rgvarg = argument->get();
        parameters.cArgs = 1;
    }
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &named_put;
        parameters.cNamedArgs = 1;
    }
    ExceptionInfo exception;
    // A put has no result slot, so `result` stays empty for it.
    status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                            kind == DISPATCH_PROPERTYPUT ? nullptr : result.get(), exception.get(), nullptr);
    // DISP_E_EXCEPTION is replaced by the object's own reported error, so callers see the real
    // cause.
    return status == DISP_E_EXCEPTION ? exception.error() : status;
}

Variant invoke_or_throw(IDispatch *object, const wchar_t *member, WORD kind, Variant *argument)
{
    Variant result;
    // The message names WScript.Shell even for members of objects it returned, such as the
    // shortcut.
    check(invoke(object, member, kind, argument, result), "WScript.Shell " + to_utf8(member));
    return result;
}

ComPtr<IDispatch> create_shell_object()
{
    CLSID id{};
    // Resolves the class from its ProgID, then asks for IDispatch from an in-process or local
    // server; either failure throws.
    check(CLSIDFromProgID(L"WScript.Shell", &id), "CLSIDFromProgID WScript.Shell");
    ComPtr<IDispatch> shell;
    check(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, shell.put()),
          "CoCreateInstance WScript.Shell");
    return shell;
}

// The shell object's SpecialFolders(name); no value when it knows no such folder.
std::optional<std::wstring> shell_special_folder(IDispatch *shell, const wchar_t *name)
{
    // Any failed call, a result that is not an object, or an item that is not a non-empty string
    // gives no value, so the caller can fall back to known folders.
    Variant collection;
    if (FAILED(invoke(shell, L"SpecialFolders", DISPATCH_PROPERTYGET, nullptr, collection)))
        return std::nullopt;
    const ComPtr<IDispatch> folders = collection.take_dispatch();
    if (!folders.get())
        return std::nullopt;
    Variant key(name);
    Variant folder;
    // Both flags are passed so the collection may expose Item as a method or as a property.
    if (FAILED(invoke(folders.get(), L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, &key, folder)))
        return std::nullopt;
    if (folder.value().vt != VT_BSTR || SysStringLen(folder.value().bstrVal) == 0)
        return std::nullopt;
    return std::wstring(folder.value().bstrVal, SysStringLen(folder.value().bstrVal));
}

std::wstring known_folder(REFKNOWNFOLDERID id, const char *name)
{
    PWSTR path = nullptr;
    const HRESULT status = SHGetKnownFolderPath(id, 0, nullptr, &path);
    // The owner is made before check, so the buffer is freed also when check throws. The string is
    // copied out before it goes.
    const std::unique_ptr<wchar_t, CoTaskMemFreer> owned(path);
    check(status, std::string("SHGetKnownFolderPath ") + name);
    return owned.get();
}

// ---- Processes ----------------------------------------------------------------------------------

void append_argument(std::wstring &line, const std::wstring &argument)
{
    // A non-empty argument with no space, tab, newline, vertical tab or quote is appended bare.
    // Otherwise it is quoted, and an empty argument becomes "" so it still counts as one.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto character = argument.begin();; ++character) {
        std::size_t backslashes = 0;
        while (character != argument.end() && *character == L'\\') {
            ++character;
            ++backslashes;
        }
        if (character == argument.end()) {
            // Doubled, so the closing quote stays a quote.
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*character == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
            line += L'"';
        } else {
            line.append(backslashes, L'\\');
            line += *character;
        }
    }
    line += L'"';
}

// An inheritable duplicate of one of this process's standard handles; none when it has none.
UniqueHandle inheritable_copy(DWORD which)
{
    // Without a standard handle there is nothing to pass, and the caller sets none.
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return {};
    HANDLE copy = nullptr;
    // The duplicate is inheritable, so the original handle's own inheritance setting is left as it
    // was; a failed duplicate throws.
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        fail("DuplicateHandle", GetLastError());
    return UniqueHandle(copy);
}

} // namespace

bool Win32NativeBackend::key_exists(RegistryRoot root, const std::wstring &path)
{
    HKEY key = nullptr;
    // Opens with KEY_READ in the 64-bit view; every failure, not only a missing key, reports the
    // key as absent.
    if (RegOpenKeyExW(root_key(root), path.c_str(), 0, KEY_READ | registry_view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void Win32NativeBackend::set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                                    const std::wstring &value, KeyAccess access)
{
    // REG_SZ data counts its terminating NUL.
    const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    set_value(root, path, name, access, REG_SZ, value.c_str(), size);
}

void Win32NativeBackend::set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                                   std::uint32_t value, KeyAccess access)
{
    // The value goes into a 4-byte DWORD for REG_DWORD.
    const DWORD data = value;
    set_value(root, path, name, access, REG_DWORD, &data, sizeof data);
}

std::wstring Win32NativeBackend::special_folder(SpecialFolder folder)
{
    // The apartment and the shell object last only for this call.
    const ComApartment com;
    const ComPtr<IDispatch> shell = create_shell_object();
    // Where the shell object cannot name the folder (Wine's knows no "StartMenu"), the known-folder
    // API gives the same one.
    if (folder == SpecialFolder::Desktop) {
        if (std::optional<std::wstring> desktop = shell_special_folder(shell.get(), L"Desktop"))
            return *desktop;
        return known_folder(FOLDERID_Desktop, "Desktop");
    }
    if (std::optional<std::wstring> start_menu = shell_special_folder(shell.get(), L"StartMenu"))
        return *start_menu + L"\\Programs";
    return known_folder(FOLDERID_Programs, "Programs");
}

void Win32NativeBackend::create_shortcut(const std::wstring &link_path, const std::wstring &target)
{
    // The shell object loads an existing file and would keep its other settings.
    if (!DeleteFileW(link_path.c_str())) {
        // A missing file or folder is not an error; any other one throws before COM is set up.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            fail("DeleteFileW " + to_utf8(link_path), error);
    }
    const ComApartment com;
    const ComPtr<IDispatch> shell = create_shell_object();
    Variant link_argument(link_path);
    const ComPtr<IDispatch> shortcut =
        invoke_or_throw(shell.get(), L"CreateShortcut", DISPATCH_METHOD, &link_argument).take_dispatch();
    if (!shortcut.get())
        fail("WScript.Shell CreateShortcut " + to_utf8(link_path), static_cast<unsigned long>(E_NOINTERFACE));
    Variant target_argument(target);
    // The target is set before Save, which writes the file.
    invoke_or_throw(shortcut.get(), L"TargetPath", DISPATCH_PROPERTYPUT, &target_argument);
    invoke_or_throw(shortcut.get(), L"Save", DISPATCH_METHOD, nullptr);
}

std::wstring Win32NativeBackend::system_directory()
{
    wchar_t buffer[MAX_PATH];
    // The call returns 0 on failure, or the size needed when MAX_PATH is too small; both throw. On
    // success the length excludes the NUL.
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        fail("GetSystemDirectoryW", length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    return std::wstring(buffer, length);
}

std::filesystem::path Win32NativeBackend::host_path(const std::wstring &windows_path)
{
    // On Windows a Windows path is already a host path.
    return std::filesystem::path(windows_path);
}

std::optional<std::wstring> Win32NativeBackend::find_file(const std::wstring &directory, const std::wstring &name)
{
    std::wstring path = directory;
    // Adds a backslash unless the directory ends in either separator: L"C:\Temp" and L"a.msi" give
    // L"C:\Temp\a.msi", returned in the caller's spelling, not the disk's.
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    path += name;
    // The file system itself matches names without regard to letter case.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing file, missing folder or invalid name means no file; other errors throw.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return std::nullopt;
        fail("GetFileAttributesW " + to_utf8(path), error);
    }
    // A directory of that name is not a file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::nullopt;
    return path;
}

unsigned long Win32NativeBackend::run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                               bool inherit_handles)
{
    // A program name holding a quote throws here, before anything starts.
    std::wstring line = command_line(program, arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A child that may inherit gets this process's standard output for both its output and its
    // errors; one that may not inherits nothing at all.
    UniqueHandle input;
    UniqueHandle output;
    if (inherit_handles) {
        output = inheritable_copy(STD_OUTPUT_HANDLE);
        if (output) {
            // Standard input is passed only when there is an output to pass; without one,
            // hStdInput stays null.
            input = inheritable_copy(STD_INPUT_HANDLE);
            startup.dwFlags |= STARTF_USESTDHANDLES;
            startup.hStdInput = input.get();
            startup.hStdOutput = output.get();
            startup.hStdError = output.get();
        }
    }

    PROCESS_INFORMATION started{};
    // A TRUE flag lets the child inherit every inheritable handle of this process, not only these
    // copies. The line is passed as a writable buffer because CreateProcessW may change it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit_handles ? TRUE : FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        fail("CreateProcessW " + to_utf8(program), GetLastError());
    // Owned at once, so both handles close on every return and every throw below; the copies in
    // `input` and `output` close here too, while the child keeps its own.
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);

    // INFINITE: the call blocks until the child ends.
    if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED)
        fail("WaitForSingleObject " + to_utf8(program), GetLastError());
    DWORD status = 0;
    if (!GetExitCodeProcess(process.get(), &status))
        fail("GetExitCodeProcess " + to_utf8(program), GetLastError());
    return status;
}

void Win32NativeBackend::set_app_user_model_id(const std::wstring &id)
{
    // A failing HRESULT throws with its bits as the code.
    check(SetCurrentProcessExplicitAppUserModelID(id.c_str()), "SetCurrentProcessExplicitAppUserModelID");
}

std::wstring Win32NativeBackend::command_line(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // The program name ends at its closing quote; it knows no escapes and cannot hold a quote.
    if (program.empty() || program.find(L'"') != std::wstring::npos)
        fail("CreateProcessW " + to_utf8(program), ERROR_INVALID_NAME);
    std::wstring line;
    // The name is quoted only when it holds a space or tab, with its backslashes kept: C:\Program
    // Files\x.exe becomes "C:\Program Files\x.exe".
    if (program.find_first_of(L" \t") == std::wstring::npos)
        line = program;
    else
        line = L'"' + program + L'"';
    // Each argument follows one space and is quoted on its own.
    for (const std::wstring &argument : arguments) {
        line += L' ';
        append_argument(line, argument);
    }
    return line;
}
