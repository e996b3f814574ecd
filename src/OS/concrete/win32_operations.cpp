#include "OS/concrete/win32_operations.h"

#include "OS/concrete/win32_operation_error.h"
#include "OS/operation_stopped.h"
#include "utils/directory_size.h"
#include "utils/versioning.h"
#include "utils/wide_text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::wstring jdk_key_prefix = L"SOFTWARE\\Eclipse Adoptium\\JDK\\";
const std::wstring powershell_key = L"SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell";
const std::wstring uninstall_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven";
const std::wstring scheme_key = L"orbhaven";
const std::wstring scheme_command_key = L"orbhaven\\shell\\open\\command";

// The downloaded JDK package, the client as downloaded and as looked up when started, the
// uninstaller and the shortcut file.
const std::wstring java_package_name = L"java-21.msi";
const std::wstring msiexec_name = L"msiexec.exe";
const std::wstring client_name = L"OrbHaven.exe";
const std::wstring client_launch_name = L"Orbhaven.exe";
const std::wstring uninstaller_name = L"Uninstall.exe";
const std::wstring shortcut_name = L"OrbHaven.lnk";

// How soon a stop request ends the wait for the JDK.
constexpr std::chrono::milliseconds stop_check_interval{20};

const char registry_reason[] =
    "Не удалось записать данные в реестр Windows. Запустите установщик от имени администратора.";

// Exit statuses of msiexec that mean the package is installed: done, done with a restart
// started (1641), done with a restart needed (3010).
bool msiexec_succeeded(unsigned long status)
{
    return status == 0 || status == 1641 || status == 3010;
}

// What a failing exit status of msiexec means, in the player's words.
std::string msiexec_status_meaning(unsigned long status)
{
    switch (status) {
    case 1601: return "служба установщика Windows недоступна";
    case 1602: return "установка отменена";
    case 1603: return "неустранимая ошибка при установке";
    case 1618: return "уже выполняется другая установка";
    case 1619: return "не удалось открыть пакет установки";
    case 1620: return "пакет установки повреждён";
    case 1625: return "установка запрещена политикой системы";
    case 1633: return "пакет не подходит для этого процессора";
    case 1638: return "уже установлена другая версия этого продукта";
    case 1639: return "неверные параметры командной строки";
    default: return "неизвестная ошибка установщика Windows";
    }
}

// `directory` and `name` with one backslash between them.
std::wstring join(const std::wstring &directory, const std::wstring &name)
{
    if (directory.empty() || directory.back() == L'\\' || directory.back() == L'/')
        return directory + name;
    return directory + L'\\' + name;
}

std::wstring quoted(const std::wstring &text)
{
    return L'"' + text + L'"';
}

// Runs one piece of an operation, turning a failed system call or file operation into the
// operation's failure with `reason`.
template <typename Step>
auto failing_with(const char *reason, Step &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const Win32BackendError &error) {
        throw Win32OperationError(reason, error.what());
    } catch (const fs::filesystem_error &error) {
        throw Win32OperationError(reason, error.what());
    }
}

void throw_if(const std::error_code &error, const char *reason, const std::string &what)
{
    if (error)
        throw Win32OperationError(reason, what + ": " + error.message());
}

} // namespace

Win32Operations::Win32Operations(Win32Backend &backend, LogSink log)
    : Win32Operations(backend, std::move(log), JavaInstallTiming{})
{
}

Win32Operations::Win32Operations(Win32Backend &backend, LogSink log, JavaInstallTiming timing)
    : _backend(backend), _log(std::move(log)), _timing(timing)
{
}

bool Win32Operations::check_java_installed()
{
    try {
        return _backend.key_exists(RegistryRoot::LocalMachine, jdk_key_prefix + to_wide(versioning::java_version_patch));
    } catch (const Win32BackendError &) {
        return false;
    }
}

void Win32Operations::install_java_21(const std::wstring &directory)
{
    const std::wstring package = join(directory, java_package_name);
    // By full path from the system directory: a bare name would first be looked for in the
    // installer's own folder (often Downloads), where any msiexec.exe would run elevated.
    const unsigned long status = failing_with("Не удалось запустить установщик Java (msiexec).", [&] {
        const std::wstring msiexec = join(_backend.system_directory(), msiexec_name);
        return _backend.run_and_wait(msiexec, {L"/i", package, L"/passive", L"/norestart"}, true);
    });
    // A refusal or a failure ends the step at once. Success, also with a restart pending, goes on
    // to the JDK's registry key, which alone tells that the installation has completed.
    if (!msiexec_succeeded(status))
        throw Win32OperationError("Java не установлена: установщик Windows завершился с кодом " +
                                      std::to_string(status) + " (" + msiexec_status_meaning(status) + ").",
                                  "msiexec " + to_utf8(package) + " exit status " + std::to_string(status));

    using std::chrono::steady_clock;
    const auto give_up_at = steady_clock::now() + _timing.give_up_after;
    while (!check_java_installed()) {
        _log("Установка....");
        if (steady_clock::now() >= give_up_at)
            throw Win32OperationError("Установка Java не завершилась. Запустите установщик ещё раз.",
                                      "no JDK registry key after msiexec " + to_utf8(package));
        // The pause is taken in short slices, so a stop request ends the wait at once.
        const auto next_check = steady_clock::now() + _timing.poll_interval;
        for (auto now = steady_clock::now(); now < next_check; now = steady_clock::now()) {
            if (_stop_requested.load(std::memory_order_relaxed)) {
                _log("Ожидание установки Java прервано");
                throw OperationStopped{};
            }
            std::this_thread::sleep_for(std::min<steady_clock::duration>(next_check - now, stop_check_interval));
        }
    }

    const char *reason = "Не удалось удалить файл установки Java.";
    const fs::path package_on_host = failing_with(reason, [&] { return _backend.host_path(package); });
    std::error_code error;
    if (!fs::is_regular_file(package_on_host, error))
        return;
    _log("Удаление файлов установки...");
    fs::remove(package_on_host, error);
    throw_if(error, reason, to_utf8(package));
}

void Win32Operations::request_stop()
{
    _stop_requested.store(true, std::memory_order_relaxed);
}

void Win32Operations::write_to_registry(const std::wstring &install_path)
{
    _log("Записываю в реестр.");
    constexpr RegistryRoot machine = RegistryRoot::LocalMachine;
    constexpr RegistryRoot classes = RegistryRoot::ClassesRoot;
    constexpr KeyAccess create = KeyAccess::CreateIfMissing;

    failing_with(registry_reason, [&] {
        _backend.set_string(machine, powershell_key, L"ExecutionPolicy", L"RemoteSigned", KeyAccess::OpenExisting);
    });

    // Measured now, so that the client and the uninstaller just downloaded are counted.
    const std::uintmax_t size_kib = failing_with("Не удалось определить размер папки установки.", [&] {
        return get_hex_size(_backend.host_path(install_path));
    });
    const std::uint32_t estimated_size =
        std::uint32_t(std::min<std::uintmax_t>(size_kib, std::numeric_limits<std::uint32_t>::max()));

    failing_with(registry_reason, [&] {
        _backend.set_string(machine, uninstall_key, L"DisplayName", L"OrbHaven", create);
        _backend.set_string(machine, uninstall_key, L"DisplayIcon", join(install_path, client_name), create);
        _backend.set_string(machine, uninstall_key, L"Publisher", L"OrbHaven Academy", create);
        _backend.set_string(machine, uninstall_key, L"DisplayVersion", to_wide(versioning::installer_version), create);
        _backend.set_dword(machine, uninstall_key, L"EstimatedSize", estimated_size, create);
        _backend.set_string(machine, uninstall_key, L"UninstallString", quoted(join(install_path, uninstaller_name)), create);
        _backend.set_dword(machine, uninstall_key, L"NoModify", 1, create);
        _backend.set_dword(machine, uninstall_key, L"NoRepair", 1, create);

        _backend.set_string(classes, scheme_key, L"", L"URL:OrbHaven Link", create);
        _backend.set_string(classes, scheme_key, L"URL Protocol", L"", create);
        _backend.set_string(classes, scheme_command_key, L"", quoted(join(install_path, client_name)), create);
    });
    _log("Запись завершена");
}

void Win32Operations::create_desktop_shortcut(const std::wstring &install_path)
{
    create_shortcut(SpecialFolder::Desktop, install_path, "Не удалось создать ярлык на рабочем столе.");
}

void Win32Operations::create_start_menu_shortcut(const std::wstring &install_path)
{
    create_shortcut(SpecialFolder::StartMenuPrograms, install_path, "Не удалось создать ярлык в меню «Пуск».");
}

void Win32Operations::create_shortcut(SpecialFolder folder, const std::wstring &install_path, const char *reason)
{
    failing_with(reason, [&] {
        const std::wstring link = join(_backend.special_folder(folder), shortcut_name);
        const fs::path link_on_host = _backend.host_path(link);
        // A missing file is no error for remove.
        std::error_code error;
        fs::remove(link_on_host, error);
        throw_if(error, reason, to_utf8(link));
        _backend.create_shortcut(link, join(install_path, client_name));
    });
}

void Win32Operations::launch_game(const std::wstring &install_path)
{
    failing_with("Не удалось запустить игру.", [&] {
        const std::optional<std::wstring> client = _backend.find_file(install_path, client_launch_name);
        if (client)
            _backend.run_and_wait(*client, {}, false);
    });
}
