#pragma once

#include "GUI/QThreads/step_thread.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <optional>

class HttpClient;

// The download loop the three download workers share. The job fetches one file over HTTPS into
// a local target:
//  1. whatever the worker fetches beforehand (before_download);
//  2. the target is worked out (target), whatever has its name deleted and the target created
//     anew at once, empty and exclusively (a name taken in between fails the job);
//  3. GET on the address; once the response head has arrived, and with that connection open,
//     the worker's size probe runs on a request of its own;
//  4. the body is written to the target; after every 1024-byte chunk (the last one may be
//     shorter, yet counts 1024) setCurrentProgress carries
//     trunc(read_bytes / total_size * 100 / divisor), or 0 while the total size is unknown. The
//     total size serves these values only: the body ends where its own response says;
//  5. succeeded(), then the thread's finished().
// Any failure ends the job with failed(reason) instead, after one log line and with no partial
// file left behind. Network faults that may pass (connection refused or lost, a stall, a 5xx
// status) get up to three attempts in all, each from the beginning.
class DownloadWorker : public StepThread {
    Q_OBJECT

public:
    struct TimeLimits {
        // No byte for this long fails the request.
        std::chrono::milliseconds stall_limit{std::chrono::seconds(30)};
        // Pause before the second attempt; doubled before the third.
        std::chrono::milliseconds retry_pause{std::chrono::seconds(1)};
    };

    ~DownloadWorker() override;

    // Safe from any thread. The job ends soon after, removes the file it was writing and emits
    // neither succeeded() nor failed(); only the thread's finished() follows.
    void request_stop() override;

    // Set before start(); the defaults suit real networks.
    void set_time_limits(TimeLimits limits);

Q_SIGNALS:
    void setCurrentProgress(int value);

protected:
    // Where the body goes, and the SHA-256 (lower-case hex) it must have, when it is pinned.
    struct Target {
        QString path;
        std::optional<QString> sha256;
    };

    DownloadWorker(QString url, int divisor);

    // What comes before the download itself; nothing unless overridden.
    virtual void before_download(const HttpClient &client);
    virtual Target target() const = 0;
    // The total size; unless overridden, a HEAD request on the download address.
    virtual std::optional<qint64> probe_total_size(const HttpClient &client) const;

    // GET `url` into `path`, replacing any file there; no progress is reported.
    void fetch_file(const HttpClient &client, const QString &url, const QString &path) const;

    const QString _url;

private:
    void run() final;
    void run_attempts();
    void download_once(const HttpClient &client);
    // Throws OperationStopped once request_stop() has been called.
    void stop_if_requested() const;
    void pause_before_retry(int attempt) const;
    int progress_value(qint64 read_bytes, qint64 total_size) const;

    const int _divisor;
    TimeLimits _time_limits;
    std::atomic<bool> _stop_requested{false};
};
