#pragma once

#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Programs that stand in for the system's (java, hdiutil, open, msiexec): small shell scripts in
// a directory put at the front of the search path. Every stub first records its name and its
// arguments, one call per line, fields separated by tabs, then runs its body.
class StubPrograms {
public:
    // `keep_system_path`: false leaves only the stubs on the search path, so a program without a
    // stub cannot be found.
    explicit StubPrograms(bool keep_system_path = true)
    {
        QVERIFY(_dir.isValid());
        const QByteArray system_path = keep_system_path ? QByteArray(":") + qgetenv("PATH") : QByteArray();
        _env.set("PATH", QFile::encodeName(bin()) + system_path);
    }

    QString bin() const { return _dir.filePath(QStringLiteral("bin")); }
    QString log_file() const { return _dir.filePath(QStringLiteral("calls.log")); }

    // Writes the stub `name`; `body` is shell code run after the call is recorded. The shell
    // itself is named by its absolute path, so the stub runs with nothing else on the path.
    void add(const QString &name, const QByteArray &body = {}) const { write_script(bin() + QLatin1Char('/') + name, body); }

    // The same stub at any path (a client executable in an installation directory).
    void write_script(const QString &path, const QByteArray &body) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n{ printf '%s' \"" + QFileInfo(path).fileName().toUtf8() + "\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> '"
                     + QFile::encodeName(log_file()) + "'\n" + body + "\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup));
    }

    // Every recorded call, in order: the program's name, then its arguments.
    QList<QStringList> calls() const
    {
        QList<QStringList> result;
        QFile log(log_file());
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        }
        return result;
    }

private:
    QTemporaryDir _dir;
    ScopedEnv _env;
};
