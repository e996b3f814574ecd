/*
 * Data-driven Qt test that builds a LibcurlLoader from a library file name and checks whether it
 * reports itself loaded and what its error text mentions. For a successful load it also needs four
 * resolved entry points to be non-null.
 */
#include "utils/network/libcurl_loader.h"

#include <QTest>

class TestLibcurlLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
};

void TestLibcurlLoader::load_data()
{
    QTest::addColumn<QByteArray>("file_name");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("error_names");

    QTest::newRow("the system's libcurl") << QByteArray("libcurl.so.4") << true << QString();
    QTest::newRow("no such library") << QByteArray("libcurl-absent.so.4") << false << "libcurl-absent.so.4";
    // A library that opens but has no curl symbols is expected to fail with an error naming
    // curl_global_init, not the file.
    QTest::newRow("a library that is not libcurl") << QByteArray("libz.so.1") << false << "curl_global_init";
}

void TestLibcurlLoader::load()
{
    QFETCH(QByteArray, file_name);
    QFETCH(bool, loaded);
    QFETCH(QString, error_names);

    const LibcurlLoader loader(file_name.constData());
    QCOMPARE(loader.loaded(), loaded);
    // contains() with an empty QString is true, so the successful row puts no demand on the error
    // text.
    QVERIFY(QString::fromStdString(loader.error()).contains(error_names));
    if (loaded)
        QVERIFY(loader.global_init && loader.easy_setopt && loader.multi_poll && loader.multi_strerror);
}

QTEST_GUILESS_MAIN(TestLibcurlLoader)
#include "tst_libcurl_loader.moc"
