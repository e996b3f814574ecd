// Renders every screen of the installer, in the states a player meets, to PNG files.
// Usage: orbhaven-screenshots <output directory>   (run with QT_QPA_PLATFORM=offscreen)

#include "GUI/ProgressBar.h"
#include "GUI/common/finish_window.h"
#include "GUI/common/os_not_supported_window.h"
#include "GUI/facts.h"
#include "GUI/unix/installation.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/installation_config_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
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

// A progress screen as the player sees it mid-run: it is built on an unsupported Mac, so it
// downloads nothing, and then shown in the state wanted.
QMainWindow *progress_screen(LinuxOS &os, int value, const QString &fact_text)
{
    auto *screen = new unix_gui::Installation(os);
    screen->retry_button->hide();
    screen->exit_button->hide();
    screen->progress_bar_label->setText(QStringLiteral("Ход установки"));
    screen->progress_bar->setValue(value);
    screen->fact->setText(fact_text);
    return screen;
}

} // namespace

int main(int argc, char *argv[])
{
    // Every screen is built offline: the progress screens on a Mac the catalogue has nothing
    // for, which fetches nothing.
    qputenv("ORBHAVEN_SYSTEM", "darwin");
    qputenv("ORBHAVEN_PROCESSOR", "unknown");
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
        {QStringLiteral("settings"),
         [] {
             auto *screen = new InstallationConfigWindow();
             screen->desktop_checkbox->setChecked(true);
             return screen;
         }},
        {QStringLiteral("progress"), [&linux_os] { return progress_screen(linux_os, 62, facts().first()); }},
        {QStringLiteral("progress-waiting-for-app"),
         [&linux_os] {
             QMainWindow *screen = progress_screen(linux_os, 95, facts().last());
             static_cast<unix_gui::Installation *>(screen)->progress_bar_label->setText(QStringLiteral("Перенесите иконку"));
             return screen;
         }},
        {QStringLiteral("progress-failed"),
         [&linux_os] {
             auto *screen = static_cast<unix_gui::Installation *>(progress_screen(linux_os, 57, QString()));
             screen->progress_bar_label->setText(QStringLiteral("Ошибка установки"));
             screen->fact->setText(QStringLiteral("Сервер загрузки перестал отвечать. Проверьте подключение к "
                                                  "интернету\nи запустите установку снова."));
             screen->retry_button->show();
             screen->exit_button->show();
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
