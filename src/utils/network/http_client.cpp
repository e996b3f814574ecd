#include "utils/network/http_client.h"

#include "utils/dev_overrides.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = HttpClient::Error::Kind;

constexpr long max_redirects = 10;
// The largest block libcurl hands over at once; large blocks keep the per-byte cost low.
constexpr long receive_buffer_size = 256 * 1024;
constexpr qsizetype gather_limit = 256 * 1024;
// How long one wait for the socket may last before the stop flag and the stall limit are
// looked at again.
constexpr std::chrono::milliseconds poll_interval{100};

void initialise_curl()
{
    // libcurl wants its global set-up once, before the first handle; a function-local static is
    // initialised exactly once even when several threads get here together.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw HttpClient::Error(Kind::Other, QStringLiteral("libcurl could not be set up: ")
                                                 + QString::fromUtf8(curl_easy_strerror(result)));
}

QByteArray read_whole_file(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// The system's trusted certificates followed by the extra CA file, or nothing when no extra
// file is set (then libcurl uses the system's own store unchanged).
QByteArray trusted_certificates()
{
    const std::optional<QString> extra = dev_overrides::extra_ca_file();
    if (!extra)
        return {};
    bool ok = false;
    QByteArray bundle;
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    if (info->cainfo) {
        bundle = read_whole_file(QString::fromLocal8Bit(info->cainfo), &ok);
        if (ok && !bundle.endsWith('\n'))
            bundle += '\n';
    }
    const QByteArray added = read_whole_file(*extra, &ok);
    if (!ok)
        throw HttpClient::Error(Kind::Certificate, QStringLiteral("extra CA file unreadable: ") + *extra);
    return bundle + added;
}

bool header_named(QByteArrayView line, const char *name)
{
    const size_t length = std::strlen(name);
    return size_t(line.size()) > length && line[qsizetype(length)] == ':'
        && qstrnicmp(line.data(), name, length) == 0;
}

struct UrlFree {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// Why the client will not send a request to `target`, resolved against `base` when that is
// given (a redirect's Location may be relative); no value when it may. Only https is spoken,
// and no address may carry a user name or password: libcurl would send them as credentials.
std::optional<QString> refusal_of(const char *base, const QByteArray &target)
{
    // Parsed as libcurl parses a Location it follows.
    constexpr unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME;
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || (base && curl_url_set(url.get(), CURLUPART_URL, base, flags) != CURLUE_OK)
        || curl_url_set(url.get(), CURLUPART_URL, target.constData(), flags) != CURLUE_OK)
        return QStringLiteral("not a valid address: %1").arg(QString::fromUtf8(target));
    const auto part = [&](CURLUPart which) -> std::optional<QByteArray> {
        char *text = nullptr;
        if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK)
            return std::nullopt;
        QByteArray copy(text);
        curl_free(text);
        return copy;
    };
    const bool credentials = part(CURLUPART_USER) || part(CURLUPART_PASSWORD);
    // What the log shows of the address: never the password.
    curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    const QString shown = QString::fromUtf8(part(CURLUPART_URL).value_or(QByteArray()));
    if (part(CURLUPART_SCHEME).value_or(QByteArray()).compare("https", Qt::CaseInsensitive) != 0)
        return QStringLiteral("not an https address: %1").arg(shown);
    if (credentials)
        return QStringLiteral("the address carries a user name or password: %1").arg(shown);
    return std::nullopt;
}

std::optional<qint64> parse_length(QByteArrayView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

HttpClient::Error::Error(Kind kind, QString detail)
    : _kind(kind), _detail(std::move(detail)), _what(_detail.toUtf8())
{
}

// One request on its own multi handle, driven by our loop so that the caller decides when the
// body is read: the body's first block pauses the transfer until read_body() is called.
class HttpClient::Transfer final : public HttpClient::Stream {
public:
    Transfer(const HttpClient &client, const QString &url, bool head_only) : _client(client), _url(url)
    {
        if (!_easy || !_multi)
            throw Error(Kind::Other, QStringLiteral("libcurl handles could not be created"));
        const QByteArray address = url.toUtf8();
        if (const std::optional<QString> refusal = refusal_of(nullptr, address))
            throw Error(Kind::Refused, *refusal);
        const long connect_ms = long(std::max<qint64>(1, client._settings.stall_limit.count()));
        bool ok = curl_easy_setopt(_easy.get(), CURLOPT_URL, address.constData()) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_MAXREDIRS, max_redirects) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
#ifdef _WIN32
        // Schannel checks revocation too; a revocation list it cannot reach must not fail the
        // installation, a certificate it finds revoked still does.
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_REVOKE_BEST_EFFORT)) == CURLE_OK;
#endif
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
        // Behind a proxy (https_proxy, no_proxy and the like, read by libcurl) the proxy's own
        // answer to CONNECT is not the server's head and never reaches on_header.
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_CONNECTTIMEOUT_MS, connect_ms) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_BUFFERSIZE, receive_buffer_size) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_NOBODY, head_only ? 1L : 0L) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_ERRORBUFFER, _error_text) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_HEADERFUNCTION, &Transfer::on_header) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_HEADERDATA, this) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::on_body) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_WRITEDATA, this) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_XFERINFODATA, this) == CURLE_OK;
        ok &= curl_easy_setopt(_easy.get(), CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
        if (!client._ca_bundle.isEmpty()) {
            curl_blob blob{const_cast<char *>(client._ca_bundle.constData()), size_t(client._ca_bundle.size()),
                           CURL_BLOB_NOCOPY};
            ok &= curl_easy_setopt(_easy.get(), CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
        }
        if (!ok)
            throw Error(Kind::Other, QStringLiteral("libcurl refused an option for ") + url);
        if (curl_multi_add_handle(_multi.get(), _easy.get()) != CURLM_OK)
            throw Error(Kind::Other, QStringLiteral("libcurl refused the request for ") + url);
        _added = true;
        _last_activity = Clock::now();
    }

    ~Transfer() override
    {
        if (_added)
            curl_multi_remove_handle(_multi.get(), _easy.get());
    }

    const Head &head() const override { return _head; }

    void wait_for_head()
    {
        for (perform(); !_head_done && !_done; perform())
            wait();
        if (!_head_done)
            throw Error(Kind::Other, QStringLiteral("no response head from ") + _url);
    }

    void read_body(const BodySink &sink) override
    {
        _sink = &sink;
        _gathered.reserve(gather_limit);
        _last_activity = Clock::now();
        if (!_done && _paused) {
            _paused = false;
            const CURLcode resumed = curl_easy_pause(_easy.get(), CURLPAUSE_CONT);
            if (resumed != CURLE_OK)
                fail(resumed);
        }
        for (perform(); !_done; perform()) {
            deliver_gathered();
            wait();
        }
        deliver_gathered();
        _sink = nullptr;
    }

private:
    // Hands what has been gathered to the caller's sink.
    void deliver_gathered()
    {
        if (_gathered.isEmpty())
            return;
        (*_sink)(QByteArrayView(_gathered));
        _gathered.resize(0);
    }

    // Lets libcurl move what it can without blocking.
    void perform()
    {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(_multi.get(), &running);
        if (performed != CURLM_OK)
            throw Error(Kind::Other, QString::fromUtf8(curl_multi_strerror(performed)));
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(_multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                _done = true;
                if (message->data.result != CURLE_OK)
                    fail(message->data.result);
            }
        }
        if (!_done)
            check_stop_and_stall();
    }

    // Waits until the connection has something for libcurl, or a short while has passed, so
    // that the stop flag and the stall limit are looked at again.
    void wait()
    {
        const auto longest = std::min(poll_interval, _client._settings.stall_limit);
        curl_multi_poll(_multi.get(), nullptr, 0, int(std::max<qint64>(1, longest.count())), nullptr);
    }

    bool stop_requested() const { return _client._stop_flag && _client._stop_flag->load(std::memory_order_relaxed); }

    bool stalled() const { return Clock::now() - _last_activity > _client._settings.stall_limit; }

    void check_stop_and_stall()
    {
        if (stop_requested())
            throw Error(Kind::Stopped, QStringLiteral("request stopped: ") + _url);
        if (stalled())
            throw Error(Kind::Stalled, QStringLiteral("nothing received for %1 ms from %2")
                                           .arg(_client._settings.stall_limit.count())
                                           .arg(_url));
    }

    [[noreturn]] void fail(CURLcode code)
    {
        QString detail = QString::fromUtf8(curl_easy_strerror(code));
        if (_error_text[0] != '\0')
            detail += QStringLiteral(": ") + QString::fromUtf8(_error_text);
        detail += QStringLiteral(" (") + _url + QLatin1Char(')');
        switch (code) {
        case CURLE_ABORTED_BY_CALLBACK:
            check_stop_and_stall();
            break;
        case CURLE_WRITE_ERROR:
            if (_consumer_error)
                std::rethrow_exception(_consumer_error);
            if (!_refusal.isEmpty())
                throw Error(Kind::Refused, QStringLiteral("redirect refused, %1 (from %2)").arg(_refusal, _url));
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            throw Error(Kind::Network, detail);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
            throw Error(Kind::Certificate, detail);
        case CURLE_TOO_MANY_REDIRECTS:
            throw Error(Kind::Refused, detail);
        // Every address is checked before it is asked for, so an unsupported protocol here is
        // an answer that is not HTTP at all, such as a garbage status line (taken for HTTP/0.9).
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            throw Error(Kind::BadResponse, QStringLiteral("the server's answer is not HTTP: ") + detail);
        default:
            break;
        }
        throw Error(Kind::Other, detail);
    }

    static size_t on_header(char *data, size_t size, size_t count, void *context)
    {
        auto *self = static_cast<Transfer *>(context);
        const size_t length = size * count;
        self->_last_activity = Clock::now();
        const QByteArrayView line = QByteArrayView(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response begins: what an earlier one (a redirect) said no longer counts.
            self->_pending = Head{};
            self->_has_location = false;
        } else if (line.isEmpty()) {
            long status = 0;
            curl_easy_getinfo(self->_easy.get(), CURLINFO_RESPONSE_CODE, &status);
            const bool redirected = status >= 300 && status < 400 && self->_has_location;
            const bool followed = redirected || (status >= 100 && status < 200);
            if (redirected && !self->may_follow())
                return 0;
            if (!followed) {
                self->_head = self->_pending;
                self->_head.status = status;
                self->_head_done = true;
            }
        } else if (header_named(line, "content-length")) {
            self->_pending.content_length = parse_length(line.sliced(15));
        } else if (header_named(line, "location")) {
            self->_has_location = true;
            self->_location = line.sliced(9).trimmed().toByteArray();
        }
        return length;
    }

    // Whether the redirect just received may be followed; when not, the reason is kept for the
    // failure that ending the transfer brings.
    bool may_follow()
    {
        const char *current = nullptr;
        curl_easy_getinfo(_easy.get(), CURLINFO_EFFECTIVE_URL, &current);
        const std::optional<QString> refusal = refusal_of(current, _location);
        if (refusal)
            _refusal = *refusal;
        return !refusal;
    }

    static size_t on_body(char *data, size_t size, size_t count, void *context)
    {
        auto *self = static_cast<Transfer *>(context);
        const size_t length = size * count;
        self->_last_activity = Clock::now();
        if (!self->_head_done)
            return length;
        if (!self->_sink) {
            self->_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        try {
            // libcurl hands over one TLS record (16 KiB at most) at a time; what arrives together
            // goes to the sink as one block, so that its consumer works on large blocks.
            if (self->_gathered.size() + qsizetype(length) > gather_limit)
                self->deliver_gathered();
            if (qsizetype(length) >= gather_limit)
                (*self->_sink)(QByteArrayView(data, qsizetype(length)));
            else
                self->_gathered.append(data, qsizetype(length));
        } catch (...) {
            self->_consumer_error = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    static int on_progress(void *context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto *self = static_cast<const Transfer *>(context);
        return (self->stop_requested() || self->stalled()) ? 1 : 0;
    }

    const HttpClient &_client;
    const QString _url;
    // The multi handle outlives the easy one, which is taken out of it first.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> _multi{curl_multi_init(), &curl_multi_cleanup};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> _easy{curl_easy_init(), &curl_easy_cleanup};
    bool _added = false;
    char _error_text[CURL_ERROR_SIZE] = {};

    Head _pending;
    Head _head;
    bool _has_location = false;
    QByteArray _location;
    QString _refusal;
    bool _head_done = false;
    bool _paused = false;
    bool _done = false;
    const BodySink *_sink = nullptr;
    QByteArray _gathered;
    std::exception_ptr _consumer_error;
    Clock::time_point _last_activity;
};

HttpClient::HttpClient(const std::atomic<bool> *stop_flag, Settings settings)
    : _stop_flag(stop_flag), _settings(settings)
{
    initialise_curl();
    _ca_bundle = trusted_certificates();
}

HttpClient::HttpClient(const std::atomic<bool> *stop_flag) : HttpClient(stop_flag, Settings{}) {}

HttpClient::~HttpClient() = default;

std::unique_ptr<HttpClient::Transfer> HttpClient::start(const QString &url, bool head_only) const
{
    auto transfer = std::make_unique<Transfer>(*this, url, head_only);
    transfer->wait_for_head();
    return transfer;
}

HttpClient::Head HttpClient::head(const QString &url) const
{
    const std::unique_ptr<Transfer> transfer = start(url, true);
    transfer->read_body([](QByteArrayView) {});
    return transfer->head();
}

HttpClient::Document HttpClient::get_document(const QString &url, qsizetype max_bytes) const
{
    struct TooLarge {};
    const std::unique_ptr<Transfer> transfer = start(url, false);
    Document document;
    document.status = transfer->head().status;
    try {
        transfer->read_body([&](QByteArrayView block) {
            const qsizetype room = max_bytes - document.body.size();
            document.body.append(block.first(std::min(room, block.size())));
            if (block.size() > room)
                throw TooLarge{};
        });
    } catch (const TooLarge &) {
        document.truncated = true;
    }
    return document;
}

std::unique_ptr<HttpClient::Stream> HttpClient::open(const QString &url) const
{
    return start(url, false);
}
