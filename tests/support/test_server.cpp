/*
 * Drives the test server, a Python script started from the source directory, through a line
 * protocol. start() reads one JSON readiness line giving listener ports and a CA file. Every later
 * call writes one compact JSON command to the script's standard input and reads one JSON answer
 * line back. Listener URLs and endpoint environment variables are built from that readiness line,
 * so start() must succeed before any other call is useful. The destructor ends the script by
 * closing its input.
 */
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int start_timeout_ms = 60000;
constexpr int answer_timeout_ms = 30000;

// Waits until a whole line is buffered; each wait may last the full timeout, and it gives up when
// the process is no longer running or no data arrives in time.
bool read_line(QProcess &process, QByteArray *line, int timeout_ms)
{
    while (!process.canReadLine()) {
        if (process.state() != QProcess::Running || !process.waitForReadyRead(timeout_ms))
            return false;
    }
    *line = process.readLine();
    return true;
}

} // namespace

TestServer::~TestServer()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // Closing its standard input ends the server.
    _process.closeWriteChannel();
    // A script that ignores the end of its input is killed, so the destructor returns within about
    // twice this wait.
    if (!_process.waitForFinished(10000)) {
        _process.kill();
        _process.waitForFinished(10000);
    }
}

bool TestServer::start()
{
    const QString source_dir = qEnvironmentVariable("ORBHAVEN_SOURCE_DIR");
    if (source_dir.isEmpty()) {
        _error = QStringLiteral("ORBHAVEN_SOURCE_DIR is not set");
        return false;
    }
    if (!_data_dir.isValid()) {
        _error = QStringLiteral("no temporary directory");
        return false;
    }
    // Only standard error goes to the test's own output; standard output stays readable for the
    // protocol.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral("python3"), {source_dir + QStringLiteral("/tools/test-server/server.py"),
                                               QStringLiteral("--data-dir"), _data_dir.filePath(QStringLiteral("server"))});
    QByteArray line;
    if (!_process.waitForStarted(start_timeout_ms) || !read_line(_process, &line, start_timeout_ms)) {
        _error = QStringLiteral("the server did not start: ") + _process.errorString();
        return false;
    }
    _ready = QJsonDocument::fromJson(line).object();
    if (!_ready.value(QLatin1StringView("ready")).toBool()) {
        _error = QStringLiteral("unexpected start-up line: ") + QString::fromUtf8(line);
        return false;
    }
    _ca_file = _ready.value(QLatin1StringView("ca")).toString();
    return true;
}

QString TestServer::listener_url(const char *scheme, const char *port_key) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1StringView(scheme)).arg(_ready.value(QLatin1StringView(port_key)).toInt());
}

QString TestServer::base_url() const { return listener_url("https", "port"); }
QString TestServer::wrong_host_base_url() const { return listener_url("https", "wrong_host_port"); }
QString TestServer::untrusted_base_url() const { return listener_url("https", "untrusted_port"); }
QString TestServer::plain_http_base_url() const { return listener_url("http", "http_port"); }
QString TestServer::proxy_url() const { return listener_url("http", "proxy_port"); }

void TestServer::use_for_all_endpoints() const
{
    // The variables stay set in this process after the call and are inherited by programs it
    // starts later.
    const QByteArray base = base_url().toUtf8();
    for (const char *name : {"ORBHAVEN_JAVA_BASE_URL", "ORBHAVEN_JAVAFX_BASE_URL", "ORBHAVEN_STORAGE_BASE_URL",
                             "ORBHAVEN_UNINSTALLER_BASE_URL"})
        qputenv(name, base);
    qputenv("ORBHAVEN_EXTRA_CA", _ca_file.toUtf8());
}

QJsonObject TestServer::command(const QJsonObject &command)
{
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QByteArray line;
    // waitForBytesWritten can return false when everything was already written, so only bytes
    // still pending count as failure.
    if (!_process.waitForBytesWritten(answer_timeout_ms) && _process.bytesToWrite() > 0)
        return {{"ok", false}, {"error", "command not sent"}};
    if (!read_line(_process, &line, answer_timeout_ms))
        return {{"ok", false}, {"error", "no answer"}};
    // A line that is not a JSON object yields an empty object, which callers read as not ok and as
    // an empty checksum.
    return QJsonDocument::fromJson(line).object();
}

bool TestServer::add_fault(const QJsonObject &rule)
{
    QJsonObject fault = rule;
    // Any cmd key in the rule is overwritten.
    fault.insert(QStringLiteral("cmd"), QStringLiteral("fault"));
    return command(fault).value(QLatin1StringView("ok")).toBool();
}

QString TestServer::set_payload(const QString &path, qint64 size)
{
    return command({{"cmd", "payload"}, {"path", path}, {"size", size}}).value(QLatin1StringView("sha256")).toString();
}

QString TestServer::payload_sha256(const QString &path)
{
    return command({{"cmd", "payload_info"}, {"path", path}}).value(QLatin1StringView("sha256")).toString();
}

void TestServer::set_redirect_hop(bool on)
{
    command({{"cmd", "redirect_hop"}, {"on", on}});
}

void TestServer::observe(const QString &local_path)
{
    command({{"cmd", "observe"}, {"path", local_path}});
}

QList<QJsonObject> TestServer::log()
{
    QList<QJsonObject> entries;
    for (const QJsonValue &entry : command({{"cmd", "log"}}).value(QLatin1StringView("entries")).toArray())
        entries << entry.toObject();
    return entries;
}

QList<TestServer::Request> TestServer::requests()
{
    QList<Request> requests;
    for (const QJsonObject &entry : log()) {
        if (entry.value(QLatin1StringView("event")).toString() != u"request")
            continue;
        Request request;
        request.listener = entry.value(QLatin1StringView("listener")).toString();
        request.method = entry.value(QLatin1StringView("method")).toString();
        request.path = entry.value(QLatin1StringView("path")).toString();
        // observed_exists keeps its default unless the entry holds a boolean.
        const QJsonValue observed = entry.value(QLatin1StringView("observed_exists"));
        if (observed.isBool())
            request.observed_exists = observed.toBool();
        request.had_credentials = entry.value(QLatin1StringView("authorization")).isString();
        request.had_body = entry.value(QLatin1StringView("body_length")).isString();
        requests << request;
    }
    return requests;
}

bool TestServer::reset()
{
    return command({{"cmd", "reset"}}).value(QLatin1StringView("ok")).toBool();
}
