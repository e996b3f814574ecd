/*
 * Mounts the client disk image through the macOS object and reports the outcome as step signals.
 */
#include "GUI/QThreads/Utils/dmg_attach.h"

#include "OS/concrete/mac_OS.h"

DMGAttach::DMGAttach(QString filename, MacOS &mac_os) : _filename(std::move(filename)), _mac_os(mac_os) {}

void DMGAttach::run()
{
    report_outcome([this] { _mac_os.attach_dmg(_filename); });
}
