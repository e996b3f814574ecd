#pragma once

#include "GUI/QThreads/step_thread.h"

class Win32OS;

// Registers the client installed in `install_path` with Windows: the PowerShell execution
// policy, the Uninstall entry and the orbhaven URL scheme.
class RegistryWriter final : public StepThread {
    Q_OBJECT

public:
    RegistryWriter(QString install_path, Win32OS &win32_os);

protected:
    void run() override;

private:
    const QString _install_path;
    Win32OS &_win32_os;
};
