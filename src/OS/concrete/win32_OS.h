#pragma once

#include "OS/AbstractOS.h"
#include "OS/concrete/win32_operations.h"

#include <functional>
#include <memory>

class Win32Backend;

// Windows: the JDK's presence is read from the registry and its package installed silently; the
// client is registered with the system (Uninstall entry, URL scheme) and gets its shortcuts.
// The logic is Win32Operations over a Win32Backend (native on Windows, simulated elsewhere); this
// class gives it Qt strings, the installer's log and InstallError.
class Win32OS final : public AbstractOS {
public:
    Win32OS();
    explicit Win32OS(std::unique_ptr<Win32Backend> backend, Win32Operations::JavaInstallTiming timing = {});
    ~Win32OS() override;

    bool check_java_installed();
    // `path` is the directory that holds the downloaded "java-21.msi".
    void install_java_21(const QString &path) override;
    void write_to_registry(const QString &install_path);
    void create_desktop_shortcut(const QString &install_path);
    void create_start_menu_shortcut(const QString &install_path);
    void launch_game(const QString &install_path) override;
    void request_stop() override;

    Win32Backend &backend() { return *_backend; }

private:
    // Runs an operation, giving its Win32OperationError to the caller as InstallError.
    static void translate_failure(const std::function<void()> &operation);

    std::unique_ptr<Win32Backend> _backend;
    Win32Operations _operations;
};
