#pragma once

#include <QString>

// The player's choices on the Windows settings screen, fixed when it is made.
class InstallationConfig {
public:
    InstallationConfig(QString installation_path, bool desktop_icon, bool start_menu_icon)
        : _install_path(std::move(installation_path)), _desktop_icon(desktop_icon), _start_menu_icon(start_menu_icon)
    {
    }

    // The installation directory exactly as the settings screen showed it (a Windows path).
    const QString &install_path() const { return _install_path; }
    bool desktop_icon() const { return _desktop_icon; }
    bool start_menu_icon() const { return _start_menu_icon; }

private:
    QString _install_path;
    bool _desktop_icon;
    bool _start_menu_icon;
};
