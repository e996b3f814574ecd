#pragma once

#include "GUI/common/licence_screen.h"

class UnixOS;

// The macOS and Linux licence screen; it leads straight to the installation progress screen.
class UnixMainWindow final : public LicenceScreen {
    Q_OBJECT

public:
    // `unix_os` belongs to start-up and outlives every screen.
    explicit UnixMainWindow(UnixOS &unix_os);

public Q_SLOTS:
    void start_installation();

protected:
    void install_clicked() override { start_installation(); }

private:
    UnixOS &_unix_os;
};
