// The device screen's state against the fake backend: one sync per press
// while busy, the result line, the reload and close after a change, and the
// unlock of a locked playlist by PIN; a revealed Xtream playlist then loads
// from the fake panel.
#include "catalogue/content/content_controller.h"
#include "core/i18n/translations.h"
#include "portal/device_screen_state.h"
#include "portal/portal_fixture.h"
#include "portal/scripted_controller.h"
#include "support/fake_panel.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::test;

namespace {

// Lets the tests write JSON without escaped quotes. It replaces each apostrophe, so a name or
// address in the text cannot contain one.
QByteArray j(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

// The screen holds a plain pointer to the controller, and both use objects of the base. Members
// are destroyed in reverse order and before the base, so the screen goes first; keep the
// controller declared above it.
struct ScreenFixture : PortalFixture {
    std::unique_ptr<ScriptedController> controller;
    std::unique_ptr<DeviceScreenState> screen;
    // start() comes first because the client and the storage are handed on from it. When it fails
    // both pointers stay null, so a test must check the result before it touches the screen.
    bool begin()
    {
        if (!start())
            return false;
        controller = std::make_unique<ScriptedController>(storage.get());
        screen = std::make_unique<DeviceScreenState>(
            DeviceScreenState::Options { client.get(), controller.get() });
        return true;
    }
};

} // namespace

class DeviceScreenStateTest : public QObject {
    Q_OBJECT
private slots:
    void syncResults_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // Builds the expected line from the same translation key, so the test does not depend on
        // the wording. The number is the count of playlists in the answer.
        const auto ok = [](int n) {
            return trArgs(u"dev.syncOk", { { QStringLiteral("n"), QString::number(n) } });
        };
        // A fresh storage does not have playlist 1 active, so this sync changes the active one,
        // which asks the screen to close and the catalogue to reload.
        QTest::newRow("changes the active playlist")
            << j("[{'id': 1, 'url': 'http://h/a.m3u'}]") << 200 << true << true << ok(1);
        QTest::newRow("nothing yet") << QByteArray("[]") << 200 << false << true << ok(0);
        // The body is the same valid empty list as in the row above; the status alone makes the
        // sync fail.
        QTest::newRow("fails") << QByteArray("[]") << 500 << false << false << vexo::tr(u"dev.syncFailed");
    }
    void syncResults()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        QFETCH(bool, closes);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        ScreenFixture f;
        QVERIFY(f.begin());
        FakeResponse answer = FakeResponse::json(list);
        answer.status = status;
        f.backend.listAnswer = answer;
        QSignalSpy close(f.screen.get(), &DeviceScreenState::closeRequested);
        f.screen->syncNow();
        // Busy is set before syncNow() returns, without waiting for the network. That is what lets
        // the next press be refused.
        QVERIFY(f.screen->syncing());
        f.screen->syncNow(); // a second press while busy
        QTRY_VERIFY(!f.screen->syncing());
        // One registration and one list request after two presses: the second press was dropped,
        // not queued for later.
        QCOMPARE(f.backend.registerCount(), 1);
        QCOMPARE(f.backend.listCount(), 1);
        QCOMPARE(f.screen->lastOk(), ok);
        QCOMPARE(f.screen->message(), message);
        QCOMPARE(close.count(), closes ? 1 : 0);
        // Polled, since the reload may reach the controller a little after the screen stops being
        // busy.
        QTRY_COMPARE(f.controller->storedLoads, closes ? 1 : 0);
    }

    // An unchanged active playlist keeps the screen open.
    void unchangedSyncStays()
    {
        ScreenFixture f;
        QVERIFY(f.begin());
        f.backend.setPlaylists(j("[{'id': 1, 'url': 'http://h/a.m3u'}]"));
        f.screen->syncNow();
        QTRY_VERIFY(!f.screen->syncing());
        // Created after the first sync, because that one changes the active playlist and asks to
        // close. The second sync gets the same list and must stay silent.
        QSignalSpy close(f.screen.get(), &DeviceScreenState::closeRequested);
        f.screen->syncNow();
        QTRY_VERIFY(!f.screen->syncing());
        QCOMPARE(close.count(), 0);
        QVERIFY(f.screen->lastOk());
    }

    // Ids beyond 2^53 reach the page and come back exactly (as text: a QML
    // number would round 9007199254740993 to ...992, and unlock found
    // nothing).
    void largeIdsComeBackExactly()
    {
        ScreenFixture f;
        QVERIFY(f.begin());
        f.backend.setPlaylists(j("[{'id': 9007199254740993, 'name': 'Kids', 'url': ''}]"));
        // Syncs through the client, not the screen, so the locked rows must reach the screen
        // without a press on it.
        QVERIFY(QCoro::waitFor(f.client->syncRemotePlaylists()).success);
        // value(0) on an empty list gives an empty map, so a missing row fails the comparison
        // below instead of crashing.
        const QVariantMap row = f.screen->locked().value(0).toMap();
        QCOMPARE(row.value(QStringLiteral("id")).toString(), QStringLiteral("9007199254740993"));
        QSignalSpy asked(f.screen.get(), &DeviceScreenState::pinRequested);
        f.screen->unlock(row.value(QStringLiteral("id")).toString());
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), QStringLiteral("9007199254740993"));
        // 2^53 is 9007199254740992, the id that rounding would produce. It matches no locked
        // playlist, and the text after it is no id at all, so neither may ask for a PIN and the
        // count stays at 1.
        f.screen->unlock(QStringLiteral("9007199254740992"));
        f.screen->unlock(QStringLiteral("not a number"));
        QCOMPARE(asked.count(), 1);
    }

    void unlockByPin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message"); // {name} filled with the name
        QTest::addColumn<bool>("removed");
        QTest::newRow("right PIN") << "1234" << vexo::tr(u"dev.unlocked") << true;
        QTest::newRow("wrong PIN") << "9999" << vexo::tr(u"dev.pinWrong") << false;
        QTest::newRow("too many tries") << "4290" << vexo::tr(u"dev.tooManyTries") << false;
    }
    void unlockByPin()
    {
        QFETCH(QString, pin);
        QFETCH(QString, message);
        QFETCH(bool, removed);
        ScreenFixture f;
        QVERIFY(f.begin());
        // One playlist has an empty address and the other has none; both count as locked.
        f.backend.setPlaylists(j("[{'id': 7, 'name': 'Kids', 'url': ''}, {'id': 8, 'name': 'Sport'}]"));
        // Answers are keyed by PIN: 1234 reveals the address and 4290 gets status 429. 9999 has no
        // entry, which serves as the wrong PIN.
        f.backend.reveal[QStringLiteral("1234")] = FakeResponse::json(j("{'url': 'http://h/kids.m3u'}"));
        f.backend.reveal[QStringLiteral("4290")] = FakeResponse::withStatus(429);
        QVERIFY(QCoro::waitFor(f.client->syncRemotePlaylists()).success);
        QCOMPARE(f.screen->locked().size(), 2);

        QSignalSpy asked(f.screen.get(), &DeviceScreenState::pinRequested);
        // The signal carries the id first and the name second, so the page can show whose PIN it
        // asks for.
        f.screen->unlock(QStringLiteral("7"));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("Kids"));
        f.screen->submitPin(QStringLiteral("7"), QStringLiteral("   ")); // blanks: nothing sent
        QCOMPARE(f.backend.revealCount(), 0);
        QVERIFY(!f.screen->syncing());

        f.screen->submitPin(QStringLiteral("7"), pin);
        QVERIFY(f.screen->syncing());
        f.screen->syncNow(); // busy: ignored
        QTRY_VERIFY(!f.screen->syncing());
        // This one request is the sync from the setup. A second would mean that the press during
        // the unlock got through.
        QCOMPARE(f.backend.listCount(), 1);
        QCOMPARE(
            f.screen->message(), QString(message).replace(QStringLiteral("{name}"), QStringLiteral("Kids")));
        QCOMPARE(f.screen->lastOk(), removed);
        // The right PIN takes playlist 7 off the list, which leaves 8, and makes 7 active. A
        // refused PIN leaves both rows locked and the demo playlist active.
        QCOMPARE(f.screen->locked().size(), removed ? 1 : 2);
        QCOMPARE(f.storage->activePlaylist()->id,
            removed ? QStringLiteral("7") : QString::fromLatin1("__vexo_demo__"));
        // The unlock does not reload the catalogue.
        QCOMPARE(f.controller->storedLoads, 0);
    }

    void lastUnlockEmptiesTheBox()
    {
        ScreenFixture f;
        QVERIFY(f.begin());
        f.backend.setPlaylists(j("[{'id': 7, 'name': 'Kids'}]"));
        f.backend.reveal[QStringLiteral("1234")] = FakeResponse::json(j("{'url': 'http://h/kids.m3u'}"));
        QVERIFY(QCoro::waitFor(f.client->syncRemotePlaylists()).success);
        QSignalSpy changed(f.screen.get(), &DeviceScreenState::changed);
        f.screen->submitPin(QStringLiteral("7"), QStringLiteral("1234"));
        QTRY_VERIFY(!f.screen->syncing());
        QVERIFY(f.screen->locked().isEmpty());
        // A lower bound, with room for busy starting and ending; the exact number of signals is
        // not part of the contract.
        QVERIFY(changed.count() >= 2);
    }

    // A revealed Xtream playlist is stored active and loads from the panel.
    void revealedXtreamLoadsFromThePanel()
    {
        // Uses the plain fixture, as this test needs a real content controller in place of the
        // scripted one. Declared first, it outlives the controller and the screen, which hold
        // pointers into it.
        PortalFixture f;
        QVERIFY(f.start());
        FakePanel panel;
        panel.setAccount(QStringLiteral("Active"), QDateTime::currentSecsSinceEpoch() + 86400 * 30);
        QVERIFY(panel.listen());
        ContentController::Options o;
        o.storage = f.storage.get();
        // An empty stage hook and a fixed "no video" answer keep the load independent of the rest
        // of the application.
        o.stageHook = [](const QString&) {};
        o.videoModeActive = [] { return false; };
        ContentController controller(o);
        DeviceScreenState screen(DeviceScreenState::Options { f.client.get(), &controller });
        f.backend.setPlaylists(j("[{'id': 31, 'name': 'Family'}]"));
        // The revealed address is a full player_api.php link with a query. The checks below expect
        // it stored as type "xtream" with the bare server address as its url.
        f.backend.reveal[QStringLiteral("2580")]
            = FakeResponse::json(QStringLiteral("{\"url\": \"%1/player_api.php?username=u&password=p\", "
                                                "\"username\": \"u\", \"password\": \"p\"}")
                                     .arg(panel.server())
                                     .toUtf8());
        QVERIFY(QCoro::waitFor(f.client->syncRemotePlaylists()).success);
        screen.submitPin(QStringLiteral("31"), QStringLiteral("2580"));
        QTRY_VERIFY(!screen.syncing());
        QVERIFY(screen.lastOk());
        const PlaylistEntry active = *f.storage->activePlaylist();
        QCOMPARE(active.id, QStringLiteral("31"));
        QCOMPARE(active.type, QStringLiteral("xtream"));
        QCOMPARE(active.url, panel.server());
        // The unlock only stores the playlist as active, so the load is asked for here.
        controller.add(LoadStoredPlaylist {});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ContentLoaded>(controller.state()), 15000);
        const auto& loaded = std::get<ContentLoaded>(controller.state());
        QCOMPARE(loaded.playlist->id, QStringLiteral("31"));
        // The list is held by pointer, so it is tested for null before its content.
        QVERIFY(loaded.allItems && !loaded.allItems->empty());
        // Closed while the storage and the panel are still alive, before the locals are destroyed.
        controller.close();
    }
};

QTEST_MAIN(DeviceScreenStateTest)
#include "tst_device_screen_state.moc"
