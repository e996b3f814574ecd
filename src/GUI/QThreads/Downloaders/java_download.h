#pragma once

#include "GUI/QThreads/Downloaders/download_worker.h"

// Downloads the JDK package of this machine into `install_path`, named after the platform key it
// works out itself, and checks it against the package's pinned SHA-256. Values 0 to 25.
class JavaDownloader final : public DownloadWorker {
    Q_OBJECT

public:
    JavaDownloader(QString url, QString install_path);

private:
    Target target() const override;

    const QString _install_path;
};
