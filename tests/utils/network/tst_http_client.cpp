/*
 * Checks HttpClient against one TestServer started once for the program, re-pointed at all
 * endpoints and reset before each test. Requests use the catalogue's darwin_arm JDK path, whose
 * payload the test sets and whose SHA-256 it compares with a hash of the streamed body. failures
 * maps each server fault, a closed port, an untrusted CA or a raised stop flag to the
 * HttpClient::Error kind it must produce, and proxy_variables sets proxy environment variables and
 * counts the CONNECT entries in the server's log.
 */
#include "support/scoped_env.h"
#include "support/test_server.h"
#include "utils/download_URLs.h"
#include "utils/network/http_client.h"

#include <QCryptographicHash>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace download_URLs;
using Kind = HttpClient::Error::Kind;

namespace {

// The path is dereferenced without a check, so the catalogue entry is required to exist.
QString java_path() { return *java_download_URLs.paths().lookup(u"darwin_arm"); }

// A loopback port on which nothing listens.
int closed_port()
{
    // Binding to port 0 lets the kernel pick a free loopback port; getsockname reads it back and
    // the socket closes without listening, so a connection there is expected to be refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

// Registering Kind lets it be used as a column type of data rows.
Q_DECLARE_METATYPE(Kind)

class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void body_read_after_another_request();
    void failures_data();
    void failures();
    void proxy_variables_data();
    void proxy_variables();

private:
    // Shared by every test; state carried over between tests is cleared by init.
    TestServer _server;
};

void TestHttpClient::initTestCase()
{
    QVERIFY2(_server.start(), qPrintable(_server.error()));
}

void TestHttpClient::init()
{
    // Endpoints and CA are set again before reset, since a previous row may have changed them.
    _server.use_for_all_endpoints();
    QVERIFY(_server.reset());
}

void TestHttpClient::cleanup()
{
    // Restores the endpoint and CA settings after a row such as "no extra CA" removed the CA
    // variable.
    _server.use_for_all_endpoints();
}

void TestHttpClient::body_read_after_another_request()
{
    // The JDK path carries "%2B": the server serves it only when it arrives as those bytes.
    const QString sha256 = _server.set_payload(java_path(), 3 * 1024 * 1024 + 17);
    const HttpClient client;
    const std::unique_ptr<HttpClient::Stream> stream = client.open(_server.base_url() + java_path());
    QCOMPARE(stream->head().status, 200L);
    QCOMPARE(stream->head().content_length, std::optional<qint64>(3 * 1024 * 1024 + 17));

    // A second request is made on the same client while the first body is still unread; that body
    // must still arrive whole.
    QCOMPARE(client.head(_server.base_url() + java_path()).status, 200L);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qsizetype largest = 0;
    stream->read_body([&](QByteArrayView block) {
        hash.addData(block);
        largest = std::max(largest, block.size());
    });
    QCOMPARE(QString::fromLatin1(hash.result().toHex()), sha256);
    // The body arrives in blocks of at most 256 KiB, not as one buffer.
    QVERIFY(largest <= 256 * 1024);
}

void TestHttpClient::failures_data()
{
    QTest::addColumn<QString>("address"); // "main", "refused" or "no extra CA"
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("connection refused") << "refused" << QJsonObject{} << false << Kind::Network;
    QTest::newRow("test CA not given: only the system's are trusted") << "no extra CA" << QJsonObject{} << false << Kind::Certificate;
    // The stall begins after 1000 bytes, and the 700 ms limit below applies.
    QTest::newRow("stall in the body") << "main" << QJsonObject{{"kind", "stall"}, {"after", 1000}} << false << Kind::Stalled;
    // A 120000 ms delay before the head is far past the stall limit, so the client must give up
    // first.
    QTest::newRow("stall before the head") << "main" << QJsonObject{{"kind", "delay_head"}, {"ms", 120000}} << false << Kind::Stalled;
    QTest::newRow("dropped mid-body") << "main" << QJsonObject{{"kind", "drop"}} << false << Kind::Network;
    // The stop flag is already raised before the request is opened.
    QTest::newRow("stopped") << "main" << QJsonObject{} << true << Kind::Stopped;
    QTest::newRow("redirect to an address with a user name and password")
        << "main" << QJsonObject{{"kind", "redirect"}, {"to", "credentials"}} << false << Kind::Refused;
    QTest::newRow("status line that is not HTTP")
        << "main" << QJsonObject{{"kind", "raw"}, {"text", "SOMETHING ELSE\r\n\r\n"}} << false << Kind::BadResponse;
    QTest::newRow("status that is no number")
        << "main" << QJsonObject{{"kind", "raw"}, {"text", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n"}} << false
        << Kind::BadResponse;
}

void TestHttpClient::failures()
{
    QFETCH(QString, address);
    QFETCH(QJsonObject, fault);
    QFETCH(bool, stopped);
    QFETCH(Kind, kind);

    _server.set_payload(java_path(), 100000);
    if (!fault.isEmpty())
        QVERIFY(_server.add_fault(fault));
    // Without this variable only system CAs are trusted; cleanup puts it back.
    if (address == u"no extra CA")
        qunsetenv("ORBHAVEN_EXTRA_CA");
    const QString base = address == u"refused" ? QStringLiteral("https://127.0.0.1:%1").arg(closed_port()) : _server.base_url();

    const std::atomic<bool> stop_flag{stopped};
    // A short stall limit only where a stall is the point: on a loaded machine (or under the
    // sanitizers) a handshake alone can take longer than that.
    const std::chrono::milliseconds stall_limit(kind == Kind::Stalled ? 700 : 15000);
    const HttpClient client(&stop_flag, HttpClient::Settings{stall_limit});
    try {
        // Either opening or reading the body may throw; reaching QFAIL means neither did.
        const std::unique_ptr<HttpClient::Stream> stream = client.open(base + java_path());
        stream->read_body([](QByteArrayView) {});
        QFAIL("the request completed");
    } catch (const HttpClient::Error &error) {
        QCOMPARE(error.kind(), kind);
        QVERIFY(!error.detail().isEmpty());
    }
    // No logged request may carry credentials, for instance a followed redirect to an address with
    // a user name and password.
    for (const TestServer::Request &request : _server.requests())
        QVERIFY2(!request.had_credentials, qPrintable(request.path));
}

void TestHttpClient::proxy_variables_data()
{
    QTest::addColumn<QByteArrayList>("variables"); // NAME=value; "@PROXY@" is the proxy's address
    QTest::addColumn<bool>("tunnelled");

    QTest::newRow("https_proxy") << QByteArrayList{"https_proxy=@PROXY@"} << true;
    QTest::newRow("HTTPS_PROXY") << QByteArrayList{"HTTPS_PROXY=@PROXY@"} << true;
    QTest::newRow("ALL_PROXY") << QByteArrayList{"ALL_PROXY=@PROXY@"} << true;
    QTest::newRow("http_proxy alone is for http") << QByteArrayList{"http_proxy=@PROXY@"} << false;
    QTest::newRow("no_proxy naming the host") << QByteArrayList{"https_proxy=@PROXY@", "no_proxy=127.0.0.1"} << false;
    QTest::newRow("NO_PROXY of another host") << QByteArrayList{"https_proxy=@PROXY@", "NO_PROXY=example.org"} << true;
}

void TestHttpClient::proxy_variables()
{
    QFETCH(QByteArrayList, variables);
    QFETCH(bool, tunnelled);

    ScopedEnv env;
    // All proxy variables of the calling environment are removed first; ScopedEnv restores them
    // when the test ends.
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.unset(name);
    for (QByteArray variable : variables) {
        variable.replace("@PROXY@", _server.proxy_url().toUtf8());
        const qsizetype equals = variable.indexOf('=');
        // The split is at the first '=', so a value may itself contain '='.
        env.set(variable.left(equals).constData(), variable.mid(equals + 1));
    }
    const QString sha256 = _server.set_payload(java_path(), 300000);
    const HttpClient client;

    // Each request's own head counts, never the proxy's answer to CONNECT.
    const HttpClient::Head probed = client.head(_server.base_url() + java_path());
    QCOMPARE(probed.status, 200L);
    QCOMPARE(probed.content_length, std::optional<qint64>(300000));
    const std::unique_ptr<HttpClient::Stream> stream = client.open(_server.base_url() + java_path());
    QCOMPARE(stream->head().status, 200L);
    QCOMPARE(stream->head().content_length, std::optional<qint64>(300000));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    stream->read_body([&](QByteArrayView block) { hash.addData(block); });
    QCOMPARE(QString::fromLatin1(hash.result().toHex()), sha256);

    // Each CONNECT must name the listener's host and port, which is base_url without its scheme.
    qsizetype tunnels = 0;
    for (const QJsonObject &entry : _server.log()) {
        if (entry["event"].toString() == u"connect") {
            QCOMPARE(entry["path"].toString(), _server.base_url().mid(int(qstrlen("https://"))));
            ++tunnels;
        }
    }
    // Any tunnel counts as tunnelled, whichever of the two requests made it.
    QCOMPARE(tunnels > 0, tunnelled);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
