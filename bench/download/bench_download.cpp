// One download through JavaFXDownloader, as the progress screen runs it: the worker's signals
// go as queued events to the installer's ProgressBar, set up as on the progress screen and on a
// window with the screen's frame, on this (the UI) thread, which moves it to 50 + value as the
// screen does. The process ends once the UI thread has handled the worker's finished().
//
//   bench_download --url URL --dir DIR [--alone]
//
// --alone: nobody is connected to the progress signal (it is still emitted), and there is no
// widget at all: the process is a plain event loop waiting for the worker's end.
// Prints one line: "ok <last bar value, -1 alone> <seconds>", or "failed <reason>"; the seconds
// run from the worker's start until this thread has handled its finished().

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Downloaders/javafx_download.h"
#include "GUI/frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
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
    std::unique_ptr<QMainWindow> screen;
    ProgressBar *bar = nullptr;
    JavaFXDownloader worker(url, dir);
    if (!alone) {
        screen = std::make_unique<QMainWindow>();
        frame::build(*screen, frame::short_screen_size);
        bar = ProgressBar::create_on(screen.get());
        screen->show();
        QObject::connect(&worker, &DownloadWorker::setCurrentProgress, bar,
                         [bar](int value) { bar->setValue(50 + value); });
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
