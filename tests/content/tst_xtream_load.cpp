// The Xtream load and the stored load against a fake panel: account checks,
// limits, failed lists that keep the saved list, the start-up deadline, the
// link probe.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "core/storage/storage_service.h"
#include "support/catalogue_views.h"
#include "support/fake_http_server.h"
#include "support/fake_panel.h"
#include "support/log_capture.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::test;

namespace {

// An error is reduced to its message and any other state to its name, so one string comparison can
// expect success or a precise failure: "ContentLoaded" in one test, "err.timeout" in another.
QString stateText(const ContentState& s)
{
    if (auto* e = std::get_if<ContentError>(&s))
        return e->message;
    return contentStateName(s);
}

// Sets the limits long and just the watchdog tick short, so no limit should end a load by
// accident. A test about a timeout takes this value, shortens the one limit it is about and passes
// the result to make().
ContentTimings shortTimings()
{
    ContentTimings t;
    t.m3uConnectTimeout = TestTimings::kLongLimit;
    t.m3uSendTimeout = TestTimings::kLongLimit;
    t.m3uDefaultReceiveTimeout = TestTimings::kLongLimit;
    t.m3uLoadReceiveTimeout = TestTimings::kLongLimit;
    t.startupWatchdogTick = TestTimings::kTick;
    t.startupDeadline = TestTimings::kLongLimit;
    XtreamTimings& x = t.xtream;
    x.connectTimeout = x.receiveTimeout = x.askReceiveTimeout = TestTimings::kLongLimit;
    x.loadAccountLimit = x.accountCheckLimit = x.listLimit = x.categoriesLimit = TestTimings::kLongLimit;
    x.probeResponseLimit = x.probeBodyLimit = x.probeReceiveTimeout = TestTimings::kLongLimit;
    return t;
}

// Negative days give a moment in the past. The cast comes before the multiplication because 86400
// times an int overflows 32 bits from 24856 days on.
qint64 daysFromNow(int days)
{
    return QDateTime::currentSecsSinceEpoch() + qint64(days) * 86400;
}

} // namespace

// A test arranges the fake panel and the storage, sends one event through run() and compares the
// final state text, then often counts the panel's requests to prove what was not asked for. init()
// and cleanup() give each test function, and each data row, its own folder, storage, panel and
// controller.
class XtreamLoadTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder;
    std::unique_ptr<StorageService> storage;
    // Shared with the controller by raw pointer, like the storage, so both must outlive it.
    std::unique_ptr<ContentObservables> values;
    std::unique_ptr<ContentController> c;
    std::unique_ptr<FakePanel> panel;
    // State texts in the order the current controller published them. make() and run() both clear
    // the list, so it covers the latest event alone.
    QStringList states;

    // Builds a new controller over the same storage, observables and panel, which stands for a
    // restart of the app: what was saved stays, the state in memory does not. Call it again after
    // changing timings, since the controller receives them at construction.
    void make(ContentTimings t = shortTimings())
    {
        // The old controller goes first, so two of them never work on the same storage at once.
        c.reset();
        states.clear();
        ContentController::Options o;
        o.storage = storage.get();
        o.observables = values.get();
        o.timings = t;
        o.stageHook = [](const QString&) {};
        c = std::make_unique<ContentController>(o);
        // Connected after construction because the lambda reads the state through c. A state
        // published inside the constructor is therefore not recorded.
        connect(c.get(), &ContentController::stateChanged, this, [this] { states << stateText(c->state()); });
    }
    // Takes the address, user name and password the panel has at the time of the call. Change the
    // panel's credentials before calling this to keep them matching, or afterwards to make them
    // differ. The id "41" is also the owner passed to saveList() for this entry.
    PlaylistEntry xtreamEntry()
    {
        return PlaylistEntry(QStringLiteral("41"), QStringLiteral("Panel"), panel->server(),
            QStringLiteral("xtream"), panel->username, panel->password);
    }
    // Submits an event and waits until a final state is published.
    QString run(ContentEvent event)
    {
        // Drops states of earlier events, so an old "ContentLoaded" cannot end the wait before
        // this event has done anything.
        states.clear();
        c->add(std::move(event));
        // A state other than "ContentLoading" is not enough. A list can already be on show while a
        // refresh still runs, so both busy flags must be down as well.
        const bool ended = QTest::qWaitFor(
            [&] {
                return !states.isEmpty() && states.last() != u"ContentLoading" && !values->contentLoadBusy()
                    && !values->startupRefreshRunning();
            },
            TestTimings::kWaitMs);
        // The last state is read after this pause, so a late change within three ticks alters the
        // result and fails the comparison. A wait that ran out returns "<no end>", which matches
        // no expected text.
        QTest::qWait(TestTimings::kTick.count() * 3); // nothing more arrives
        return ended ? states.last() : QStringLiteral("<no end>");
    }
    // Copies the credentials out of the entry, which is why a later change of the panel's password
    // leaves a finished event with the old one. The optional fields can be dereferenced because
    // xtreamEntry() fills them.
    LoadXtreamPlaylist xtreamEvent(bool skipAccountCheck = false)
    {
        const PlaylistEntry e = xtreamEntry();
        return LoadXtreamPlaylist { e.url, *e.username, *e.password, e.name, e.id, skipAccountCheck, false };
    }
    // A saved list of two live channels owned by the entry.
    void saveList(const QString& ownerId)
    {
        // Gives ids 901 and 902 with the names "Saved 1" and "Saved 2". showsSavedList()
        // recognises the list by the first name, so the two must change together.
        ItemVector items;
        for (int i = 1; i <= 2; ++i)
            items.push_back(ContentItem { QString::number(900 + i), QStringLiteral("Saved %1").arg(i),
                QStringLiteral("http://saved/%1.ts").arg(i), std::nullopt, QStringLiteral("Saved"),
                QStringLiteral("s"), QStringLiteral("live"), nullptr });
        QFuture<void> f = storage->saveChannelCache(std::move(items), ownerId);
        // The save queue finishes on the event loop.
        QVERIFY(QTest::qWaitFor([&] { return f.isFinished(); }, TestTimings::kWaitMs));
        QVERIFY(storage->cacheOwnedBy(ownerId));
    }
    // Gives 0 for an empty catalogue and also for any state that is not loaded, so check the state
    // text first when expecting 0.
    size_t shownCount() const
    {
        const auto* l = std::get_if<ContentLoaded>(&c->state());
        return l ? l->allItems->size() : 0;
    }
    // Tells the saved list from a fresh one by its first item. The emptiness test has to come
    // before front(), which is undefined on an empty vector.
    bool showsSavedList() const
    {
        const auto* l = std::get_if<ContentLoaded>(&c->state());
        return l && !l->allItems->empty() && l->allItems->front().name == u"Saved 1";
    }

private slots:
    // The order matters: the storage needs the folder's paths, make() needs the storage and the
    // observables, and the panel must be listening before a test asks it for its address.
    void init()
    {
        folder = std::make_unique<TempAppFolder>();
        StorageOptions so;
        so.settingsPath = folder->iniPath();
        so.supportDirectory = folder->path();
        storage = std::make_unique<StorageService>(so);
        storage->init();
        values = std::make_unique<ContentObservables>(nullptr);
        panel = std::make_unique<FakePanel>();
        QVERIFY(panel->listen());
        make();
    }
    // The controller goes first because it holds raw pointers into the rest. The folder goes last,
    // so the storage still has its files while it shuts down.
    void cleanup()
    {
        c.reset();
        panel.reset();
        storage.reset();
        folder.reset();
    }

    // ---- the Xtream load ---------------------------------------------------------------

    void loadsSavesAndPublishes()
    {
        // The entry must be in the storage for the result to be saved.
        // goneEntryIsShownButNotSaved() runs the same load without this line.
        storage->addPlaylist(xtreamEntry());
        QCOMPARE(run(xtreamEvent()), QStringLiteral("ContentLoaded"));
        const ContentLoaded& l = std::get<ContentLoaded>(c->state());
        // The visible list holds the live rows alone, while allItems holds six further items of
        // the other types.
        QCOMPARE(int(l.visibleItems->size()), FakePanel::kSeedLiveRows);
        QCOMPARE(l.allItems->size(), size_t(FakePanel::kSeedLiveRows + 6));
        QCOMPARE(l.categories->size(), size_t(6));
        QCOMPARE(l.playlist->id, QStringLiteral("41"));
        QCOMPARE(l.playlist->type, QStringLiteral("xtream"));
        QVERIFY(test::catalogueViewsAreHeld(l));
        // The shown live list is the catalogue's own, not a second copy.
        QCOMPARE(itemsOfType(l.allItems, QStringLiteral("live")), l.visibleItems);
        // A request without an action is the account request, so it is recorded as an empty string
        // here and in the other tests.
        QCOMPARE(panel->actions().first(), QString()); // the account first
        QVERIFY(storage->readStoredXtreamAccount());
        // Retried because the save may still be running when "ContentLoaded" is published.
        QTRY_VERIFY(storage->cacheOwnedBy(QStringLiteral("41")));
        const RecordedRequest account = panel->apiRequests().first();
        QCOMPARE(account.header("User-Agent"), QByteArray("VEXO Player/2.0"));
    }

    void blockedAccounts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("expiryDays"); // 0 = none
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("expected");
        // The text after the colon is the account's status, or its expiry date when that is the
        // reason. For wrong credentials nothing follows the colon.
        QTest::newRow("banned") << "Banned" << 0 << false << "err.subInactive:Banned";
        QTest::newRow("expired") << "Active" << -30 << false
                                 << "err.subExpired:"
                + QDateTime::fromSecsSinceEpoch(daysFromNow(-30)).date().toString(Qt::ISODate);
        QTest::newRow("wrong credentials") << "Active" << 30 << true << "err.subInactive:";
    }
    void blockedAccounts()
    {
        QFETCH(QString, status);
        QFETCH(int, expiryDays);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, expected);
        // An expiryDays of 0 becomes no expiry at all, so the "banned" row is blocked by its
        // status alone.
        panel->setAccount(status, expiryDays ? std::optional<qint64>(daysFromNow(expiryDays)) : std::nullopt);
        storage->addPlaylist(xtreamEntry());
        // Built before the password changes below, so the event carries the old password and the
        // panel refuses it.
        const LoadXtreamPlaylist event = xtreamEvent();
        if (wrongPassword)
            panel->password = QStringLiteral("changed"); // the panel no longer knows the stored password
        QCOMPARE(run(event), expected);
        QCOMPARE(panel->actions(), QStringList { QString() }); // no list asked for
        // The account answer is stored even when it blocks the load.
        QVERIFY(storage->readStoredXtreamAccount());
    }

    void skipAccountCheckAsksNoAccount()
    {
        storage->addPlaylist(xtreamEntry());
        QCOMPARE(run(xtreamEvent(true)), QStringLiteral("ContentLoaded"));
        QCOMPARE(panel->count(QString()), 0);
    }

    // Shortens the limit for one list while the account limits stay long, so the account check
    // passes and the live list is what runs out of time. The film list must then not be requested,
    // since the load stops at the first list that fails.
    void slowLiveListTimesOut()
    {
        ContentTimings t = shortTimings();
        t.xtream.listLimit = TestTimings::kShortLimit;
        make(t);
        panel->knob(QStringLiteral("get_live_streams")).delayMs = ms(TestTimings::kDelay);
        storage->addPlaylist(xtreamEntry());
        QCOMPARE(run(xtreamEvent()), QStringLiteral("err.timeout"));
        QCOMPARE(panel->count(QStringLiteral("get_vod_streams")), 0);
    }

    // The knob with the empty name controls the account request. A server error there gives the
    // general panel error, not one of the "err.sub" messages, because no account was read.
    void noAccountAnswerIsAnXtreamError()
    {
        panel->knob(QString()).status = 500;
        storage->addPlaylist(xtreamEntry());
        QCOMPARE(run(xtreamEvent()), QStringLiteral("err.xtream"));
    }

    // A failing list is an error, and what was saved stays saved.
    void failedListKeepsTheSavedList_data()
    {
        // Each row breaks a different list in a different way. The films row answers with status
        // 200, so the failure shows up in reading the body and not in the HTTP status.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("nonJson");
        QTest::newRow("live 500") << "get_live_streams" << 500 << false;
        QTest::newRow("films not JSON") << "get_vod_streams" << 200 << true;
        QTest::newRow("series 404") << "get_series" << 404 << false;
    }
    void failedListKeepsTheSavedList()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(bool, nonJson);
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        // The file is compared byte for byte because ownership alone would not reveal a rewrite: a
        // damaged or shortened list saved for the same entry would still belong to "41".
        const QByteArray before = [&] {
            QFile f(storage->channelCacheFile(QStringLiteral("live")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The knobs stay set for the rest of the test, so the plain load and the later start-up
        // refresh meet the same failure.
        panel->knob(action).status = status;
        panel->knob(action).nonJson = nonJson;
        // A plain load reports the error.
        QCOMPARE(run(xtreamEvent()), QStringLiteral("err.xtream"));
        QFile f(storage->channelCacheFile(QStringLiteral("live")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(storage->cacheOwnedBy(QStringLiteral("41")));
        // The start-up refresh falls back to the saved list with the notice.
        make();
        // The same failure that gave "err.xtream" above now ends in "ContentLoaded", because a
        // stored load has a saved list to fall back on. The notice is the sign that the refresh
        // failed.
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(showsSavedList());
        QCOMPARE(values->contentNotice(), QStringLiteral("content.refreshFailedSaved"));
    }

    // The same empty answer has two outcomes. With nothing saved it is a valid catalogue of 0
    // items; at start-up it counts as a failed refresh when a saved list can be shown instead.
    void emptyPanel()
    {
        panel->emptyAllLists();
        storage->addPlaylist(xtreamEntry());
        // A first load shows and saves the empty catalogue.
        QCOMPARE(run(xtreamEvent()), QStringLiteral("ContentLoaded"));
        QCOMPARE(shownCount(), size_t(0));
        QTRY_VERIFY(storage->cacheOwnedBy(QStringLiteral("41")));
        // A start-up refresh keeps "err.noChannels" back and shows the saved list.
        saveList(QStringLiteral("41"));
        make();
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(showsSavedList());
        QCOMPARE(values->contentNotice(), QStringLiteral("content.refreshFailedSaved"));
    }

    // Neither the user name nor the password of the account reaches the log,
    // in any form, on the Xtream, stored and get.php paths.
    void credentialsNeverReachTheLog_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("xtream load") << "xtream"
                                     << "ContentLoaded";
        QTest::newRow("xtream load with a failing list") << "failing list"
                                                         << "err.xtream";
        QTest::newRow("stored entry refreshed") << "stored"
                                                << "ContentLoaded";
        QTest::newRow("get.php link read by download") << "get.php"
                                                       << "ContentLoaded";
    }
    void credentialsNeverReachTheLog()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QString user = QStringLiteral("alice");
        // The "@" and "/" make the percent-encoded form, "S3cr%40t%2FPw", differ from the plain
        // one, so masking that knows one form alone would be caught.
        const QString password = QStringLiteral("S3cr@t/Pw");
        panel->username = user;
        panel->password = password;
        // Panels name categories after the account, and the names are logged.
        panel->liveCategories = R"([{"category_id":"1","category_name":"For alice","parent_id":0}])";
        const QByteArray encoded = QUrl::toPercentEncoding(password);

        // Captures until the end of the test, so the log of the whole load is checked.
        const LogCapture log;
        if (path == u"get.php") {
            panel->emptyAllLists(); // the panel path gives nothing, the link is downloaded
            // The two entries carry the credentials in both shapes of stream address, with and
            // without the "/live/" part, and both in the encoded form.
            panel->getPhp = FakeResponse::text("#EXTM3U\n#EXTINF:-1,One\n" + panel->server().toLatin1()
                + "/alice/" + encoded + "/1001\n#EXTINF:-1,Two\n" + panel->server().toLatin1()
                + "/live/alice/" + encoded + "/1002.ts\n");
            LoadM3uPlaylist event;
            event.url = panel->getPhpUrl();
            QCOMPARE(run(event), expected);
            // The log quotes the start of the downloaded list, and the first address with its
            // credentials lies within those 300 characters. Without this check the masking of list
            // text could go untested unnoticed.
            QVERIFY(log.text().contains(QLatin1String("First 300 chars: #EXTM3U")));
        } else {
            storage->addPlaylist(xtreamEntry());
            if (path == u"failing list")
                panel->knob(QStringLiteral("get_live_streams")).status = 500;
            QCOMPARE(run(path == u"stored" ? ContentEvent(LoadStoredPlaylist { false }) : xtreamEvent()),
                expected);
        }
        const QString text = log.text();
        // Proves that a panel address was logged and masked. An empty log would otherwise pass the
        // checks below.
        QVERIFY(text.contains(QLatin1String("player_api.php?username=***&password=***")));
        QCOMPARE(log.formsFound(user), QStringList());
        QCOMPARE(log.formsFound(password), QStringList());
        // Looks for the first letters because a log line cut to a length can end inside the
        // password, for example at "S3cr%4", which a search for whole forms would miss.
        QVERIFY2(!text.contains(QLatin1String("S3c")), "a cut password"); // every form begins so
    }

    // The entry is not added to the storage, as if it had been deleted before its load ran. The
    // user still sees the catalogue, but no cache is written for an owner that does not exist.
    void goneEntryIsShownButNotSaved()
    {
        QCOMPARE(run(xtreamEvent()), QStringLiteral("ContentLoaded"));
        // The emptiness test comes first so that activePlaylist() is dereferenced only when there
        // are playlists.
        QVERIFY(storage->playlists().empty() || storage->activePlaylist()->type == u"demo");
        QVERIFY(!storage->cacheOwnedBy(QStringLiteral("41")));
    }

    void goneEntryWithAGetPhpTwinLoadsTheTwin()
    {
        // The twin has another id and type, but its link names the same panel and account as the
        // missing entry "41".
        const PlaylistEntry twin(
            QStringLiteral("77"), QStringLiteral("Twin"), panel->getPhpUrl(), QStringLiteral("m3u"));
        storage->addPlaylist(twin);
        // The returned text is ignored because one load hands over to another here; the retry
        // below waits for the final catalogue.
        run(xtreamEvent());
        // The twin's M3U load reads the panel (its account counts as good):
        // the catalogue is the panel's and is saved under the twin.
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        QCOMPARE(std::get<ContentLoaded>(c->state()).playlist->id, QStringLiteral("77"));
        // One request in total means the load of the missing entry did not fetch the list before
        // handing over.
        QCOMPARE(panel->count(QStringLiteral("get_live_streams")), 1);
    }

    // ---- the stored load and the start-up refresh ------------------------------------------

    void deadlineFallsBackToTheSavedList_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with a saved list") << true << "ContentLoaded";
        QTest::newRow("without one") << false << "err.timeout";
    }
    // Here the deadline of the whole start-up is short and the limit per list stays long, the
    // reverse of slowLiveListTimesOut(). The deadline is therefore what ends the stalled live
    // list.
    void deadlineFallsBackToTheSavedList()
    {
        QFETCH(bool, saved);
        QFETCH(QString, expected);
        ContentTimings t = shortTimings();
        t.startupDeadline = TestTimings::kShortLimit;
        make(t);
        storage->addPlaylist(xtreamEntry());
        if (saved)
            saveList(QStringLiteral("41"));
        panel->knob(QStringLiteral("get_live_streams")).delayMs = ms(TestTimings::kDelay);
        QCOMPARE(run(LoadStoredPlaylist { false }), expected);
        if (saved) {
            QVERIFY(showsSavedList());
            QCOMPARE(values->contentNotice(), QStringLiteral("content.refreshFailedSaved"));
        }
        // Reaching the deadline also stops the chain of requests, so no film list is asked for
        // behind the saved list.
        QCOMPARE(panel->count(QStringLiteral("get_vod_streams")), 0);
    }

    // A saved list with a normal file time does not stop the refresh, and when the refresh
    // succeeds its result is what the user ends up with, without a notice.
    void refreshBeforeShowingAnOrdinaryCache()
    {
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(!showsSavedList()); // the fresh panel list
        QCOMPARE(int(std::get<ContentLoaded>(c->state()).visibleItems->size()), FakePanel::kSeedLiveRows);
        // The account was checked once before the refresh; the refresh did not ask again.
        QCOMPARE(panel->count(QString()), 1);
        QVERIFY(values->contentNotice().isEmpty());
    }

    // A cache dated one day ahead counts as fresh enough, so the saved list is shown and no live
    // list is requested.
    void futureCacheIsShownWithoutRefresh()
    {
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        const QDateTime future = QDateTime::currentDateTime().addDays(1);
        for (const char* part : { "live", "rest" }) {
            QFile f(storage->channelCacheFile(QString::fromLatin1(part)));
            // Setting a file time needs an open file. ReadWrite keeps the content, whereas
            // WriteOnly alone would truncate the saved list.
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(future, QFileDevice::FileModificationTime);
        }
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(showsSavedList());
        QCOMPARE(panel->count(QStringLiteral("get_live_streams")), 0);
    }

    // The flag in LoadStoredPlaylist limits the load to what is saved: not even the account is
    // requested, and a pending refresh request survives for a later load.
    void savedOnlyAsksNothing()
    {
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        storage->setRefreshOnNextStart(true);
        QCOMPARE(run(LoadStoredPlaylist { true }), QStringLiteral("ContentLoaded"));
        QVERIFY(showsSavedList());
        QCOMPARE(panel->apiRequests().size(), 0);
        QVERIFY(storage->refreshOnNextStart()); // left alone
        // A refresh that honours the request clears it.
        make();
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(!storage->refreshOnNextStart());
    }

    // A blocked account wins over the saved list. Unlike a failed list, it ends in an error with
    // nothing to fall back on, and the account request is the only one made.
    void storedLoadBlockedAccount()
    {
        panel->setAccount(QStringLiteral("Banned"), std::nullopt);
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("err.subInactive:Banned"));
        QCOMPARE(panel->actions(), QStringList { QString() });
    }

    void unreachablePanelWithAStoredExpiredAccount()
    {
        // This stored answer expired a month ago and decides the outcome when the panel does not
        // reply in time.
        XtreamAccountInfo old;
        old.status = QStringLiteral("Active");
        old.expiresAt = QDateTime::currentDateTime().addMonths(-1);
        storage->saveXtreamAccount(old);
        storage->addPlaylist(xtreamEntry());
        saveList(QStringLiteral("41"));
        // The account answer stalls past the check's limit.
        ContentTimings t = shortTimings();
        // Just the account check is short, so the delayed answer misses it and the stored account
        // is used in its place.
        t.xtream.accountCheckLimit = TestTimings::kShortLimit;
        make(t);
        panel->knob(QString()).delayMs = ms(TestTimings::kDelay);
        QCOMPARE(run(LoadStoredPlaylist { false }),
            QStringLiteral("err.subExpired:") + old.expiresAt->date().toString(Qt::ISODate));
        // A background account request follows; nothing is downloaded.
        QTRY_COMPARE(panel->count(QString()), 2);
        QCOMPARE(panel->count(QStringLiteral("get_live_streams")), 0);
    }

    // Both rows answer the probe with something that is not a playlist, once as a page and once as
    // an error status, and both give the same message.
    void deadM3uLinkStopsTheLoad_data()
    {
        QTest::addColumn<FakeResponse>("probeAnswer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("HTML page") << FakeResponse::text("<html>Suspended</html>", "text/html")
                                   << "err.playlist";
        QTest::newRow("404") << FakeResponse::withStatus(404) << "err.playlist";
    }
    void deadM3uLinkStopsTheLoad()
    {
        QFETCH(FakeResponse, probeAnswer);
        QFETCH(QString, expected);
        FakeHttpServer host;
        QVERIFY(host.listen());
        host.route("/list.m3u", probeAnswer);
        storage->addPlaylist(PlaylistEntry(
            QStringLiteral("5"), QStringLiteral("List"), host.urlString("/list.m3u"), QStringLiteral("m3u")));
        // The owner must be the id of the entry above. With a list saved, the error shows that a
        // dead link is reported and not covered up by old channels.
        saveList(QStringLiteral("5"));
        QCOMPARE(run(LoadStoredPlaylist { false }), expected);
        QCOMPARE(host.requestsTo("/list.m3u").size(), 1); // the probe only
        // The probe asks for the first 4096 bytes, enough to judge the link without downloading a
        // long list.
        QCOMPARE(host.requestsTo("/list.m3u").first().header("Range"), QByteArray("bytes=0-4095"));
    }

    // Counterpart of the dead link: one route serves both the probe and the full download, so a
    // good link costs two requests. Nothing is saved beforehand, so the item "Fresh" can come only
    // from the download.
    void liveM3uLinkIsRefreshed()
    {
        FakeHttpServer host;
        QVERIFY(host.listen());
        FakeResponse list
            = FakeResponse::text("#EXTM3U\n#EXTINF:-1 group-title=\"News\",Fresh\nhttp://h/1.ts\n");
        host.route("/list.m3u", list);
        storage->addPlaylist(PlaylistEntry(
            QStringLiteral("5"), QStringLiteral("List"), host.urlString("/list.m3u"), QStringLiteral("m3u")));
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QCOMPARE(std::get<ContentLoaded>(c->state()).allItems->front().name, QStringLiteral("Fresh"));
        QCOMPARE(host.requestsTo("/list.m3u").size(), 2); // probe, then the download
    }

    // A local list has no source to load again, so the cache is all there is. Without one the load
    // ends in "ContentInitial" and not in an error; with one the saved channels are shown.
    void localListIsShownAndNeverRefreshed()
    {
        storage->addPlaylist(PlaylistEntry(QStringLiteral("8"), QStringLiteral("Local"),
            QStringLiteral("file:///x.m3u"), QStringLiteral("m3u_local")));
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentInitial"));
        saveList(QStringLiteral("8"));
        make();
        QCOMPARE(run(LoadStoredPlaylist { false }), QStringLiteral("ContentLoaded"));
        QVERIFY(showsSavedList());
    }
};

// Runs the tests on a QCoreApplication, which supplies the event loop that the waits rely on
// without needing a display. The .moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(XtreamLoadTest)
#include "tst_xtream_load.moc"
