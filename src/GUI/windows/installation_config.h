#pragma once

#include <QString>

// The player's choices on the settings screen, fixed once made: where the client goes and which
// shortcuts are wanted.
class InstallationConfig {
public:
    InstallationConfig(QString installation_path, bool desktop_icon, bool start_menu_icon);

    const QString &install_path() const { return _install_path; }
    bool desktop_icon() const { return _desktop_icon; }
    bool start_menu_icon() const { return _start_menu_icon; }

private:
    QString _install_path;
    bool _desktop_icon;
    bool _start_menu_icon;
};
