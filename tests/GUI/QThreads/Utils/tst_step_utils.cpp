/*
 * Drives three installer steps, DMGAttach, RegistryWriter and IconsCreator, against stubbed or
 * simulated machines and reads each result through StepOutcome::of. Each data row flips one
 * precondition: whether hdiutil exists, whether the simulated registry holds the PowerShell key,
 * or which shortcuts are chosen. It then checks that the step finished, whether it succeeded, its
 * failure reasons, and the commands or registry keys it left behind. init gives every test and row
 * a fresh ScratchMachine, and cleanup discards it.
 */
#include "GUI/QThreads/Utils/dmg_attach.h"
#include "GUI/QThreads/Utils/icons_creator.h"
#include "GUI/QThreads/Utils/registry_writer.h"
#include "GUI/windows/installation_config.h"
#include "OS/concrete/mac_OS.h"
#include "OS/concrete/simulated_win32_backend.h"
#include "OS/concrete/win32_OS.h"

#include "support/fixture_files.h"
#include "support/recording_win32_backend.h"
#include "support/scratch_machine.h"
#include "support/step_outcome.h"
#include "support/stub_programs.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared by RegistryWriter and IconsCreator; the shortcut targets expected in icons_creator_data
// spell out the same path.
const QString install_dir = QStringLiteral("C:\\Games\\OrbHaven");

} // namespace

class TestStepUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void dmg_attach_data();
    void dmg_attach();
    void registry_writer_data();
    void registry_writer();
    void icons_creator_data();
    void icons_creator();
    void icons_creator_failing_shortcut();

private:
    // Recreated in init and reset in cleanup, so no row sees files or registry contents left by
    // another.
    std::unique_ptr<ScratchMachine> _machine;
};

void TestStepUtils::init()
{
    _machine = std::make_unique<ScratchMachine>();
    QVERIFY(_machine->is_valid());
}

void TestStepUtils::cleanup()
{
    _machine.reset();
}

void TestStepUtils::dmg_attach_data()
{
    QTest::addColumn<bool>("hdiutil_present");
    QTest::newRow("image mounted and opened") << true;
    QTest::newRow("hdiutil missing") << false;
}

void TestStepUtils::dmg_attach()
{
    QFETCH(bool, hdiutil_present);
    // Only the programs added below exist as stubs; leaving hdiutil out is what makes the attach
    // fail.
    StubPrograms stubs(false);
    stubs.add(QStringLiteral("open"));
    if (hdiutil_present)
        stubs.add(QStringLiteral("hdiutil"));
    MacOS mac(QStringLiteral("darwin"));
    DMGAttach step(QStringLiteral("OrbHaven-arm.dmg"), mac);

    // finished must hold in both rows: a missing program is reported as a failure rather than
    // leaving the step hanging.
    const StepOutcome outcome = StepOutcome::of(step);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.succeeded, hdiutil_present);
    // A missing hdiutil yields exactly one failure reason.
    QCOMPARE(outcome.failures.size(), hdiutil_present ? 0 : 1);
    // The first recorded call shows the step attaches the image from tmp under the scratch root.
    if (hdiutil_present)
        QCOMPARE(stubs.calls().first(), (QStringList{"hdiutil", "attach", _machine->root(QStringLiteral("tmp/OrbHaven-arm.dmg"))}));
}

void TestStepUtils::registry_writer_data()
{
    QTest::addColumn<bool>("powershell_key");
    QTest::newRow("machine with the PowerShell key") << true;
    QTest::newRow("bare registry") << false;
}

void TestStepUtils::registry_writer()
{
    QFETCH(bool, powershell_key);
    // The key is written into the simulated registry file before the backend exists; without it
    // the step must fail.
    if (powershell_key)
        QVERIFY(fixture_files::write(SimulatedWin32Backend::registry_file(),
                                     "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell]\n\n"));
    // The install directory is created under the scratch root, where C:\Games\OrbHaven maps to
    // C/Games/OrbHaven.
    QVERIFY(QDir().mkpath(_machine->root(QStringLiteral("C/Games/OrbHaven"))));
    Win32OS os(std::make_unique<SimulatedWin32Backend>());
    RegistryWriter step(install_dir, os);

    bool registered_at_success = false;
    // The callback reads the registry when StepOutcome::of invokes it; if it is never invoked,
    // registered_at_success stays false. The handler entry must therefore already exist in exactly
    // the rows that succeed.
    const StepOutcome outcome = StepOutcome::of(step, [&] {
        registered_at_success = SimulatedWin32Backend::read_registry().key_exists(
            QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command"));
    });
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.succeeded, powershell_key);
    QCOMPARE(registered_at_success, powershell_key);
    QCOMPARE(outcome.failures.size(), powershell_key ? 0 : 1);
}

void TestStepUtils::icons_creator_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("start_menu");
    // Recorded shortcut calls, in the order the step must make them.
    QTest::addColumn<QStringList>("shortcuts");

    const QString desktop = QStringLiteral("shortcut C:\\Users\\Player\\Desktop\\OrbHaven.lnk -> C:\\Games\\OrbHaven\\OrbHaven.exe");
    const QString start_menu =
        QStringLiteral("shortcut C:\\Users\\Player\\Start Menu\\Programs\\OrbHaven.lnk -> C:\\Games\\OrbHaven\\OrbHaven.exe");
    QTest::newRow("both, desktop first") << true << true << QStringList{desktop, start_menu};
    QTest::newRow("desktop only") << true << false << QStringList{desktop};
    QTest::newRow("start menu only") << false << true << QStringList{start_menu};
    // Choosing neither still succeeds, with no shortcut calls at all.
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestStepUtils::icons_creator()
{
    QFETCH(bool, desktop);
    QFETCH(bool, start_menu);
    QFETCH(QStringList, shortcuts);
    // A reference to the backend is kept before ownership moves into Win32OS, so its recorded
    // calls stay readable while os lives.
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    RecordingWin32Backend &machine = *backend;
    Win32OS os(std::move(backend));
    std::unique_ptr<IconsCreator> step;
    {
        // The choices are taken when the step is made; the settings need not outlive it.
        const InstallationConfig config(install_dir, desktop, start_menu);
        // config is destroyed at the closing brace, so the step must keep the choices it needs
        // from construction.
        step = std::make_unique<IconsCreator>(config, os);
    }
    const StepOutcome outcome = StepOutcome::of(*step);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.succeeded);
    QCOMPARE(machine.calls, shortcuts);
}

void TestStepUtils::icons_creator_failing_shortcut()
{
    auto backend = std::make_unique<RecordingWin32Backend>(_machine->root());
    // With a failure code set, the recording backend's shortcut creation fails.
    backend->failure_code = 0x80070005;
    Win32OS os(std::move(backend));
    IconsCreator step(InstallationConfig(install_dir, true, true), os);
    const StepOutcome outcome = StepOutcome::of(step);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.succeeded);
    // Both shortcuts were chosen, yet only the desktop reason appears: nothing is reported for the
    // start menu after the first failure.
    QCOMPARE(outcome.failures, QStringList{QStringLiteral("Не удалось создать ярлык на рабочем столе.")});
}

QTEST_GUILESS_MAIN(TestStepUtils)
#include "tst_step_utils.moc"
