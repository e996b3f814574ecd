#include "OS/AbstractOS.h"

#include "utils/archive/archive_extractor.h"
#include "utils/files_naming.h"
#include "utils/install_error.h"
#include "utils/logger.h"
#include "utils/process_runner.h"
#include "utils/versioning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
    const QString archive_name = QLatin1String(files_naming::javafx_archive_name);
    const QString archive_path = installation_directory + QLatin1Char('/') + archive_name;
    const ArchiveExtractor archive(archive_path, ArchiveExtractor::Format::Zip);

    // The SDK sits under one top directory, named by the first entry; it becomes "javafx".
    const QString first_entry = archive.first_entry_name();
    const qsizetype last_slash = first_entry.lastIndexOf(QLatin1Char('/'));
    if (last_slash < 0 || QDir::cleanPath(first_entry.left(last_slash)) == QLatin1String("."))
        throw InstallError(QStringLiteral("Архив %1 не похож на JavaFX SDK: в нём нет общей папки.").arg(archive_name),
                           QStringLiteral("first entry: %1").arg(first_entry));

    // The archive is unpacked into a fresh folder of its own beside "javafx", so the folder that
    // becomes "javafx" is one this unpacking made: the first entry's name comes from the central
    // directory, the unpacked names from the entries themselves, and the two need not agree.
    // Whatever else the folder holds goes with it, and so does a half-done unpacking.
    QTemporaryDir unpacked(common_dir + QStringLiteral("/.javafx-unpacking-XXXXXX"));
    if (!unpacked.isValid())
        throw InstallError(QStringLiteral("Не удалось создать временную папку в %1.").arg(common_dir), unpacked.errorString());
    archive.extract_to(unpacked.path());

    const QString unpacked_root = QDir::cleanPath(unpacked.path());
    const QString top_dir = QDir::cleanPath(unpacked_root + QLatin1Char('/') + first_entry.left(last_slash));
    const QFileInfo top_info(top_dir);
    if (!top_dir.startsWith(unpacked_root + QLatin1Char('/')) || !top_info.isDir() || top_info.isSymLink())
        throw InstallError(QStringLiteral("Архив %1 повреждён: его оглавление не совпадает с содержимым. Скачайте его заново.").arg(archive_name),
                           QStringLiteral("first entry %1 names no folder the unpacking made").arg(first_entry));
    if (!QDir().rename(top_dir, javafx_dir))
        throw InstallError(QStringLiteral("Не удалось переименовать распакованную папку JavaFX."),
                           QStringLiteral("%1 -> %2").arg(top_dir, javafx_dir));
    if (!QFile::remove(archive_path))
        throw InstallError(QStringLiteral("Не удалось удалить архив %1.").arg(archive_path));
}
