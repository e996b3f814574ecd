#pragma once

#include "OS/platform_probe.h"

// Asks the running system, unless a development build is told to stand in for another platform.
class SystemPlatformProbe final : public PlatformProbe {
public:
    QString system_identifier() const override;
    QString processor_name() const override;
    QString machine_type() const override;
    QString distribution_name() const override;

    // The NAME field of os-release data ("Ubuntu" from NAME="Ubuntu"); empty when absent.
    static QString os_release_name(const QByteArray &os_release);

private:
    // The real answers, one source file per kind of host.
    static QString native_system_identifier();
    static QString native_processor_name();
    static QString native_machine_type();
    static QString native_distribution_name();
};
