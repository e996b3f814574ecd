// The resources the installer's executable carries, linked into this program from the same
// resource script: the manifest and the icon.

#include "check.h"
#include "fixtures.h"

#include <set>
#include <string>

namespace {

// Looks the resource up in this program's own module, since a null module stands for the
// executable that started the process. The bytes are copied into a string sized by SizeofResource,
// so they stay valid apart from the loaded image.
std::string resource_bytes(const wchar_t *name, const wchar_t *type)
{
    const HRSRC found = FindResourceW(nullptr, name, type);
    CHECK(found != nullptr);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    CHECK(loaded != nullptr);
    const char *bytes = static_cast<const char *>(LockResource(loaded));
    CHECK(bytes != nullptr);
    return std::string(bytes, SizeofResource(nullptr, found));
}

} // namespace

void add_resource_cases(TestRun &run)
{
    run.run("the manifest asks for administrator rights, per-monitor DPI awareness and names the systems", [] {
        // The manifest is found by numeric name and type. Each expected fragment is a plain
        // substring search, so its spacing and the order of its attributes must match the manifest
        // text exactly.
        const std::string manifest = resource_bytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        for (const char *expected : {R"(<requestedExecutionLevel level="requireAdministrator")",
                                     ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>",
                                     R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"})
            CHECK(manifest.find(expected) != std::string::npos);
    });

    run.run("the icon resource holds the sizes the shell asks for and loads", [] {
        const std::string group = resource_bytes(L"IDI_ICON1", MAKEINTRESOURCEW(14));
        // A header of three 16-bit fields, then 14 bytes per image starting with its width
        // (0 standing for 256).
        CHECK(group.size() >= 6);
        // The image count is the third 16-bit field, little-endian in bytes 4 and 5. With 4 images
        // the group must be 6 + 14 * 4 = 62 bytes.
        const unsigned count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
        CHECK_EQUAL(group.size(), 6 + 14 * std::size_t(count));
        std::set<unsigned> widths;
        for (unsigned index = 0; index < count; ++index) {
            const unsigned width = static_cast<unsigned char>(group[6 + 14 * index]);
            // A stored width of 0 is taken as 256.
            widths.insert(width == 0 ? 256 : width);
        }
        // Each of the four sizes must be present, and other sizes may appear as well.
        for (const unsigned size : {16u, 32u, 48u, 256u})
            CHECK(widths.count(size) == 1);
        // Asking the system to load a 32 by 32 icon shows that the group and its images actually
        // load; the icon is destroyed straight after.
        const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, 32, 32, 0);
        CHECK(icon != nullptr);
        DestroyIcon(static_cast<HICON>(icon));
    });
}
