#include "OS/AbstractOS.h"

#include "utils/archive_extractor.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/process_runner.h"
#include "utils/versioning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <filesystem>

AbstractOS::AbstractOS(QString os_name) : _os_name(std::move(os_name))
{
    log_line(_os_name + QStringLiteral(" defined like operating system"));
}

AbstractOS::~AbstractOS() = default;

bool AbstractOS::check_java_available()
{
    // A new session keeps the runtime away from the installer's terminal and its signals.
    ProcessRunner java(QStringLiteral("java"), {QStringLiteral("-version")}, ProcessRunner::Output::Captured);
    const ProcessRunner::Result result = java.in_new_session().run();
    if (!result.started)
        return false;
    if (!result.succeeded()) {
        log_line(QStringLiteral("Команда «%1» %2").arg(java.command_line(), result.problem));
        return false;
    }
    return result.output.contains(QByteArray("Temurin-") + versioning::java_version_minor);
}

void AbstractOS::create_common_dirs()
{
    log_line(QStringLiteral("Создаю рабочую директорию..."));
    if (!QDir().mkpath(get_common_dir_path()))
        throw InstallError(QStringLiteral("Не удалось создать рабочую директорию %1.").arg(get_common_dir_path()));
    QThread::msleep(100);
}

QString AbstractOS::get_common_dir_path()
{
    return QDir::homePath() + QStringLiteral("/.orbhaven/v2");
}

void AbstractOS::install_openjfx(const QString &installation_directory)
{
    create_common_dirs();
    const QString common_dir = get_common_dir_path();
    const QString javafx_dir = common_dir + QStringLiteral("/javafx");
    // Only a real directory is cleared; a link of that name is left to fail the rename below
    // rather than have its target's contents deleted.
    if (QFileInfo(javafx_dir).isDir() && !QFileInfo(javafx_dir).isSymLink() && !QDir(javafx_dir).removeRecursively())
        throw InstallError(QStringLiteral("Не удалось удалить старую копию JavaFX в %1.").arg(javafx_dir));

    log_line(QStringLiteral("Распаковываю JavaFX"));
    const QString archive_path = installation_directory + QLatin1Char('/') + QLatin1String(files_naming::javafx_archive_name);
    const ArchiveExtractor archive(archive_path, ArchiveExtractor::Format::Zip);

    // The SDK sits under one top directory, named by the first entry; it becomes "javafx".
    const QString first_entry = archive.first_entry_name();
    const QString top_dir = QDir::cleanPath(common_dir + QLatin1Char('/') + first_entry.left(first_entry.lastIndexOf(QLatin1Char('/'))));
    if (first_entry.lastIndexOf(QLatin1Char('/')) < 0 || top_dir == QDir::cleanPath(common_dir))
        throw InstallError(QStringLiteral("Архив %1 не похож на JavaFX SDK: в нём нет общей папки.").arg(QLatin1String(files_naming::javafx_archive_name)),
                           QStringLiteral("first entry: %1").arg(first_entry));

    archive.extract_to(common_dir);

    if (top_dir != QDir::cleanPath(javafx_dir) && !QDir().rename(top_dir, javafx_dir))
        throw InstallError(QStringLiteral("Не удалось переименовать распакованную папку JavaFX."),
                           QStringLiteral("%1 -> %2").arg(top_dir, javafx_dir));
    if (!QFile::remove(archive_path))
        throw InstallError(QStringLiteral("Не удалось удалить архив %1.").arg(archive_path));
}
