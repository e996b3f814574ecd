#include "OS/concrete/mac_OS.h"

#include "utils/install_error.h"

MacOS::MacOS(QString os_name) : UnixOS(std::move(os_name)) {}

void MacOS::install_java_21(const QString &)
{
    throw InstallError(QStringLiteral("Установка Java пока недоступна."));
}

void MacOS::attach_dmg(const QString &)
{
    throw InstallError(QStringLiteral("Подключение образа пока недоступно."));
}

void MacOS::launch_game(const QString &) {}

void MacOS::detach_volume() {}
