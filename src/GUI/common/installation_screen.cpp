#include "GUI/common/installation_screen.h"

#include "GUI/ProgressBar.h"
#include "GUI/QThreads/Utils/label_updater.h"
#include "GUI/QThreads/step_thread.h"
#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "utils/process_exit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString progress_heading = QStringLiteral("Ход установки");
const QString failure_heading = QStringLiteral("Ошибка установки");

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

InstallationScreen::~InstallationScreen() = default;

void InstallationScreen::build_screen(const char *heading_style)
{
    frame::build(*this, frame::short_screen_size);

    progress_bar_label = new QLabel(progress_heading, this);
    progress_bar_label->setFixedSize(400, 40);
    progress_bar_label->move(280, 185);
    progress_bar_label->setStyleSheet(heading_style);

    progress_bar = ProgressBar::create_on(this);

    fact = new QLabel(this);
    fact->setFixedSize(750, 60);
    fact->move(30, 350);
    fact->setAlignment(Qt::AlignCenter);
    fact->setStyleSheet(windows_styles::fact_style);

    retry_button = make_failure_button(this, QStringLiteral(" ПОВТОРИТЬ"), 130);
    exit_button = make_failure_button(this, QStringLiteral(" ВЫХОД"), 420);
    connect(retry_button, &QPushButton::clicked, this, &InstallationScreen::retry);
    connect(exit_button, &QPushButton::clicked, this, &InstallationScreen::exit_after_failure);

    label_updater = new LabelUpdater();
    connect(label_updater, &LabelUpdater::update_signal, this, &InstallationScreen::update_label);
    label_updater->start_owned();
}

void InstallationScreen::update_label(const QString &text)
{
    if (!_failed)
        fact->setText(text);
}

void InstallationScreen::begin_step(StepThread &worker, std::function<void()> restart)
{
    _restart = std::move(restart);
    connect(&worker, &StepThread::failed, this, &InstallationScreen::step_failed);
    worker.start();
}

void InstallationScreen::step_failed(const QString &reason)
{
    show_failure(reason);
}

void InstallationScreen::show_failure(const QString &reason, bool can_retry)
{
    _failed = true;
    progress_bar_label->setText(failure_heading);
    fact->setText(reason);
    retry_button->setVisible(can_retry && _restart);
    exit_button->show();
}

void InstallationScreen::retry()
{
    if (!_failed || !_restart)
        return;
    _failed = false;
    retry_button->hide();
    exit_button->hide();
    progress_bar_label->setText(progress_heading);
    fact->clear();
    _restart();
}

void InstallationScreen::exit_after_failure()
{
    close();
    end_process(1);
}

void InstallationScreen::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Closing the window after a failure ends the installer as its exit button does.
    if (_failed && event->isAccepted())
        end_process(1);
}
