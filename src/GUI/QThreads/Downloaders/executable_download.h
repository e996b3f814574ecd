#pragma once

#include "GUI/QThreads/Downloaders/download_worker.h"

// Downloads the game client for `defined_platform` into `install_path`, after the Windows
// uninstaller ("Uninstall.exe") when `need_win32_uninstaller` is set. Its total size comes from
// the storage service's size operation. Values 0 to 9.
class ExecutableDownloader final : public DownloadWorker {
    Q_OBJECT

public:
    ExecutableDownloader(QString url, QString install_path, QString defined_platform, bool need_win32_uninstaller = false);

private:
    void before_download(const HttpClient &client) override;
    Target target() const override;
    std::optional<qint64> probe_total_size(const HttpClient &client) const override;

    const QString _install_path;
    const QString _defined_platform;
    const bool _need_win32_uninstaller;
};
