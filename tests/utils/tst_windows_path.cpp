/*
 * Table-driven test of normalize_windows_path. It turns forward slashes into backslashes,
 * collapses repeated separators and dot components, and resolves dot-dot against the component
 * before it. It drops trailing separators except at a drive or share root. An empty or all-dot
 * path becomes ".".
 */
#include "utils/windows_path.h"

#include <QTest>

class TestWindowsPath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
};

void TestWindowsPath::normalize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("forward slashes") << "D:/Games" << "D:\\Games";
    QTest::newRow("already normal") << "C:\\Program Files\\OrbHaven" << "C:\\Program Files\\OrbHaven";
    QTest::newRow("drive root keeps its separator") << "C:/" << "C:\\";
    QTest::newRow("trailing separator dropped") << "D:/Games/" << "D:\\Games";
    QTest::newRow("runs of separators") << "D://Games\\\\\\Mods//" << "D:\\Games\\Mods";
    QTest::newRow("dot components") << "D:/./Games/./Mods" << "D:\\Games\\Mods";
    QTest::newRow("dot-dot removes the component before") << "D:/Games/Old/../New" << "D:\\Games\\New";
    // Dot-dot cannot climb past a drive root and is dropped there, while a relative path keeps its
    // leading dot-dot.
    QTest::newRow("dot-dot at the root") << "C:/../Games" << "C:\\Games";
    QTest::newRow("relative dot-dot kept") << "../Games" << "..\\Games";
    // The leading pair marks a network path and is kept while later doubled separators collapse;
    // the share root keeps its trailing separator, as a drive root does.
    QTest::newRow("network path keeps its opening pair") << "//server/share//Games/" << "\\\\server\\share\\Games";
    QTest::newRow("network share root") << "\\\\server\\share\\" << "\\\\server\\share\\";
    QTest::newRow("empty") << "" << ".";
    QTest::newRow("only dots") << "./." << ".";
    QTest::newRow("spaces kept") << "E:/My Games/Orb Haven" << "E:\\My Games\\Orb Haven";
}

void TestWindowsPath::normalize()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(normalize_windows_path(path), expected);
}

QTEST_GUILESS_MAIN(TestWindowsPath)
#include "tst_windows_path.moc"
