/*
 * Runs each download worker against a local test server and checks what it reports and what it
 * leaves on disk. `WorkerRun` starts a worker and records its queued signals in arrival order.
 * `make_worker` builds the worker for a `Worker` value and gives it the fixture's time limits.
 * `init` resets the server, the temporary directory, the environment and the limits before each
 * test; rows then add fault rules to the server before the worker starts. Each test checks the
 * recorded events, the files left in the directory and, where it matters, the server's request
 * list or event log.
 */
#include "GUI/QThreads/Downloaders/executable_download.h"
#include "GUI/QThreads/Downloaders/java_download.h"
#include "GUI/QThreads/Downloaders/javafx_download.h"
#include "support/test_server.h"
#include "utils/download_URLs.h"
#include "utils/thread_handover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace download_URLs;

namespace {

// Selects which downloader `make_worker` builds. `Pinned` fetches the same path and file name as
// `Java`, but through `PinnedDownloader`, so the test supplies the checksum.
enum class Worker { Java, JavaFX, Client, ClientWithUninstaller, Pinned };

// Paths on the server, exactly as the catalogue spells them.
QString java_path() { return *java_download_URLs.paths().lookup(u"linux"); }
QString javafx_path() { return *javaFX_download_URLs.paths().lookup(u"linux"); }
QString client_path() { return *executable_file_URLs.paths().lookup(u"win32"); }
QString client_size_path() { return *executable_filesize_URLs.paths().lookup(u"win32"); }
// Taken from a constant rather than a keyed catalogue lookup, so it does not depend on the
// platform values set in `init`.
QString uninstaller_path() { return QString::fromLatin1(windows_uninstaller_path); }

// The path of the worker's main download. Both client variants fetch the client path; the
// uninstaller is a separate request that tests name through `uninstaller_path()`. The trailing
// return is reached only for a value outside the enum.
QString download_path(Worker worker)
{
    switch (worker) {
    case Worker::Java:
    case Worker::Pinned: return java_path();
    case Worker::JavaFX: return javafx_path();
    case Worker::Client:
    case Worker::ClientWithUninstaller: return client_path();
    }
    return {};
}

// The file name each worker must leave in its directory. Tests join it to the temporary directory
// to find the result.
QString target_name(Worker worker)
{
    switch (worker) {
    case Worker::Java:
    case Worker::Pinned: return QStringLiteral("java-21.tar.gz");
    case Worker::JavaFX: return QStringLiteral("openjfx.zip");
    case Worker::Client:
    case Worker::ClientWithUninstaller: return QStringLiteral("OrbHaven.exe");
    }
    return {};
}

// The shared loop with a pin of the test's choosing.
class PinnedDownloader final : public DownloadWorker {
public:
    // Unlike the other workers, this one takes the full file path rather than a directory. The
    // test passes either the payload's digest or a different digest-length string.
    PinnedDownloader(QString url, QString path, QString sha256)
        : DownloadWorker(std::move(url), 4), _path(std::move(path)), _sha256(std::move(sha256))
    {
    }

private:
    // Every call returns the path and pin fixed at construction.
    Target target() const override { return Target{_path, _sha256}; }

    QString _path;
    QString _sha256;
};

// A worker started with its signals queued to this (the UI) thread, recorded in arrival order.
class WorkerRun {
public:
    // The connections are made before `start()`, so no signal can be emitted unobserved.
    // `_context` lives in the test thread, so the lambdas run there. `values`, `events` and
    // `reason` therefore change only while the test spins the event loop, as in `qWaitFor`.
    explicit WorkerRun(std::unique_ptr<DownloadWorker> worker) : _worker(std::move(worker))
    {
        // Each progress value is stored and also logged as "value" in `events`, so tests can check
        // its order against "succeeded" and "failed".
        QObject::connect(_worker.get(), &DownloadWorker::setCurrentProgress, &_context, [this](int value) {
            values << value;
            events << QStringLiteral("value");
        });
        QObject::connect(_worker.get(), &DownloadWorker::succeeded, &_context, [this] { events << QStringLiteral("succeeded"); });
        // `reason` keeps the failure text. The tests separately count "failed" events to require
        // exactly one.
        QObject::connect(_worker.get(), &DownloadWorker::failed, &_context, [this](const QString &why) {
            reason = why;
            events << QStringLiteral("failed");
        });
        // `QThread`'s own signal, emitted once the thread's run has returned, so every test
        // expects it as the last event.
        QObject::connect(_worker.get(), &QThread::finished, &_context, [this] { events << QStringLiteral("finished"); });
        _worker->start();
    }

    // Stops and joins even when a test returns early from a failed check. This keeps the thread
    // from running while the directory and server it uses are torn down.
    ~WorkerRun()
    {
        _worker->request_stop();
        thread_handover::join(*_worker);
    }

    // Processes events for up to 120 s until "finished" has been queued in. It then joins, so the
    // worker's thread has ended before the test inspects files or the server. It returns false on
    // a timeout, and the join still happens.
    bool wait_until_finished()
    {
        const bool ended = QTest::qWaitFor([this] { return events.contains(u"finished"); }, 120000);
        thread_handover::join(*_worker);
        return ended;
    }

    // Lets `request_stop` stop the worker part-way through a run.
    DownloadWorker &worker() { return *_worker; }

    // Public so tests read them directly; they are written only from the test thread.
    QList<int> values;
    QStringList events;
    QString reason;

private:
    // Declared before `_context`, so `_context` is destroyed first. That drops the connections
    // before the worker is deleted.
    std::unique_ptr<DownloadWorker> _worker;
    QObject _context;
};

// The event list of a clean run: n "value" events, then "succeeded", then "finished". For example,
// 2 gives value, value, succeeded, finished.
QStringList succeeded_after(qsizetype values)
{
    return QStringList(values, QStringLiteral("value")) << QStringLiteral("succeeded") << QStringLiteral("finished");
}

// Hex SHA-256 for comparison with the server's payload digest. If the file cannot be opened, it
// returns a text that can never equal a hex digest, so the comparison fails and shows the path.
QString file_sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(cannot open %1)").arg(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// True only when the whole content was written.
bool write_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Builds one fault rule as JSON for the test server. `more` carries kind-specific fields such as
// status, ms, times, after or to; match, method and kind are inserted after it and so take
// precedence over the same keys. A null method leaves the key out.
QJsonObject rule(const QString &match, const char *method, const char *kind, const QJsonObject &more = {})
{
    QJsonObject fault = more;
    fault.insert(QStringLiteral("match"), match);
    if (method)
        fault.insert(QStringLiteral("method"), QLatin1StringView(method));
    fault.insert(QStringLiteral("kind"), QLatin1StringView(kind));
    return fault;
}

} // namespace

// Lets `Worker` be used as a `QTest` data column.
Q_DECLARE_METATYPE(Worker)

class TestDownloaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void progress_values_data();
    void progress_values();
    void earlier_files_replaced_data();
    void earlier_files_replaced();
    void request_order_data();
    void request_order();
    void failures_data();
    void failures();
    void size_probe_serves_progress_only_data();
    void size_probe_serves_progress_only();
    void another_attempt_after_transient_fault_data();
    void another_attempt_after_transient_fault();
    void pinned_checksum_data();
    void pinned_checksum();
    void java_package_checked_against_its_published_pin();
    void java_without_platform_key();
    void local_file_failures_data();
    void local_file_failures();
    void name_taken_while_the_download_starts_data();
    void name_taken_while_the_download_starts();
    void disk_refusing_to_write();
    void request_stop_data();
    void request_stop();

private:
    // A non-empty `base` replaces the main server address, which the certificate rows use to reach
    // other listeners. `pin` is used only by `Worker::Pinned`.
    std::unique_ptr<DownloadWorker> make_worker(Worker worker, const QString &directory, const QString &base = {},
                                                const QString &pin = {}) const;
    // An empty name gives the directory itself.
    QString dir_path(const QString &name = {}) const { return name.isEmpty() ? _dir->path() : _dir->filePath(name); }
    // `QDir::System` also lists entries such as broken symbolic links, so such a leftover still
    // fails the empty-directory checks.
    QStringList dir_entries() const { return QDir(_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }

    TestServer _server;
    std::unique_ptr<QTemporaryDir> _dir;
    // Time limits applied to every worker made. `init` sets short ones and `request_stop` raises
    // them.
    DownloadWorker::TimeLimits _limits;
};

std::unique_ptr<DownloadWorker> TestDownloaders::make_worker(Worker worker, const QString &directory, const QString &base,
                                                             const QString &pin) const
{
    // The catalogue path is appended unchanged, so escapes it contains, such as %2B, reach the
    // server as written.
    const QString url = (base.isEmpty() ? _server.base_url() : base) + download_path(worker);
    std::unique_ptr<DownloadWorker> made;
    switch (worker) {
    case Worker::Java: made = std::make_unique<JavaDownloader>(url, directory); break;
    case Worker::JavaFX: made = std::make_unique<JavaFXDownloader>(url, directory); break;
    case Worker::Client: made = std::make_unique<ExecutableDownloader>(url, directory, QStringLiteral("win32")); break;
    case Worker::ClientWithUninstaller:
        made = std::make_unique<ExecutableDownloader>(url, directory, QStringLiteral("win32"), true);
        break;
    // `Pinned` gets the full file path; every other worker gets the directory.
    case Worker::Pinned: made = std::make_unique<PinnedDownloader>(url, QDir(directory).filePath(target_name(worker)), pin); break;
    }
    // Set here, before `WorkerRun` starts the thread.
    made->set_time_limits(_limits);
    return made;
}

// The server is started once for the whole test case; `init` resets it before each test.
void TestDownloaders::initTestCase()
{
    QVERIFY2(_server.start(), qPrintable(_server.error()));
    _server.use_for_all_endpoints();
}

void TestDownloaders::init()
{
    // Fixes the platform that the workers look up in the catalogue and switches pinned checksums
    // off, so the server's sample payloads are accepted. Tests that need otherwise change these
    // after `init`.
    qputenv("ORBHAVEN_SYSTEM", "linux");
    qputenv("ORBHAVEN_DISTRIBUTION", "Ubuntu");
    qputenv("ORBHAVEN_PROCESSOR", "x86_64");
    qputenv("ORBHAVEN_PINNED_SHA256", "off");
    // Resets the server, so fault rules added by one test do not carry into the next.
    QVERIFY(_server.reset());
    // A fresh directory per test; `cleanup` deletes it together with whatever the worker left.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Short enough that a stall or a retry costs the test little; long enough for a loaded machine.
    _limits = DownloadWorker::TimeLimits{std::chrono::milliseconds(1500), std::chrono::milliseconds(50)};
}

void TestDownloaders::cleanup()
{
    // Destroys the temporary directory and its contents.
    _dir.reset();
}

// In the expected lists there is one value per 1024 bytes of body. 2048 bytes gives two values and
// 3000 gives three, and a final short chunk still counts as 1024: 900 bytes gives 28 where 1000
// gives 25. An empty body gives no values but must still succeed.
void TestDownloaders::progress_values_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("values");

    QTest::newRow("JDK, 1000 bytes") << Worker::Java << 1000 << QList<int>{25};
    QTest::newRow("JavaFX, 1000 bytes") << Worker::JavaFX << 1000 << QList<int>{20};
    QTest::newRow("client, 1000 bytes") << Worker::Client << 1000 << QList<int>{9};
    QTest::newRow("JDK, 900 bytes: a short chunk counts 1024") << Worker::Java << 900 << QList<int>{28};
    QTest::newRow("JDK, 2048 bytes") << Worker::Java << 2048 << QList<int>{12, 25};
    QTest::newRow("JavaFX, 2048 bytes") << Worker::JavaFX << 2048 << QList<int>{10, 20};
    QTest::newRow("client, 2048 bytes") << Worker::Client << 2048 << QList<int>{4, 9};
    QTest::newRow("JavaFX, 3000 bytes") << Worker::JavaFX << 3000 << QList<int>{6, 13, 20};
    QTest::newRow("JDK, empty body") << Worker::Java << 0 << QList<int>{};
    QTest::newRow("JavaFX, empty body") << Worker::JavaFX << 0 << QList<int>{};
    QTest::newRow("client, empty body") << Worker::Client << 0 << QList<int>{};
}

void TestDownloaders::progress_values()
{
    QFETCH(Worker, worker);
    QFETCH(int, size);
    QFETCH(QList<int>, values);

    // `set_payload` serves `size` bytes at the path and returns their digest.
    const QString sha256 = _server.set_payload(download_path(worker), size);
    WorkerRun run(make_worker(worker, dir_path()));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.values, values);
    QCOMPARE(run.events, succeeded_after(values.size()));
    const QString target = dir_path(target_name(worker));
    // Both size and digest are checked, so a truncated or extended file fails.
    QCOMPARE(QFileInfo(target).size(), qint64(size));
    QCOMPARE(file_sha256(target), sha256);
}

void TestDownloaders::earlier_files_replaced_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::newRow("JDK package") << Worker::Java;
    QTest::newRow("client and uninstaller") << Worker::ClientWithUninstaller;
}

// Both names already hold 50000-byte files. The Java worker must replace its target and leave the
// unrelated Uninstall.exe as it was. The client with uninstaller must replace both.
void TestDownloaders::earlier_files_replaced()
{
    QFETCH(Worker, worker);
    // Longer than the new files, so that appending to or overwriting them would show.
    const QByteArray old(50000, 'o');
    const QString target = dir_path(target_name(worker));
    const QString uninstaller = dir_path(QStringLiteral("Uninstall.exe"));
    QVERIFY(write_file(target, old));
    QVERIFY(write_file(uninstaller, old));

    WorkerRun run(make_worker(worker, dir_path()));
    QVERIFY(run.wait_until_finished());
    // Only the last two events are checked, since the number of progress values is not under test
    // here.
    QCOMPARE(run.events.last(2), (QStringList{"succeeded", "finished"}));

    QCOMPARE(file_sha256(target), _server.payload_sha256(download_path(worker)));
    // For the Java row, Uninstall.exe is not the worker's file, so it keeps the old content's
    // digest.
    const QString expected_uninstaller = worker == Worker::ClientWithUninstaller
        ? _server.payload_sha256(uninstaller_path())
        : QString::fromLatin1(QCryptographicHash::hash(old, QCryptographicHash::Sha256).toHex());
    QCOMPARE(file_sha256(uninstaller), expected_uninstaller);
}

// Each row lists every request in order: an uninstaller GET when present, then the download GET,
// then the size probe. The probe is a HEAD on the download's own address, or a GET of the size
// address for the client.
void TestDownloaders::request_order_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<QStringList>("expected"); // "METHOD path" of every request, in order

    // The "%2B kept" in the row name is checked in `request_order` through the encoded path.
    const QStringList head_probe_java{"GET " + java_path(), "HEAD " + java_path()};
    QTest::newRow("JDK: HEAD on the download address, %2B kept") << Worker::Java << head_probe_java;
    QTest::newRow("JavaFX: HEAD on the download address") << Worker::JavaFX << QStringList{"GET " + javafx_path(), "HEAD " + javafx_path()};
    QTest::newRow("client: size from getSize") << Worker::Client << QStringList{"GET " + client_path(), "GET " + client_size_path()};
    QTest::newRow("client on Windows: the uninstaller first")
        << Worker::ClientWithUninstaller
        << QStringList{"GET " + uninstaller_path(), "GET " + client_path(), "GET " + client_size_path()};
}

void TestDownloaders::request_order()
{
    QFETCH(Worker, worker);
    QFETCH(QStringList, expected);

    // A non-empty old file sits at the target. `observe(target)` makes log entries carry an
    // "observed_size", which is read below.
    const QString target = dir_path(target_name(worker));
    QVERIFY(write_file(target, "left by an earlier run"));
    _server.observe(target);
    // The download's head comes late: a probe sent before it would be logged before it.
    QVERIFY(_server.add_fault(rule(download_path(worker), "GET", "delay_head", {{"ms", 300}, {"times", 1}})));

    WorkerRun run(make_worker(worker, dir_path()));
    QVERIFY(run.wait_until_finished());
    // Only "finished" is required last; an empty `reason` means no failure was reported.
    QCOMPARE(run.events.last(), QStringLiteral("finished"));
    QVERIFY2(run.reason.isEmpty(), qPrintable(run.reason));

    QStringList sent;
    for (const TestServer::Request &request : _server.requests()) {
        sent << request.method + QLatin1Char(' ') + request.path;
        // Every request went to the main listener, carried no credentials and had no body.
        QCOMPARE(request.listener, QStringLiteral("main"));
        QVERIFY(!request.had_credentials);
        QVERIFY(!request.had_body);
    }
    QCOMPARE(sent, expected);
    // The catalogue's %2B must arrive still encoded and must not be decoded to '+'.
    if (worker == Worker::Java)
        QVERIFY(sent.first().endsWith(u"/jdk-21.0.1%2B12/OpenJDK21U-jdk_x64_linux_hotspot_21.0.1_12.tar.gz"));

    // In the log: the download's request, its head, then the probe. The old file has made way
    // for the new one, still empty, before the download is asked for: nobody else can take the
    // name while the requests run.
    const QList<QJsonObject> log = _server.log();
    // Index of the download's head event in the log; it stays -1 until that event is found.
    qsizetype download_head = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QJsonObject &entry = log[i];
        const QString line = entry["method"].toString() + QLatin1Char(' ') + entry["path"].toString();
        // In every row, `expected[size - 2]` is the download GET and `expected.last()` is the size
        // probe. For example, with the uninstaller the list is uninstaller, client, getSize, so
        // `size - 2` is the client GET.
        if (entry["event"].toString() == u"head" && line == expected[expected.size() - 2])
            download_head = i;
        if (entry["event"].toString() != u"request")
            continue;
        // The probe's request must be logged after the download's head. Its `observed_size` of 0
        // shows that the old 22-byte file had already been replaced by an empty new one.
        if (line == expected.last()) {
            QVERIFY2(download_head >= 0, "the size probe went out before the download's head arrived");
            QCOMPARE(entry["observed_size"].toInteger(-1), 0);
        }
        // The same holds when the download itself is requested: the target is already the new,
        // empty file.
        if (line == expected[expected.size() - 2])
            QCOMPARE(entry["observed_size"].toInteger(-1), 0);
    }
    QVERIFY(download_head >= 0);
}

// Each row gives the worker, the listener it is pointed at, the fault rules, and the start of the
// single failure message expected.
void TestDownloaders::failures_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<QString>("base"); // listener the worker is pointed at: main, wrong_host, untrusted
    QTest::addColumn<QJsonArray>("faults");
    QTest::addColumn<QString>("reason");

    const QString status404 = QStringLiteral("Сервер загрузки ответил ошибкой 404");
    const QString network = QStringLiteral("Не удалось связаться с сервером загрузки");
    const QString stalled = QStringLiteral("Сервер загрузки перестал отвечать");
    const QString redirect = QStringLiteral("Сервер загрузки ответил недопустимой переадресацией");
    const QString certificate = QStringLiteral("Не удалось проверить подлинность сервера загрузки");

    QTest::newRow("download 404") << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "status", {{"status", 404}})} << status404;
    // With no "times" limit every attempt gets 500, so the worker gives up and reports that
    // status.
    QTest::newRow("download 500 on every attempt")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "status", {{"status", 500}})}
        << QStringLiteral("Сервер загрузки ответил ошибкой 500");
    QTest::newRow("uninstaller 404") << Worker::ClientWithUninstaller << "main"
                                     << QJsonArray{rule(uninstaller_path(), "GET", "status", {{"status", 404}})} << status404;
    QTest::newRow("connection dropped mid-body") << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "drop")} << network;
    QTest::newRow("uninstaller dropped mid-body") << Worker::ClientWithUninstaller << "main"
                                                  << QJsonArray{rule(uninstaller_path(), "GET", "drop")} << network;
    QTest::newRow("stall mid-body") << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "stall")} << stalled;
    // A chunked body stopped after 150000 bytes is expected to be reported like a dropped
    // connection.
    QTest::newRow("chunked body cut before its last chunk")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "chunked", {{"after", 150000}})} << network;
    QTest::newRow("status line that is not HTTP")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "raw", {{"text", "SOMETHING ELSE\r\n\r\n"}})}
        << QStringLiteral("Сервер загрузки прислал ответ, который не удалось разобрать");
    QTest::newRow("redirect to an address with a user name and password")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "redirect", {{"to", "credentials"}})} << redirect;
    QTest::newRow("redirect loop") << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "redirect", {{"to", "self"}})} << redirect;
    QTest::newRow("redirect to http") << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "redirect", {{"to", "http"}})} << redirect;
    QTest::newRow("redirect to another host's certificate")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "redirect", {{"to", "wrong_host"}})} << certificate;
    QTest::newRow("redirect to an untrusted certificate")
        << Worker::JavaFX << "main" << QJsonArray{rule(javafx_path(), "GET", "redirect", {{"to", "untrusted"}})} << certificate;
    QTest::newRow("getSize redirected to another host's certificate")
        << Worker::Client << "main" << QJsonArray{rule(client_size_path(), "GET", "redirect", {{"to", "wrong_host"}})} << certificate;
    QTest::newRow("uninstaller redirected to http")
        << Worker::ClientWithUninstaller << "main" << QJsonArray{rule(uninstaller_path(), "GET", "redirect", {{"to", "http"}})} << redirect;
    // No fault rules; only the listener differs, so the failure comes from its certificate.
    QTest::newRow("certificate for another host") << Worker::JavaFX << "wrong_host" << QJsonArray{} << certificate;
    QTest::newRow("certificate from an unknown CA") << Worker::JavaFX << "untrusted" << QJsonArray{} << certificate;
}

void TestDownloaders::failures()
{
    QFETCH(Worker, worker);
    QFETCH(QString, base);
    QFETCH(QJsonArray, faults);
    QFETCH(QString, reason);

    // Both the download and the uninstaller have 200000-byte payloads, large enough for the
    // mid-body faults.
    _server.set_payload(download_path(worker), 200000);
    _server.set_payload(uninstaller_path(), 200000);
    for (const QJsonValue &fault : faults)
        QVERIFY(_server.add_fault(fault.toObject()));
    // An empty base makes `make_worker` use the main listener.
    const QString url = base == u"wrong_host" ? _server.wrong_host_base_url()
        : base == u"untrusted"                ? _server.untrusted_base_url()
                                              : QString();

    WorkerRun run(make_worker(worker, dir_path(), url));
    QVERIFY(run.wait_until_finished());

    // A prefix match lets the message carry detail after it, but the message must be one line.
    // Exactly one "failed" must come, and it must be followed only by "finished".
    QVERIFY2(run.reason.startsWith(reason), qPrintable(run.reason));
    QVERIFY(!run.reason.contains(u'\n'));
    QVERIFY(!run.events.contains(u"succeeded"));
    QCOMPARE(run.events.last(2), (QStringList{"failed", "finished"}));
    QCOMPARE(run.events.count(u"failed"), 1);
    // Nothing half-written is left; a completed uninstaller may stay.
    QStringList left = dir_entries();
    // Uninstall.exe may stay, but only if it is complete: when present, its digest must equal the
    // served payload's.
    left.removeAll(QStringLiteral("Uninstall.exe"));
    QCOMPARE(left, QStringList{});
    if (QFile::exists(dir_path(QStringLiteral("Uninstall.exe"))))
        QCOMPARE(file_sha256(dir_path(QStringLiteral("Uninstall.exe"))), _server.payload_sha256(uninstaller_path()));
}

// The size probe only scales progress. Every row serves 2048 bytes, so two values come whatever
// the probe says, and the download must still complete. A probe that gives no usable size yields
// 0, 0. A size given as a JSON string is accepted, giving 4, 9 like an intact probe.
void TestDownloaders::size_probe_serves_progress_only_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QList<int>>("values");

    const QList<int> zero{0, 0};
    QTest::newRow("getSize without fileSize") << Worker::Client << rule(client_size_path(), "GET", "size", {{"value", QJsonValue::Null}}) << zero;
    QTest::newRow("getSize not JSON") << Worker::Client << rule(client_size_path(), "GET", "body", {{"text", "2048 bytes"}}) << zero;
    QTest::newRow("getSize a JSON array") << Worker::Client << rule(client_size_path(), "GET", "body", {{"text", "[2048]"}}) << zero;
    QTest::newRow("getSize 500") << Worker::Client << rule(client_size_path(), "GET", "status", {{"status", 500}}) << zero;
    QTest::newRow("getSize 0") << Worker::Client << rule(client_size_path(), "GET", "size", {{"value", 0}}) << zero;
    QTest::newRow("getSize fractional") << Worker::Client << rule(client_size_path(), "GET", "size", {{"value", 2048.5}}) << zero;
    QTest::newRow("getSize as a string") << Worker::Client << rule(client_size_path(), "GET", "size", {{"value", "2048"}}) << QList<int>{4, 9};
    QTest::newRow("HEAD without Content-Length") << Worker::JavaFX << rule(javafx_path(), "HEAD", "size", {{"value", QJsonValue::Null}}) << zero;
    QTest::newRow("HEAD 404") << Worker::JavaFX << rule(javafx_path(), "HEAD", "status", {{"status", 404}}) << zero;
    QTest::newRow("HEAD after a redirect with a length of its own")
        << Worker::JavaFX << rule(javafx_path(), "HEAD", "redirect", {{"to", "hop"}}) << QList<int>{10, 20};
    QTest::newRow("download after a redirect") << Worker::JavaFX << rule(javafx_path(), "GET", "redirect", {{"to", "hop"}})
                                               << QList<int>{10, 20};
    // A size from another request may be stale; the body ends where its own response says.
    QTest::newRow("getSize above the body's length")
        << Worker::Client << rule(client_size_path(), "GET", "size", {{"value", 201000}}) << zero;
    // A HEAD length of 1000 against a 2048-byte body still lets the body run to its own end, and
    // the values double from 10, 20 to 20, 40.
    QTest::newRow("HEAD length below the body's length")
        << Worker::JavaFX << rule(javafx_path(), "HEAD", "size", {{"value", 1000}}) << QList<int>{20, 40};
    QTest::newRow("download sent in chunks") << Worker::JavaFX << rule(javafx_path(), "GET", "chunked") << QList<int>{10, 20};
}

void TestDownloaders::size_probe_serves_progress_only()
{
    QFETCH(Worker, worker);
    QFETCH(QJsonObject, fault);
    QFETCH(QList<int>, values);

    // 2048 bytes means two chunks, hence exactly two values in every row.
    const QString sha256 = _server.set_payload(download_path(worker), 2048);
    QVERIFY(_server.add_fault(fault));
    WorkerRun run(make_worker(worker, dir_path()));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.values, values);
    // The file must match the payload whatever the probe returned.
    QCOMPARE(run.events, succeeded_after(values.size()));
    QCOMPARE(file_sha256(dir_path(target_name(worker))), sha256);
}

// Each fault has "times" 1, so the first attempt fails and the next one gets a clean response.
void TestDownloaders::another_attempt_after_transient_fault_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("503 once") << rule(javafx_path(), "GET", "status", {{"status", 503}, {"times", 1}});
    QTest::newRow("connection dropped once") << rule(javafx_path(), "GET", "drop", {{"times", 1}});
    QTest::newRow("stall once") << rule(javafx_path(), "GET", "stall", {{"times", 1}});
    QTest::newRow("size probe dropped once") << rule(javafx_path(), "HEAD", "drop", {{"times", 1}});
}

void TestDownloaders::another_attempt_after_transient_fault()
{
    QFETCH(QJsonObject, fault);
    // 100000 bytes. JavaFX's last value is 20 in every `progress_values` row, so a final 20 here
    // marks a complete download.
    const QString sha256 = _server.set_payload(javafx_path(), 100000);
    QVERIFY(_server.add_fault(fault));

    WorkerRun run(make_worker(Worker::JavaFX, dir_path()));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.events.last(2), (QStringList{"succeeded", "finished"}));
    QCOMPARE(run.values.last(), 20);
    QCOMPARE(file_sha256(dir_path(QStringLiteral("openjfx.zip"))), sha256);
    // Every row, including the dropped HEAD, expects exactly two GETs of the download: the faulted
    // attempt and the repeat.
    qsizetype downloads = 0;
    for (const TestServer::Request &request : _server.requests())
        downloads += request.method == u"GET" && request.path == javafx_path();
    QCOMPARE(downloads, qsizetype(2));
}

void TestDownloaders::pinned_checksum_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("matching pin") << true;
    QTest::newRow("other pin") << false;
}

void TestDownloaders::pinned_checksum()
{
    QFETCH(bool, matching);
    const QString sha256 = _server.set_payload(java_path(), 5000);
    // A mismatching pin must make the worker refuse the download it has fetched.
    const QString pin = matching ? sha256 : QString(64, u'0');

    WorkerRun run(make_worker(Worker::Pinned, dir_path(), {}, pin));
    QVERIFY(run.wait_until_finished());

    const QString target = dir_path(target_name(Worker::Pinned));
    if (matching) {
        // 5000 bytes in 1024-byte chunks gives five values.
        QCOMPARE(run.events, succeeded_after(5));
        QCOMPARE(file_sha256(target), sha256);
    } else {
        QCOMPARE(run.events.last(2), (QStringList{"failed", "finished"}));
        QVERIFY2(run.reason.startsWith(u"Загруженный файл повреждён"), qPrintable(run.reason));
        // A refused download leaves no file at the target.
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestDownloaders::java_package_checked_against_its_published_pin()
{
    // The sample package is not the published one, so with the pins on it must be refused.
    qunsetenv("ORBHAVEN_PINNED_SHA256");
    // The sample payload does not match the catalogue's pin, so the run must fail and leave the
    // directory empty.
    WorkerRun run(make_worker(Worker::Java, dir_path()));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.events.last(2), (QStringList{"failed", "finished"}));
    QVERIFY2(run.reason.startsWith(u"Загруженный файл повреждён"), qPrintable(run.reason));
    QCOMPARE(dir_entries(), QStringList{});
}

// No catalogue entry matches this system and processor, so the worker must fail before sending any
// request.
void TestDownloaders::java_without_platform_key()
{
    qputenv("ORBHAVEN_SYSTEM", "darwin");
    qputenv("ORBHAVEN_PROCESSOR", "powerpc");
    WorkerRun run(make_worker(Worker::Java, dir_path()));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.events, (QStringList{"failed", "finished"}));
    QVERIFY2(run.reason.startsWith(u"Для этого компьютера нет подходящего пакета Java"), qPrintable(run.reason));
    // No request reached the server.
    QCOMPARE(_server.requests().size(), 0);
    QCOMPARE(dir_entries(), QStringList{});
}

// `blocker` is a path created with `mkpath`. For example, "openjfx.zip/in-use" makes openjfx.zip a
// non-empty directory, which the worker cannot delete as its old file.
void TestDownloaders::local_file_failures_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<QString>("blocker");   // a directory made where a file must go
    QTest::addColumn<QString>("directory"); // the directory given to the worker, below the test's
    QTest::addColumn<QString>("reason");

    QTest::newRow("old target cannot be deleted")
        << Worker::JavaFX << "openjfx.zip/in-use" << "" << QStringLiteral("Не удалось удалить старый файл");
    // "missing" is never created, so the file cannot be created inside it.
    QTest::newRow("download directory missing") << Worker::JavaFX << "" << "missing" << QStringLiteral("Не удалось создать файл");
    QTest::newRow("old uninstaller cannot be deleted")
        << Worker::ClientWithUninstaller << "Uninstall.exe/in-use" << "" << QStringLiteral("Не удалось удалить старый файл");
}

void TestDownloaders::local_file_failures()
{
    QFETCH(Worker, worker);
    QFETCH(QString, blocker);
    QFETCH(QString, directory);
    QFETCH(QString, reason);

    // `mkpath` creates the parent too, so both levels of the blocker exist.
    if (!blocker.isEmpty())
        QVERIFY(QDir().mkpath(dir_path(blocker)));
    WorkerRun run(make_worker(worker, dir_path(directory)));
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.events, (QStringList{"failed", "finished"}));
    QVERIFY2(run.reason.startsWith(reason), qPrintable(run.reason));
    // No regular file with the target's name may appear. The blocker directory must survive
    // untouched.
    QVERIFY(!QFileInfo(dir_path(directory) + QLatin1Char('/') + target_name(worker)).isFile());
    if (!blocker.isEmpty())
        QVERIFY(QFileInfo(dir_path(blocker)).isDir());
}

void TestDownloaders::name_taken_while_the_download_starts_data()
{
    QTest::addColumn<bool>("as_link"); // a symbolic link to a file of the test's, or a file

    QTest::newRow("symbolic link") << true;
    QTest::newRow("file") << false;
}

void TestDownloaders::name_taken_while_the_download_starts()
{
    // Another user of a shared download folder tries to put something of theirs at the target's
    // name while the download's request is under way.
    QFETCH(bool, as_link);
    // Every download GET gets its head 500 ms late. This gives the test a window after the request
    // to plant something at the target's name.
    const QString sha256 = _server.set_payload(javafx_path(), 5000);
    QVERIFY(_server.add_fault(rule(javafx_path(), "GET", "delay_head", {{"ms", 500}})));
    const QString target = dir_path(QStringLiteral("openjfx.zip"));
    // The planted content lives outside the download directory, so the test can check it was not
    // altered through a link.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString theirs = elsewhere.filePath(QStringLiteral("theirs"));
    QVERIFY(write_file(theirs, "theirs\n"));

    WorkerRun run(make_worker(Worker::JavaFX, dir_path()));
    // Waits until the server has seen the download GET, which puts the test inside the delayed
    // window.
    QVERIFY(QTest::qWaitFor([&] {
        for (const TestServer::Request &request : _server.requests())
            if (request.method == u"GET" && request.path == javafx_path())
                return true;
        return false;
    }, 60000));
    // As another user would: only a name that is free can be taken.
    QFile planted(target);
    // Both attempts fail if the name is already taken, so their results are not checked. A free
    // name is exactly what the worker must not leave.
    if (as_link)
        QFile::link(theirs, target);
    else if (planted.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        planted.write("theirs\n");
    // Closing is harmless when the file was never opened.
    planted.close();
    QVERIFY(run.wait_until_finished());

    QCOMPARE(run.events.last(2), (QStringList{"succeeded", "finished"}));
    // The target must be the worker's own regular file with the payload, and the test's file must
    // be unchanged.
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(file_sha256(target), sha256);
    QFile kept(theirs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("theirs\n"));
}

void TestDownloaders::disk_refusing_to_write()
{
    // A file size limit makes the disk refuse the download part-way, as a full disk would.
    _server.set_payload(javafx_path(), 400000);
    // With `SIGXFSZ` ignored, a write past the size limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // The soft limit of 100000 bytes falls well inside the 400000-byte payload.
    limited.rlim_cur = 100000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    WorkerRun run(make_worker(Worker::JavaFX, dir_path()));
    const bool ended = run.wait_until_finished();
    // The limit is restored before any check, because a failing `QVERIFY` returns early and would
    // otherwise leave it on for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    QVERIFY(ended);

    QCOMPARE(run.events.last(2), (QStringList{"failed", "finished"}));
    QVERIFY2(run.reason.startsWith(u"Не удалось записать файл"), qPrintable(run.reason));
    // The partly written file must be gone.
    QCOMPARE(dir_entries(), QStringList{});
}

// In each row the worker is held at a known point before `request_stop()` is called there.
void TestDownloaders::request_stop_data()
{
    QTest::addColumn<Worker>("worker");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("waiting_for"); // "value" or the path of a request the server must have seen

    // The body stops after 300000 bytes, so progress values have already come when the stop is
    // requested.
    QTest::newRow("mid-body") << Worker::JavaFX << rule(javafx_path(), "GET", "stall", {{"after", 300000}}) << "value";
    // The size probe's response head is held back for two minutes, so the probe is in flight.
    QTest::newRow("in the size probe") << Worker::Client << rule(client_size_path(), "GET", "delay_head", {{"ms", 120000}})
                                       << client_size_path();
    QTest::newRow("in the uninstaller") << Worker::ClientWithUninstaller << rule(uninstaller_path(), "GET", "stall", {{"after", 100000}})
                                        << uninstaller_path();
    // Without "times" every attempt gets 503, so the worker keeps going between attempts.
    QTest::newRow("before another attempt") << Worker::JavaFX << rule(javafx_path(), "GET", "status", {{"status", 503}}) << javafx_path();
}

void TestDownloaders::request_stop()
{
    QFETCH(Worker, worker);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, waiting_for);

    // 1000000-byte payloads, so the stalled bodies cannot finish before the stop.
    _server.set_payload(download_path(worker), 1000000);
    _server.set_payload(uninstaller_path(), 1000000);
    QVERIFY(_server.add_fault(fault));
    // Only request_stop() can end these jobs before the test's own time-out.
    _limits = DownloadWorker::TimeLimits{std::chrono::minutes(10), std::chrono::minutes(10)};
    WorkerRun run(make_worker(worker, dir_path()));

    if (waiting_for == u"value") {
        QVERIFY(QTest::qWaitFor([&] { return !run.values.isEmpty(); }, 60000));
    } else {
        // Waits for a head event on the path, or, for the size probe, its request: that probe's
        // head is delayed past the wait, so it would never show up.
        QVERIFY(QTest::qWaitFor([&] {
            for (const QJsonObject &entry : _server.log()) {
                if (entry["path"].toString() == waiting_for && entry["event"].toString() == u"head")
                    return true;
                if (entry["path"].toString() == waiting_for && entry["event"].toString() == u"request" && waiting_for == client_size_path())
                    return true;
            }
            return false;
        }, 60000));
    }
    // Called from the test thread while the worker is blocked at the chosen point.
    run.worker().request_stop();
    QVERIFY(run.wait_until_finished());

    // A stopped run reports neither success nor failure, ends with "finished" and leaves the
    // directory empty.
    QVERIFY(!run.events.contains(u"succeeded"));
    QVERIFY(!run.events.contains(u"failed"));
    QCOMPARE(run.events.last(), QStringLiteral("finished"));
    QCOMPARE(dir_entries(), QStringList{});
}

QTEST_GUILESS_MAIN(TestDownloaders)
#include "tst_downloaders.moc"
