#pragma once

#include "GUI/common/installation_screen.h"
#include "GUI/windows/installation_config.h"

#include <memory>

class ExecutableDownloader;
class FinishWindow;
class IconsCreator;
class JavaDownloader;
class JavaFXDownloader;
class JavaFXInstaller;
class JavaInstaller;
class RegistryWriter;
class Win32OS;

namespace windows_gui {

// The Windows installation progress screen: the JDK when it is missing, the JavaFX SDK, the
// uninstaller and the client, the registry entries and the chosen shortcuts, then the finish.
class Installation final : public InstallationScreen {
    Q_OBJECT

public:
    explicit Installation(InstallationConfig install_config);
    ~Installation() override;

    const InstallationConfig install_config;
    bool java_already_installed = false;

    std::unique_ptr<JavaDownloader> download_thread;
    std::unique_ptr<JavaInstaller> java_installer;
    std::unique_ptr<JavaFXDownloader> javafx_downloader;
    std::unique_ptr<JavaFXInstaller> javafx_installer;
    std::unique_ptr<ExecutableDownloader> executable_installer;
    std::unique_ptr<RegistryWriter> registry_writer;
    std::unique_ptr<IconsCreator> icons_creator;
    FinishWindow *finish_window = nullptr;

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
    void write_to_registry();
    void write_to_registry_succeeded();
    void write_to_registry_finished();
    void create_icons();
    void create_icons_succeeded();
    void create_icons_finished();
    void finish_all_installation();

private:
    // The installation directory as this host's file system sees it.
    QString install_directory_on_disk() const;

    // Made by this screen, handed to the finish screen at the end.
    std::unique_ptr<Win32OS> _win32_os_owner;
    Win32OS &_win32_os;
};

} // namespace windows_gui
