/*
 * Drives the Unix installation screen end to end for Linux and macOS against a Road, which
 * supplies a test server, stub commands and its own root, home and temporary directories. start
 * builds the screen on a platform object, records every progress-bar value through BarCourse and
 * shows the screen. Each test then polls until a FinishWindow opens or the screen reports failure.
 * It checks the bar's course, the output log, the files left on disk and the server requests.
 * Every test declares its platform object before the Run, so the screen is destroyed first.
 */
#include "GUI/ProgressBar.h"
#include "GUI/common/finish_window.h"
#include "GUI/QThreads/Utils/label_updater.h"
#include "GUI/unix/installation.h"
#include "OS/concrete/linux_OS.h"
#include "OS/OS.h"
#include "OS/concrete/mac_OS.h"
#include "support/output_capture.h"
#include "support/road.h"
#include "support/screens.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using screens::open_window;
using screens::verify_download;

// A screen started on `os`, and the course of its bar.
struct Run {
    // A QPointer because the screen can be deleted while the test runs; the tests check isNull
    // before touching it after the finish.
    QPointer<unix_gui::Installation> screen;
    // BarCourse collects the value at start and every later value of the screen's bar.
    screens::BarCourse bar;
};

std::unique_ptr<Run> start(UnixOS &os)
{
    auto run = std::make_unique<Run>();
    run->screen = new unix_gui::Installation(os);
    // The bar is watched before show, so no value set while the screen starts is missed.
    run->bar.watch(*run->screen);
    // Installation work starts from here on; the returned Run holds only a guarded pointer, and
    // cleanup destroys any screen still left.
    run->screen->show();
    return run;
}

// A Linux road with Java present whose first JavaFX download is refused, the second served.
void fail_the_first_javafx_download(Road &road)
{
    // The Linux payloads let the JavaFX stage run once its single refusal is used up.
    road.serve_large_payloads(QStringLiteral("linux"));
    road.make_java_present();
    // The fault answers 404 to the first request whose path matches openjfx; "times" 1 lets the
    // next such request through.
    QVERIFY(road.server.add_fault({{"match", "openjfx"}, {"kind", "status"}, {"status", 404}, {"times", 1}}));
}

// Calls `on_show` whenever `widget` is shown, inside the call that shows it.
class ShowWatcher : public QObject {
public:
    // The callback is moved in, and the filter is installed at once, so the first Show after
    // construction is already caught.
    ShowWatcher(QWidget &widget, std::function<void()> on_show) : _on_show(std::move(on_show))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is delivered inside the call that makes the widget visible, so the callback runs
        // before that call returns.
        if (event->type() == QEvent::Show)
            _on_show();
        // Returning the base result lets the Show event reach the widget as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _on_show;
};

} // namespace

class TestUnixInstallation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void linux_road_data();
    void linux_road();
    void mac_road();
    void mac_waits_until_the_application_is_copied();
    void mac_without_platform_key();
    void retry_after_a_failed_step();
    void retry_pressed_as_soon_as_offered();
    void closing_mid_download();
};

void TestUnixInstallation::cleanup()
{
    // Screens left open by a failed or finished test would otherwise stay into the next test and
    // confuse open_window.
    OS::destroy_remaining_screens();
}

void TestUnixInstallation::linux_road_data()
{
    QTest::addColumn<bool>("java_present");
    QTest::newRow("java missing") << false;
    QTest::newRow("java present") << true;
}

void TestUnixInstallation::linux_road()
{
    QFETCH(bool, java_present);
    // The platform and machine strings choose which payloads and paths the Road presents.
    Road road("linux", "x86_64");
    road.serve_large_payloads(QStringLiteral("linux"));
    if (java_present)
        road.make_java_present();
    // A stale file in the JavaFX directory shows whether unpacking replaces the directory or
    // merges into it.
    QVERIFY(fixture_files::write(road.home() + QStringLiteral("/.orbhaven/v2/javafx/stale.jar"), "old"));

    OutputCapture output;
    LinuxOS os(QStringLiteral("linux"));
    const std::unique_ptr<Run> run = start(os);
    // One minute covers the whole run, including every download from the local server.
    QTRY_VERIFY_WITH_TIMEOUT(open_window<FinishWindow>(), 60000);
    const QByteArray log = output.text();

    // With Java present the Java stage is skipped and the bar starts at 50 instead of 0.
    QCOMPARE(run->bar.value_at_start, java_present ? 50 : 0);
    if (java_present) {
        QVERIFY(log.contains("\nJava installed\n"));
        QVERIFY(!QFile::exists(road.tmp() + QStringLiteral("/java-21.tar.gz")));
    } else {
        QVERIFY(log.contains("\nJava not installed\n"));
        // These are the bar values that verify_download checks for the Java download.
        verify_download(run->bar.values, 0, 25, 35);
        // mid(indexOf(35), 2) takes 35 and the value after it; {35, 50} means nothing is set
        // between the end of the Java download and 50.
        QCOMPARE(run->bar.values.mid(run->bar.values.indexOf(35), 2), (QList<int>{35, 50}));
        // On Linux the package is left where it was downloaded.
        QVERIFY(QFile::exists(road.tmp() + QStringLiteral("/java-21.tar.gz")));
    }
    // These are the values verify_download checks for the JavaFX download, which follows in both
    // rows.
    verify_download(run->bar.values, 50, 70, 75);
    // Everything from 75 on must be exactly 75, 80, 100, so the course ends with no step beyond
    // these.
    QCOMPARE(run->bar.values.mid(run->bar.values.indexOf(75)), (QList<int>{75, 80, 100}));
    // The two log lines must be adjacent and in this order.
    QVERIFY(log.contains("Создаю рабочую директорию...\nРаспаковываю JavaFX\n"));

    const QString javafx = road.home() + QStringLiteral("/.orbhaven/v2/javafx");
    QVERIFY(QFile::exists(javafx + QStringLiteral("/lib/javafx.base.jar")));
    // The planted stale.jar is gone, so the old JavaFX directory was cleared before unpacking.
    QVERIFY(!QFile::exists(javafx + QStringLiteral("/stale.jar")));
    // The downloaded archive is removed once unpacked.
    QVERIFY(!QFile::exists(road.tmp() + QStringLiteral("/openjfx.zip")));
    // Nothing went to the working directory, and no client is asked for on Linux.
    for (const TestServer::Request &request : road.server.requests())
        QVERIFY2(!request.path.contains(u"/storage/"), qPrintable(request.path));
    // Once finished, the screen is either deleted or hidden.
    QVERIFY(run->screen.isNull() || !run->screen->isVisible());
}

void TestUnixInstallation::mac_road()
{
    Road road("darwin", "arm");
    road.serve_large_payloads(QStringLiteral("darwin_arm"));
    const QString volume = road.root() + QStringLiteral("/Volumes/OrbHaven");
    // The hdiutil stub creates the application folder inside the volume on attach and removes the
    // volume on detach.
    road.stubs().add(QStringLiteral("hdiutil"),
                     "case \"$1\" in attach) mkdir -p '" + QFile::encodeName(volume) + "/OrbHaven.app' ;; detach) rm -rf '"
                         + QFile::encodeName(volume) + "' ;; esac");
    // The open stub is added with no script, so it only records its call.
    road.stubs().add(QStringLiteral("open"));

    OutputCapture output;
    MacOS os(QStringLiteral("darwin"));
    const std::unique_ptr<Run> run = start(os);

    // The image is mounted and opened; the screen waits for the player to drag the application.
    QTRY_COMPARE_WITH_TIMEOUT(run->screen->progress_bar_label()->text(), QStringLiteral("Перенесите иконку"), 60000);
    // The bar is held at 95 while the screen waits.
    QCOMPARE(run->screen->progress_bar()->value(), 95);
    QVERIFY(!open_window<FinishWindow>());
    // Writing Info.plist into the application under Applications is what lets the wait end.
    QVERIFY(fixture_files::write(road.root() + QStringLiteral("/Applications/OrbHaven.app/Contents/Info.plist"), "<plist/>"));
    QTRY_VERIFY_WITH_TIMEOUT(open_window<FinishWindow>(), 10000);
    const QByteArray log = output.text();

    verify_download(run->bar.values, 0, 25, 35);
    verify_download(run->bar.values, 50, 70, 75);
    verify_download(run->bar.values, 80, 89, 90);
    // The macOS tail has three steps: 90, 95 while waiting, and 100.
    QCOMPARE(run->bar.values.mid(run->bar.values.indexOf(90)), (QList<int>{90, 95, 100}));
    // The platform line comes first and Java detection follows directly after it.
    QVERIFY(log.startsWith("darwin defined like operating system\nJava not installed\n"));

    // The JDK lives in the home directory, with JAVA_HOME recorded for zsh.
    const QString jdk = road.home() + QStringLiteral("/Java21-Temurin");
    // The java binary must be executable, not only present.
    QVERIFY(QFileInfo(jdk + QStringLiteral("/jdk-21.0.1+12/Contents/Home/bin/java")).isExecutable());
    QCOMPARE(fixture_files::read(road.home() + QStringLiteral("/.zshrc")),
             "export JAVA_HOME=" + QFile::encodeName(jdk) + "/jdk-21.0.1+12/Contents/Home\n");
    // Unlike the JavaFX archive, the disk image stays in the temporary directory.
    QVERIFY(QFile::exists(road.tmp() + QStringLiteral("/OrbHaven-arm.dmg")));

    // Each recorded call is the command name followed by its arguments.
    const QList<QStringList> calls = road.stubs().calls();
    const QString tmp_image = road.tmp() + QStringLiteral("/OrbHaven-arm.dmg");
    QVERIFY(calls.contains(QStringList{"hdiutil", "attach", tmp_image}));
    // open is given the volume path with a trailing slash.
    QVERIFY(calls.contains(QStringList{"open", volume + QLatin1Char('/')}));
    FinishWindow *finish = open_window<FinishWindow>();
    QVERIFY(finish);
}

void TestUnixInstallation::mac_waits_until_the_application_is_copied()
{
    Road road("darwin", "arm");
    road.serve_large_payloads(QStringLiteral("darwin_arm"));
    road.make_java_present();
    road.stubs().add(QStringLiteral("hdiutil"));
    road.stubs().add(QStringLiteral("open"));

    MacOS os(QStringLiteral("darwin"));
    const std::unique_ptr<Run> run = start(os);
    QTRY_COMPARE_WITH_TIMEOUT(run->screen->progress_bar_label()->text(), QStringLiteral("Перенесите иконку"), 60000);
    // The screen polls with this timer while it waits, and the test hooks its ticks below.
    QVERIFY(run->screen->timer());

    // Finder has begun the copy: the folder first, then the files, the application growing with
    // every check.
    const QString application = road.root() + QStringLiteral("/Applications/OrbHaven.app");
    const QString executable = application + QStringLiteral("/Contents/MacOS/OrbHaven");
    // At first only the empty application folder exists.
    QVERIFY(QDir().mkpath(application));
    // ticks counts the screen's checks. finished_at_tick records the first tick on which a
    // FinishWindow is open; 0 means not yet.
    int ticks = 0;
    int finished_at_tick = 0;
    // The receiver is this test object, so the connection ends with the test even if the screen's
    // timer lives on.
    connect(run->screen->timer(), &QTimer::timeout, this, [&] {
        ++ticks;
        // Checking before the file changes records the tick on which the screen's own check ended
        // the wait.
        if (!finished_at_tick && open_window<FinishWindow>())
            finished_at_tick = ticks;
        // Info.plist appears on tick 2.
        if (ticks == 2)
            QVERIFY(fixture_files::write(application + QStringLiteral("/Contents/Info.plist"), "<plist/>"));
        // The executable grows by 4096 bytes on ticks 2, 3 and 4, reaching 4096, 8192 and 12288
        // bytes, then stops changing.
        if (ticks >= 2 && ticks <= 4)
            QVERIFY(fixture_files::write(executable, fixture_files::read(executable) + QByteArray(4096, 'x')));
    });
    // The QTRY loop spins the event loop, which is what lets the screen's timer keep ticking.
    QTRY_VERIFY_WITH_TIMEOUT(finished_at_tick, 20000);
    // Checks 3 to 5 find Info.plist with the size changed since the check before; check 6 finds
    // it as check 5 left it.
    QCOMPARE(finished_at_tick, 6);
}

void TestUnixInstallation::mac_without_platform_key()
{
    Road road("darwin", "x86_64");
    OutputCapture output;
    MacOS os(QStringLiteral("darwin"));
    const std::unique_ptr<Run> run = start(os);
    // No platform key fails at once, inside start, so no polling is needed here.
    QVERIFY(run->screen->installation_failed());
    QCOMPARE(run->screen->progress_bar_label()->text(), QStringLiteral("Ошибка установки"));
    QVERIFY(run->screen->fact()->text().contains(QStringLiteral("не поддерживает")));
    // Only exit is offered for this failure; retry stays hidden.
    QVERIFY(!run->screen->retry_button()->isVisible());
    QVERIFY(run->screen->exit_button()->isVisible());
    // The wait gives any request that the failed screen might still make time to reach the server.
    QTest::qWait(200);
    QVERIFY(road.server.requests().isEmpty());
    // The facts keep coming, but the reason stays on screen.
    QVERIFY(run->screen->fact()->text().contains(QStringLiteral("не поддерживает")));
}

void TestUnixInstallation::retry_after_a_failed_step()
{
    Road road("linux", "x86_64");
    fail_the_first_javafx_download(road);

    LinuxOS os(QStringLiteral("linux"));
    const std::unique_ptr<Run> run = start(os);
    QTRY_VERIFY_WITH_TIMEOUT(run->screen->installation_failed(), 60000);
    // Retry checks only hold once the failed JavaFX step has been torn down, so this waits for the
    // downloader to be gone.
    QTRY_VERIFY_WITH_TIMEOUT(!run->screen->javafx_downloader(), 10000);
    QCOMPARE(run->screen->progress_bar_label()->text(), QStringLiteral("Ошибка установки"));
    QVERIFY(!run->screen->fact()->text().isEmpty());
    QVERIFY(run->screen->retry_button()->isVisible());
    QVERIFY(run->screen->exit_button()->isVisible());
    // Java is present, so the bar stops at 50, where the JavaFX stage began.
    QCOMPARE(run->screen->progress_bar()->value(), 50);
    // The refused download leaves no partial archive behind.
    QVERIFY(!QFile::exists(road.tmp() + QStringLiteral("/openjfx.zip")));

    QTest::mouseClick(run->screen->retry_button(), Qt::LeftButton);
    // Pressing retry clears the failure state and resets the label synchronously, within the
    // click.
    QVERIFY(!run->screen->installation_failed());
    QCOMPARE(run->screen->progress_bar_label()->text(), QStringLiteral("Ход установки"));
    QTRY_VERIFY_WITH_TIMEOUT(open_window<FinishWindow>(), 60000);
    QVERIFY(QFile::exists(road.home() + QStringLiteral("/.orbhaven/v2/javafx/lib/javafx.base.jar")));
}

void TestUnixInstallation::retry_pressed_as_soon_as_offered()
{
    Road road("linux", "x86_64");
    fail_the_first_javafx_download(road);

    LinuxOS os(QStringLiteral("linux"));
    const std::unique_ptr<Run> run = start(os);
    unix_gui::Installation &screen = *run->screen;

    // The first fact has come; the rotator then stops, as it does once all eleven are shown.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.fact()->text().isEmpty(), 10000);
    // The updater is deleted only after the first fact has arrived, so last_fact is a real fact
    // and not an empty string.
    delete screen.label_updater();
    // Kept so the test can check later that retry does not change the fact.
    const QString last_fact = screen.fact()->text();

    // The player presses retry the moment it appears.
    bool step_still_there = true;
    bool pressed = false;
    // ShowWatcher runs this callback inside the call that shows retry, which is the earliest
    // moment a player could press it.
    ShowWatcher watcher(*screen.retry_button(), [&] {
        // pressed guards against a second Show, for example when retry is offered again.
        if (pressed)
            return;
        pressed = true;
        // Whether the JavaFX downloader still exists is recorded at the moment retry appears,
        // before the click.
        step_still_there = bool(screen.javafx_downloader());
        screen.retry_button()->click();
    });
    QTRY_VERIFY_WITH_TIMEOUT(pressed, 60000);
    QVERIFY2(!step_still_there, "retry was offered while the failed step had not ended");
    QVERIFY(!screen.installation_failed());
    // The fact shown stays as it was, since retry does not restart the stopped rotation.
    QCOMPARE(screen.fact()->text(), last_fact);
    QTRY_VERIFY_WITH_TIMEOUT(open_window<FinishWindow>(), 60000);
    QVERIFY(QFile::exists(road.home() + QStringLiteral("/.orbhaven/v2/javafx/lib/javafx.base.jar")));
}

void TestUnixInstallation::closing_mid_download()
{
    Road road("linux", "x86_64");
    // The payload must exceed the 4096 bytes that arrive before the stall; otherwise the download
    // could finish.
    road.serve_large_payloads(QStringLiteral("linux")); // larger than what arrives before the stall
    road.make_java_present();
    // GET requests matching openjfx stall for 60 seconds after 4096 bytes, leaving the download in
    // progress.
    QVERIFY(road.server.add_fault({{"match", "openjfx"}, {"method", "GET"}, {"kind", "stall"}, {"after", 4096}, {"seconds", 60}}));

    LinuxOS os(QStringLiteral("linux"));
    const std::unique_ptr<Run> run = start(os);
    const QString partial = road.tmp() + QStringLiteral("/openjfx.zip");
    // The partial file's existence shows the download has started writing.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(partial), 30000);
    QVERIFY(run->screen->javafx_downloader());
    // Closing and then deleting the screen while the downloader is still running is the case under
    // test.
    run->screen->close();
    delete run->screen.data();
    // The partial archive must be gone as soon as the delete returns, with no event loop turn in
    // between.
    QVERIFY(!QFile::exists(partial));
    // No FinishWindow is opened by the interrupted run.
    QVERIFY(!open_window<FinishWindow>());
}

QTEST_MAIN(TestUnixInstallation)
#include "tst_unix_installation.moc"
