#include "OS/OS.h"

#include "GUI/common/os_not_supported_window.h"
#include "GUI/fontconfig_preload.h"
#include "GUI/frame.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"
#include "OS/concrete/mac_OS.h"
#include "OS/system_platform_probe.h"
#include "utils/logger.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace {

bool is_accepted_processor(const QString &name)
{
    return name == u"i386" || name == u"AMD64" || name == u"x86_64";
}

} // namespace

OS::FirstScreen OS::choose_first_screen(const PlatformProbe &probe)
{
    const QString system = probe.system_identifier();
    if (system == u"win32") {
        if (is_accepted_processor(probe.processor_name()) || is_accepted_processor(probe.machine_type()))
            return FirstScreen::WindowsLicence;
        return FirstScreen::NotSupported;
    }
    if (system == u"darwin")
        return FirstScreen::MacLicence;
    if (system == u"linux" && probe.distribution_name() == u"Ubuntu" && is_accepted_processor(probe.processor_name()))
        return FirstScreen::LinuxLicence;
    return FirstScreen::NotSupported;
}

void OS::run(QApplication &application, const PlatformProbe &probe)
{
    // Start-up owns the macOS or Linux operations object until the event loop has ended; the
    // first screen is never destroyed here: it goes by its own screen switch or with the process.
    std::unique_ptr<UnixOS> unix_os;
    QMainWindow *first_screen = nullptr;
    switch (choose_first_screen(probe)) {
    case FirstScreen::WindowsLicence:
        first_screen = new MainWindow();
        break;
    case FirstScreen::MacLicence:
        unix_os = std::make_unique<MacOS>(QStringLiteral("darwin"));
        first_screen = new UnixMainWindow(*unix_os);
        break;
    case FirstScreen::LinuxLicence:
        unix_os = std::make_unique<LinuxOS>(QStringLiteral("linux"));
        first_screen = new UnixMainWindow(*unix_os);
        break;
    case FirstScreen::NotSupported:
        first_screen = new OSNotSupportedWindow();
        break;
    }
    first_screen->show();
    application.exec();
    // The screens go while the platform object they use still exists.
    destroy_remaining_screens();
}

void OS::destroy_remaining_screens()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->parentWidget())
            windows << widget;
    }
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
}

OS::OS(int &argc, char **argv)
{
    FontconfigPreload fonts;
    QApplication application(argc, argv);
    // The other thread is still reading the font configuration, which takes about as long as
    // decoding the images every screen opens with: decoded now, they are ready for the first one.
    frame::preload_images();
    fonts.wait();
    start_log_file();
    run(application, SystemPlatformProbe{});
}
