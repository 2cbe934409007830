// The update dialog's state against a fake backend: one check when it
// opens, the found release or the up-to-date text or the failure, the
// download page (and the notice when it cannot open), an installation error
// under the release with install offered again, the bar without a known
// length, and closing while downloading.
#include "core/i18n/translations.h"
#include "portal/update_dialog_state.h"
#include "support/fake_http_server.h"
#include "support/memory_language.h"
#include "support/recording_launcher.h"
#include "support/test_timings.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;
using vexo::test::RecordingLauncher;
using vexo::test::TestTimings;

namespace {

// Ten blocks of 30000 bytes, the block size of the slow download below, so that download stays
// under way long enough to be looked at.
const QByteArray kInstaller = QByteArray(300000, 'i');

// The files argument goes in unquoted and must already be a JSON object. Version and notes are
// fixed, so between rows only the build and the files change: 57 is above the running build 56,
// and 50 is below it.
QByteArray manifest(int build, const QByteArray& files)
{
    return "{\"build\":" + QByteArray::number(build)
        + ",\"version\":\"1.2.0\",\"notes\":\"Faster start\",\"files\":" + files + "}";
}

// The digest is computed from the given bytes, so a route serving the same bytes passes the check
// and a route serving others fails it. The size is fixed and does not match kInstaller's 300000
// bytes; the installs below are expected to succeed all the same.
QByteArray installer(const QByteArray& bytes)
{
    return "{\"windows-setup.exe\":{\"size\":5767168,\"sha256\":\""
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\"}}";
}

} // namespace

// The backend and the temporary directory serve the whole run, while the service and the log are
// made anew for each row. A dialog is a local of its test and holds a plain pointer to m_service,
// so it is gone before init() replaces the service.
class UpdateDialogStateTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_backend;
    QTemporaryDir m_temp;
    // Shared with the launchers the service creates, so the started paths can be read here
    // whatever happens to a launcher.
    std::shared_ptr<RecordingLauncher::Log> m_log;
    int m_quits = 0;
    std::unique_ptr<UpdateService> m_service;
    QStringList m_opened;
    bool m_openerWorks = true;

    // Needs the service made by init(). The opener reads m_openerWorks at each call rather than
    // when the dialog is built, so a test can make the browser fail halfway through with the same
    // dialog.
    std::unique_ptr<UpdateDialogState> dialog()
    {
        const QString page = m_backend.baseUrl().toString() + QStringLiteral("/download");
        return std::make_unique<UpdateDialogState>(
            m_service.get(),
            [this](const QString& url) {
                m_opened.append(url);
                return m_openerWorks;
            },
            page);
    }

    int manifestRequests() { return int(m_backend.requestsTo("/dl/manifest.json").size()); }

private slots:
    void initTestCase()
    {
        test::installMemoryLanguage(this);
        QVERIFY(m_temp.isValid());
        QVERIFY(m_backend.listen());
    }

    // Qt Test runs this before each test function and each data row. The new service means that no
    // found release, error or running download of the previous row is seen by the next one.
    void init()
    {
        m_backend.clearRoutes();
        m_backend.clearRequests();
        m_log = std::make_shared<RecordingLauncher::Log>();
        m_quits = 0;
        m_opened.clear();
        m_openerWorks = true;
        UpdateServiceOptions o;
        o.baseUrl = m_backend.baseUrl().toString();
        // Build 56 is the number the manifests are measured against, and the one the up-to-date
        // text names.
        o.appInfo = { QStringLiteral("1.2"), QStringLiteral("56") };
        // The log is captured by value: a launcher made late by an earlier service still writes to
        // its own row's log, not to the current one.
        o.makeLauncher = [log = m_log] { return std::make_unique<RecordingLauncher>(log); };
        // Counts instead of quitting, since a real quit would end the test process.
        o.quit = [this] { ++m_quits; };
        o.tempDir = m_temp.path();
        o.timings.connectTimeout = TestTimings::kLongLimit;
        o.timings.receiveTimeout = TestTimings::kLongLimit;
        o.timings.quitDelay = TestTimings::kShortLimit;
        m_service = std::make_unique<UpdateService>(o);
    }

    // The columns hold what the dialog must show once the check has ended. An empty second label
    // stands for a dialog with one button.
    void results_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("next build") << manifest(57, installer(kInstaller)) << 200 << "found"
                                    << ""
                                    << ""
                                    << "Cancel"
                                    << "Install update";
        // The manifest's version is the same as in the row above, so it is the build that decides:
        // 50 is not above 56. The text names the running build, not the offered one.
        QTest::newRow("older build") << manifest(50, installer(kInstaller)) << 200 << "message"
                                     << "You have the latest version (build 56)."
                                     << ""
                                     << "OK"
                                     << "";
        QTest::newRow("check fails") << QByteArray() << 500 << "message" << trIn(u"en", u"upd.errCheck") << ""
                                     << "OK"
                                     << "";
        // A newer build without a windows-setup.exe entry still counts as found, but install gives
        // way to the download page and the error text says why.
        QTest::newRow("only the archive") << manifest(57, R"({"windows.zip":{"size":1}})") << 200 << "found"
                                          << "" << trIn(u"en", u"upd.notSupported") << "Cancel"
                                          << "Open download page";
        QTest::newRow("no files") << manifest(57, "{}") << 200 << "found"
                                  << "" << trIn(u"en", u"upd.notSupported") << "Cancel"
                                  << "Open download page";
    }

    // One check however often the view says it opened.
    void results()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(int, status);
        m_backend.route("/dl/manifest.json",
            status == 200 ? FakeResponse::json(manifest) : FakeResponse::withStatus(status));
        auto d = dialog();
        // The dialog is already in its checking state before opened() is called, so a view bound
        // to it has the right text from its first frame.
        QVERIFY(d->checking());
        QCOMPARE(d->statusText(), trIn(u"en", u"upd.checking"));
        QCOMPARE(d->firstButtonLabel(), QStringLiteral("OK"));
        d->opened();
        d->opened();
        QTRY_VERIFY(!d->checking());
        // Two calls came while the check ran and this one comes after its answer; together the
        // three must make a single request.
        d->opened();
        QCOMPARE(manifestRequests(), 1);
        QTEST(d->body(), "body");
        QTEST(d->statusText(), "text");
        QTEST(d->errorText(), "error");
        QTEST(d->firstButtonLabel(), "first");
        QTEST(d->secondButtonLabel(), "second");
        if (d->body() == u"found") {
            QCOMPARE(d->foundText(), QStringLiteral("Version 1.2.0 is available"));
            QCOMPARE(d->notes(), QStringLiteral("Faster start"));
        }
    }

    // The download page opens in the browser; when it cannot, its address
    // shows in a notice.
    void downloadPage()
    {
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest(57, R"({"windows.zip":{}})")));
        auto d = dialog();
        QSignalSpy notices(d.get(), &UpdateDialogState::noticeRequested);
        d->opened();
        QTRY_VERIFY(!d->checking());
        d->pressSecond();
        QCOMPARE(m_opened, QStringList { m_backend.baseUrl().toString() + "/download" });
        QCOMPARE(notices.size(), 0);
        // From here the opener reports failure, so the same press that was silent above has to
        // raise one notice, with the title first and the address second.
        m_openerWorks = false;
        d->pressSecond();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), trIn(u"en", u"upd.title"));
        QCOMPARE(notices[0][1].toString(), m_backend.baseUrl().toString() + "/download");
        QCOMPARE(m_backend.requestsTo("/dl/windows.zip").size(), 0);
    }

    // A damaged download shows the error under the release; install can be
    // pressed again and then succeeds.
    void installErrorThenAgain()
    {
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest(57, installer(kInstaller))));
        // These bytes do not have the digest that the manifest gives for kInstaller, so the
        // download completes and then fails its check.
        m_backend.route("/dl/windows-setup.exe", FakeResponse::withStatus(200, "wrong bytes"));
        auto d = dialog();
        d->opened();
        QTRY_VERIFY(!d->checking());
        d->pressSecond();
        QVERIFY(d->downloading());
        QTRY_VERIFY(!d->downloading());
        QCOMPARE(d->body(), QStringLiteral("found"));
        QCOMPARE(d->errorText(), trIn(u"en", u"upd.errCorrupt"));
        QCOMPARE(d->secondButtonLabel(), QStringLiteral("Install update"));
        // The digest is checked before the launcher is used, so a damaged file is never started.
        QVERIFY(m_log->startedPaths.isEmpty());

        // Only the served file changes. The dialog is not opened again, so the second press must
        // work from the release it already found.
        m_backend.route("/dl/windows-setup.exe", FakeResponse::withStatus(200, kInstaller));
        d->pressSecond();
        // The old error goes at the press itself, not when the new download ends.
        QCOMPARE(d->errorText(), QString());
        QTRY_COMPARE(m_log->startedPaths.size(), 1);
        QVERIFY(d->downloading()); // the application is about to end
        QTRY_COMPARE(m_quits, 1);
    }

    // Without a length the bar has no value and the text says 0 % all along;
    // closing the dialog lets the installation finish.
    void closeWhileDownloadingWithoutLength()
    {
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest(57, installer(kInstaller))));
        FakeResponse slow = FakeResponse::withStatus(200, kInstaller);
        // A chunked response carries no Content-Length, so no share of the whole can be worked
        // out. The 300000 bytes leave in ten chunks, one tick apart.
        slow.chunked = true;
        slow.chunkBytes = 30000;
        slow.chunkIntervalMs = int(TestTimings::kTick.count());
        m_backend.route("/dl/windows-setup.exe", slow);
        auto d = dialog();
        QSignalSpy closes(d.get(), &UpdateDialogState::closeRequested);
        d->opened();
        QTRY_VERIFY(!d->checking());
        d->pressSecond();
        // Waits for real body bytes first, so the 0 % below is checked on a download that has
        // begun, not on one still connecting.
        QTRY_VERIFY(m_backend.bodyBytesSent() > 0);
        QVERIFY(d->downloading());
        QVERIFY(d->indeterminate());
        QCOMPARE(d->statusText(), QStringLiteral("Downloading… 0%"));
        QCOMPARE(d->firstButtonLabel(), QStringLiteral("OK"));
        QCOMPARE(d->secondButtonLabel(), QString());
        // Closing asks the view to close once and does not cancel: the service carries the
        // download on to the launcher and the quit.
        d->close();
        QCOMPARE(closes.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_log->startedPaths.size(), 1, TestTimings::kWaitMs);
        QTRY_COMPARE(m_quits, 1);
    }
};

// The state object is tested without any window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(UpdateDialogStateTest)
#include "tst_update_dialog_state.moc"
