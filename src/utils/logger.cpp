#include "utils/logger.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// The run's log file: opened once by start-up, written by every thread under the lock.
struct LogFile {
    std::mutex lock;
    std::unique_ptr<QFile> file;
};

LogFile &log_file()
{
    static LogFile instance;
    return instance;
}

} // namespace

void start_log_file()
{
    const QString directory = QDir::homePath() + QStringLiteral("/.orbhaven");
    auto file = std::make_unique<QFile>(directory + QStringLiteral("/installer.log"));
    if (!QDir().mkpath(directory) || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return; // the log on standard output is still there
    LogFile &log = log_file();
    const std::lock_guard guard(log.lock);
    log.file = std::move(file);
}

void log_line(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);

    LogFile &log = log_file();
    const std::lock_guard guard(log.lock);
    if (log.file)
        log.file->write(bytes);
}
