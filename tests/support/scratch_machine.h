#pragma once

#include "support/scoped_env.h"

#include <QFile>
#include <QTemporaryDir>

// A home directory and a stand-in for "/" of their own (HOME and ORBHAVEN_ROOT), for as long as
// the object lives.
class ScratchMachine {
public:
    ScratchMachine()
    {
        _env.set("HOME", QFile::encodeName(_home.path()));
        _env.set("ORBHAVEN_ROOT", QFile::encodeName(_root.path()));
    }

    bool is_valid() const { return _home.isValid() && _root.isValid(); }

    // A path in the home directory, or the directory itself.
    QString home(const QString &relative = {}) const { return relative.isEmpty() ? _home.path() : _home.filePath(relative); }
    // Where the absolute path "/`relative`" lies on this machine.
    QString root(const QString &relative = {}) const { return relative.isEmpty() ? _root.path() : _root.filePath(relative); }

    ScopedEnv &env() { return _env; }

private:
    QTemporaryDir _home;
    QTemporaryDir _root;
    ScopedEnv _env;
};
