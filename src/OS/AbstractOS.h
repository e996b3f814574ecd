#pragma once

#include <QString>

class MacOS;

// The blocking operations through which the installer queries and changes the machine, one
// subclass per platform. An object holds only its OS name, so one object may serve the user
// interface thread and the workers. Operations either complete or throw InstallError with a
// Russian reason; only the Java checks answer with a truth value.
class AbstractOS {
public:
    explicit AbstractOS(QString os_name);
    virtual ~AbstractOS();

    AbstractOS(const AbstractOS &) = delete;
    AbstractOS &operator=(const AbstractOS &) = delete;

    // True when `java -version` names the Temurin build the client needs.
    virtual bool check_java_available();
    // Installs the downloaded JDK package; what `path` names depends on the platform.
    virtual void install_java_21(const QString &path) = 0;
    // Creates ~/.orbhaven/v2 (and its parents); an existing directory is kept as it is.
    static void create_common_dirs();
    static QString get_common_dir_path();
    // Unpacks "openjfx.zip" of `installation_directory` into ~/.orbhaven/v2/javafx, then deletes it.
    virtual void install_openjfx(const QString &installation_directory);
    // Starts the installed client.
    virtual void launch_game(const QString &install_path) = 0;
    // Asks an operation that waits on something outside the installer (the Windows JDK
    // installation) to give that wait up and throw OperationStopped, now or when it reaches it.
    // Safe from any thread; every other operation runs to its end.
    virtual void request_stop() {}

    // The macOS operations when this object is one, else none: the disk image and the dragged
    // application exist only there.
    virtual MacOS *as_mac_os() { return nullptr; }

    const QString &os_name() const { return _os_name; }

private:
    QString _os_name;
};
