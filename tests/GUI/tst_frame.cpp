/*
 * Checks the frame shared by the installer's top-level screens, and the frame's text-file reader.
 * Each row of the first table builds one screen through a factory. The screen is then checked for
 * its title, object name, fixed size, icon, registered font, background label and logo label. Each
 * row of the second table writes a temporary file, or no file. It then compares what
 * frame::read_text_file returns with the expected text; missing, empty and undecodable files all
 * give the fallback string.
 */
#include "GUI/common/os_not_supported_window.h"
#include "GUI/frame.h"
#include "GUI/unix/unix_main_window.h"
#include "GUI/windows/main_window.h"
#include "OS/concrete/linux_OS.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using ScreenFactory = std::function<QMainWindow *()>;
// Registering the std::function type as a metatype is what lets QTest::addColumn and QFETCH carry
// a factory through the data table.
Q_DECLARE_METATYPE(ScreenFactory)

class TestFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame_of_every_screen_data();
    void frame_of_every_screen();
    void text_files_data();
    void text_files();

private:
    // UnixMainWindow is built from this object, so it lives in the test object and outlives every
    // window the factory makes.
    LinuxOS _linux_os{QStringLiteral("linux")};
};

void TestFrame::frame_of_every_screen_data()
{
    QTest::addColumn<ScreenFactory>("make");
    QTest::addColumn<QSize>("size");

    // Each factory returns a new window; frame_of_every_screen takes ownership of it in a
    // unique_ptr.
    QTest::newRow("windows licence") << ScreenFactory([] { return new MainWindow(); }) << QSize(800, 670);
    // The lambda captures this, so it reads _linux_os when the row runs rather than when the table
    // is built.
    QTest::newRow("unix licence") << ScreenFactory([this] { return new UnixMainWindow(_linux_os); }) << QSize(800, 670);
    QTest::newRow("not supported") << ScreenFactory([] { return new OSNotSupportedWindow(); }) << QSize(800, 430);
}

void TestFrame::frame_of_every_screen()
{
    QFETCH(ScreenFactory, make);
    QFETCH(QSize, size);

    std::unique_ptr<QMainWindow> screen(make());
    QCOMPARE(screen->windowTitle(), QStringLiteral("OrbHaven Installer"));
    QCOMPARE(screen->objectName(), QStringLiteral("MainWindow"));
    // Equal minimum and maximum sizes pin the window: 800 by 670 for both licence screens and 800
    // by 430 for the unsupported one.
    QCOMPARE(screen->minimumSize(), size);
    QCOMPARE(screen->maximumSize(), size);
    QVERIFY(!screen->windowIcon().isNull());
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Minecraft Rus")));

    // The background fills the window unscaled; the logo sits at the top, centred.
    auto *background = qobject_cast<QLabel *>(screen->centralWidget());
    QVERIFY(background);
    // The pixmap is expected at 800 by 670 for every row, including the 430-pixel-high window.
    QCOMPARE(background->pixmap().size(), QSize(800, 670));
    QCOMPARE(background->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QLabel *logo = nullptr;
    // The logo is found by its exact rectangle among direct child labels, so moving it by one
    // pixel leaves logo null and fails the check below.
    for (QLabel *label : screen->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->geometry() == QRect(335, 25, 164, 107))
            logo = label;
    }
    QVERIFY(logo);
    QCOMPARE(logo->pixmap().size(), QSize(164, 107));
}

void TestFrame::text_files_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");

    const QString missing = QStringLiteral("нет текста");
    // Valid UTF-8 with LF line ends comes back unchanged.
    QTest::newRow("plain utf-8") << QByteArray("Соглашение\nПункт 1\n") << true << "Соглашение\nПункт 1\n";
    // CRLF pairs become single LF characters, so the text keeps one newline per line.
    QTest::newRow("windows line ends") << QByteArray("а\r\nб\r\n") << true << "а\nб\n";
    // A lone CR is also turned into LF, even with no trailing line end.
    QTest::newRow("old mac line ends") << QByteArray("а\rб") << true << "а\nб";
    // The missing and empty rows share the fallback, so the reader must not tell the two apart.
    QTest::newRow("missing file") << QByteArray() << false << missing;
    QTest::newRow("empty file") << QByteArray() << true << missing;
    // These bytes are expected to fail decoding, which also yields the fallback rather than a
    // partly decoded string.
    QTest::newRow("not utf-8") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << true << missing; // cp1251
}

void TestFrame::text_files()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    // In the missing-file row nothing is written, so the path inside the valid temporary directory
    // does not exist.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // write returns the number of bytes written; comparing it with the size catches a short
        // write before the read is tested.
        QCOMPARE(file.write(content), content.size());
    }
    // The fallback passed here is the same literal as `missing` in the data table, which is why
    // those rows expect it.
    QCOMPARE(frame::read_text_file(path, QStringLiteral("нет текста")), expected);
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
