#pragma once

#include <QString>

// Normalises a path as Windows reads it, by its text alone: "/" becomes "\", runs of separators
// collapse (but for the pair that opens a network path), "." components go, ".." removes the
// component before it, and a trailing separator goes unless it is a drive root. An empty path
// gives ".".
QString normalize_windows_path(const QString &path);
