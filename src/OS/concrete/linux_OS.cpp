#include "OS/concrete/linux_OS.h"

LinuxOS::LinuxOS(QString os_name) : UnixOS(std::move(os_name)) {}

// The JDK package stays in /tmp: a Linux player's Java comes from the system.
void LinuxOS::install_java_21(const QString &) {}

// There is no Linux client to start.
void LinuxOS::launch_game(const QString &) {}
