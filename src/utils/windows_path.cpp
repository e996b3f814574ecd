/*
 * Normalizes a Windows path by its text alone, without looking at the file system. Slashes become
 * backslashes. A drive or network-share prefix is split off, and a root is reduced to one
 * backslash. Runs of separators and "." are dropped, and ".." removes the component before it.
 */
#include "utils/windows_path.h"

#include <QStringList>

namespace {

const QChar separator = QLatin1Char('\\');

// Splits "C:" or a network share "\\server\share" off the front of a path with "\" separators.
std::pair<QString, QString> split_drive(const QString &path)
{
    // "C:foo" keeps the prefix "C:" with no root, so it stays relative to that drive.
    if (path.size() >= 2 && path[1] == QLatin1Char(':'))
        return {path.left(2), path.mid(2)};
    // Exactly two leading backslashes start a share; with a third backslash the path falls through
    // as rooted.
    if (path.startsWith(QStringLiteral("\\\\")) && path.size() > 2 && path[2] != separator) {
        const qsizetype server_end = path.indexOf(separator, 2);
        // "\\server" with no share: the whole path becomes the prefix.
        if (server_end < 0)
            return {path, QString()};
        const qsizetype share_end = path.indexOf(separator, server_end + 1);
        if (share_end < 0)
            return {path, QString()};
        // For example, "\\srv\share\a" gives the prefix "\\srv\share" and the rest "\a".
        return {path.left(share_end), path.mid(share_end)};
    }
    return {QString(), path};
}

} // namespace

QString normalize_windows_path(const QString &path)
{
    QString text = path;
    text.replace(QLatin1Char('/'), separator);
    auto [prefix, rest] = split_drive(text);

    if (rest.startsWith(separator)) {
        prefix += separator;
        while (rest.startsWith(separator))
            rest.remove(0, 1);
    }

    QStringList components;
    for (const QString &component : rest.split(separator)) {
        if (component.isEmpty() || component == u".")
            continue;
        if (component == u"..") {
            // On a relative path, leading ".." components are kept: "a\..\..\b" becomes "..\b".
            if (!components.isEmpty() && components.last() != u"..") {
                components.removeLast();
                continue;
            }
            // On a rooted path, ".." at the root is dropped: "C:\.." becomes "C:\".
            if (prefix.endsWith(separator))
                continue; // nothing lies above a root
        }
        components << component;
    }
    // An empty path, or one such as "a\..", gives ".".
    if (prefix.isEmpty() && components.isEmpty())
        return QStringLiteral(".");
    return prefix + components.join(separator);
}
