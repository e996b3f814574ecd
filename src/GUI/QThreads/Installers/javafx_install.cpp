/*
 * Unpacks the JavaFX archive through the platform object on the step thread; a return becomes
 * succeeded(), a throw failed().
 */
#include "GUI/QThreads/Installers/javafx_install.h"

#include "OS/AbstractOS.h"

JavaFXInstaller::JavaFXInstaller(AbstractOS &os, QString installation_directory)
    : _os(os), _installation_directory(std::move(installation_directory))
{
}

void JavaFXInstaller::run()
{
    report_outcome([this] { _os.install_openjfx(_installation_directory); });
}
