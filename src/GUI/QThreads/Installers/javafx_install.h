#pragma once

#include "GUI/QThreads/step_thread.h"

class AbstractOS;

// Unpacks the downloaded JavaFX SDK ("openjfx.zip" in `installation_directory`) into the common
// data directory.
class JavaFXInstaller final : public StepThread {
    Q_OBJECT

public:
    JavaFXInstaller(AbstractOS &os, QString installation_directory);

protected:
    void run() override;

private:
    AbstractOS &_os;
    const QString _installation_directory;
};
