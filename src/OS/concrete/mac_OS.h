#pragma once

#include "OS/unix_OS.h"

// macOS: the JDK goes into ~/Java21-Temurin with JAVA_HOME recorded in the shell start-up file;
// the client comes as a disk image the player drags into /Applications.
class MacOS final : public UnixOS {
public:
    explicit MacOS(QString os_name);

    void install_java_21(const QString &path) override;
    void attach_dmg(const QString &filename);
    // Detaches the image mounted at /Volumes/OrbHaven, when one is.
    void detach_volume();
    void launch_game(const QString &install_path) override;
};
