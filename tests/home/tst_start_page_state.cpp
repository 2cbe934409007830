// The start page's state over a content controller whose loads the test
// answers: what it sends, what it shows for each state, retry, and the
// player.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/content/content_qml.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "home/player_opener.h"
#include "home/start_page_state.h"
#include "player/player_screen.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;

namespace {

ContentItem item(const QString& id, const QString& type, const QString& category)
{
    ContentItem i;
    i.id = id;
    i.name = QStringLiteral("Item ") + id;
    i.streamUrl = QStringLiteral("http://example.invalid/") + id;
    i.category = category;
    i.type = type;
    return i;
}

ItemList listOf(ItemVector items)
{
    return std::make_shared<const ItemVector>(std::move(items));
}

CategoryList categories(int n)
{
    CategoryVector v;
    for (int i = 0; i < n; ++i)
        v.push_back(
            ContentCategory { QStringLiteral("c") + QString::number(i), QStringLiteral("C"), QString() });
    return makeCategoryList(std::move(v));
}

ContentLoaded loaded(const QString& name, ItemList all, ItemList visible, int categoryCount)
{
    ContentLoaded l;
    l.allItems = std::move(all);
    l.visibleItems = std::move(visible);
    l.categories = categories(categoryCount);
    PlaylistEntry playlist;
    playlist.id = QStringLiteral("p1");
    playlist.name = name;
    l.playlist = playlist;
    return l;
}

// A controller whose stored loads only count; the test publishes the states.
class ScriptedController : public ContentController {
public:
    using ContentController::ContentController;
    int storedLoads = 0;
    void show(ContentState state) { publish(std::move(state)); }

protected:
    QCoro::Task<void> storedLoad(LoadStoredPlaylist, LoadTicket) override
    {
        ++storedLoads;
        co_return;
    }
};

// The page's three buttons as items in an offscreen window, bound to the
// state's nodes: focus is the window's.
struct Buttons {
    QQuickWindow window;
    QQuickItem play, language, retry;
    explicit Buttons(StartPageState& st)
    {
        window.resize(400, 100);
        int x = 0;
        for (auto [item, node] : { std::pair { &play, st.playNode() },
                 std::pair { &language, st.languageNode() }, std::pair { &retry, st.retryNode() } }) {
            item->setParentItem(window.contentItem());
            item->setSize(QSizeF(100, 50));
            item->setX(x += 120);
            node->bindItem(item);
        }
        window.show();
        window.requestActivate();
    }
};

} // namespace

class StartPageStateTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<ContentObservables> m_values;
    std::unique_ptr<ScriptedController> m_controller;
    std::unique_ptr<ContentStateAdapter> m_content;
    // The page stack the player page goes to.
    std::unique_ptr<RootState> m_root;
    QList<QPair<QUrl, QObject*>> m_pushed;
    std::unique_ptr<PlayerOpener> m_player;
    AppLanguage* m_language = nullptr;

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }
    // The stored loads sent so far, once the controller has taken them.
    int loads()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return m_controller->storedLoads;
    }

private slots:
    void initTestCase() { m_language = test::installMemoryLanguage(this); }

    void init()
    {
        m_player.reset();
        m_content.reset();
        m_controller.reset();
        StorageOptions so;
        so.settingsPath = m_folder.iniPath();
        so.supportDirectory = m_folder.path();
        m_storage = std::make_unique<StorageService>(so);
        m_storage->init();
        m_values = std::make_unique<ContentObservables>(nullptr);
        ContentController::Options o;
        o.storage = m_storage.get();
        o.observables = m_values.get();
        o.stageHook = [](const QString&) {};
        m_controller = std::make_unique<ScriptedController>(o);
        m_content = std::make_unique<ContentStateAdapter>(m_controller.get());
        m_root = std::make_unique<RootState>(nullptr);
        m_pushed.clear();
        connect(
            m_root.get(), &RootState::pushRequested, m_root.get(), [this](const QUrl& page, QObject* state) {
                m_pushed.append({ page, state });
            });
        PlayerOpener::Options po;
        po.root = m_root.get();
        po.createEngine = [] { return std::unique_ptr<PlayerEngine>(); };
        m_player = std::make_unique<PlayerOpener>(po);
    }

    // The first show sends one stored load to the controller; later shows
    // (back from another page) send nothing.
    void firstShowSendsOneLoad()
    {
        StartPageState st(m_content.get(), m_player.get());
        QCOMPARE(loads(), 0);
        st.shown();
        QCOMPARE(loads(), 1);
        st.shown();
        st.shown();
        QCOMPARE(loads(), 1);
        // Focus goes to the first button once it is on screen.
        QVERIFY(!st.playNode()->hasFocus());
        Buttons buttons(st);
        QTRY_VERIFY(st.playNode()->hasPrimaryFocus());
        QVERIFY(buttons.play.hasActiveFocus());
    }

    // Each state of the controller as the page shows it.
    void statesAsShown()
    {
        StartPageState st(m_content.get(), m_player.get());
        st.shown();
        QCOMPARE(st.content()->kind(), QStringLiteral("initial"));
        QCOMPARE(st.statusText(), vexo::tr(u"hide.noContent"));
        QVERIFY(!st.canPlay());

        QSignalSpy changed(&st, &StartPageState::changed);
        m_controller->show(ContentLoading {});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(st.content()->kind(), QStringLiteral("loading"));
        QCOMPARE(st.statusText(), QStringLiteral("Loading content..."));
        QVERIFY(st.counts().isEmpty());
        QVERIFY(!st.canPlay());
        QVERIFY(!st.canRetry());

        // Counts by kind over all items; the play list is the visible one.
        const ItemVector all { item("1", "live", "News"), item("2", "live", "Sport"),
            item("3", "movie", "Films"), item("4", "series", "Shows"), item("5", "movie", "Films"),
            item("6", "series_episode", "Shows") };
        m_controller->show(
            loaded(QStringLiteral("My <b>list</b>"), listOf(all), listOf({ all[0], all[1] }), 4));
        QCOMPARE(st.content()->kind(), QStringLiteral("loaded"));
        QCOMPARE(st.statusText(), QStringLiteral("My <b>list</b>"));
        QVERIFY(st.canPlay());
        const QVariantList counts = st.counts();
        QCOMPARE(counts.size(), 4);
        const QStringList labels { "Live TV", "Movies", "Series", "Categories" };
        const QList<int> numbers { 2, 2, 1, 4 };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(counts[i].toMap().value("label").toString(), labels[i]);
            QCOMPARE(counts[i].toMap().value("count").toInt(), numbers[i]);
        }

        // Loaded with nothing to show: the play button stays off.
        m_controller->show(loaded(QStringLiteral("L"), listOf(all), listOf({}), 4));
        QVERIFY(!st.canPlay());
        m_controller->show(loaded(QStringLiteral("L"), listOf(all), nullptr, 4));
        QVERIFY(!st.canPlay());
    }

    // An error shows its translated text and offers retry, which sends the
    // load again; retry does nothing in the other states.
    void errorOffersRetry_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "err.playlist"
                             << "This playlist link is not working.";
        QTest::newRow("key with its code")
            << "err.http:503"
            << "The server rejected the request (HTTP 503). The link may be wrong or expired.";
        QTest::newRow("plain text") << "The server did not return a valid M3U playlist.\n\nResponse starts "
                                       "with:\n<html>"
                                    << "The server did not return a valid M3U playlist.\n\nResponse starts "
                                       "with:\n<html>";
    }
    void errorOffersRetry()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        StartPageState st(m_content.get(), m_player.get());
        Buttons buttons(st);
        QVERIFY(QTest::qWaitForWindowActive(&buttons.window));
        st.shown();
        QCOMPARE(loads(), 1);
        st.retry();
        QCOMPARE(loads(), 1);
        m_controller->show(ContentError { message });
        QCOMPARE(st.content()->kind(), QStringLiteral("error"));
        QCOMPARE(st.statusText(), shown);
        QVERIFY(st.canRetry());
        QCOMPARE(st.retryLabel(), QStringLiteral("Retry"));
        st.retryNode()->requestFocus();
        st.retry();
        QCOMPARE(loads(), 2);
        // The retry button goes with the error: focus moves to the page's first button.
        QVERIFY(st.playNode()->hasPrimaryFocus());
        m_controller->show(ContentLoading {});
        st.retry();
        QCOMPARE(loads(), 2);
    }

    // Play asks the page stack for the player page over the visible items at
    // index 0, only while something is loaded.
    void playOpensThePlayer()
    {
        StartPageState st(m_content.get(), m_player.get());
        st.shown();
        st.play();
        QVERIFY(m_pushed.isEmpty());
        const ItemList visible = listOf({ item("a", "live", "News"), item("b", "live", "News") });
        m_controller->show(loaded(QStringLiteral("L"), visible, visible, 1));
        st.play();
        QCOMPARE(m_pushed.size(), 1);
        QCOMPARE(m_pushed[0].first, PlayerScreen::pageUrl());
        auto* visit = qobject_cast<PlayerScreenState*>(m_pushed[0].second);
        QVERIFY(visit);
        QCOMPARE(m_player->current(), visit);
        QCOMPARE(visit->items(), visible);
        QCOMPARE(visit->currentIndex(), 0);
        QVERIFY(st.playerError().isEmpty());
        m_player->close();
    }

    // A play nothing can show says why, translated, until a play succeeds.
    void refusedPlayIsShown()
    {
        const ItemList visible = listOf({ item("a", "live", "News") });
        m_controller->show(loaded(QStringLiteral("L"), visible, visible, 1));
        StartPageState st(m_content.get(), m_player.get());
        st.shown();
        QObject::disconnect(m_root.get(), &RootState::pushRequested, m_root.get(), nullptr);
        st.play();
        QVERIFY(!m_player->current());
        QCOMPARE(st.playerError(), trIn(u"en", u"player.failed"));
        chooseLanguage(QStringLiteral("ar"));
        QCOMPARE(st.playerError(), trIn(u"ar", u"player.failed"));
        chooseLanguage(QStringLiteral("en"));

        connect(m_root.get(), &RootState::pushRequested, m_root.get(), [] {});
        QSignalSpy changed(&st, &StartPageState::changed);
        st.play();
        QVERIFY(m_player->current());
        QVERIFY(st.playerError().isEmpty());
        QCOMPARE(changed.size(), 1);
        m_player->close();
    }

    // The texts follow a language change in place.
    void textsFollowTheLanguage()
    {
        StartPageState st(m_content.get(), m_player.get());
        st.shown();
        m_controller->show(ContentLoading {});
        QSignalSpy changed(&st, &StartPageState::changed);
        chooseLanguage(QStringLiteral("ar"));
        QVERIFY(changed.size() >= 1);
        QCOMPARE(st.statusText(), trIn(u"ar", u"common.loading"));
        QCOMPARE(st.playLabel(), trIn(u"ar", u"dash.watchNow"));
        QCOMPARE(st.languageLabel(), trIn(u"ar", u"settings.language"));
        QCOMPARE(st.notice(), trIn(u"ar", u"add.comingSoon"));
        QVERIFY(st.statusText() != trIn(u"en", u"common.loading"));
        chooseLanguage(QStringLiteral("en"));
        QCOMPARE(st.statusText(), QStringLiteral("Loading content..."));
    }

    // The page's QML loads on its own over the application's catalogue and
    // player; until it is shown it sends nothing and shows nothing loaded.
    void pageLoadsOverTheApplicationsCatalogue()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&engine, StartPageState::pageUrl());
        QScopedPointer<QObject> o(c.create());
        QVERIFY2(o, qPrintable(c.errorString()));
        auto* st = o->property("pageState").value<StartPageState*>();
        QVERIFY(st);
        QCOMPARE(st->content(), ContentStateAdapter::instance());
        QCOMPARE(st->title(), QStringLiteral("VEXO Player Pro"));
        QCOMPARE(st->content()->kind(), QStringLiteral("initial"));
        QVERIFY(!st->canPlay());
        QCOMPARE(st->statusText(), vexo::tr(u"hide.noContent"));
        QVERIFY(std::holds_alternative<ContentInitial>(ContentController::instance().state()));
    }
};

QTEST_MAIN(StartPageStateTest)
#include "tst_start_page_state.moc"
