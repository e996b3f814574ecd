#pragma once

#include "OS/AbstractOS.h"
#include "utils/install_error.h"

#include <QStringList>

// Platform operations that write down each call once it has returned ("install_java_21 <path>",
// "install_openjfx <directory>"), or fail with `failure_reason` when one is set.
class RecordingOS final : public AbstractOS {
public:
    RecordingOS() : AbstractOS(QStringLiteral("test")) {}

    QString failure_reason;
    QStringList calls;

    void install_java_21(const QString &path) override { finish(QStringLiteral("install_java_21 ") + path); }
    void install_openjfx(const QString &installation_directory) override
    {
        finish(QStringLiteral("install_openjfx ") + installation_directory);
    }
    void launch_game(const QString &) override {}

private:
    void finish(const QString &call)
    {
        if (!failure_reason.isEmpty())
            throw InstallError(failure_reason, QStringLiteral("scripted failure"));
        calls << call;
    }
};
