/*
 * Tests define_platform, which maps an operating system name and a processor name to a platform
 * key or to no key. A RecordingProbe gives canned answers and records which questions were asked,
 * so the test also checks that the processor is asked about only for darwin. The overload without
 * a probe is checked against the system and processor environment overrides.
 */
#include "utils/define_platform.h"
#include "support/recording_probe.h"

#include <QTest>

class TestDefinePlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void key_data();
    void key();
    void system_probe_follows_overrides();
};

void TestDefinePlatform::key_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("processor");
    QTest::addColumn<QString>("expected"); // empty: no key
    QTest::addColumn<QStringList>("asked");

    const QStringList system_only{"system"};
    const QStringList with_processor{"system", "processor"};
    // win32 and linux are decided from the system alone; the processor is never asked, so asked
    // lists only "system".
    QTest::newRow("windows, whatever the processor") << "win32" << "ARMv8 Family 8" << "win32" << system_only;
    QTest::newRow("linux, whatever the processor") << "linux" << "aarch64" << "linux" << system_only;
    QTest::newRow("mac intel") << "darwin" << "i386" << "darwin_i386" << with_processor;
    QTest::newRow("mac apple silicon") << "darwin" << "arm" << "darwin_arm" << with_processor;
    // On darwin only the exact strings i386 and arm are accepted; x86_64, arm64, another case or
    // an empty processor give no key.
    QTest::newRow("mac x86_64") << "darwin" << "x86_64" << "" << with_processor;
    QTest::newRow("mac arm64") << "darwin" << "arm64" << "" << with_processor;
    QTest::newRow("mac I386 in other case") << "darwin" << "I386" << "" << with_processor;
    QTest::newRow("mac empty processor") << "darwin" << "" << "" << with_processor;
    // Unknown systems, and known ones in another case, give no key without asking about the
    // processor.
    QTest::newRow("freebsd") << "freebsd" << "amd64" << "" << system_only;
    QTest::newRow("Linux in other case") << "Linux" << "x86_64" << "" << system_only;
}

void TestDefinePlatform::key()
{
    QFETCH(QString, system);
    QFETCH(QString, processor);
    QFETCH(QString, expected);
    QFETCH(QStringList, asked);

    // The last two probe answers are never asked for in any row, as the asked column shows.
    const RecordingProbe probe(system, processor, QStringLiteral("AMD64"), QStringLiteral("Ubuntu"));
    const std::optional<QString> key = define_platform(probe);
    QCOMPARE(key.value_or(QString()), expected);
    // has_value is checked separately because value_or(QString()) alone cannot tell an empty key
    // from no key.
    QCOMPARE(key.has_value(), !expected.isEmpty());
    QCOMPARE(probe.asked(), asked);
}

void TestDefinePlatform::system_probe_follows_overrides()
{
    qputenv("ORBHAVEN_SYSTEM", "darwin");
    qputenv("ORBHAVEN_PROCESSOR", "arm");
    QCOMPARE(define_platform(), std::optional<QString>(QStringLiteral("darwin_arm")));
    qputenv("ORBHAVEN_PROCESSOR", "i386");
    QCOMPARE(define_platform(), std::optional<QString>(QStringLiteral("darwin_i386")));
    qputenv("ORBHAVEN_SYSTEM", "sunos");
    QCOMPARE(define_platform(), std::nullopt);
    // Both overrides are removed so later code sees the real machine again.
    qunsetenv("ORBHAVEN_SYSTEM");
    qunsetenv("ORBHAVEN_PROCESSOR");
}

QTEST_GUILESS_MAIN(TestDefinePlatform)
#include "tst_define_platform.moc"
