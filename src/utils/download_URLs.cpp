/*
 * Maps platform keys to download addresses and to pinned package digests. Each UrlTable pairs a
 * catalogue of paths with an endpoint: lookup finds the key's path, then prefixes that endpoint's
 * base address. The base comes from a developer override when one is set, otherwise from a
 * build-time macro.
 */
#include "utils/download_URLs.h"

#include <array>

#ifndef ORBHAVEN_JAVA_BASE_URL
#error "ORBHAVEN_JAVA_BASE_URL must be set by the build"
#endif

namespace download_URLs {

namespace {

// These keys are shared by every table here; a key missing from a table makes its lookup give no
// value.
constexpr std::array java_paths{
    CatalogueEntry{"win32", "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/OpenJDK21U-jdk_x64_windows_hotspot_21.0.1_12.msi"},
    CatalogueEntry{"linux", "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/OpenJDK21U-jdk_x64_linux_hotspot_21.0.1_12.tar.gz"},
    CatalogueEntry{"darwin_i386", "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/OpenJDK21U-jdk_x64_mac_hotspot_21.0.1_12.tar.gz"},
    CatalogueEntry{"darwin_arm", "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/OpenJDK21U-jdk_aarch64_mac_hotspot_21.0.1_12.tar.gz"},
};

constexpr std::array javafx_paths{
    CatalogueEntry{"win32", "/openjfx/21.0.1/openjfx-21.0.1_windows-x64_bin-sdk.zip"},
    CatalogueEntry{"linux", "/openjfx/21.0.1/openjfx-21.0.1_linux-x64_bin-sdk.zip"},
    CatalogueEntry{"darwin_i386", "/openjfx/21.0.1/openjfx-21.0.1_osx-x64_bin-sdk.zip"},
    CatalogueEntry{"darwin_arm", "/openjfx/21.0.1/openjfx-21.0.1_osx-aarch64_bin-sdk.zip"},
};

// There is no Linux client.
constexpr std::array executable_paths{
    CatalogueEntry{"win32", "/api/v1/storage/downloadFile/common/OrbHaven.exe"},
    CatalogueEntry{"darwin_i386", "/api/v1/storage/downloadFile/common/OrbHaven-i386.dmg"},
    CatalogueEntry{"darwin_arm", "/api/v1/storage/downloadFile/common/OrbHaven-arm.dmg"},
};

constexpr std::array executable_size_paths{
    CatalogueEntry{"win32", "/api/v1/storage/getSize/common/OrbHaven.exe"},
    CatalogueEntry{"darwin_i386", "/api/v1/storage/getSize/common/OrbHaven-i386.dmg"},
    CatalogueEntry{"darwin_arm", "/api/v1/storage/getSize/common/OrbHaven-arm.dmg"},
};

constexpr std::array java_sha256_entries{
    CatalogueEntry{"win32", "62e12510b0097bd784b14b035013a32c65e7da334220c3ddfcc90d87440d240c"},
    CatalogueEntry{"linux", "1a6fa8abda4c5caed915cfbeeb176e7fbd12eb6b222f26e290ee45808b529aa1"},
    CatalogueEntry{"darwin_i386", "35f3cbc86d7ff0a01facefd741d5cfb675867e0a5ec137f62ba071d2511a45c9"},
    CatalogueEntry{"darwin_arm", "0d29257c9bcb5f20f5c4643ef9437f36b10376863eddaf6248d09093796c6b30"},
};

QString built_in_base_url(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::Java: return QStringLiteral(ORBHAVEN_JAVA_BASE_URL);
    case Endpoint::JavaFX: return QStringLiteral(ORBHAVEN_JAVAFX_BASE_URL);
    case Endpoint::Storage: return QStringLiteral(ORBHAVEN_STORAGE_BASE_URL);
    case Endpoint::Uninstaller: return QStringLiteral(ORBHAVEN_UNINSTALLER_BASE_URL);
    }
    // Reached only for a value outside the four endpoints above; the empty string then becomes the
    // base.
    return {};
}

// Base and path meet with exactly one slash: paths begin with "/", and a base given with a
// trailing slash loses it.
QString join(QString base, const QString &path)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.append(path);
}

} // namespace

QString base_url(Endpoint endpoint)
{
    // An override that gives a value wins over the built-in address.
    return dev_overrides::base_url(endpoint).value_or(built_in_base_url(endpoint));
}

std::optional<QString> UrlTable::lookup(QStringView key) const
{
    const std::optional<QString> path = _paths.lookup(key);
    if (!path)
        return std::nullopt;
    // The base is read at each lookup, not when the table is built, so an override counts for
    // every address. An unknown key returns earlier, before any base is read.
    return join(download_URLs::base_url(_endpoint), *path);
}

// The file table and the size table both use the storage endpoint; only their path catalogues
// differ.
const UrlTable java_download_URLs{Endpoint::Java, CatalogueTable{java_paths}};
const UrlTable javaFX_download_URLs{Endpoint::JavaFX, CatalogueTable{javafx_paths}};
const UrlTable executable_file_URLs{Endpoint::Storage, CatalogueTable{executable_paths}};
const UrlTable executable_filesize_URLs{Endpoint::Storage, CatalogueTable{executable_size_paths}};
// Hex digests, not addresses, so they are looked up with no base in front.
const CatalogueTable java_package_sha256{java_sha256_entries};

QString windows_uninstaller_url()
{
    return join(download_URLs::base_url(Endpoint::Uninstaller), QString::fromLatin1(windows_uninstaller_path));
}

} // namespace download_URLs
