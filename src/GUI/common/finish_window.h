#pragma once

#include "GUI/windows/installation_config.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class AbstractOS;
class QCheckBox;
class QLabel;
class QPushButton;

// The last screen: thanks the player and, while the box stays ticked, starts the game.
class FinishWindow final : public QMainWindow {
    Q_OBJECT

public:
    // `defined_os` is "win32" from the Windows screens, the platform key from the others.
    // macOS and Linux: start-up owns `work_os` for the whole run; this screen only uses it.
    FinishWindow(std::optional<InstallationConfig> install_config, AbstractOS &work_os, QString defined_os);
    // Windows: the progress screen that made `work_os` hands it over, and this screen owns it
    // from then on.
    FinishWindow(InstallationConfig install_config, std::unique_ptr<AbstractOS> work_os, QString defined_os);
    ~FinishWindow() override;

    bool start_game = true;

    QLabel *thanksgiving_label = nullptr;
    QCheckBox *start_game_checkbox = nullptr;
    QPushButton *finish_installation_button = nullptr;

public Q_SLOTS:
    void state_changed();
    void finish_installation();

private:
    // Detaches the client's disk image and removes the downloaded copy (macOS).
    void tidy_up_disk_image();
    // Starts the game; false, with the reason on screen, when it could not be started.
    bool launch();

    std::optional<InstallationConfig> _install_config;
    // Set only when this screen owns the platform object (Windows); _work_os is then that object.
    std::unique_ptr<AbstractOS> _owned_os;
    AbstractOS &_work_os;
    QString _defined_os;
};
