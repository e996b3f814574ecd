/*
 * Gives the native answers on macOS, Linux and other POSIX hosts from uname() or from the uname
 * program. It reads the distribution from the os-release file. Every failure gives an empty
 * string.
 */
#include "OS/system_platform_probe.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sys/utsname.h>

QString SystemPlatformProbe::native_system_identifier()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    struct utsname names {};
    // On any other host this is the kernel's system name in lower case, for example "FreeBSD"
    // becomes "freebsd"; it is empty when uname fails.
    return uname(&names) == 0 ? QString::fromLocal8Bit(names.sysname).toLower() : QString();
#endif
}

QString SystemPlatformProbe::native_processor_name()
{
#if defined(Q_OS_MACOS)
    // macOS names its processors its own way ("i386", "arm"), which only `uname -p` tells.
    QProcess uname;
    uname.start(QStringLiteral("/usr/bin/uname"), {QStringLiteral("-p")});
    // The wait is capped at 5000 ms. A timeout, a crash or a nonzero exit code gives an empty
    // string.
    if (!uname.waitForFinished(5000) || uname.exitStatus() != QProcess::NormalExit || uname.exitCode() != 0)
        return {};
    // trimmed drops the newline that ends the program's output.
    return QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
#else
    // On Linux `uname -p` gives the machine name ("x86_64", "aarch64").
    struct utsname names {};
    return uname(&names) == 0 ? QString::fromLocal8Bit(names.machine) : QString();
#endif
}

QString SystemPlatformProbe::native_machine_type()
{
    struct utsname names {};
    return uname(&names) == 0 ? QString::fromLocal8Bit(names.machine) : QString();
}

QString SystemPlatformProbe::native_distribution_name()
{
    // The first file that opens is the one used, even if it has no NAME line; the second path is
    // read only when the first cannot be opened.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return os_release_name(file.readAll());
    }
    return {};
}
