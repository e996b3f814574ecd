#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class LabelUpdater;
class ProgressBar;
class QLabel;
class QPushButton;
class StepThread;

// What the Windows and the Unix installation screens share: the heading, the bar and the fact
// label with its rotator, the chain's step mechanics (one worker thread per step, ended and
// destroyed only after its thread has ended), and the failure state with retry and exit.
class InstallationScreen : public QMainWindow {
    Q_OBJECT

public:
    ~InstallationScreen() override;

    QLabel *progress_bar_label = nullptr;
    ProgressBar *progress_bar = nullptr;
    QLabel *fact = nullptr;
    QPushButton *retry_button = nullptr;
    QPushButton *exit_button = nullptr;
    QPointer<LabelUpdater> label_updater;

    bool installation_failed() const { return _failed; }

public Q_SLOTS:
    void update_label(const QString &text);
    // Runs the failed step again from its start.
    void retry();
    // Ends the installer after a failure; a failed installation never reports success.
    void exit_after_failure();

protected:
    InstallationScreen() = default;

    // The frame, the heading with `heading_style`, the bar and the fact label, then the rotator.
    void build_screen(const char *heading_style);

    // Connects the failure report of a worker whose other signals the caller has connected, and
    // starts its thread. `restart` starts the same step afresh after a failure.
    void begin_step(StepThread &worker, std::function<void()> restart);

    // Shows the failure state: the bar stays, the heading and the fact label tell what happened.
    // The failure has been logged where it arose.
    void show_failure(const QString &reason, bool can_retry = true);

    // Ends a worker: its thread asked to quit, waited for, the worker destroyed and the member
    // emptied. False when that step failed, so its successor must not start.
    template <typename Worker>
    bool end_worker(std::unique_ptr<Worker> &worker)
    {
        if (worker) {
            worker->quit();
            worker->wait();
            worker.reset();
        }
        return !_failed;
    }

    // For the destructor: a download still running is aborted, any other operation is allowed to
    // end, and only then is the worker destroyed.
    template <typename Worker>
    static void stop_worker(std::unique_ptr<Worker> &worker)
    {
        if (worker) {
            worker->abort();
            worker->quit();
            worker->wait();
            worker.reset();
        }
    }

    void closeEvent(QCloseEvent *event) override;

private:
    void step_failed(const QString &reason);

    bool _failed = false;
    std::function<void()> _restart;
};
