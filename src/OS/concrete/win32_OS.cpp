/*
 * Fits Win32Operations into AbstractOS. Each installer step turns its QString into a wide string
 * and runs the matching operation, and translate_failure rethrows a Win32OperationError as
 * InstallError. The operations hold a reference to the backend, and their log lines go to the
 * installer's log. _backend is declared before _operations, so it is built first.
 */
#include "OS/concrete/win32_OS.h"

#include "OS/concrete/win32_backend.h"
#include "OS/concrete/win32_operation_error.h"
#include "utils/install_error.h"
#include "utils/logger.h"

// Uses the backend that Win32Backend::create_default picks for this build, with the default
// timing.
Win32OS::Win32OS() : Win32OS(Win32Backend::create_default()) {}

Win32OS::Win32OS(std::unique_ptr<Win32Backend> backend, Win32Operations::JavaInstallTiming timing)
    : AbstractOS(QStringLiteral("win32")), _backend(std::move(backend)),
      _operations(*_backend, [](const std::string &line) { log_line(QString::fromStdString(line)); }, timing)
{
}

Win32OS::~Win32OS() = default;

// Converts only Win32OperationError, with what() as the message and detail() as the second text;
// any other exception passes through unchanged.
void Win32OS::translate_failure(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Win32OperationError &error) {
        throw InstallError(QString::fromUtf8(error.what()), QString::fromStdString(error.detail()));
    }
}

// Neither this nor request_stop goes through translate_failure, so anything they throw reaches the
// caller as it is.
bool Win32OS::check_java_installed()
{
    return _operations.check_java_installed();
}

void Win32OS::install_java_21(const QString &path)
{
    translate_failure([&] { _operations.install_java_21(path.toStdWString()); });
}

void Win32OS::write_to_registry(const QString &install_path)
{
    translate_failure([&] { _operations.write_to_registry(install_path.toStdWString()); });
}

void Win32OS::create_desktop_shortcut(const QString &install_path)
{
    translate_failure([&] { _operations.create_desktop_shortcut(install_path.toStdWString()); });
}

void Win32OS::create_start_menu_shortcut(const QString &install_path)
{
    translate_failure([&] { _operations.create_start_menu_shortcut(install_path.toStdWString()); });
}

void Win32OS::request_stop()
{
    _operations.request_stop();
}

void Win32OS::launch_game(const QString &install_path)
{
    translate_failure([&] { _operations.launch_game(install_path.toStdWString()); });
}
