/*
 * Checks that `JavaInstaller` and `JavaFXInstaller` each run their one operation through a
 * `RecordingOS`, that a failure text set on it comes back as the step's only failure, and that
 * success is reported only after the recorded call.
 */
#include "GUI/QThreads/Installers/java_install.h"
#include "GUI/QThreads/Installers/javafx_install.h"

#include "support/recording_os.h"
#include "support/step_outcome.h"

#include <QTest>

#include <memory>

class TestInstallers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runs_its_operation_data();
    void runs_its_operation();
};

// `call` is the recorded call expected at the moment of success. It is empty in the failing rows,
// where no success comes.
void TestInstallers::runs_its_operation_data()
{
    QTest::addColumn<QString>("runner");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("call");

    QTest::newRow("JavaInstaller") << "java" << "" << "install_java_21 /tmp/java-21.tar.gz";
    QTest::newRow("JavaInstaller, operation fails") << "java" << "Архив java-21.tar.gz повреждён." << "";
    QTest::newRow("JavaFXInstaller") << "javafx" << "" << "install_openjfx /tmp";
    QTest::newRow("JavaFXInstaller, operation fails") << "javafx" << "Архив openjfx.zip не найден." << "";
}

void TestInstallers::runs_its_operation()
{
    QFETCH(QString, runner);
    QFETCH(QString, failure);
    QFETCH(QString, call);
    RecordingOS os;
    // An empty `failure_reason` lets the operation succeed; a non-empty one is expected back as
    // the single failure message.
    os.failure_reason = failure;
    // The two take their arguments in opposite orders.
    std::unique_ptr<StepThread> step;
    if (runner == QLatin1String("java"))
        step = std::make_unique<JavaInstaller>(QStringLiteral("/tmp/java-21.tar.gz"), os);
    else
        step = std::make_unique<JavaFXInstaller>(os, QStringLiteral("/tmp"));

    QStringList done_at_success;
    // The callback copies `os.calls` when success is reported, so the check below sees the calls
    // made by then.
    const StepOutcome outcome = StepOutcome::of(*step, [&] { done_at_success = os.calls; });

    QVERIFY(outcome.finished);
    QCOMPARE(outcome.succeeded, failure.isEmpty());
    QCOMPARE(outcome.failures, failure.isEmpty() ? QStringList() : QStringList{failure});
    // succeeded() comes once the operation has returned.
    QCOMPARE(done_at_success, call.isEmpty() ? QStringList() : QStringList{call});
}

QTEST_GUILESS_MAIN(TestInstallers)
#include "tst_installers.moc"
