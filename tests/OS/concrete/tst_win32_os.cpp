#include "OS/concrete/registry_export.h"
#include "OS/concrete/simulated_win32_backend.h"
#include "OS/concrete/win32_OS.h"
#include "OS/operation_stopped.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"

#include "support/fixture_files.h"
#include "support/output_capture.h"
#include "support/recording_win32_backend.h"
#include "support/scratch_machine.h"
#include "support/stub_programs.h"

#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString install_dir = QStringLiteral("C:\\Program Files\\OrbHaven");
const QString powershell_key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell");
const QString uninstall_key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven");
// Section of the key whose presence means the JDK counts as installed; stubs append it to the
// registry file as a successful msiexec would.
const QByteArray jdk_section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12]\n";

// The registry of a Windows machine before the installer runs: the PowerShell key and the list
// of installed programs exist.
const QByteArray machine_registry = "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell]\n"
                                    "\"Path\"=\"C:\\\\Windows\\\\System32\\\\WindowsPowerShell\\\\v1.0\\\\powershell.exe\"\n"
                                    "\"ExecutionPolicy\"=\"Restricted\"\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n\n";

// The body of a planted program that would pass for msiexec: it notes that it ran.
QByteArray register_jdk_and_record(const QString &log)
{
    // The log line lets a test prove this stub never ran; the quoted END keeps the section text
    // literal inside the heredoc.
    return "echo ran >> '" + QFile::encodeName(log) + "'\ncat >> \"$ORBHAVEN_ROOT/registry.reg\" <<'END'\n" + jdk_section + "END\n";
}

// What the player reads when the JDK's installation fails; empty when it succeeds.
QString failure_of_java_installation(Win32OS &os)
{
    // Rows compare only reason(), the text the player reads; any other exception leaves the test.
    try {
        os.install_java_21(install_dir);
        return {};
    } catch (const InstallError &error) {
        return error.reason();
    }
}

Win32Operations::JavaInstallTiming quick_timing(std::chrono::milliseconds give_up_after)
{
    // Keeps the first timing value at 10 ms and passes the give-up limit through, so tests choose
    // between a short wait and one that outlasts the test.
    return Win32Operations::JavaInstallTiming{10ms, give_up_after};
}

} // namespace

class TestWin32OS : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void jdk_presence_data();
    void jdk_presence();
    void install_java_data();
    void install_java();
    void msiexec_status_data();
    void msiexec_status();
    void install_java_without_msiexec_fails_at_once();
    void install_java_logs_every_failed_check();
    void stop_request_ends_the_wait_for_the_jdk_data();
    void stop_request_ends_the_wait_for_the_jdk();

    void registry_entries();
    void second_registration_leaves_one_entry();
    void registry_failures_data();
    void registry_failures();
    void backend_failure_reaches_the_player_with_its_code();

    void shortcuts_data();
    void shortcuts();

    void launch_game_starts_the_client();
    void launch_game_without_a_client();
    void launch_game_inherits_no_handles();

private:
    QString root(const QString &relative) const { return _machine->root(relative); }
    QString host_install_dir() const { return root(QStringLiteral("C/Program Files/OrbHaven")); }
    // Must run before the backend is created, so it reads this text as the machine's registry.
    void seed_registry(const QByteArray &text) { QVERIFY(fixture_files::write(SimulatedWin32Backend::registry_file(), text)); }

    std::unique_ptr<ScratchMachine> _machine;
};

void TestWin32OS::init()
{
    _machine = std::make_unique<ScratchMachine>();
    QVERIFY(_machine->is_valid());
    // Host counterpart of install_dir; tests that need the folder gone remove it.
    QVERIFY(QDir().mkpath(host_install_dir()));
}

void TestWin32OS::cleanup()
{
    _machine.reset();
}

void TestWin32OS::jdk_presence_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<bool>("installed");

    // No registry file at all counts as no JDK.
    QTest::newRow("no registry file") << QByteArray() << false;
    QTest::newRow("machine without a JDK") << machine_registry << false;
    QTest::newRow("JDK 21.0.1.12 recorded") << machine_registry + jdk_section << true;
    QTest::newRow("only another Temurin version")
        << machine_registry + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13]\n" << false;
    // A subkey's section implies its parent key, so the JDK counts as installed.
    QTest::newRow("only a subkey of the JDK key recorded")
        << machine_registry + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI]\n" << true;
}

void TestWin32OS::jdk_presence()
{
    QFETCH(QByteArray, registry);
    QFETCH(bool, installed);
    if (!registry.isEmpty())
        seed_registry(registry);
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    QCOMPARE(os.check_java_installed(), installed);
}

void TestWin32OS::install_java_data()
{
    QTest::addColumn<QByteArray>("msiexec");
    QTest::addColumn<bool>("package_left");
    QTest::addColumn<bool>("deletion_logged");
    // Empty when the installation succeeds, else what the player reads.
    QTest::addColumn<QString>("failure");

    // Stands for a successful msiexec run: the JDK key appears in the registry file.
    const QByteArray register_jdk = "cat >> \"$ORBHAVEN_ROOT/registry.reg\" <<'END'\n" + jdk_section + "END\n";
    QTest::newRow("msiexec registers the JDK") << register_jdk << false << true << QString();
    // The stub deletes the package itself, so the deletion message must not be logged for a file
    // that is already gone.
    QTest::newRow("package already gone") << register_jdk + "rm -f \"$PACKAGE_ON_HOST\"\n" << false << false << QString();
    // Exit 0 without the key: the 50 ms wait gives up, and the package stays for another attempt.
    QTest::newRow("success without the key: the wait gives up") << QByteArray("exit 0") << true << false
        << QStringLiteral("Установка Java не завершилась. Запустите установщик ещё раз.");
    QTest::newRow("msiexec fails") << QByteArray("exit 1") << true << false
        << QStringLiteral("Java не установлена: установщик Windows завершился с кодом 1 (неизвестная ошибка установщика Windows).");
}

// msiexec runs from the system directory, never from the search path; a failing status ends the
// step at once, success waits for the JDK's registry key.
void TestWin32OS::install_java()
{
    QFETCH(QByteArray, msiexec);
    QFETCH(bool, package_left);
    QFETCH(bool, deletion_logged);
    QFETCH(QString, failure);
    seed_registry(machine_registry);
    // The Windows package name; RecordingWin32Backend's calls show it as java-21.msi.
    const QString package_name = files_naming::java_naming.lookup(u"win32").value();
    const QString package_on_host = host_install_dir() + QLatin1Char('/') + package_name;
    QVERIFY(fixture_files::write(package_on_host, "msi"));
    // Lets the stub's script find and delete the host file.
    _machine->env().set("PACKAGE_ON_HOST", QFile::encodeName(package_on_host));
    StubPrograms stubs;
    // The msiexec that should run, under C:\Windows\System32 of the simulated machine.
    stubs.write_script(root(QStringLiteral("C/Windows/System32/msiexec.exe")), msiexec);
    // Planted on the search path: never to be run.
    const QString planted_log = root(QStringLiteral("planted.log"));
    for (const QString &name : {QStringLiteral("msiexec"), QStringLiteral("msiexec.exe")})
        stubs.add(name, register_jdk_and_record(planted_log));
    // A failing status must end the step without the wait for the key, which would outlast the
    // test; otherwise the wait gives up soon.
    const bool failing_status = failure.startsWith(u"Java не установлена");
    // For failing rows a 60-minute wait would outlast the test, so any wait there shows up as a
    // failure.
    Win32OS os(std::make_unique<SimulatedWin32Backend>(), quick_timing(failing_status ? 60min : 50ms));

    OutputCapture log;
    QCOMPARE(failure_of_java_installation(os), failure);

    QCOMPARE(log.lines_equal_to("Удаление файлов установки..."), qsizetype(deletion_logged ? 1 : 0));
    QCOMPARE(QFile::exists(package_on_host), package_left);
    QVERIFY(!QFile::exists(planted_log));
    // The package path with its spaces is one argument.
    QCOMPARE(stubs.calls(), (QList<QStringList>{{"msiexec.exe", "/i", install_dir + QLatin1Char('\\') + package_name,
                                                 "/passive", "/norestart"}}));
}

void TestWin32OS::msiexec_status_data()
{
    QTest::addColumn<unsigned long>("status");
    // Empty when the installation goes on to the JDK's key, which is there at the first look.
    QTest::addColumn<QString>("failure");

    // Statuses 0, 1641 and 3010 count as success. Any other status fails at once, with its code
    // and a description; an unlisted one like 42 is called unknown.
    QTest::newRow("installed") << 0ul << QString();
    QTest::newRow("installed, restart started") << 1641ul << QString();
    QTest::newRow("installed, restart needed") << 3010ul << QString();
    const QString prefix = QStringLiteral("Java не установлена: установщик Windows завершился с кодом ");
    QTest::newRow("another installation running") << 1618ul << prefix + "1618 (уже выполняется другая установка).";
    QTest::newRow("cancelled by the player") << 1602ul << prefix + "1602 (установка отменена).";
    QTest::newRow("fatal error") << 1603ul << prefix + "1603 (неустранимая ошибка при установке).";
    QTest::newRow("package cannot be opened") << 1619ul << prefix + "1619 (не удалось открыть пакет установки).";
    QTest::newRow("undocumented status") << 42ul << prefix + "42 (неизвестная ошибка установщика Windows).";
}

// The status msiexec ends with decides at once; a failure is never followed by the wait for a key
// that will not come (which would outlast the test).
void TestWin32OS::msiexec_status()
{
    QFETCH(unsigned long, status);
    QFETCH(QString, failure);
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    backend->run_status = status;
    // Success rows find the key at the first check; failure rows would never find it, so only an
    // immediate failure ends them in time.
    backend->absent_key_checks = failure.isEmpty() ? 0 : std::numeric_limits<int>::max();
    Win32OS os(std::move(backend), quick_timing(std::chrono::minutes(60)));

    OutputCapture log;
    QCOMPARE(failure_of_java_installation(os), failure);
    // No failed-check line: a failing status never reaches the wait.
    QCOMPARE(log.lines_equal_to("Установка...."), qsizetype(0));
}

void TestWin32OS::install_java_without_msiexec_fails_at_once()
{
    seed_registry(machine_registry);
    // Here msiexec cannot be started, which must throw before any key check.
    StubPrograms no_msiexec(false);
    // Were the failure to start missed, the wait for the JDK key would outlast the test's limit.
    Win32OS os(std::make_unique<SimulatedWin32Backend>(), quick_timing(std::chrono::minutes(60)));
    OutputCapture log;
    QVERIFY_THROWS_EXCEPTION(InstallError, os.install_java_21(install_dir));
    QCOMPARE(log.lines_equal_to("Установка...."), qsizetype(0));
}

void TestWin32OS::install_java_logs_every_failed_check()
{
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    // Three checks find no key and the fourth finds it, giving exactly three progress lines.
    backend->absent_key_checks = 3;
    RecordingWin32Backend &machine = *backend;
    Win32OS os(std::move(backend), quick_timing(std::chrono::minutes(60)));

    OutputCapture log;
    os.install_java_21(install_dir);
    QCOMPARE(log.lines_equal_to("Установка...."), qsizetype(3));
    // msiexec reports into the installer's own output, so it inherits the standard handles.
    QCOMPARE(machine.calls, QStringList{QStringLiteral("run C:\\Windows\\System32\\msiexec.exe /i %1\\java-21.msi /passive /norestart inherit=1").arg(install_dir)});
}

void TestWin32OS::stop_request_ends_the_wait_for_the_jdk_data()
{
    QTest::addColumn<bool>("stop_before");
    QTest::newRow("while waiting") << false;
    QTest::newRow("before the wait begins") << true;
}

// The player cancelled the JDK's installation and then closes the installer: the wait for a key
// that never comes must not hold the closing installer for minutes.
void TestWin32OS::stop_request_ends_the_wait_for_the_jdk()
{
    QFETCH(bool, stop_before);
    RecordingWin32Backend machine(_machine->root());
    // The key never appears and both timings are 60 minutes, so only request_stop can end the
    // wait.
    machine.absent_key_checks = std::numeric_limits<int>::max();
    std::promise<void> waiting;
    QStringList log;
    std::mutex log_lock;
    Win32Operations operations(
        machine,
        [&](const std::string &line) {
            // The callback runs on the installation thread while the main thread reads nothing
            // until join; the lock guards the list.
            const std::lock_guard guard(log_lock);
            log << QString::fromStdString(line);
            // The first line is the first failed check, so the wait has begun when the main thread
            // is released.
            if (log.size() == 1)
                waiting.set_value();
        },
        Win32Operations::JavaInstallTiming{std::chrono::minutes(60), std::chrono::minutes(60)});

    if (stop_before)
        operations.request_stop();
    bool stopped = false;
    std::thread installation([&] {
        try {
            operations.install_java_21(install_dir.toStdWString());
        } catch (const OperationStopped &) {
            // Set on the installation thread and read after join, which orders the write before
            // the read.
            stopped = true;
        }
    });
    waiting.get_future().wait();
    operations.request_stop();
    installation.join();

    QVERIFY(stopped);
    // Exactly one failed check, then the message that the wait was interrupted.
    QCOMPARE(log, (QStringList{QStringLiteral("Установка...."), QStringLiteral("Ожидание установки Java прервано")}));
    QCOMPARE(machine.calls, QStringList{QStringLiteral("run C:\\Windows\\System32\\msiexec.exe /i %1\\java-21.msi /passive /norestart inherit=1").arg(install_dir)});
}

void TestWin32OS::registry_entries()
{
    seed_registry(machine_registry);
    // 2,047 bytes in all: the client, the uninstaller and a link counted by its own size.
    QVERIFY(fixture_files::write(host_install_dir() + QStringLiteral("/OrbHaven.exe"), QByteArray(1500, 'x')));
    QVERIFY(fixture_files::write(host_install_dir() + QStringLiteral("/Uninstall.exe"), QByteArray(500, 'x')));
    QVERIFY(QFile::link(QString(47, QLatin1Char('t')), host_install_dir() + QStringLiteral("/link")));
    Win32OS os(std::make_unique<SimulatedWin32Backend>());

    OutputCapture log;
    os.write_to_registry(install_dir);
    // Each message appears once: one start line and one finish line.
    QCOMPARE(log.lines_equal_to("Записываю в реестр."), qsizetype(1));
    QCOMPARE(log.lines_equal_to("Запись завершена"), qsizetype(1));

    const QByteArray file = fixture_files::read(SimulatedWin32Backend::registry_file());
    // The whole uninstall section, in order. DisplayVersion comes from ORBHAVEN_INSTALLER_VERSION,
    // UninstallString holds the quoted uninstaller path, and NoModify and NoRepair are 1.
    QVERIFY2(file.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven]\n"
                           "\"DisplayName\"=\"OrbHaven\"\n"
                           "\"DisplayIcon\"=\"C:\\\\Program Files\\\\OrbHaven\\\\OrbHaven.exe\"\n"
                           "\"Publisher\"=\"OrbHaven Academy\"\n"
                           "\"DisplayVersion\"=\"" ORBHAVEN_INSTALLER_VERSION "\"\n"
                           "\"EstimatedSize\"=dword:00000001\n"
                           "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\OrbHaven\\\\Uninstall.exe\\\"\"\n"
                           "\"NoModify\"=dword:00000001\n"
                           "\"NoRepair\"=dword:00000001\n\n"),
             file.constData());
    const RegistryExport registry = SimulatedWin32Backend::read_registry();
    // Only ExecutionPolicy is changed to RemoteSigned; the existing Path value is kept.
    QCOMPARE(registry.string_value(powershell_key, QStringLiteral("ExecutionPolicy")), std::optional<QString>(QStringLiteral("RemoteSigned")));
    QVERIFY(registry.string_value(powershell_key, QStringLiteral("Path")).has_value());
    // URL handler: the default text, an empty URL Protocol, and a command that starts the quoted
    // client path.
    QCOMPARE(registry.string_value(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven"), {}), std::optional<QString>(QStringLiteral("URL:OrbHaven Link")));
    QCOMPARE(registry.string_value(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven"), QStringLiteral("URL Protocol")), std::optional<QString>(QString()));
    QCOMPARE(registry.string_value(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command"), {}),
             std::optional<QString>(QStringLiteral("\"C:\\Program Files\\OrbHaven\\OrbHaven.exe\"")));
}

void TestWin32OS::second_registration_leaves_one_entry()
{
    seed_registry(machine_registry);
    QVERIFY(fixture_files::write(root(QStringLiteral("D/Games/OrbHaven/OrbHaven.exe")), QByteArray(4096, 'x')));
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    os.write_to_registry(install_dir);
    // Registering again from D: replaces the earlier entry. Each section appears once, even when
    // matched without regard to case, and the values follow the last folder: 4096 / 1024 gives 4.
    os.write_to_registry(QStringLiteral("D:\\Games\\OrbHaven"));

    const QString file = QString::fromUtf8(fixture_files::read(SimulatedWin32Backend::registry_file()));
    QCOMPARE(file.count(QLatin1Char('[') + uninstall_key + QLatin1Char(']'), Qt::CaseInsensitive), qsizetype(1));
    QCOMPARE(file.count(QStringLiteral("[HKEY_CLASSES_ROOT\\orbhaven]"), Qt::CaseInsensitive), qsizetype(1));
    QCOMPARE(file.count(QStringLiteral("\"DisplayIcon\"=")), qsizetype(1));
    const RegistryExport registry = SimulatedWin32Backend::read_registry();
    QCOMPARE(registry.string_value(uninstall_key, QStringLiteral("DisplayIcon")), std::optional<QString>(QStringLiteral("D:\\Games\\OrbHaven\\OrbHaven.exe")));
    QCOMPARE(registry.dword_value(uninstall_key, QStringLiteral("EstimatedSize")), std::optional<quint32>(4));
    QCOMPARE(registry.string_value(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command"), {}),
             std::optional<QString>(QStringLiteral("\"D:\\Games\\OrbHaven\\OrbHaven.exe\"")));
}

void TestWin32OS::registry_failures_data()
{
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<bool>("install_dir_exists");
    QTest::addColumn<bool>("policy_written");
    QTest::addColumn<QString>("detail");

    // Opening a missing key fails as on Windows, with ERROR_FILE_NOT_FOUND.
    QTest::newRow("bare registry: no PowerShell key") << QByteArray() << true << false << "(error 2)";
    // The policy step succeeds first, then measuring the missing folder fails, with the folder's
    // name in the detail.
    QTest::newRow("installation directory cannot be measured") << machine_registry << false << true << "OrbHaven";
}

void TestWin32OS::registry_failures()
{
    QFETCH(QByteArray, registry);
    QFETCH(bool, install_dir_exists);
    QFETCH(bool, policy_written);
    QFETCH(QString, detail);
    if (!registry.isEmpty())
        seed_registry(registry);
    if (!install_dir_exists)
        QVERIFY(QDir(host_install_dir()).removeRecursively());
    Win32OS os(std::make_unique<SimulatedWin32Backend>());

    try {
        os.write_to_registry(install_dir);
        QFAIL("registration succeeded");
    } catch (const InstallError &error) {
        QVERIFY2(error.detail().contains(detail), qPrintable(error.detail()));
    }
    // The steps run in order: what came before the failure stays, nothing after it is written.
    const RegistryExport after = SimulatedWin32Backend::read_registry();
    // Policy comes first; measuring, the uninstall entry and the URL handler come after it, so
    // neither key exists in any row.
    QCOMPARE(after.string_value(powershell_key, QStringLiteral("ExecutionPolicy")) == QStringLiteral("RemoteSigned"), policy_written);
    QVERIFY(!after.key_exists(uninstall_key));
    QVERIFY(!after.key_exists(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven")));
}

void TestWin32OS::backend_failure_reaches_the_player_with_its_code()
{
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    // Code 5 is Windows' access-denied code; the reason tells the player about administrator
    // rights, and the detail keeps the number.
    backend->failure_code = 5;
    Win32OS os(std::move(backend));
    try {
        os.write_to_registry(install_dir);
        QFAIL("writing without rights succeeded");
    } catch (const InstallError &error) {
        QVERIFY2(error.reason().contains(QStringLiteral("администратора")), qPrintable(error.reason()));
        QVERIFY2(error.detail().contains(QStringLiteral("error 5")), qPrintable(error.detail()));
    }
}

void TestWin32OS::shortcuts_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("link_file");
    QTest::addColumn<bool>("left_from_earlier");

    // Shortcuts land in the root's Desktop or StartMenu/Programs folder; the earlier rows plant an
    // old link there first.
    QTest::newRow("desktop") << true << "Desktop/OrbHaven.lnk" << false;
    QTest::newRow("desktop, replacing an earlier one") << true << "Desktop/OrbHaven.lnk" << true;
    QTest::newRow("start menu") << false << "StartMenu/Programs/OrbHaven.lnk" << false;
    QTest::newRow("start menu, replacing an earlier one") << false << "StartMenu/Programs/OrbHaven.lnk" << true;
}

void TestWin32OS::shortcuts()
{
    QFETCH(bool, desktop);
    QFETCH(QString, link_file);
    QFETCH(bool, left_from_earlier);
    if (left_from_earlier)
        QVERIFY(fixture_files::write(root(link_file), "D:\\Old\\OrbHaven.exe\n"));
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    if (desktop)
        os.create_desktop_shortcut(install_dir);
    else
        os.create_start_menu_shortcut(install_dir);
    QCOMPARE(SimulatedWin32Backend::shortcut_target(root(link_file)),
             std::optional<QString>(QStringLiteral("C:\\Program Files\\OrbHaven\\OrbHaven.exe")));
    // The folder holds only OrbHaven.lnk: an earlier link is replaced, not joined by a second
    // file.
    QCOMPARE(fixture_files::tree(QFileInfo(root(link_file)).path()), QStringList{"OrbHaven.lnk"});
}

void TestWin32OS::launch_game_starts_the_client()
{
    StubPrograms stubs;
    // Stored as "OrbHaven.exe", started as "Orbhaven.exe": Windows ignores the letter case.
    stubs.write_script(host_install_dir() + QStringLiteral("/OrbHaven.exe"), "exit 3");
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    os.launch_game(install_dir);
    // The recorded name is the stored spelling, OrbHaven.exe.
    QCOMPARE(stubs.calls(), QList<QStringList>{{"OrbHaven.exe"}});
}

void TestWin32OS::launch_game_without_a_client()
{
    StubPrograms stubs;
    // A name that only begins alike must not be started; launch_game then runs nothing and does
    // not throw.
    stubs.write_script(host_install_dir() + QStringLiteral("/Orbhaven.exe.bak"), {});
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    os.launch_game(install_dir);
    QVERIFY(stubs.calls().isEmpty());
}

void TestWin32OS::launch_game_inherits_no_handles()
{
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    RecordingWin32Backend &machine = *backend;
    Win32OS os(std::move(backend));
    os.launch_game(install_dir);
    // The client is requested as Orbhaven.exe with inherit=0, so it receives none of the
    // installer's handles.
    QCOMPARE(machine.calls, QStringList{QStringLiteral("run %1\\Orbhaven.exe inherit=0").arg(install_dir)});
}

QTEST_GUILESS_MAIN(TestWin32OS)
#include "tst_win32_os.moc"
