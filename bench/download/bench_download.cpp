// One download through JavaFXDownloader, as the progress screen runs it: the worker's signals
// go as queued events to a real progress bar on this (the UI) thread. The process ends once the
// UI thread has handled the worker's finished().
//
//   bench_download --url URL --dir DIR [--alone]
//
// --alone: nobody is connected to the progress signal (it is still emitted).
// Prints one line: "ok <milliseconds> <last bar value>", or "failed <reason>".

#include "GUI/QThreads/Downloaders/javafx_download.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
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

    QProgressBar bar;
    bar.setRange(0, 100);
    bar.show();

    JavaFXDownloader worker(url, dir);
    if (!alone) {
        QObject::connect(&worker, &DownloadWorker::setCurrentProgress, &bar, [&bar](int value) { bar.setValue(value + 50); });
    }
    QString failure;
    QObject::connect(&worker, &DownloadWorker::failed, &bar, [&failure](const QString &reason) { failure = reason; });
    QObject::connect(&worker, &QThread::finished, &app, &QApplication::quit);

    QElapsedTimer timer;
    timer.start();
    worker.start();
    app.exec();
    const qint64 elapsed = timer.elapsed();
    worker.wait();

    if (!failure.isEmpty()) {
        std::printf("failed %s\n", failure.toUtf8().constData());
        return 1;
    }
    std::printf("ok %lld %d\n", static_cast<long long>(elapsed), bar.value());
    return 0;
}
