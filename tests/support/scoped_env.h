#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <utility>

// Sets environment variables for the life of the object and puts the previous values back.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        for (auto it = _saved.crbegin(); it != _saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }

    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }

    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char *name)
    {
        // A null value stands for "was not set"; an empty one for "set to nothing".
        QByteArray value = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
        if (qEnvironmentVariableIsSet(name) && value.isNull())
            value = QByteArray("");
        _saved.append({QByteArray(name), value});
    }

    QList<std::pair<QByteArray, QByteArray>> _saved;
};
