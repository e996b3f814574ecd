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
    // Shuffles the shared facts list in place; `text_list` refers to that list.
    LabelUpdater();
    ~LabelUpdater() override;

    QStringList &text_list;

    // Only tests shorten the pause between two facts.
    void set_interval_for_tests(std::chrono::milliseconds interval) { _interval = interval; }

    // Creates and starts a rotator whose lifetime is its own; the texts go to `receiver`'s slot
    // until either ends.
    template <typename Receiver, typename Slot>
    static LabelUpdater *start_for(Receiver *receiver, Slot slot)
    {
        auto *updater = new LabelUpdater();
        connect(updater, &LabelUpdater::update_signal, receiver, slot);
        updater->start_owned();
        return updater;
    }

Q_SIGNALS:
    void update_signal(const QString &text);

protected:
    void run() override;

private:
    void start_owned();

    std::chrono::milliseconds _interval{5000};
};
