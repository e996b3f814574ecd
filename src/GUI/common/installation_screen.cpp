/*
 * Drives the step chain both platform screens share: JDK download, JDK installation, JavaFX
 * download, JavaFX unpacking and the client download. Each step runs on its own worker held in its
 * own member. Each finished handler ends and destroys that worker through end_worker, and starts
 * the next step only when no failure is recorded. The bar moves through fixed values: 35, 50, 50
 * plus the JavaFX values, 75, 80, 80 plus the client values, and 90. A failure replaces the fact
 * with its reason, and retry reruns the stored begin handler.
 */
#include "GUI/common/installation_screen.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Downloaders/executable_download.h"
#include "GUI/QThreads/Downloaders/java_download.h"
#include "GUI/QThreads/Downloaders/javafx_download.h"
#include "GUI/QThreads/Installers/java_install.h"
#include "GUI/QThreads/Installers/javafx_install.h"
#include "GUI/QThreads/Utils/label_updater.h"
#include "GUI/QThreads/step_thread.h"
#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "utils/download_URLs.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/process_exit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// The heading switches to failure_heading on a failure, and retry puts progress_heading back.
const QString progress_heading = QStringLiteral("Ход установки");
const QString failure_heading = QStringLiteral("Ошибка установки");

// The buttons are made hidden. Only offer_choices shows them, and only retry hides them again.
QPushButton *make_failure_button(QWidget *screen, const QString &text, int x)
{
    // In the free band between the bar and the fact label, in the look of the install button.
    auto *button = new QPushButton(text, screen);
    button->setFixedSize(250, 50);
    button->move(x, 288);
    button->setStyleSheet(styles::install_button_style_active);
    button->hide();
    return button;
}

} // namespace

InstallationScreen::InstallationScreen() = default;
InstallationScreen::~InstallationScreen() = default;

LabelUpdater *InstallationScreen::label_updater() const
{
    return _label_updater;
}

void InstallationScreen::stop_shared_workers()
{
    stop_worker(download_thread);
    stop_worker(java_installer);
    stop_worker(_javafx_downloader);
    stop_worker(javafx_installer);
    stop_worker(executable_installer);
}

void InstallationScreen::build_screen(const char *heading_style)
{
    frame::build(*this, frame::short_screen_size);

    _progress_bar_label = new QLabel(progress_heading, this);
    _progress_bar_label->setFixedSize(400, 40);
    _progress_bar_label->move(280, 185);
    _progress_bar_label->setStyleSheet(heading_style);

    _progress_bar = ProgressBar::create_on(this);

    _fact = new QLabel(this);
    _fact->setFixedSize(750, 60);
    _fact->move(30, 350);
    _fact->setAlignment(Qt::AlignCenter);
    _fact->setStyleSheet(windows_styles::fact_style);
    // A failure reason is one long line; wrapped, it stays whole within the label. The facts
    // bring their own line breaks and fit as they are.
    _fact->setWordWrap(true);

    // At x 130 and 420, each 250 wide, the buttons span 130 to 380 and 420 to 670, leaving 40
    // pixels between them.
    _retry_button = make_failure_button(this, QStringLiteral(" ПОВТОРИТЬ"), 130);
    _exit_button = make_failure_button(this, QStringLiteral(" ВЫХОД"), 420);
    connect(_retry_button, &QPushButton::clicked, this, &InstallationScreen::retry);
    connect(_exit_button, &QPushButton::clicked, this, &InstallationScreen::exit_after_failure);

    // Once started, the rotator owns itself. Because _label_updater is a QPointer, it reads null
    // after the rotator has deleted itself.
    _label_updater = new LabelUpdater();
    // update_signal is emitted on the rotator's thread, so update_label runs queued on the
    // screen's thread.
    connect(_label_updater, &LabelUpdater::update_signal, this, &InstallationScreen::update_label);
    _label_updater->start_owned();
}

void InstallationScreen::update_label(const QString &text)
{
    // While a failure is on screen the reason stays; the fact returns with a retry.
    _last_fact = text;
    if (!_failed)
        _fact->setText(text);
}

// Returns the entry unchanged. An empty one is logged and shown as a failure without retry, and
// the caller must then return.
std::optional<QString> InstallationScreen::required(const std::optional<QString> &entry)
{
    if (!entry) {
        const InstallError error(QStringLiteral("Для этого компьютера нет файлов установки."),
                                 QStringLiteral("no catalogue entry for ") + catalogue_key());
        log_line(error.log_text());
        show_failure(error.reason(), false);
    }
    return entry;
}

void InstallationScreen::begin_installation(bool java_present)
{
    if (java_present) {
        // No JDK installer runs in this case, so java_installation_finished never comes. The flag
        // makes java_installation_succeeded start the JavaFX download itself.
        java_already_installed = true;
        java_installation_succeeded();
    } else {
        log_line(QStringLiteral("Java not installed"));
        download_java();
    }
}

void InstallationScreen::download_java()
{
    const std::optional<QString> url = required(download_URLs::java_download_URLs.lookup(catalogue_key()));
    if (!url)
        return;
    auto worker = std::make_unique<JavaDownloader>(*url, download_directory());
    // The JDK download's values go to the bar as they are.
    connect(worker.get(), &JavaDownloader::setCurrentProgress, _progress_bar, &ProgressBar::setValue);
    // The begin handler becomes the step's restart, so a retry downloads the JDK again from the
    // start.
    begin_step(download_thread, std::move(worker),
               Handlers{.begin = &InstallationScreen::download_java,
                        .succeeded = &InstallationScreen::java_download_succeeded,
                        .finished = &InstallationScreen::java_download_finished});
}

void InstallationScreen::java_download_succeeded()
{
    _progress_bar->setValue(35);
}

void InstallationScreen::java_download_finished()
{
    // end_worker returns true only when no failure is on record, so a failed download never leads
    // to an installation.
    if (end_worker(download_thread))
        install_java21();
}

void InstallationScreen::install_java21()
{
    // The argument is whatever the platform screen gives: a folder on one platform, a package file
    // on another.
    begin_step(java_installer, std::make_unique<JavaInstaller>(java_package_argument(), platform_os()),
               Handlers{.begin = &InstallationScreen::install_java21,
                        .succeeded = &InstallationScreen::java_installation_succeeded,
                        .finished = &InstallationScreen::java_installation_finished});
}

void InstallationScreen::java_installation_succeeded()
{
    _progress_bar->setValue(50);
    // Normally false: the bar is set here, and java_installation_finished starts the JavaFX
    // download once the installer's thread has ended.
    if (java_already_installed)
        download_javafx();
}

void InstallationScreen::java_installation_finished()
{
    if (end_worker(java_installer))
        download_javafx();
}

void InstallationScreen::download_javafx()
{
    const std::optional<QString> url = required(download_URLs::javaFX_download_URLs.lookup(catalogue_key()));
    if (!url)
        return;
    begin_step(_javafx_downloader, std::make_unique<JavaFXDownloader>(*url, javafx_directory()),
               Handlers{.begin = &InstallationScreen::download_javafx,
                        .progress = &InstallationScreen::update_progress_bar_for_javafx,
                        .succeeded = &InstallationScreen::javafx_downloading_succeeded,
                        .finished = &InstallationScreen::javafx_downloading_finished});
}

void InstallationScreen::update_progress_bar_for_javafx(int value)
{
    // The JavaFX worker's values run from 0 to 20, so the bar goes from 50 to 70. The success
    // handler then sets 75.
    _progress_bar->setValue(50 + value);
}

void InstallationScreen::javafx_downloading_succeeded()
{
    _progress_bar->setValue(75);
}

void InstallationScreen::javafx_downloading_finished()
{
    if (end_worker(_javafx_downloader))
        javafx_install();
}

void InstallationScreen::javafx_install()
{
    begin_step(javafx_installer, std::make_unique<JavaFXInstaller>(platform_os(), javafx_directory()),
               Handlers{.begin = &InstallationScreen::javafx_install,
                        .succeeded = &InstallationScreen::javafx_installing_succeeded,
                        .finished = &InstallationScreen::javafx_installing_finished});
}

void InstallationScreen::javafx_installing_succeeded()
{
    _progress_bar->setValue(80);
}

void InstallationScreen::javafx_installing_finished()
{
    if (end_worker(javafx_installer))
        after_javafx();
}

void InstallationScreen::install_executable()
{
    const std::optional<QString> url = required(download_URLs::executable_file_URLs.lookup(catalogue_key()));
    if (!url)
        return;
    begin_step(executable_installer,
               std::make_unique<ExecutableDownloader>(*url, download_directory(), catalogue_key(),
                                                      client_needs_uninstaller()),
               Handlers{.begin = &InstallationScreen::install_executable,
                        .progress = &InstallationScreen::update_progress_bar_for_executable,
                        .succeeded = &InstallationScreen::install_executable_succeeded,
                        .finished = &InstallationScreen::install_executable_finished});
}

void InstallationScreen::update_progress_bar_for_executable(int value)
{
    // The client worker's values are added on top of 80. The success handler then sets 90.
    _progress_bar->setValue(80 + value);
}

void InstallationScreen::install_executable_succeeded()
{
    _progress_bar->setValue(90);
}

void InstallationScreen::install_executable_finished()
{
    if (end_worker(executable_installer))
        after_executable();
}

void InstallationScreen::start_step(StepThread &worker, std::function<void()> restart)
{
    // Every step replaces _restart, so a retry always restarts the step begun most recently.
    _restart = std::move(restart);
    // Connected after begin_step's own connections. The lambda holds the worker by reference, and
    // Qt drops the connection when end_worker destroys the worker.
    connect(&worker, &StepThread::failed, this, [this, &worker](const QString &reason) { step_failed(worker, reason); });
    worker.start();
}

void InstallationScreen::step_failed(const StepThread &worker, const QString &reason)
{
    // The failed worker is still ending: its end handler offers the way on (offer_choices), so a
    // retry never starts the step again beside a thread that still runs.
    _failed = true;
    _can_retry = true;
    _failed_worker = &worker;
    show_reason(reason);
}

void InstallationScreen::show_failure(const QString &reason, bool can_retry)
{
    // Here no worker is still ending, so the choices are offered at once instead of from an end
    // handler.
    _failed = true;
    _can_retry = can_retry;
    show_reason(reason);
    offer_choices();
}

void InstallationScreen::show_reason(const QString &reason)
{
    _progress_bar_label->setText(failure_heading);
    _fact->setText(reason);
}

void InstallationScreen::offer_choices()
{
    _choices_offered = true;
    // Retry needs both the permission and a stored restart. Before any step has begun, _restart is
    // empty, so only exit is shown.
    _retry_button->setVisible(_can_retry && _restart);
    _exit_button->show();
}

void InstallationScreen::retry()
{
    if (!_choices_offered || !_can_retry || !_restart)
        return;
    // The failure state is cleared before _restart runs, so the restarted step's end handler sees
    // no failure and goes on.
    _failed = false;
    _choices_offered = false;
    _retry_button->hide();
    _exit_button->hide();
    _progress_bar_label->setText(progress_heading);
    _fact->setText(_last_fact);
    _restart();
}

void InstallationScreen::exit_after_failure()
{
    close();
    // Exit code 1 marks an installation that did not finish.
    end_process(1);
}

void InstallationScreen::closeEvent(QCloseEvent *event)
{
    // exit_after_failure's own close() also comes through here with _failed set. Before any
    // failure, closing only closes the window.
    QMainWindow::closeEvent(event);
    // Closing the window after a failure ends the installer as its exit button does.
    if (_failed && event->isAccepted())
        end_process(1);
}
