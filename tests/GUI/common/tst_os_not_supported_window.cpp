/*
 * Checks the unsupported-platform screen's layout, and that leaving it by its exit button or by
 * closing the window ends start-up with status 0 and no output. The second test reruns this
 * program as a child with ORBHAVEN_TEST_CHILD naming the action and ORBHAVEN_SYSTEM set to sunos.
 * The child runs the real OS::run with SystemPlatformProbe, and a zero-delay timer acts on the
 * screen once event processing starts.
 */
#include "GUI/common/os_not_supported_window.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "OS/OS.h"
#include "OS/system_platform_probe.h"
#include "support/child_run.h"
#include "support/screens.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Status of a child whose event loop returned on its own, as opposed to a process ended at once.
constexpr int loop_returned = 3;

// The child: the real start-up on an unsupported platform, then one action on its screen.
int run_child(const QByteArray &action, int &argc, char **argv)
{
    QApplication application(argc, argv);
    // Queued before OS::run, so it fires only once start-up's event loop runs and the screen can
    // be found.
    QTimer::singleShot(0, &application, [action] {
        OSNotSupportedWindow *screen = screens::open_window<OSNotSupportedWindow>();
        // A nonzero status here fails the parent when no such screen opened.
        if (!screen)
            QCoreApplication::exit(10);
        else if (action == "exit_button")
            QTest::mouseClick(screen->install_button, Qt::LeftButton);
        else
            screen->close();
    });
    OS::run(application, SystemPlatformProbe{});
    // For the exit button, returning loop_returned fails the parent's check, so the button must
    // end the process with 0 itself. A closed window may return normally with 0.
    return action == "exit_button" ? loop_returned : 0;
}

} // namespace

class TestOSNotSupportedWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widgets_in_place();
    void every_way_out_ends_with_status_0_data();
    void every_way_out_ends_with_status_0();
};

void TestOSNotSupportedWindow::widgets_in_place()
{
    OSNotSupportedWindow screen;
    QCOMPARE(screen.notice_label->geometry(), QRect(30, 50, 750, 360));
    QCOMPARE(screen.notice_label->alignment(), Qt::AlignCenter);
    QVERIFY(!screen.notice_label->wordWrap());
    QCOMPARE(screen.notice_label->styleSheet(), QString::fromLatin1(windows_styles::fact_style));
    QVERIFY(screen.notice_label->text().contains(QStringLiteral("Ubuntu")));
    QCOMPARE(screen.install_button->geometry(), QRect(250, 345, 300, 50));
    QCOMPARE(screen.install_button->text(), QStringLiteral(" ВЫХОД"));
    QCOMPARE(screen.install_button->styleSheet(), QString::fromLatin1(styles::install_button_style_active));
    QVERIFY(screen.install_button->isEnabled());
}

void TestOSNotSupportedWindow::every_way_out_ends_with_status_0_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("exit button") << "exit_button";
    QTest::newRow("window closed") << "close_window";
}

void TestOSNotSupportedWindow::every_way_out_ends_with_status_0()
{
    QFETCH(QString, action);

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORBHAVEN_TEST_CHILD"), action);
    environment.insert(QStringLiteral("ORBHAVEN_SYSTEM"), QStringLiteral("sunos"));
    const ChildRun child = ChildRun::of_this_program(environment);
    QVERIFY(child.finished);
    QCOMPARE(child.exit_code, 0);
    // Any output captured from the child fails the row.
    QCOMPARE(child.output, QByteArray()); // start-up logs nothing itself
}

int main(int argc, char *argv[])
{
    // A nonempty action marks this process as the child started by the second test.
    const QByteArray action = qgetenv("ORBHAVEN_TEST_CHILD");
    if (!action.isEmpty())
        return run_child(action, argc, argv);

    QApplication application(argc, argv);
    TestOSNotSupportedWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_os_not_supported_window.moc"
