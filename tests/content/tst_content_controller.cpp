// ContentController with stub downloads that the test releases: tickets,
// generations, superseding, the reload rule, the start-up fallback, search and
// the publishing rules. Saving goes to a real store in a temporary folder.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "core/storage/storage_service.h"
#include "support/drain_events.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <map>
#include <qcoro/qcorosignal.h>

using namespace vexo;
using namespace std::chrono_literals;

namespace {

// A download the test holds back. StubController::m3uSourceWork waits for opened() while open is
// false, and reads failWith and items after that wait, so a test can fill them until it calls
// release().
class Gate : public QObject {
    Q_OBJECT
public:
    // Stays true after release(), so a later load of the same URL runs through without waiting. A
    // test that wants to hold the second download sets it back to false first.
    bool open = false;
    // When not empty, the download ends with this message as its error and items is ignored, even
    // if it is still filled from an earlier load.
    QString failWith;
    ItemVector items;
    void release()
    {
        // The flag goes up before the signal: a download that starts after the emit finds the gate
        // open and does not wait for a signal that has already passed.
        open = true;
        emit opened();
    }
signals:
    void opened();
};

ContentItem item(const QString& id, const QString& name, const QString& type = "live",
    const QString& category = "News", OrderedJson extra = nullptr)
{
    ContentItem it;
    it.id = id;
    it.name = name;
    it.type = type;
    it.category = category;
    it.streamUrl = "http://h/" + id;
    // With no extra argument extraData stays a null pointer, instead of pointing at a JSON null.
    if (!extra.is_null())
        it.extraData = std::make_shared<const OrderedJson>(std::move(extra));
    return it;
}

// A controller whose M3U download is a gate per URL.
class StubController : public ContentController {
public:
    using ContentController::ContentController;
    // One gate per URL, made on first ask by gate(). The map holds raw pointers that the
    // destructor deletes.
    std::map<QString, Gate*> gates;
    // started gets the URL of a download before it waits, staleSeen the URL of one that found
    // itself superseded or cancelled after the wait, and storedLoads "full" or "savedOnly" for
    // each stored load, in call order.
    QStringList started, staleSeen, storedLoads;
    // The cancel token of the newest load of each URL; a second load of the same URL replaces the
    // first one's token.
    std::map<QString, CancelTokenPtr> tokens;

    // The saved list read of the stored load, live part then the rest.
    QCoro::Task<ItemVector> readSavedList() { return readChannelCache(); }
    QList<quint64> storedGenerations; // the ticket of each stored load

    ~StubController() override
    {
        for (auto& [url, g] : gates)
            delete g;
    }
    Gate* gate(const QString& url)
    {
        // A reference into the map: a new URL gets a null slot here, and the assignment below
        // fills that slot.
        auto& g = gates[url];
        if (!g)
            g = new Gate;
        return g;
    }
    // Ends the visit: the loads are cancelled, then every gate opens so the
    // downloads still waiting on one finish (they see the cancellation)
    // before the controller and its gates go.
    void finishDownloads()
    {
        // Closing comes first. If the gates opened before the cancellation, a waiting download
        // would pass its check and go on to publish.
        close();
        for (auto& [url, g] : gates) {
            if (!g->open)
                g->release();
        }
        test::drainEvents();
    }

protected:
    // Replaces the real download: it records the start, waits for the gate, then ends in one of
    // three ways: silently when stale or cancelled, with the gate's error, or by handing the
    // gate's items to the controller's own save and publish step. The event is taken by value, so
    // it lives through the wait; load is a reference that the caller must keep alive.
    QCoro::Task<void> m3uSourceWork(LoadM3uPlaylist e, SourceLoad& load) override
    {
        started << e.url;
        tokens[e.url] = load.ticket.cancelToken;
        Gate* g = gate(e.url);
        // The controller can go while this coroutine waits. The guard is taken before the wait and
        // tested after it, before a member is touched.
        QPointer<StubController> self(this);
        if (!g->open)
            co_await qCoro(g, &Gate::opened);
        if (!self)
            co_return;
        // Either condition ends the download without a report. What is shown after a cancellation,
        // such as err.timeout at the start-up deadline, is therefore decided by the controller and
        // not by this stub.
        if (isStale(load.ticket) || load.ticket.cancelToken->isCancelled()) {
            staleSeen << e.url;
            co_return;
        }
        if (!g->failWith.isEmpty()) {
            reportLoadFailure(load, ContentError { g->failWith });
            co_return;
        }
        // Categories and views are worked out here from the same list, and the views go in as a
        // finished future, so publishing has no worker to wait for.
        ItemList all = makeItemList(g->items);
        CategoryList cats = makeCategoryList(categoriesOfItems(*all));
        co_await saveAndPublishM3u(
            e, load, all, QtFuture::makeReadyFuture(prepareCatalogueViews(all)), nullptr, cats, false);
    }
    // Records the call and then runs the controller's own stored load, so the start-up and reload
    // tests replace nothing but the download.
    QCoro::Task<void> storedLoad(LoadStoredPlaylist e, LoadTicket ticket) override
    {
        storedLoads << (e.savedOnly ? "savedOnly" : "full");
        storedGenerations << ticket.generation;
        co_await ContentController::storedLoad(e, ticket);
    }
};

QString describe(const ContentState& s)
{
    if (auto* l = std::get_if<ContentLoaded>(&s))
        return QStringLiteral("Loaded(%1,%2)")
            .arg(l->playlist ? l->playlist->url : "-")
            .arg(l->allItems->size());
    if (auto* e = std::get_if<ContentError>(&s))
        return "Error(" + e->message + ")";
    return contentStateName(s);
}

} // namespace

// Each test gets a new folder, store, set of observables and controller. What the controller
// publishes is recorded in order, and tests compare whole lists, so one notification too many
// fails as surely as a missing one.
class ContentControllerTest : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order: the controller, then the observables and the store
    // it points to, then the folder the store writes in. Keep this order when adding members.
    std::unique_ptr<test::TempAppFolder> folder;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ContentObservables> values;
    std::unique_ptr<StubController> c;
    // states holds describe() for each stateChanged, stages the labels given to the stage hook,
    // and busy below each change of contentLoadBusy.
    QStringList states, stages;
    QList<bool> busy;

    // Called by cleanup() and again at the start of make(). The controller may be null: before the
    // first make(), or when a test has destroyed it itself.
    void finish()
    {
        if (c)
            c->finishDownloads();
        c.reset();
    }
    // Builds everything afresh. init() calls it with default timings, and a test that needs other
    // timings calls it a second time.
    void make(ContentTimings timings = {})
    {
        // The old controller holds plain pointers to the store and the observables, so it has to
        // end before they are reset.
        finish();
        // The store goes before its folder: its last write ends first.
        values.reset();
        storage.reset();
        folder = std::make_unique<test::TempAppFolder>();
        StorageOptions so;
        so.settingsPath = folder->iniPath();
        so.supportDirectory = folder->path();
        storage = std::make_unique<StorageService>(so);
        storage->init();
        // An object of its own instead of ContentObservables::instance(), so a busy flag or notice
        // cannot carry over from one test to the next.
        values = std::make_unique<ContentObservables>(nullptr);
        ContentController::Options o;
        o.storage = storage.get();
        o.observables = values.get();
        o.timings = timings;
        o.stageHook = [this](const QString& s) { stages << s; };
        c = std::make_unique<StubController>(o);
        // Cleared before the signals are connected, so a test that builds a second controller does
        // not see records of the first.
        states.clear();
        stages.clear();
        busy.clear();
        connect(c.get(), &ContentController::stateChanged, this, [this] { states << describe(c->state()); });
        connect(
            values.get(), &ContentObservables::contentLoadBusyChanged, this, [this](bool b) { busy << b; });
    }
    // Items 1, 2 and 5 are live. "bbc" is in the name of item 1 but just in the extra data of item
    // 2, and item 4 holds both a number that can be searched and two underscore keys whose values
    // must not be found.
    ItemVector catalogue()
    {
        return { item("1", "BBC One", "live", "UK"),
            item("2", "Arte", "live", "FR", OrderedJson { { "epg", "bbc-like BBC" } }),
            item("3", "Film A", "movie", "Films"),
            item("4", "Show S", "series", "Series",
                OrderedJson {
                    { "series_id", 77 }, { "_server", "http://mytv.example" }, { "_username", "tvuser" } }),
            item("5", "Zdf", "live", "DE") };
    }
    // Brings a five-item list on screen. The gate is opened before the load is added, so the
    // download does not wait, and states is cleared at the end so the caller sees what follows.
    // The load may still be busy on return; tests that depend on its end wait for contentLoadBusy
    // themselves.
    void loadShown(const QString& url = "http://h/list.m3u")
    {
        c->gate(url)->items = catalogue();
        c->gate(url)->release();
        c->add(LoadM3uPlaylist { url, "List" });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        states.clear();
    }

private slots:
    void init() { make(); }
    void cleanup() { finish(); }

    // A catalogue's list of one type is made once while it is held: the
    // next ask for it, from any holder, gets the same list; a catalogue of
    // one type is its own list; once dropped, the list is made afresh.
    void listsByTypeAreShared()
    {
        const ItemList all = makeItemList(
            { item("1", "A"), item("2", "B", "movie"), item("3", "C"), item("4", "D", "series") });
        ItemList live = liveItemsOf(all);
        QCOMPARE(live->size(), size_t(2));
        QCOMPARE(live->at(1).name, QStringLiteral("C"));
        QCOMPARE(itemsOfType(all, QStringLiteral("live")).get(), live.get());
        const ItemList movies = itemsOfType(all, QStringLiteral("movie"));
        QCOMPARE(movies->size(), size_t(1));
        QVERIFY(movies.get() != live.get());
        // A type that no item has gives an empty list and not null.
        QVERIFY(itemsOfType(all, QStringLiteral("series_episode"))->empty());
        // An equal catalogue is another catalogue.
        const ItemList other = makeItemList(*all);
        QVERIFY(liveItemsOf(other).get() != live.get());
        // The weak pointer shows that the sharing keeps no owner of its own: when the test drops
        // its last reference, the list is gone although the catalogue is still held.
        const std::weak_ptr<const ItemVector> dropped = live;
        live.reset();
        QVERIFY(dropped.expired());
        const ItemList again = liveItemsOf(all);
        QCOMPARE(again->size(), size_t(2));
        QCOMPARE(again->at(0).name, QStringLiteral("A"));
        // With live items alone nothing has to be left out, so the catalogue itself comes back and
        // no copy is made.
        const ItemList onlyLive = makeItemList({ item("1", "A"), item("2", "B") });
        QCOMPARE(liveItemsOf(onlyLive).get(), onlyLive.get());
        QVERIFY(liveItemsOf(nullptr)->empty());

        // Groupings by category are shared the same way.
        const ItemList movieList = itemsOfType(all, QStringLiteral("movie"));
        // Both live items have the default category News, so there is one group with two items.
        CategoryMap grouping = itemsByCategoryOf(again);
        QCOMPARE(grouping->size(), size_t(1));
        QCOMPARE(grouping->at(0).second.size(), size_t(2));
        QCOMPARE(itemsByCategoryOf(again).get(), grouping.get());
        QVERIFY(itemsByCategoryOf(movieList).get() != grouping.get());
        const std::weak_ptr<const ItemsByCategory> droppedGrouping = grouping;
        grouping.reset();
        QVERIFY(droppedGrouping.expired());
        QCOMPARE(itemsByCategoryOf(again)->size(), size_t(1));
        QVERIFY(itemsByCategoryOf(nullptr)->empty());
        // The views of a catalogue are the shared lists and groupings.
        const CatalogueViews views = prepareCatalogueViews(all);
        // Equal pointers, not just equal contents: preparing the views must not build a second
        // copy of a list that is already held.
        QCOMPARE(views.live.get(), liveItemsOf(all).get());
        QCOMPARE(views.movies.get(), movieList.get());
        QCOMPARE(views.series->size(), size_t(1));
        QCOMPARE(itemsByCategoryOf(views.series).get(), views.seriesByCategory.get());
    }

    // add() queues the event but counts the generation at once, so the number is 1 while no
    // download has started. The gate stays shut to the end of the test, which keeps the load busy.
    void eventsAreDeliveredOnTheNextTurn()
    {
        c->add(LoadM3uPlaylist { "http://h/a.m3u", "A" });
        QVERIFY(c->started.isEmpty());
        QCOMPARE(c->loadGeneration(), quint64(1));
        QTRY_COMPARE(c->started, QStringList { "http://h/a.m3u" });
        QCOMPARE(states, QStringList { "ContentLoading" });
        QVERIFY(values->contentLoadBusy());
    }

    // Two downloads wait at the same time, and the older one is let go first, when it could do
    // harm by publishing late or by clearing the busy flag of the newer one.
    void newerLoadSupersedesTheRunningOne()
    {
        Gate* a = c->gate("http://h/a.m3u");
        Gate* b = c->gate("http://h/b.m3u");
        a->items = { item("a1", "A1") };
        b->items = { item("b1", "B1"), item("b2", "B2") };
        c->add(LoadM3uPlaylist { "http://h/a.m3u", "A" });
        QTRY_COMPARE(c->started.size(), 1);
        c->add(LoadM3uPlaylist { "http://h/b.m3u", "B" });
        // No event loop has run since add(), so the running load is cancelled inside that call and
        // not when the new event is handled.
        QCOMPARE(c->tokens["http://h/a.m3u"]->isCancelled(), true);
        QCOMPARE(c->tokens["http://h/a.m3u"]->reason(), QStringLiteral("superseded"));
        QTRY_COMPARE(c->started.size(), 2);
        QVERIFY(values->contentLoadBusy());

        // The old download ends first: it publishes nothing, busy stays.
        a->release();
        QTRY_COMPARE(c->staleSeen, QStringList { "http://h/a.m3u" });
        QVERIFY(values->contentLoadBusy());
        b->release();
        QTRY_VERIFY(!values->contentLoadBusy());
        // Two loads but one ContentLoading: the second starts while that state is already shown.
        // The list with two items is the one from b.
        QCOMPARE(states, (QStringList { "ContentLoading", "Loaded(http://h/b.m3u,2)" }));
        QCOMPARE(c->items()->size(), size_t(2));
        QCOMPARE(c->currentPlaylist()->url, QStringLiteral("http://h/b.m3u"));
        QCOMPARE(storage->activePlaylist()->url, QStringLiteral("http://h/b.m3u"));
    }

    // Both loads are added before either is handled. The second add() has already made the first
    // ticket stale, so a never reaches the download although its gate is open.
    void loadsSubmittedBackToBack()
    {
        c->gate("http://h/a.m3u")->release();
        c->gate("http://h/b.m3u")->items = { item("b1", "B1") };
        c->gate("http://h/b.m3u")->release();
        c->add(LoadM3uPlaylist { "http://h/a.m3u", "A" });
        c->add(LoadM3uPlaylist { "http://h/b.m3u", "B" });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        // Leaves time for a late publish of the first load, which the comparisons below would then
        // catch.
        QTest::qWait(20);
        // The first handler finds its ticket stale at once.
        QCOMPARE(c->started, QStringList { "http://h/b.m3u" });
        QCOMPARE(states, (QStringList { "ContentLoading", "Loaded(http://h/b.m3u,1)" }));
        QCOMPARE(busy.last(), false);
    }

    // A message key and a ready sentence take the same path, and both must arrive in the error
    // state unchanged.
    void failuresArePublished_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("key") << "err.connection";
        QTest::newRow("plain") << "Server returned HTTP 206. Please check the URL.";
    }
    void failuresArePublished()
    {
        QFETCH(QString, message);
        c->gate("http://h/x")->failWith = message;
        c->gate("http://h/x")->release();
        c->add(LoadM3uPlaylist { "http://h/x", "X" });
        QTRY_COMPARE(states, (QStringList { "ContentLoading", "Error(" + message + ")" }));
        QTRY_VERIFY(!values->contentLoadBusy());
        QCOMPARE(stages.last(), QStringLiteral("list: ContentError"));
    }

    void equalErrorIsPublishedOnce()
    {
        c->gate("http://h/x")->failWith = "err.timeout";
        c->gate("http://h/x")->release();
        c->add(LoadM3uPlaylist { "http://h/x", "X" });
        QTRY_COMPARE(states.size(), 2);
        // Same error again, from a load that keeps the error on screen.
        c->gate("http://h/y")->failWith = "err.timeout";
        c->gate("http://h/y")->release();
        // Made after the first load's two states, so it counts what the second load publishes,
        // while states holds all four.
        QSignalSpy spy(c.get(), &ContentController::stateChanged);
        c->add(LoadM3uPlaylist { "http://h/y", "Y" });
        QTRY_COMPARE(c->started.size(), 2);
        QTRY_VERIFY(!values->contentLoadBusy());
        QCOMPARE(states,
            (QStringList { "ContentLoading", "Error(err.timeout)", "ContentLoading", "Error(err.timeout)" }));
        // Loading and the error again: two notifications, never the same state twice in a row.
        QCOMPARE(spy.count(), 2);
    }

    // A failed reload of the list on screen must not replace it with an error: the user keeps what
    // was there.
    void refreshOfTheShownListKeepsIt()
    {
        loadShown();
        // loadShown() left this gate open. Without shutting it the second download would not wait.
        // The gate still holds the old items, but failWith is looked at first.
        c->gate("http://h/list.m3u")->open = false;
        c->gate("http://h/list.m3u")->failWith = "err.connection";
        c->add(LoadM3uPlaylist { "http://h/list.m3u", "List" });
        QTRY_COMPARE(c->started.size(), 2);
        c->gate("http://h/list.m3u")->release();
        QTRY_VERIFY(!values->contentLoadBusy());
        // No ContentLoading, and the failure is dropped.
        QCOMPARE(states, QStringList {});
        QVERIFY(std::holds_alternative<ContentLoaded>(c->state()));
    }

    void shownListAtTheLimitIsRefreshedAtNextStart()
    {
        ItemVector big;
        // Exactly the limit, not one more: a list of this size already counts as too big to be
        // refreshed in place.
        for (int i = 0; i < ContentController::kInPlaceRefreshLimit; ++i)
            big.push_back(item(QString::number(i), "C"));
        c->gate("http://h/big")->items = big;
        c->gate("http://h/big")->release();
        c->add(LoadM3uPlaylist { "http://h/big", "Big" });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        states.clear();
        c->add(LoadM3uPlaylist { "http://h/big", "Big" });
        QTRY_COMPARE(values->contentNotice(), QStringLiteral("content.restartToRefresh"));
        QVERIFY(storage->refreshOnNextStart());
        // Still one download: the second request became a notice and a flag in the store for the
        // next start.
        QCOMPARE(c->started.size(), 1);
        QCOMPARE(states, QStringList {});
    }

    // A reload repeats the current source while its entry is still the active one. After another
    // entry becomes active it goes through the stored load, which picks up that entry.
    void reloadRule()
    {
        loadShown("http://h/one.m3u");
        // Same active entry: the current source is loaded again.
        c->add(ReloadCurrentPlaylist {});
        QTRY_COMPARE(c->started.size(), 2);
        QCOMPARE(c->started.last(), QStringLiteral("http://h/one.m3u"));
        QVERIFY(c->storedLoads.isEmpty());

        // Another entry became active: the stored load runs instead.
        storage->addPlaylist(PlaylistEntry("other", "Other", "demo://vexo", "demo"));
        // The reload above has to end first, so that its own states and downloads do not mix with
        // those of the next one.
        QTRY_VERIFY(!values->contentLoadBusy());
        c->add(ReloadCurrentPlaylist {});
        // Can be read right after add(), which takes the ticket. The stored load must carry this
        // same generation and not draw a new one.
        const quint64 reloadGeneration = c->loadGeneration();
        QTRY_COMPARE(c->storedLoads, QStringList { "full" });
        QCOMPARE(c->storedGenerations, QList<quint64> { reloadGeneration });
        QTRY_VERIFY(states.contains("Loaded(demo://vexo,1)"));
        // The demo list does not pass through m3uSourceWork, so the count of downloads stays at
        // two.
        QCOMPARE(c->started.size(), 2);
    }

    // Each row gives the typed text, the ids expected in catalogue order, and the query the state
    // should hold afterwards.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("storedQuery");
        QTest::newRow("blanks show live") << "   " << QStringList { "1", "2", "5" } << "";
        QTest::newRow("extra value in capitals") << "bbc" << QStringList { "1", "2" } << "bbc";
        // Blanks and case are ignored for matching, yet the state keeps the text as typed, blanks
        // included.
        QTest::newRow("typed form kept") << " BBC " << QStringList { "1", "2" } << " BBC ";
        QTest::newRow("category") << "films" << QStringList { "3" } << "films";
        QTest::newRow("id") << "4" << QStringList { "4" } << "4";
        // 77 is stored as a JSON number in series_id and is matched by its digits.
        QTest::newRow("extra number") << "77" << QStringList { "4" } << "77";
        QTest::newRow("two letters") << "DE" << QStringList { "5" } << "DE";
        QTest::newRow("panel host not searched") << "mytv" << QStringList {} << "mytv";
        QTest::newRow("panel user not searched") << "tvuser" << QStringList {} << "tvuser";
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(QString, storedQuery);
        loadShown();
        if (query.trimmed().isEmpty()) {
            // Start from a search so that clearing it publishes.
            c->add(SearchQueryChanged { "zdf" });
            QTRY_COMPARE(states.size(), 1);
        }
        c->add(SearchQueryChanged { query });
        // For the blank row states is already filled by the "zdf" search, so it is the query in
        // the state that shows that the new search has been handled.
        QTRY_VERIFY(!states.isEmpty() && std::get<ContentLoaded>(c->state()).query == storedQuery);
        const ContentLoaded& l = std::get<ContentLoaded>(c->state());
        QStringList got;
        for (const auto& it : *l.visibleItems)
            got << it.id;
        QCOMPARE(got, ids);
        // A search narrows visibleItems alone; the full catalogue, the filter and the playlist
        // stay as they were.
        QCOMPARE(l.allItems->size(), size_t(5));
        QCOMPARE(l.filter, QStringLiteral("All"));
        QCOMPARE(l.playlist->url, QStringLiteral("http://h/list.m3u"));
    }

    // A query sent during a load is dropped and not kept for later: the loaded list has an empty
    // query and shows its three live items out of five.
    void searchWhileLoadingDoesNothing()
    {
        c->add(LoadM3uPlaylist { "http://h/slow", "Slow" });
        QTRY_COMPARE(states, QStringList { "ContentLoading" });
        c->add(SearchQueryChanged { "bbc" });
        QTest::qWait(20);
        QCOMPARE(states, QStringList { "ContentLoading" });
        c->gate("http://h/slow")->items = catalogue();
        c->gate("http://h/slow")->release();
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        QCOMPARE(std::get<ContentLoaded>(c->state()).query, QString());
        QCOMPARE(std::get<ContentLoaded>(c->state()).visibleItems->size(), size_t(3));
    }

    // Queries typed faster than their workers answer: a query's result is
    // published only while no newer query was handled, so the published
    // queries come in the typed order and end with the last one, with its
    // own items; late answers of earlier queries publish nothing.
    void newestQueryWins()
    {
        loadShown();
        QStringList queries;
        connect(c.get(), &ContentController::stateChanged, this, [this, &queries] {
            if (const auto* l = std::get_if<ContentLoaded>(&c->state()))
                queries << l->query;
        });
        const QStringList typed = { "b", "bb", "zdf", "film", "arte" };
        for (const QString& q : typed)
            c->add(SearchQueryChanged { q });
        QTRY_VERIFY(!queries.isEmpty() && queries.last() == u"arte");
        QTest::qWait(20);
        QCOMPARE(queries.last(), QStringLiteral("arte"));
        // Each published query must sit later in the typed list than the one before: b, film, arte
        // gives 0, 3, 4 and passes. A repeat or an older query fails, and so does an unknown text,
        // for which indexOf gives -1.
        qsizetype at = -1;
        for (const QString& q : queries) {
            const qsizetype next = typed.indexOf(q);
            QVERIFY2(next > at, qPrintable(queries.join(u',')));
            at = next;
        }
        const ContentLoaded& l = std::get<ContentLoaded>(c->state());
        QCOMPARE(l.visibleItems->size(), size_t(1));
        QCOMPARE(l.visibleItems->front().id, QStringLiteral("2"));
    }

    // Clearing a query shows the live list that was shown before the search
    // (the same list, not a new pick), also after several searches.
    void clearingShowsTheSameLiveList()
    {
        loadShown();
        // Held for the whole test, so the comparison below is between pointers: an equal but newly
        // made list would fail.
        const ItemList live = std::get<ContentLoaded>(c->state()).visibleItems;
        QVERIFY(live);
        for (const char* q : { "bbc", "film" }) {
            c->add(SearchQueryChanged { QString::fromLatin1(q) });
            QTRY_COMPARE(std::get<ContentLoaded>(c->state()).query, QString::fromLatin1(q));
            c->add(SearchQueryChanged { QString() });
            QTRY_VERIFY(std::get<ContentLoaded>(c->state()).query.isEmpty());
            QCOMPARE(std::get<ContentLoaded>(c->state()).visibleItems, live);
        }
    }

    void stageLabels()
    {
        loadShown();
        QVERIFY(stages.contains("list: ContentLoading"));
        QCOMPARE(stages.last(), QStringLiteral("list loaded: 5 items"));
    }

    // After close() two things still arrive, the end of the download and a search. Neither may
    // change the state.
    void nothingIsPublishedAfterClose()
    {
        c->add(LoadM3uPlaylist { "http://h/a", "A" });
        QTRY_COMPARE(states.size(), 1);
        c->close();
        QVERIFY(c->tokens["http://h/a"]->isCancelled());
        c->gate("http://h/a")->release();
        c->add(SearchQueryChanged { "x" });
        QTest::qWait(20);
        QCOMPARE(states, QStringList { "ContentLoading" });
    }

    // The load names an entry id that the store does not have, as when the entry is removed during
    // a load. The list is shown, but neither a cache nor a playlist entry is written for it.
    void goneEntryIsShownButNotSaved()
    {
        c->gate("http://h/g")->items = { item("g1", "G1") };
        c->gate("http://h/g")->release();
        c->add(LoadM3uPlaylist { "http://h/g", "G", QStringLiteral("no-such-id") });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        QVERIFY(!storage->cacheOwnedBy("no-such-id"));
        for (const auto& e : storage->playlists())
            QVERIFY(e.url != u"http://h/g");
    }

    void startupRefreshFailureFallsBackToTheSavedList()
    {
        // A load saves the list and its cache for the active entry.
        loadShown("http://h/saved.m3u");
        // The list can be on screen before the load has ended, so the test waits for the busy flag
        // before it looks at the saved cache.
        QTRY_VERIFY(!values->contentLoadBusy());
        QVERIFY(storage->cacheOwnedBy(storage->activePlaylist()->id));

        // Next start: a new controller over the same store; the refresh fails,
        // the saved list is shown with the notice.
        ContentController::Options o;
        o.storage = storage.get();
        o.observables = values.get();
        o.stageHook = [](const QString&) {};
        // Shares the store and the observables with the first controller, which is idle by now.
        // The notice and the start-up flag are therefore read from the same values.
        StubController c2(o);
        QStringList seen;
        connect(&c2, &ContentController::stateChanged, this, [&] { seen << describe(c2.state()); });
        c2.gate("http://h/saved.m3u")->failWith = "err.connection";
        c2.gate("http://h/saved.m3u")->release();
        // False asks for the full stored load, which refreshes from the network first. The
        // savedOnly load that follows is started by the controller after the failure.
        c2.add(LoadStoredPlaylist { false });
        QTRY_COMPARE(c2.storedLoads, (QStringList { "full", "savedOnly" }));
        // The fallback runs with the ticket of the refresh it follows.
        QCOMPARE(c2.storedGenerations, (QList<quint64> { 1, 2 }));
        QTRY_VERIFY(!seen.isEmpty());
        QTRY_COMPARE(seen.last(), QStringLiteral("Loaded(http://h/saved.m3u,5)"));
        QCOMPARE(values->contentNotice(), QStringLiteral("content.refreshFailedSaved"));
        QVERIFY(!values->startupRefreshRunning());
        QVERIFY(!c2.hasStartupWatchdog());
        QVERIFY(!seen.contains("Error(err.connection)"));
        QVERIFY(!c2.pendingError());
    }

    // The fallback is tried here too, but there is no cache to read. The refresh's own error is
    // then shown, and no notice claims that a saved list is on screen.
    void startupRefreshFailureWithoutSavedListShowsTheError()
    {
        storage->addPlaylist(PlaylistEntry("p1", "P", "http://h/bad.m3u", "m3u"));
        c->gate("http://h/bad.m3u")->failWith = "err.connection";
        c->gate("http://h/bad.m3u")->release();
        c->add(LoadStoredPlaylist { false });
        QTRY_VERIFY(!states.isEmpty());
        QTRY_COMPARE(states.last(), QStringLiteral("Error(err.connection)"));
        QCOMPARE(c->storedLoads, (QStringList { "full", "savedOnly" }));
        QCOMPARE(values->contentNotice(), QString());
    }

    // The gate stays shut, so nothing but the deadline can end the refresh. The watchdog cancels
    // the token, the download ends without a report, and the controller shows err.timeout because
    // there is no saved list.
    void startupDeadlineWithoutSavedListShowsTimeout()
    {
        ContentTimings t;
        // Short times, so that the deadline passes within the wait of this test.
        t.startupWatchdogTick = 10ms;
        t.startupDeadline = test::TestTimings::kShortLimit;
        make(t);
        storage->addPlaylist(PlaylistEntry("p1", "P", "http://h/never.m3u", "m3u"));
        c->add(LoadStoredPlaylist { false });
        QTRY_VERIFY(values->startupRefreshRunning());
        QTRY_COMPARE(c->started, QStringList { "http://h/never.m3u" });
        QVERIFY(c->hasStartupWatchdog());
        QTRY_VERIFY_WITH_TIMEOUT(c->tokens["http://h/never.m3u"]->isCancelled(), test::TestTimings::kWaitMs);
        QCOMPARE(c->tokens["http://h/never.m3u"]->reason(), QStringLiteral("startup refresh deadline"));
        c->gate("http://h/never.m3u")->release(); // the download notices its cancellation
        QTRY_VERIFY(!states.isEmpty());
        QTRY_COMPARE(states.last(), QStringLiteral("Error(err.timeout)"));
        QVERIFY(!values->startupRefreshRunning());
        QCOMPARE(values->contentNotice(), QString());
    }

    // The same read with and without its controller: 3000 live and 3000 other items give 6000, and
    // a read whose controller has gone must still finish, with an empty list.
    void savedListReadOutlivingTheController_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<int>("expected");
        QTest::newRow("controller kept") << false << 6000;
        QTest::newRow("controller destroyed while reading") << true << 0;
    }
    void savedListReadOutlivingTheController()
    {
        QFETCH(bool, destroy);
        QFETCH(int, expected);
        // Enough items that decoding the live part takes a while in the worker.
        ItemVector list;
        // Each turn adds one live item and one film, with ids from 0 and from 10000 so that they
        // do not overlap. The two kinds go to separate files, which the read joins again.
        for (int i = 0; i < 3000; ++i) {
            list.push_back(item(QString::number(i), "Channel", "live", "News"));
            list.push_back(item(QString::number(10000 + i), "Film", "movie", "Films"));
        }
        QFuture<void> saved = storage->saveChannelCache(std::move(list), "p1");
        QTRY_VERIFY(saved.isFinished());
        QVERIFY(QFile::exists(storage->channelCacheFile("live")));
        QVERIFY(QFile::exists(storage->channelCacheFile("rest")));

        // The pool's threads are held until the controller is gone, so the
        // read is still on its way then (on a loaded machine it could
        // otherwise be done before the test gets there).
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore held, hold;
        // One blocking job per pool thread. held counts the jobs that have started, and hold keeps
        // them there until the test lets them go.
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                held.release();
                hold.acquire();
            });
        // Returns once all threads are taken. From here on a read given to the pool has to queue
        // behind these jobs.
        held.acquire(threads);

        bool done = false;
        // Starts at -1, so an empty result, which gives 0, differs from a callback that never ran.
        int count = -1;
        // The context is the test object and not the controller, so the callback still runs after
        // the controller is destroyed.
        QCoro::connect(c->readSavedList(), this, [&](const ItemVector& items) {
            done = true;
            count = int(items.size());
        });
        QVERIFY(!done); // the live part waits for its worker
        if (destroy)
            c.reset();
        hold.release(threads);
        QTRY_VERIFY(done);
        QCOMPARE(count, expected);
    }

    // The first skip is handled before a refresh exists and must not affect the load added after
    // it. The second one meets a waiting download and cancels it. With no saved list this ends in
    // err.timeout, as the deadline does.
    void skipStartupRefresh()
    {
        storage->addPlaylist(PlaylistEntry("p1", "P", "http://h/slow.m3u", "m3u"));
        c->add(SkipStartupRefresh {}); // nothing runs: ignored
        c->add(LoadStoredPlaylist { false });
        QTRY_COMPARE(c->started.size(), 1);
        c->add(SkipStartupRefresh {});
        QTRY_VERIFY(c->tokens["http://h/slow.m3u"]->isCancelled());
        QCOMPARE(c->tokens["http://h/slow.m3u"]->reason(),
            QStringLiteral("the user skipped the start-up refresh"));
        c->gate("http://h/slow.m3u")->release();
        QTRY_VERIFY(!states.isEmpty());
        QTRY_COMPARE(states.last(), QStringLiteral("Error(err.timeout)"));
    }
};

// Gate and the test class declare Q_OBJECT in a .cpp file, so the moc file has to be included
// below, after both classes.
QTEST_MAIN(ContentControllerTest)
#include "tst_content_controller.moc"
