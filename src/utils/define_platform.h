#pragma once

#include <QString>
#include <optional>

class PlatformProbe;

// The platform key that indexes the catalogue: "win32", "linux", "darwin_i386" or "darwin_arm";
// no value on a platform the catalogue has nothing for. Worked out afresh at every call.
std::optional<QString> define_platform();
std::optional<QString> define_platform(const PlatformProbe &probe);
