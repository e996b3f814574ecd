/*
 * Checks the download catalogue tables for consistency. Each table must cover the expected
 * platform keys, and paths must spell the same JDK build and JavaFX version. Client tables must
 * agree on file names. lookup() must join a base URL, which an environment variable can override,
 * with a table path. paths() exposes the bare per-key paths, while lookup() on the top-level
 * object gives a full address or std::nullopt. Tests that set base-URL variables rely on cleanup()
 * removing them, so later tests see the defaults.
 */
#include "utils/download_URLs.h"
#include "utils/files_naming.h"
#include "utils/versioning.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace download_URLs;
using files_naming::executable_naming;
using files_naming::java_naming;

namespace {

// Collects each entry key as a QString built from the key's data and size, so keys need not be
// null-terminated.
QSet<QString> keys_of(const CatalogueTable &table)
{
    QSet<QString> keys;
    for (const CatalogueEntry &entry : table.entries())
        keys << QString::fromUtf8(entry.key.data(), qsizetype(entry.key.size()));
    return keys;
}

// Text after the last '/'; section() with -1 gives the whole string when there is no slash.
QString last_segment(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Every platform key; the client executable tables cover only the three in client_keys, without
// linux.
const QSet<QString> all_keys{"win32", "linux", "darwin_i386", "darwin_arm"};
const QSet<QString> client_keys{"win32", "darwin_i386", "darwin_arm"};

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void tables_have_their_keys();
    void one_jdk_build_in_every_spelling();
    void javafx_version_only_in_its_paths();
    void client_tables_name_the_same_file();
    void jdk_package_kind_matches_its_name();
    void processor_family_builds();
    void missing_key_gives_no_value();
    void base_and_path_meet_with_one_slash_data();
    void base_and_path_meet_with_one_slash();
    void uninstaller_address();
    void jdk_pins_are_sha256();
};

void TestCatalogue::cleanup()
{
    // Runs after every test function, so a base-URL override set by one test cannot leak into the
    // next test's lookups.
    for (const char *name : {"ORBHAVEN_JAVA_BASE_URL", "ORBHAVEN_STORAGE_BASE_URL", "ORBHAVEN_UNINSTALLER_BASE_URL"})
        qunsetenv(name);
}

void TestCatalogue::tables_have_their_keys()
{
    // QSet comparison ignores order but demands exactly the listed keys: an extra or missing
    // platform in any table fails.
    QCOMPARE(keys_of(java_download_URLs.paths()), all_keys);
    QCOMPARE(keys_of(javaFX_download_URLs.paths()), all_keys);
    QCOMPARE(keys_of(java_naming), all_keys);
    QCOMPARE(keys_of(executable_file_URLs.paths()), client_keys);
    QCOMPARE(keys_of(executable_filesize_URLs.paths()), client_keys);
    QCOMPARE(keys_of(executable_naming), client_keys);
    QCOMPARE(keys_of(java_package_sha256), all_keys);
}

void TestCatalogue::one_jdk_build_in_every_spelling()
{
    QCOMPARE(QString::fromLatin1(versioning::java_version_minor), QStringLiteral("21.0.1"));
    QCOMPARE(QString::fromLatin1(versioning::java_version_patch), QStringLiteral("21.0.1.12"));
    QCOMPARE(QString::fromLatin1(versioning::untared_jdk_name), QStringLiteral("jdk-21.0.1+12"));
    for (const QString &key : all_keys) {
        const QString path = *java_download_URLs.paths().lookup(key);
        // The build's '+' must appear percent-encoded as %2B in the directory, while the file name
        // spells the build with underscores, e.g. 21.0.1_12.
        QVERIFY2(path.contains(u"/jdk-21.0.1%2B12/"), qPrintable(path));
        QVERIFY2(path.contains(u"_21.0.1_12."), qPrintable(path));
        // Rejects both a raw '+' and the twice-encoded form %252B.
        QVERIFY2(!path.contains(u'+') && !path.contains(u"%252B"), qPrintable(path));
    }
}

void TestCatalogue::javafx_version_only_in_its_paths()
{
    for (const QString &key : all_keys) {
        const QString path = *javaFX_download_URLs.paths().lookup(key);
        // Exactly two occurrences, one in the directory and one in the file name, as the prefix
        // check below pins down.
        QCOMPARE(path.count(u"21.0.1"), 2);
        QVERIFY(path.startsWith(u"/openjfx/21.0.1/openjfx-21.0.1_"));
    }
}

void TestCatalogue::client_tables_name_the_same_file()
{
    for (const QString &key : client_keys) {
        const QString name = *executable_naming.lookup(key);
        // The last segment of both the download path and the size path must equal the table's file
        // name, so the size probe measures the file that is downloaded.
        QCOMPARE(last_segment(*executable_file_URLs.paths().lookup(key)), name);
        QCOMPARE(last_segment(*executable_filesize_URLs.paths().lookup(key)), name);
        QVERIFY(executable_file_URLs.paths().lookup(key)->startsWith(u"/api/v1/storage/downloadFile/common/"));
        QVERIFY(executable_filesize_URLs.paths().lookup(key)->startsWith(u"/api/v1/storage/getSize/common/"));
    }
}

void TestCatalogue::jdk_package_kind_matches_its_name()
{
    for (const QString &key : all_keys) {
        const QString path = *java_download_URLs.paths().lookup(key);
        const QString name = *java_naming.lookup(key);
        // win32 gets an .msi package and the other three keys get .tar.gz archives; the table path
        // and the local name must agree.
        const QString kind = key == u"win32" ? QStringLiteral(".msi") : QStringLiteral(".tar.gz");
        QVERIFY2(path.endsWith(kind), qPrintable(path));
        QVERIFY2(name.endsWith(kind), qPrintable(name));
    }
}

void TestCatalogue::processor_family_builds()
{
    // darwin_arm must map to aarch64 builds and darwin_i386 to x64 builds in both tables, each of
    // which spells the family its own way.
    QVERIFY(java_download_URLs.paths().lookup(u"darwin_arm")->contains(u"_aarch64_mac_"));
    QVERIFY(javaFX_download_URLs.paths().lookup(u"darwin_arm")->contains(u"_osx-aarch64_"));
    QVERIFY(java_download_URLs.paths().lookup(u"darwin_i386")->contains(u"_x64_mac_"));
    QVERIFY(javaFX_download_URLs.paths().lookup(u"darwin_i386")->contains(u"_osx-x64_"));
}

void TestCatalogue::missing_key_gives_no_value()
{
    // linux has no client entry, so lookup gives std::nullopt instead of an address; keys are also
    // case-sensitive and exact, as Win32 and darwin show.
    QCOMPARE(executable_file_URLs.lookup(u"linux"), std::nullopt);
    QCOMPARE(executable_filesize_URLs.lookup(u"linux"), std::nullopt);
    QCOMPARE(executable_naming.lookup(u"linux"), std::nullopt);
    for (const QString &key : {QStringLiteral(""), QStringLiteral("Win32"), QStringLiteral("darwin")})
        QCOMPARE(java_download_URLs.lookup(key), std::nullopt);
}

// Both rows expect the same address: a trailing slash on the base must not double up with the
// path's leading slash.
void TestCatalogue::base_and_path_meet_with_one_slash_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral(
        "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/OpenJDK21U-jdk_x64_linux_hotspot_21.0.1_12.tar.gz");
    QTest::newRow("plain base") << QByteArray("https://127.0.0.1:8443") << "https://127.0.0.1:8443" + path;
    QTest::newRow("base with trailing slash") << QByteArray("https://127.0.0.1:8443/") << "https://127.0.0.1:8443" + path;
}

void TestCatalogue::base_and_path_meet_with_one_slash()
{
    QFETCH(QByteArray, base);
    QFETCH(QString, expected);
    // The override is set after the tables already exist and still changes the next lookup;
    // cleanup() removes it.
    qputenv("ORBHAVEN_JAVA_BASE_URL", base);
    QCOMPARE(java_download_URLs.lookup(u"linux"), std::optional<QString>(expected));
}

void TestCatalogue::uninstaller_address()
{
    qputenv("ORBHAVEN_UNINSTALLER_BASE_URL", "https://localhost:9443");
    QCOMPARE(windows_uninstaller_url(),
             QStringLiteral("https://localhost:9443/api/v1/storage/downloadFile/common/Uninstall.exe"));
    qunsetenv("ORBHAVEN_UNINSTALLER_BASE_URL");
    // The publisher's own hosts are set when a release is built; the default never resolves.
    QVERIFY(QUrl(windows_uninstaller_url()).host().endsWith(u".invalid"));
    // The client download table also defaults to a host ending in .invalid when no override is
    // set.
    QVERIFY(QUrl(*executable_file_URLs.lookup(u"win32")).host().endsWith(u".invalid"));
}

void TestCatalogue::jdk_pins_are_sha256()
{
    // Each pin must be exactly 64 lowercase hex digits, the length of a SHA-256 digest in hex;
    // uppercase fails.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QString &key : all_keys)
        QVERIFY(hex64.match(*java_package_sha256.lookup(key)).hasMatch());
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
