#include "utils/logger.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// The run's log file: named by start-up, opened with the first line, written by every thread
// under the same lock as standard output.
struct LogFile {
    std::mutex lock;
    QString directory;
    std::unique_ptr<QFile> file;
    bool tried = false;
};

LogFile &log_file()
{
    static LogFile instance;
    return instance;
}

// Keeps the previous run's log as installer.previous.log and starts installer.log afresh. Called
// under the lock, once per run.
std::unique_ptr<QFile> open_log_file(const QString &directory)
{
    const QString current = directory + QStringLiteral("/installer.log");
    const QString previous = directory + QStringLiteral("/installer.previous.log");
    if (!QDir().mkpath(directory))
        return nullptr;
    if (QFile::exists(current)) {
        QFile::remove(previous);
        QFile::rename(current, previous);
    }
    auto file = std::make_unique<QFile>(current);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return nullptr; // the log on standard output is still there
    return file;
}

} // namespace

void start_log_file()
{
    LogFile &log = log_file();
    const std::lock_guard guard(log.lock);
    log.directory = QDir::homePath() + QStringLiteral("/.orbhaven");
    log.file.reset();
    log.tried = false;
}

void log_line(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    LogFile &log = log_file();
    const std::lock_guard guard(log.lock);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    if (!log.directory.isEmpty() && !log.tried) {
        log.tried = true;
        log.file = open_log_file(log.directory);
    }
    if (log.file)
        log.file->write(bytes);
}
