/*
 * Gives the JavaFX download worker a fixed archive name inside the chosen directory as its
 * destination.
 */
#include "GUI/QThreads/Downloaders/javafx_download.h"

#include "utils/files_naming.h"

#include <QDir>

JavaFXDownloader::JavaFXDownloader(QString url, QString installation_directory)
    : DownloadWorker(std::move(url), 5), _installation_directory(std::move(installation_directory))
{
}

DownloadWorker::Target JavaFXDownloader::target() const
{
    // The name comes from files_naming; the second Target field is left empty.
    return Target{QDir(_installation_directory).filePath(QString::fromLatin1(files_naming::javafx_archive_name)), std::nullopt};
}
