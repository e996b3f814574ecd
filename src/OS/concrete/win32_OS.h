#pragma once

#include "OS/AbstractOS.h"

#include <memory>

class Win32Backend;

// Windows: the JDK's presence is read from the registry and its package installed silently; the
// client is registered with the system (Uninstall entry, URL scheme) and gets its shortcuts.
class Win32OS final : public AbstractOS {
public:
    Win32OS();
    explicit Win32OS(std::unique_ptr<Win32Backend> backend);
    ~Win32OS() override;

    bool check_java_installed();
    void install_java_21(const QString &path) override;
    void write_to_registry(const QString &install_path);
    void create_desktop_shortcut(const QString &install_path);
    void create_start_menu_shortcut(const QString &install_path);
    void launch_game(const QString &install_path) override;

    Win32Backend &backend() { return *_backend; }

private:
    std::unique_ptr<Win32Backend> _backend;
};
