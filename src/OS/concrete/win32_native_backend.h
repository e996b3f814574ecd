#pragma once

// The Windows backend on Windows itself: the registry API, the "WScript.Shell" automation object,
// CreateProcessW and the shell's application user model ID. Plain Win32 and C++ without Qt, so it
// is built and tested on its own as well as inside the installer. Every failed call throws
// Win32BackendError with the Win32 error code, LSTATUS or HRESULT it gave; every key, handle and
// COM pointer taken is released on every path.

#include "OS/concrete/win32_backend.h"

class Win32NativeBackend final : public Win32Backend {
public:
    bool key_exists(RegistryRoot root, const std::wstring &path) override;
    void set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                    const std::wstring &value, KeyAccess access) override;
    void set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name, std::uint32_t value,
                   KeyAccess access) override;

    std::wstring special_folder(SpecialFolder folder) override;
    void create_shortcut(const std::wstring &link_path, const std::wstring &target) override;

    std::wstring system_directory() override;
    std::filesystem::path host_path(const std::wstring &windows_path) override;
    std::optional<std::wstring> find_file(const std::wstring &directory, const std::wstring &name) override;

    unsigned long run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                               bool inherit_handles) override;

    void set_app_user_model_id(const std::wstring &id) override;

    // The command line that hands `program` and each of `arguments` to the new process as one
    // argument each, as the C runtime and CommandLineToArgvW split a command line: an argument
    // with blanks or quotes is enclosed in quotes, its quotes and the backslashes before them are
    // escaped, and an empty argument becomes "".
    static std::wstring command_line(const std::wstring &program, const std::vector<std::wstring> &arguments);
};
