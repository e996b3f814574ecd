#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The local HTTPS server of tools/test-server, one per test program. It stands in for the JDK
// and JavaFX release hosts, the storage service and the uninstaller endpoint; the test switches
// its faults and reads its request log through the server's standard input and output.
class TestServer {
public:
    // One logged request line, as the server received it.
    struct Request {
        QString listener; // "main", "wrong_host", "untrusted" or "http"
        QString method;
        QString path;     // raw, exactly the bytes of the request line
        std::optional<bool> observed_exists;
        bool had_credentials = false;
        bool had_body = false;
    };

    TestServer() = default;
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Starts the server; false (with the reason in error()) when it could not.
    bool start();
    QString error() const { return _error; }

    // Base addresses of the listeners: the trusted one, one whose certificate names another
    // host, one whose certificate comes from a CA nobody was given, and one without TLS.
    QString base_url() const;
    QString wrong_host_base_url() const;
    QString untrusted_base_url() const;
    QString plain_http_base_url() const;
    // A forward proxy that tunnels CONNECT requests to the listeners; each is logged as an entry
    // whose event is "connect" and whose path is the tunnel's target.
    QString proxy_url() const;
    QString ca_file() const { return _ca_file; }

    // Points the four endpoints of the catalogue at this server and trusts its CA.
    void use_for_all_endpoints() const;

    // Sends one command and returns the server's answer ("ok" false on failure).
    QJsonObject command(const QJsonObject &command);

    // Adds a fault rule: {"match": path part, "method": "GET"/"HEAD", "kind": ..., "times": n, ...}.
    bool add_fault(const QJsonObject &rule);
    // Replaces what `path` serves with `size` pseudo-random bytes; returns their SHA-256 (hex).
    QString set_payload(const QString &path, qint64 size);
    // The SHA-256 (hex) of what `path` serves now.
    QString payload_sha256(const QString &path);
    void set_redirect_hop(bool on);
    // From now on every logged request records whether this local path exists at that moment.
    void observe(const QString &local_path);
    // Request lines and response heads, in the order the server met them.
    QList<QJsonObject> log();
    QList<Request> requests();
    // Back to the sample payloads, no faults, no redirect hop, an empty log.
    bool reset();

private:
    QString listener_url(const char *scheme, const char *port_key) const;

    QTemporaryDir _data_dir;
    QProcess _process;
    QJsonObject _ready;
    QString _ca_file;
    QString _error;
};
