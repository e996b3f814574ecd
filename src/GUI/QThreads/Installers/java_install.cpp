/*
 * Runs the platform's JDK installation on the step thread and turns its return or exception into
 * the step signals.
 */
#include "GUI/QThreads/Installers/java_install.h"

#include "OS/AbstractOS.h"

JavaInstaller::JavaInstaller(QString install_path, AbstractOS &os) : _install_path(std::move(install_path)), _os(os) {}

void JavaInstaller::request_stop()
{
    _os.request_stop();
}

void JavaInstaller::run()
{
    report_outcome([this] { _os.install_java_21(_install_path); });
}
