#pragma once

// The two installations that the registry tests write one after the other, natively under Wine
// and with the simulated backend: the registries they leave behind must be the same. Each
// directory holds the files listed, so the Uninstall entry's size is known.

#include <cstddef>
#include <cstdint>

struct InstalledFile {
    const wchar_t *relative_path; // below the installation directory, Windows separators
    std::size_t size;
};

struct Installation {
    const wchar_t *path;
    InstalledFile files[3];
    std::uint32_t size_kib; // the sum of the sizes in KiB, fraction dropped
};

inline constexpr Installation registry_sequence[] = {
    {LR"(C:\Program Files\OrbHaven)",
     {{L"OrbHaven.exe", 3000}, {L"Uninstall.exe", 2500}, {LR"(runtime\lib.bin)", 700}},
     6},
    {LR"(C:\Games\Orb Haven)",
     {{L"OrbHaven.exe", 5000}, {L"Uninstall.exe", 1000}, {LR"(runtime\lib.bin)", 2192}},
     8},
};
