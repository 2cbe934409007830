// The dashboard's data from a catalogue and the recently watched list: the
// quick cards and their counts, the rails of at most 12 that open within
// the whole list of their kind, and the watch-now strip.
#include "home/tiles/dashboard_state.h"
#include "sample_items.h"

#include <QtTest>

using namespace vexo;
using test::makeItem;

namespace {
// Names end in a counter from 0, so an item's name tells its place in the list: live("News", 7)
// gives "ch News 0" to "ch News 6". The prefix lets a test make items that cannot be mistaken for
// catalogue ones.
ItemVector live(const QString& category, int n, const QString& prefix = QStringLiteral("ch"))
{
    ItemVector out;
    for (int i = 0; i < n; ++i)
        out.push_back(makeItem(
            QStringLiteral("%1 %2 %3").arg(prefix, category).arg(i), category, QStringLiteral("live")));
    return out;
}
// "Film 11" is the twelfth item, so a name in a signal shows which index was picked.
ItemVector films(int n)
{
    ItemVector out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            makeItem(QStringLiteral("Film %1").arg(i), QStringLiteral("Cinema"), QStringLiteral("movie")));
    return out;
}
// Joins key and count text for each card, so that one list comparison checks the order, the keys,
// the counts and that no extra card is there.
QStringList cardTitles(const DashboardState& d)
{
    QStringList out;
    for (const QuickCard& c : d.cards())
        out.append(c.titleKey + QLatin1Char('=') + c.countText);
    return out;
}
ItemVector join(std::initializer_list<ItemVector> parts)
{
    ItemVector out;
    for (const ItemVector& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

class DashboardStateTest : public QObject {
    Q_OBJECT
private slots:
    // 13 films is one more than a rail holds, so the card must count the whole kind (13+) while
    // the rail stops at 12. There is no live card here, yet sports and kids stay with 0+.
    void filmsOnly()
    {
        DashboardState d;
        d.setFollowApp(false);
        d.setCatalogue(makeItemList(films(13)));
        QVERIFY(d.hasItems());
        QCOMPARE(cardTitles(d), (QStringList { "sec.movies=13+", "sec.sports=0+", "sec.kids=0+" }));
        QCOMPARE(d.movieRail()->count(), 12);
        QCOMPARE(d.seriesRail()->count(), 0);
        QCOMPARE(d.liveRail()->count(), 0);
        QSignalSpy opened(&d, &DashboardState::openItemRequested);
        // Index 11 is the last one shown. The signal carries the item, the full list of 13 and the
        // index in that list, so a rail index has to mean the same place in both.
        d.activateRail(QStringLiteral("movie"), 11);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].value<ContentItem>().name, QStringLiteral("Film 11"));
        QCOMPARE(opened[0][1].value<ItemList>()->size(), size_t(13));
        QCOMPARE(opened[0][2].toInt(), 11);
        // Past the 12 shown, or another kind: nothing.
        d.activateRail(QStringLiteral("movie"), 12);
        d.activateRail(QStringLiteral("series"), 0);
        QCOMPARE(opened.size(), 1);
        // Quick cards open their sections in table order.
        QSignalSpy sections(&d, &DashboardState::sectionRequested);
        // Without a live card, indexes 0 and 2 are the movies and kids cards, which emit 2 and 5.
        // The hero emits 1. The signal carries the section's number, not the card's index.
        d.activateQuickCard(0);
        d.activateQuickCard(2);
        d.activateHero();
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections[0][0].toInt(), 2);
        QCOMPARE(sections[1][0].toInt(), 5);
        QCOMPARE(sections[2][0].toInt(), 1);
    }

    void emptyCatalogue()
    {
        DashboardState d;
        d.setFollowApp(false);
        d.setCatalogue(makeItemList({}));
        QVERIFY(!d.hasItems());
        QCOMPARE(d.watchNow()->count(), 0);
        QCOMPARE(d.movieRail()->count() + d.seriesRail()->count() + d.liveRail()->count(), 0);
        QSignalSpy opened(&d, &DashboardState::openItemRequested);
        // Index 0 is already out of range when the strip is empty, so nothing may be emitted.
        d.activateWatchNow(0);
        QCOMPARE(opened.size(), 0);
    }

    void counts_data()
    {
        QTest::addColumn<int>("sports");
        QTest::addColumn<int>("kids");
        QTest::addColumn<QString>("liveCount");
        // Sports is 5 + 3 = 8, kids is 4, and the live card counts every live item: 110 + 5 + 3 +
        // 2 + 4 = 124.
        QTest::newRow("mixed") << 8 << 4 << "124+";
    }
    void counts()
    {
        // 120 news channels, «Football Live» 5, «Sports HD» 3, «Soccer Max» 2
        // ("soccer" is a sports-section word but not a counting word), kids
        // 4 in «Cartoon Kids» (one category, counted once).
        const ItemVector catalogue = join({ live(QStringLiteral("News"), 110),
            live(QStringLiteral("Football Live"), 5), live(QStringLiteral("Sports HD"), 3),
            live(QStringLiteral("Soccer Max"), 2), live(QStringLiteral("Cartoon Kids"), 4) });
        DashboardState d;
        d.setFollowApp(false);
        d.setCatalogue(makeItemList(catalogue));
        QTEST(d.sportsCount(), "sports");
        QTEST(d.kidsCount(), "kids");
        // Fetched by hand because the expected text is built from it; QTEST above can only compare
        // with a column as it stands.
        QFETCH(QString, liveCount);
        QCOMPARE(cardTitles(d).first(), QStringLiteral("sec.liveTv=") + liveCount);
        // The same grouping with the word "soccer" passed in finds its 2 items, so the result
        // depends on the words given and not on the grouping.
        QCOMPARE(quickCount(*itemsByCategoryOf(itemsOfKind(makeItemList(catalogue), QStringLiteral("live"))),
                     { QStringLiteral("soccer") }),
            2);
    }

    // The cap of 12 applies to the rail alone; the card still shows the full 120.
    void hundredTwentyLive()
    {
        DashboardState d;
        d.setFollowApp(false);
        d.setCatalogue(makeItemList(live(QStringLiteral("News"), 120)));
        QCOMPARE(cardTitles(d).first(), QStringLiteral("sec.liveTv=120+"));
        QCOMPARE(d.liveRail()->count(), 12);
    }

    void recentlyWatchedFillsTheStrip()
    {
        DashboardState d;
        d.setFollowApp(false);
        d.setCatalogue(makeItemList(live(QStringLiteral("News"), 7)));
        // Without recent items: the first live items.
        QCOMPARE(d.watchNowShown()->size(), size_t(4));
        QCOMPARE(d.watchNowShown()->front().name, QStringLiteral("ch News 0"));
        // Six recent items that are not in the catalogue: the first 4 of them.
        d.setRecentlyWatched(live(QStringLiteral("Old"), 6, QStringLiteral("recent")));
        // The full recent list keeps all six items, while the shown list and the strip's model are
        // both cut to 4.
        QCOMPARE(d.watchNowItems()->size(), size_t(6));
        QCOMPARE(d.watchNowShown()->size(), size_t(4));
        QCOMPARE(d.watchNow()->count(), 4);
        QSignalSpy opened(&d, &DashboardState::openItemRequested);
        // Index 3 is the last one shown. Unlike a rail, the strip sends along only its 4 shown
        // items, so the index belongs to that short list.
        d.activateWatchNow(3);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].value<ContentItem>().name, QStringLiteral("recent Old 3"));
        QCOMPARE(opened[0][1].value<ItemList>()->size(), size_t(4));
        QCOMPARE(opened[0][2].toInt(), 3);
        // A fifth recent item exists but is not shown, so index 4 emits nothing.
        d.activateWatchNow(4);
        QCOMPARE(opened.size(), 1);
    }
};

// Runs without a GUI application. The test class is declared in this source file, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(DashboardStateTest)
#include "tst_dashboard_state.moc"
