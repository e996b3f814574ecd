#include "GUI/unix/installation.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Downloaders/executable_download.h"
#include "GUI/QThreads/Downloaders/java_download.h"
#include "GUI/QThreads/Downloaders/javafx_download.h"
#include "GUI/QThreads/Installers/java_install.h"
#include "GUI/QThreads/Installers/javafx_install.h"
#include "GUI/QThreads/Utils/dmg_attach.h"
#include "GUI/common/finish_window.h"
#include "GUI/frame.h"
#include "GUI/unix/unix_styles.h"
#include "OS/concrete/mac_OS.h"
#include "OS/unix_OS.h"
#include "utils/define_platform.h"
#include "utils/dev_overrides.h"
#include "utils/download_URLs.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"
#include "utils/logger.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace unix_gui {

Installation::Installation(UnixOS &unix_os)
    : _unix_os(unix_os), _defined_platform(define_platform().value_or(QString()))
{
    build_screen(unix_styles::installation_progress_label_style);

    if (_defined_platform.isEmpty()) {
        // Start-up admits every Mac, but the catalogue has builds for Intel and Apple silicon only.
        const InstallError error(QStringLiteral("Установщик не поддерживает процессор этого компьютера."),
                                 QStringLiteral("no platform key for this Mac"));
        log_line(error.log_text());
        show_failure(error.reason(), false);
        return;
    }

    if (_unix_os.check_java_available()) {
        log_line(QStringLiteral("Java installed"));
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
    stop_worker(dmg_attach);
}

QString Installation::download_directory()
{
    return dev_overrides::system_path(QStringLiteral("/tmp"));
}

void Installation::download_java()
{
    download_thread = std::make_unique<JavaDownloader>(*download_URLs::java_download_URLs.lookup(_defined_platform),
                                                       download_directory());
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
    const QString package = download_directory() + QLatin1Char('/') + *files_naming::java_naming.lookup(_defined_platform);
    java_installer = std::make_unique<JavaInstaller>(package, _unix_os);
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
    javafx_downloader = std::make_unique<JavaFXDownloader>(
        *download_URLs::javaFX_download_URLs.lookup(_defined_platform), download_directory());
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
    javafx_installer = std::make_unique<JavaFXInstaller>(_unix_os, download_directory());
    connect(javafx_installer.get(), &JavaFXInstaller::succeeded, this, &Installation::javafx_installing_succeeded);
    connect(javafx_installer.get(), &JavaFXInstaller::finished, this, &Installation::javafx_installing_finished);
    begin_step(*javafx_installer, [this] { javafx_install(); });
}

void Installation::javafx_installing_succeeded()
{
    progress_bar->setValue(80);
}

// On Linux the installation ends with the JavaFX SDK: there is no Linux client to download.
void Installation::javafx_installing_finished()
{
    if (!end_worker(javafx_installer))
        return;
    if (is_mac())
        install_executable();
    else
        finish_all_installation();
}

void Installation::install_executable()
{
    executable_installer = std::make_unique<ExecutableDownloader>(
        *download_URLs::executable_file_URLs.lookup(_defined_platform), download_directory(), _defined_platform);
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
    if (end_worker(executable_installer) && is_mac())
        attach_dmg_file();
}

void Installation::attach_dmg_file()
{
    dmg_attach = std::make_unique<DMGAttach>(*files_naming::executable_naming.lookup(_defined_platform),
                                             static_cast<MacOS &>(_unix_os));
    connect(dmg_attach.get(), &DMGAttach::succeeded, this, &Installation::dmg_attach_succeeded);
    connect(dmg_attach.get(), &DMGAttach::finished, this, &Installation::dmg_attach_finish);
    begin_step(*dmg_attach, [this] { attach_dmg_file(); });
}

void Installation::dmg_attach_succeeded()
{
    progress_bar->setValue(95);
}

void Installation::dmg_attach_finish()
{
    if (!end_worker(dmg_attach))
        return;
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Installation::app_is_dragged);
    timer->start(1000);
}

void Installation::app_is_dragged()
{
    if (QFileInfo(MacOS::application_path()).isDir()) {
        timer->stop();
        finish_all_installation();
    } else {
        progress_bar_label->setText(QStringLiteral("Перенесите иконку"));
    }
}

void Installation::finish_all_installation()
{
    progress_bar->setValue(100);
    finish_window = new FinishWindow(std::nullopt, _unix_os, _defined_platform);
    frame::switch_screen(*this, finish_window);
}

} // namespace unix_gui
