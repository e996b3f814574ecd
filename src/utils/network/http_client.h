#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The installer's HTTPS client. Every request:
// - goes to an https address only, follows at most 10 redirects and never one that leaves https;
// - verifies the server's certificate and host name on every hop, against the system's trusted
//   certificates plus, in development builds, the extra CA file of the dev overrides;
// - sends no credentials, no query string of its own, no body, and its path byte for byte ("%2B"
//   stays those three bytes);
// - fails when no byte has arrived for the stall limit, and ends promptly once the stop flag
//   it was given is set.
// The client blocks its caller and may only be used on one thread at a time; distinct clients
// may run on distinct threads.
class HttpClient {
public:
    struct Settings {
        // Longest time without a single byte from the server before the request fails.
        std::chrono::milliseconds stall_limit{std::chrono::seconds(30)};
    };

    // Why a request did not complete. HTTP statuses are not errors: the caller judges them.
    class Error : public std::exception {
    public:
        enum class Kind {
            Network,     // connection refused, reset or dropped; name not resolved
            Stalled,     // nothing arrived for the stall limit
            Certificate, // certificate or host name could not be verified
            Refused,     // not https, a redirect away from https or to an address with credentials,
                         // or too many redirects
            BadResponse, // the server's answer is not HTTP (a status line that is no status line)
            Stopped,     // the stop flag was set
            Other,
        };

        Error(Kind kind, QString detail);

        Kind kind() const noexcept { return _kind; }
        const QString &detail() const noexcept { return _detail; }
        // Worth another attempt: the fault may be gone a moment later.
        bool transient() const noexcept { return _kind == Kind::Network || _kind == Kind::Stalled; }
        const char *what() const noexcept override { return _what.constData(); }

    private:
        Kind _kind;
        QString _detail;
        QByteArray _what;
    };

    // The head of the final response, after every redirect has been followed.
    struct Head {
        long status = 0;
        // The final response's own Content-Length; a redirect's never counts.
        std::optional<qint64> content_length;
    };

    // Receives the body in the blocks the connection delivers, in order. An exception it throws
    // ends the request and comes out of read_body() as it was thrown.
    using BodySink = std::function<void(QByteArrayView block)>;

    // A GET whose body is read only when the caller asks for it: opened, it has the final head
    // and the connection stays open while the caller does other requests.
    class Stream {
    public:
        virtual ~Stream() = default;
        virtual const Head &head() const = 0;
        // Hands every block of the body to `sink` until the body ends.
        virtual void read_body(const BodySink &sink) = 0;
    };

    // `stop_flag`, when given, must outlive the client; setting it ends any request promptly
    // with an Error of kind Stopped.
    explicit HttpClient(const std::atomic<bool> *stop_flag = nullptr);
    HttpClient(const std::atomic<bool> *stop_flag, Settings settings);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // HEAD request.
    Head head(const QString &url) const;

    // GET of a small document whose body is kept. A body over `max_bytes` is cut there and the
    // request ended early.
    struct Document {
        long status = 0;
        QByteArray body;
        bool truncated = false;
    };
    Document get_document(const QString &url, qsizetype max_bytes) const;

    // GET that returns as soon as the final response's head has arrived.
    std::unique_ptr<Stream> open(const QString &url) const;

private:
    class Transfer;

    std::unique_ptr<Transfer> start(const QString &url, bool head_only) const;

    const std::atomic<bool> *_stop_flag;
    Settings _settings;
    // The trusted certificates in PEM, when the extra CA file adds to the system's.
    QByteArray _ca_bundle;
};
