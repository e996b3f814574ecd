#include "GUI/windows/main_window.h"

#include "GUI/frame.h"
#include "GUI/windows/installation_config_window.h"
#include "OS/concrete/win32_backend.h"

MainWindow::MainWindow()
{
    // Groups the installer's taskbar buttons under its own ID; a failure changes nothing visible.
    if (std::unique_ptr<Win32Backend> backend = Win32Backend::create_default()) {
        try {
            backend->set_app_user_model_id(L"mycompany.myproduct.subproduct.version");
        } catch (const Win32BackendError &) {
        }
    }
    build_screen();
}

void MainWindow::go_to_installation_config_window()
{
    frame::switch_screen(*this, new InstallationConfigWindow());
}
