#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts a program and waits until it has ended. The program is a name looked up on the search
// path or a path. The child reads nothing from the installer's standard input.
class ProcessRunner {
public:
    // Where the child's output goes.
    enum class Output {
        // Standard error joined to standard output, both captured into Result::output.
        Captured,
        // Standard output captured and thrown away; standard error goes to the installer's own.
        ErrorsOnly,
        // Both go to the installer's standard output.
        IntoStdout,
    };

    struct Result {
        bool started = false;
        bool crashed = false;
        int exit_code = 0;
        QByteArray output;
        // Why the program could not be started, or how it ended badly; empty on a clean end.
        QString problem;

        bool succeeded() const { return started && !crashed && exit_code == 0; }
    };

    ProcessRunner(QString program, QStringList arguments, Output output);

    // Runs the child in a session of its own, detached from the installer's terminal (Unix).
    ProcessRunner &in_new_session();

    Result run() const;

    // The command as a log line shows it.
    QString command_line() const;

private:
    QString _program;
    QStringList _arguments;
    Output _output;
    bool _new_session = false;
};
