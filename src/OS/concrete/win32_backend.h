#pragma once

// The small seam between the Windows operations and the machine: the registry, the shell's
// special folders and shortcuts, and process creation. The native implementation is plain Win32
// (no Qt, so it also builds and is tested on its own under MinGW); other hosts use a simulation
// that keeps the registry in a registry export file, so every screen and step runs there too.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class RegistryRoot { LocalMachine, ClassesRoot };
// Whether a key that does not exist is created (with missing parents) or is a failure.
enum class KeyAccess { OpenExisting, CreateIfMissing };
enum class SpecialFolder { Desktop, StartMenuPrograms };

// A failed system call: what was attempted, and the Win32 error code (or 0 where none applies).
class Win32BackendError : public std::runtime_error {
public:
    Win32BackendError(const std::string &operation, unsigned long code)
        : std::runtime_error(operation + " (error " + std::to_string(code) + ")"), _code(code)
    {
    }
    unsigned long code() const noexcept { return _code; }

private:
    unsigned long _code;
};

class Win32Backend {
public:
    virtual ~Win32Backend() = default;

    // Whether the key can be opened for reading.
    virtual bool key_exists(RegistryRoot root, const std::wstring &path) = 0;
    // Sets a REG_SZ value; an empty name is the key's default value.
    virtual void set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                            const std::wstring &value, KeyAccess access) = 0;
    // Sets a REG_DWORD value.
    virtual void set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                           std::uint32_t value, KeyAccess access) = 0;

    // The folder of the user's desktop or start-menu programs.
    virtual std::wstring special_folder(SpecialFolder folder) = 0;
    // Writes a shortcut file whose only setting is its target path.
    virtual void create_shortcut(const std::wstring &link_path, const std::wstring &target) = 0;

    // The Windows system directory (C:\Windows\System32 on a usual machine): the system's own
    // programs are started from there by full path, never found by the search that begins in
    // the installer's own folder.
    virtual std::wstring system_directory() = 0;

    // Where a Windows path lies on this host's file system (itself on Windows).
    virtual std::filesystem::path host_path(const std::wstring &windows_path) = 0;

    // The existing regular file `name` in `directory`, matched as Windows matches file names
    // (without regard to letter case); no value when there is none.
    virtual std::optional<std::wstring> find_file(const std::wstring &directory, const std::wstring &name) = 0;

    // Starts `program` (a name found on the search path, or a path) with `arguments`, each passed
    // as one argument, waits for its end and gives its exit status. Throws when it cannot start.
    virtual unsigned long run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                       bool inherit_handles) = 0;

    // The process's explicit application user model ID (groups the taskbar buttons).
    virtual void set_app_user_model_id(const std::wstring &id) = 0;

    // The native backend on Windows, the simulation in a development build elsewhere, otherwise
    // none.
    static std::unique_ptr<Win32Backend> create_default();
};
