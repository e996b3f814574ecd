#pragma once

#include <QThread>

#include <functional>

// The shape of every installation step: a thread created without a parent that runs one blocking
// job and ends with exactly one of succeeded() or failed(reason), then the thread's finished().
// `reason` is a Russian line for the player; the job never touches a widget.
class StepThread : public QThread {
    Q_OBJECT

public:
    explicit StepThread(QObject *parent = nullptr);

    // Asks a running job to stop as soon as it safely can. Downloads stop at once and remove their
    // partial file, then end without succeeded() or failed(); platform operations run to their end,
    // except a wait on something outside the installer (AbstractOS::request_stop), which ends the
    // job the same way.
    virtual void request_stop() {}

Q_SIGNALS:
    void succeeded();
    void failed(const QString &reason);

protected:
    // Runs `job` and reports its outcome: succeeded() when it returns, failed() with the reason
    // (and one log line) when it throws; nothing when it throws OperationStopped.
    void report_outcome(const std::function<void()> &job);
};
