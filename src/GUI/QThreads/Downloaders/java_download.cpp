/*
 * Downloads the Java package into the install directory with divisor 4, so progress values run
 * from 0 to trunc(100 / 4) = 25. The file name comes from the platform key, and the job fails when
 * there is no key or no name for it.
 */
#include "GUI/QThreads/Downloaders/java_download.h"

#include "utils/define_platform.h"
#include "utils/dev_overrides.h"
#include "utils/download_URLs.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"

#include <QDir>

JavaDownloader::JavaDownloader(QString url, QString install_path)
    : DownloadWorker(std::move(url), 4), _install_path(std::move(install_path))
{
}

DownloadWorker::Target JavaDownloader::target() const
{
    const std::optional<QString> key = define_platform();
    // With no key, the naming table is never consulted.
    const std::optional<QString> name = key ? files_naming::java_naming.lookup(*key) : std::nullopt;
    if (!name)
        throw InstallError(QStringLiteral("Для этого компьютера нет подходящего пакета Java, установка на нём невозможна."),
                           QStringLiteral("no JDK package for platform key %1").arg(key.value_or(QStringLiteral("(none)"))));
    Target target{QDir(_install_path).filePath(*name), std::nullopt};
    // When a hash is set, the download compares the body's SHA-256 with it before keeping the
    // file.
    if (dev_overrides::pinned_sha256_enabled())
        target.sha256 = download_URLs::java_package_sha256.lookup(*key);
    return target;
}
