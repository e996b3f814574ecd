/*
 * Tests get_tree_size, which sums the bytes of the files under a directory, and get_hex_size,
 * which gives that total in whole KiB rounded down. Fixtures are built in temporary directories:
 * files from "path=size" strings, symbolic links to a file, a folder or nowhere, and bad paths.
 * Those bad paths must throw std::filesystem::filesystem_error.
 */
#include "utils/directory_size.h"

#include "support/fixture_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

// Converts a Qt path to std::filesystem::path through QFileInfo, since the functions under test
// take the standard type.
std::filesystem::path fs_path(const QString &path)
{
    return QFileInfo(path).filesystemFilePath();
}

} // namespace

class TestDirectorySize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizes_data();
    void sizes();
    void links_count_their_own_size_data();
    void links_count_their_own_size();
    void unreadable_path_fails_data();
    void unreadable_path_fails();
};

void TestDirectorySize::sizes_data()
{
    // Files as "relative path=size"; a trailing "/" makes an empty folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("kib");

    QTest::newRow("empty directory") << QStringList{} << quint64(0) << quint64(0);
    // 1023 bytes give 0 KiB and 2047 give 1 KiB, so the KiB figure is the byte total divided by
    // 1024, rounded down.
    QTest::newRow("1,023 bytes") << QStringList{"a=1023"} << quint64(1023) << quint64(0);
    QTest::newRow("1,024 bytes") << QStringList{"a=1000", "b=24"} << quint64(1024) << quint64(1);
    QTest::newRow("2,047 bytes") << QStringList{"a=2047"} << quint64(2047) << quint64(1);
    // 700 + 300 + 48 = 1048 bytes; the empty folders and the directories themselves add nothing,
    // which gives 1 KiB.
    QTest::newRow("nested folders add nothing of their own")
        << QStringList{"a/b/c=700", "a/d=300", "e=48", "empty/", "a/empty/"} << quint64(1048) << quint64(1);
}

void TestDirectorySize::sizes()
{
    QFETCH(QStringList, files);
    QFETCH(quint64, bytes);
    QFETCH(quint64, kib);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const QString &file : files) {
        // A trailing slash marks an empty folder; mkpath also creates any missing parents.
        if (file.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(tmp.filePath(file)));
            continue;
        }
        // Splits e.g. "a/b/c=700" into the path a/b/c and 700 bytes of 'x'.
        const QStringList parts = file.split(QLatin1Char('='));
        QVERIFY(fixture_files::write(tmp.filePath(parts[0]), QByteArray(parts[1].toInt(), 'x')));
    }
    QCOMPARE(quint64(get_tree_size(fs_path(tmp.path()))), bytes);
    QCOMPARE(quint64(get_hex_size(fs_path(tmp.path()))), kib);
}

void TestDirectorySize::links_count_their_own_size_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("link to a large file") << "big/large.bin";
    QTest::newRow("link to a folder") << "big";
    QTest::newRow("dangling link") << "nowhere";
}

void TestDirectorySize::links_count_their_own_size()
{
    QFETCH(QString, target);
    QTemporaryDir outside;
    QTemporaryDir tmp;
    QVERIFY(outside.isValid() && tmp.isValid());
    // The 1 MiB target sits in a separate temporary directory, so following the link would add
    // 1,048,576 bytes to the total.
    QVERIFY(fixture_files::write(outside.filePath(QStringLiteral("big/large.bin")), QByteArray(1 << 20, 'x')));
    QVERIFY(fixture_files::write(tmp.filePath(QStringLiteral("file")), QByteArray(10, 'x')));
    const QString link_text = outside.filePath(target);
    // Every row expects 10 bytes plus the length of the link text, so links to a file, to a folder
    // or to nothing are not followed.
    QVERIFY(QFile::link(link_text, tmp.filePath(QStringLiteral("link"))));

    // The link's own size is the length of the path it holds.
    QCOMPARE(quint64(get_tree_size(fs_path(tmp.path()))), quint64(10 + QFile::encodeName(link_text).size()));
}

void TestDirectorySize::unreadable_path_fails_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("missing directory") << "missing";
    QTest::newRow("a file instead of a directory") << "file";
}

void TestDirectorySize::unreadable_path_fails()
{
    QFETCH(QString, situation);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("install"));
    if (situation == QLatin1String("file"))
        QVERIFY(fixture_files::write(path, "x"));
    // Both a missing path and a regular file in place of the directory must throw rather than
    // report a size.
    QVERIFY_THROWS_EXCEPTION(std::filesystem::filesystem_error, get_tree_size(fs_path(path)));
}

QTEST_GUILESS_MAIN(TestDirectorySize)
#include "tst_directory_size.moc"
