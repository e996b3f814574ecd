#pragma once

#include "OS/AbstractOS.h"

// The common base of the macOS and Linux operations; it adds nothing of its own.
class UnixOS : public AbstractOS {
public:
    using AbstractOS::AbstractOS;
};
