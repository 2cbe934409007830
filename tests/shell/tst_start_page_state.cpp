// The start page's state over a stand-in content controller: what it sends,
// what it shows for each state, the error texts, retry, and the player.
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/shell/start_page_state.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;

namespace {

// The name and the stream address both derive from the id, so items with different ids differ in
// those fields as well.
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

// The vector is moved into shared, read-only storage; later copies of the list share it, so tests
// can compare lists by identity.
ItemList listOf(ItemVector items)
{
    return std::make_shared<const ItemVector>(std::move(items));
}

// Everything but the kind has a default, so a test names only what its state needs. Lists left out
// stay null, which is not the same as empty.
CatalogueSnapshot snapshot(CatalogueSnapshot::Kind kind, QString name = {}, ItemList all = {},
    ItemList visible = {}, int categories = 0, QString error = {})
{
    CatalogueSnapshot s;
    s.kind = kind;
    s.playlistName = std::move(name);
    s.allItems = std::move(all);
    s.visibleItems = std::move(visible);
    s.categoryCount = categories;
    s.errorMessage = std::move(error);
    return s;
}

// The page's three buttons as items in an offscreen window, bound to the
// state's nodes: focus is the window's.
struct Buttons {
    // Declared before the items, so the items are destroyed first. They are only visual children,
    // so the window does not delete them.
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
            // Links the node to a real item, so that a focus request on the node can become active
            // focus in the window.
            node->bindItem(item);
        }
        window.show();
        // Activation finishes later, so tests that need focus wait for it.
        window.requestActivate();
    }
};

} // namespace

class StartPageStateTest : public QObject {
    Q_OBJECT
    QObject m_controller;
    int m_loads = 0;
    CatalogueSnapshot m_snapshot;
    // The callback that the state under test handed over through the link; publish() calls it.
    std::function<void()> m_changed;
    std::optional<QString> m_storedLanguage;
    AppLanguage* m_language = nullptr;

    // The stand-in controller publishes a new state.
    void publish(CatalogueSnapshot s)
    {
        // Stored before the callback runs, because the state reads the snapshot back through the
        // link.
        m_snapshot = std::move(s);
        // Empty until a state has registered with the controller, so a test has to show its page
        // before it publishes.
        QVERIFY(m_changed);
        m_changed();
    }

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

private slots:
    void initTestCase()
    {
        // The system language is fixed to English, so the literal texts in these tests do not
        // depend on the machine.
        m_language = new AppLanguage(
            { [this] { return m_storedLanguage; },
                [this](const QString& code) -> QCoro::Task<void> {
                    m_storedLanguage = code;
                    co_return;
                } },
            [] {
                return SystemLocales { { QStringLiteral("en-US") }, QStringLiteral("en_US") };
            },
            this);
        AppLanguage::install(m_language);
        // The controller is a bare QObject: nothing is called on it, and its address is enough to
        // prove that the right one is passed along.
        RootState::instance()->setContentControllerFactory([this] { return &m_controller; });
        StartPageState::setCatalogueLink({ [this](QObject* c) {
                                              // A failed QCOMPARE returns without a value, which
                                              // is not allowed in a lambda that returns a
                                              // snapshot; the inner lambda gives it a void
                                              // function to return from.
                                              [&] { QCOMPARE(c, &m_controller); }();
                                              return m_snapshot;
                                          },
            [this](QObject*) { ++m_loads; },
            [this](QObject*, QObject*, std::function<void()> changed) { m_changed = std::move(changed); } });
    }

    // Runs before each test. Dropping the old callback matters because it belongs to a state that
    // was destroyed with the previous test.
    void init()
    {
        m_loads = 0;
        m_snapshot = {};
        m_changed = {};
        RootState::instance()->setPlayerHooks({});
    }

    // The first show sends one stored load to the root's controller; later
    // shows (back from another page) send nothing.
    void firstShowSendsOneLoad()
    {
        // Construction alone must not load anything.
        StartPageState st;
        QCOMPARE(m_loads, 0);
        st.shown();
        QCOMPARE(m_loads, 1);
        QCOMPARE(RootState::instance()->contentController(), &m_controller);
        // The lookup just above must return the existing controller, not build another.
        QCOMPARE(RootState::instance()->contentControllerConstructions(), 1);
        st.shown();
        st.shown();
        QCOMPARE(m_loads, 1);
        // Focus goes to the first button once it is on screen.
        QVERIFY(!st.playNode()->hasFocus());
        // The items are bound only now, after shown(), so the wish for focus has to outlast the
        // time in which the node has no item.
        Buttons buttons(st);
        QTRY_VERIFY(st.playNode()->hasPrimaryFocus());
        QVERIFY(buttons.play.hasActiveFocus());
    }

    // Each state of the controller as the page shows it.
    void statesAsShown()
    {
        StartPageState st;
        st.shown();
        QCOMPARE(st.kind(), QStringLiteral("initial"));
        QCOMPARE(st.statusText(), vexo::tr(u"hide.noContent"));
        QVERIFY(!st.canPlay());

        // Created after shown(), so it counts only the signal of the first publish.
        QSignalSpy changed(&st, &StartPageState::changed);
        publish(snapshot(CatalogueSnapshot::Kind::Loading));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(st.kind(), QStringLiteral("loading"));
        QCOMPARE(st.statusText(), QStringLiteral("Loading content..."));
        QVERIFY(st.counts().isEmpty());
        QVERIFY(!st.canPlay());
        QVERIFY(!st.canRetry());

        // Counts by kind over all items; the play list is the visible one.
        const ItemVector all { item("1", "live", "News"), item("2", "live", "Sport"),
            item("3", "movie", "Films"), item("4", "series", "Shows"), item("5", "movie", "Films"),
            item("6", "series_episode", "Shows") };
        // The name contains markup and must come back unchanged, neither stripped nor escaped.
        CatalogueSnapshot loaded = snapshot(CatalogueSnapshot::Kind::Loaded, QStringLiteral("My <b>list</b>"),
            listOf(all), listOf({ all[0], all[1] }), 4);
        publish(loaded);
        QCOMPARE(st.kind(), QStringLiteral("loaded"));
        QCOMPARE(st.statusText(), QStringLiteral("My <b>list</b>"));
        QVERIFY(st.canPlay());
        const QVariantList counts = st.counts();
        QCOMPARE(counts.size(), 4);
        const QStringList labels { "Live TV", "Movies", "Series", "Categories" };
        // Items 1 and 2 are live, 3 and 5 are movies and 4 is a series. Item 6 is an episode and
        // adds to none of them. The two visible items do not limit these numbers.
        const QList<int> numbers { 2, 2, 1, 4 };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(counts[i].toMap().value("label").toString(), labels[i]);
            QCOMPARE(counts[i].toMap().value("count").toInt(), numbers[i]);
        }

        // Loaded with nothing to show: the play button stays off.
        loaded.visibleItems = listOf({});
        publish(loaded);
        QVERIFY(!st.canPlay());
        // A null list has to count as empty, without being dereferenced.
        loaded.visibleItems = nullptr;
        publish(loaded);
        QVERIFY(!st.canPlay());
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "err.timeout"
                             << "The server did not respond in time. It may be down or too slow.";
        QTest::newRow("expired with date") << "err.subExpired:2026-01-31"
                                           << "Your subscription expired on 2026-01-31. The link no longer "
                                              "works — renew it with your provider or "
                                              "add a different one.";
        // The colon still marks an argument, even an empty one, so the text is found and just has
        // a gap where the date would go.
        QTest::newRow("expired, no date") << "err.subExpired:"
                                          << "Your subscription expired on . The link no longer works — "
                                             "renew it with your provider or add a "
                                             "different one.";
        // Only the first colon separates: the key is "err.subInactive" and the argument "Banned:
        // 1", with its own colon kept.
        QTest::newRow("argument with a colon")
            << "err.subInactive:Banned: 1"
            << "Your subscription is not active (status: Banned: 1). Contact your provider.";
        QTest::newRow("plain text") << "Server returned HTTP 500. Please check the URL."
                                    << "Server returned HTTP 500. Please check the URL.";
        // A key counts only at the start of the message, so this one passes through untouched.
        QTest::newRow("plain text with a colon") << "Response starts with: err.x"
                                                 << "Response starts with: err.x";
        // "error." is not the prefix "err.", although both begin with the same letters.
        QTest::newRow("not the family") << "error.timeout"
                                        << "error.timeout";
    }
    void errorTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(contentErrorText(message), shown);
    }

    // An error offers retry, which sends the load again; retry does nothing
    // in the other states.
    void errorOffersRetry()
    {
        StartPageState st;
        Buttons buttons(st);
        // Focus is checked without waiting further down, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(&buttons.window));
        st.shown();
        QCOMPARE(m_loads, 1);
        // Nothing has failed yet, so the count stays at the one load from shown().
        st.retry();
        QCOMPARE(m_loads, 1);
        // Only the kind and the message are set; the message is a key that the page turns into
        // text.
        publish(snapshot(CatalogueSnapshot::Kind::Error, {}, {}, {}, 0, QStringLiteral("err.playlist")));
        QCOMPARE(st.kind(), QStringLiteral("error"));
        QCOMPARE(st.statusText(), QStringLiteral("This playlist link is not working."));
        QVERIFY(st.canRetry());
        QCOMPARE(st.retryLabel(), QStringLiteral("Retry"));
        // Puts the focus where it would be when a user presses the button.
        st.retryNode()->requestFocus();
        st.retry();
        QCOMPARE(m_loads, 2);
        // The retry button goes with the error: focus moves to the page's first button.
        QVERIFY(st.playNode()->hasPrimaryFocus());
        publish(snapshot(CatalogueSnapshot::Kind::Loading));
        st.retry();
        QCOMPARE(m_loads, 2);
    }

    // Play opens the player on the visible items at index 0 through the root,
    // only while something is loaded; a refusal is shown.
    void playOpensThePlayer()
    {
        StartPageState st;
        st.shown();
        int opens = 0;
        ItemList seen;
        int seenIndex = -1;
        // The first hook opens the player. A null item together with a text in *error is how it
        // refuses.
        RootState::instance()->setPlayerHooks(
            { [&](ItemList items, int index, QString* error) -> QQuickItem* {
                 ++opens;
                 seen = items;
                 seenIndex = index;
                 *error = QStringLiteral("no window");
                 return nullptr;
             },
                {} });
        // Nothing is loaded yet, so the hook must not be reached.
        st.play();
        QCOMPARE(opens, 0);
        const ItemList visible = listOf({ item("a", "live", "News"), item("b", "live", "News") });
        publish(snapshot(CatalogueSnapshot::Kind::Loaded, QStringLiteral("L"), visible, visible, 1));
        st.play();
        QCOMPARE(opens, 1);
        // Compares the shared pointers: the player gets the very list that was published, not a
        // copy of it.
        QCOMPARE(seen, visible);
        QCOMPARE(seenIndex, 0);
        QCOMPARE(st.playerError(), QStringLiteral("no window"));
        // The hook refers to local variables of this test, so it is removed before they go.
        RootState::instance()->setPlayerHooks({});
    }

    // The texts follow a language change in place.
    void textsFollowTheLanguage()
    {
        StartPageState st;
        st.shown();
        publish(snapshot(CatalogueSnapshot::Kind::Loading));
        // Created after the publish, so any signal it counts comes from the language change.
        QSignalSpy changed(&st, &StartPageState::changed);
        chooseLanguage(QStringLiteral("ar"));
        // The exact number is left open; what matters is that the page is told to read its texts
        // again.
        QVERIFY(changed.size() >= 1);
        // trIn() names the language outright, so the expected text does not depend on the current
        // one.
        QCOMPARE(st.statusText(), trIn(u"ar", u"common.loading"));
        QCOMPARE(st.playLabel(), trIn(u"ar", u"dash.watchNow"));
        QCOMPARE(st.languageLabel(), trIn(u"ar", u"settings.language"));
        // If the Arabic text were the same as the English, the checks above would pass without any
        // change of language.
        QVERIFY(st.statusText() != trIn(u"en", u"common.loading"));
        // Checks the way back as well, and leaves English in place for whatever runs next.
        chooseLanguage(QStringLiteral("en"));
        QCOMPARE(st.statusText(), QStringLiteral("Loading content..."));
    }
};

QTEST_MAIN(StartPageStateTest)
#include "tst_start_page_state.moc"
