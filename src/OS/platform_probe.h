#pragma once

#include <QString>

// The four values the operating system reports and start-up decides on. Each is asked only when
// a decision reaches it, so an implementation does its (possibly slow) probing per call.
class PlatformProbe {
public:
    virtual ~PlatformProbe() = default;

    // "win32", "darwin", "linux", or some other string on other systems.
    virtual QString system_identifier() const = 0;
    // `uname -p` on macOS and Linux; the descriptive processor identifier on Windows.
    virtual QString processor_name() const = 0;
    // The hardware architecture as Windows names it ("AMD64"); asked on Windows only.
    virtual QString machine_type() const = 0;
    // The NAME of the os-release data; asked on Linux only.
    virtual QString distribution_name() const = 0;
};
