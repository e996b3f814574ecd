/*
 * Gives the local file names that downloads are saved under, keyed by platform. The non-Windows
 * keys share one Java archive name, and the client table has no Linux key, so that lookup finds
 * nothing.
 */
#include "utils/files_naming.h"

#include <array>

namespace files_naming {

namespace {

constexpr std::array java_naming_entries{
    CatalogueEntry{"win32", "java-21.msi"},
    CatalogueEntry{"linux", "java-21.tar.gz"},
    CatalogueEntry{"darwin_i386", "java-21.tar.gz"},
    CatalogueEntry{"darwin_arm", "java-21.tar.gz"},
};

// There is no Linux client.
constexpr std::array executable_naming_entries{
    CatalogueEntry{"win32", "OrbHaven.exe"},
    CatalogueEntry{"darwin_i386", "OrbHaven-i386.dmg"},
    CatalogueEntry{"darwin_arm", "OrbHaven-arm.dmg"},
};

} // namespace

const CatalogueTable java_naming{java_naming_entries};
const CatalogueTable executable_naming{executable_naming_entries};

} // namespace files_naming
