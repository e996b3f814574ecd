/*
 * Exercises the Java check and the OpenJFX installation that LinuxOS carries, against stub
 * programs and a scratch home directory. Each test function gets a fresh ScratchMachine from init,
 * whose home holds the downloads folder and the common directory .orbhaven/v2, and cleanup
 * releases it. The Java tests register a shell script as the java stub, then compare the boolean
 * answer, the captured log and the calls the stub recorded. The JavaFX tests build openjfx.zip in
 * downloads, pass install_openjfx that folder, and then compare directory listings, file contents
 * and whether the archive is still there.
 */
#include "OS/concrete/linux_OS.h"
#include "utils/install_error.h"

#include "support/archive_writer.h"
#include "support/fixture_files.h"
#include "support/output_capture.h"
#include "support/scratch_machine.h"
#include "support/stub_programs.h"
#include "support/zip_patch.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The base's operations, through the Linux class, which adds nothing to them.
class TestAbstractOS : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void java_answer_data();
    void java_answer();
    void missing_java_gives_false();
    void java_runs_in_a_session_of_its_own();

    void javafx_unpacks_into_the_common_directory();
    void javafx_replaces_an_earlier_copy();
    void javafx_failures_data();
    void javafx_failures();
    void javafx_folder_named_only_by_the_central_directory_data();
    void javafx_folder_named_only_by_the_central_directory();

private:
    // The folder the installer extracts into; javafx lands under it as a subfolder, beside
    // whatever else it already holds.
    QString common_dir() const { return _machine->home(QStringLiteral(".orbhaven/v2")); }
    QString downloads() const { return _machine->home(QStringLiteral("downloads")); }
    // The tests pass install_openjfx only the downloads folder and always place the archive here
    // under this one name.
    QString archive() const { return downloads() + QStringLiteral("/openjfx.zip"); }
    // An SDK as the vendor packs it: everything under one top directory, made by `zip`.
    void make_sdk_archive(const QString &top = QStringLiteral("javafx-sdk-21.0.1"));

    // Replaced in init before each test function and released in cleanup after it, so files
    // written by one test are not seen by the next.
    std::unique_ptr<ScratchMachine> _machine;
};

void TestAbstractOS::init()
{
    _machine = std::make_unique<ScratchMachine>();
    // A machine that failed to set up stops the test before any path under its home is used.
    QVERIFY(_machine->is_valid());
    // The downloads folder exists in every test, including the no-archive row, so that failure
    // comes from the missing file and not from a missing folder.
    QVERIFY(QDir().mkpath(downloads()));
}

void TestAbstractOS::cleanup()
{
    _machine.reset();
}

// Writes two files under the given top directory in a temporary folder and zips that directory, so
// every entry name starts with top and a slash; the temporary folder goes away when source leaves
// scope.
void TestAbstractOS::make_sdk_archive(const QString &top)
{
    QTemporaryDir source;
    QVERIFY(source.isValid());
    QVERIFY(fixture_files::write(source.filePath(top + QStringLiteral("/lib/javafx.base.jar")), "base jar\n"));
    QVERIFY(fixture_files::write(source.filePath(top + QStringLiteral("/legal/javafx.base/LICENSE")), "licence\n"));
    // Running zip from inside the temporary folder keeps its absolute path out of the entry names;
    // -q silences zip and -r descends into top.
    QCOMPARE(fixture_files::run(QStringLiteral("zip"), {QStringLiteral("-qr"), archive(), top}, source.path()), 0);
}

// Each row gives the stub's script, the expected answer, and whether exactly one log line
// mentioning java -version is expected.
void TestAbstractOS::java_answer_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("logs_status");

    const QByteArray temurin = "echo 'openjdk version \"21.0.1\" 2023-10-17 LTS' >&2\n"
                               "echo 'OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)' >&2\n"
                               "echo 'OpenJDK 64-Bit Server VM Temurin-21.0.1+12 (build 21.0.1+12-LTS, mixed mode)' >&2\n";
    QTest::newRow("Temurin 21.0.1+12 on standard error") << temurin << true << false;
    QTest::newRow("Temurin 21.0.1 on standard output") << QByteArray("echo 'Runtime Temurin-21.0.1+12'\n") << true << false;
    QTest::newRow("another vendor's 21.0.1")
        << QByteArray("echo 'openjdk version \"21.0.1\" 2023-10-17' >&2\necho 'OpenJDK Runtime Environment (build 21.0.1+12-Ubuntu-122.04)' >&2\n")
        << false << false;
    // Temurin-21.0.1 is a prefix of Temurin-21.0.10, so a substring search accepts this later
    // release as well.
    QTest::newRow("Temurin 21.0.10 matches as a substring") << QByteArray("echo 'Temurin-21.0.10+7' >&2\n") << true << false;
    QTest::newRow("Temurin 21.0.2") << QByteArray("echo 'Temurin-21.0.2+13' >&2\n") << false << false;
    QTest::newRow("Temurin 17") << QByteArray("echo 'Temurin-17.0.9+9' >&2\n") << false << false;
    // A newline separates the two halves, so the output never holds Temurin-21.0.1 as one piece
    // and the answer is false.
    QTest::newRow("version split over two lines") << QByteArray("echo 'Temurin-' >&2\necho '21.0.1' >&2\n") << false << false;
    // The output alone would pass; the non-zero exit status must turn the answer to false and be
    // logged once.
    QTest::newRow("right output, status 1") << temurin + "exit 1\n" << false << true;
    // Killing its own shell with signal 9 ends the stub without an exit status, and this counts as
    // a failure just like status 1.
    QTest::newRow("killed by a signal") << temurin + "kill -9 $$\n" << false << true;
}

void TestAbstractOS::java_answer()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, available);
    QFETCH(bool, logs_status);
    StubPrograms stubs;
    stubs.add(QStringLiteral("java"), script);
    LinuxOS os(QStringLiteral("linux"));

    // The capture starts before the call so that every line logged during it is collected.
    OutputCapture log;
    QCOMPARE(os.check_java_available(), available);
    const QList<QByteArray> lines = log.text().split('\n');
    // Lines are counted by whether they name the command rather than by exact text; rows whose
    // stub exits cleanly expect none.
    qsizetype status_lines = 0;
    for (const QByteArray &line : lines)
        status_lines += line.contains("java -version") ? 1 : 0;
    QCOMPARE(status_lines, qsizetype(logs_status ? 1 : 0));
    // In every row, failing ones included, the stub runs exactly once with -version as its only
    // argument.
    QCOMPARE(stubs.calls(), (QList<QStringList>{{"java", "-version"}}));
}

void TestAbstractOS::missing_java_gives_false()
{
    // The stub set is built with false and given no java script; the check must answer false
    // rather than throw.
    StubPrograms only_stubs(false);
    LinuxOS os(QStringLiteral("linux"));
    QCOMPARE(os.check_java_available(), false);
}

void TestAbstractOS::java_runs_in_a_session_of_its_own()
{
    StubPrograms stubs;
    const QString seen = _machine->home(QStringLiteral("session"));
    // Fields 1 and 6 of /proc/<pid>/stat: the process and its session.
    stubs.add(QStringLiteral("java"), "read pid comm state ppid pgrp session rest < /proc/$$/stat\necho \"$pid $session\" > '"
                                          + QFile::encodeName(seen) + "'\necho Temurin-21.0.1 >&2\n");
    LinuxOS os(QStringLiteral("linux"));
    // The stub still prints a Temurin version so the check succeeds and the ids in the file come
    // from a completed run.
    QVERIFY(os.check_java_available());
    const QList<QByteArray> ids = fixture_files::read(seen).trimmed().split(' ');
    QCOMPARE(ids.size(), 2);
    // A pid equal to its session id means java was started as the leader of a new session; the
    // next check makes sure that session is not the test runner's own.
    QCOMPARE(ids[1], ids[0]);
    QVERIFY(ids[1].toLong() != long(::getsid(0)));
}

void TestAbstractOS::javafx_unpacks_into_the_common_directory()
{
    // The default top directory javafx-sdk-21.0.1 must end up under the fixed name javafx.
    make_sdk_archive();
    // A common directory that exists already keeps what else it holds.
    QVERIFY(fixture_files::write(common_dir() + QStringLiteral("/settings.txt"), "keep\n"));
    LinuxOS os(QStringLiteral("linux"));

    OutputCapture log;
    os.install_openjfx(downloads());
    const QByteArray output = log.text();

    // The SDK's contents sit under javafx with the versioned top folder gone, while settings.txt
    // keeps its place.
    QCOMPARE(fixture_files::tree(common_dir()),
             (QStringList{"javafx", "javafx/legal", "javafx/legal/javafx.base", "javafx/legal/javafx.base/LICENSE",
                          "javafx/lib", "javafx/lib/javafx.base.jar", "settings.txt"}));
    QCOMPARE(fixture_files::read(common_dir() + QStringLiteral("/javafx/lib/javafx.base.jar")), QByteArray("base jar\n"));
    QCOMPARE(fixture_files::read(common_dir() + QStringLiteral("/settings.txt")), QByteArray("keep\n"));
    // A successful unpack deletes the archive it came from.
    QVERIFY(!QFile::exists(archive()));
    // Both progress messages must appear in the captured output in exactly this form, each ending
    // with a newline.
    QVERIFY(output.contains("Создаю рабочую директорию...\n"));
    QVERIFY(output.contains("Распаковываю JavaFX\n"));
}

void TestAbstractOS::javafx_replaces_an_earlier_copy()
{
    // A top directory of another version still lands in javafx, so the folder name is taken from
    // the archive and not expected in advance.
    make_sdk_archive(QStringLiteral("javafx-sdk-21.0.2"));
    QVERIFY(fixture_files::write(common_dir() + QStringLiteral("/javafx/lib/old.jar"), "old\n"));
    LinuxOS os(QStringLiteral("linux"));
    os.install_openjfx(downloads());
    // old.jar is gone afterwards: the earlier javafx folder is replaced as a whole rather than
    // merged with the new files.
    QCOMPARE(fixture_files::tree(common_dir() + QStringLiteral("/javafx")),
             (QStringList{"legal", "legal/javafx.base", "legal/javafx.base/LICENSE", "lib", "lib/javafx.base.jar"}));
}

// Each row names a way the installation must fail and whether the archive still exists afterwards;
// only the no-archive row expects it absent, since no file was ever made.
void TestAbstractOS::javafx_failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("archive_stays");

    QTest::newRow("no archive") << "no archive" << false;
    QTest::newRow("damaged archive") << "damaged archive" << true;
    QTest::newRow("first entry without a directory") << "first entry without a directory" << true;
    QTest::newRow("entry climbing out with ..") << "entry climbing out" << true;
    QTest::newRow("common directory cannot be created") << "common directory blocked" << true;
}

void TestAbstractOS::javafx_failures()
{
    QFETCH(QString, situation);
    QFETCH(bool, archive_stays);
    if (situation == QLatin1String("damaged archive")) {
        make_sdk_archive();
        QByteArray bytes = fixture_files::read(archive());
        // Cutting off the second half removes the end of the zip file, where its central directory
        // and end record sit, so the archive cannot be listed.
        bytes.chop(bytes.size() / 2);
        QVERIFY(fixture_files::write(archive(), bytes));
    } else if (situation == QLatin1String("first entry without a directory")) {
        ArchiveWriter writer(archive(), ArchiveWriter::Format::Zip);
        // README.txt comes first and has no directory, so no top folder can be taken from it; it
        // must not appear in the common directory afterwards.
        writer.file("README.txt");
        writer.file("javafx-sdk-21.0.1/lib/javafx.base.jar");
        QVERIFY(writer.close());
    } else if (situation == QLatin1String("entry climbing out")) {
        ArchiveWriter writer(archive(), ArchiveWriter::Format::Zip);
        writer.file("javafx-sdk-21.0.1/lib/javafx.base.jar");
        // This name leaves the top folder through .. and resolves to a place above the common
        // directory.
        writer.file("javafx-sdk-21.0.1/../../../escape.txt");
        QVERIFY(writer.close());
    } else if (situation == QLatin1String("common directory blocked")) {
        make_sdk_archive();
        // With a plain file named .orbhaven in the way, .orbhaven/v2 cannot be created as a
        // directory.
        QVERIFY(fixture_files::write(_machine->home(QStringLiteral(".orbhaven")), "a file, not a folder"));
    }
    // The home listing taken with .orbhaven as second argument must be identical after the
    // failure, so a failed run leaves nothing partly written behind.
    const QStringList home_before = fixture_files::tree(_machine->home(), QStringLiteral(".orbhaven"));
    LinuxOS os(QStringLiteral("linux"));

    // Every situation must end in an InstallError, not in a normal return or another exception
    // type.
    QVERIFY_THROWS_EXCEPTION(InstallError, os.install_openjfx(downloads()));

    QCOMPARE(QFile::exists(archive()), archive_stays);
    QCOMPARE(fixture_files::tree(_machine->home(), QStringLiteral(".orbhaven")), home_before);
    QVERIFY(!QFileInfo::exists(common_dir() + QStringLiteral("/javafx")));
    QVERIFY(!QFileInfo::exists(common_dir() + QStringLiteral("/README.txt")));
}

// Each row changes the first entry's name in the central directory only, while its local header
// keeps javafx-sdk/lib/a.jar; victim is a folder holding a file the archive must not touch.
void TestAbstractOS::javafx_folder_named_only_by_the_central_directory_data()
{
    QTest::addColumn<QByteArray>("central_name"); // as long as "javafx-sdk/lib/a.jar"
    QTest::addColumn<bool>("unicode_field");      // through the Unicode path field, the plain name kept
    QTest::addColumn<QString>("victim");          // below the home directory

    // Joined to .orbhaven/v2, this name resolves to .orbhaven/victims, outside the common
    // directory.
    QTest::newRow("folder beside the common directory")
        << QByteArray("../victims/lib/a.jar") << false << QStringLiteral(".orbhaven/victims/lib");
    // The named folder lies inside the common directory but holds nothing from the archive.
    QTest::newRow("folder of the common directory the archive does not hold")
        << QByteArray("keepsafe00/lib/a.jar") << false << QStringLiteral(".orbhaven/v2/keepsafe00/lib");
    QTest::newRow("Unicode path field naming a folder beside the common directory")
        << QByteArray("../victims/lib/a.jar") << true << QStringLiteral(".orbhaven/victims/lib");
}

void TestAbstractOS::javafx_folder_named_only_by_the_central_directory()
{
    QFETCH(QByteArray, central_name);
    QFETCH(bool, unicode_field);
    QFETCH(QString, victim);

    {
        ArchiveWriter writer(archive(), ArchiveWriter::Format::Zip);
        writer.file("javafx-sdk/lib/a.jar", "jar\n");
        writer.file("javafx-sdk/legal/LICENSE", "licence\n");
        QVERIFY(writer.close());
    }
    // Only the first central directory record is altered, and since the name length stays the
    // same, no offsets move; the local header before the data still reads javafx-sdk, so the
    // archive's two listings disagree.
    const QByteArray zip = fixture_files::read(archive());
    QVERIFY(fixture_files::write(archive(), unicode_field ? zip_patch::add_unicode_path_to_first_central_entry(zip, central_name)
                                                          : zip_patch::rename_first_central_entry(zip, central_name)));
    QVERIFY(fixture_files::write(_machine->home(victim + QStringLiteral("/saved.dat")), "player's own\n"));
    QVERIFY(QDir().mkpath(common_dir()));
    // The whole home is listed, downloads included, so the archive must also still be in place
    // after the failure.
    const QStringList home_before = fixture_files::tree(_machine->home());
    LinuxOS os(QStringLiteral("linux"));

    QVERIFY_THROWS_EXCEPTION(InstallError, os.install_openjfx(downloads()));

    QCOMPARE(fixture_files::read(_machine->home(victim + QStringLiteral("/saved.dat"))), QByteArray("player's own\n"));
    QCOMPARE(fixture_files::tree(_machine->home()), home_before);
}

QTEST_GUILESS_MAIN(TestAbstractOS)
#include "tst_abstract_os.moc"
