#pragma once

#include "support/archive_writer.h"
#include "support/fixture_files.h"
#include "support/scoped_env.h"
#include "support/stub_programs.h"
#include "support/test_server.h"
#include "utils/download_URLs.h"

#include <QApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One installation road for the in-process screen tests: a stand-in root and home, stub
// programs, the local server behind every endpoint, and payloads large enough that every
// download runs its whole range of progress values.
class Road {
public:
    // `system` and `processor` as the platform would report them ("linux"/"x86_64", "darwin"/"arm",
    // "win32"/...).
    Road(const QByteArray &system, const QByteArray &processor)
    {
        QVERIFY(_dir.isValid());
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/tmp")));
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(work()));
        _env.set("ORBHAVEN_SYSTEM", system);
        _env.set("ORBHAVEN_PROCESSOR", processor);
        _env.set("ORBHAVEN_MACHINE", "AMD64");
        _env.set("ORBHAVEN_DISTRIBUTION", "Ubuntu");
        _env.set("ORBHAVEN_ROOT", QFile::encodeName(root()));
        _env.set("ORBHAVEN_PINNED_SHA256", "off");
        _env.set("HOME", QFile::encodeName(home()));
        _env.set("SHELL", "/bin/zsh");
        _env.set("ProgramFiles", "C:\\Program Files");
        _stubs.add(QStringLiteral("java"), "echo 'openjdk version \"17.0.9\"' >&2");
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.use_for_all_endpoints();
    }

    QString root() const { return _dir.filePath(QStringLiteral("root")); }
    QString home() const { return _dir.filePath(QStringLiteral("home")); }
    QString tmp() const { return root() + QStringLiteral("/tmp"); }
    // The working directory the installer runs in.
    QString work() const { return _dir.filePath(QStringLiteral("work")); }
    StubPrograms &stubs() { return _stubs; }

    // A `java` that answers like the pinned Temurin build.
    void make_java_present()
    {
        _stubs.add(QStringLiteral("java"),
                   "echo 'OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)' >&2");
    }

    // Serves archives shaped like the real packages, padded so that each is larger than the size
    // from which a download reaches the top of its range.
    void serve_large_payloads(const QString &key)
    {
        const QByteArray filler = random_bytes(64 * 1024);
        const QString jdk = _dir.filePath(QStringLiteral("jdk.tar.gz"));
        {
            ArchiveWriter tar(jdk, ArchiveWriter::Format::GzipTar);
            QVERIFY(tar.is_open());
            tar.directory("jdk-21.0.1+12/");
            tar.directory("jdk-21.0.1+12/Contents/");
            tar.directory("jdk-21.0.1+12/Contents/Home/");
            tar.directory("jdk-21.0.1+12/Contents/Home/bin/");
            tar.file("jdk-21.0.1+12/Contents/Home/bin/java", "#!/bin/sh\n", 0755);
            tar.file("jdk-21.0.1+12/Contents/Home/lib/modules", filler);
        }
        const QString sdk = _dir.filePath(QStringLiteral("sdk.zip"));
        {
            ArchiveWriter zip(sdk, ArchiveWriter::Format::Zip);
            QVERIFY(zip.is_open());
            zip.directory("javafx-sdk-21.0.1/");
            zip.directory("javafx-sdk-21.0.1/lib/");
            zip.file("javafx-sdk-21.0.1/lib/javafx.base.jar", filler);
        }
        serve(QStringLiteral("java"), key, fixture_files::read(jdk));
        serve(QStringLiteral("javafx"), key, fixture_files::read(sdk));
        if (download_URLs::executable_file_URLs.paths().lookup(key)) // no client for Linux
            serve(QStringLiteral("client"), key, random_bytes(32 * 1024));
    }

    // Replaces what the catalogue address of `what` ("java", "javafx", "client") serves.
    void serve(const QString &what, const QString &key, const QByteArray &content);

    TestServer server;

private:
    static QByteArray random_bytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(20231017);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    }

    QTemporaryDir _dir;
    ScopedEnv _env;
    StubPrograms _stubs;
};

inline void Road::serve(const QString &what, const QString &key, const QByteArray &content)
{
    const download_URLs::UrlTable &table = what == u"java"     ? download_URLs::java_download_URLs
                                           : what == u"javafx" ? download_URLs::javaFX_download_URLs
                                                               : download_URLs::executable_file_URLs;
    const std::optional<QString> path = table.paths().lookup(key);
    QVERIFY2(path, qPrintable(what + QLatin1Char(' ') + key));
    const QJsonObject answer = server.command({{"cmd", "payload"},
                                               {"path", *path},
                                               {"base64", QString::fromLatin1(content.toBase64())}});
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(*path));
}
