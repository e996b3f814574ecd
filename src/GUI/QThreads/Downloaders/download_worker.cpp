#include "GUI/QThreads/Downloaders/download_worker.h"

#include "OS/operation_stopped.h"
#include "utils/files_size.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/network/http_client.h"
#include "utils/thread_handover.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

constexpr int max_attempts = 3;
constexpr qint64 chunk_size = 1024;

// A failure that another attempt may not meet again.
class RetryableError : public InstallError {
public:
    using InstallError::InstallError;
};

QString quoted(const QString &path)
{
    return QStringLiteral("«") + path + QStringLiteral("»");
}

// The player's reason for a request that could not be completed.
QString reason_for(const HttpClient::Error &error)
{
    using Kind = HttpClient::Error::Kind;
    switch (error.kind()) {
    case Kind::Network:
        return QStringLiteral("Не удалось связаться с сервером загрузки. Проверьте подключение к интернету и запустите установку снова.");
    case Kind::Stalled:
        return QStringLiteral("Сервер загрузки перестал отвечать. Проверьте подключение к интернету и запустите установку снова.");
    case Kind::Certificate:
        return QStringLiteral("Не удалось проверить подлинность сервера загрузки. Проверьте дату и время на компьютере и запустите установку снова.");
    case Kind::Refused:
        return QStringLiteral("Сервер загрузки ответил недопустимой переадресацией. Попробуйте запустить установку позже.");
    case Kind::BadResponse:
        return QStringLiteral("Сервер загрузки прислал ответ, который не удалось разобрать. Попробуйте запустить установку позже.");
    case Kind::Stopped:
    case Kind::Other:
        break;
    }
    return QStringLiteral("Не удалось загрузить файл. Попробуйте запустить установку позже.");
}

// Runs one request of the job, turning a request failure into the job's failure.
template <typename Request>
auto guarded(Request &&request)
{
    try {
        return request();
    } catch (const HttpClient::Error &error) {
        if (error.kind() == HttpClient::Error::Kind::Stopped)
            throw OperationStopped{};
        if (error.transient())
            throw RetryableError(reason_for(error), error.detail());
        throw InstallError(reason_for(error), error.detail());
    }
}

void require_ok_status(const HttpClient::Head &head, const QString &url)
{
    if (head.status == 200)
        return;
    const QString reason = QStringLiteral("Сервер загрузки ответил ошибкой %1. Попробуйте запустить установку позже.").arg(head.status);
    const QString detail = QStringLiteral("status %1 for %2").arg(head.status).arg(url);
    if (head.status >= 500 && head.status < 600)
        throw RetryableError(reason, detail);
    throw InstallError(reason, detail);
}

void remove_existing(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(path);
    if (!file.remove())
        throw InstallError(QStringLiteral("Не удалось удалить старый файл %1. Закройте программы, которые могут его использовать, и запустите установку снова.").arg(quoted(path)),
                           QStringLiteral("cannot delete %1: %2").arg(path, file.errorString()));
}

// A local file being written: removed again unless kept, so a failure leaves nothing behind.
// Whatever had its name is removed first and the file then created anew, never opened: in a
// folder that others may write to (/tmp) the name may be taken in between, by a file or a link
// of another user's, and the download must not go into that. Everything is written through the
// one descriptor opened here.
class PartialFile {
public:
    explicit PartialFile(const QString &path) : _file(path)
    {
        remove_existing(path);
        if (_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        const QFileInfo taken(path);
        if (taken.exists() || taken.isSymLink())
            throw InstallError(QStringLiteral("Не удалось создать файл %1: файл с таким именем только что создала другая программа. Запустите установку снова.").arg(quoted(path)),
                               QStringLiteral("%1 was created by someone else between its removal and its creation").arg(path));
        throw InstallError(QStringLiteral("Не удалось создать файл %1. Проверьте права доступа к папке и запустите установку снова.").arg(quoted(path)),
                           QStringLiteral("cannot create %1: %2").arg(path, _file.errorString()));
    }

    ~PartialFile()
    {
        if (!_kept) {
            _file.close();
            _file.remove();
        }
    }

    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    void write(QByteArrayView block)
    {
        if (_file.write(block.data(), block.size()) != block.size())
            throw write_error();
    }

    // Closes the file, which stays from now on.
    void keep()
    {
        if (!_file.flush())
            throw write_error();
        _file.close();
        if (_file.error() != QFileDevice::NoError)
            throw write_error();
        _kept = true;
    }

private:
    InstallError write_error() const
    {
        return InstallError(QStringLiteral("Не удалось записать файл %1. Проверьте свободное место на диске и запустите установку снова.").arg(quoted(_file.fileName())),
                            QStringLiteral("cannot write %1: %2").arg(_file.fileName(), _file.errorString()));
    }

    QFile _file;
    bool _kept = false;
};

} // namespace

DownloadWorker::DownloadWorker(QString url, int divisor) : _url(std::move(url)), _divisor(divisor) {}

DownloadWorker::~DownloadWorker()
{
    // The screens wait for the thread before destroying a worker; this only keeps a mistake
    // from destroying a running thread.
    request_stop();
    thread_handover::join(*this);
}

void DownloadWorker::request_stop()
{
    _stop_requested.store(true, std::memory_order_relaxed);
}

void DownloadWorker::set_time_limits(TimeLimits limits)
{
    _time_limits = limits;
}

void DownloadWorker::before_download(const HttpClient &) {}

std::optional<qint64> DownloadWorker::probe_total_size(const HttpClient &client) const
{
    return get_downloading_filesize(_url, client);
}

void DownloadWorker::run()
{
    // Once request_stop() has been called the job throws OperationStopped, and it ends without
    // succeeded() or failed().
    report_outcome([this] {
        try {
            run_attempts();
        } catch (const OperationStopped &) {
            log_line(QStringLiteral("Загрузка отменена: ") + _url);
            throw;
        }
    });
}

void DownloadWorker::run_attempts()
{
    const HttpClient client(&_stop_requested, HttpClient::Settings{_time_limits.stall_limit});
    for (int attempt = 1;; ++attempt) {
        try {
            download_once(client);
            return;
        } catch (const RetryableError &error) {
            if (attempt == max_attempts)
                throw;
            log_line(QStringLiteral("Повторяю загрузку (попытка %1 из %2): %3").arg(attempt + 1).arg(max_attempts).arg(error.detail()));
        }
        pause_before_retry(attempt);
    }
}

void DownloadWorker::stop_if_requested() const
{
    if (_stop_requested.load(std::memory_order_relaxed))
        throw OperationStopped{};
}

void DownloadWorker::pause_before_retry(int attempt) const
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + _time_limits.retry_pause * (1 << (attempt - 1));
    while (steady_clock::now() < until) {
        stop_if_requested();
        QThread::msleep(10);
    }
}

int DownloadWorker::progress_value(qint64 read_bytes, qint64 total_size) const
{
    if (total_size <= 0)
        return 0;
    const double value = double(read_bytes) / double(total_size) * 100.0 / double(_divisor);
    // Truncation toward zero; a total far below the body's length must not overflow an int.
    return value >= double(INT_MAX) ? INT_MAX : int(value);
}

void DownloadWorker::fetch_file(const HttpClient &client, const QString &url, const QString &path) const
{
    const std::unique_ptr<HttpClient::Stream> stream = guarded([&] { return client.open(url); });
    require_ok_status(stream->head(), url);
    PartialFile file(path);
    guarded([&] {
        stream->read_body([&](QByteArrayView block) {
            stop_if_requested();
            file.write(block);
        });
    });
    file.keep();
}

void DownloadWorker::download_once(const HttpClient &client)
{
    before_download(client);

    const Target target = this->target();
    PartialFile file(target.path);
    qint64 read_bytes = 0;

    std::unique_ptr<HttpClient::Stream> stream = guarded([&] { return client.open(_url); });
    require_ok_status(stream->head(), _url);

    // The probe's size comes from a request of its own and may be stale: it serves the progress
    // values only (0 while it says nothing). The body ends where the download's own response
    // says, by its Content-Length or its last chunk, and libcurl fails a body cut short of that.
    const qint64 total_size = guarded([&] { return probe_total_size(client); }).value_or(0);

    std::optional<QCryptographicHash> hash;
    if (target.sha256)
        hash.emplace(QCryptographicHash::Sha256);

    // The body comes in whatever blocks the connection delivers; each is written whole, and its
    // 1024-byte chunks are then counted one by one. Bytes of an unfinished chunk wait in
    // `pending` for the next block or the end of the body.
    qint64 pending = 0;
    const auto next_chunk = [&] {
        read_bytes += chunk_size;
        Q_EMIT setCurrentProgress(progress_value(read_bytes, total_size));
    };
    guarded([&] {
        stream->read_body([&](QByteArrayView block) {
            stop_if_requested();
            file.write(block);
            if (hash)
                hash->addData(block);
            for (pending += block.size(); pending >= chunk_size; pending -= chunk_size)
                next_chunk();
        });
    });
    if (pending > 0)
        next_chunk();

    if (hash) {
        const QString actual = QString::fromLatin1(hash->result().toHex());
        if (actual != *target.sha256)
            throw InstallError(QStringLiteral("Загруженный файл повреждён: его контрольная сумма не совпадает с опубликованной. Запустите установку снова."),
                               QStringLiteral("SHA-256 of %1 is %2, expected %3").arg(target.path, actual, *target.sha256));
    }
    stop_if_requested();
    file.keep();
    stream.reset();
}
