/*
 * Writes the Windows registration for the installed client on a step thread and reports the
 * outcome as step signals.
 */
#include "GUI/QThreads/Utils/registry_writer.h"

#include "OS/concrete/win32_OS.h"

RegistryWriter::RegistryWriter(QString install_path, Win32OS &win32_os)
    : _install_path(std::move(install_path)), _win32_os(win32_os)
{
}

void RegistryWriter::run()
{
    report_outcome([this] { _win32_os.write_to_registry(_install_path); });
}
