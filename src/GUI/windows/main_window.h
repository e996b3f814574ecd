#pragma once

#include "GUI/common/licence_screen.h"

// The Windows licence screen; it leads to the installation settings screen.
class MainWindow final : public LicenceScreen {
    Q_OBJECT

public:
    MainWindow();

public Q_SLOTS:
    void go_to_installation_config_window();

protected:
    void install_clicked() override { go_to_installation_config_window(); }
};
