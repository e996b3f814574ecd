/*
 * Checks ArchiveExtractor on ZIP and gzip-compressed tar archives: that it restores modes, times,
 * symbolic and hard links, that it follows the ZIP central directory, and that it throws
 * InstallError for entries that reach outside the destination, for damaged archives and for
 * destinations it cannot write. Archives come either from the system's tar and zip tools run over
 * a tree built on disk, or from ArchiveWriter writing entries listed in data rows. zip_patch
 * rewrites a ZIP's central directory so it disagrees with the local entries. Each test works in
 * its own QTemporaryDir and compares trees, contents, lstat fields and link texts afterwards.
 */
#include "utils/archive/archive_extractor.h"
#include "utils/install_error.h"

#include "support/archive_writer.h"
#include "support/fixture_files.h"
#include "support/zip_patch.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Format = ArchiveExtractor::Format;

namespace {

// Every entry of the package tree is stamped with this time, so restored modification times can be
// compared with a constant rather than with the clock.
constexpr time_t fixed_mtime = 1600000000;

// Any format other than Zip maps to the writer's gzip-tar format.
ArchiveWriter::Format writer_format(Format format)
{
    return format == Format::Zip ? ArchiveWriter::Format::Zip : ArchiveWriter::Format::GzipTar;
}

QString suffix(Format format)
{
    return format == Format::Zip ? QStringLiteral(".zip") : QStringLiteral(".tar.gz");
}

// lstat, not stat, so a link is examined itself and not its target.
struct stat lstat_of(const QString &path)
{
    struct stat status {};
    // A path that cannot be examined comes back with st_ino 0.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_ino = 0;
    return status;
}

QByteArray link_text(const QString &path)
{
    char buffer[4096];
    // readlink does not add a terminating null, so the returned size alone bounds the bytes
    // copied; on failure the result is empty.
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}

// Builds the tree of a small JDK-like package under `root`/top: modes, a relative link that
// climbs to a sibling folder (as the JDK's legal notices do), a link to a folder and a hard link,
// every time stamp fixed.
bool make_package_tree(const QString &root, bool with_hardlink)
{
    // Everything lives under root/top so the archive holds a single top folder, as extracted as
    // well as source trees are compared below that folder.
    const QString top = root + QStringLiteral("/top");
    bool ok = fixture_files::write(top + QStringLiteral("/bin/tool"), "#!/bin/sh\n")
              && fixture_files::write(top + QStringLiteral("/conf/secret"), "key\n")
              && fixture_files::write(top + QStringLiteral("/lib/libx.so"), QByteArray(5000, 'x'))
              && fixture_files::write(top + QStringLiteral("/legal/a/LICENSE"), "licence\n")
              && QDir().mkpath(top + QStringLiteral("/legal/b"));
    // Links are made after their targets are written; "../a/LICENSE" is resolved from legal/b, so
    // it names legal/a/LICENSE without leaving top, and "current" is a link to a folder.
    ok = ok && QFile::link(QStringLiteral("../a/LICENSE"), top + QStringLiteral("/legal/b/LICENSE"))
         && QFile::link(QStringLiteral("lib"), top + QStringLiteral("/current"));
    // The modes differ from the default umask result so that their restoration can be told apart;
    // lib is narrowed after its files were written into it.
    ok = ok && ::chmod(QFile::encodeName(top + QStringLiteral("/bin/tool")).constData(), 0755) == 0
         && ::chmod(QFile::encodeName(top + QStringLiteral("/conf/secret")).constData(), 0600) == 0
         && ::chmod(QFile::encodeName(top + QStringLiteral("/lib")).constData(), 0750) == 0;
    // The hard link shares libx.so's inode, which the tar test later compares.
    if (with_hardlink)
        ok = ok && ::link(QFile::encodeName(top + QStringLiteral("/lib/libx.so")).constData(),
                          QFile::encodeName(top + QStringLiteral("/lib/libx-hard.so")).constData()) == 0;
    // touch runs last because creating entries inside a folder updates its time; -h stamps links
    // themselves instead of their targets, and -d @N takes seconds since the epoch.
    QStringList touch{QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("@%1").arg(fixed_mtime)};
    for (const QString &path : fixture_files::tree(root))
        touch << root + QLatin1Char('/') + path;
    // The && chains stop at the first failing step, so any failure makes the result false.
    return ok && fixture_files::run(QStringLiteral("touch"), touch, root) == 0;
}

// Writes the entries of a table row: "f name", "d name", "l name -> target", "h name -> target",
// "c name" (a character device); "@OUT@" stands for the folder beside the destination.
bool write_entries(ArchiveWriter &writer, const QStringList &entries, const QString &outside)
{
    // The line is taken by value because "@OUT@" is replaced in it.
    for (QString line : entries) {
        line.replace(QStringLiteral("@OUT@"), outside);
        const QChar kind = line[0];
        // mid(2) drops the kind letter and its space; without " -> " there is one part and
        // value(1) gives an empty target.
        const QStringList parts = line.mid(2).split(QStringLiteral(" -> "));
        const QByteArray name = parts[0].toUtf8();
        const QByteArray target = parts.value(1).toUtf8();
        // Every regular file gets the same "escaped\n" contents; a kind letter not listed is
        // ignored.
        if (kind == QLatin1Char('f'))
            writer.file(name, "escaped\n");
        else if (kind == QLatin1Char('d'))
            writer.directory(name);
        else if (kind == QLatin1Char('l'))
            writer.symlink(name, target);
        else if (kind == QLatin1Char('h'))
            writer.hardlink(name, target);
        else if (kind == QLatin1Char('c'))
            writer.device(name);
    }
    // The writer's own result for finishing the archive is passed on, so a write failure shows up
    // here.
    return writer.close();
}

} // namespace

class TestArchiveExtractor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restores_modes_times_and_links_data();
    void restores_modes_times_and_links();
    void first_entry_follows_the_central_directory();
    void refuses_anything_outside_the_destination_data();
    void refuses_anything_outside_the_destination();
    void damaged_archive_fails_data();
    void damaged_archive_fails();
    void damage_after_the_end_of_archive_marker_fails();
    void unwritable_destination_fails_data();
    void unwritable_destination_fails();
    void destination_reached_through_a_link();
};

// Both rows use archives made by the standard tools rather than ArchiveWriter.
void TestArchiveExtractor::restores_modes_times_and_links_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("tar.gz made by tar") << Format::GzipTar;
    QTest::newRow("zip made by zip") << Format::Zip;
}

void TestArchiveExtractor::restores_modes_times_and_links()
{
    QFETCH(Format, format);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString source = tmp.filePath(QStringLiteral("source"));
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));
    // ZIP has no hard links.
    QVERIFY(make_package_tree(source, format == Format::GzipTar));
    const QString archive = tmp.filePath(QStringLiteral("package") + suffix(format));
    // tar and zip run inside source so entry names start with top/; zip's -r recurses, -y stores
    // links as links, -q keeps it quiet.
    if (format == Format::GzipTar)
        QCOMPARE(fixture_files::run(QStringLiteral("tar"), {QStringLiteral("czf"), archive, QStringLiteral("top")}, source), 0);
    else
        QCOMPARE(fixture_files::run(QStringLiteral("zip"), {QStringLiteral("-qry"), archive, QStringLiteral("top")}, source), 0);

    // Not wrapped in a check: an exception from extraction fails the test directly.
    ArchiveExtractor(archive, format).extract_to(dest);

    QCOMPARE(fixture_files::tree(dest + QStringLiteral("/top")), fixture_files::tree(source + QStringLiteral("/top")));
    QCOMPARE(fixture_files::read(dest + QStringLiteral("/top/lib/libx.so")), QByteArray(5000, 'x'));
    // Masking with 07777 drops the file type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    QCOMPARE(lstat_of(dest + QStringLiteral("/top/bin/tool")).st_mode & 07777, mode_t(0755));
    QCOMPARE(lstat_of(dest + QStringLiteral("/top/conf/secret")).st_mode & 07777, mode_t(0600));
    QCOMPARE(lstat_of(dest + QStringLiteral("/top/lib")).st_mode & 07777, mode_t(0750));
    QCOMPARE(lstat_of(dest + QStringLiteral("/top/bin/tool")).st_mtime, fixed_mtime);
    QCOMPARE(lstat_of(dest + QStringLiteral("/top/lib")).st_mtime, fixed_mtime);
    // The link text must come back unchanged and relative, and reading through it must reach the
    // licence text.
    QCOMPARE(link_text(dest + QStringLiteral("/top/legal/b/LICENSE")), QByteArray("../a/LICENSE"));
    QCOMPARE(fixture_files::read(dest + QStringLiteral("/top/legal/b/LICENSE")), QByteArray("licence\n"));
    QCOMPARE(link_text(dest + QStringLiteral("/top/current")), QByteArray("lib"));
    // Equal inode numbers show the hard link was recreated as a link, not as a copy.
    if (format == Format::GzipTar)
        QCOMPARE(lstat_of(dest + QStringLiteral("/top/lib/libx-hard.so")).st_ino, lstat_of(dest + QStringLiteral("/top/lib/libx.so")).st_ino);
}

// zip stores the entries in argument order, so without patching the first central record is
// first/a.txt.
void TestArchiveExtractor::first_entry_follows_the_central_directory()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(fixture_files::write(tmp.filePath(QStringLiteral("first/a.txt")), "a"));
    QVERIFY(fixture_files::write(tmp.filePath(QStringLiteral("second/b.txt")), "b"));
    const QString plain = tmp.filePath(QStringLiteral("plain.zip"));
    QCOMPARE(fixture_files::run(QStringLiteral("zip"), {QStringLiteral("-q"), plain, QStringLiteral("first/a.txt"), QStringLiteral("second/b.txt")}, tmp.path()), 0);
    QCOMPARE(ArchiveExtractor(plain, Format::Zip).first_entry_name(), QStringLiteral("first/a.txt"));

    const QString reordered = tmp.filePath(QStringLiteral("reordered.zip"));
    // Reversing only the central directory moves second/b.txt to its front while the local entries
    // keep their order.
    QVERIFY(fixture_files::write(reordered, zip_patch::reverse_central_directory(fixture_files::read(plain))));
    const ArchiveExtractor extractor(reordered, Format::Zip);
    QCOMPARE(extractor.first_entry_name(), QStringLiteral("second/b.txt"));

    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));
    // Whatever order is used, extraction still yields both files and their implicitly created
    // folders.
    extractor.extract_to(dest);
    QCOMPARE(fixture_files::tree(dest), (QStringList{"first", "first/a.txt", "second", "second/b.txt"}));
}

void TestArchiveExtractor::refuses_anything_outside_the_destination_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QStringList>("entries");

    // Each of these rows is run once for ZIP and once for tar.gz.
    const QList<std::pair<const char *, QStringList>> both_formats{
        {"dot-dot", {"f ../outside/escape.txt"}},
        {"dot-dot after a folder", {"d a/", "f a/../../outside/escape.txt"}},
        {"absolute name", {"f @OUT@/escape.txt"}},
        {"drive prefix", {"f C:/escape.txt"}},
        {"drive-relative name", {"f C:escape.txt"}},
        {"backslash dot-dot", {"f ..\\outside\\escape.txt"}},
        {"backslashes inside a name", {"f a\\..\\..\\outside\\escape.txt"}},
        {"absolute link written through", {"l lnk -> @OUT@", "f lnk/escape.txt"}},
        {"climbing link written through", {"l lnk -> ../outside", "f lnk/escape.txt"}},
        {"inside link written through", {"d sub/", "l sub/up -> ..", "f sub/up/escape.txt"}},
        {"link planted through a link", {"d sub/", "l sub/up -> ..", "l sub/up/esc -> ..", "f sub/up/esc/outside/escape.txt"}},
        // Its text stays inside, but a/b is itself a link to the destination, so c leaves it.
        {"link that descends then climbs", {"d a/", "l a/b -> ..", "l c -> a/b/../.."}},
    };
    for (const auto &[name, entries] : both_formats) {
        QTest::addRow("zip: %s", name) << Format::Zip << entries;
        QTest::addRow("tar.gz: %s", name) << Format::GzipTar << entries;
    }
    // Only tar carries hard links and device files.
    QTest::newRow("tar.gz: hard link that climbs") << Format::GzipTar << QStringList{"h escape.txt -> ../outside/outside.txt"};
    QTest::newRow("tar.gz: hard link to an absolute name") << Format::GzipTar << QStringList{"h escape.txt -> @OUT@/outside.txt"};
    QTest::newRow("tar.gz: hard link through a planted link")
        << Format::GzipTar << QStringList{"d sub/", "l sub/up -> ..", "f x", "h escape.txt -> sub/up/x"};
    QTest::newRow("tar.gz: device file") << Format::GzipTar << QStringList{"c escape.txt"};
}

void TestArchiveExtractor::refuses_anything_outside_the_destination()
{
    QFETCH(Format, format);
    QFETCH(QStringList, entries);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(dest));
    // outside is a sibling of dest holding a file whose contents and link count reveal any write
    // or link reaching it.
    QVERIFY(fixture_files::write(outside + QStringLiteral("/outside.txt"), "untouched\n"));
    const QString archive = tmp.filePath(QStringLiteral("evil") + suffix(format));
    {
        ArchiveWriter writer(archive, writer_format(format));
        QVERIFY(writer.is_open());
        QVERIFY(write_entries(writer, entries, outside));
    }
    // The listing taken here, passed "dest" as its second argument, must be unchanged after the
    // refused extraction.
    const QStringList before = fixture_files::tree(tmp.path(), QStringLiteral("dest"));

    // A refused entry is reported as an InstallError, not skipped silently.
    QVERIFY_THROWS_EXCEPTION(InstallError, ArchiveExtractor(archive, format).extract_to(dest));

    QCOMPARE(fixture_files::tree(tmp.path(), QStringLiteral("dest")), before);
    QCOMPARE(fixture_files::read(outside + QStringLiteral("/outside.txt")), QByteArray("untouched\n"));
    // A link count of 1 shows that no hard link to outside.txt was created anywhere.
    QCOMPARE(lstat_of(outside + QStringLiteral("/outside.txt")).st_nlink, nlink_t(1));
    // dest may keep entries extracted before the refused one, but no escape.txt may exist inside
    // it.
    for (const QString &path : fixture_files::tree(dest))
        QVERIFY2(!path.endsWith(QLatin1String("escape.txt")), qPrintable(path));
}

void TestArchiveExtractor::damaged_archive_fails_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("damage");

    // Six kinds of damage for each of the two formats give twelve rows.
    for (const Format format : {Format::Zip, Format::GzipTar}) {
        const char *name = format == Format::Zip ? "zip" : "tar.gz";
        for (const char *damage : {"cut in half", "cut before its end", "last 4 bytes cut", "bytes changed in the data", "garbage", "empty file"})
            QTest::addRow("%s: %s", name, damage) << format << QString::fromLatin1(damage);
    }
}

void TestArchiveExtractor::damaged_archive_fails()
{
    QFETCH(Format, format);
    QFETCH(QString, damage);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString archive = tmp.filePath(QStringLiteral("package") + suffix(format));
    {
        ArchiveWriter writer(archive, writer_format(format));
        QVERIFY(writer.is_open());
        // 200000 pseudo-random bytes hardly compress, so the archive stays large and cutting it in
        // half lands inside that file's data.
        QByteArray noise(200000, '\0');
        // A fixed seed makes every run produce the same noise; each byte is the top byte of the
        // next state.
        quint32 state = 12345;
        for (char &byte : noise)
            byte = char((state = state * 1103515245u + 12345u) >> 24);
        writer.directory("top/");
        writer.file("top/noise.bin", noise);
        // A second file follows the noise, so damage in the middle comes before an entry still to
        // be read.
        writer.file("top/after.txt", "after\n");
        QVERIFY(writer.close());
    }
    QByteArray bytes = fixture_files::read(archive);
    // "cut before its end" drops 30 bytes of the tail, "last 4 bytes cut" drops the last four (for
    // gzip, the size field of its trailer), and the middle case inverts 16 bytes starting at the
    // midpoint.
    if (damage == QLatin1String("cut in half"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("cut before its end"))
        bytes.chop(30);
    else if (damage == QLatin1String("last 4 bytes cut"))
        bytes.chop(4);
    else if (damage == QLatin1String("bytes changed in the data"))
        for (qsizetype at = bytes.size() / 2; at < bytes.size() / 2 + 16; ++at)
            bytes[at] = char(~bytes[at]);
    else if (damage == QLatin1String("garbage"))
        bytes = QByteArray(4096, 'g');
    else
        bytes.clear();
    QVERIFY(fixture_files::write(archive, bytes));
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));

    // Every kind of damage must end in an InstallError, whatever stage of reading meets it first.
    QVERIFY_THROWS_EXCEPTION(InstallError, ArchiveExtractor(archive, format).extract_to(dest));
}

void TestArchiveExtractor::damage_after_the_end_of_archive_marker_fails()
{
    // tar pads its output to whole records of 10 KiB, so the end-of-archive marker comes before
    // the end of the data, here just under 1 MiB into it and the padding just over: a reader may
    // stop at the marker long before the gzip check bytes at the very end.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(fixture_files::write(tmp.filePath(QStringLiteral("padding.bin")), QByteArray(2042 * 512, '\0')));
    const QString archive = tmp.filePath(QStringLiteral("package.tar.gz"));
    QCOMPARE(fixture_files::run(QStringLiteral("tar"), {QStringLiteral("czf"), archive, QStringLiteral("padding.bin")}, tmp.path()), 0);
    QByteArray bytes = fixture_files::read(archive);
    // The CRC-32 of the data, first of the eight check bytes.
    bytes[bytes.size() - 8] = char(~bytes[bytes.size() - 8]);
    QVERIFY(fixture_files::write(archive, bytes));
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));

    // Passing requires the gzip check bytes to be verified even though all tar entries were
    // already read.
    QVERIFY_THROWS_EXCEPTION(InstallError, ArchiveExtractor(archive, Format::GzipTar).extract_to(dest));
}

void TestArchiveExtractor::unwritable_destination_fails_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("destination is a file") << "destination is a file";
    QTest::newRow("destination is missing") << "destination is missing";
    QTest::newRow("a file stands where a folder must go") << "a file stands where a folder must go";
}

void TestArchiveExtractor::unwritable_destination_fails()
{
    QFETCH(QString, situation);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString archive = tmp.filePath(QStringLiteral("package.tar.gz"));
    {
        ArchiveWriter writer(archive, ArchiveWriter::Format::GzipTar);
        writer.file("top/file.txt");
        QVERIFY(writer.close());
    }
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    // In the missing case nothing is created, so dest does not exist when extraction starts.
    if (situation == QLatin1String("destination is a file"))
        QVERIFY(fixture_files::write(dest, "file"));
    else if (situation == QLatin1String("a file stands where a folder must go"))
        QVERIFY(fixture_files::write(dest + QStringLiteral("/top"), "file"));

    QVERIFY_THROWS_EXCEPTION(InstallError, ArchiveExtractor(archive, Format::GzipTar).extract_to(dest));
}

// The destination itself is a symbolic link; unlike links inside the archive, it is followed, and
// the file lands in real.
void TestArchiveExtractor::destination_reached_through_a_link()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("real"))));
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("real")), tmp.filePath(QStringLiteral("alias"))));
    const QString archive = tmp.filePath(QStringLiteral("package.tar.gz"));
    {
        ArchiveWriter writer(archive, ArchiveWriter::Format::GzipTar);
        writer.file("top/file.txt", "inside\n");
        QVERIFY(writer.close());
    }
    ArchiveExtractor(archive, Format::GzipTar).extract_to(tmp.filePath(QStringLiteral("alias")));
    QCOMPARE(fixture_files::read(tmp.filePath(QStringLiteral("real/top/file.txt"))), QByteArray("inside\n"));
}

// A test main without GUI; the moc file supplies the meta-object code for the slots.
QTEST_GUILESS_MAIN(TestArchiveExtractor)
#include "tst_archive_extractor.moc"
