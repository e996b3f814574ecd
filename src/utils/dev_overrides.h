#pragma once

#include <QString>
#include <optional>

// The one place that reads the ORBHAVEN_* environment variables. They let the tests and the demo
// walk the Windows, macOS and Ubuntu roads on one machine against a local server. A release build
// (ORBHAVEN_DEV_OVERRIDES off) compiles none of the reading code: every question answers "not set".
namespace dev_overrides {

enum class PlatformValue { System, Processor, Machine, Distribution };
enum class Endpoint { Java, JavaFX, Storage, Uninstaller };

// A replacement for one of the four platform values, when one is set.
std::optional<QString> platform_value(PlatformValue value);

// A replacement for one of the four base addresses, when one is set.
std::optional<QString> base_url(Endpoint endpoint);

// A PEM file of CA certificates trusted in addition to the system's, when one is set.
std::optional<QString> extra_ca_file();

// False only when the pinned checksum of the JDK packages is switched off for sample files.
bool pinned_sha256_enabled();

// An absolute path of the real machine ("/tmp", "/Volumes/OrbHaven") as the installer must use
// it: unchanged, or moved below the directory that stands for "/" in tests and the demo.
QString system_path(const QString &absolute_path);

// A Windows path ("C:\\Program Files\\OrbHaven") as this host's file system sees it: unchanged on
// Windows; on other hosts, where the Windows road is only simulated, with forward slashes and the
// drive as a directory below the stand-in root ("<root>/C/Program Files/OrbHaven").
QString windows_path_on_host(const QString &windows_path);

// The directory that holds the simulated Windows registry and special folders on hosts that are
// not Windows: the stand-in root, or "/" when none is set.
QString simulation_root();

} // namespace dev_overrides
