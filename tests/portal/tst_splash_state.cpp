// The boot sequence of SplashState against the fake backend (127.0.0.2)
// and a controller that answers stored loads as each test says: the portal
// step and its limit, the late result, the first-run card and its sync, the
// load's answers (loaded, error, ContentInitial, none) and the retry.
#include "catalogue/content/content_controller.h"
#include "core/i18n/translations.h"
#include "core/models/xtream_account.h"
#include "core/storage/demo_playlist.h"
#include "portal/portal_fixture.h"
#include "portal/scripted_controller.h"
#include "portal/splash_state.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Turns every single quote into a double quote, so a body can be written without escapes: {'id':
// 1} becomes {"id": 1}. A value that itself holds an apostrophe would be cut short by this, so
// keep apostrophes out of names and links.
QByteArray j(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

// Members are destroyed in reverse order, so the splash goes before the controller it points to,
// and both go before the storage and client of the base. The playlist callback captures this, so
// the fixture has to stay where it was built.
struct SplashFixture : PortalFixture {
    std::unique_ptr<ScriptedController> controller;
    std::unique_ptr<SplashState> splash;
    // Read each time the splash asks for the active playlist, so it may be set before or after
    // begin(). It hides the demo entry only: a playlist stored later by a sync is still seen.
    bool hideDemo = false; // the store reads as holding no playlist

    // Builds the controller and the splash but does not start the boot, so a test can still set
    // answers, delays and spies before it calls start(). On false the splash is null, hence the
    // QVERIFY around each call.
    bool begin(BootTimings timings = shortBoot(), std::optional<QString> baseUrl = std::nullopt)
    {
        if (!start(baseUrl))
            return false;
        controller = std::make_unique<ScriptedController>(storage.get());
        SplashState::Options o;
        o.storage = storage.get();
        o.backend = client.get();
        o.controller = controller.get();
        o.timings = timings;
        // Goes to the storage at every call instead of keeping a copy, so the splash sees a
        // playlist that became active after begin().
        o.activePlaylist = [this]() -> std::optional<PlaylistEntry> {
            std::optional<PlaylistEntry> a = storage->activePlaylist();
            if (hideDemo && a && isDemoEntry(*a))
                return std::nullopt;
            return a;
        };
        splash = std::make_unique<SplashState>(o);
        return true;
    }
    // Both limits are long, so neither is meant to cut in by itself; a test about one limit
    // shortens that one alone. The first-run delay is short because its test has to wait it out.
    static BootTimings shortBoot()
    {
        BootTimings t;
        t.portalLimit = TestTimings::kLongLimit;
        t.firstRunDelay = TestTimings::kTick;
        t.loadLimit = TestTimings::kLongLimit;
        return t;
    }
};

} // namespace

// Each test builds its own fixture, so no stored playlist, account or request count passes from
// one to the next. Results come through the event loop, which is why they are awaited with QTRY
// macros, while plain checks cover what must hold at once.
class SplashStateTest : public QObject {
    Q_OBJECT

private slots:
    // With the fake backend: register, then the list; the portal's playlist
    // is active before the load is sent, and ContentLoaded leaves the splash.
    void portalPlaylistBecomesActiveAndLoads()
    {
        SplashFixture f;
        QVERIFY(f.begin());
        f.backend.setPlaylists(
            j("{'playlists': [{'id': 1, 'name': 'P', 'url': 'http://127.0.0.2:9/list.m3u'}]}"));
        // The spy is attached before start(), so the signal counts however early it comes.
        QSignalSpy home(f.splash.get(), &SplashState::homeRequested);
        f.splash->start();
        QTRY_COMPARE(home.count(), 1);
        const QList<RecordedRequest> requests = f.backend.http().requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path(), QByteArray("/api/devices/register"));
        QVERIFY(requests[1].path().endsWith("/playlists"));
        QCOMPARE(f.storage->activePlaylist()->id, QStringLiteral("1"));
        QCOMPARE(f.controller->storedLoads, 1);
        QVERIFY(f.splash->left());
        // Leaving for home does not end the loading state; it drops when the boot stops on an
        // error or on the first-run card.
        QVERIFY(f.splash->loading());
    }

    // "localhost" or "127.0.0.1" in the base address: no portal step.
    void localBackendSkipsThePortal()
    {
        SplashFixture f;
        QVERIFY(f.begin(SplashFixture::shortBoot(), QStringLiteral("http://127.0.0.1:9")));
        QSignalSpy home(f.splash.get(), &SplashState::homeRequested);
        f.splash->start();
        QTRY_COMPARE(home.count(), 1);
        QCOMPARE(f.backend.http().requestCount(), 0);
    }

    // A backend that does not answer: the boot goes on at the limit with the
    // stored playlists; the late result (changed) then sends one more load
    // while the splash still shows, and nothing once home is shown.
    void portalLimitThenLateResult_data()
    {
        QTest::addColumn<bool>("homeShown");
        QTest::newRow("splash still shown") << false;
        QTest::newRow("home already shown") << true;
    }
    void portalLimitThenLateResult()
    {
        QFETCH(bool, homeShown);
        BootTimings t = SplashFixture::shortBoot();
        // The limit has to run out before the delayed list answer arrives, otherwise the boot
        // would take the ordinary path and no result would be late.
        t.portalLimit = TestTimings::kShortLimit;
        SplashFixture f;
        QVERIFY(f.begin(t));
        // A bare array here, where the first test wraps the list in a "playlists" object; both
        // forms end with playlist 1 active.
        f.backend.setPlaylists(j("[{'id': 1, 'name': 'P', 'url': 'http://127.0.0.2:9/list.m3u'}]"));
        f.backend.listKnob.delayMs = ms(TestTimings::kDelay);
        // With the controller's default answer the load succeeds and home shows before the late
        // list. Without an answer the load stays pending, and the long load limit keeps it from
        // turning into a timeout error.
        if (!homeShown)
            f.controller->answer.reset(); // the load never answers: the splash stays
        QSignalSpy home(f.splash.get(), &SplashState::homeRequested);
        QElapsedTimer clock;
        clock.start();
        f.splash->start();
        QTRY_COMPARE(f.controller->storedLoads, 1);
        // The load was sent before the list could have been answered, so it was the limit that
        // moved the boot on.
        QVERIFY(clock.elapsed() < TestTimings::kDelay.count());
        QCOMPARE(f.storage->activePlaylist()->type, QStringLiteral("demo"));
        QCOMPARE(home.count(), homeShown ? 1 : 0);
        // The late playlist is stored in both rows; home being shown only decides whether a second
        // load follows.
        QTRY_COMPARE(f.storage->activePlaylist()->id, QStringLiteral("1"));
        // Leaves time for an unwanted extra load. With home shown the count is already 1, so a
        // QTRY would pass at once and miss a second one.
        QTest::qWait(ms(TestTimings::kTick) * 5);
        QCOMPARE(f.controller->storedLoads, homeShown ? 1 : 2);
    }

    void loadAnswers_data()
    {
        QTest::addColumn<int>("answer"); // 0 error, 1 ContentInitial, 2 none
        QTest::addColumn<QString>("message");
        // The controller sends the raw "err.http:503"; the splash is expected to split off 503 and
        // put it into the translated text. The plain text of the next row passes through
        // unchanged.
        QTest::newRow("error with a code")
            << 0 << trArgs(u"err.http", { { QStringLiteral("code"), QStringLiteral("503") } });
        QTest::newRow("plain text error") << 0 << QStringLiteral("Bad playlist file");
        QTest::newRow("ContentInitial") << 1 << vexo::tr(u"err.playlist");
        QTest::newRow("no answer") << 2 << vexo::tr(u"err.timeout");
    }
    void loadAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QString, message);
        BootTimings t = SplashFixture::shortBoot();
        t.loadLimit = TestTimings::kShortLimit;
        SplashFixture f;
        // The local address leaves out the portal step, so the outcome hangs on the load's answer
        // alone.
        QVERIFY(f.begin(t, QStringLiteral("http://127.0.0.1:9")));
        f.storage->addPlaylist(PlaylistEntry(QStringLiteral("7"), QStringLiteral("My TV"),
            QStringLiteral("http://h/l.m3u"), QStringLiteral("m3u")));
        XtreamAccountInfo account;
        account.status = QStringLiteral("Active");
        f.storage->saveXtreamAccount(account);
        // The expected message also picks what the controller sends: the plain text is sent as it
        // is, while the other error row sends the key with its code.
        if (answer == 0)
            f.controller->answer = ContentError {
                message == QStringLiteral("Bad playlist file") ? message : QStringLiteral("err.http:503")
            };
        else if (answer == 1)
            f.controller->answer = ContentInitial {};
        else
            f.controller->answer.reset();
        QSignalSpy home(f.splash.get(), &SplashState::homeRequested);
        f.splash->start();
        QTRY_VERIFY(!f.splash->loading());
        QCOMPARE(f.splash->bootError(), message);
        QCOMPARE(f.splash->playlistName(), QStringLiteral("My TV"));
        QVERIFY(f.splash->hasAccount());
        QCOMPARE(home.count(), 0);
    }

    // Retry: the stored account is gone before any request, then a new
    // portal step and load.
    void retryClearsTheAccountAndBootsAgain()
    {
        SplashFixture f;
        QVERIFY(f.begin());
        // The same error ends both boots, so hasBootError() marks the end of the first and, later,
        // of the second.
        f.controller->answer = ContentError { QStringLiteral("err.playlist") };
        XtreamAccountInfo account;
        account.status = QStringLiteral("Active");
        f.storage->saveXtreamAccount(account);
        f.splash->start();
        QTRY_VERIFY(f.splash->hasBootError());
        QCOMPARE(f.backend.registerCount(), 1);
        bool accountGoneFirst = false;
        // Connected after the first boot has ended and fired once, so it looks at the account at
        // the very first request of the retry. The flag starts as false, so it also stays false if
        // no request comes.
        connect(
            &f.backend.http(), &FakeHttpServer::requestReceived, this,
            [&] { accountGoneFirst = !f.storage->readStoredXtreamAccount(); }, Qt::SingleShotConnection);
        f.splash->retryBoot();
        QVERIFY(f.splash->loading());
        // The old error must be gone as soon as retryBoot() returns, otherwise the wait on the
        // next line would pass on the first boot's error.
        QVERIFY(!f.splash->hasBootError());
        QTRY_VERIFY(f.splash->hasBootError());
        QVERIFY(accountGoneFirst);
        QVERIFY(!f.splash->hasAccount());
        QCOMPARE(f.backend.registerCount(), 2);
        QCOMPARE(f.backend.listCount(), 2);
    }

    // No playlist: the first-run card after the delay, also with the
    // portal unreachable.
    void firstRunSync_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("goesHome");
        QTest::newRow("two playlists")
            << j("[{'id': 1, 'url': 'http://h/a.m3u'}, {'id': 2, 'url': 'http://h/b.m3u'}]") << 200
            << QString() << true;
        QTest::newRow("none yet") << QByteArray("[]") << 200 << vexo::tr(u"splash.syncNone") << false;
        QTest::newRow("backend fails") << QByteArray("[]") << 500 << vexo::tr(u"dev.syncFailed") << false;
    }
    void firstRunSync()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, goesHome);
        SplashFixture f;
        f.hideDemo = true;
        QVERIFY(f.begin());
        f.backend.listKnob.status = 500; // the start-up step finds nothing
        QSignalSpy home(f.splash.get(), &SplashState::homeRequested);
        f.splash->start();
        // Loading over, no error and no load sent: together these are the state in which the
        // first-run card shows.
        QTRY_VERIFY(!f.splash->loading());
        QVERIFY(!f.splash->hasBootError());
        QCOMPARE(f.controller->storedLoads, 0);

        // The start-up failure is lifted, so that the sync gets the body and status of its own
        // row.
        f.backend.listKnob.status.reset();
        FakeResponse answer = FakeResponse::json(list);
        answer.status = status;
        f.backend.listAnswer = answer;
        f.backend.http().clearRequests();
        // Both counts are taken after the clearing, so the checks at the end measure the sync
        // alone.
        const int registers = f.backend.registerCount();
        const int lists = f.backend.listCount();
        f.splash->syncFromFirstRun();
        QVERIFY(f.splash->syncing());
        f.splash->syncFromFirstRun(); // a second press while syncing: nothing
        if (goesHome) {
            QTRY_COMPARE(home.count(), 1);
            // On success syncing stays true while home takes over; it falls back only when there
            // is a message to show.
            QVERIFY(f.splash->syncing());
        } else {
            QTRY_VERIFY(!f.splash->syncing());
            QCOMPARE(f.splash->syncMessage(), message);
            QVERIFY(!f.splash->loading());
        }
        // One more of each although the sync was called twice: the second call was ignored.
        QCOMPARE(f.backend.registerCount(), registers + 1);
        QCOMPARE(f.backend.listCount(), lists + 1);
        QCOMPARE(f.controller->storedLoads, goesHome ? 1 : 0);
    }

    // Destroying the splash mid-boot: the late continuations touch nothing.
    void destroyedWhileWaiting()
    {
        SplashFixture f;
        QVERIFY(f.begin());
        // Holds the list back, so the splash is destroyed after the register request but before
        // the playlists arrive.
        f.backend.listKnob.delayMs = ms(TestTimings::kDelay);
        f.backend.setPlaylists(j("[{'id': 1, 'url': 'http://h/a.m3u'}]"));
        f.splash->start();
        QTRY_COMPARE(f.backend.registerCount(), 1);
        f.splash.reset();
        // The portal step finishes and stores its playlist without the splash. Only the load that
        // would follow is dropped, which the count below shows after a short wait.
        QTRY_COMPARE(f.storage->activePlaylist()->id, QStringLiteral("1"));
        QTest::qWait(ms(TestTimings::kTick) * 5);
        QCOMPARE(f.controller->storedLoads, 0);
    }
};

QTEST_MAIN(SplashStateTest)
#include "tst_splash_state.moc"
