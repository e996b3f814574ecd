/*
 * Tests MacOS's JDK installation, disk image attaching and game launching on a scratch machine
 * whose home and root are per-test folders. Most JDK tests pack a miniature JDK with tar, call
 * install_java_21 on it, and then check three things: the tree unpacked under Java21-Temurin,
 * where the package went, and the JAVA_HOME line appended to the start-up file that SHELL selects.
 * Failure rows expect InstallError and an unchanged home tree outside the JDK folder. Retry rows
 * call again with a package path that the first attempt emptied. attach_dmg and launch_game run
 * against stub hdiutil and open programs whose calls are recorded and compared.
 */
#include "OS/concrete/mac_OS.h"
#include "utils/install_error.h"

#include "support/archive_writer.h"
#include "support/fixture_files.h"
#include "support/output_capture.h"
#include "support/scratch_machine.h"
#include "support/stub_programs.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Top folder inside the package; the unpacked paths and expected_line are built from it, so it
// must match the member names tar writes.
const QString jdk_top = QStringLiteral("jdk-21.0.1+12");

} // namespace

class TestMacOS : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void jdk_is_unpacked_into_the_home_directory();
    void shell_chooses_the_startup_file_data();
    void shell_chooses_the_startup_file();
    void java_home_line_data();
    void java_home_line();
    void second_installation_starts_afresh();
    void package_moves_across_file_systems();
    void jdk_installation_failures_data();
    void jdk_installation_failures();
    void jdk_installation_runs_again_after_a_failure_data();
    void jdk_installation_runs_again_after_a_failure();

    void attach_dmg_data();
    void attach_dmg();
    void attach_dmg_failures_data();
    void attach_dmg_failures();

    void launch_game_opens_the_application();
    void launch_game_without_the_application();

private:
    QString home(const QString &relative = {}) const { return _machine->home(relative); }
    QString root(const QString &relative) const { return _machine->root(relative); }
    // Fixed package place in the root's tmp folder, which init creates; a test that needs another
    // file system passes its own path to make_jdk_package instead.
    QString package() const { return root(QStringLiteral("tmp/java-21.tar.gz")); }
    QByteArray expected_line() const
    {
        // The exact line install_java_21 should append: JAVA_HOME points at Contents/Home of the
        // unpacked JDK below Java21-Temurin, with the home path in its local 8-bit encoding.
        return "export JAVA_HOME=" + QFile::encodeName(home()) + "/Java21-Temurin/jdk-21.0.1+12/Contents/Home\n";
    }
    // A macOS JDK package in miniature, packed by `tar`, at `path`.
    void make_jdk_package(const QString &path);

    // Replaced by init and dropped by cleanup around every test, so no file from one run is seen
    // by the next.
    std::unique_ptr<ScratchMachine> _machine;
};

void TestMacOS::init()
{
    _machine = std::make_unique<ScratchMachine>();
    QVERIFY(_machine->is_valid());
    // Tests that do not choose a shell therefore expect the line in .zshrc.
    _machine->env().set("SHELL", "/bin/zsh");
    // The package path and tar's output file lie in this folder.
    QVERIFY(QDir().mkpath(root(QStringLiteral("tmp"))));
}

void TestMacOS::cleanup()
{
    _machine.reset();
}

void TestMacOS::make_jdk_package(const QString &path)
{
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const QString contents = source.filePath(jdk_top + QStringLiteral("/Contents"));
    QVERIFY(fixture_files::write(contents + QStringLiteral("/Home/bin/java"), "#!/bin/sh\n"));
    QVERIFY(fixture_files::write(contents + QStringLiteral("/Home/lib/libjli.dylib"), "library\n"));
    QVERIFY(QDir().mkpath(contents + QStringLiteral("/MacOS")));
    // Relative symbolic link; the unpacking test checks that it is still a link afterwards and
    // that it resolves to the library's text.
    QVERIFY(QFile::link(QStringLiteral("../Home/lib/libjli.dylib"), contents + QStringLiteral("/MacOS/libjli.dylib")));
    // The executable bit must survive unpacking.
    QVERIFY(::chmod(QFile::encodeName(contents + QStringLiteral("/Home/bin/java")).constData(), 0755) == 0);
    // A second name for the same inode; after unpacking, the two names are compared by st_ino to
    // show the hard link was kept rather than duplicated.
    QVERIFY(::link(QFile::encodeName(contents + QStringLiteral("/Home/lib/libjli.dylib")).constData(),
                   QFile::encodeName(contents + QStringLiteral("/Home/lib/libjli-copy.dylib")).constData()) == 0);
    // tar runs inside the temporary folder with the top folder as its member, so every member path
    // starts with jdk_top instead of an absolute path.
    QCOMPARE(fixture_files::run(QStringLiteral("tar"), {QStringLiteral("czf"), path, jdk_top}, source.path()), 0);
}

void TestMacOS::jdk_is_unpacked_into_the_home_directory()
{
    make_jdk_package(package());
    MacOS mac(QStringLiteral("darwin"));
    mac.install_java_21(package());

    const QString jdk = home(QStringLiteral("Java21-Temurin/") + jdk_top + QStringLiteral("/Contents"));
    QCOMPARE(fixture_files::read(jdk + QStringLiteral("/MacOS/libjli.dylib")), QByteArray("library\n"));
    QVERIFY(QFileInfo(jdk + QStringLiteral("/MacOS/libjli.dylib")).isSymLink());
    QVERIFY(QFileInfo(jdk + QStringLiteral("/Home/bin/java")).isExecutable());
    struct stat original {}, copy {};
    QCOMPARE(::stat(QFile::encodeName(jdk + QStringLiteral("/Home/lib/libjli.dylib")).constData(), &original), 0);
    QCOMPARE(::stat(QFile::encodeName(jdk + QStringLiteral("/Home/lib/libjli-copy.dylib")).constData(), &copy), 0);
    // Equal inode numbers: one file with two names, not two copies.
    QCOMPARE(copy.st_ino, original.st_ino);
    // The package is moved beside the JDK, not copied.
    QVERIFY(!QFile::exists(package()));
    // The package lands beside the JDK under its own file name.
    QVERIFY(QFileInfo(home(QStringLiteral("Java21-Temurin/java-21.tar.gz"))).isFile());
    QCOMPARE(fixture_files::read(home(QStringLiteral(".zshrc"))), expected_line());
}

void TestMacOS::shell_chooses_the_startup_file_data()
{
    QTest::addColumn<QByteArray>("shell");
    QTest::addColumn<QString>("startup_file");

    // The rows pin the rule: a value holding zsh anywhere picks .zshrc, even when bash also
    // appears, in either order. Otherwise a value holding bash picks .bashrc. Anything else,
    // including an empty or unset SHELL, picks .profile.
    QTest::newRow("zsh") << QByteArray("/bin/zsh") << ".zshrc";
    QTest::newRow("bash") << QByteArray("/bin/bash") << ".bashrc";
    QTest::newRow("fish") << QByteArray("/usr/local/bin/fish") << ".profile";
    QTest::newRow("both zsh and bash in the value") << QByteArray("/opt/bash-tools/bin/zsh") << ".zshrc";
    QTest::newRow("bash before zsh in the value") << QByteArray("/opt/zsh/bin/bash") << ".zshrc";
    QTest::newRow("empty") << QByteArray("") << ".profile";
    QTest::newRow("not set") << QByteArray() << ".profile";
}

void TestMacOS::shell_chooses_the_startup_file()
{
    QFETCH(QByteArray, shell);
    QFETCH(QString, startup_file);
    // A null array stands for an unset variable; QByteArray("") is not null, so the empty row sets
    // SHELL to an empty value.
    if (shell.isNull())
        _machine->env().unset("SHELL");
    else
        _machine->env().set("SHELL", shell);
    make_jdk_package(package());
    MacOS mac(QStringLiteral("darwin"));
    mac.install_java_21(package());

    // The other two start-up files must not be created: the line goes to exactly one file.
    for (const QString &name : {QStringLiteral(".zshrc"), QStringLiteral(".bashrc"), QStringLiteral(".profile")}) {
        if (name == startup_file)
            QCOMPARE(fixture_files::read(home(name)), expected_line());
        else
            QVERIFY2(!QFile::exists(home(name)), qPrintable(name));
    }
}

void TestMacOS::java_home_line_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("line_break_added");

    // The first two rows differ only in whether .zshrc exists. A line break is put in front of the
    // export line only when existing text lacks one at its end, e.g. "alias ll='ls -l'" gains
    // "\n".
    QTest::newRow("missing start-up file") << QByteArray() << false << QByteArray();
    QTest::newRow("empty start-up file") << QByteArray() << true << QByteArray();
    QTest::newRow("last line ends with a line break") << QByteArray("alias ll='ls -l'\n") << true << QByteArray();
    QTest::newRow("last line without a line break") << QByteArray("alias ll='ls -l'") << true << QByteArray("\n");
}

void TestMacOS::java_home_line()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, exists);
    QFETCH(QByteArray, line_break_added);
    // With exists false, .zshrc is absent and installation creates it holding only the line.
    if (exists)
        QVERIFY(fixture_files::write(home(QStringLiteral(".zshrc")), before));
    make_jdk_package(package());
    MacOS mac(QStringLiteral("darwin"));
    mac.install_java_21(package());
    QCOMPARE(fixture_files::read(home(QStringLiteral(".zshrc"))), before + line_break_added + expected_line());
}

void TestMacOS::second_installation_starts_afresh()
{
    MacOS mac(QStringLiteral("darwin"));
    make_jdk_package(package());
    mac.install_java_21(package());
    // A file the first installation did not unpack; the second run must clear Java21-Temurin
    // before unpacking again.
    QVERIFY(fixture_files::write(home(QStringLiteral("Java21-Temurin/left-over.txt")), "old\n"));
    make_jdk_package(package());
    mac.install_java_21(package());

    QVERIFY(!QFile::exists(home(QStringLiteral("Java21-Temurin/left-over.txt"))));
    QVERIFY(QFileInfo(home(QStringLiteral("Java21-Temurin/") + jdk_top)).isDir());
    // Appending is not deduplicated: two installations leave two identical lines.
    QCOMPARE(fixture_files::read(home(QStringLiteral(".zshrc"))), expected_line() + expected_line());
}

void TestMacOS::package_moves_across_file_systems()
{
    // /dev/shm is a memory file system on Linux, apart from the disk that holds the home folder.
    struct stat shm {}, home_status {};
    // Runs only when /dev/shm is on another device than the home folder, where rename(2) cannot
    // move the package; the test then checks the move still completes with identical bytes.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(home()).constData(), &home_status) != 0
        || shm.st_dev == home_status.st_dev)
        QSKIP("no second file system to move the package from");
    QTemporaryDir other(QStringLiteral("/dev/shm/orbhaven-test-XXXXXX"));
    QVERIFY(other.isValid());
    const QString package_elsewhere = other.filePath(QStringLiteral("java-21.tar.gz"));
    make_jdk_package(package_elsewhere);
    // Read before installing, because the move removes this path.
    const QByteArray packed = fixture_files::read(package_elsewhere);

    MacOS mac(QStringLiteral("darwin"));
    mac.install_java_21(package_elsewhere);
    QVERIFY(!QFile::exists(package_elsewhere));
    QCOMPARE(fixture_files::read(home(QStringLiteral("Java21-Temurin/java-21.tar.gz"))), packed);
    QVERIFY(QFileInfo(home(QStringLiteral("Java21-Temurin/") + jdk_top + QStringLiteral("/Contents/Home/bin/java"))).isFile());
}

void TestMacOS::jdk_installation_failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("Java21-Temurin is a file") << "Java21-Temurin is a file";
    QTest::newRow("no package") << "no package";
    QTest::newRow("damaged package") << "damaged package";
    // The row's name and its situation text differ; the situation text is what the test compares.
    QTest::newRow("member climbing out with ..") << "member climbing out";
    QTest::newRow("start-up file cannot be written") << "start-up file is a folder";
}

void TestMacOS::jdk_installation_failures()
{
    QFETCH(QString, situation);
    if (situation == QLatin1String("member climbing out")) {
        // The second member's path climbs two levels above the package top with "..", so unpacking
        // must refuse it.
        ArchiveWriter writer(package(), ArchiveWriter::Format::GzipTar);
        writer.file("jdk-21.0.1+12/Contents/Home/release");
        writer.file("jdk-21.0.1+12/../../escape.txt");
        QVERIFY(writer.close());
    } else if (situation != QLatin1String("no package")) {
        make_jdk_package(package());
    }
    if (situation == QLatin1String("Java21-Temurin is a file"))
        QVERIFY(fixture_files::write(home(QStringLiteral("Java21-Temurin")), "file"));
    else if (situation == QLatin1String("damaged package"))
        QVERIFY(fixture_files::write(package(), fixture_files::read(package()).left(200)));
    else if (situation == QLatin1String("start-up file is a folder"))
        QVERIFY(QDir().mkpath(home(QStringLiteral(".zshrc"))));
    // Snapshot taken after the row's own setup, so only what install_java_21 changes can differ.
    const QStringList home_before = fixture_files::tree(home(), QStringLiteral("Java21-Temurin"));

    MacOS mac(QStringLiteral("darwin"));
    QVERIFY_THROWS_EXCEPTION(InstallError, mac.install_java_21(package()));
    // Nothing appears outside the JDK folder, and no JAVA_HOME line for a JDK that is not there.
    QCOMPARE(fixture_files::tree(home(), QStringLiteral("Java21-Temurin")), home_before);
}

void TestMacOS::jdk_installation_runs_again_after_a_failure_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("start-up file could not be written") << "start-up file is a folder";
    QTest::newRow("unpacking stopped part-way") << "unpacking stopped";
}

// The retry on the progress screen runs the step again with the same path, which an earlier
// attempt may have emptied by moving the package into the JDK folder.
void TestMacOS::jdk_installation_runs_again_after_a_failure()
{
    QFETCH(QString, situation);
    make_jdk_package(package());
    const QByteArray packed = fixture_files::read(package());
    MacOS mac(QStringLiteral("darwin"));
    // A real failed attempt: the line cannot be written, and by then the package has left its
    // original place.
    if (situation == QLatin1String("start-up file is a folder")) {
        QVERIFY(QDir().mkpath(home(QStringLiteral(".zshrc"))));
        QVERIFY_THROWS_EXCEPTION(InstallError, mac.install_java_21(package()));
        QVERIFY(QDir(home(QStringLiteral(".zshrc"))).removeRecursively());
    } else {
        // What a full disk leaves: the package moved in and a part of the JDK beside it.
        QVERIFY(QDir().mkpath(home(QStringLiteral("Java21-Temurin"))));
        QVERIFY(QFile::rename(package(), home(QStringLiteral("Java21-Temurin/java-21.tar.gz"))));
        QVERIFY(fixture_files::write(home(QStringLiteral("Java21-Temurin/") + jdk_top + QStringLiteral("/Contents/Home/bin/java")), "#!"));
    }
    // In both rows the original path is empty, so the second call can only use the package already
    // in Java21-Temurin.
    QVERIFY(!QFile::exists(package()));

    mac.install_java_21(package());
    QCOMPARE(fixture_files::read(home(QStringLiteral("Java21-Temurin/java-21.tar.gz"))), packed);
    // The full script text replacing the truncated "#!" shows the JDK was unpacked afresh rather
    // than left as found.
    QCOMPARE(fixture_files::read(home(QStringLiteral("Java21-Temurin/") + jdk_top + QStringLiteral("/Contents/Home/bin/java"))),
             QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(home(QStringLiteral("Java21-Temurin/") + jdk_top + QStringLiteral("/Contents/MacOS/libjli.dylib"))).isSymLink());
    QCOMPARE(fixture_files::read(home(QStringLiteral(".zshrc"))), expected_line());
}

void TestMacOS::attach_dmg_data()
{
    QTest::addColumn<bool>("left_mounted");
    QTest::newRow("nothing mounted") << false;
    QTest::newRow("image left mounted by an earlier run") << true;
}

void TestMacOS::attach_dmg()
{
    QFETCH(bool, left_mounted);
    // A leftover mount folder under the root stands for an image still mounted; a detach is then
    // expected before the attach.
    if (left_mounted)
        QVERIFY(QDir().mkpath(root(QStringLiteral("Volumes/OrbHaven"))));
    StubPrograms stubs;
    // Each stub writes to both streams; the checks below expect the standard output dropped and
    // the error stream passed through.
    const QByteArray noisy = "echo dropped-output\necho passed-error >&2\n";
    stubs.add(QStringLiteral("hdiutil"), noisy);
    stubs.add(QStringLiteral("open"), noisy);
    MacOS mac(QStringLiteral("darwin"));

    OutputCapture out;
    OutputCapture err(STDERR_FILENO);
    mac.attach_dmg(QStringLiteral("OrbHaven-arm.dmg"));
    QVERIFY(!out.text().contains("dropped-output"));
    QVERIFY(err.text().contains("passed-error"));

    const QString volume = root(QStringLiteral("Volumes/OrbHaven/"));
    // The image is taken from the root's tmp folder, and the volume path is given to open with a
    // trailing slash.
    QList<QStringList> expected{{"hdiutil", "attach", root(QStringLiteral("tmp/OrbHaven-arm.dmg"))}, {"open", volume}};
    if (left_mounted)
        expected.prepend({"hdiutil", "detach", volume});
    QCOMPARE(stubs.calls(), expected);
}

void TestMacOS::attach_dmg_failures_data()
{
    QTest::addColumn<QByteArray>("hdiutil");
    QTest::addColumn<QByteArray>("open");

    // A null script means no stub is added. Each row makes one step fail: attach exits 1, hdiutil
    // is absent, or open exits 1.
    QTest::newRow("hdiutil fails to attach") << QByteArray("echo 'hdiutil: attach failed' >&2\nexit 1") << QByteArray();
    QTest::newRow("hdiutil missing") << QByteArray() << QByteArray("exit 0");
    QTest::newRow("open fails") << QByteArray("exit 0") << QByteArray("exit 1");
}

void TestMacOS::attach_dmg_failures()
{
    QFETCH(QByteArray, hdiutil);
    QFETCH(QByteArray, open);
    StubPrograms stubs(false);
    if (!hdiutil.isNull())
        stubs.add(QStringLiteral("hdiutil"), hdiutil);
    if (!open.isNull())
        stubs.add(QStringLiteral("open"), open);
    MacOS mac(QStringLiteral("darwin"));
    QVERIFY_THROWS_EXCEPTION(InstallError, mac.attach_dmg(QStringLiteral("OrbHaven-i386.dmg")));
}

void TestMacOS::launch_game_opens_the_application()
{
    StubPrograms stubs;
    const QString seen = home(QStringLiteral("session"));
    // The stub reads its own process id and session id from /proc/$$/stat and stores them. When
    // the two are equal, open ran as the leader of a new session.
    stubs.add(QStringLiteral("open"), "read pid comm state ppid pgrp session rest < /proc/$$/stat\necho \"$pid $session\" > '"
                                          + QFile::encodeName(seen) + "'\necho dropped-output\n");
    // The application folder must exist, or launch_game runs nothing, as the next test shows.
    QVERIFY(QDir().mkpath(MacOS::application_path()));
    MacOS mac(QStringLiteral("darwin"));

    OutputCapture out;
    mac.launch_game(MacOS::application_path());
    QVERIFY(!out.text().contains("dropped-output"));

    // application_path resolves below the scratch root.
    QCOMPARE(MacOS::application_path(), root(QStringLiteral("Applications/OrbHaven.app")));
    QCOMPARE(stubs.calls(), (QList<QStringList>{{"open", MacOS::application_path()}}));
    const QList<QByteArray> ids = fixture_files::read(seen).trimmed().split(' ');
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids[1], ids[0]);
}

void TestMacOS::launch_game_without_the_application()
{
    StubPrograms stubs;
    // No application folder exists here, so the stub must never be called, and launch_game must
    // not throw.
    stubs.add(QStringLiteral("open"));
    MacOS mac(QStringLiteral("darwin"));
    mac.launch_game(MacOS::application_path());
    QVERIFY(stubs.calls().isEmpty());
}

QTEST_GUILESS_MAIN(TestMacOS)
#include "tst_mac_os.moc"
