#pragma once

#include "OS/unix_OS.h"

// Linux: the downloaded JDK package is left where it lies and there is no client to start.
class LinuxOS final : public UnixOS {
public:
    explicit LinuxOS(QString os_name);

    void install_java_21(const QString &path) override;
    void launch_game(const QString &install_path) override;
};
