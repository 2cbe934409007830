// The home screen's pure rules: the back decision, the geometric tests of
// the content key handler, the reading-order pick, the keyword and hidden
// category filters, and the plain input of the country vote.
#include "home/country_vote.h"
#include "home/home_logic.h"

#include <QtTest>

using namespace vexo;

namespace {

// Checks plain functions against values worked out by hand, with no window or stored data. Most
// tests come in pairs: a slot ending in _data fills a table and the slot of the same name runs
// once for each row. The helpers here build items and category maps and read the names back for
// the filter and vote tests. This one fills the id, logo and category id as well, so that a test
// can see when a function leaves them out.
ContentItem item(const QString& name, const QString& category, const QString& type = QStringLiteral("live"))
{
    ContentItem i;
    i.id = name + QStringLiteral("-id");
    i.name = name;
    // The name is put in unescaped, so "Chan 0" gives a link with a space in it, and the vote test
    // expects exactly that text back.
    i.streamUrl = QStringLiteral("http://example.test/") + name;
    i.logoUrl = QStringLiteral("http://example.test/logo.png");
    i.category = category;
    i.categoryId = QStringLiteral("7");
    i.type = type;
    return i;
}

// Builds a map from names and item counts: { "B", 2 } becomes category B with the items B0 and B1.
// Entries keep the order given, and a repeated name would give two entries. A count of 0 gives a
// category without items.
CategoryMap mapOf(std::initializer_list<std::pair<QString, int>> categories)
{
    ItemsByCategory out;
    for (const auto& [name, n] : categories) {
        std::vector<ContentItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back(item(name + QString::number(i), name));
        out.emplace_back(name, std::move(items));
    }
    // Shared and constant, so a filter can hand back the very same map, which the hidden-category
    // test checks by pointer.
    return std::make_shared<const ItemsByCategory>(std::move(out));
}

// Lists the names in map order, so comparing the result checks the order too. The map is
// dereferenced without a check and must not be null; an empty one gives an empty list.
QStringList namesOf(const CategoryMap& map)
{
    QStringList names;
    for (const auto& entry : *map)
        names << entry.first;
    return names;
}

} // namespace

class HomeLogicTest : public QObject {
    Q_OBJECT
private slots:
    // The rows with several fields set show which rule wins: the inner level of the favourites,
    // then the search, then the category, then the country, then the section itself.
    void backDecision_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("depth");
        // The enum travels as an int and is cast back in the test, so the table needs no column of
        // its own type.
        QTest::addColumn<int>("expected");
        const QString none;
        // The search text is set here as well, so the row also shows that an inner favourites
        // level comes before clearing the search.
        QTest::newRow("favourites inner level") << 6 << "x" << none << none << 1 << int(HomeBack::notOurs);
        QTest::newRow("favourites root") << 6 << none << none << none << 0 << int(HomeBack::toDashboard);
        // Search, country and category are all set, and the search is cleared first. The next two
        // rows take one level away each time.
        QTest::newRow("search before category") << 3 << "x"
                                                << "FR"
                                                << "FR Movies" << 0 << int(HomeBack::clearSearch);
        QTest::newRow("category") << 3 << none << "FR"
                                  << "FR Movies" << 0 << int(HomeBack::toCategories);
        QTest::newRow("country") << 3 << none << "FR" << none << 0 << int(HomeBack::toCountries);
        QTest::newRow("section root") << 3 << none << none << none << 0 << int(HomeBack::toDashboard);
        // Section 42 is treated like any section other than 0: back leads to the dashboard and
        // does not leave the app.
        QTest::newRow("out of range") << 42 << none << none << none << 0 << int(HomeBack::toDashboard);
        QTest::newRow("dashboard search") << 0 << "a" << none << none << 0 << int(HomeBack::clearSearch);
        QTest::newRow("dashboard root") << 0 << none << none << none << 0 << int(HomeBack::leaveApp);
        // Depth only counts on the favourites page.
        QTest::newRow("depth elsewhere") << 0 << none << none << none << 2 << int(HomeBack::leaveApp);
    }
    void backDecision()
    {
        QFETCH(int, section);
        QFETCH(QString, search);
        QFETCH(QString, country);
        QFETCH(QString, category);
        QFETCH(int, depth);
        QFETCH(int, expected);
        HomeBrowsing state;
        state.sectionIndex = section;
        state.searchText = search;
        // An empty table cell leaves the optional unset, which means that nothing is open; storing
        // an empty string would be a different state.
        if (!country.isEmpty())
            state.openCountry = country;
        if (!category.isEmpty())
            state.openCategory = category;
        state.favoritesDepth = depth;
        // Compared by name, so a failure prints the decisions as words and not as numbers.
        QCOMPARE(homeBackName(homeBackDecision(state)), homeBackName(HomeBack(expected)));
    }

    // Fixes the numbers and the printed form of the values. A value put in between the first and
    // the last would move notOurs away from 5.
    void backValuesInDeclarationOrder()
    {
        QCOMPARE(int(HomeBack::leaveApp), 0);
        QCOMPARE(int(HomeBack::notOurs), 5);
        QCOMPARE(homeBackName(HomeBack::toCountries), QStringLiteral("HomeBack.toCountries"));
    }

    // A candidate counts in a direction when its centre reaches the focused rectangle's edge on
    // that side; overlapping does not rule it out.
    void focusTargets_data()
    {
        QTest::addColumn<QRectF>("candidate");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("left");
        // Focused: (0,0)-(100,100).
        QTest::newRow("below, centre on the edge")
            << QRectF(0, 100, 100, 100) << true << false << false << false;
        // Top 49 plus half the height of 100 puts the centre at 99, short of the bottom edge at
        // 100, although the rectangle reaches down to 149.
        QTest::newRow("centre 1 px short of the edge")
            << QRectF(0, 49, 100, 100) << false << false << false << false;
        QTest::newRow("above") << QRectF(0, -100, 100, 100) << false << true << false << false;
        QTest::newRow("right") << QRectF(150, 0, 100, 100) << false << false << true << false;
        QTest::newRow("left") << QRectF(-100, 0, 100, 100) << false << false << false << true;
        // The focused rectangle can itself be among the candidates and must not count as its own
        // target.
        QTest::newRow("equal to the focused") << QRectF(0, 0, 100, 100) << false << false << false << false;
        // It lies well below, at 300, but has no width, and empty rectangles are passed over.
        QTest::newRow("empty") << QRectF(0, 300, 0, 100) << false << false << false << false;
        // Overlapping but not equal counts (a wrapping card).
        QTest::newRow("overlapping, lower") << QRectF(0, 90, 100, 200) << true << false << false << false;
    }
    // Each row is asked in all four directions, so a candidate that counts in one must also be
    // refused in the others. The last argument picks down or right when true, up or left when
    // false.
    void focusTargets()
    {
        QFETCH(QRectF, candidate);
        QFETCH(bool, down);
        QFETCH(bool, up);
        QFETCH(bool, right);
        QFETCH(bool, left);
        const QRectF focused(0, 0, 100, 100);
        QCOMPARE(hasFocusTargetVertically(focused, { candidate }, true), down);
        QCOMPARE(hasFocusTargetVertically(focused, { candidate }, false), up);
        QCOMPARE(hasFocusTargetHorizontally(focused, { candidate }, true), right);
        QCOMPARE(hasFocusTargetHorizontally(focused, { candidate }, false), left);
    }

    void readingOrder_data()
    {
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("expected");
        // Tops of 100 and 108 count as one row, so the smaller x of 10 wins and the answer is
        // index 1. One pixel more, in the next row, makes it a lower row and the answer 0.
        QTest::newRow("8 px is one row, start-most wins")
            << QList<QRectF> { { 300, 100, 50, 50 }, { 10, 108, 50, 50 } } << false << 1;
        QTest::newRow("9 px lower is the next row")
            << QList<QRectF> { { 300, 100, 50, 50 }, { 10, 109, 50, 50 } } << false << 0;
        QTest::newRow("higher row wins")
            << QList<QRectF> { { 10, 200, 50, 50 }, { 300, 100, 50, 50 } } << false << 1;
        // The tops differ by 4, so this is one row; the right edges are 60 and 350, and the larger
        // one comes first when reading from the right.
        QTest::newRow("right to left: largest right edge")
            << QList<QRectF> { { 10, 100, 50, 50 }, { 300, 104, 50, 50 } } << true << 1;
        QTest::newRow("tie: the earlier")
            << QList<QRectF> { { 10, 100, 50, 50 }, { 10, 100, 50, 50 } } << false << 0;
        // At (0, 0) it would win on position, but it has no width.
        QTest::newRow("empty skipped")
            << QList<QRectF> { { 0, 0, 0, 50 }, { 10, 100, 50, 50 } } << false << 1;
        // With nothing left to choose from, the answer is -1 and not an index.
        QTest::newRow("all empty") << QList<QRectF> { { 0, 0, 0, 0 } } << false << -1;
        // The tolerance is measured against the best so far: 100, 106, 112.
        QTest::newRow("tolerance against the best")
            << QList<QRectF> { { 300, 100, 50, 50 }, { 200, 106, 50, 50 }, { 10, 112, 50, 50 } } << false
            << 2;
    }
    // In the row with three rectangles, 106 is within 8 of 100 and further left, so it becomes the
    // best; 112 is then within 8 of 106 and wins, although it lies 12 below the first.
    void readingOrder()
    {
        QFETCH(QList<QRectF>, rects);
        QFETCH(bool, rtl);
        QFETCH(int, expected);
        QCOMPARE(firstInReadingOrder(rects, rtl), expected);
    }

    // The content key handler's test of piece two: overlapping candidates
    // (a wrapping card) never count, unlike the shell's own test above.
    void candidateInDirection_data()
    {
        QTest::addColumn<QRectF>("candidate");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("expected");
        QTest::newRow("below") << QRectF(0, 100, 100, 100) << int(HomeDirection::down) << true;
        // The same rectangle counts as a target in the table of focusTargets. Here its top of 90
        // lies above the focused bottom edge of 100, so it is refused.
        QTest::newRow("overlapping below") << QRectF(0, 90, 100, 200) << int(HomeDirection::down) << false;
        QTest::newRow("above") << QRectF(0, -120, 100, 100) << int(HomeDirection::up) << true;
        // Touching is enough: the candidate's left edge of 100 equals the focused right edge.
        QTest::newRow("right, touching") << QRectF(100, 0, 100, 100) << int(HomeDirection::right) << true;
        QTest::newRow("left") << QRectF(-150, 0, 100, 100) << int(HomeDirection::left) << true;
        // The same rectangle as in the row before, so the refusal comes from the direction alone.
        QTest::newRow("right asked, lies left")
            << QRectF(-150, 0, 100, 100) << int(HomeDirection::right) << false;
        QTest::newRow("empty") << QRectF(0, 300, 100, 0) << int(HomeDirection::down) << false;
    }
    void candidateInDirection()
    {
        QFETCH(QRectF, candidate);
        QFETCH(int, direction);
        QFETCH(bool, expected);
        const QRectF focused(0, 0, 100, 100);
        QCOMPARE(hasCandidateInDirection(focused, { candidate }, HomeDirection(direction)), expected);
    }

    // The first argument is the current centre and the last one chooses larger or smaller centres.
    // The result is an index into the list, or -1.
    void nearestCentre()
    {
        // The list is unsorted on purpose for the checks below: 151 appears twice to make a tie,
        // and 50 and 49.5 differ by half a pixel to show that distances are not rounded.
        const QList<double> centres { 50, 151, 300, 151, 49.5 };
        QCOMPARE(nearestCentreAcross(150, centres, true), 2); // 151 is only 1 px away: 300
        QCOMPARE(nearestCentreAcross(100, centres, true), 1); // 151, the earlier of two
        QCOMPARE(nearestCentreAcross(100, centres, false), 0); // 50 before 49.5
        // The smallest centre is 49.5, so nothing lies before 40.
        QCOMPARE(nearestCentreAcross(40, centres, false), -1);
    }

    // A number gives a section, three exact words give a panel, and other text gives neither.
    void startScreen_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("panel");
        QTest::newRow("unset") << QString() << -1 << QString();
        QTest::newRow("3") << "3" << 3 << QString();
        // The number is taken as it is, with no check that such a section exists; the back
        // decision has a row for 42 as well.
        QTest::newRow("42") << "42" << 42 << QString();
        QTest::newRow("messages") << "messages" << -1 << "messages";
        QTest::newRow("notifications") << "notifications" << -1 << "notifications";
        QTest::newRow("account") << "account" << -1 << "account";
        // Capitals matter, and in the next row a leading space does too: the text is matched as it
        // stands.
        QTest::newRow("Account") << "Account" << -1 << QString();
        QTest::newRow(" account") << " account" << -1 << QString();
        QTest::newRow("other") << "settings" << -1 << QString();
    }
    void startScreen()
    {
        QFETCH(QString, value);
        QFETCH(int, section);
        QFETCH(QString, panel);
        const StartScreen s = parseStartScreen(value);
        // In the table -1 stands for no section, so the unset optional is turned into that value
        // for the comparison.
        QCOMPARE(s.section.value_or(-1), section);
        QCOMPARE(s.panel, panel);
    }

    // Each name is tried against both keyword lists. One name can match both, and neither result
    // depends on the other.
    void keywordFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sports");
        QTest::addColumn<bool>("kids");
        QTest::newRow("Sky Sports HD") << "Sky Sports HD" << true << false;
        QTest::newRow("Nick Jr") << "Nick Jr" << false << true;
        QTest::newRow("NBA TV") << "NBA TV" << true << false;
        // A keyword is found inside a longer word as well, so this name counts as a match.
        QTest::newRow("letters inside a word") << "Nickel Channel" << false << true;
        QTest::newRow("both") << "Kids Sports" << true << true;
        QTest::newRow("Arabic sports") << QString::fromUtf8("قنوات رياضة") << true << false;
        QTest::newRow("Arabic kids") << QString::fromUtf8("كرتون") << false << true;
        // Capitals around a small sharp s must not prevent the match.
        QTest::newRow("German sharp s") << QString::fromUtf8("FUßBALL live") << true << false;
        QTest::newRow("news") << "World News" << false << false;
    }
    void keywordFilter()
    {
        QFETCH(QString, name);
        QFETCH(bool, sports);
        QFETCH(bool, kids);
        // The tested name stands between two categories that match neither list, so a filter that
        // keeps too much shows up as extra names.
        const CategoryMap map
            = mapOf({ { QStringLiteral("Before"), 1 }, { name, 3 }, { QStringLiteral("After"), 1 } });
        const CategoryMap s = filterCategoriesByKeywords(map, sportsKeywords());
        const CategoryMap k = filterCategoriesByKeywords(map, kidsKeywords());
        // Without a match the result must be an empty map and not null, because namesOf
        // dereferences it.
        QCOMPARE(namesOf(s), sports ? QStringList { name } : QStringList {});
        QCOMPARE(namesOf(k), kids ? QStringList { name } : QStringList {});
        if (sports)
            QCOMPARE(s->front().second.size(), size_t(3)); // taken with all its items
        // Pins the length of both lists, so a keyword added or lost fails here even if none of the
        // names above depends on it.
        QCOMPARE(sportsKeywords().size(), 26);
        QCOMPARE(kidsKeywords().size(), 26);
    }

    void hiddenCategories()
    {
        const CategoryMap map
            = mapOf({ { QStringLiteral("A"), 1 }, { QStringLiteral("B"), 2 }, { QStringLiteral("C"), 1 } });
        // Nothing of the map hidden: the same map object.
        QCOMPARE(dropHiddenCategories(map, {}).get(), map.get());
        // A hidden name that the map does not contain changes nothing, so no copy is made either.
        QCOMPARE(dropHiddenCategories(map, { QStringLiteral("Z") }).get(), map.get());
        const CategoryMap dropped = dropHiddenCategories(map, { QStringLiteral("B") });
        // The remaining categories keep their order.
        QCOMPARE(namesOf(dropped), (QStringList { QStringLiteral("A"), QStringLiteral("C") }));
        QCOMPARE(namesOf(map).size(), 3); // the input is left alone
        // Hiding every category leaves an empty map, not a null one.
        QCOMPARE(namesOf(dropHiddenCategories(map, namesOf(map))), QStringList {});
    }

    // The vote input is a cut-down copy of the catalogue: fewer categories, a limited number of
    // items in each, and just a few fields of every item. The test starts from full items and
    // checks what is left.
    void plainInput()
    {
        ItemsByCategory cats;
        std::vector<ContentItem> big;
        // More than enough items to fill the limit, so the size expected below is
        // kVoteItemsPerCategory itself and not the number put in.
        for (int i = 0; i < 5000; ++i) {
            ContentItem it
                = item(QStringLiteral("Chan %1").arg(i), QStringLiteral("Misc"), QStringLiteral("movie"));
            // One text value, one number and one key that must not be passed on, to cover the
            // three ways a value can be treated.
            OrderedJson extra
                = { { "title", "Le titre" }, { "stream_display_name", 42 }, { "password", "secret" } };
            // The second item has nothing but the key that is dropped, so nothing remains to copy
            // for it.
            if (i == 1)
                extra = { { "password", "secret" } };
            it.extraData = std::make_shared<const OrderedJson>(extra);
            big.push_back(it);
        }
        // Three categories go in: one that needs a vote, and two that are passed over because of
        // their names.
        cats.emplace_back(QStringLiteral("Misc"), big);
        cats.emplace_back(QStringLiteral("XXX 18+"),
            std::vector<ContentItem> { item(QStringLiteral("a"), QStringLiteral("XXX 18+")) });
        cats.emplace_back(QStringLiteral("FR: Sports"),
            std::vector<ContentItem> { item(QStringLiteral("b"), QStringLiteral("FR: Sports")) });

        const PlainVoteInput input = plainVoteInput(cats);
        // Adult and country-named categories need no vote.
        QCOMPARE(input.size(), size_t(1));
        QCOMPARE(input[0].first, QStringLiteral("Misc"));
        QCOMPARE(input[0].second.size(), size_t(kVoteItemsPerCategory));
        // The first item is Chan 0, so this also shows that the items are taken from the front in
        // their order.
        const ContentItem& plain = input[0].second[0];
        QVERIFY(plain.id.isEmpty());
        // The source item was a movie; its type is not carried over.
        QCOMPARE(plain.type, QStringLiteral("live"));
        QVERIFY(!plain.logoUrl);
        QVERIFY(!plain.categoryId);
        QCOMPARE(plain.name, QStringLiteral("Chan 0"));
        QCOMPARE(plain.streamUrl, QStringLiteral("http://example.test/Chan 0"));
        QVERIFY(plain.extraData);
        // Two of the three keys remain, the password being left out.
        QCOMPARE(plain.extraData->size(), size_t(2));
        QCOMPARE(plain.extraData->at("title").get<std::string>(), std::string("Le titre"));
        // The number 42 arrives as the text "42": values are turned into strings on the way.
        QCOMPARE(plain.extraData->at("stream_display_name").get<std::string>(), std::string("42"));
        // With no key to keep, the pointer stays null and does not point to an empty object;
        // readers have to check it first.
        QVERIFY(!input[0].second[1].extraData); // none of the three keys

        // An empty catalogue is valid input for both steps and gives empty results.
        QCOMPARE(plainVoteInput({}).size(), size_t(0));
        QVERIFY(voteCountries({}).isEmpty());
    }
};

QTEST_MAIN(HomeLogicTest)
#include "tst_home_logic.moc"
