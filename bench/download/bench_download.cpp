// One download through JavaFXDownloader, as the progress screen runs it: the worker's signals
// go as queued events to a real progress bar on this (the UI) thread. The process ends once the
// UI thread has handled the worker's finished().
//
//   bench_download --url URL --dir DIR [--alone]
//
// --alone: nobody is connected to the progress signal (it is still emitted), and there is no
// widget at all: the process is a plain event loop waiting for the worker's end.
// Prints one line: "ok <last bar value, -1 alone> <seconds>", or "failed <reason>"; the seconds
// run from the worker's start until this thread has handled its finished().

#include "GUI/QThreads/Downloaders/javafx_download.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStringList>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto option = [&](const char *name) {
        const qsizetype at = arguments.indexOf(QLatin1StringView(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };
    const QString url = option("--url");
    const QString dir = option("--dir");
    const bool alone = arguments.contains(QStringLiteral("--alone"));
    if (url.isEmpty() || dir.isEmpty()) {
        std::fprintf(stderr, "usage: bench_download --url URL --dir DIR [--alone]\n");
        return 2;
    }

    const std::unique_ptr<QCoreApplication> app =
        alone ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    std::unique_ptr<QProgressBar> bar;
    JavaFXDownloader worker(url, dir);
    if (!alone) {
        bar = std::make_unique<QProgressBar>();
        bar->setRange(0, 100);
        bar->show();
        QObject::connect(&worker, &DownloadWorker::setCurrentProgress, bar.get(),
                         [bar = bar.get()](int value) { bar->setValue(value + 50); });
    }
    QString failure;
    QObject::connect(&worker, &DownloadWorker::failed, app.get(), [&failure](const QString &reason) { failure = reason; });
    QObject::connect(&worker, &QThread::finished, app.get(), &QCoreApplication::quit);

    QElapsedTimer timer;
    timer.start();
    worker.start();
    app->exec();
    const qint64 elapsed = timer.elapsed();
    worker.wait();

    if (!failure.isEmpty()) {
        std::printf("failed %s\n", failure.toUtf8().constData());
        return 1;
    }
    std::printf("ok %d %.3f\n", bar ? bar->value() : -1, double(elapsed) / 1000.0);
    return 0;
}
