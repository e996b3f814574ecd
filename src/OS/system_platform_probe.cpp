#include "OS/system_platform_probe.h"

#include "utils/dev_overrides.h"

#include <QByteArrayList>

using dev_overrides::PlatformValue;

QString SystemPlatformProbe::system_identifier() const
{
    // Unlike the three members below, value_or takes an already computed argument, so the native
    // identifier is computed even when an override exists.
    return dev_overrides::platform_value(PlatformValue::System).value_or(native_system_identifier());
}

QString SystemPlatformProbe::processor_name() const
{
    if (auto value = dev_overrides::platform_value(PlatformValue::Processor))
        return *value;
    return native_processor_name();
}

QString SystemPlatformProbe::machine_type() const
{
    if (auto value = dev_overrides::platform_value(PlatformValue::Machine))
        return *value;
    return native_machine_type();
}

QString SystemPlatformProbe::distribution_name() const
{
    if (auto value = dev_overrides::platform_value(PlatformValue::Distribution))
        return *value;
    return native_distribution_name();
}

// Takes the first line that starts with NAME= after trimming, so PRETTY_NAME= lines never match;
// no such line gives an empty string.
QString SystemPlatformProbe::os_release_name(const QByteArray &os_release)
{
    for (QByteArray line : os_release.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith("NAME="))
            continue;
        QByteArray value = line.mid(5);
        // Only a matching pair of outer quotes is stripped: NAME='Arch Linux' gives Arch Linux,
        // while NAME="x' is kept as "x'.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}
