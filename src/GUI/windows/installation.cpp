#include "GUI/windows/installation.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Downloaders/executable_download.h"
#include "GUI/QThreads/Downloaders/java_download.h"
#include "GUI/QThreads/Downloaders/javafx_download.h"
#include "GUI/QThreads/Installers/java_install.h"
#include "GUI/QThreads/Installers/javafx_install.h"
#include "GUI/QThreads/Utils/icons_creator.h"
#include "GUI/QThreads/Utils/registry_writer.h"
#include "GUI/common/finish_window.h"
#include "GUI/frame.h"
#include "GUI/windows/windows_styles.h"
#include "OS/concrete/win32_OS.h"
#include "utils/dev_overrides.h"
#include "utils/download_URLs.h"
#include "utils/logger.h"

#include <QDir>

namespace windows_gui {

namespace {

const QString windows_key = QStringLiteral("win32");

} // namespace

Installation::Installation(InstallationConfig config)
    : install_config(std::move(config)), _win32_os_owner(std::make_unique<Win32OS>()), _win32_os(*_win32_os_owner)
{
    build_screen(windows_styles::select_icons_label_style);

    if (_win32_os.check_java_installed()) {
        java_already_installed = true;
        java_installation_succeeded();
    } else {
        log_line(QStringLiteral("Java not installed"));
        download_java();
    }
}

Installation::~Installation()
{
    stop_worker(download_thread);
    stop_worker(java_installer);
    stop_worker(javafx_downloader);
    stop_worker(javafx_installer);
    stop_worker(executable_installer);
    stop_worker(registry_writer);
    stop_worker(icons_creator);
}

QString Installation::install_directory_on_disk() const
{
    return dev_overrides::windows_path_on_host(install_config.install_path());
}

void Installation::download_java()
{
    download_thread = std::make_unique<JavaDownloader>(*download_URLs::java_download_URLs.lookup(windows_key),
                                                       install_directory_on_disk());
    connect(download_thread.get(), &JavaDownloader::setCurrentProgress, progress_bar, &ProgressBar::setValue);
    connect(download_thread.get(), &JavaDownloader::succeeded, this, &Installation::java_download_succeeded);
    connect(download_thread.get(), &JavaDownloader::finished, this, &Installation::java_download_finished);
    begin_step(*download_thread, [this] { download_java(); });
}

void Installation::java_download_succeeded()
{
    progress_bar->setValue(35);
}

void Installation::java_download_finished()
{
    if (end_worker(download_thread))
        install_java21();
}

void Installation::install_java21()
{
    java_installer = std::make_unique<JavaInstaller>(install_config.install_path(), _win32_os);
    connect(java_installer.get(), &JavaInstaller::succeeded, this, &Installation::java_installation_succeeded);
    connect(java_installer.get(), &JavaInstaller::finished, this, &Installation::java_installation_finished);
    begin_step(*java_installer, [this] { install_java21(); });
}

void Installation::java_installation_succeeded()
{
    progress_bar->setValue(50);
    if (java_already_installed)
        download_javafx();
}

void Installation::java_installation_finished()
{
    if (end_worker(java_installer))
        download_javafx();
}

void Installation::download_javafx()
{
    javafx_downloader = std::make_unique<JavaFXDownloader>(*download_URLs::javaFX_download_URLs.lookup(windows_key),
                                                           QDir::currentPath());
    connect(javafx_downloader.get(), &JavaFXDownloader::setCurrentProgress, this,
            &Installation::update_progress_bar_for_javafx);
    connect(javafx_downloader.get(), &JavaFXDownloader::succeeded, this, &Installation::javafx_downloading_succeeded);
    connect(javafx_downloader.get(), &JavaFXDownloader::finished, this, &Installation::javafx_downloading_finished);
    begin_step(*javafx_downloader, [this] { download_javafx(); });
}

void Installation::update_progress_bar_for_javafx(int value)
{
    progress_bar->setValue(50 + value);
}

void Installation::javafx_downloading_succeeded()
{
    progress_bar->setValue(75);
}

void Installation::javafx_downloading_finished()
{
    if (end_worker(javafx_downloader))
        javafx_install();
}

void Installation::javafx_install()
{
    javafx_installer = std::make_unique<JavaFXInstaller>(_win32_os, QDir::currentPath());
    connect(javafx_installer.get(), &JavaFXInstaller::succeeded, this, &Installation::javafx_installing_succeeded);
    connect(javafx_installer.get(), &JavaFXInstaller::finished, this, &Installation::javafx_installing_finished);
    begin_step(*javafx_installer, [this] { javafx_install(); });
}

void Installation::javafx_installing_succeeded()
{
    progress_bar->setValue(80);
}

void Installation::javafx_installing_finished()
{
    if (end_worker(javafx_installer))
        install_executable();
}

void Installation::install_executable()
{
    executable_installer = std::make_unique<ExecutableDownloader>(*download_URLs::executable_file_URLs.lookup(windows_key),
                                                                  install_directory_on_disk(), windows_key, true);
    connect(executable_installer.get(), &ExecutableDownloader::setCurrentProgress, this,
            &Installation::update_progress_bar_for_executable);
    connect(executable_installer.get(), &ExecutableDownloader::succeeded, this,
            &Installation::install_executable_succeeded);
    connect(executable_installer.get(), &ExecutableDownloader::finished, this,
            &Installation::install_executable_finished);
    begin_step(*executable_installer, [this] { install_executable(); });
}

void Installation::update_progress_bar_for_executable(int value)
{
    progress_bar->setValue(80 + value);
}

void Installation::install_executable_succeeded()
{
    progress_bar->setValue(90);
}

void Installation::install_executable_finished()
{
    if (end_worker(executable_installer))
        write_to_registry();
}

void Installation::write_to_registry()
{
    registry_writer = std::make_unique<RegistryWriter>(install_config.install_path(), _win32_os);
    connect(registry_writer.get(), &RegistryWriter::succeeded, this, &Installation::write_to_registry_succeeded);
    connect(registry_writer.get(), &RegistryWriter::finished, this, &Installation::write_to_registry_finished);
    begin_step(*registry_writer, [this] { write_to_registry(); });
}

// The registry step hands over on success: its thread may still be ending while the next step
// (or the finish screen) has started.
void Installation::write_to_registry_succeeded()
{
    if (install_config.desktop_icon() || install_config.start_menu_icon()) {
        progress_bar->setValue(95);
        create_icons();
    } else {
        finish_all_installation();
    }
}

void Installation::write_to_registry_finished()
{
    end_worker(registry_writer);
}

void Installation::create_icons()
{
    icons_creator = std::make_unique<IconsCreator>(install_config, _win32_os);
    connect(icons_creator.get(), &IconsCreator::succeeded, this, &Installation::create_icons_succeeded);
    connect(icons_creator.get(), &IconsCreator::finished, this, &Installation::create_icons_finished);
    begin_step(*icons_creator, [this] { create_icons(); });
}

void Installation::create_icons_succeeded()
{
    progress_bar->setValue(100);
}

void Installation::create_icons_finished()
{
    if (end_worker(icons_creator))
        finish_all_installation();
}

void Installation::finish_all_installation()
{
    progress_bar->setValue(100);
    finish_window = new FinishWindow(install_config, _win32_os, windows_key, std::move(_win32_os_owner));
    frame::switch_screen(*this, finish_window);
}

} // namespace windows_gui
