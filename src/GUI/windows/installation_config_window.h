#pragma once

#include "GUI/windows/installation_config.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace windows_gui {
class Installation;
}

// The Windows settings screen: the installation directory and the two shortcuts.
class InstallationConfigWindow final : public QMainWindow {
    Q_OBJECT

public:
    InstallationConfigWindow();

    // The path proposed now; always the text of the path field.
    QString installation_path;
    // Built when the install button is pressed.
    std::optional<InstallationConfig> installation_config;
    // The next screen, once the install button has been pressed.
    windows_gui::Installation *install_window = nullptr;

    QLabel *install_path_label = nullptr;
    QGroupBox *select_path_groupbox = nullptr;
    QLineEdit *selected_directory = nullptr;
    QPushButton *select_directory_button = nullptr;
    QLabel *path_error_label = nullptr;
    QLabel *select_icons_label = nullptr;
    QGroupBox *icons_groupbox = nullptr;
    QCheckBox *desktop_checkbox = nullptr;
    QCheckBox *start_menu_checkbox = nullptr;
    QPushButton *install_button = nullptr;

    // Asks the player for a directory; the system's directory chooser unless a test replaces it.
    std::function<QString(QWidget *parent)> directory_chooser;

    // The proposed path after the chooser returned `chosen` ("" when cancelled) while `current`
    // was proposed.
    static QString proposed_path(const QString &current, const QString &chosen);

public Q_SLOTS:
    void ask_dir_path();
    void start_installation();

private:
    // Creates the directory the path field names; false, with the reason shown, when it cannot.
    bool create_dir();
};
