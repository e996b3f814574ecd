/*
 * Turns the probe's system and processor names into a catalogue key; darwin also needs the
 * processor, and any other combination, darwin on another processor included, gives no value.
 */
#include "utils/define_platform.h"

#include "OS/system_platform_probe.h"

std::optional<QString> define_platform(const PlatformProbe &probe)
{
    const QString system = probe.system_identifier();
    if (system == u"win32" || system == u"linux")
        return system;
    if (system == u"darwin") {
        const QString processor = probe.processor_name();
        if (processor == u"i386")
            return QStringLiteral("darwin_i386");
        if (processor == u"arm")
            return QStringLiteral("darwin_arm");
    }
    return std::nullopt;
}

std::optional<QString> define_platform()
{
    return define_platform(SystemPlatformProbe{});
}
