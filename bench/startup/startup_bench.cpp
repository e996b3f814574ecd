// Time from process start to the first painted frame of the first screen.
//   startup_bench installer   the installer's real start-up on the simulated Ubuntu road
//   startup_bench minimal     a bare Qt window of the same size with the same background
// The launcher puts its clock reading (CLOCK_REALTIME, ns) in BENCH_T0_NS just before exec; the
// program prints the milliseconds from then to the end of the first paint of a top-level window.

#include "OS/OS.h"
#include "OS/system_platform_probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

long long now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long t0) : _t0(t0) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->isVisible()) {
            _seen = true;
            // Runs once the paint, and the flush that follows it, are done.
            QTimer::singleShot(0, [this] {
                std::printf("%.2f\n", double(now_ns() - _t0) / 1e6);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    long long _t0;
    bool _seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const long long t0 = qEnvironmentVariableIntValue("BENCH_T0_NS") ? qgetenv("BENCH_T0_NS").toLongLong() : now_ns();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("installer");

    QApplication application(argc, argv);
    FirstPaint watcher(t0);
    application.installEventFilter(&watcher);

    if (mode == "minimal") {
        QMainWindow window;
        window.setFixedSize(800, 670);
        auto *background = new QLabel(&window);
        background->setPixmap(QPixmap(QStringLiteral(":/static/bg-black.png")));
        window.setCentralWidget(background);
        window.show();
        return application.exec();
    }
    OS::run(application, SystemPlatformProbe{});
    return 0;
}
