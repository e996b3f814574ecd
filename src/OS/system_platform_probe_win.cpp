/*
 * Gives the native answers on Windows from fixed values, the environment and GetNativeSystemInfo.
 * The distribution name is always empty.
 */
#include "OS/system_platform_probe.h"

#include <QString>

#include <windows.h>

QString SystemPlatformProbe::native_system_identifier()
{
    return QStringLiteral("win32");
}

QString SystemPlatformProbe::native_processor_name()
{
    // The descriptive identifier ("Intel64 Family 6 Model 158 Stepping 10, GenuineIntel").
    return qEnvironmentVariable("PROCESSOR_IDENTIFIER");
}

QString SystemPlatformProbe::native_machine_type()
{
    SYSTEM_INFO info{};
    // This reports the native architecture, so a 32-bit process on 64-bit x86 Windows still gets
    // AMD64.
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return QStringLiteral("AMD64");
    case PROCESSOR_ARCHITECTURE_INTEL: return QStringLiteral("x86");
    case PROCESSOR_ARCHITECTURE_ARM64: return QStringLiteral("ARM64");
    case PROCESSOR_ARCHITECTURE_ARM: return QStringLiteral("ARM");
    // Any architecture not listed here is reported as "UNKNOWN".
    default: return QStringLiteral("UNKNOWN");
    }
}

QString SystemPlatformProbe::native_distribution_name()
{
    return {};
}
