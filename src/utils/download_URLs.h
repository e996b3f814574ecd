#pragma once

#include "utils/catalogue_table.h"
#include "utils/dev_overrides.h"

#include <QString>
#include <optional>

// Download addresses: a base address per endpoint (a build setting) followed by a fixed path.
namespace download_URLs {

using dev_overrides::Endpoint;

// The base address of an endpoint: scheme, host and optional port, without a trailing slash.
QString base_url(Endpoint endpoint);

// A table of paths on one endpoint, looked up by platform key into full addresses.
class UrlTable {
public:
    constexpr UrlTable(Endpoint endpoint, CatalogueTable paths) : _endpoint(endpoint), _paths(paths) {}

    std::optional<QString> lookup(QStringView key) const;
    constexpr Endpoint endpoint() const { return _endpoint; }
    constexpr const CatalogueTable &paths() const { return _paths; }

private:
    Endpoint _endpoint;
    CatalogueTable _paths;
};

extern const UrlTable java_download_URLs;
extern const UrlTable javaFX_download_URLs;
extern const UrlTable executable_file_URLs;
extern const UrlTable executable_filesize_URLs;

// The Windows uninstaller, on the uninstaller endpoint.
QString windows_uninstaller_url();
inline constexpr char windows_uninstaller_path[] = "/api/v1/storage/downloadFile/common/Uninstall.exe";

// Published SHA-256 of the JDK packages (lower-case hex), by platform key. The packages are run
// or unpacked as they come, so each is checked against its pin before anything uses it.
extern const CatalogueTable java_package_sha256;

} // namespace download_URLs
