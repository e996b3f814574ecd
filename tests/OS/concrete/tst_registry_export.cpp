/*
 * Tests RegistryExport, an in-memory model of regedit's .reg text. set_string, set_dword and
 * create_key change the model; serialize writes text that the tests read as UTF-8, and parse reads
 * it back, including a UTF-16LE export with a byte order mark. The tests pin down several rules:
 * the exact serialized layout, escaping in string values, hex formatting of DWORDs, matching of
 * key and value names without regard to case, keeping value types the installer never writes, and
 * which keys key_exists reports.
 */
#include "OS/concrete/registry_export.h"

#include <QStringEncoder>
#include <QTest>

namespace {

const QString uninstall_key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven");

} // namespace

class TestRegistryExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_round_trip_data();
    void values_round_trip();
    void file_layout();
    void reads_a_regedit_export_in_utf16();
    void keys_exist_data();
    void keys_exist();
    void section_appended_by_another_program();
    void creating_a_key_adds_its_missing_parents();
};

void TestRegistryExport::values_round_trip_data()
{
    // A text is written as REG_SZ, a number as REG_DWORD.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain") << QVariant("OrbHaven") << R"("Name"="OrbHaven")";
    QTest::newRow("backslashes") << QVariant(R"(C:\Program Files\OrbHaven\OrbHaven.exe)")
                                 << R"("Name"="C:\\Program Files\\OrbHaven\\OrbHaven.exe")";
    QTest::newRow("quoted path") << QVariant(R"("C:\Games\Uninstall.exe")") << R"("Name"="\"C:\\Games\\Uninstall.exe\"")";
    QTest::newRow("trailing backslash") << QVariant(R"(D:\)") << R"("Name"="D:\\")";
    QTest::newRow("empty") << QVariant("") << R"("Name"="")";
    QTest::newRow("Cyrillic") << QVariant("Игры") << R"("Name"="Игры")";
    QTest::newRow("equals sign and brackets") << QVariant("a=[b]") << R"("Name"="a=[b]")";
    QTest::newRow("dword ten") << QVariant(quint32(10)) << R"("Name"=dword:0000000a)";
    QTest::newRow("dword zero") << QVariant(quint32(0)) << R"("Name"=dword:00000000)";
    QTest::newRow("dword largest") << QVariant(quint32(0xFFFFFFFF)) << R"("Name"=dword:ffffffff)";
}

void TestRegistryExport::values_round_trip()
{
    QFETCH(QVariant, value);
    QFETCH(QString, line);
    // A quint32 row goes through set_dword and dword_value, and a text row through set_string and
    // string_value.
    const bool is_text = value.typeId() == QMetaType::QString;
    RegistryExport registry;
    if (is_text)
        registry.set_string(uninstall_key, QStringLiteral("Name"), value.toString());
    else
        registry.set_dword(uninstall_key, QStringLiteral("Name"), value.value<quint32>());
    const QByteArray file = registry.serialize();
    // Each expected line must appear whole in the serialized text; on failure the message shows
    // the entire file.
    QVERIFY2(QString::fromUtf8(file).split(QLatin1Char('\n')).contains(line), file.constData());

    const RegistryExport read = RegistryExport::parse(file);
    if (is_text)
        QCOMPARE(read.string_value(uninstall_key, QStringLiteral("Name")), std::optional<QString>(value.toString()));
    else
        QCOMPARE(read.dword_value(uninstall_key, QStringLiteral("Name")), std::optional<quint32>(value.value<quint32>()));
}

void TestRegistryExport::file_layout()
{
    RegistryExport registry;
    // An empty value name is the key's default value, serialized as @=; an empty string value is
    // written as "".
    registry.set_string(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven"), {}, QStringLiteral("URL:OrbHaven Link"));
    registry.set_string(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven"), QStringLiteral("URL Protocol"), {});
    // Names match without regard to case: this replaces the value in place.
    registry.set_string(QStringLiteral("HKEY_CLASSES_ROOT\\OrbHaven"), QStringLiteral("url protocol"), {});
    // Layout: header line, then a blank line, then each section as its bracketed key, its values,
    // and a closing blank line.
    QCOMPARE(registry.serialize(), QByteArray("Windows Registry Editor Version 5.00\n"
                                              "\n"
                                              "[HKEY_CLASSES_ROOT\\orbhaven]\n"
                                              "@=\"URL:OrbHaven Link\"\n"
                                              "\"URL Protocol\"=\"\"\n"
                                              "\n"));
}

void TestRegistryExport::reads_a_regedit_export_in_utf16()
{
    const QString text = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell]\r\n"
        "\"Path\"=\"C:\\\\Windows\\\\System32\\\\WindowsPowerShell\\\\v1.0\\\\powershell.exe\"\r\n"
        "\"ExecutionPolicy\"=\"Restricted\"\r\n"
        "\"Expand\"=hex(2):25,00,53,00,\\\r\n  59,00,00,00\r\n"
        "\r\n");
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // FF FE is the UTF-16LE byte order mark that regedit writes. The text also uses CRLF line ends
    // and continues the hex(2) value onto an indented second line after a backslash.
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QByteArray(utf16(text));
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell");

    RegistryExport registry = RegistryExport::parse(bytes);
    QCOMPARE(registry.string_value(key, QStringLiteral("Path")),
             std::optional<QString>(QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe")));
    QCOMPARE(registry.string_value(key, QStringLiteral("ExecutionPolicy")), std::optional<QString>(QStringLiteral("Restricted")));
    registry.set_string(key, QStringLiteral("ExecutionPolicy"), QStringLiteral("RemoteSigned"));
    // A value of a type the installer never writes survives the rewrite.
    QVERIFY(QString::fromUtf8(registry.serialize()).contains(QStringLiteral("\"Expand\"=hex(2):25,00,53,00,59,00,00,00\n")));
    // A value name in lower case still finds "ExecutionPolicy".
    QCOMPARE(RegistryExport::parse(registry.serialize()).string_value(key, QStringLiteral("executionpolicy")),
             std::optional<QString>(QStringLiteral("RemoteSigned")));
}

void TestRegistryExport::keys_exist_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");
    QTest::newRow("key with a section") << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12" << true;
    QTest::newRow("other letter case") << "hkey_local_machine\\software\\eclipse adoptium\\jdk\\21.0.1.12" << true;
    QTest::newRow("parent implied by a subkey") << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium" << true;
    QTest::newRow("another version") << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.2.13" << false;
    QTest::newRow("name that only begins alike") << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.1" << false;
    QTest::newRow("same path under another root") << "HKEY_CLASSES_ROOT\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12" << false;
}

void TestRegistryExport::keys_exist()
{
    QFETCH(QString, key);
    QFETCH(bool, exists);
    // The subkey's section comes before its parent's, so the lookup does not rely on order.
    const RegistryExport registry = RegistryExport::parse(
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI]\n"
        "\"Path\"=\"C:\\\\Program Files\\\\Eclipse Adoptium\\\\jdk-21.0.1.12-hotspot\\\\\"\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12]\n\n");
    QCOMPARE(registry.key_exists(key), exists);
}

void TestRegistryExport::section_appended_by_another_program()
{
    RegistryExport registry;
    registry.set_string(uninstall_key, QStringLiteral("DisplayName"), QStringLiteral("OrbHaven"));
    QByteArray file = registry.serialize();
    // As a shell script appends it: no blank line before, no line break at the very end.
    file += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12]\n\"Path\"=\"C:\\\\jdk\"";
    const RegistryExport read = RegistryExport::parse(file);
    QVERIFY(read.key_exists(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12")));
    QCOMPARE(read.string_value(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12"), QStringLiteral("Path")),
             std::optional<QString>(QStringLiteral("C:\\jdk")));
    QCOMPARE(read.string_value(uninstall_key, QStringLiteral("DisplayName")), std::optional<QString>(QStringLiteral("OrbHaven")));
}

void TestRegistryExport::creating_a_key_adds_its_missing_parents()
{
    RegistryExport registry = RegistryExport::parse("Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\orbhaven]\n\n");
    // Missing intermediate keys shell and shell\open get empty sections, in order from parent to
    // child, and the existing orbhaven section is not repeated.
    registry.create_key(QStringLiteral("HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command"));
    QCOMPARE(registry.serialize(), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                              "[HKEY_CLASSES_ROOT\\orbhaven]\n\n"
                                              "[HKEY_CLASSES_ROOT\\orbhaven\\shell]\n\n"
                                              "[HKEY_CLASSES_ROOT\\orbhaven\\shell\\open]\n\n"
                                              "[HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command]\n\n"));
}

QTEST_GUILESS_MAIN(TestRegistryExport)
#include "tst_registry_export.moc"
