/*
 * Each override comes from one named environment variable, or, without ORBHAVEN_DEV_OVERRIDES,
 * from a macro that yields an empty optional in place of every lookup. The path helpers rest on
 * ORBHAVEN_ROOT: system_path prefixes an absolute path with it, windows_path_on_host first
 * rewrites a Windows path into such a path, and simulation_root is system_path of "/".
 */
#include "utils/dev_overrides.h"

#include <QDir>

namespace dev_overrides {

namespace {

#ifdef ORBHAVEN_DEV_OVERRIDES
std::optional<QString> variable(const char *name)
{
    // A variable set to an empty string still counts as set and gives an empty value.
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return std::nullopt;
}
#define ORBHAVEN_VARIABLE(name) variable(name)
#else
// A release program holds neither the reading code nor the variables' names.
#define ORBHAVEN_VARIABLE(name) std::optional<QString>()
#endif

} // namespace

std::optional<QString> platform_value(PlatformValue value)
{
    switch (value) {
    case PlatformValue::System: return ORBHAVEN_VARIABLE("ORBHAVEN_SYSTEM");
    case PlatformValue::Processor: return ORBHAVEN_VARIABLE("ORBHAVEN_PROCESSOR");
    case PlatformValue::Machine: return ORBHAVEN_VARIABLE("ORBHAVEN_MACHINE");
    case PlatformValue::Distribution: return ORBHAVEN_VARIABLE("ORBHAVEN_DISTRIBUTION");
    }
    return std::nullopt;
}

std::optional<QString> base_url(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Java: return ORBHAVEN_VARIABLE("ORBHAVEN_JAVA_BASE_URL");
    case Endpoint::JavaFX: return ORBHAVEN_VARIABLE("ORBHAVEN_JAVAFX_BASE_URL");
    case Endpoint::Storage: return ORBHAVEN_VARIABLE("ORBHAVEN_STORAGE_BASE_URL");
    case Endpoint::Uninstaller: return ORBHAVEN_VARIABLE("ORBHAVEN_UNINSTALLER_BASE_URL");
    }
    return std::nullopt;
}

std::optional<QString> extra_ca_file()
{
    return ORBHAVEN_VARIABLE("ORBHAVEN_EXTRA_CA");
}

bool pinned_sha256_enabled()
{
    // An unset variable differs from "off", so the check stays on unless the value is exactly
    // "off"; a release build always returns true.
    return ORBHAVEN_VARIABLE("ORBHAVEN_PINNED_SHA256") != QStringLiteral("off");
}

QString system_path(const QString &absolute_path)
{
    const std::optional<QString> root = ORBHAVEN_VARIABLE("ORBHAVEN_ROOT");
    // An empty root counts as no root, so paths stay as given.
    if (!root || root->isEmpty())
        return absolute_path;
    // Root "/tmp/sim" with "/Volumes/OrbHaven" gives "/tmp/sim/Volumes/OrbHaven"; cleanPath
    // removes the doubled slash.
    return QDir::cleanPath(*root + QLatin1Char('/') + absolute_path);
}

QString windows_path_on_host(const QString &windows_path)
{
#ifdef Q_OS_WIN
    return windows_path;
#else
    QString path = windows_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\Program Files" becomes "/C/Program Files", the drive letter upper-cased.
    if (path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':'))
        path = QLatin1Char('/') + path[0].toUpper() + path.mid(2);
    // A path with no drive and no leading slash comes back relative, without the root.
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    return system_path(path);
#endif
}

QString simulation_root()
{
    return system_path(QStringLiteral("/"));
}

} // namespace dev_overrides
