#pragma once

#include <QString>

// Writes one log line to standard output (no level, no time stamp) and, once start_log_file()
// has run, to ~/.orbhaven/installer.log too, so a player can send it to support. Safe from any
// thread; each line goes out whole, to both places under one lock, so both hold the same order.
void log_line(const QString &line);

// Sends this run's log to ~/.orbhaven/installer.log from its first line on: the file is opened
// only then (a run that logs nothing leaves no file), and the previous run's log is kept beside
// it as installer.previous.log. Only the installer's start-up calls it.
void start_log_file();
