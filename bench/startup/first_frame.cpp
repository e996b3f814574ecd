// Linked into both start-up benchmark programs: reports the time from the process's start to its
// first frame on the display, then ends the process.
//
// The launcher (startup_launch) reads the monotonic clock right before it starts the program, and
// passes the reading in BENCH_T0_NS; loading the program and its libraries thus
// counts. At the first paint of a visible window the program waits until the window system has
// handled everything sent so far, so the frame is on the display, prints on one line the
// milliseconds since then and the processor time the process has used (user and system, all
// threads, in milliseconds), and exits at once.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

// What the process has used so far (user and system, all threads); the launcher it was before
// its exec counts too, a few instructions.
double processor_ms()
{
#ifdef _WIN32
    FILETIME creation{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &creation, &exited, &kernel, &user);
    const auto ms = [](const FILETIME &time) { // in units of 100 ns
        return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

// The launcher's clock: CLOCK_MONOTONIC, or the performance counter on Windows.
long long monotonic_ns()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

class FirstFrame final : public QObject {
public:
    FirstFrame(long long start_ns, QObject *parent) : QObject(parent), _start_ns(start_ns) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->isVisible()) {
            _seen = true;
            // Runs once this paint, the rest of the window's and the flush that follows are done.
            QTimer::singleShot(0, this, [this] {
                QGuiApplication::sync();
                const double wall_ms = double(monotonic_ns() - _start_ns) / 1e6;
                std::printf("%.2f %.2f\n", wall_ms, processor_ms());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    long long _start_ns;
    bool _seen = false;
};

void watch_first_frame()
{
    bool ok = false;
    const long long start_ns = qgetenv("BENCH_T0_NS").toLongLong(&ok);
    if (!ok || start_ns <= 0) {
        std::fprintf(stderr, "BENCH_T0_NS is missing: start the program through startup_launch\n");
        std::_Exit(2);
    }
    QCoreApplication::instance()->installEventFilter(new FirstFrame(start_ns, QCoreApplication::instance()));
}

} // namespace

// Runs as the application object is created, before it connects to the display.
Q_COREAPP_STARTUP_FUNCTION(watch_first_frame)
