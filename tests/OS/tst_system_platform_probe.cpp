/*
 * Checks the os-release parser and the environment overrides of SystemPlatformProbe.
 * os_release_name is a static function that takes the file's bytes and returns the NAME value with
 * its quotes removed. The override test sets ORBHAVEN_ variables after the probe is built, so the
 * probe must read them on every call.
 */
#include "OS/system_platform_probe.h"

#include <QTest>

class TestSystemPlatformProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void os_release_name_data();
    void os_release_name();
    void overrides_replace_one_value_each();
};

void TestSystemPlatformProbe::os_release_name_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ubuntu") << QByteArray("PRETTY_NAME=\"Ubuntu 22.04.3 LTS\"\nNAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n")
                            << "Ubuntu";
    QTest::newRow("unquoted") << QByteArray("NAME=Ubuntu\n") << "Ubuntu";
    QTest::newRow("single quotes") << QByteArray("NAME='Fedora Linux'\n") << "Fedora Linux";
    // The carriage return before each newline is dropped, and NAME is found even when another key
    // comes first.
    QTest::newRow("windows line ends") << QByteArray("ID=ubuntu\r\nNAME=\"Ubuntu\"\r\n") << "Ubuntu";
    // PRETTY_NAME is not used as a fallback: without a NAME line the result is empty.
    QTest::newRow("only pretty name") << QByteArray("PRETTY_NAME=\"Ubuntu\"\n") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestSystemPlatformProbe::os_release_name()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QCOMPARE(SystemPlatformProbe::os_release_name(data), expected);
}

void TestSystemPlatformProbe::overrides_replace_one_value_each()
{
    // The real values are read before any override is set, to compare against later.
    const SystemPlatformProbe probe;
    const QString real_system = probe.system_identifier();
    const QString real_processor = probe.processor_name();

    qputenv("ORBHAVEN_DISTRIBUTION", "Ubuntu");
    qputenv("ORBHAVEN_MACHINE", "AMD64");
    QCOMPARE(probe.distribution_name(), QStringLiteral("Ubuntu"));
    QCOMPARE(probe.machine_type(), QStringLiteral("AMD64"));
    // The values not replaced stay the machine's own.
    QCOMPARE(probe.system_identifier(), real_system);
    QCOMPARE(probe.processor_name(), real_processor);

    qputenv("ORBHAVEN_SYSTEM", "win32");
    qputenv("ORBHAVEN_PROCESSOR", "");
    QCOMPARE(probe.system_identifier(), QStringLiteral("win32"));
    // An override set to the empty string stands for a system that reports nothing.
    QCOMPARE(probe.processor_name(), QString());

    // All four overrides are removed, so none of them remains in the process environment
    // afterwards.
    for (const char *name : {"ORBHAVEN_DISTRIBUTION", "ORBHAVEN_MACHINE", "ORBHAVEN_SYSTEM", "ORBHAVEN_PROCESSOR"})
        qunsetenv(name);
}

QTEST_GUILESS_MAIN(TestSystemPlatformProbe)
#include "tst_system_platform_probe.moc"
