#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Runs this test program again as a child with `extra` added to its environment (the child's
// main() tells the mode by it) and waits for its end, so a test can see an exit status and the
// output of code that ends the process.
struct ChildRun {
    bool finished = false;
    int exit_code = -1;
    QByteArray output;

    static ChildRun of_this_program(const QProcessEnvironment &extra)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        ChildRun run;
        run.finished = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit;
        run.exit_code = child.exitCode();
        run.output = child.readAllStandardOutput();
        return run;
    }
};
