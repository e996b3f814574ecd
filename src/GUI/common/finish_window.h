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
    // `owned_os`, when given, is `work_os` itself, handed over by the screen that made it.
    FinishWindow(std::optional<InstallationConfig> install_config, AbstractOS &work_os, QString defined_os,
                 std::unique_ptr<AbstractOS> owned_os = nullptr);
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
    AbstractOS &_work_os;
    QString _defined_os;
    std::unique_ptr<AbstractOS> _owned_os;
};
