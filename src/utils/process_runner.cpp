/*
 * Runs one program to its end with a blocking QProcess: standard input comes from the null device,
 * the output channels follow the Output setting, and on Unix a child-process hook runs between
 * fork and exec to start a new session and join standard error to standard output. run() then
 * waits without a time limit and fills Result from the start, the crash state and the exit code.
 * in_new_session() must be called before run() to take effect.
 */
#include "utils/process_runner.h"

#include <QProcess>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

ProcessRunner::ProcessRunner(QString program, QStringList arguments, Output output)
    : _program(std::move(program)), _arguments(std::move(arguments)), _output(output)
{
}

ProcessRunner &ProcessRunner::in_new_session()
{
    _new_session = true;
    return *this;
}

QString ProcessRunner::command_line() const
{
    QStringList words{_program};
    words += _arguments;
    return words.join(QLatin1Char(' '));
}

ProcessRunner::Result ProcessRunner::run() const
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    switch (_output) {
    case Output::Captured:
        process.setProcessChannelMode(QProcess::MergedChannels);
        break;
    case Output::ErrorsOnly:
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        break;
    case Output::IntoStdout:
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        break;
    }
#ifndef Q_OS_WIN
    // Runs in the child between fork and exec: only async-signal-safe calls.
    const bool new_session = _new_session;
    // Both settings are copied into plain bools, so the lambda captures values and never touches
    // this object from the child.
    const bool errors_into_stdout = _output == Output::IntoStdout;
    process.setChildProcessModifier([new_session, errors_into_stdout] {
        if (new_session)
            ::setsid();
        // ForwardedChannels alone would send the child's standard error to the installer's
        // standard error; dup2 points it at the child's standard output, so IntoStdout puts both
        // on the installer's standard output.
        if (errors_into_stdout)
            ::dup2(STDOUT_FILENO, STDERR_FILENO);
    });
#endif

    Result result;
    process.start(_program, _arguments);
    // On a start failure started stays false and problem holds Qt's reason.
    if (!process.waitForStarted(-1)) {
        result.problem = process.errorString();
        return result;
    }
    result.started = true;
    process.waitForFinished(-1);
    // The merged output is read only after the program has finished.
    if (_output == Output::Captured)
        result.output = process.readAll();
    // A crash leaves exit_code at 0, so succeeded() depends on crashed for this case.
    if (process.exitStatus() == QProcess::CrashExit) {
        result.crashed = true;
        result.problem = QStringLiteral("завершилась аварийно");
    } else {
        result.exit_code = process.exitCode();
        if (result.exit_code != 0)
            result.problem = QStringLiteral("завершилась с кодом %1").arg(result.exit_code);
    }
    return result;
}
