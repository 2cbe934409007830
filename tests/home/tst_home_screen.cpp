// The home screen in the root view over a fixture catalogue, driven by keys
// only: sections, country groups, categories, channels, a stand-in player
// page and back out again with focus where it was; the search and its
// debounce, the vote spinner, the adult gate, the error view and the
// content generations. Pictures of the views go to $VEXO_SHOTS when set.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "home/home_screen_state.h"
#include "home/series_detail_page.h"
#include "support/drain_events.h"
#include "support/find_item.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QElapsedTimer>
#include <QFutureInterface>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::findItem;

namespace {

// A controller whose loads do nothing; the test publishes the states.
class ScriptedController : public ContentController {
public:
    using ContentController::ContentController;
    void show(ContentState state) { publish(std::move(state)); }

protected:
    QCoro::Task<void> storedLoad(LoadStoredPlaylist, LoadTicket) override { co_return; }
};

// The stand-in player page's state: what it was opened with.
class StubPlayer : public QObject {
    Q_OBJECT
public:
    StubPlayer(ItemList items, int index, QObject* parent)
        : QObject(parent)
        , items(std::move(items))
        , index(index)
    {
    }
    Q_INVOKABLE void leave() { RootState::instance()->requestPop(this); }
    ItemList items;
    int index;
};

ContentItem makeItem(const QString& name, const QString& category, const QString& type, int n)
{
    ContentItem i;
    i.id = type + QLatin1Char('-') + QString::number(n);
    i.name = name;
    i.streamUrl = QStringLiteral("http://127.0.0.2:9/stream/") + QString::number(n);
    i.category = category;
    i.type = type;
    return i;
}

// Live: OTHER ("Misc"), FR (2 categories), DE (61 categories), ADULT; films
// and series with "news" in some names.
ItemVector fixture()
{
    ItemVector v;
    int n = 0;
    auto add = [&](const QString& cat, int count, const QString& type = QStringLiteral("live"),
                   const QString& stem = QStringLiteral("Channel")) {
        for (int i = 0; i < count; ++i)
            v.push_back(makeItem(QStringLiteral("%1 %2 %3").arg(stem, cat).arg(i), cat, type, n++));
    };
    add(QStringLiteral("FR: News"), 2);
    add(QStringLiteral("FR: Sports"), 3);
    add(QStringLiteral("|DE| Bundesliga"), 2);
    for (int c = 0; c < 60; ++c)
        add(QStringLiteral("|DE| Cat %1").arg(c, 2, 10, QLatin1Char('0')), 1);
    add(QStringLiteral("XXX 18+"), 1);
    v.push_back(makeItem(QStringLiteral("Alpha"), QStringLiteral("Misc"), QStringLiteral("live"), n++));
    v.push_back(makeItem(QStringLiteral("Beta"), QStringLiteral("Misc"), QStringLiteral("live"), n++));
    add(QStringLiteral("FR: Films"), 4, QStringLiteral("movie"), QStringLiteral("Film news"));
    add(QStringLiteral("FR: Series"), 2, QStringLiteral("series"), QStringLiteral("Show"));
    return v;
}

ContentLoaded loadedOf(ItemList all, ItemList visible = nullptr, QString query = {})
{
    ContentLoaded l;
    l.allItems = all;
    l.visibleItems = visible ? visible : all;
    l.categories = makeCategoryList(categoriesOfItems(*all));
    l.query = std::move(query);
    return l;
}

ItemList matching(const ItemList& all, const QString& word)
{
    ItemVector out;
    for (const ContentItem& i : *all)
        if (i.name.contains(word, Qt::CaseInsensitive))
            out.push_back(i);
    return makeItemList(std::move(out));
}

} // namespace

// The gate's questions, answered as the test sets them.
class ScriptedPrompts : public ParentalPrompts {
public:
    bool codeAnswer = false;
    bool confirmAnswer = false;
    int codeAsked = 0;
    int confirmAsked = 0;
    QCoro::Task<bool> askParentalPin() override
    {
        ++codeAsked;
        co_return codeAnswer;
    }
    QCoro::Task<bool> confirmAdult() override
    {
        ++confirmAsked;
        co_return confirmAnswer;
    }
};

class HomeScreenTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<ParentalGate> m_gate;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ContentObservables> m_values;
    std::unique_ptr<ScriptedController> m_controller;
    QTemporaryDir m_pageDir;
    RootView* m_view = nullptr;
    AppLanguage* m_language = nullptr;
    ItemList m_all;

    QList<ContentEvent> m_events;
    QPointer<StubPlayer> m_player;
    int m_quits = 0;
    // The vote: immediate unless held.
    bool m_holdVotes = false;
    bool m_failVotes = false;
    std::vector<std::shared_ptr<QPromise<InferredCountryCodes>>> m_held;
    std::vector<PlainVoteInput> m_heldInputs;
    int m_votes = 0;

    QQuickWindow* window() { return m_view->window(); }
    QObject* navigator() { return window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* homePage() { return navigator()->findChild<QQuickItem*>(QStringLiteral("homeScreen")); }
    HomeScreenState* st() { return homePage()->property("homeState").value<HomeScreenState*>(); }
    QQuickItem* find(const QString& name) { return findItem(homePage(), name); }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }
    // The test name of the item that has active focus, or of its nearest
    // named ancestor.
    QString focusKey()
    {
        for (QQuickItem* i = window()->activeFocusItem(); i; i = i->parentItem()) {
            const QString n = i->objectName();
            if (n.contains(QLatin1Char(':')) || n == QLatin1String("topBarSearch")
                || n == QLatin1String("heroTile") || n.startsWith(QLatin1String("error"))
                || n == QLatin1String("clearSearch") || n == QLatin1String("viewBack")
                || n.endsWith(QLatin1String("Button")) || n == QLatin1String("updateNow"))
                return n;
        }
        return QString();
    }
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VEXO_SHOTS");
        if (dir.isEmpty())
            return;
        QTest::qWait(350);
        window()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    int searchesSent(const QString& q)
    {
        int n = 0;
        for (const ContentEvent& e : m_events)
            if (const auto* s = std::get_if<SearchQueryChanged>(&e); s && s->query == q)
                ++n;
        return n;
    }
    void home()
    {
        // Back to the dashboard root with an empty search.
        st()->selectSection(0);
        QTRY_COMPARE(st()->body(), QStringLiteral("dashboard"));
        QTRY_COMPARE(focusKey(), QStringLiteral("heroTile"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pageDir.isValid());
        m_language = test::installMemoryLanguage(this);
        StorageOptions so;
        so.settingsPath = m_folder.iniPath();
        so.supportDirectory = m_folder.path();
        so.parentalPinIterations = 10;
        m_storage = std::make_unique<StorageService>(so);
        m_storage->init();
        m_values = std::make_unique<ContentObservables>(nullptr);
        ContentController::Options o;
        o.storage = m_storage.get();
        o.observables = m_values.get();
        m_controller = std::make_unique<ScriptedController>(o);

        // The stand-in player page: Escape leaves it.
        const QString page = m_pageDir.filePath(QStringLiteral("StubPlayer.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nFocusScope { objectName: \"stubPlayer\"; property QtObject screenState\n"
                "  focus: true; Component.onCompleted: forceActiveFocus()\n"
                "  Keys.onEscapePressed: screenState.leave() }\n");
        f.close();

        HomeScreenDeps deps;
        deps.controller = m_controller.get();
        deps.storage = m_storage.get();
        m_gate = std::make_unique<ParentalGate>(m_storage.get());
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_gate->setPrompts(m_prompts.get());
        deps.gate = m_gate.get();
        // Events are recorded; the test publishes what the controller would.
        deps.submit = [this](ContentEvent e) { m_events << e; };
        deps.runVote = [this](PlainVoteInput input) -> QFuture<InferredCountryCodes> {
            ++m_votes;
            if (m_failVotes) {
                QFutureInterface<InferredCountryCodes> fi;
                fi.reportStarted();
                fi.reportException(QUnhandledException());
                fi.reportFinished();
                return fi.future();
            }
            if (m_holdVotes) {
                auto promise = std::make_shared<QPromise<InferredCountryCodes>>();
                promise->start();
                m_held.push_back(promise);
                m_heldInputs.push_back(input);
                return promise->future();
            }
            return QtFuture::makeReadyFuture(voteCountries(input));
        };
        deps.openPlayer = [this, page](ItemList items, int index, QString*) {
            m_player = new StubPlayer(std::move(items), index, this);
            return RootState::instance()->requestPush(QUrl::fromLocalFile(page), m_player);
        };
        deps.quit = [this] { ++m_quits; };
        deps.timings.searchDebounceMs = test::ms(test::TestTimings::kShortLimit);
        HomeScreenState::setDefaultDeps(deps);

        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));

        RootState::instance()->setHomePage(HomeScreenState::pageUrl());
        m_view = new RootView(this);
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        window()->resize(1920, 1080);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY(homePage());
        QTRY_COMPARE(focusKey(), QStringLiteral("heroTile"));
    }

    void cleanupTestCase()
    {
        delete m_view;
        m_view = nullptr;
        test::drainEvents();
    }

    // Live TV -> country -> category -> channel -> player -> back, back,
    // back, back, back: focus lands on what was left at every step.
    void browseAndBackOut()
    {
        home();
        shot(QStringLiteral("home-dashboard-") + m_language->code());
        key(Qt::Key_Return); // the Live TV card
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QStringList codes;
        for (const QVariant& v : st()->countries())
            codes << v.toMap().value("code").toString();
        QCOMPARE(codes, (QStringList { "OTHER", "FR", "DE", "ADULT" }));
        const QVariantMap fr = st()->countries()[1].toMap();
        QCOMPARE(fr.value("text").toString(),
            trArgs(u"fmt.catItems",
                { { QStringLiteral("c"), QStringLiteral("2") },
                    { QStringLiteral("n"), QStringLiteral("5") } }));
        if (m_language->code() == QLatin1String("en"))
            QCOMPARE(fr.value("text").toString(), QStringLiteral("2 categories • 5 items"));
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        shot(QStringLiteral("home-countries-") + m_language->code());

        key(st()->isRtl() ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:FR"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        QTRY_COMPARE(focusKey(), QStringLiteral("category:FR: News"));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusKey(), QStringLiteral("category:FR: Sports"));
        shot(QStringLiteral("home-categories-") + m_language->code());
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->body(), QStringLiteral("channels"));
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:1"));
        shot(QStringLiteral("home-channels-") + m_language->code());

        // The player gets the category's list itself and the row's index.
        key(Qt::Key_Return);
        QTRY_COMPARE(depth(), 2);
        QVERIFY(m_player);
        QCOMPARE(m_player->items.get(), st()->shownItems().get());
        QCOMPARE(int(m_player->items->size()), 3);
        QCOMPARE(m_player->index, 1);
        const QString playedId = (*m_player->items)[1].id;
        QTRY_VERIFY(!m_storage->recentlyWatched().empty());
        QCOMPARE(m_storage->recentlyWatched().front().id, playedId);

        key(Qt::Key_Escape); // leaves the player
        QTRY_COMPARE(depth(), 1);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:1"));
        key(Qt::Key_Escape);
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        QTRY_COMPARE(focusKey(), QStringLiteral("category:FR: Sports"));
        QVERIFY(!st()->returnPending());
        key(Qt::Key_Escape);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QTRY_COMPARE(focusKey(), QStringLiteral("country:FR"));
        key(Qt::Key_Escape);
        QTRY_COMPARE(st()->sectionIndex(), 0);
        QTRY_COMPARE(focusKey(), QStringLiteral("heroTile"));
        const int quits = m_quits;
        key(Qt::Key_Escape);
        QCOMPARE(m_quits, quits + 1);
    }

    // A category name far wider than its row is cut short: the count after
    // it stays inside the row, before the arrow (it was pushed out of the
    // row, and an adult row's 18+ chip with it).
    void longCategoryNameKeepsTheRowParts()
    {
        home();
        ItemVector v = fixture();
        const QString longName
            = QStringLiteral("FR: ") + QStringLiteral("Premium sports extra channels ").repeated(6);
        v.push_back(makeItem(QStringLiteral("Long one"), longName, QStringLiteral("live"), 9000));
        m_all = makeItemList(std::move(v));
        m_controller->show(loadedOf(m_all));
        st()->selectSection(1);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        st()->enterCountryGroup(QStringLiteral("FR"));
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = find(QStringLiteral("category:") + longName)));
        QQuickItem* count = findItem(row, QStringLiteral("categoryCount"));
        QVERIFY(count);
        QTRY_VERIFY(count->width() > 0);
        const QRectF inRow = count->mapRectToItem(row, QRectF(0, 0, count->width(), count->height()));
        QVERIFY2(inRow.left() >= 0 && inRow.right() <= row->width() - 40,
            qPrintable(QStringLiteral("count at %1..%2 of %3")
                           .arg(inRow.left())
                           .arg(inRow.right())
                           .arg(row->width())));
        shot(QStringLiteral("home-long-category-") + m_language->code());
        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));
    }

    // Back from the category at index 40 of 61: its row is built, focused
    // and inside the list's viewport.
    void longListReturn()
    {
        home();
        st()->selectSection(1);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        st()->enterCountryGroup(QStringLiteral("DE"));
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        QCOMPARE(st()->categories().size(), 61);
        const QString name = st()->categories()[40].toMap().value("name").toString();
        st()->enterCategory(name);
        QTRY_COMPARE(st()->body(), QStringLiteral("channels"));
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));
        key(Qt::Key_Escape);
        QTRY_COMPARE(focusKey(), QStringLiteral("category:") + name);
        QVERIFY(!st()->returnPending());
        QQuickItem* row = window()->activeFocusItem();
        QQuickItem* list = find(QStringLiteral("categoryListView"));
        QVERIFY(row && list);
        const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        QVERIFY2(r.top() >= 0 && r.bottom() <= list->height(), "the returned row lies outside the viewport");
        // Back from the first country: focus through "firstContent".
        key(Qt::Key_Escape);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:DE"));
        st()->selectSection(1);
        st()->enterCountryGroup(QStringLiteral("OTHER"));
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        key(Qt::Key_Escape);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        QCOMPARE(st()->firstContentNode()->hasFocus(), true);
    }

    // Typing goes out once, after the debounce; a clear within the debounce
    // drops the pending search; back clears a search before it closes the
    // category.
    void searchAndClear()
    {
        home();
        st()->selectSection(1);
        st()->enterCountryGroup(QStringLiteral("FR"));
        st()->enterCategory(QStringLiteral("FR: News"));
        QTRY_COMPARE(st()->body(), QStringLiteral("channels"));
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));

        m_events.clear();
        QQuickItem* field = find(QStringLiteral("topBarSearch"));
        QVERIFY(field);
        field->property("navNode").value<FocusNode*>()->requestFocus();
        QTRY_COMPARE(focusKey(), QStringLiteral("topBarSearch"));
        key(Qt::Key_Return); // starts editing
        QTRY_VERIFY(field->property("editing").toBool());
        // (A key click runs the event loop: on a machine so busy that the
        // four clicks take longer than the debounce, a search may go out
        // between two of them, and the word is then not one report.)
        QElapsedTimer typing;
        typing.start();
        for (char c : { 'n', 'e', 'w', 's' })
            QTest::keyClick(window(), c);
        const bool typedWithinDebounce = typing.elapsed() < test::ms(test::TestTimings::kShortLimit);
        QCOMPARE(st()->searchText(), QStringLiteral("news"));
        if (typedWithinDebounce)
            QCOMPARE(searchesSent(QStringLiteral("news")), 0);
        QTRY_COMPARE(searchesSent(QStringLiteral("news")), 1);
        if (typedWithinDebounce)
            QCOMPARE(m_events.size(), 1); // one report for the whole word
        m_controller->show(loadedOf(m_all, matching(m_all, QStringLiteral("news")), QStringLiteral("news")));
        // Section 1 shows the live results only.
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        QTest::qWait(300);
        QCOMPARE(st()->items()->count(), 2);
        shot(QStringLiteral("home-search-") + m_language->code());

        key(Qt::Key_Escape); // leaves editing
        QTRY_VERIFY(!field->property("editing").toBool());
        QCOMPARE(st()->searchText(), QStringLiteral("news"));
        key(Qt::Key_Escape); // clears the search only
        QTRY_COMPARE(st()->searchText(), QString());
        QCOMPARE(searchesSent(QString()), 1);
        m_controller->show(loadedOf(m_all));
        QTRY_COMPARE(st()->body(), QStringLiteral("channels"));
        QCOMPARE(st()->openCategory(), std::optional<QString>(QStringLiteral("FR: News")));

        // The race: back within the debounce.
        m_events.clear();
        st()->editSearch(QStringLiteral("abc"));
        QVERIFY(st()->handleBack());
        QCOMPARE(searchesSent(QString()), 1);
        QTest::qWait(test::ms(test::TestTimings::kShortLimit) * 3);
        QCOMPARE(searchesSent(QStringLiteral("abc")), 0);
        QCOMPARE(st()->openCategory(), std::optional<QString>(QStringLiteral("FR: News")));

        // On the dashboard the same query shows every kind; "Clear search"
        // of an empty result goes back with focus on the first entry.
        home();
        m_controller->show(loadedOf(m_all, matching(m_all, QStringLiteral("film")), QStringLiteral("film")));
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        QCOMPARE(st()->items()->count(), 4);
        st()->selectSection(1);
        st()->editSearch(QStringLiteral("film"));
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        QCOMPARE(st()->items()->count(), 0);
        QTRY_COMPARE(focusKey(), QStringLiteral("clearSearch"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->searchText(), QString());
        m_controller->show(loadedOf(m_all));
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
    }

    // The third search result opens with the results list and index 2.
    void openSearchResult()
    {
        home();
        const ItemList results = matching(m_all, QStringLiteral("film"));
        st()->editSearch(QStringLiteral("film"));
        m_controller->show(loadedOf(m_all, results, QStringLiteral("film")));
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        st()->openShownItem(2);
        QTRY_COMPARE(depth(), 2);
        QCOMPARE(m_player->items.get(), results.get());
        QCOMPARE(m_player->index, 2);
        m_player->leave();
        QTRY_COMPARE(depth(), 1);
        st()->clearSearch();
        m_controller->show(loadedOf(m_all));
    }

    // A series opens its page over the home screen with the list it was
    // chosen from, not the player; nothing is recorded as watched. Back
    // comes home again.
    void openSeries()
    {
        home();
        const int watched = int(m_storage->recentlyWatched().size());
        const ItemList shows = matching(m_all, QStringLiteral("Show"));
        QCOMPARE(int(shows->size()), 2);
        QSignalSpy pushes(RootState::instance(), &RootState::pushRequested);
        QSignalSpy unshown(st(), &HomeScreenState::seriesPageRequested);
        st()->openItem(shows->at(1), shows, 1);
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0][0].toUrl(), SeriesDetailPage::pageUrl());
        auto* page = qobject_cast<SeriesDetailPageState*>(pushes[0][1].value<QObject*>());
        QVERIFY(page);
        QCOMPARE(page->seriesName(), shows->at(1).name);
        QCOMPARE(unshown.size(), 0);
        QTRY_COMPARE(depth(), 2);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QTRY_COMPARE(st()->body(), QStringLiteral("dashboard"));
        QCOMPARE(int(m_storage->recentlyWatched().size()), watched);
    }

    // A new all-items list while the player shows: on return the view's
    // first entry takes focus; the open category stays.
    void newCatalogueWhilePlaying()
    {
        home();
        st()->selectSection(1);
        st()->enterCountryGroup(QStringLiteral("FR"));
        st()->enterCategory(QStringLiteral("FR: Sports"));
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:1"));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:2"));
        key(Qt::Key_Return);
        QTRY_COMPARE(depth(), 2);
        const quint64 generation = st()->contentGeneration();
        m_all = makeItemList(fixture()); // equal items, another list
        m_controller->show(loadedOf(m_all));
        QTRY_VERIFY(st()->contentGeneration() > generation);
        QCOMPARE(st()->openCategory(), std::optional<QString>(QStringLiteral("FR: Sports")));
        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));
    }

    // Memo and votes per generation: a search keeps them, a reload drops them.
    void contentGenerations()
    {
        home();
        st()->selectSection(1);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QVERIFY(st()->inferredCountries().contains(QStringLiteral("live")));
        const int builds = st()->memoBuilds();
        const quint64 generation = st()->contentGeneration();
        m_controller->show(
            loadedOf(m_all, matching(m_all, QStringLiteral("alpha")), QStringLiteral("alpha")));
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        QCOMPARE(st()->contentGeneration(), generation);
        QVERIFY(st()->inferredCountries().contains(QStringLiteral("live")));
        m_controller->show(loadedOf(m_all));
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QCOMPARE(st()->memoBuilds(), builds);

        // Sections 1, 4 and 5 one after another: one live vote.
        m_votes = 0;
        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));
        QTRY_VERIFY(st()->contentGeneration() > generation);
        for (int s : { 1, 4, 5 })
            st()->selectSection(s);
        QTRY_COMPARE(m_votes, 3); // live, movie and series, once each
    }

    // A held vote shows the spinner; an older generation's result is
    // dropped; a failing worker votes on the UI thread.
    void voteGating()
    {
        home();
        m_holdVotes = true;
        m_held.clear();
        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));
        st()->selectSection(1);
        QTRY_COMPARE(st()->body(), QStringLiteral("spinner"));
        QVERIFY(find(QStringLiteral("voteSpinner")));
        QTRY_VERIFY(!m_held.empty());
        auto oldLive = m_held.front();
        const PlainVoteInput oldInput = m_heldInputs.front();
        // A new catalogue while the old live vote is held.
        m_held.clear();
        m_heldInputs.clear();
        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));
        QTRY_VERIFY(!m_held.empty());
        InferredCountryCodes wrong;
        wrong.insert(QStringLiteral("Misc"), QStringLiteral("FR"));
        oldLive->addResult(wrong);
        oldLive->finish();
        test::drainEvents();
        QCOMPARE(st()->body(), QStringLiteral("spinner"));
        for (size_t i = 0; i < m_held.size(); ++i) {
            m_held[i]->addResult(voteCountries(m_heldInputs[i]));
            m_held[i]->finish();
        }
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QCOMPARE(st()->countries()[0].toMap().value("code").toString(), QStringLiteral("OTHER"));
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        m_holdVotes = false;

        m_failVotes = true;
        m_all = makeItemList(fixture());
        m_controller->show(loadedOf(m_all));
        QTRY_VERIFY(st()->inferredCountries().contains(QStringLiteral("live")));
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        m_failVotes = false;
    }

    // The ADULT tile and adult categories ask the gate first (the
    // confirmation while no code is set); with parental control on and a
    // code set, every adult item asks for the code, wherever it is opened
    // from, and opens only on the right one.
    void adultGate()
    {
        home();
        st()->selectSection(1);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        m_prompts->confirmAnswer = false;
        st()->activateCountry(QStringLiteral("ADULT"));
        QTRY_COMPARE(m_prompts->confirmAsked, 1);
        test::drainEvents();
        QCOMPARE(m_prompts->codeAsked, 0);
        QVERIFY(!st()->openCountry());
        m_prompts->confirmAnswer = true;
        st()->activateCountry(QStringLiteral("ADULT"));
        QTRY_COMPARE(st()->body(), QStringLiteral("categories"));
        QCOMPARE(m_prompts->confirmAsked, 2);
        QCOMPARE(st()->categories()[0].toMap().value("adult").toBool(), true);

        // Without a code an adult item opens at once.
        const ItemList results = matching(m_all, QStringLiteral("XXX"));
        QCOMPARE(int(results->size()), 1);
        st()->openItem(results->front(), results, 0);
        QTRY_COMPARE(depth(), 2);
        m_player->leave();
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(m_prompts->confirmAsked, 2);
        QCOMPARE(m_prompts->codeAsked, 0);

        m_storage->setParentalPin(QStringLiteral("1234"));
        m_storage->setParentalControl(true);
        m_gate->setParentalEnabled(true);
        m_prompts->codeAnswer = false;
        st()->openItem(results->front(), results, 0);
        QTRY_COMPARE(m_prompts->codeAsked, 1);
        test::drainEvents();
        QCOMPARE(depth(), 1);
        m_prompts->codeAnswer = true;
        st()->openItem(results->front(), results, 0);
        QTRY_COMPARE(depth(), 2);
        QCOMPARE(m_prompts->codeAsked, 2);
        QCOMPARE(m_prompts->confirmAsked, 2);
        m_player->leave();
        QTRY_COMPARE(depth(), 1);
        m_storage->setParentalControl(false);
        m_gate->setParentalEnabled(false);
    }

    // The error view fills the column without the top bar; Retry holds the
    // first entry and reloads; sections 6 to 8 ignore the content state.
    void errorView()
    {
        home();
        st()->selectSection(2);
        m_events.clear();
        m_controller->show(ContentError { QStringLiteral("err.http:503") });
        QTRY_COMPARE(st()->body(), QStringLiteral("error"));
        QVERIFY(!st()->topBarShown());
        QCOMPARE(
            st()->errorText(), trArgs(u"err.http", { { QStringLiteral("code"), QStringLiteral("503") } }));
        QTRY_COMPARE(focusKey(), QStringLiteral("errorRetry"));
        shot(QStringLiteral("home-error-") + m_language->code());
        key(Qt::Key_Return);
        QCOMPARE(m_events.size(), 1);
        QVERIFY(std::holds_alternative<ReloadCurrentPlaylist>(m_events.front()));
        key(st()->isRtl() ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(focusKey(), QStringLiteral("errorPlaylists"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->sectionIndex(), 7);
        QCOMPARE(st()->body(), QStringLiteral("playlists"));
        m_controller->show(ContentLoading {});
        test::drainEvents();
        QCOMPARE(st()->body(), QStringLiteral("playlists"));
        m_controller->show(loadedOf(m_all));
        st()->selectSection(0);
    }

    // Arrows between the page and the top bar: the page's last tile keeps
    // right and down; the top bar moves across by centres and never leaves
    // sideways; down from the top bar lands on the page's first control.
    void arrowRouting()
    {
        home();
        st()->selectSection(1);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        for (const char* code : { "FR", "DE", "ADULT" }) {
            key(Qt::Key_Right);
            QTRY_COMPARE(focusKey(), QStringLiteral("country:") + QLatin1String(code));
        }
        key(Qt::Key_Right);
        key(Qt::Key_Down);
        test::drainEvents();
        QCOMPARE(focusKey(), QStringLiteral("country:ADULT"));

        // Up from the page's top control goes to the top bar's first control.
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        key(Qt::Key_Up);
        QTRY_COMPARE(focusKey(), QStringLiteral("viewBack"));
        key(Qt::Key_Up);
        QTRY_COMPARE(focusKey(), QStringLiteral("topBarSearch"));
        for (const char* name :
            { "updateButton", "notificationsButton", "messagesButton", "accountButton" }) {
            key(Qt::Key_Right);
            QTRY_COMPARE(focusKey(), QString::fromLatin1(name));
        }
        key(Qt::Key_Right);
        test::drainEvents();
        QCOMPARE(focusKey(), QStringLiteral("accountButton"));
        key(Qt::Key_Up);
        test::drainEvents();
        QCOMPARE(focusKey(), QStringLiteral("accountButton"));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusKey(), QStringLiteral("viewBack"));

        // Badges: none at 0, a red 1 at 1; the pill while an update is there.
        QQuickItem* notifications = find(QStringLiteral("notificationsButton"));
        QVERIFY(!findItem(notifications, QStringLiteral("badge"))->isVisible());
        st()->setTopBarCounts(1, 0, true);
        QQuickItem* badge = findItem(notifications, QStringLiteral("badge"));
        QTRY_VERIFY(badge->isVisible());
        QVERIFY(!findItem(find(QStringLiteral("messagesButton")), QStringLiteral("badge"))->isVisible());
        QTRY_VERIFY(find(QStringLiteral("updateNow"))->isVisible());
        QVERIFY(!find(QStringLiteral("updateButton"))->isVisible());
        shot(QStringLiteral("home-topbar-") + m_language->code());
        st()->setTopBarCounts(0, 0, false);
    }

    // The same views in Arabic: mirrored, the rail on the right, the
    // arrows follow the reading direction.
    void arabic()
    {
        QCoro::waitFor(m_language->setLanguage(QStringLiteral("ar")));
        QTRY_VERIFY(st()->isRtl());
        QQuickItem* rail = find(QStringLiteral("sideRail"));
        QTRY_VERIFY(rail->mapToScene(QPointF(0, 0)).x() > window()->width() / 2);
        home();
        shot(QStringLiteral("home-dashboard-ar"));
        st()->selectSection(1);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:OTHER"));
        QQuickItem* other = window()->activeFocusItem();
        key(Qt::Key_Left);
        QTRY_COMPARE(focusKey(), QStringLiteral("country:FR"));
        QVERIFY(window()->activeFocusItem()->mapToScene(QPointF(0, 0)).x()
            < other->mapToScene(QPointF(0, 0)).x());
        shot(QStringLiteral("home-countries-ar"));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusKey(), QStringLiteral("category:FR: News"));
        shot(QStringLiteral("home-categories-ar"));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusKey(), QStringLiteral("item:0"));
        shot(QStringLiteral("home-channels-ar"));
        st()->editSearch(QStringLiteral("news"));
        m_controller->show(loadedOf(m_all, matching(m_all, QStringLiteral("news")), QStringLiteral("news")));
        QTRY_COMPARE(st()->body(), QStringLiteral("search"));
        shot(QStringLiteral("home-search-ar"));
        // The heading and its count start at the right, as the grid does.
        QQuickItem* results = find(QStringLiteral("searchResults"));
        QQuickItem* count = find(QStringLiteral("resultCount"));
        QVERIFY(results && count);
        QTRY_VERIFY(
            count->mapToScene(QPointF(0, 0)).x() > results->mapToScene(QPointF(results->width() / 2, 0)).x());
        QVERIFY(st()->handleBack());
        m_controller->show(loadedOf(m_all));
        m_controller->show(ContentError { QStringLiteral("err.http:503") });
        QTRY_COMPARE(st()->body(), QStringLiteral("error"));
        QCOMPARE(st()->errorText(),
            trIn(u"ar", u"err.http").replace(QStringLiteral("{code}"), QStringLiteral("503")));
        shot(QStringLiteral("home-error-ar"));
        m_controller->show(loadedOf(m_all));
        QCoro::waitFor(m_language->setLanguage(QStringLiteral("en")));
        QTRY_VERIFY(!st()->isRtl());
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
