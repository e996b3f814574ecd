/*
 * The final screen thanks the player and lets them choose whether to start the game. A press of
 * the button tidies away the macOS disk image, launches the client where the platform has one, and
 * ends the process with code 0. The two constructors differ only in who owns the platform object.
 * A failed launch keeps the screen open with the reason shown and the box unticked, so the next
 * press exits without launching.
 */
#include "GUI/common/finish_window.h"

#include "GUI/frame.h"
#include "GUI/styles/styles.h"
#include "GUI/windows/windows_styles.h"
#include "OS/concrete/mac_OS.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/process_exit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

// The delegation binds _work_os to *work_os before the pointer moves into _owned_os, so the
// reference points at the object this screen now keeps alive.
FinishWindow::FinishWindow(InstallationConfig install_config, std::unique_ptr<AbstractOS> work_os, QString defined_os)
    : FinishWindow(std::optional<InstallationConfig>(std::move(install_config)), *work_os, std::move(defined_os))
{
    _owned_os = std::move(work_os);
}

FinishWindow::FinishWindow(std::optional<InstallationConfig> install_config, AbstractOS &work_os, QString defined_os)
    : _install_config(std::move(install_config)), _work_os(work_os), _defined_os(std::move(defined_os))
{
    frame::build(*this, frame::short_screen_size);

    thanksgiving_label = new QLabel(this);
    thanksgiving_label->setFixedSize(750, 60);
    thanksgiving_label->move(30, 170);
    thanksgiving_label->setAlignment(Qt::AlignCenter);
    thanksgiving_label->setStyleSheet(windows_styles::fact_style);
    thanksgiving_label->setText(QStringLiteral("Установка клиента OrbHaven успешно завершена!\n"
                                               "Администрация проекта желает вам успешной игры и учебы!"));

    // Ticked before its handler is connected, so building the screen runs no handler.
    start_game_checkbox = new QCheckBox(QStringLiteral("Запустить игру"), this);
    start_game_checkbox->setFixedSize(250, 40);
    start_game_checkbox->move(300, 250);
    start_game_checkbox->setStyleSheet(windows_styles::checkbox_style);
    start_game_checkbox->setChecked(true);

    finish_installation_button = new QPushButton(QStringLiteral(" К ИГРЕ!"), this);
    finish_installation_button->setFixedSize(300, 50);
    finish_installation_button->move(250, 330);
    finish_installation_button->setStyleSheet(styles::install_button_style_active);

    connect(start_game_checkbox, &QCheckBox::stateChanged, this, &FinishWindow::state_changed);
    connect(finish_installation_button, &QPushButton::clicked, this, &FinishWindow::finish_installation);
}

FinishWindow::~FinishWindow() = default;

void FinishWindow::state_changed()
{
    // start_game starts true, matching the box ticked at construction. From then on, only this
    // handler changes it.
    start_game = start_game_checkbox->isChecked();
    finish_installation_button->setText(start_game ? QStringLiteral(" К ИГРЕ!") : QStringLiteral(" ОК"));
}

void FinishWindow::tidy_up_disk_image()
{
    // The volume is detached only when the platform object is a MacOS; otherwise as_mac_os gives
    // null and the detach is skipped.
    if (MacOS *mac_os = _work_os.as_mac_os()) {
        try {
            mac_os->detach_volume();
        } catch (const InstallError &error) {
            // The volume stays mounted; the player can eject it. Nothing else depends on it.
            log_line(error.log_text());
        }
    }
    // The image name is looked up in the catalogue by the platform key. With no entry, nothing is
    // removed.
    if (const std::optional<QString> image = files_naming::executable_naming.lookup(_defined_os)) {
        const QString path = UnixOS::download_folder() + QLatin1Char('/') + *image;
        // A file that is already gone is not an error. Only a failed removal of an existing file
        // is logged, and the screen carries on.
        if (QFile::exists(path) && !QFile::remove(path))
            log_line(QStringLiteral("Не удалось удалить образ диска ") + path);
    }
}

bool FinishWindow::launch()
{
    try {
        // Windows needs the configured install path, so without a configuration nothing is started
        // and the launch still counts as done. Any key containing darwin starts the fixed macOS
        // application path.
        if (_defined_os == u"win32") {
            if (_install_config)
                _work_os.launch_game(_install_config->install_path());
        } else if (_defined_os.contains(u"darwin")) {
            _work_os.launch_game(MacOS::application_path());
        }
        // There is no Linux client to start.
        return true;
    } catch (const InstallError &error) {
        log_line(error.log_text());
        thanksgiving_label->setText(QStringLiteral("Игра установлена, но не запустилась:\n") + error.reason());
        // Unticking fires state_changed, which sets start_game to false and changes the button to
        // OK. The next press then skips the launch and exits.
        start_game_checkbox->setChecked(false);
        return false;
    }
}

void FinishWindow::finish_installation()
{
    // Runs on every press, including the one after a failed launch. By then the image file is gone
    // and a repeated detach error is only logged.
    if (_defined_os.contains(u"darwin"))
        tidy_up_disk_image();
    if (start_game && !launch())
        return; // the reason stays on screen; the next press ends the installer
    close();
    end_process(0);
}
