#pragma once

#include "GUI/QThreads/Downloaders/download_worker.h"

// Downloads the JavaFX SDK archive into "openjfx.zip" in `installation_directory`. Values 0 to 20.
class JavaFXDownloader final : public DownloadWorker {
    Q_OBJECT

public:
    JavaFXDownloader(QString url, QString installation_directory);

private:
    Target target() const override;

    const QString _installation_directory;
};
