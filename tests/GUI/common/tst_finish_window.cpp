/*
 * Checks the finish screen's layout, and how its checkbox switches both the start_game flag and
 * the button text. It also checks what a press of the button does on each platform. The
 * per-platform test runs this same program as a child, configured through the FINISH_TEST_*
 * variables; main sends the child to run_child, which builds the screen, sets the box and presses
 * the button. RecordingOS and the stub programs append to one shared log. The parent reads that
 * log with the temporary root rewritten to <root> and checks that the downloaded image is gone.
 */
#include "GUI/common/finish_window.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "OS/concrete/mac_OS.h"
#include "support/child_run.h"
#include "support/fixture_files.h"
#include "support/stub_programs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Status of a child whose finish button returned to the event loop instead of ending the process.
constexpr int button_returned = 3;

// Platform operations that only note which game they were asked to start.
class RecordingOS final : public AbstractOS {
public:
    // Java installation is ignored; only launch_game leaves a trace.
    RecordingOS() : AbstractOS(QStringLiteral("recording")) {}
    void install_java_21(const QString &) override {}
    void launch_game(const QString &install_path) override
    {
        // Appends to the same file the stubs log to (FINISH_TEST_CALLS is set to
        // stubs.log_file()), so OS calls and program runs form one ordered list.
        QFile calls(qEnvironmentVariable("FINISH_TEST_CALLS"));
        if (calls.open(QIODevice::Append))
            calls.write("launch_game\t" + install_path.toUtf8() + '\n');
    }
};

// The child: a finish screen for the identifier in FINISH_TEST_ID, box ticked or not, then a
// press of its button.
int run_child(int &argc, char **argv)
{
    QApplication application(argc, argv);
    const QString identifier = qEnvironmentVariable("FINISH_TEST_ID");
    RecordingOS recording;
    MacOS mac(QStringLiteral("darwin"));
    // Darwin identifiers get a real MacOS, whose finish actions run the hdiutil and open stubs;
    // the rest get the recorder.
    AbstractOS &os = identifier.contains(u"darwin") ? static_cast<AbstractOS &>(mac) : recording;
    // The Windows progress screen hands its platform object over; the others lend start-up's.
    std::unique_ptr<FinishWindow> screen;
    // The config's install directory becomes the path expected in the Windows launch_game row.
    if (identifier == u"win32")
        screen = std::make_unique<FinishWindow>(InstallationConfig(QStringLiteral("C:\\Games\\OrbHaven"), false, false),
                                                std::make_unique<RecordingOS>(), identifier);
    else
        screen = std::make_unique<FinishWindow>(std::nullopt, os, identifier);
    screen->show();
    if (qEnvironmentVariable("FINISH_TEST_TICKED") == u"no")
        QTest::mouseClick(screen->start_game_checkbox, Qt::LeftButton, {}, QPoint(5, 20));
    QTest::mouseClick(screen->finish_installation_button, Qt::LeftButton);
    // Reached only if the button returned to the event loop; the parent expects status 0, so this
    // value fails the row.
    return button_returned;
}

} // namespace

class TestFinishWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widgets_in_place();
    void the_box_changes_the_button();
    void the_button_per_platform_data();
    void the_button_per_platform();
};

void TestFinishWindow::widgets_in_place()
{
    RecordingOS os;
    FinishWindow screen(std::nullopt, os, QStringLiteral("linux"));
    QCOMPARE(screen.thanksgiving_label->geometry(), QRect(30, 170, 750, 60));
    QCOMPARE(screen.thanksgiving_label->text(),
             QStringLiteral("Установка клиента OrbHaven успешно завершена!\nАдминистрация проекта желает вам успешной игры и учебы!"));
    QCOMPARE(screen.thanksgiving_label->alignment(), Qt::AlignCenter);
    QCOMPARE(screen.thanksgiving_label->styleSheet(), QString::fromLatin1(windows_styles::fact_style));
    QCOMPARE(screen.start_game_checkbox->geometry(), QRect(300, 250, 250, 40));
    QCOMPARE(screen.start_game_checkbox->text(), QStringLiteral("Запустить игру"));
    QCOMPARE(screen.start_game_checkbox->styleSheet(), QString::fromLatin1(windows_styles::checkbox_style));
    QVERIFY(screen.start_game_checkbox->isChecked());
    QCOMPARE(screen.finish_installation_button->geometry(), QRect(250, 330, 300, 50));
    QCOMPARE(screen.finish_installation_button->styleSheet(), QString::fromLatin1(styles::install_button_style_active));
    QCOMPARE(screen.finish_installation_button->text(), QStringLiteral(" К ИГРЕ!"));
    // start_game starts true, matching the ticked box.
    QVERIFY(screen.start_game);
}

void TestFinishWindow::the_box_changes_the_button()
{
    RecordingOS os;
    FinishWindow screen(std::nullopt, os, QStringLiteral("linux"));
    screen.show();
    // Starting ticked, three clicks go off, on, off, and the button text follows each state.
    for (const auto &[ticked, text] : {std::pair{false, " ОК"}, std::pair{true, " К ИГРЕ!"}, std::pair{false, " ОК"}}) {
        QTest::mouseClick(screen.start_game_checkbox, Qt::LeftButton, {}, QPoint(5, 20));
        QCOMPARE(screen.start_game_checkbox->isChecked(), ticked);
        QCOMPARE(screen.start_game, ticked);
        QCOMPARE(screen.finish_installation_button->text(), QString::fromUtf8(text));
    }
}

void TestFinishWindow::the_button_per_platform_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("mounted"); // an image at /Volumes/OrbHaven and its file in /tmp
    QTest::addColumn<QStringList>("expected_calls");

    // Paths use <root> because the parent rewrites the temporary root in every logged call.
    const QString app = QStringLiteral("<root>/Applications/OrbHaven.app");
    const QString detach = QStringLiteral("hdiutil\tdetach\t<root>/Volumes/OrbHaven/");
    // Only a ticked Windows screen launches, with the config's path. Mac rows detach the image
    // first and open the app only when ticked.
    QTest::newRow("windows, ticked") << "win32" << true << false << QStringList{"launch_game\tC:\\Games\\OrbHaven"};
    QTest::newRow("windows, unticked") << "win32" << false << false << QStringList{};
    QTest::newRow("mac, ticked") << "darwin_arm" << true << true << QStringList{detach, "open\t" + app};
    QTest::newRow("mac, unticked") << "darwin_i386" << false << true << QStringList{detach};
    // With nothing mounted, the Mac screen runs no detach.
    QTest::newRow("mac, nothing mounted") << "darwin_arm" << false << false << QStringList{};
    // Even ticked, the Linux screen leaves no call in the log.
    QTest::newRow("linux, ticked") << "linux" << true << false << QStringList{};
}

void TestFinishWindow::the_button_per_platform()
{
    QFETCH(QString, identifier);
    QFETCH(bool, ticked);
    QFETCH(bool, mounted);
    QFETCH(QStringList, expected_calls);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    StubPrograms stubs;
    stubs.add(QStringLiteral("hdiutil"));
    stubs.add(QStringLiteral("open"));
    // The i386 identifier uses its own image name; the other Mac rows use the arm one.
    const QString image = root.filePath(identifier == u"darwin_i386" ? QStringLiteral("tmp/OrbHaven-i386.dmg")
                                                                      : QStringLiteral("tmp/OrbHaven-arm.dmg"));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Applications/OrbHaven.app"))));
    if (mounted) {
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Volumes/OrbHaven"))));
        QVERIFY(fixture_files::write(image, "image"));
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("FINISH_TEST_ID"), identifier);
    environment.insert(QStringLiteral("FINISH_TEST_TICKED"), ticked ? QStringLiteral("yes") : QStringLiteral("no"));
    environment.insert(QStringLiteral("FINISH_TEST_CALLS"), stubs.log_file());
    environment.insert(QStringLiteral("ORBHAVEN_ROOT"), root.path());
    const ChildRun child = ChildRun::of_this_program(environment);
    QVERIFY(child.finished);
    // Status 0 means the button press ended the child itself, before run_child could return
    // button_returned.
    QCOMPARE(child.exit_code, 0);

    QStringList calls;
    for (const QStringList &call : stubs.calls())
        calls << call.join(QLatin1Char('\t')).replace(root.path(), QStringLiteral("<root>"));
    QCOMPARE(calls, expected_calls);
    // The downloaded image goes at the finish on macOS, whether or not the game starts.
    QVERIFY(!QFile::exists(image));
}

int main(int argc, char *argv[])
{
    // The child branch comes before the QApplication here, because run_child builds its own.
    if (qEnvironmentVariableIsSet("FINISH_TEST_ID"))
        return run_child(argc, argv);
    QApplication application(argc, argv);
    TestFinishWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_finish_window.moc"
