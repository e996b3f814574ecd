#pragma once

#include <QStringList>
#include <QThread>

#include <chrono>

// Sends the facts one by one, each after the other by `interval`, the first at once, and then
// ends. It is never stopped by a screen: it owns itself (deleted once its thread has ended), and
// only the end of the application interrupts its sleep so the process can exit cleanly.
class LabelUpdater final : public QThread {
    Q_OBJECT

public:
    // Shuffles the shared facts list in place; `text_list` takes that order.
    LabelUpdater();
    ~LabelUpdater() override;

    // The facts in the order of this rotator's shuffle. A copy (sharing the list's data until the
    // next shuffle): another screen's rotator shuffles the shared list again while this thread
    // still reads its own order.
    const QStringList text_list;

    // Only tests shorten the pause between two facts.
    void set_interval_for_tests(std::chrono::milliseconds interval) { _interval = interval; }

    // Starts the thread. From here on the rotator owns itself: it is deleted once its thread has
    // ended, or when the application quits first.
    void start_owned();

Q_SIGNALS:
    void update_signal(const QString &text);

protected:
    void run() override;

private:
    std::chrono::milliseconds _interval{5000};
};
