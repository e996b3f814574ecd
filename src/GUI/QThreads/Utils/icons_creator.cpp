/*
 * Creates the Windows shortcuts the player chose, on a step thread. The path and both choices are
 * copied from the configuration when the object is built.
 */
#include "GUI/QThreads/Utils/icons_creator.h"

#include "GUI/windows/installation_config.h"
#include "OS/concrete/win32_OS.h"

IconsCreator::IconsCreator(const InstallationConfig &user_install_config, Win32OS &win32_os)
    : _install_path(user_install_config.install_path()),
      _desktop_shortcut_required(user_install_config.desktop_icon()),
      _start_menu_shortcut_required(user_install_config.start_menu_icon()), _win32_os(win32_os)
{
}

void IconsCreator::run()
{
    report_outcome([this] {
        // If the desktop shortcut throws, the start-menu one is never tried and the whole step
        // fails.
        if (_desktop_shortcut_required)
            _win32_os.create_desktop_shortcut(_install_path);
        if (_start_menu_shortcut_required)
            _win32_os.create_start_menu_shortcut(_install_path);
    });
}
