#pragma once

#include "utils/thread_handover.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <memory>

class AbstractOS;
class ExecutableDownloader;
class JavaDownloader;
class JavaFXDownloader;
class JavaFXInstaller;
class JavaInstaller;
class LabelUpdater;
class ProgressBar;
class QLabel;
class QPushButton;
class StepThread;

// What the Windows and the Unix installation screens share: the heading, the bar and the fact
// label with its rotator; the steps both chains run (the JDK download and installation, the
// JavaFX download and unpacking, the client download), each one worker thread ended and
// destroyed only after its thread has ended; and the failure state with retry and exit. Each
// platform's screen says where things go and what follows the JavaFX and client steps.
class InstallationScreen : public QMainWindow {
    Q_OBJECT

public:
    ~InstallationScreen() override;

    // What the tests and the screenshot renderer look at; only the screen changes them.
    QLabel *progress_bar_label() const { return _progress_bar_label; }
    ProgressBar *progress_bar() const { return _progress_bar; }
    QLabel *fact() const { return _fact; }
    QPushButton *retry_button() const { return _retry_button; }
    QPushButton *exit_button() const { return _exit_button; }
    LabelUpdater *label_updater() const;
    const JavaFXDownloader *javafx_downloader() const { return _javafx_downloader.get(); }

    bool installation_failed() const { return _failed; }

    // Shows the failure state of a failure outside any step: the bar stays, the heading and the
    // fact label tell what happened (the reason wrapped to the label's width), and retry (when
    // `can_retry`) and exit are offered at once. The failure has been logged where it arose.
    void show_failure(const QString &reason, bool can_retry = true);

public Q_SLOTS:
    void update_label(const QString &text);
    void download_java();
    void java_download_succeeded();
    void java_download_finished();
    void install_java21();
    void java_installation_succeeded();
    void java_installation_finished();
    void download_javafx();
    void update_progress_bar_for_javafx(int value);
    void javafx_downloading_succeeded();
    void javafx_downloading_finished();
    void javafx_install();
    void javafx_installing_succeeded();
    void javafx_installing_finished();
    void install_executable();
    void update_progress_bar_for_executable(int value);
    void install_executable_succeeded();
    void install_executable_finished();
    // Runs the failed step again from its start.
    void retry();
    // Ends the installer after a failure; a failed installation never reports success.
    void exit_after_failure();

protected:
    InstallationScreen();

    // The platform key the catalogue is read with ("win32" on Windows).
    virtual QString catalogue_key() const = 0;
    // The platform operations object the steps run on.
    virtual AbstractOS &platform_os() = 0;
    // Where the JDK package and the client are downloaded to.
    virtual QString download_directory() const = 0;
    // Where the JavaFX archive is downloaded to and unpacked from.
    virtual QString javafx_directory() const = 0;
    // What the JDK installation is given: the folder or the package file, as the platform wants.
    virtual QString java_package_argument() const = 0;
    // Whether the client download brings the Windows uninstaller first.
    virtual bool client_needs_uninstaller() const { return false; }
    // The steps after the JavaFX unpacking and after the client download.
    virtual void after_javafx() = 0;
    virtual void after_executable() = 0;

    // The frame, the heading with `heading_style`, the bar and the fact label, then the rotator.
    void build_screen(const char *heading_style);

    // Starts the chain: with the JDK (or a suitable Java) present, straight at the JavaFX download
    // with the bar at 50; otherwise with the JDK download.
    void begin_installation(bool java_present);

    // The handlers of one step, named where the step begins: `begin` starts the step (and starts
    // it afresh on a retry), `progress` takes the worker's values when it reports any, `succeeded`
    // and `finished` take its signals of those names.
    template <typename Screen>
    struct StepHandlers {
        void (Screen::*begin)() = nullptr;
        void (Screen::*progress)(int) = nullptr;
        void (Screen::*succeeded)() = nullptr;
        void (Screen::*finished)() = nullptr;
    };
    using Handlers = StepHandlers<InstallationScreen>;

    // Begins a step: `worker` goes into `member`, its signals are connected to the handlers (its
    // progress, then succeeded(), then finished()) and only then is its thread started.
    template <typename Worker, typename Screen>
    void begin_step(std::unique_ptr<Worker> &member, std::unique_ptr<Worker> worker, StepHandlers<Screen> handlers)
    {
        auto *screen = static_cast<Screen *>(this);
        member = std::move(worker);
        if constexpr (requires { &Worker::setCurrentProgress; }) {
            if (handlers.progress)
                connect(member.get(), &Worker::setCurrentProgress, screen, handlers.progress);
        }
        connect(member.get(), &Worker::succeeded, screen, handlers.succeeded);
        connect(member.get(), &Worker::finished, screen, handlers.finished);
        start_step(*member, [screen, begin = handlers.begin] { (screen->*begin)(); });
    }

    // Ends a worker: its thread asked to quit, waited for, the worker destroyed and the member
    // emptied. False when that step failed, so its successor must not start; retry and exit are
    // then offered, now that nothing of the step runs any more.
    template <typename Worker>
    bool end_worker(std::unique_ptr<Worker> &worker)
    {
        const bool failed_here = worker && worker.get() == _failed_worker;
        if (worker) {
            worker->quit();
            thread_handover::join(*worker);
            worker.reset();
        }
        if (!_failed)
            return true;
        // Decided before the offer: a retry pressed at once restarts the step from here.
        if (failed_here) {
            _failed_worker = nullptr;
            offer_choices();
        }
        return false;
    }

    // For the destructors: a download still running is stopped, any other operation is allowed
    // to end, and only then is the worker destroyed.
    template <typename Worker>
    static void stop_worker(std::unique_ptr<Worker> &worker)
    {
        if (worker) {
            worker->request_stop();
            worker->quit();
            thread_handover::join(*worker);
            worker.reset();
        }
    }

    // Stops the shared steps; each subclass's destructor calls it before stopping its own.
    void stop_shared_workers();

    void closeEvent(QCloseEvent *event) override;

private:
    bool java_already_installed = false;

    std::unique_ptr<JavaDownloader> download_thread;
    std::unique_ptr<JavaInstaller> java_installer;
    std::unique_ptr<JavaFXDownloader> _javafx_downloader;
    std::unique_ptr<JavaFXInstaller> javafx_installer;
    std::unique_ptr<ExecutableDownloader> executable_installer;

    QLabel *_progress_bar_label = nullptr;
    ProgressBar *_progress_bar = nullptr;
    QLabel *_fact = nullptr;
    QPushButton *_retry_button = nullptr;
    QPushButton *_exit_button = nullptr;
    QPointer<LabelUpdater> _label_updater;

    // Connects the failure report of a worker whose other signals are connected, and starts its
    // thread. `restart` starts the same step afresh after a failure.
    void start_step(StepThread &worker, std::function<void()> restart);
    void step_failed(const StepThread &worker, const QString &reason);
    void show_reason(const QString &reason);
    // Shows the retry (when the failure allows one) and exit buttons.
    void offer_choices();
    // A catalogue entry the installer cannot do without; a missing one is a failure on screen.
    std::optional<QString> required(const std::optional<QString> &entry);

    bool _failed = false;
    bool _can_retry = false;
    bool _choices_offered = false;
    // The worker whose failure is on screen until its end handler has ended it.
    const StepThread *_failed_worker = nullptr;
    // The last fact the rotator sent, shown again when a retry takes the reason away.
    QString _last_fact;
    std::function<void()> _restart;
};
