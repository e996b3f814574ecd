#pragma once

#include "OS/concrete/win32_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// A Windows machine that answers as a test scripts it and writes down, in order, every call that
// changes something: "set <root>\<key> <name>=<value> <access>", "shortcut <link> -> <target>",
// "run <program> <arguments...> inherit=<0|1>". Windows paths lie below `host_root` (drive letter
// as a folder).
class RecordingWin32Backend final : public Win32Backend {
public:
    explicit RecordingWin32Backend(QString host_root = QDir::tempPath()) : _host_root(std::move(host_root)) {}

    // key_exists answers false this many times, then true.
    int absent_key_checks = 0;
    // When set, every call that changes something throws Win32BackendError with this code.
    unsigned long failure_code = 0;
    // Whether find_file finds the file asked for.
    bool file_present = true;
    // The exit status run_and_wait gives.
    unsigned long run_status = 0;

    QStringList calls;

    bool key_exists(RegistryRoot, const std::wstring &) override
    {
        if (absent_key_checks == 0)
            return true;
        --absent_key_checks;
        return false;
    }

    void set_string(RegistryRoot root, const std::wstring &path, const std::wstring &name, const std::wstring &value,
                    KeyAccess access) override
    {
        record(QStringLiteral("set %1\\%2 %3=%4 %5")
                   .arg(root_name(root), q(path), q(name), q(value), access_name(access)));
    }

    void set_dword(RegistryRoot root, const std::wstring &path, const std::wstring &name, std::uint32_t value,
                   KeyAccess access) override
    {
        record(QStringLiteral("set %1\\%2 %3=dword:%4 %5").arg(root_name(root), q(path), q(name)).arg(value).arg(access_name(access)));
    }

    std::wstring special_folder(SpecialFolder folder) override
    {
        return folder == SpecialFolder::Desktop ? L"C:\\Users\\Player\\Desktop"
                                                : L"C:\\Users\\Player\\Start Menu\\Programs";
    }

    void create_shortcut(const std::wstring &link_path, const std::wstring &target) override
    {
        record(QStringLiteral("shortcut %1 -> %2").arg(q(link_path), q(target)));
    }

    std::wstring system_directory() override { return L"C:\\Windows\\System32"; }

    std::filesystem::path host_path(const std::wstring &windows_path) override
    {
        QString path = q(windows_path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.size() >= 2 && path[1] == QLatin1Char(':'))
            path = path.left(1) + path.mid(2);
        return QFileInfo(_host_root + QLatin1Char('/') + path).filesystemFilePath();
    }

    std::optional<std::wstring> find_file(const std::wstring &directory, const std::wstring &name) override
    {
        if (!file_present)
            return std::nullopt;
        return directory + L"\\" + name;
    }

    unsigned long run_and_wait(const std::wstring &program, const std::vector<std::wstring> &arguments,
                               bool inherit_handles) override
    {
        QStringList words{QStringLiteral("run"), q(program)};
        for (const std::wstring &argument : arguments)
            words << q(argument);
        words << QStringLiteral("inherit=%1").arg(inherit_handles ? 1 : 0);
        record(words.join(QLatin1Char(' ')));
        return run_status;
    }

    void set_app_user_model_id(const std::wstring &) override {}

private:
    static QString q(const std::wstring &text) { return QString::fromStdWString(text); }
    static QString root_name(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCR"); }
    static QString access_name(KeyAccess access)
    {
        return access == KeyAccess::OpenExisting ? QStringLiteral("open") : QStringLiteral("create");
    }

    void record(const QString &call)
    {
        if (failure_code != 0)
            throw Win32BackendError(call.toStdString(), failure_code);
        calls << call;
    }

    QString _host_root;
};
