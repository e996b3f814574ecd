// Renders every screen of the installer, in the states a player meets, to PNG files.
// Usage: orbhaven-screenshots <output directory>   (run with QT_QPA_PLATFORM=offscreen)

#include "GUI/ProgressBar.h"
#include "GUI/common/finish_window.h"
#include "GUI/common/os_not_supported_window.h"
#include "GUI/unix/installation.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/installation_config_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"
#include "OS/concrete/mac_OS.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Shot {
    QString name;
    std::function<QMainWindow *()> make;
};

bool save(QMainWindow &screen, const QString &path)
{
    screen.show();
    QApplication::processEvents();
    return screen.grab().save(path);
}

// Lets the event loop run until `done` holds; false when `milliseconds` pass first.
bool wait_until(const std::function<bool()> &done, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// The stand-in machine the progress screens run on: a home and a root of their own, a `java` that
// answers like the pinned JDK (so a screen starts at the JavaFX download), and two download hosts
// on this machine: one that takes the connection and never answers, where a download stays under
// way, and one where nobody listens, where it fails as it would without a network.
class Machine {
public:
    Machine()
    {
        const QString bin = _dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QDir().mkpath(_dir.filePath(QStringLiteral("root/tmp")));
        QDir().mkpath(_dir.filePath(QStringLiteral("home")));
        QFile java(bin + QStringLiteral("/java"));
        if (java.open(QIODevice::WriteOnly))
            java.write("#!/bin/sh\necho 'OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)' >&2\n");
        java.close();
        java.setPermissions(java.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        qputenv("HOME", QFile::encodeName(_dir.filePath(QStringLiteral("home"))));
        qputenv("ORBHAVEN_ROOT", QFile::encodeName(_dir.filePath(QStringLiteral("root"))));
        qputenv("ORBHAVEN_DISTRIBUTION", "Ubuntu");

        _silent = ::socket(AF_INET, SOCK_STREAM, 0);
        silent_host = host_of(_silent);
        ::listen(_silent, 16);
        const int unused = ::socket(AF_INET, SOCK_STREAM, 0);
        closed_host = host_of(unused);
        ::close(unused);
    }
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;
    ~Machine() { ::close(_silent); }

    bool is_valid() const { return _dir.isValid() && !silent_host.isEmpty() && !closed_host.isEmpty(); }

    // The platform the next screen finds, and where its downloads go.
    static void set_platform(const QByteArray &system, const QByteArray &processor, const QString &host)
    {
        qputenv("ORBHAVEN_SYSTEM", system);
        qputenv("ORBHAVEN_PROCESSOR", processor);
        for (const char *name : {"ORBHAVEN_JAVA_BASE_URL", "ORBHAVEN_JAVAFX_BASE_URL", "ORBHAVEN_STORAGE_BASE_URL",
                                 "ORBHAVEN_UNINSTALLER_BASE_URL"})
            qputenv(name, host.toUtf8());
    }

    QString silent_host;
    QString closed_host;

private:
    // Binds `socket` to a free port of the loopback address; its https address.
    static QString host_of(int socket)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return {};
        return QStringLiteral("https://127.0.0.1:%1").arg(ntohs(address.sin_port));
    }

    QTemporaryDir _dir;
    int _silent = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: orbhaven-screenshots <output directory>\n";
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral(".")))
        return 1;
    Machine machine;
    if (!machine.is_valid()) {
        QTextStream(stderr) << "could not set up the stand-in machine\n";
        return 1;
    }

    LinuxOS linux_os(QStringLiteral("linux"));
    MacOS mac_os(QStringLiteral("darwin"));
    const Shot shots[] = {
        {QStringLiteral("licence-declined"), [] { return new MainWindow(); }},
        {QStringLiteral("licence-accepted"),
         [&linux_os] {
             auto *screen = new UnixMainWindow(linux_os);
             screen->accept_radio_button->setChecked(true);
             return screen;
         }},
        {QStringLiteral("settings"),
         [] {
             auto *screen = new InstallationConfigWindow();
             screen->desktop_checkbox->setChecked(true);
             return screen;
         }},
        // The JavaFX download under way, the first fact from the rotator.
        {QStringLiteral("progress"),
         [&] {
             Machine::set_platform("linux", "x86_64", machine.silent_host);
             auto *screen = new unix_gui::Installation(linux_os);
             wait_until([screen] { return !screen->fact()->text().isEmpty(); });
             return screen;
         }},
        // The disk image mounted: its worker's signals reach the screen's handlers, whose timer
        // then waits for the application.
        {QStringLiteral("progress-waiting-for-app"),
         [&] {
             Machine::set_platform("darwin", "arm", machine.silent_host);
             auto *screen = new unix_gui::Installation(mac_os);
             screen->dmg_attach_succeeded();
             screen->dmg_attach_finish();
             wait_until([screen] { return screen->progress_bar_label()->text() == QStringLiteral("Перенесите иконку"); });
             return screen;
         }},
        // The JavaFX download failing without a network.
        {QStringLiteral("progress-failed"),
         [&] {
             Machine::set_platform("linux", "x86_64", machine.closed_host);
             auto *screen = new unix_gui::Installation(linux_os);
             wait_until([screen] { return !screen->retry_button()->isHidden(); });
             return screen;
         }},
        {QStringLiteral("finish"), [&linux_os] { return new FinishWindow(std::nullopt, linux_os, QStringLiteral("linux")); }},
        {QStringLiteral("os-not-supported"), [] { return new OSNotSupportedWindow(); }},
    };

    int failures = 0;
    for (const Shot &shot : shots) {
        std::unique_ptr<QMainWindow> screen(shot.make());
        const QString path = output.filePath(shot.name + QStringLiteral(".png"));
        if (save(*screen, path)) {
            QTextStream(stdout) << path << '\n';
        } else {
            QTextStream(stderr) << "could not write " << path << '\n';
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
