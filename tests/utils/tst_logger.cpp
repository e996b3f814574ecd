/*
 * Tests the installer log. start_log_file prepares a run, and log_line writes each line both to
 * the captured output and to installer.log in the scratch home's .orbhaven folder. Each test gets
 * a fresh ScratchMachine from init() and drops it in cleanup(), so one test's files never reach
 * the next.
 */
#include "utils/logger.h"

#include "support/fixture_files.h"
#include "support/output_capture.h"
#include "support/scratch_machine.h"

#include <QTest>

#include <thread>
#include <vector>

class TestLogger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void previous_run_is_kept();
    void run_without_log_lines_leaves_no_file();
    void file_and_output_hold_the_same_order();

private:
    // Builds a path in the scratch machine's .orbhaven folder, installer.log unless another name
    // is given.
    QString log_path(const QString &name = QStringLiteral("installer.log")) const
    {
        return _machine->home(QStringLiteral(".orbhaven/") + name);
    }

    std::unique_ptr<ScratchMachine> _machine;
};

void TestLogger::init()
{
    _machine = std::make_unique<ScratchMachine>();
    QVERIFY(_machine->is_valid());
}

void TestLogger::cleanup()
{
    _machine.reset();
}

void TestLogger::previous_run_is_kept()
{
    QVERIFY(fixture_files::write(log_path(QStringLiteral("installer.previous.log")), "two runs ago\n"));
    QVERIFY(fixture_files::write(log_path(), "last run\n"));

    OutputCapture output;
    start_log_file();
    // Opening the installer again touches nothing until the new run has something to say.
    QCOMPARE(fixture_files::read(log_path()), QByteArray("last run\n"));
    log_line(QStringLiteral("linux defined like operating system"));
    log_line(QStringLiteral("Java installed"));

    QCOMPARE(fixture_files::read(log_path()), QByteArray("linux defined like operating system\nJava installed\n"));
    // Once this run writes, the old previous log is replaced by the last run's file, so only one
    // earlier run is kept.
    QCOMPARE(fixture_files::read(log_path(QStringLiteral("installer.previous.log"))), QByteArray("last run\n"));
    // The output stream gets exactly the same bytes as the file.
    QCOMPARE(output.text(), fixture_files::read(log_path()));
}

void TestLogger::run_without_log_lines_leaves_no_file()
{
    // The unsupported-platform screen logs nothing.
    start_log_file();
    // start_log_file alone must not even create the folder.
    QVERIFY(!QFileInfo::exists(_machine->home(QStringLiteral(".orbhaven"))));
}

void TestLogger::file_and_output_hold_the_same_order()
{
    OutputCapture output;
    start_log_file();
    // The user-interface thread and the workers log at the same time.
    std::vector<std::thread> threads;
    // 4 threads × 500 lines = 2000 lines; the count catches lines that were lost or merged.
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([thread] {
            for (int line = 0; line < 500; ++line)
                log_line(QStringLiteral("thread %1 line %2").arg(thread).arg(line));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const QByteArray written = output.text();
    QCOMPARE(written.count('\n'), 2000);
    // Byte-for-byte equality with the output means every line reached both in the same order, even
    // while threads contend.
    QCOMPARE(fixture_files::read(log_path()), written);
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
