#pragma once

#include "OS/concrete/registry_export.h"
#include "OS/concrete/win32_backend.h"

#include <QString>

#include <functional>

// Windows as the installer sees it, on a host that is not Windows, below the stand-in root
// (dev_overrides::simulation_root()):
// - the registry is the export file "registry.reg", read and rewritten whole at every write, so a
//   program run meanwhile (a test's msiexec) may add keys by appending sections to it;
// - the desktop is the folder "Desktop", the start-menu programs "StartMenu/Programs", and a
//   shortcut is a small text file holding its target path (UTF-8, one line);
// - Windows paths lie where dev_overrides::windows_path_on_host puts them; file names match
//   without regard to letter case;
// - programs start through QProcess, found on the search path by name or given by path.
// As on Windows, setting a value in a key that does not exist with KeyAccess::OpenExisting fails
// with ERROR_FILE_NOT_FOUND.
class SimulatedWin32Backend final : public Win32Backend {
public:
    bool key_exists(RegistryRoot root, const std::wstring &path) override;
    void set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                    const std::wstring &value, KeyAccess access) override;
    void set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name, std::uint32_t value,
                   KeyAccess access) override;

    std::wstring special_folder(SpecialFolder folder) override;
    void create_shortcut(const std::wstring &link_path, const std::wstring &target) override;

    // C:\Windows\System32, below the stand-in root like every Windows path.
    std::wstring system_directory() override;
    std::filesystem::path host_path(const std::wstring &windows_path) override;
    std::optional<std::wstring> find_file(const std::wstring &directory, const std::wstring &name) override;

    unsigned long run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                               bool inherit_handles) override;

    // Nothing to group on this host.
    void set_app_user_model_id(const std::wstring &id) override;

    // The registry file: "registry.reg" in the simulation root.
    static QString registry_file();
    // The registry as the file holds it now; an absent file is an empty registry.
    static RegistryExport read_registry();
    // The full key name as an export writes it: "HKEY_LOCAL_MACHINE\SOFTWARE\...".
    static QString key_name(RegistryRoot root, const std::wstring &path);
    // What a shortcut file made here points at; no value when there is no such file.
    static std::optional<QString> shortcut_target(const QString &link_file);

private:
    void update_registry(RegistryRoot root, const std::wstring &path, KeyAccess access,
                         const std::function<void(RegistryExport &, const QString &key)> &change);
};
