#pragma once

// The Windows operations themselves, written against the Win32Backend seam and free of Qt, so
// the very same logic runs in the installer (through Win32OS) and in the native test program
// under Wine. Paths are Windows paths; the backend says where they lie on this host.
//
// Every operation that fails throws Win32OperationError with a Russian reason; the backend's
// Win32BackendError and file-system errors arrive inside it, in the detail.

#include "OS/concrete/win32_backend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

class Win32Operations {
public:
    // Receives each log line, UTF-8, without a line end.
    using LogSink = std::function<void(const std::string &line)>;

    struct JavaInstallTiming {
        std::chrono::milliseconds poll_interval{1000};
        std::chrono::milliseconds give_up_after{std::chrono::minutes(15)};
    };

    Win32Operations(Win32Backend &backend, LogSink log);
    Win32Operations(Win32Backend &backend, LogSink log, JavaInstallTiming timing);

    // Whether HKLM\SOFTWARE\Eclipse Adoptium\JDK\21.0.1.12 exists. Never fails: a key that
    // cannot be opened counts as absent.
    bool check_java_installed();
    // Runs the system directory's msiexec on `directory`\java-21.msi; fails at once when it
    // reports a failure; waits for the JDK key (checking every poll_interval, giving up after
    // give_up_after), then deletes the package if it is still there.
    // Once request_stop() has been called the wait ends with OperationStopped.
    void install_java_21(const std::wstring &directory);
    // Ends the wait of install_java_21, the one that may last for minutes, at once or as soon as
    // it begins. Safe from any thread; for the installer's shutdown, so it is never undone.
    void request_stop();
    // The PowerShell execution policy, the Uninstall entry and the orbhaven URL scheme.
    void write_to_registry(const std::wstring &install_path);
    // OrbHaven.lnk on the desktop or in the start-menu programs, replacing one left there.
    void create_desktop_shortcut(const std::wstring &install_path);
    void create_start_menu_shortcut(const std::wstring &install_path);
    // Starts `install_path`\Orbhaven.exe without inherited handles and waits for it to end;
    // nothing when there is no such file.
    void launch_game(const std::wstring &install_path);

private:
    void create_shortcut(SpecialFolder folder, const std::wstring &install_path, const char *reason);

    Win32Backend &_backend;
    LogSink _log;
    JavaInstallTiming _timing;
    std::atomic<bool> _stop_requested{false};
};
