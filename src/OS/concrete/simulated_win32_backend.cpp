/*
 * Plays the part of Win32Backend on a host that is not Windows, keeping everything below the
 * simulation root. Every registry write goes through update_registry, which reads the whole export
 * file, applies one change to the parsed RegistryExport and writes the result back. Nothing is
 * cached between calls, so a section another program added meanwhile is seen at the next call.
 * Windows paths become host paths through host_path, which shortcut creation, file lookup and
 * program start all rely on. Failures throw Win32BackendError with the code the native call would
 * give in the same case.
 */
#include "OS/concrete/simulated_win32_backend.h"

#include "OS/concrete/registry_export.h"
#include "utils/dev_overrides.h"
#include "utils/process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The Win32 error codes the native calls give in the same situations.
constexpr unsigned long error_file_not_found = 2;
constexpr unsigned long error_access_denied = 5;

// Builds the operation text of Win32BackendError; toStdString gives UTF-8.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Turns the wide strings of the Win32Backend interface into Qt text for RegistryExport and the
// file calls.
QString from_windows(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

} // namespace

QString SimulatedWin32Backend::registry_file()
{
    return dev_overrides::simulation_root() + QStringLiteral("/registry.reg");
}

RegistryExport SimulatedWin32Backend::read_registry()
{
    QFile file(registry_file());
    // An absent file is an empty registry, so the first write on a fresh root creates it. A file
    // that exists but cannot be opened throws ERROR_ACCESS_DENIED, as the native open would.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Win32BackendError("RegOpenKeyExW: cannot read " + utf8(file.fileName()), error_access_denied);
    return RegistryExport::parse(file.readAll());
}

// Any root other than LocalMachine names HKEY_CLASSES_ROOT. The path is appended as given, its own
// backslashes included: ClassesRoot with L"orbhaven" gives "HKEY_CLASSES_ROOT\orbhaven", the form
// of a section header in the export.
QString SimulatedWin32Backend::key_name(RegistryRoot root, const std::wstring &path)
{
    const QString root_name = root == RegistryRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                                 : QStringLiteral("HKEY_CLASSES_ROOT");
    return root_name + QLatin1Char('\\') + from_windows(path);
}

bool SimulatedWin32Backend::key_exists(RegistryRoot root, const std::wstring &path)
{
    // The file is read afresh each time, so keys another program appended since the last call
    // count.
    return read_registry().key_exists(key_name(root, path));
}

void SimulatedWin32Backend::update_registry(RegistryRoot root, const std::wstring &path, KeyAccess access,
                                            const std::function<void(RegistryExport &, const QString &)> &change)
{
    RegistryExport registry = read_registry();
    const QString key = key_name(root, path);
    // With OpenExisting, a missing key throws before `change` runs and before anything is written,
    // so the file stays as it was. With CreateIfMissing, RegistryExport's setters give the key,
    // and its parents, sections.
    if (access == KeyAccess::OpenExisting && !registry.key_exists(key))
        throw Win32BackendError("RegOpenKeyExW " + utf8(key), error_file_not_found);
    change(registry, key);

    // QSaveFile writes a temporary file and replaces registry.reg only on commit, so a failed
    // open, write or commit throws and leaves the previous file whole.
    QSaveFile file(registry_file());
    if (!file.open(QIODevice::WriteOnly) || file.write(registry.serialize()) < 0 || !file.commit())
        throw Win32BackendError("RegSetValueExW: cannot write " + utf8(registry_file()), error_access_denied);
}

void SimulatedWin32Backend::set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                                       const std::wstring &value, KeyAccess access)
{
    // The lambda runs inside update_registry before this call returns, so capturing name and value
    // by reference is enough.
    update_registry(root, path, access, [&](RegistryExport &registry, const QString &key) {
        registry.set_string(key, from_windows(name), from_windows(value));
    });
}

void SimulatedWin32Backend::set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name,
                                      std::uint32_t value, KeyAccess access)
{
    update_registry(root, path, access, [&](RegistryExport &registry, const QString &key) {
        registry.set_dword(key, from_windows(name), value);
    });
}

std::wstring SimulatedWin32Backend::special_folder(SpecialFolder folder)
{
    // Rooted Windows paths, which windows_path_on_host places directly below the stand-in root.
    return folder == SpecialFolder::Desktop ? L"\\Desktop" : L"\\StartMenu\\Programs";
}

void SimulatedWin32Backend::create_shortcut(const std::wstring &link_path, const std::wstring &target)
{
    // The link path is mapped onto the host, and its folder is made first so a fresh Desktop or
    // StartMenu/Programs folder needs no earlier setup.
    const QString file_name = QFileInfo(host_path(link_path)).filePath();
    QDir().mkpath(QFileInfo(file_name).path());
    QSaveFile file(file_name);
    // The shortcut file is the target in UTF-8 plus a line feed. Writing fewer bytes than that
    // counts as a failure, as does a failed commit.
    const QByteArray text = from_windows(target).toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Win32BackendError("IPersistFile::Save " + utf8(file_name), error_access_denied);
}

std::optional<QString> SimulatedWin32Backend::shortcut_target(const QString &link_file)
{
    QFile file(link_file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // trimmed() drops the line feed create_shortcut adds, so the result equals the target given
    // there.
    return QString::fromUtf8(file.readAll()).trimmed();
}

std::wstring SimulatedWin32Backend::system_directory()
{
    // A fixed name; host_path places it below the simulation root like any other Windows path.
    return L"C:\\Windows\\System32";
}

std::filesystem::path SimulatedWin32Backend::host_path(const std::wstring &windows_path)
{
    return QFileInfo(dev_overrides::windows_path_on_host(from_windows(windows_path))).filesystemFilePath();
}

// Lists the regular, hidden and system files of the mapped directory and takes the first one whose
// name matches without regard to case. A missing directory lists nothing and gives no value. The
// result joins the directory as the caller wrote it with the name as spelled on disk: L"C:\Temp"
// and L"SETUP.MSI" against "setup.msi" give L"C:\Temp\setup.msi".
std::optional<std::wstring> SimulatedWin32Backend::find_file(const std::wstring &directory, const std::wstring &name)
{
    const QDir folder(QFileInfo(host_path(directory)).filePath());
    const QString wanted = from_windows(name);
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.fileName().compare(wanted, Qt::CaseInsensitive) == 0 && entry.isFile()) {
            std::wstring found = directory;
            if (!found.empty() && found.back() != L'\\')
                found += L'\\';
            return found + entry.fileName().toStdWString();
        }
    }
    return std::nullopt;
}

// inherit_handles is ignored; ProcessRunner sends the child's output into this process's standard
// output.
unsigned long SimulatedWin32Backend::run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                                  bool)
{
    // A bare name is looked up on the search path, a path is placed on this host.
    QString executable = from_windows(program);
    // A name holding either separator counts as a path and is mapped onto the host: "msiexec"
    // stays a bare name, while "C:\Windows\System32\msiexec.exe" is mapped.
    if (executable.contains(QLatin1Char('\\')) || executable.contains(QLatin1Char('/')))
        executable = QFileInfo(host_path(program)).filePath();
    QStringList argument_list;
    for (const std::wstring &argument : arguments)
        argument_list << from_windows(argument);

    const ProcessRunner::Result result =
        ProcessRunner(executable, argument_list, ProcessRunner::Output::IntoStdout).run();
    // A program that could not start throws ERROR_FILE_NOT_FOUND with the runner's own explanation
    // appended.
    if (!result.started)
        throw Win32BackendError("CreateProcessW " + utf8(executable) + ": " + utf8(result.problem), error_file_not_found);
    // A crashed process reports status 1; otherwise its own exit code is given.
    return result.crashed ? 1UL : static_cast<unsigned long>(result.exit_code);
}

void SimulatedWin32Backend::set_app_user_model_id(const std::wstring &) {}
