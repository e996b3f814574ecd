#pragma once

#include "GUI/QThreads/step_thread.h"

class InstallationConfig;
class Win32OS;

// Creates the shortcuts the player asked for: the desktop one first, then the start-menu one.
// The choices are copied when it is made; with neither wanted it simply succeeds.
class IconsCreator final : public StepThread {
    Q_OBJECT

public:
    IconsCreator(const InstallationConfig &user_install_config, Win32OS &win32_os);

protected:
    void run() override;

private:
    const QString _install_path;
    const bool _desktop_shortcut_required;
    const bool _start_menu_shortcut_required;
    Win32OS &_win32_os;
};
