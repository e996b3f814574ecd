#pragma once

#include "GUI/common/installation_screen.h"

#include <memory>

class DMGAttach;
class ExecutableDownloader;
class FinishWindow;
class JavaDownloader;
class JavaFXDownloader;
class JavaFXInstaller;
class JavaInstaller;
class QTimer;
class UnixOS;

namespace unix_gui {

// The macOS and Linux installation progress screen: the JDK when no suitable Java answers, the
// JavaFX SDK and, on macOS, the client's disk image and the wait for the dragged application.
class Installation final : public InstallationScreen {
    Q_OBJECT

public:
    // `unix_os` belongs to start-up and outlives every screen.
    explicit Installation(UnixOS &unix_os);
    ~Installation() override;

    UnixOS &_unix_os;
    // The platform key, worked out once; empty on a Mac the catalogue has nothing for.
    const QString _defined_platform;
    bool java_already_installed = false;

    std::unique_ptr<JavaDownloader> download_thread;
    std::unique_ptr<JavaInstaller> java_installer;
    std::unique_ptr<JavaFXDownloader> javafx_downloader;
    std::unique_ptr<JavaFXInstaller> javafx_installer;
    std::unique_ptr<ExecutableDownloader> executable_installer;
    std::unique_ptr<DMGAttach> dmg_attach;
    QTimer *timer = nullptr;
    FinishWindow *finish_window = nullptr;

    // Where the downloads go: "/tmp".
    static QString download_directory();

public Q_SLOTS:
    void download_java();
    void java_download_succeeded();
    void java_download_finished();
    void install_java21();
    void java_installation_succeeded();
    void java_installation_finished();
    void download_javafx();
    void update_progress_bar_for_javafx(int value);
    void javafx_downloading_succeeded();
    void javafx_downloading_finished();
    void javafx_install();
    void javafx_installing_succeeded();
    void javafx_installing_finished();
    void install_executable();
    void update_progress_bar_for_executable(int value);
    void install_executable_succeeded();
    void install_executable_finished();
    void attach_dmg_file();
    void dmg_attach_succeeded();
    void dmg_attach_finish();
    void app_is_dragged();
    void finish_all_installation();

private:
    bool is_mac() const { return _defined_platform.contains(u"darwin"); }
};

} // namespace unix_gui
