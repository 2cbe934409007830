// The update service against a fake backend: versions and the manifest,
// the installer started only with a matching digest (through a recording
// launcher), the file removed when it does not match, a cut download, one
// installation at a time, progress, and the sweep of old packages.
#include "portal/update_service.h"
#include "support/fake_http_server.h"
#include "support/recording_launcher.h"
#include "support/test_timings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;
using vexo::test::RecordingLauncher;
using vexo::test::TestTimings;

namespace {

// 18 + 200000 + 3 = 200021 bytes, long enough that failures() can cut the body in the middle and
// still have sent a sizeable part.
const QByteArray kInstaller = QByteArray("MZ fake installer ") + QByteArray(200000, 'x') + "end";

// Gives 64 lower-case hex digits, since toHex() writes lower case; the test that needs upper case
// converts the result itself.
QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The arguments are pasted in as raw JSON, nothing is quoted or escaped. That is why the default
// version carries its own quotes, and why a caller can pass "[]" or an entry of the wrong type as
// files.
QByteArray manifest(const QByteArray& files, int build = 57, const QByteArray& version = "\"1.2.0\"")
{
    return "{\"build\":" + QByteArray::number(build) + ",\"version\":" + version
        + ",\"notes\":\"Faster start\",\"files\":" + files + "}";
}

// The size is that of kInstaller whatever digest is given, so a row with a wrong digest differs
// from a good one in the digest alone.
QByteArray installerEntry(const QByteArray& sha256)
{
    return "{\"windows-setup.exe\":{\"size\":" + QByteArray::number(kInstaller.size()) + ",\"sha256\":\""
        + sha256 + "\"}}";
}

} // namespace

// A test first calls serve() to set the backend's answers, then service() for a fresh object under
// test, then install() or checkForUpdate(), which block until the coroutine ends. What the service
// did is read back from the backend's request list, from m_log and from m_quits. The backend and
// the temporary folder are shared by all the tests, so init() has to clear them; the log is
// replaced instead.
class UpdateServiceTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_backend;
    // Stands in for the system's temporary folder, so downloads and the sweep stay inside it.
    QTemporaryDir m_temp;
    // Shared with the launchers, so the test can still read what was started after a launcher is
    // gone.
    std::shared_ptr<RecordingLauncher::Log> m_log;
    int m_quits = 0;

    // Installed is 1.2 build 56 by default, one build behind what manifest() offers. The launcher
    // factory copies the log pointer held at this moment, so the service must be made after init()
    // has set m_log, and it keeps writing to that same log.
    std::unique_ptr<UpdateService> service(
        const QString& version = QStringLiteral("1.2"), const QString& build = QStringLiteral("56"))
    {
        UpdateServiceOptions o;
        // The extra slashes must not reach the addresses: manifests() expects exactly one slash
        // between the base and "dl/".
        o.baseUrl = m_backend.baseUrl().toString() + QStringLiteral("//");
        o.appInfo = { version, build };
        o.makeLauncher = [log = m_log] { return std::make_unique<RecordingLauncher>(log); };
        o.quit = [this] { ++m_quits; };
        o.tempDir = m_temp.path();
        o.timings.connectTimeout = TestTimings::kLongLimit;
        o.timings.receiveTimeout = TestTimings::kLongLimit;
        // Long enough that m_quits is still 0 right after an installation, short enough for tests
        // to wait it out.
        o.timings.quitDelay = TestTimings::kShortLimit;
        return std::make_unique<UpdateService>(o);
    }

    // Calling it again in the same test replaces both answers, which failures() uses to take one
    // service through several backends.
    void serve(const QByteArray& manifestBody,
        const FakeResponse& installer = FakeResponse::withStatus(200, kInstaller))
    {
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifestBody));
        m_backend.route("/dl/windows-setup.exe", installer);
    }

    // Counts since init(), which empties the request list before each test and each data row.
    int installerRequests() { return int(m_backend.requestsTo("/dl/windows-setup.exe").size()); }

    // Returns nothing on success and a message key on failure, as installUpdate() does. A failed
    // check gives "no manifest", a text no test expects, so the comparison fails with a readable
    // value instead of an empty optional being read.
    std::optional<QString> install(UpdateService& s, QList<double>* progress = nullptr)
    {
        const std::optional<UpdateInfo> info = QCoro::waitFor(s.checkForUpdate());
        if (!info)
            return QStringLiteral("no manifest");
        // The callback holds only a pointer to the caller's list. That is enough because waitFor()
        // does not return before the installation has ended.
        return QCoro::waitFor(s.installUpdate(*info, [progress](double p) {
            if (progress)
                progress->append(p);
        }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        QVERIFY(m_backend.listen());
    }

    // Runs before each data row as well as each plain test, so rows can't see one another's
    // requests, launches or files.
    void init()
    {
        m_backend.clearRoutes();
        m_backend.clearRequests();
        m_log = std::make_shared<RecordingLauncher::Log>();
        m_quits = 0;
        // A file left by an earlier test would upset the checks that nothing remains at
        // downloadPath(). The folder itself goes too, so it is made again at the same path.
        QDir(m_temp.path()).removeRecursively();
        QDir().mkpath(m_temp.path());
    }

    // Versions are compared part by part as numbers, and the build decides only when they are
    // equal.
    void versions_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("latestBuild");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("installedBuild");
        QTest::addColumn<bool>("available");
        // The missing third part counts as 0, so the versions are equal and build 57 beats 56.
        QTest::newRow("1.2.0 = 1.2, next build") << "1.2.0" << 57 << "1.2" << 56 << true;
        // 1056 - 56 = 1000 is refused while the next row's 1055 - 56 = 999 is offered: with equal
        // versions, the lead in builds has to stay below 1000.
        QTest::newRow("same version, 1000 builds ahead") << "1.2.0" << 1056 << "1.2" << 56 << false;
        QTest::newRow("same version, 999 builds ahead") << "1.2" << 1055 << "1.2" << 56 << true;
        QTest::newRow("same build") << "1.2" << 56 << "1.2" << 56 << false;
        // Here 9 is less than 10 as a number, though "1.9" sorts after "1.10" as text. The higher
        // build, 99 against 1, does not count once the versions differ.
        QTest::newRow("1.9 against 1.10") << "1.9" << 99 << "1.10" << 1 << false;
        QTest::newRow("1.10 against 1.9") << "1.10" << 1 << "1.9" << 99 << true;
        QTest::newRow("parts that are not numbers count as 0") << "2.x" << 0 << "1.9" << 0 << true;
        // With either version empty there is no update, even though build 99 is ahead of 1.
        QTest::newRow("empty latest") << "" << 99 << "1.0" << 1 << false;
        QTest::newRow("empty installed") << "2.0" << 99 << "" << 1 << false;
    }

    void versions()
    {
        QFETCH(QString, latest);
        QFETCH(int, latestBuild);
        QFETCH(QString, installed);
        QFETCH(int, installedBuild);
        UpdateInfo info;
        info.latestVersion = latest;
        info.latestBuild = latestBuild;
        info.installedVersion = installed;
        info.installedBuild = installedBuild;
        QTEST(info.isUpdateAvailable(), "available");
    }

    // In rows where read is false the remaining columns are fillers, because manifests() returns
    // before it looks at them.
    void manifests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("sha256");
        // The installer is chosen over the archive listed before it, the size 12.9 is cut to 12,
        // and the digest keeps its upper case.
        QTest::newRow("installer") << manifest(
            R"({"windows.zip":{"size":1},"windows-setup.exe":{"size":12.9,"sha256":"AB"}})")
                                   << true << "windows-setup.exe" << qint64(12) << "AB";
        QTest::newRow("only the archive") << manifest(R"({"windows.zip":{"size":5,"sha256":"cd"}})") << true
                                          << "windows.zip" << qint64(5) << "cd";
        // Without a usable entry the address falls back to windows.zip, so the result is still
        // present but has nothing to verify a file against.
        QTest::newRow("no files: no digest, size 0")
            << QByteArray(R"({"build":3,"version":"1.0"})") << true << "windows.zip" << qint64(0) << "";
        QTest::newRow("empty files") << manifest("{}") << true << "windows.zip" << qint64(0) << "";
        // From here on one field of the wrong type refuses the whole manifest; it is not replaced
        // by a default as a missing field is.
        QTest::newRow("build as text")
            << QByteArray(R"({"build":"57","version":"1"})") << false << "" << qint64(0) << "";
        QTest::newRow("files as a list") << manifest("[]") << false << "" << qint64(0) << "";
        QTest::newRow("entry as text")
            << manifest(R"({"windows-setup.exe":"x"})") << false << "" << qint64(0) << "";
        QTest::newRow("size as text")
            << manifest(R"({"windows-setup.exe":{"size":"9"}})") << false << "" << qint64(0) << "";
    }

    void manifests()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QString, fileName);
        serve(body);
        auto s = service();
        const std::optional<UpdateInfo> info = QCoro::waitFor(s->checkForUpdate());
        QCOMPARE(info.has_value(), read);
        // The stored result must agree with the returned one: a refused manifest leaves a new
        // service with none.
        QCOMPARE(s->latest().has_value(), read);
        if (!info)
            return;
        QCOMPARE(info->downloadUrl, m_backend.baseUrl().toString() + QStringLiteral("/dl/") + fileName);
        QTEST(info->size, "size");
        // A missing digest is turned into "" here to match the column.
        QTEST(info->sha256.value_or(QString()), "sha256");
        QCOMPARE(info->installedBuild, 56);
    }

    // A manifest far larger than any real one is refused before it is held
    // whole: sent as it is and as a small gzip body that expands to it.
    void oversizedManifestIsRefused_data()
    {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("plain") << false;
        QTest::newRow("gzip") << true;
    }
    void oversizedManifestIsRefused()
    {
        QFETCH(bool, gzip);
        // Valid JSON after its leading blanks: only its size is wrong.
        FakeResponse r = FakeResponse::json(QByteArray(8 * 1024 * 1024, ' ') + manifest("{}"));
        r.gzip = gzip;
        m_backend.route("/dl/manifest.json", r);
        auto s = service();
        QCOMPARE(QCoro::waitFor(s->checkForUpdate()).has_value(), false);
        QVERIFY(!s->latest());
        // Within the bound the same manifest is read.
        serve(QByteArray(1024, ' ') + manifest("{}"));
        // The same service is asked again, so this also shows that a refusal does not block later
        // checks.
        QVERIFY(QCoro::waitFor(s->checkForUpdate()).has_value());
    }

    // A link with a query or fragment after the installer's name is still one.
    void downloadNames()
    {
        // The name ends before "?x=1#y" and keeps its case, while the test for .exe ignores case.
        UpdateInfo info;
        info.downloadUrl = QStringLiteral("https://b/dl/windows-setup.EXE?x=1#y");
        QCOMPARE(info.downloadFileName(), QStringLiteral("windows-setup.EXE"));
        QVERIFY(info.isExeDownload());
        // The ".exe" stands in the fragment, which is not part of the file name, so this is still
        // an archive.
        info.downloadUrl = QStringLiteral("https://b/dl/windows.zip#a.exe");
        QVERIFY(!info.isExeDownload());
    }

    // An upper-case digest matches: the launcher gets the downloaded file
    // and the four arguments, the application ends a moment later, and
    // progress rises to 1.
    void matchingDigestStartsTheInstaller()
    {
        serve(manifest(installerEntry(digestOf(kInstaller).toUpper())));
        auto s = service();
        QList<double> progress;
        QCOMPARE(install(*s, &progress), std::optional<QString>());
        // Comparing the whole list also proves that exactly one start was made.
        QCOMPARE(m_log->startedPaths, QStringList { s->downloadPath() });
        QVERIFY(s->downloadPath().endsWith(QStringLiteral("vexo-update/VEXO-Player-windows-setup.exe")));
        // value(0) gives an empty list if nothing was started, so the test fails here rather than
        // reading past the end.
        QCOMPARE(m_log->startedArguments.value(0),
            (QStringList { "/SILENT", "/CLOSEAPPLICATIONS", "/NORESTART", "/SP-" }));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Has to come straight after the installation, before the event loop runs again and lets
        // the quit delay expire; the next line then waits for the one call.
        QCOMPARE(m_quits, 0);
        QTRY_COMPARE(m_quits, 1);
        QVERIFY(!s->isInstalling());
    }

    // Wrong bytes, a 404 page, no digest: never started, and no file left.
    void unverifiedInstallersAreNeverStarted_data()
    {
        QTest::addColumn<QByteArray>("files");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("downloads");
        // A well-formed digest of other bytes passes the check made before downloading, so the
        // file is fetched once and refused afterwards.
        QTest::newRow("another digest") << installerEntry(digestOf("other bytes")) << 200 << 1;
        // Ends as corrupt, unlike the 500 in failures(), which ends as a download error.
        QTest::newRow("a 404 page") << installerEntry(digestOf(kInstaller)) << 404 << 1;
        // Without 64 hex digits there is nothing to compare with, so this row and the next expect
        // 0 requests for the installer.
        QTest::newRow("no digest") << QByteArray(R"({"windows-setup.exe":{"size":10}})") << 200 << 0;
        QTest::newRow("not 64 digits") << installerEntry("abc") << 200 << 0;
    }

    void unverifiedInstallersAreNeverStarted()
    {
        QFETCH(QByteArray, files);
        QFETCH(int, status);
        serve(manifest(files),
            FakeResponse::withStatus(status, status == 200 ? kInstaller : QByteArray("Not found")));
        auto s = service();
        QCOMPARE(install(*s), std::optional<QString>(QStringLiteral("upd.errCorrupt")));
        QTEST(installerRequests(), "downloads");
        QVERIFY(m_log->startedPaths.isEmpty());
        QVERIFY(!QFile::exists(s->downloadPath()));
        // Twice the quit delay, with the event loop running, so a quit scheduled by mistake would
        // have been counted by now.
        QTest::qWait(TestTimings::kShortLimit.count() * 2);
        QCOMPARE(m_quits, 0);
    }

    // A download cut half way, a 500, a launcher that fails.
    void failures()
    {
        FakeResponse cut = FakeResponse::withStatus(200, kInstaller);
        // 200021 / 2 = 100010 bytes arrive before the connection closes.
        cut.closeAfterBodyBytes = kInstaller.size() / 2;
        serve(manifest(installerEntry(digestOf(kInstaller))), cut);
        auto s = service();
        QCOMPARE(install(*s), std::optional<QString>(QStringLiteral("upd.errDownload")));
        QVERIFY(!QFile::exists(s->downloadPath()));

        // The same service goes on after each failure, so every failed run must release the
        // installation for the next one to get past the one-at-a-time check.
        serve(manifest(installerEntry(digestOf(kInstaller))), FakeResponse::withStatus(500));
        QCOMPARE(install(*s), std::optional<QString>(QStringLiteral("upd.errDownload")));

        serve(manifest(installerEntry(digestOf(kInstaller))));
        // Reaches the launcher although the service already exists, because both hold the same log
        // object.
        m_log->fail = true;
        QCOMPARE(install(*s), std::optional<QString>(QStringLiteral("upd.errLaunch")));
        QVERIFY(QFile::exists(s->downloadPath())); // the verified file stays
        QCOMPARE(m_quits, 0);
        QVERIFY(!s->isInstalling());
    }

    // Only the archive: nothing is downloaded, "upd.notSupported".
    void archiveIsNotInstalled()
    {
        serve(manifest(R"({"windows.zip":{"size":5,"sha256":"00"}})"));
        auto s = service();
        QCOMPARE(install(*s), std::optional<QString>(QStringLiteral("upd.notSupported")));
        QCOMPARE(m_backend.requestsTo("/dl/windows.zip").size(), 0);
    }

    // While one installation downloads, a second is refused at once and
    // touches nothing; the first goes on and starts the installer.
    void oneInstallationAtATime()
    {
        FakeResponse slow = FakeResponse::withStatus(200, kInstaller);
        // Holds the first download open before its headers, which leaves time for the second call.
        slow.delayBeforeHeadersMs = int(TestTimings::kDelay.count());
        serve(manifest(installerEntry(digestOf(kInstaller))), slow);
        auto s = service();
        const std::optional<UpdateInfo> info = QCoro::waitFor(s->checkForUpdate());
        QVERIFY(info);
        // The outer optional tells whether the first installation has ended, the inner one is its
        // result, where empty means success.
        std::optional<std::optional<QString>> first;
        // The coroutine reaches its captures through the lambda object, so the lambda needs a name
        // and must live until the coroutine ends; a temporary called on the spot would leave them
        // dangling.
        auto run = [&]() -> QCoro::Task<> { first = co_await s->installUpdate(*info, {}); };
        // A QCoro task starts at once and runs on when its Task object is dropped. The
        // installation is therefore already marked as running on the next line, before any event
        // is handled.
        run();
        QVERIFY(s->isInstalling());
        QCOMPARE(QCoro::waitFor(s->installUpdate(*info, {})),
            std::optional<QString>(QStringLiteral("upd.errInstall")));
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), TestTimings::kWaitMs);
        QCOMPARE(*first, std::optional<QString>());
        // One request and one start in total: the refused call neither downloaded nor launched
        // anything.
        QCOMPARE(installerRequests(), 1);
        QCOMPARE(m_log->startedPaths.size(), 1);
        QVERIFY(!s->isInstalling());
    }

    // A body without a length reports no progress.
    void noLengthNoProgress()
    {
        FakeResponse chunked = FakeResponse::withStatus(200, kInstaller);
        // Chunked transfer carries no total size, so no fraction can be worked out; the
        // installation must succeed all the same.
        chunked.chunked = true;
        serve(manifest(installerEntry(digestOf(kInstaller))), chunked);
        auto s = service();
        QList<double> progress;
        QCOMPARE(install(*s, &progress), std::optional<QString>());
        QVERIFY(progress.isEmpty());
    }

    // A check that fails keeps the last result; a plain-http backend
    // elsewhere is not asked at all.
    void failedChecksKeepTheLastResult()
    {
        serve(manifest(installerEntry(digestOf(kInstaller))));
        auto s = service();
        QVERIFY(QCoro::waitFor(s->checkForUpdate()));
        m_backend.route("/dl/manifest.json", FakeResponse::withStatus(500));
        QVERIFY(!QCoro::waitFor(s->checkForUpdate()));
        // Valid JSON, but a list where an object is needed, so it fails in reading and not in
        // transport.
        m_backend.route("/dl/manifest.json", FakeResponse::json("[1]"));
        QVERIFY(!QCoro::waitFor(s->checkForUpdate()));
        QVERIFY(s->latest());
        // Still the build from the first check, after both a server error and an unreadable body.
        QCOMPARE(s->latest()->latestBuild, 57);

        QVERIFY(isSafeUpdateBase(QStringLiteral("https://updates.example")));
        QVERIFY(isSafeUpdateBase(QStringLiteral("http://127.0.0.2:8080")));
        QVERIFY(!isSafeUpdateBase(QStringLiteral("http://updates.example")));
        QVERIFY(!isSafeUpdateBase(QStringLiteral("ftp://127.0.0.1")));
    }

    void sweep()
    {
        const QDir temp(m_temp.path());
        // Opening a file for writing does not create its folder, so this must come before the
        // loop.
        QDir().mkpath(temp.filePath(QStringLiteral("vexo-update")));
        for (const char* name :
            { "vexo-old.apk", "other.apk", "vexo-update/VEXO-Player-windows-setup.exe" }) {
            QFile f(temp.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // The service is a temporary that is gone after this statement, and no event loop runs
        // before the checks, so the sweep has to finish within the call.
        service()->sweepOldDownloads();
        QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("vexo-old.apk"))));
        QVERIFY(QFile::exists(temp.filePath(QStringLiteral("other.apk"))));
        QVERIFY(QFile::exists(temp.filePath(QStringLiteral("vexo-update/VEXO-Player-windows-setup.exe"))));
    }
};

// Coroutines, timers and the fake server need an event loop but no GUI, so a core application is
// enough.
QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_update_service.moc"
