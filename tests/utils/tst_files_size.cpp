/*
 * Tests the two size probes against a local TestServer. get_downloading_filesize reads the length
 * of a HEAD response, and get_downloading_filesize_from_bus reads a fileSize member from a JSON
 * body fetched with GET. Before each row the server is reset and serves a 4321-byte payload at the
 * JavaFX and client paths. Rows then inject faults such as redirects, status codes or replacement
 * bodies, keyed to the probe's path and method. Answers are std::optional, with -1 in the data
 * meaning no value, while transport failures must throw HttpClient::Error of a given kind.
 */
#include "support/test_server.h"
#include "utils/download_URLs.h"
#include "utils/files_size.h"
#include "utils/network/http_client.h"

#include <QTest>

using namespace download_URLs;

namespace {

// Selects which probe a row runs: Head for the HEAD length, Bus for the getSize JSON endpoint.
enum class Probe { Head, Bus };

// Paths come from the catalogue tables, so the server answers exactly the paths the real lookups
// would ask for.
QString javafx_path() { return *javaFX_download_URLs.paths().lookup(u"linux"); }
QString client_path() { return *executable_file_URLs.paths().lookup(u"win32"); }
QString client_size_path() { return *executable_filesize_URLs.paths().lookup(u"win32"); }

// Served payload length; rows with no fault expect this value back.
constexpr qint64 payload_size = 4321;

} // namespace

Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(HttpClient::Error::Kind)

class TestFilesSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void answers_data();
    void answers();
    void requests_that_fail_data();
    void requests_that_fail();

private:
    std::optional<qint64> probe(Probe probe, const QString &base);
    TestServer _server;
};

void TestFilesSize::initTestCase()
{
    // The server starts once for the whole class; init() only resets its state between rows.
    QVERIFY2(_server.start(), qPrintable(_server.error()));
    _server.use_for_all_endpoints();
}

void TestFilesSize::init()
{
    // Reset clears the faults of the previous row before the payloads are set again.
    QVERIFY(_server.reset());
    _server.set_payload(javafx_path(), payload_size);
    _server.set_payload(client_path(), payload_size);
}

// Joins the row's base URL with the table path; the bus probe asks the separate size path, not the
// download path.
std::optional<qint64> TestFilesSize::probe(Probe probe, const QString &base)
{
    return probe == Probe::Head ? get_downloading_filesize(base + javafx_path())
                                : get_downloading_filesize_from_bus(base + client_size_path());
}

void TestFilesSize::answers_data()
{
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QJsonObject>("fault"); // applied to the probe's own request
    QTest::addColumn<qint64>("expected");   // -1: no value

    // Builders for fault objects: size overrides the reported size (null leaves it out), body
    // replaces the whole response text, status forces a code.
    const auto size = [](const QJsonValue &value) { return QJsonObject{{"kind", "size"}, {"value", value}}; };
    const auto body = [](const QString &text) { return QJsonObject{{"kind", "body"}, {"text", text}}; };
    const auto status = [](int code) { return QJsonObject{{"kind", "status"}, {"status", code}}; };
    const QJsonObject hop{{"kind", "redirect"}, {"to", "hop"}};

    QTest::newRow("HEAD: Content-Length") << Probe::Head << QJsonObject{} << payload_size;
    // The redirect hop's own headers must be ignored; only the final response's length counts.
    QTest::newRow("HEAD: the final response's length, not the redirect's") << Probe::Head << hop << payload_size;
    QTest::newRow("HEAD: no Content-Length") << Probe::Head << size(QJsonValue::Null) << qint64(-1);
    // A zero length is a real answer, distinct from no value.
    QTest::newRow("HEAD: Content-Length 0") << Probe::Head << size(0) << qint64(0);
    QTest::newRow("HEAD: 404") << Probe::Head << status(404) << qint64(-1);
    QTest::newRow("HEAD: 500") << Probe::Head << status(500) << qint64(-1);

    QTest::newRow("getSize: JSON integer") << Probe::Bus << QJsonObject{} << payload_size;
    QTest::newRow("getSize: after a redirect") << Probe::Bus << hop << payload_size;
    // A string of only digits is accepted as a number; any other character, a negative, a fraction
    // or a boolean gives no value.
    QTest::newRow("getSize: string of digits") << Probe::Bus << size(QStringLiteral("4321")) << payload_size;
    QTest::newRow("getSize: string with other characters") << Probe::Bus << size(QStringLiteral("4321 bytes")) << qint64(-1);
    QTest::newRow("getSize: negative") << Probe::Bus << size(-5) << qint64(-1);
    QTest::newRow("getSize: fraction") << Probe::Bus << size(43.5) << qint64(-1);
    QTest::newRow("getSize: boolean") << Probe::Bus << size(true) << qint64(-1);
    QTest::newRow("getSize: member missing") << Probe::Bus << size(QJsonValue::Null) << qint64(-1);
    // Only fileSize is read; other members, even an array, do not disturb the answer.
    QTest::newRow("getSize: other members ignored") << Probe::Bus << body(R"({"name":"x","fileSize":77,"extra":[1]})") << qint64(77);
    QTest::newRow("getSize: not JSON") << Probe::Bus << body(QStringLiteral("4321")) << qint64(-1);
    QTest::newRow("getSize: JSON array") << Probe::Bus << body(QStringLiteral("[{\"fileSize\":4321}]")) << qint64(-1);
    // The body holds a valid fileSize, yet -1 is expected, so a body this long is rejected rather
    // than parsed.
    QTest::newRow("getSize: far too long to be a size")
        << Probe::Bus << body(QStringLiteral("{\"fileSize\":4321,\"pad\":\"") + QString(100000, u'x') + QStringLiteral("\"}")) << qint64(-1);
    QTest::newRow("getSize: 404") << Probe::Bus << status(404) << qint64(-1);
    QTest::newRow("getSize: 503") << Probe::Bus << status(503) << qint64(-1);
}

void TestFilesSize::answers()
{
    QFETCH(Probe, probe);
    QFETCH(QJsonObject, fault);
    QFETCH(qint64, expected);

    // The fault is scoped to the probe's own path and method, so a HEAD fault cannot hit the GET
    // endpoint or the reverse.
    if (!fault.isEmpty()) {
        fault.insert(QStringLiteral("match"), probe == Probe::Head ? javafx_path() : client_size_path());
        fault.insert(QStringLiteral("method"), probe == Probe::Head ? QStringLiteral("HEAD") : QStringLiteral("GET"));
        QVERIFY(_server.add_fault(fault));
    }
    const std::optional<qint64> answer = this->probe(probe, _server.base_url());
    QCOMPARE(answer.value_or(-1), expected);
    // Checked separately so a 0 answer and a missing one stay apart; an expected -1 needs nullopt.
    QCOMPARE(answer.has_value(), expected >= 0);
}

void TestFilesSize::requests_that_fail_data()
{
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QString>("listener");
    QTest::addColumn<QString>("redirect_to");
    QTest::addColumn<HttpClient::Error::Kind>("kind");

    using Kind = HttpClient::Error::Kind;
    // The first listener or a redirect target presents a certificate for another host or from an
    // unknown CA; both the first hop and a redirected hop must be checked.
    QTest::newRow("HEAD: certificate for another host") << Probe::Head << "wrong_host" << "" << Kind::Certificate;
    QTest::newRow("getSize: certificate from an unknown CA") << Probe::Bus << "untrusted" << "" << Kind::Certificate;
    QTest::newRow("HEAD: redirected to another host's certificate") << Probe::Head << "main" << "wrong_host" << Kind::Certificate;
    QTest::newRow("getSize: redirected to an unknown CA") << Probe::Bus << "main" << "untrusted" << Kind::Certificate;
    // Redirecting to plain http, redirecting to itself, and starting on http must all be refused
    // rather than followed.
    QTest::newRow("HEAD: redirected to http") << Probe::Head << "main" << "http" << Kind::Refused;
    QTest::newRow("getSize: redirect loop") << Probe::Bus << "main" << "self" << Kind::Refused;
    QTest::newRow("getSize: plain http address") << Probe::Bus << "http" << "" << Kind::Refused;
}

void TestFilesSize::requests_that_fail()
{
    QFETCH(Probe, probe);
    QFETCH(QString, listener);
    QFETCH(QString, redirect_to);
    QFETCH(HttpClient::Error::Kind, kind);

    if (!redirect_to.isEmpty())
        QVERIFY(_server.add_fault({{"kind", "redirect"}, {"to", redirect_to}}));
    // Chooses the listener for the first request; any other name uses the main one.
    const QString base = listener == u"wrong_host" ? _server.wrong_host_base_url()
        : listener == u"untrusted"                 ? _server.untrusted_base_url()
        : listener == u"http"                      ? _server.plain_http_base_url()
                                                   : _server.base_url();
    // Any answer, even nullopt, fails the row: these requests must throw, and the kind of the
    // thrown error is compared.
    try {
        const std::optional<qint64> answer = this->probe(probe, base);
        QFAIL(qPrintable(QStringLiteral("answered %1").arg(answer.value_or(-1))));
    } catch (const HttpClient::Error &error) {
        QCOMPARE(error.kind(), kind);
    }
}

QTEST_GUILESS_MAIN(TestFilesSize)
#include "tst_files_size.moc"
