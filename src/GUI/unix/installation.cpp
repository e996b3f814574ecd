#include "GUI/unix/installation.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Utils/dmg_attach.h"
#include "GUI/common/finish_window.h"
#include "GUI/frame.h"
#include "GUI/unix/unix_styles.h"
#include "OS/concrete/mac_OS.h"
#include "OS/unix_OS.h"
#include "utils/define_platform.h"
#include "utils/directory_size.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"
#include "utils/logger.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <filesystem>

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

    const bool java_available = _unix_os.check_java_available();
    if (java_available)
        log_line(QStringLiteral("Java installed"));
    begin_installation(java_available);
}

Installation::~Installation()
{
    stop_shared_workers();
    stop_worker(dmg_attach);
}

QString Installation::download_directory() const
{
    return UnixOS::download_folder();
}

bool Installation::is_mac() const
{
    return _unix_os.as_mac_os() != nullptr;
}

AbstractOS &Installation::platform_os()
{
    return _unix_os;
}

QString Installation::java_package_argument() const
{
    return download_directory() + QLatin1Char('/') + files_naming::java_naming.lookup(_defined_platform).value_or(QString());
}

void Installation::after_javafx()
{
    if (is_mac())
        install_executable();
    else
        finish_all_installation();
}

void Installation::after_executable()
{
    if (is_mac())
        attach_dmg_file();
}

void Installation::attach_dmg_file()
{
    const QString image = files_naming::executable_naming.lookup(_defined_platform).value_or(QString());
    begin_step(dmg_attach, std::make_unique<DMGAttach>(image, *_unix_os.as_mac_os()),
               Handlers{.begin = &Installation::attach_dmg_file,
                        .succeeded = &Installation::dmg_attach_succeeded,
                        .finished = &Installation::dmg_attach_finish});
}

void Installation::dmg_attach_succeeded()
{
    progress_bar()->setValue(95);
}

namespace {

// The size of the application the player is copying into /Applications, once its Info.plist is
// there; none while it is missing or cannot be measured (a file vanishing mid-copy).
std::optional<std::uintmax_t> copied_application_size()
{
    const QString application = MacOS::application_path();
    if (!QFileInfo(application + QStringLiteral("/Contents/Info.plist")).isFile())
        return std::nullopt;
    try {
        return get_tree_size(QFileInfo(application).filesystemFilePath());
    } catch (const std::filesystem::filesystem_error &) {
        return std::nullopt;
    }
}

} // namespace

void Installation::dmg_attach_finish()
{
    if (!end_worker(dmg_attach))
        return;
    // Finder creates the application's folder when the copy starts; the application counts as
    // there once its Info.plist exists and its size has not changed from one check to the next.
    // This first measure lets an application copied earlier count at the first tick.
    _application_size = copied_application_size();
    _timer = new QTimer(this);
    connect(_timer, &QTimer::timeout, this, &Installation::app_is_dragged);
    _timer->start(1000);
}

void Installation::app_is_dragged()
{
    const std::optional<std::uintmax_t> size = copied_application_size();
    if (size && size == _application_size) {
        _timer->stop();
        finish_all_installation();
        return;
    }
    _application_size = size;
    if (!size)
        progress_bar_label()->setText(QStringLiteral("Перенесите иконку"));
}

void Installation::finish_all_installation()
{
    progress_bar()->setValue(100);
    finish_window = new FinishWindow(std::nullopt, _unix_os, _defined_platform);
    frame::switch_screen(*this, finish_window);
}

} // namespace unix_gui
