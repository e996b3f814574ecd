#pragma once

#include <QString>

// Writes one log line to standard output: no level, no time stamp. Safe from any thread; each
// line goes out whole.
void log_line(const QString &line);
