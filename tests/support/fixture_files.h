#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

// Small functions that build the files a test works on and look at what is left afterwards.
namespace fixture_files {

// Writes `content` to `path`, creating the folders above it; false when that fails.
inline bool write(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Runs a tool of the system (tar, zip) in `directory`; its exit status, or -1 when it fails to
// start or crashes.
inline int run(const QString &program, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Every path below `root`, relative and sorted, links listed but not followed; the subtree
// `skipped` (relative) is left out.
inline QStringList tree(const QString &root, const QString &skipped = {})
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (skipped.isEmpty() || (relative != skipped && !relative.startsWith(skipped + QLatin1Char('/'))))
            paths << relative;
    }
    paths.sort();
    return paths;
}

} // namespace fixture_files
