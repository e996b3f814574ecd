#pragma once

#include "GUI/QThreads/step_thread.h"

class AbstractOS;

// Installs the downloaded JDK: install_java_21 of the platform object, with `install_path` as
// that platform reads it (the package's directory on Windows, the package itself on macOS).
class JavaInstaller final : public StepThread {
    Q_OBJECT

public:
    JavaInstaller(QString install_path, AbstractOS &os);

    // Gives up the wait for the Windows JDK installation; unpacking and moving run to their end.
    void request_stop() override;

protected:
    void run() override;

private:
    const QString _install_path;
    AbstractOS &_os;
};
