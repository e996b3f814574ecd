#pragma once

#include "GUI/common/installation_screen.h"
#include "GUI/windows/installation_config.h"

#include <memory>

class FinishWindow;
class IconsCreator;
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

    // The registry and shortcut steps' workers while they run, for the tests.
    const RegistryWriter *registry_writer() const { return _registry_writer.get(); }
    const IconsCreator *icons_creator() const { return _icons_creator.get(); }

public Q_SLOTS:
    void write_to_registry();
    void write_to_registry_succeeded();
    void write_to_registry_finished();
    void create_icons();
    void create_icons_succeeded();
    void create_icons_finished();
    void finish_all_installation();

protected:
    QString catalogue_key() const override;
    AbstractOS &platform_os() override;
    // The installation directory as this host's file system sees it.
    QString download_directory() const override;
    // The process's working directory.
    QString javafx_directory() const override;
    // The installation directory, which holds the downloaded package.
    QString java_package_argument() const override;
    bool client_needs_uninstaller() const override { return true; }
    void after_javafx() override { install_executable(); }
    void after_executable() override { write_to_registry(); }

private:
    using Handlers = StepHandlers<Installation>;

    std::unique_ptr<RegistryWriter> _registry_writer;
    std::unique_ptr<IconsCreator> _icons_creator;
    FinishWindow *finish_window = nullptr;

    // Made by this screen and owned by it until the finish, when it goes to the finish screen
    // once every worker that used it has ended; empty from then on.
    std::unique_ptr<Win32OS> _win32_os;
};

} // namespace windows_gui
