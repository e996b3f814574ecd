#pragma once

#include "OS/unix_OS.h"

// macOS: the JDK goes into ~/Java21-Temurin with JAVA_HOME recorded in the shell start-up file;
// the client comes as a disk image the player drags into /Applications. `hdiutil` and `open` are
// found on the search path; "/tmp", "/Volumes" and "/Applications" lie below the stand-in root
// when one is set (dev_overrides::system_path).
class MacOS final : public UnixOS {
public:
    explicit MacOS(QString os_name);

    MacOS *as_mac_os() override { return this; }

    // Moves the package at `path` into ~/Java21-Temurin (replaced afresh), unpacks it there and
    // appends the JAVA_HOME line to the start-up file of the user's shell. Safe to run again
    // after a failure: with `path` gone, the package an earlier attempt moved in is used.
    void install_java_21(const QString &path) override;
    // Mounts /tmp/`filename` at /Volumes/OrbHaven (detaching an image left there) and opens it in
    // Finder. A command that cannot start or ends with a non-zero status is a failure: the player
    // would otherwise wait for an application that never appears.
    void attach_dmg(const QString &filename);
    // Detaches the image mounted at /Volumes/OrbHaven, when one is.
    void detach_volume();
    // Hands the application bundle `install_path` to `open`; nothing when it does not exist.
    void launch_game(const QString &install_path) override;

    // Where the client's disk image mounts: /Volumes/OrbHaven.
    static QString mount_point();
    // Where the player puts the application: /Applications/OrbHaven.app, the path the screens
    // wait for and hand to launch_game.
    static QString application_path();

    // The start-up file of the shell named by `shell` (the SHELL variable): ".zshrc", ".bashrc"
    // or ".profile".
    static QString startup_file_name(const QString &shell);
};
