/*
 * Stores the settings screen's choices: the path is moved in and the two shortcut flags are
 * copied.
 */
#include "GUI/windows/installation_config.h"

InstallationConfig::InstallationConfig(QString installation_path, bool desktop_icon, bool start_menu_icon)
    : _install_path(std::move(installation_path)), _desktop_icon(desktop_icon), _start_menu_icon(start_menu_icon)
{
}
