/*
 * Runs the Windows installation screen end to end on a Road set up for win32. The Road holds a
 * seeded registry export file and a stub msiexec that appends the JDK key to it, and the current
 * directory is switched to the Road's work directory. Each data row varies whether the JDK is
 * already registered and which shortcuts are requested. The test waits for the FinishWindow and
 * for the screen to delete itself, then restores the directory. It then checks the bar's course,
 * the log, the installed files, the msiexec call and the registry values read back through
 * RegistryExport.
 */
#include "GUI/ProgressBar.h"
#include "GUI/common/finish_window.h"
#include "GUI/windows/installation.h"
#include "OS/OS.h"
#include "OS/concrete/registry_export.h"
#include "support/output_capture.h"
#include "support/road.h"
#include "support/screens.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using screens::open_window;
using screens::verify_download;

namespace {

// The Windows-style path given to the screen; on disk it corresponds to C/Program Files under the
// Road's root.
const QString install_path = QStringLiteral("C:\\Program Files\\OrbHaven");
const QString uninstall_key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven");

// A registry as a Windows machine has it before the installation.
QByteArray seeded_registry(bool with_jdk)
{
    // The export text is what the screen reads as the machine's registry before installing.
    QByteArray text = "Windows Registry Editor Version 5.00\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell]\n"
                      "\"ExecutionPolicy\"=\"Restricted\"\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n\n";
    // With the JDK key present, the screen treats Java as installed and skips its download and
    // msiexec.
    if (with_jdk)
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12]\n\n";
    return text;
}

} // namespace

class TestWindowsInstallation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { OS::destroy_remaining_screens(); }
    void windows_road_data();
    void windows_road();
};

void TestWindowsInstallation::windows_road_data()
{
    QTest::addColumn<bool>("jdk_present");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("start_menu");
    QTest::newRow("jdk missing, no shortcuts") << false << false << false;
    QTest::newRow("jdk missing, desktop shortcut") << false << true << false;
    QTest::newRow("jdk present, start-menu shortcut") << true << false << true;
    QTest::newRow("jdk present, both shortcuts") << true << true << true;
}

void TestWindowsInstallation::windows_road()
{
    QFETCH(bool, jdk_present);
    QFETCH(bool, desktop);
    QFETCH(bool, start_menu);

    Road road("win32", "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    road.serve_large_payloads(QStringLiteral("win32"));
    const QString registry = road.root() + QStringLiteral("/registry.reg");
    QVERIFY(fixture_files::write(registry, seeded_registry(jdk_present)));
    // The package's own installer registers the JDK.
    road.stubs().write_script(road.root() + QStringLiteral("/C/Windows/System32/msiexec.exe"), "printf '\\n[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Eclipse Adoptium\\\\JDK\\\\21.0.1.12]\\n' >> '"
                                                    + QFile::encodeName(registry) + "'");
    const QString directory = road.root() + QStringLiteral("/C/Program Files/OrbHaven");
    // The installation directory is created beforehand.
    QVERIFY(QDir().mkpath(directory));
    const QString previous_directory = QDir::currentPath();
    // Relative paths then resolve inside work(), which is where the JavaFX archive is expected and
    // removed.
    QVERIFY(QDir::setCurrent(road.work()));

    OutputCapture output;
    // A QPointer because the screen deletes itself after the finish, which the wait below relies
    // on.
    QPointer<windows_gui::Installation> screen = new windows_gui::Installation(InstallationConfig(install_path, desktop, start_menu));
    screens::BarCourse bar;
    bar.watch(*screen);
    screen->show();
    QTRY_VERIFY_WITH_TIMEOUT(open_window<FinishWindow>(), 60000);
    // The platform object changes hands only once no worker of the progress screen holds it.
    QVERIFY(screen.isNull() || (!screen->registry_writer() && !screen->icons_creator()));
    // Log and registry checks wait until the screen has been deleted.
    QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 10000);
    const QByteArray log = output.text();
    // The directory is restored before the checks, so a failing check further down cannot leave it
    // changed.
    QDir::setCurrent(previous_directory);

    // The bar's course.
    QCOMPARE(bar.value_at_start, jdk_present ? 50 : 0);
    if (!jdk_present) {
        verify_download(bar.values, 0, 25, 35);
        // As on Linux, 50 follows 35 directly.
        QCOMPARE(bar.values.mid(bar.values.indexOf(35), 2), (QList<int>{35, 50}));
    }
    verify_download(bar.values, 50, 70, 75);
    // After the JavaFX download, 80 follows 75 directly.
    QCOMPARE(bar.values.mid(bar.values.indexOf(75), 2), (QList<int>{75, 80}));
    verify_download(bar.values, 80, 89, 90);
    // 95 appears only when at least one shortcut is requested; with none the course ends 90, 100.
    const QList<int> tail = desktop || start_menu ? QList<int>{90, 95, 100} : QList<int>{90, 100};
    QCOMPARE(bar.values.mid(bar.values.indexOf(90)), tail);

    // The log.
    QVERIFY(log.startsWith("win32 defined like operating system\n"));
    QCOMPARE(log.contains("\nJava not installed\n"), !jdk_present);
    // The line about removing installation files is logged only when the JDK package was
    // downloaded and installed.
    QCOMPARE(log.contains("Удаление файлов установки...\n"), !jdk_present);
    // The two registry lines must be adjacent.
    QVERIFY(log.contains("Записываю в реестр.\nЗапись завершена\n"));

    // The files: the client and its uninstaller in the installation directory, the JDK package
    // gone after its installation, the JavaFX archive unpacked from the working directory.
    QVERIFY(QFile::exists(directory + QStringLiteral("/OrbHaven.exe")));
    QVERIFY(QFile::exists(directory + QStringLiteral("/Uninstall.exe")));
    // The msi is downloaded into the install directory and must be deleted after installing.
    QVERIFY(!QFile::exists(directory + QStringLiteral("/java-21.msi")));
    QVERIFY(!QFile::exists(road.work() + QStringLiteral("/openjfx.zip")));
    QVERIFY(QFile::exists(road.home() + QStringLiteral("/.orbhaven/v2/javafx/lib/javafx.base.jar")));
    if (!jdk_present) {
        // With the JDK missing, msiexec is called exactly once, with the full Windows path of the
        // msi and passive, no-restart flags.
        QCOMPARE(road.stubs().calls(),
                 (QList<QStringList>{{"msiexec.exe", "/i", install_path + QStringLiteral("\\java-21.msi"), "/passive", "/norestart"}}));
    }

    // The registration.
    const RegistryExport entries = RegistryExport::parse(fixture_files::read(registry));
    QCOMPARE(entries.string_value(uninstall_key, QStringLiteral("DisplayName")), std::optional<QString>(QStringLiteral("OrbHaven")));
    QCOMPARE(entries.string_value(uninstall_key, QStringLiteral("UninstallString")),
             std::optional<QString>(QLatin1Char('"') + install_path + QStringLiteral("\\Uninstall.exe\"")));
    // A null QString as the name selects the key's default value.
    QCOMPARE(entries.string_value(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command"), QString()),
             std::optional<QString>(QLatin1Char('"') + install_path + QStringLiteral("\\OrbHaven.exe\"")));
    // Each shortcut file exists exactly when its option was chosen.
    QCOMPARE(QFile::exists(road.root() + QStringLiteral("/Desktop/OrbHaven.lnk")), desktop);
    QCOMPARE(QFile::exists(road.root() + QStringLiteral("/StartMenu/Programs/OrbHaven.lnk")), start_menu);
}

QTEST_MAIN(TestWindowsInstallation)
#include "tst_windows_installation.moc"
