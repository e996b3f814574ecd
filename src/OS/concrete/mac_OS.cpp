/*
 * Carries out the macOS steps of the installation. It installs the Temurin JDK from a downloaded
 * tar.gz into the home folder and records JAVA_HOME in the shell's start-up file, and it attaches,
 * opens and detaches the client's disk image with hdiutil and open. The helpers in the anonymous
 * namespace move a file across file systems, append a line to a text file and run an outside tool.
 * They turn every failure into an InstallError that pairs a Russian message for the player with
 * the technical detail.
 */
#include "OS/concrete/mac_OS.h"

#include "utils/archive/archive_extractor.h"
#include "utils/dev_overrides.h"
#include "utils/install_error.h"
#include "utils/process_runner.h"
#include "utils/versioning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

QString from_error(const std::error_code &error)
{
    return QString::fromStdString(error.message());
}

// Moves `from` over `to`. A rename cannot cross file systems ("/tmp" is often one of its own),
// so the file is then copied and the original deleted.
void move_file(const fs::path &from, const fs::path &to)
{
    // The error_code overloads keep filesystem calls from throwing filesystem_error, so every
    // failure here ends at the single InstallError below.
    std::error_code error;
    fs::rename(from, to, error);
    if (error == std::errc::cross_device_link) {
        error.clear();
        // The source is removed only after the copy succeeded; a failed removal also sets `error`
        // and reaches the throw below.
        if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, error))
            fs::remove(from, error);
    }
    if (error)
        throw InstallError(QStringLiteral("Не удалось перенести пакет Java в %1.").arg(QFileInfo(to).filePath()),
                           QFileInfo(from).filePath() + QStringLiteral(": ") + from_error(error));
}

// Adds `line` at the end of the text file `path`, on a line of its own.
void append_line(const QString &path, const QByteArray &line)
{
    QFile file(path);
    QByteArray text;
    // A missing or empty file needs no separating newline, so it is not opened for reading.
    if (file.exists() && file.size() > 0) {
        if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 1))
            throw InstallError(QStringLiteral("Не удалось прочитать файл %1.").arg(path), file.errorString());
        // Only the last byte is read: a file ending in "alias x=y" without a newline gets one
        // before the new line, so the two do not join.
        if (file.read(1) != "\n")
            text += '\n';
        file.close();
    }
    text += line;
    // Opening in append mode creates the file when it is absent; a short write or a failed flush
    // counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size() || !file.flush())
        throw InstallError(QStringLiteral("Не удалось записать JAVA_HOME в файл %1.").arg(path), file.errorString());
}

void run_tool(const QString &program, const QStringList &arguments, const QString &reason)
{
    const ProcessRunner tool(program, arguments, ProcessRunner::Output::ErrorsOnly);
    const ProcessRunner::Result result = tool.run();
    // Any result that is not a success becomes an InstallError whose detail names the full command
    // line and the runner's problem text.
    if (!result.succeeded())
        throw InstallError(reason, QStringLiteral("%1: %2").arg(tool.command_line(), result.problem));
}

} // namespace

MacOS::MacOS(QString os_name) : UnixOS(std::move(os_name)) {}

QString MacOS::startup_file_name(const QString &shell)
{
    // Matched by substring, zsh first: "/bin/zsh" gives ".zshrc", "/usr/local/bin/bash" gives
    // ".bashrc", and an empty SHELL or "/bin/fish" gives ".profile".
    if (shell.contains(QLatin1String("zsh")))
        return QStringLiteral(".zshrc");
    if (shell.contains(QLatin1String("bash")))
        return QStringLiteral(".bashrc");
    return QStringLiteral(".profile");
}

void MacOS::install_java_21(const QString &path)
{
    const QString home = QDir::homePath();
    const QString jdk_dir = home + QStringLiteral("/Java21-Temurin");
    const fs::path jdk_dir_path = QFileInfo(jdk_dir).filesystemFilePath();
    const QString package = jdk_dir + QStringLiteral("/java-21.tar.gz");
    const fs::path package_path = QFileInfo(package).filesystemFilePath();
    const fs::path download_path = QFileInfo(path).filesystemFilePath();

    // Anything else of the folder's name (a file, a link) stops the installation instead of
    // being deleted or followed.
    std::error_code error;
    // symlink_status does not follow links, so a link to a directory counts as "not a folder" and
    // stops the step.
    const fs::file_status status = fs::symlink_status(jdk_dir_path, error);
    if (fs::exists(status) && !fs::is_directory(status))
        throw InstallError(QStringLiteral("%1 существует, но это не папка. Удалите или переименуйте его.").arg(jdk_dir));
    // Whatever the status call left in `error` is cleared, so only the directory operations below
    // can stop the preparation.
    error.clear();

    // The folder is rebuilt around the package. A fresh download replaces everything in it; when
    // an earlier attempt of this step has already moved the package in and then failed (a full
    // disk, a start-up file that could not be written), the step goes on from that package.
    const bool downloaded = fs::exists(fs::symlink_status(download_path, error));
    // First run: the download exists, so moved_before is false and the folder is wiped, recreated
    // and the package moved in. A retry after a failed unpack: `path` is gone and the package is
    // in the folder, so everything but the package is removed.
    const bool moved_before = !downloaded && fs::is_regular_file(fs::symlink_status(package_path, error));
    error.clear();
    if (moved_before) {
        std::vector<fs::path> left_over;
        // Entries are collected first and removed afterwards, so the loop never changes the
        // directory it is walking; it stops at the first iteration error.
        for (fs::directory_iterator entry(jdk_dir_path, error), end; !error && entry != end; entry.increment(error)) {
            if (entry->path().filename() != package_path.filename())
                left_over.push_back(entry->path());
        }
        for (const fs::path &entry : left_over) {
            if (!error)
                fs::remove_all(entry, error);
        }
    } else {
        // `status` was read before any change; only a real directory is removed, and a missing one
        // is simply created.
        if (fs::is_directory(status))
            fs::remove_all(jdk_dir_path, error);
        if (!error)
            fs::create_directories(jdk_dir_path, error);
    }
    if (error)
        throw InstallError(QStringLiteral("Не удалось подготовить папку %1.").arg(jdk_dir), from_error(error));

    if (!moved_before)
        move_file(download_path, package_path);
    // Unpacking runs on both paths, so a retry gets a complete tree beside the package.
    ArchiveExtractor(package, ArchiveExtractor::Format::GzipTar).extract_to(jdk_dir);

    // JAVA_HOME points at Contents/Home inside the unpacked JDK bundle, whose folder name comes
    // from versioning.
    const QString java_home = QStringList{jdk_dir, QLatin1String(versioning::untared_jdk_name),
                                          QStringLiteral("Contents"), QStringLiteral("Home")}
                                  .join(QLatin1Char('/'));
    // The export text ends with its own newline, and append_line puts one before it when the
    // file's last line lacks one.
    append_line(home + QLatin1Char('/') + startup_file_name(qEnvironmentVariable("SHELL")),
                QStringLiteral("export JAVA_HOME=%1\n").arg(java_home).toUtf8());
}

void MacOS::detach_volume()
{
    // When the mount point is not a directory nothing is run; otherwise hdiutil would be asked to
    // detach a path that is not there, and its failure would throw.
    if (QFileInfo(mount_point()).isDir())
        run_tool(QStringLiteral("hdiutil"), {QStringLiteral("detach"), mount_point() + QLatin1Char('/')},
                 QStringLiteral("Не удалось отключить образ диска OrbHaven."));
}

void MacOS::attach_dmg(const QString &filename)
{
    const QString mount_argument = mount_point() + QLatin1Char('/');
    const QString reason = QStringLiteral("Не удалось подключить образ диска OrbHaven.");
    // An image still mounted from an earlier attempt is detached first; if that fails, the throw
    // comes before anything is attached.
    detach_volume();
    run_tool(QStringLiteral("hdiutil"),
             {QStringLiteral("attach"), download_folder() + QLatin1Char('/') + filename},
             reason);
    // open shows the mounted volume in Finder so the player can drag the application out of it.
    run_tool(QStringLiteral("open"), {mount_argument}, QStringLiteral("Не удалось открыть образ диска OrbHaven в Finder."));
}

QString MacOS::mount_point()
{
    return dev_overrides::system_path(QStringLiteral("/Volumes/OrbHaven"));
}

QString MacOS::application_path()
{
    return dev_overrides::system_path(QStringLiteral("/Applications/OrbHaven.app"));
}

void MacOS::launch_game(const QString &install_path)
{
    if (!QFileInfo(install_path).isDir())
        return;
    ProcessRunner open(QStringLiteral("open"), {install_path}, ProcessRunner::Output::ErrorsOnly);
    // A new session keeps the started client apart from the installer's terminal and its signals.
    const ProcessRunner::Result result = open.in_new_session().run();
    if (!result.succeeded())
        throw InstallError(QStringLiteral("Не удалось запустить игру."),
                           QStringLiteral("%1: %2").arg(open.command_line(), result.problem));
}
