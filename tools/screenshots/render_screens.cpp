// Renders every screen of the installer, in the states a player meets, to PNG files.
// Usage: orbhaven-screenshots <output directory>   (run with QT_QPA_PLATFORM=offscreen)

#include "GUI/common/os_not_supported_window.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTextStream>

#include <functional>
#include <memory>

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

    LinuxOS linux_os(QStringLiteral("linux"));
    const Shot shots[] = {
        {QStringLiteral("licence-declined"), [] { return new MainWindow(); }},
        {QStringLiteral("licence-accepted"),
         [&linux_os] {
             auto *screen = new UnixMainWindow(linux_os);
             screen->accept_radio_button->setChecked(true);
             return screen;
         }},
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
