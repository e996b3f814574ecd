#pragma once

#include "utils/catalogue_table.h"

// Local file names of the downloads, by platform key.
namespace files_naming {

extern const CatalogueTable java_naming;
extern const CatalogueTable executable_naming;

// Names fixed by the download workers themselves.
inline constexpr char javafx_archive_name[] = "openjfx.zip";
inline constexpr char uninstaller_name[] = "Uninstall.exe";

} // namespace files_naming
