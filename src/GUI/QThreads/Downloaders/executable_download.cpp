/*
 * Downloads the game client into the install directory as a DownloadWorker with divisor 11, so a
 * whole body yields trunc(100 / 11) = 9 as the last progress value. The uninstaller can be fetched
 * first into the same directory, with no progress reported. Both the client's file name and its
 * size address are looked up by the platform key, and an unknown key fails the job with a single
 * reason for the player. The target has no pinned SHA-256.
 */
#include "GUI/QThreads/Downloaders/executable_download.h"

#include "utils/download_URLs.h"
#include "utils/files_naming.h"
#include "utils/files_size.h"
#include "utils/install_error.h"

#include <QDir>

namespace {

// Only builds the error, and each caller throws it; the detail names the key that had no entry.
InstallError no_client(const QString &key)
{
    return InstallError(QStringLiteral("Для этого компьютера нет клиента игры, установка на нём невозможна."),
                        QStringLiteral("no client for platform key %1").arg(key));
}

} // namespace

ExecutableDownloader::ExecutableDownloader(QString url, QString install_path, QString defined_platform,
                                           bool need_win32_uninstaller)
    : DownloadWorker(std::move(url), 11), _install_path(std::move(install_path)),
      _defined_platform(std::move(defined_platform)), _need_win32_uninstaller(need_win32_uninstaller)
{
}

// Runs at the start of every attempt, so a retry fetches the uninstaller again and replaces the
// copy it left.
void ExecutableDownloader::before_download(const HttpClient &client)
{
    if (_need_win32_uninstaller)
        fetch_file(client, download_URLs::windows_uninstaller_url(),
                   QDir(_install_path).filePath(QString::fromLatin1(files_naming::uninstaller_name)));
}

DownloadWorker::Target ExecutableDownloader::target() const
{
    const std::optional<QString> name = files_naming::executable_naming.lookup(_defined_platform);
    if (!name)
        throw no_client(_defined_platform);
    return Target{QDir(_install_path).filePath(*name), std::nullopt};
}

// The size only sets progress values. A key missing from the size table fails the job even when
// the naming table knew it.
std::optional<qint64> ExecutableDownloader::probe_total_size(const HttpClient &client) const
{
    const std::optional<QString> size_url = download_URLs::executable_filesize_URLs.lookup(_defined_platform);
    if (!size_url)
        throw no_client(_defined_platform);
    return get_downloading_filesize_from_bus(*size_url, client);
}
