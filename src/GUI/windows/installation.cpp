/*
 * Runs the Windows installation on top of the shared installation screen. After the shared JDK,
 * JavaFX and client steps, it starts the registry writer and then, only if a shortcut was chosen,
 * the icons creator; each is a worker step started through begin_step with its own handlers. The
 * registry step moves on from its success handler, while each step's finished handler releases its
 * worker. The screen owns its Win32OS until the finish, when the registry writer is joined and the
 * object moves to the finish window.
 */
#include "GUI/windows/installation.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Utils/icons_creator.h"
#include "GUI/QThreads/Utils/registry_writer.h"
#include "GUI/common/finish_window.h"
#include "GUI/frame.h"
#include "GUI/windows/windows_styles.h"
#include "OS/concrete/win32_OS.h"
#include "utils/dev_overrides.h"

#include <QDir>

namespace windows_gui {

Installation::Installation(InstallationConfig config)
    : install_config(std::move(config)), _win32_os(std::make_unique<Win32OS>())
{
    build_screen(windows_styles::select_icons_label_style);

    // Whether Java is already installed tells the shared sequence whether the JDK has to be
    // fetched first.
    begin_installation(_win32_os->check_java_installed());
}

Installation::~Installation()
{
    // The shared workers are stopped first, then this screen's own two, either of which may still
    // be running if the window goes mid-step.
    stop_shared_workers();
    stop_worker(_registry_writer);
    stop_worker(_icons_creator);
}

QString Installation::catalogue_key() const
{
    return QStringLiteral("win32");
}

AbstractOS &Installation::platform_os()
{
    return *_win32_os;
}

QString Installation::download_directory() const
{
    return dev_overrides::windows_path_on_host(install_config.install_path());
}

QString Installation::javafx_directory() const
{
    return QDir::currentPath();
}

QString Installation::java_package_argument() const
{
    return install_config.install_path();
}

void Installation::write_to_registry()
{
    begin_step(_registry_writer, std::make_unique<RegistryWriter>(install_config.install_path(), *_win32_os),
               Handlers{.begin = &Installation::write_to_registry,
                        .succeeded = &Installation::write_to_registry_succeeded,
                        .finished = &Installation::write_to_registry_finished});
}

// The registry step hands over on success: its thread may still be ending while the next step
// (or the finish screen) has started.
void Installation::write_to_registry_succeeded()
{
    if (install_config.desktop_icon() || install_config.start_menu_icon()) {
        progress_bar()->setValue(95);
        create_icons();
    } else {
        finish_all_installation();
    }
}

void Installation::write_to_registry_finished()
{
    end_worker(_registry_writer);
}

void Installation::create_icons()
{
    begin_step(_icons_creator, std::make_unique<IconsCreator>(install_config, *_win32_os),
               Handlers{.begin = &Installation::create_icons,
                        .succeeded = &Installation::create_icons_succeeded,
                        .finished = &Installation::create_icons_finished});
}

void Installation::create_icons_succeeded()
{
    progress_bar()->setValue(100);
}

void Installation::create_icons_finished()
{
    // The finish is reached from here only when end_worker returns true for the icons worker.
    if (end_worker(_icons_creator))
        finish_all_installation();
}

void Installation::finish_all_installation()
{
    progress_bar()->setValue(100);
    // Without shortcuts the registry writer's thread may still be ending: it is joined (a short
    // wait, its job is done) before the platform object it holds changes hands.
    end_worker(_registry_writer);
    finish_window = new FinishWindow(install_config, std::move(_win32_os), catalogue_key());
    frame::switch_screen(*this, finish_window);
}

} // namespace windows_gui
