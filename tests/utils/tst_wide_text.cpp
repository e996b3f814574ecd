/*
 * Tests to_wide and to_utf8, which convert between UTF-8 std::string and std::wstring. Valid text
 * must survive both directions and match Qt's own conversions. Malformed UTF-8 and unpaired UTF-16
 * surrogates must become U+FFFD while the text around them is kept. The wide helper builds wide
 * strings unit by unit, so invalid sequences can be fed in.
 */
#include "utils/wide_text.h"

#include <QTest>

#include <string>

namespace {

// Wide text from code points, as the host's wchar_t holds it (UTF-32 here).
std::wstring wide(std::initializer_list<char32_t> codes)
{
    // Each value is narrowed to one wchar_t without any check, which is how lone surrogates get
    // into the input.
    std::wstring text;
    for (const char32_t code : codes)
        text += wchar_t(code);
    return text;
}

} // namespace

class TestWideText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void both_ways_data();
    void both_ways();
    void malformed_utf8_data();
    void malformed_utf8();
    void lone_surrogates();
};

void TestWideText::both_ways_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii path") << QByteArray("C:\\Program Files\\OrbHaven") << QStringLiteral("C:\\Program Files\\OrbHaven");
    QTest::newRow("two-byte: Cyrillic") << QByteArray("Записываю в реестр.") << QStringLiteral("Записываю в реестр.");
    QTest::newRow("three-byte: guillemets and the euro") << QByteArray("«€»") << QStringLiteral("«€»");
    // The rows span one- to four-byte UTF-8 sequences, so each encoding length is tried in both
    // directions.
    QTest::newRow("four-byte: outside the basic plane") << QByteArray("\xF0\x9F\x8E\xAE game") << QString::fromUtf8("\xF0\x9F\x8E\xAE game");
    QTest::newRow("the highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUtf8("\xF4\x8F\xBF\xBF");
}

void TestWideText::both_ways()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, text);
    // Qt's own conversion is the reference.
    QVERIFY(to_wide(utf8.toStdString()) == text.toStdWString());
    QCOMPARE(QByteArray::fromStdString(to_utf8(text.toStdWString())), utf8);
}

void TestWideText::malformed_utf8_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("expected");

    const QChar bad(0xFFFD);
    // An incomplete sequence at the end gives a single U+FFFD.
    QTest::newRow("cut short at the end") << QByteArray("ab\xD0") << QStringLiteral("ab") + bad;
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QStringLiteral("a") + bad + QStringLiteral("z");
    // The lead byte followed by ASCII gives U+FFFD, then the z, then a second U+FFFD for the stray
    // continuation byte.
    QTest::newRow("lead byte without its continuation") << QByteArray("\xE2z\x82") << bad + QStringLiteral("z") + bad;
    // Overlong, surrogate and out-of-range forms give one U+FFFD per byte (2, 3 and 4), not one
    // per sequence.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString(2, bad);
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString(3, bad);
    QTest::newRow("beyond the last code point") << QByteArray("\xF4\x90\x80\x80") << QString(4, bad);
    QTest::newRow("no such lead byte") << QByteArray("\xFF") << QString(bad);
}

void TestWideText::malformed_utf8()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, expected);
    QVERIFY(to_wide(utf8.toStdString()) == expected.toStdWString());
}

void TestWideText::lone_surrogates()
{
    // UTF-16 halves that lost their partner say nothing: each is U+FFFD, the text around kept.
    QCOMPARE(to_utf8(wide({U'a', 0xD800, U'b'})), std::string("a\xEF\xBF\xBD" "b"));
    QCOMPARE(to_utf8(wide({0xDC00})), std::string("\xEF\xBF\xBD"));
    // A pair in wide text is one code point.
    QCOMPARE(to_utf8(wide({0xD83C, 0xDFAE})), std::string("\xF0\x9F\x8E\xAE"));
}

QTEST_MAIN(TestWideText)
#include "tst_wide_text.moc"
