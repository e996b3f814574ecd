#pragma once

#include "OS/AbstractOS.h"
#include "utils/dev_overrides.h"

// The common base of the macOS and Linux operations; it adds no operation of its own.
class UnixOS : public AbstractOS {
public:
    using AbstractOS::AbstractOS;

    // Where the downloads of a macOS or Linux installation go, and where the disk image is
    // mounted from: "/tmp".
    static QString download_folder() { return dev_overrides::system_path(QStringLiteral("/tmp")); }
};
