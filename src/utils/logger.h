#pragma once

#include <QString>

// Writes one log line to standard output (no level, no time stamp) and, once start_log_file()
// has run, to ~/.orbhaven/installer.log too, so a player can send it to support. Safe from any
// thread; each line goes out whole.
void log_line(const QString &line);

// Starts ~/.orbhaven/installer.log afresh for this run. Only the installer's start-up calls it.
void start_log_file();
