#pragma once

#include <QString>
#include <exception>

// A failure of an installation step. `reason` is the Russian one-line text a player reads on
// screen; `detail` is what goes to the log for support (a status code, an OS error, a path).
class InstallError : public std::exception {
public:
    InstallError(QString reason, QString detail = {})
        : _reason(std::move(reason)), _detail(std::move(detail)), _what(_reason.toUtf8())
    {
    }

    const QString &reason() const noexcept { return _reason; }
    const QString &detail() const noexcept { return _detail; }
    const char *what() const noexcept override { return _what.constData(); }

    // The log line for this failure: the reason, and the detail when there is one.
    QString log_text() const
    {
        return QStringLiteral("Ошибка: ") + _reason
               + (_detail.isEmpty() ? QString() : QStringLiteral(" (") + _detail + QLatin1Char(')'));
    }

private:
    QString _reason;
    QString _detail;
    QByteArray _what;
};
