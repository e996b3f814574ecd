#include "OS/concrete/win32_OS.h"

#include "OS/concrete/win32_backend.h"
#include "utils/install_error.h"

Win32OS::Win32OS() : Win32OS(Win32Backend::create_default()) {}

Win32OS::Win32OS(std::unique_ptr<Win32Backend> backend) : AbstractOS(QStringLiteral("win32")), _backend(std::move(backend)) {}

Win32OS::~Win32OS() = default;

bool Win32OS::check_java_installed()
{
    return false;
}

void Win32OS::install_java_21(const QString &)
{
    throw InstallError(QStringLiteral("Установка Java пока недоступна."));
}

void Win32OS::write_to_registry(const QString &)
{
    throw InstallError(QStringLiteral("Запись в реестр пока недоступна."));
}

void Win32OS::create_desktop_shortcut(const QString &)
{
    throw InstallError(QStringLiteral("Создание ярлыка пока недоступно."));
}

void Win32OS::create_start_menu_shortcut(const QString &)
{
    throw InstallError(QStringLiteral("Создание ярлыка пока недоступно."));
}

void Win32OS::launch_game(const QString &) {}
