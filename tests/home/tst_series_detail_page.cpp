// The series page over the real root view against the fake panel: seasons
// in the panel's order with the current episode focused, the page's time
// limit and the page's close ending the request, broken answers, the
// one-season fallback with the grid placed at the opened entry, the player
// opened on a season, the message of an episode without a link, and the
// page in Arabic.
#include "catalogue/xtream/xtream_client.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "home/player_opener.h"
#include "home/series_detail_page.h"
#include "platform/mpv_loader.h"
#include "player/mpv_video_item.h"
#include "support/drain_events.h"
#include "support/fake_panel.h"
#include "support/find_item.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::findItem;
using vexo::test::TestTimings;

namespace {

XtreamTimings shortPanelTimings()
{
    XtreamTimings t;
    t.connectTimeout = TestTimings::kLongLimit;
    t.receiveTimeout = TestTimings::kLongLimit;
    return t;
}

ItemList fallbackCategory(int n)
{
    ItemVector items;
    for (int i = 0; i < n; ++i) {
        ContentItem e;
        e.id = QString::number(100 + i);
        e.name = QStringLiteral("Show S01E%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        e.streamUrl = QStringLiteral("http://cdn.example/show/%1.mkv").arg(i);
        e.category = QStringLiteral("Series: Show");
        e.type = QStringLiteral("series");
        items.push_back(e);
    }
    ContentItem other;
    other.name = QStringLiteral("Elsewhere");
    other.streamUrl = QStringLiteral("http://cdn.example/other.mkv");
    other.category = QStringLiteral("Series: Other");
    items.insert(items.begin() + 3, other);
    return std::make_shared<const ItemVector>(std::move(items));
}

// A two-season answer with 30 episodes in the first season.
QByteArray longShow()
{
    OrderedJson episodes = OrderedJson::object();
    for (const auto& [season, count] : { std::pair { "1", 30 }, std::pair { "2", 6 } }) {
        OrderedJson list = OrderedJson::array();
        for (int i = 1; i <= count; ++i) {
            list.push_back({ { "id", std::string(season) + std::to_string(100 + i) }, { "episode_num", i },
                { "title", "Part " + std::to_string(i) }, { "container_extension", "mkv" } });
        }
        episodes[season] = list;
    }
    return QByteArray::fromStdString(
        OrderedJson({ { "info", OrderedJson::object() }, { "episodes", episodes } }).dump());
}

} // namespace

class SeriesDetailPageTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    QTemporaryDir m_pageDir;
    RootView* m_view = nullptr;
    AppLanguage* m_language = nullptr;
    test::FakePanel m_panel;
    ItemList m_series; // the panel's series rows
    std::unique_ptr<PlayerOpener> m_player;

    QQuickWindow* window() { return m_view->window(); }
    QObject* navigator() { return window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* item(const char* name) { return findItem(currentPage(), QString::fromLatin1(name)); }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

    SeriesDetailDeps deps(std::chrono::milliseconds limit = TestTimings::kLongLimit)
    {
        SeriesDetailDeps d;
        d.player = m_player.get();
        d.activePlaylist = [] { return std::optional<PlaylistEntry>(); };
        d.xtreamTimings = shortPanelTimings();
        d.timings.loadLimit = limit;
        return d;
    }

    const ContentItem& seriesRow(const QString& id)
    {
        for (const ContentItem& s : *m_series) {
            if (s.id == id)
                return s;
        }
        qFatal("no series row %s", qPrintable(id));
    }

    SeriesDetailPageState* open(
        const QString& seriesId, std::chrono::milliseconds limit = TestTimings::kLongLimit)
    {
        SeriesDetailPageState* state = SeriesDetailPage(seriesRow(seriesId), m_series).push(deps(limit));
        if (state && currentPage())
            QTest::qWaitFor(
                [&] { return currentPage()->property("screenState").value<QObject*>() == state; });
        return state;
    }

    void leavePage()
    {
        // A closed player visit's back keys go with its state, on a later turn.
        test::drainEvents();
        if (depth() > 1) {
            key(Qt::Key_Escape);
            QTRY_COMPARE(depth(), 1);
        }
        test::drainEvents();
    }

    QStringList seasonLabels(const SeriesDetailPageState* state)
    {
        QStringList out;
        for (const Season& s : state->seasonList())
            out.append(s.label);
        return out;
    }

private slots:
    void initTestCase()
    {
        usePlayerGraphicsApi();
        const MpvLoadResult mpv = loadMpvLibrary();
        QVERIFY2(mpv.api, qPrintable(mpv.error));
        m_language = test::installMemoryLanguage(this);
        QVERIFY(m_panel.listen());
        XtreamClient client(m_panel.server(), QStringLiteral("u"), QStringLiteral("p"));
        PanelResult<ItemVector> rows = QCoro::waitFor(client.getSeries());
        QVERIFY(rows.ok());
        m_series = std::make_shared<const ItemVector>(std::move(rows.value));

        // The players of these tests open no media: their visits fail at once.
        PlayerOpener::Options options;
        options.createEngine = [] { return std::unique_ptr<PlayerEngine>(); };
        m_player = std::make_unique<PlayerOpener>(std::move(options));

        QVERIFY(m_pageDir.isValid());
        const QString page = m_pageDir.filePath(QStringLiteral("BarePage.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nItem { objectName: \"barePage\" }\n");
        f.close();
        RootState::instance()->setHomePage(QUrl::fromLocalFile(page));
        m_view = new RootView(this);
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void init()
    {
        m_panel.resetKnobs();
        m_panel.clearRequests();
    }

    void cleanup()
    {
        m_player->close();
        leavePage();
    }

    void cleanupTestCase() { m_player.reset(); }

    // The panel's seasons in its order, the first selected, the current
    // episode's tile focused; Return on it opens the player on that season's
    // own list at that tile, and leaving the player comes back here.
    void seasonsFromThePanel()
    {
        SeriesDetailPageState* state = open(QStringLiteral("79"));
        QVERIFY(state);
        QCOMPARE(depth(), 2);
        QVERIFY(state->loading());
        QTRY_VERIFY(item("seriesLoading")->isVisible());
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->errorText(), QString());
        QCOMPARE(seasonLabels(state), (QStringList { "Season 2", "Season 1" }));
        QCOMPARE(state->selectedSeason(), QStringLiteral("Season 2"));
        QCOMPARE(state->summaryText(), QStringLiteral("2 seasons, 5 episodes"));
        QCOMPARE(m_panel.actions(), QStringList { "get_series_info" });
        QCOMPARE(m_panel.apiRequests().front().queryValue("series_id"), QByteArray("79"));

        QVERIFY(item("seriesEpisodes")->isVisible());
        QCOMPARE(item("seriesEpisodesHeader")->property("text").toString(), QStringLiteral("Season 2"));
        QCOMPARE(item("seriesEpisodeCount")->property("text").toString(), QStringLiteral("2"));
        QTRY_VERIFY(state->episodeNode()->hasFocus());
        QCOMPARE(state->episodeNode()->item(), item("episodeTile_0"));
        QCOMPARE(findItem(item("episodeTile_1"), QStringLiteral("episodeName"))->property("text").toString(),
            QStringLiteral("E3 - Reunion"));

        // Right to the second tile (once the grid is laid out), then
        // Return: the player gets the season's own list and the tile's index.
        QTRY_VERIFY(state->gridPlaced());
        key(Qt::Key_Right);
        QTRY_VERIFY(item("episodeTile_1")->hasActiveFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(m_player->current());
        PlayerScreenState* visit = m_player->current();
        QCOMPARE(visit->items(), state->selectedEpisodes());
        QCOMPARE(visit->currentIndex(), 1);
        QCOMPARE(visit->items()->at(1).streamUrl, m_panel.server() + QStringLiteral("/series/u/p/7923.mkv"));
        QCOMPARE(visit->items()->at(1).extraData->at("_tmdb_id"), OrderedJson("4321"));
        QCOMPARE(depth(), 3);
        m_player->close();
        QCOMPARE(depth(), 2);
        QCOMPARE(currentPage()->property("screenState").value<QObject*>(), state);
        QCOMPARE(m_panel.actions(), QStringList { "get_series_info" }); // nothing reloaded
    }

    // Another season: its episodes show, nothing is asked again, and the
    // grid keeps its place (as far as the new content allows). An episode
    // without a link says so in a message and opens nothing; OK gives the
    // focus back.
    void seasonsAndTheMessage()
    {
        m_panel.knob(QStringLiteral("get_series_info")).body = longShow();
        SeriesDetailPageState* state = open(QStringLiteral("79"));
        QTRY_VERIFY(state->showEpisodes());
        QCOMPARE(seasonLabels(state), (QStringList { "Season 1", "Season 2" }));
        auto* flick = qobject_cast<QQuickItem*>(item("episodeGridView"));
        QTRY_VERIFY(state->gridPlaced());
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        flick->setProperty("contentY", 300.0);
        state->selectSeason(1);
        QCOMPARE(state->selectedSeason(), QStringLiteral("Season 2"));
        QCOMPARE(state->episodeCount(), 6);
        const qreal room = qMax(0.0, flick->property("contentHeight").toReal() - flick->height());
        QTRY_COMPARE(flick->property("contentY").toReal(), qMin(300.0, room));
        QCOMPARE(state->episodeNode()->item(), item("episodeTile_0"));
        QCOMPARE(m_panel.count(QStringLiteral("get_series_info")), 1);

        m_panel.knob(QStringLiteral("get_series_info")).body.reset();
        leavePage();
        state = open(QStringLiteral("79"));
        QTRY_VERIFY(state->showEpisodes());
        state->selectSeason(1); // "Season 1": its third entry has no link
        QTRY_VERIFY(item("episodeTile_2"));
        item("episodeTile_2")->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_VERIFY(item("seriesMessage")->isVisible());
        QCOMPARE(state->message(), QStringLiteral("This episode has no valid link.\nE3 - Odd"));
        QVERIFY(!m_player->current());
        QTRY_VERIFY(state->messageNode()->hasFocus());
        // Arrows stay in the message.
        key(Qt::Key_Left);
        key(Qt::Key_Up);
        QVERIFY(state->messageNode()->hasFocus());
        key(Qt::Key_Return);
        QTRY_VERIFY(!item("seriesMessage")->isVisible());
        QTRY_VERIFY(item("episodeTile_2")->hasActiveFocus());
        QCOMPARE(depth(), 2);
    }

    // The page's limit runs out while the panel trickles its answer (never
    // idle long enough for the receive time-out): the request is ended, the
    // error carries no link, and a retry clears it and shows the spinner
    // before asking again.
    void timeLimitEndsTheRequest()
    {
        m_panel.knob(QStringLiteral("get_series_info")).trickleMs = int(TestTimings::kTick.count());
        SeriesDetailPageState* state = open(QStringLiteral("79"), TestTimings::kShortLimit);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), TestTimings::kWaitMs);
        const QString expected = trArgsIn(
            u"en", u"series.errorLoading", { { QStringLiteral("e"), trIn(u"en", u"err.timeout") } });
        QCOMPARE(state->errorText(), expected);
        QVERIFY(!state->errorText().contains(QStringLiteral("http")));
        QTRY_COMPARE(m_panel.http().openConnections(), 0);
        QVERIFY(item("seriesError")->isVisible());
        QCOMPARE(item("seriesErrorText")->property("text").toString(), expected);
        QTRY_VERIFY(state->retryNode()->hasFocus());

        m_panel.resetKnobs();
        key(Qt::Key_Return);
        QVERIFY(state->loading());
        QCOMPARE(state->errorText(), QString());
        QTRY_VERIFY(item("seriesLoading")->isVisible());
        QVERIFY(!item("seriesError")->isVisible());
        QTRY_VERIFY(state->showEpisodes());
        QCOMPARE(m_panel.count(QStringLiteral("get_series_info")), 2);
        QCOMPARE(seasonLabels(state), (QStringList { "Season 2", "Season 1" }));
        QTRY_VERIFY(state->episodeNode()->hasFocus());
    }

    // Leaving the page while the panel keeps the request waiting ends the
    // request and the state with the page.
    void closingThePageEndsTheRequest()
    {
        m_panel.knob(QStringLiteral("get_series_info")).stall = true;
        QPointer<SeriesDetailPageState> state = open(QStringLiteral("79"));
        QTRY_COMPARE(m_panel.http().openConnections(), 1);
        QVERIFY(state->loading());
        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(!state);
        QTRY_COMPARE(m_panel.http().openConnections(), 0);
        test::drainEvents();
    }

    // Answers the page cannot read give "no episodes" with a retry.
    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("knob");
        QTest::newRow("truncated JSON") << "truncated";
        QTest::newRow("an HTML page") << "nonJson";
        QTest::newRow("status 500") << "500";
        QTest::newRow("a list") << "emptyList";
        QTest::newRow("unknown series") << "unknown";
    }

    void brokenAnswers()
    {
        QFETCH(QString, knob);
        test::PanelKnob& k = m_panel.knob(QStringLiteral("get_series_info"));
        k.truncated = knob == u"truncated";
        k.nonJson = knob == u"nonJson";
        k.emptyList = knob == u"emptyList";
        k.status = knob == u"500" ? 500 : 200;
        SeriesDetailPageState* state = nullptr;
        if (knob == u"unknown") {
            ContentItem unknown = seriesRow(QStringLiteral("79"));
            auto extra = std::make_shared<OrderedJson>(*unknown.extraData);
            (*extra)["series_id"] = "404";
            unknown.extraData = extra;
            state = SeriesDetailPage(unknown, m_series).push(deps());
        } else {
            state = open(QStringLiteral("79"));
        }
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->errorText(), trIn(u"en", u"series.noEpisodes"));
        QVERIFY(state->seasonList().empty());
        QTRY_VERIFY(item("seriesRetry") && item("seriesRetry")->isVisible());
        QVERIFY(!item("seriesSeasons")->isVisible());
        QCOMPARE(item("seriesSummary")->isVisible(), false);
    }

    // Without panel data (an M3U series): the category as one season, the
    // opened entry's tile focused and the grid placed at its row.
    void fallbackSeasonAtTheOpenedEntry()
    {
        const ItemList siblings = fallbackCategory(30);
        const ContentItem opened = siblings->at(10); // the tenth of the category
        SeriesDetailPageState* state = SeriesDetailPage(opened, siblings).push(deps());
        QVERIFY(state);
        QVERIFY(!state->loading()); // nothing to ask
        QCOMPARE(seasonLabels(state), QStringList { "Season 1" });
        QCOMPARE(state->episodeCount(), 30);
        QCOMPARE(state->focusIndex(), 9);
        QCOMPARE(m_panel.apiRequests().size(), 0);
        QTRY_VERIFY(item("episodeTile_9") && item("episodeTile_9")->hasActiveFocus());
        auto* flick = qobject_cast<QQuickItem*>(item("episodeGridView"));
        QTRY_VERIFY(state->gridPlaced());
        const qreal expected = episodeGridOffset(9, flick->width());
        QVERIFY(expected > 0);
        QCOMPARE(flick->property("contentY").toReal(), expected);

        key(Qt::Key_Return);
        QTRY_VERIFY(m_player->current());
        QCOMPARE(m_player->current()->currentIndex(), 9);
        QCOMPARE(m_player->current()->items()->at(9).streamUrl, opened.streamUrl);
        m_player->close();
    }

    // In Arabic the columns change sides and the texts are Arabic.
    void arabicMirrorsThePage()
    {
        chooseLanguage(QStringLiteral("ar"));
        SeriesDetailPageState* state = open(QStringLiteral("79"));
        QTRY_VERIFY(state->showEpisodes());
        QCOMPARE(state->summaryText(),
            trArgsIn(u"ar", u"series.seasonsEpisodes",
                { { QStringLiteral("s"), QStringLiteral("2") },
                    { QStringLiteral("e"), QStringLiteral("5") } }));
        QQuickItem* page = currentPage();
        QQuickItem* leftColumn = item("seriesLeftColumn");
        QQuickItem* rightColumn = item("seriesRightColumn");
        QVERIFY(leftColumn->mapToItem(page, QPointF()).x() > page->width() / 2);
        QVERIFY(rightColumn->mapToItem(page, QPointF()).x() < leftColumn->mapToItem(page, QPointF()).x());
        // The first tile is at the reading start, the right.
        QTRY_VERIFY(state->gridPlaced());
        QVERIFY(item("episodeTile_0")->mapToItem(page, QPointF()).x()
            > item("episodeTile_1")->mapToItem(page, QPointF()).x());
        chooseLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(SeriesDetailPageTest)
#include "tst_series_detail_page.moc"
