#pragma once

#include "GUI/common/installation_screen.h"

#include <cstdint>
#include <memory>
#include <optional>

class DMGAttach;
class FinishWindow;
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

    // The once-a-second check for the dragged application; none before the disk image step ends.
    QTimer *timer() const { return _timer; }

public Q_SLOTS:
    void attach_dmg_file();
    void dmg_attach_succeeded();
    void dmg_attach_finish();
    void app_is_dragged();
    void finish_all_installation();

protected:
    QString catalogue_key() const override { return _defined_platform; }
    AbstractOS &platform_os() override;
    QString download_directory() const override;
    QString javafx_directory() const override { return download_directory(); }
    // The downloaded package file itself.
    QString java_package_argument() const override;
    // On Linux the installation ends with the JavaFX SDK: there is no Linux client.
    void after_javafx() override;
    void after_executable() override;

private:
    using Handlers = StepHandlers<Installation>;

    UnixOS &_unix_os;
    // The platform key, worked out once; empty on a Mac the catalogue has nothing for.
    const QString _defined_platform;

    std::unique_ptr<DMGAttach> dmg_attach;
    QTimer *_timer = nullptr;
    FinishWindow *finish_window = nullptr;

    // The application's size at the previous check; none while it was not (fully) there.
    std::optional<std::uintmax_t> _application_size;

    // Start-up made macOS operations for a Mac; the client and its disk image exist only there.
    bool is_mac() const;
};

} // namespace unix_gui
