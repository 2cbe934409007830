/*
 * Tests the path from loose items to country groups: items are grouped by category name, then a
 * category gets its country from its own name, from inferred codes handed in or from a vote over
 * its items, while adult and undecided ones go to groups of their own. Two helpers build the
 * items, with defaults that carry no country, so a vote rests on the text a test puts in. The
 * tests share no state and can run in any order.
 */
#include "catalogue/classify/category_classification.h"

#include <QtTest>

using namespace vexo;

namespace {

// Makes an item whose id and name are the same text. The default category and address must give no
// country: the last check on countryOfItem expects none for "Movie 1" with both defaults, and the
// vote tests count on it.
ContentItem item(const QString& name, const QString& category = u"Mixed"_qs, const QString& url = {},
    const char* extraJson = nullptr)
{
    ContentItem i;
    i.id = name;
    i.name = name;
    i.category = category;
    i.streamUrl = url.isEmpty() ? u"http://h.invalid/live/u/p/1.ts"_qs : url;
    i.type = u"live"_qs;
    if (extraJson)
        i.extraData = std::make_shared<const OrderedJson>(OrderedJson::parse(extraJson));
    return i;
}

// n items named after a country (France, Germany, ...) or not at all.
std::vector<ContentItem> voteItems(std::initializer_list<std::pair<const char*, int>> groups)
{
    std::vector<ContentItem> out;
    // The groups follow one another in the order given, and the number starts at 0 again for each,
    // so France given twice yields two items called "France 0" with the same id. A count of 0 adds
    // nothing.
    for (auto [name, count] : groups)
        for (int i = 0; i < count; ++i)
            out.push_back(item(QString::fromUtf8(name) + u' ' + QString::number(i)));
    return out;
}

} // namespace

class CategoryClassificationTest : public QObject {
    Q_OBJECT
private slots:
    void tableSizes()
    {
        QCOMPARE(adultPatterns().size(), 43);
        QCOMPARE(adultExceptions().size(), 12);
    }

    void adult_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adult");
        for (const char* n : { "XXX 18+", "+18", "For Adults", "Adultos", "FSK 18", "Sexy Hot", "Private TV",
                 "Erotik", "للكبار", "PORNO HD", "18 años", "Yetişkin", "YETİŞKİN", "Эротика", "Для взрослых",
                 "Adult 18\u00A0+" })
            QTest::newRow(n) << QString::fromUtf8(n) << true;
        // Names expected to pass, with one exception that the comparison at the end picks out:
        // "Mature Hub Swim" counts as adult although it holds "Swim". "Sussex" and "Essex TV" hold
        // "sex" only inside a word. The empty name gets the row name "empty".
        for (const char* n :
            { "Adult Swim", "Young Adults", "Sex Education", "Masters of Sex", "Sexo en Nueva York",
                "كرتون للكبار", "", "Sussex", "Essex TV", "Top 18", "Mature Hub Swim" })
            QTest::newRow(*n ? n : "empty") << QString::fromUtf8(n) << (QByteArray(n) == "Mature Hub Swim");
    }
    void adult()
    {
        QFETCH(QString, name);
        QFETCH(bool, adult);
        QCOMPARE(isAdultCategory(name), adult);
    }

    void groupItems()
    {
        // The second item has no category and lands under "Uncategorized". Groups stand in the
        // order their names first appear, B, Uncategorized, A, not in alphabetical order.
        const std::vector<ContentItem> items { item(u"a"_qs, u"B"_qs), item(u"b"_qs, QString()),
            item(u"c"_qs, u"A"_qs), item(u"d"_qs, u"B"_qs) };
        const ItemsByCategory g = groupItemsByCategory(items);
        QCOMPARE(g.size(), size_t(3));
        QCOMPARE(g[0].first, u"B"_qs);
        QCOMPARE(g[1].first, u"Uncategorized"_qs);
        QCOMPARE(g[2].first, u"A"_qs);
        QCOMPARE(g[0].second.size(), size_t(2));
        QCOMPARE(g[0].second[1].name, u"d"_qs);
    }

    // Over a shared list: where every category's items follow one another
    // the categories are runs of that list itself; otherwise of one copy in
    // the order of the categories, each category's items in list order.
    // Either way the runs keep their list alive.
    void groupItemsOfASharedList_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QStringList>("grouped"); // category:name, in run order
        QTest::newRow("runs") << QStringList { "B", "B", "", "A", "A" } << true
                              << QStringList { "B:0", "B:1", "Uncategorized:2", "A:3", "A:4" };
        QTest::newRow("mixed") << QStringList { "B", "A", "B", "", "A" } << false
                               << QStringList { "B:0", "B:2", "A:1", "A:4", "Uncategorized:3" };
        QTest::newRow("one category") << QStringList { "A", "A" } << true << QStringList { "A:0", "A:1" };
        QTest::newRow("none") << QStringList {} << true << QStringList {};
    }
    void groupItemsOfASharedList()
    {
        QFETCH(QStringList, categories);
        QFETCH(bool, inPlace);
        QFETCH(QStringList, grouped);
        std::vector<ContentItem> items;
        for (qsizetype i = 0; i < categories.size(); ++i)
            items.push_back(item(QString::number(i), categories[i]));
        ItemList list = std::make_shared<const ItemVector>(std::move(items));
        // The range is noted before the list is let go, to tell afterwards whether a run points
        // into the original list or into a copy.
        const ContentItem* const from = list->data();
        const ContentItem* const to = from + list->size();
        const ItemsByCategory g = groupItemsByCategory(list);
        list.reset(); // the runs hold it
        QStringList got;
        // With no categories this loop does not run, so the inPlace value of the "none" row is not
        // looked at.
        for (const auto& [name, run] : g) {
            QVERIFY(!run.empty());
            QCOMPARE(run.data() >= from && run.data() + run.size() <= to, inPlace);
            for (const ContentItem& it : run)
                got << name + u':' + it.name;
        }
        QCOMPARE(got, grouped);
    }

    void vote_data()
    {
        QTest::addColumn<int>("fr");
        QTest::addColumn<int>("de");
        QTest::addColumn<int>("none");
        QTest::addColumn<QString>("expected");
        // 3 of 10 is exactly 30 %, which is enough; 2 of 10 is 20 % and is not. A tie gives no
        // country even with half of the items on each side, and a single item can decide alone.
        QTest::newRow("3 FR 2 DE 5 none") << 3 << 2 << 5 << u"FR"_qs;
        QTest::newRow("tie 3 FR 3 DE") << 3 << 3 << 0 << QString();
        QTest::newRow("2 of 2") << 2 << 0 << 0 << u"FR"_qs;
        QTest::newRow("single") << 1 << 0 << 0 << u"FR"_qs;
        QTest::newRow("2 of 10") << 2 << 0 << 8 << QString();
        QTest::newRow("nothing") << 0 << 0 << 4 << QString();
    }
    void vote()
    {
        QFETCH(int, fr);
        QFETCH(int, de);
        QFETCH(int, none);
        QFETCH(QString, expected);
        const auto items = voteItems({ { "France", fr }, { "Deutschland", de }, { "Channel", none } });
        QCOMPARE(inferCountryByVote(items).value_or(QString()), expected);
    }

    void voteLooksAtTwoHundredItems()
    {
        // 59 FR among the first 200 (29.5 % < 30 %); later items would win it.
        auto items = voteItems({ { "France", 59 }, { "Channel", 141 }, { "France", 300 } });
        QCOMPARE(inferCountryByVote(items).value_or(QString()), QString());
        // 60 of 200 is exactly 30 % and wins; the 300 German items after them are not counted, or
        // DE would win by 300 to 60.
        items = voteItems({ { "France", 60 }, { "Channel", 140 }, { "Deutschland", 300 } });
        QCOMPARE(inferCountryByVote(items).value_or(QString()), u"FR"_qs);
    }

    void voteFromCategoryNameExtraAndUrl()
    {
        std::vector<ContentItem> items { item(u"x"_qs, u"FR: Films"_qs) };
        QCOMPARE(inferCountryByVote(items).value_or(QString()), u"FR"_qs);
        QCOMPARE(inferCountryByVote({}).value_or(QString()), QString());
        QCOMPARE(
            countryOfItem(item(u"Movie 1"_qs, u"c"_qs, {}, R"({"title": "Italia Uno"})")).value_or(QString()),
            u"IT"_qs);
        // A null name in the extra data is passed over and the title is read instead.
        QCOMPARE(countryOfItem(item(u"Movie 1"_qs, u"c"_qs, {}, R"({"name": null, "title": "Turkey"})"))
                     .value_or(QString()),
            u"TR"_qs);
        QCOMPARE(countryOfItem(item(u"Movie 1"_qs, u"c"_qs, u"http://h.invalid/MAROC/1.ts"_qs))
                     .value_or(QString()),
            u"MA"_qs);
        QCOMPARE(countryOfItem(item(u"Movie 1"_qs, u"c"_qs, u"http://h.invalid/movie/ger/1.mkv"_qs))
                     .value_or(QString()),
            u"DE"_qs);
        QCOMPARE(countryOfItem(item(u"Movie 1"_qs)).value_or(QString()), QString());
    }

    void groupByCountry()
    {
        // The three German categories stand here as b, A, a and must come out as A, a, b.
        ItemsByCategory cats {
            { u"FR: Sports"_qs, { item(u"a"_qs) } },
            { u"XXX 18+"_qs, { item(u"b"_qs) } },
            { u"b"_qs, voteItems({ { "Deutschland", 3 } }) },
            { u"A"_qs, voteItems({ { "Deutschland", 3 } }) },
            { u"a"_qs, voteItems({ { "Deutschland", 3 } }) },
            { u"Mixed"_qs, voteItems({ { "France", 3 } }) },
            { u"Nothing"_qs, voteItems({ { "Channel", 3 } }) },
        };
        const CountryGroups g = groupCategoriesByCountry(cats, nullptr);
        QCOMPARE(g.value(u"DE"_qs), (QStringList { u"A"_qs, u"a"_qs, u"b"_qs }));
        QCOMPARE(g.value(u"FR"_qs), (QStringList { u"FR: Sports"_qs, u"Mixed"_qs }));
        QCOMPARE(g.value(u"ADULT"_qs), (QStringList { u"XXX 18+"_qs }));
        QCOMPARE(g.value(u"OTHER"_qs), (QStringList { u"Nothing"_qs }));

        // Inferred codes replace the vote, also when they hold none.
        InferredCountryCodes inferred { { u"Mixed"_qs, std::nullopt }, { u"Nothing"_qs, u"IT"_qs } };
        // Mixed has three French items, yet its empty inferred code sends it to OTHER. Categories
        // absent from the inferred codes still get their country from name or vote, so DE keeps
        // its three.
        const CountryGroups h = groupCategoriesByCountry(cats, &inferred);
        QCOMPARE(h.value(u"OTHER"_qs), (QStringList { u"Mixed"_qs }));
        QCOMPARE(h.value(u"IT"_qs), (QStringList { u"Nothing"_qs }));
        QCOMPARE(h.value(u"FR"_qs), (QStringList { u"FR: Sports"_qs }));
        QCOMPARE(h.value(u"DE"_qs).size(), 3);
    }

    void sortKeys()
    {
        // OTHER comes first and ADULT last, outside the order by display name that holds between
        // them; that order puts FR before DE, unlike the codes themselves.
        QCOMPARE(
            sortedCountryGroupKeys(QStringList { u"OTHER"_qs, u"FR"_qs, u"ADULT"_qs, u"DE"_qs, u"EXYU"_qs }),
            (QStringList { u"OTHER"_qs, u"EXYU"_qs, u"FR"_qs, u"DE"_qs, u"ADULT"_qs }));
        // Same display name: the keys decide.
        QCOMPARE(sortedCountryGroupKeys(QStringList { u"UK"_qs, u"GB"_qs, u"AG"_qs, u"ZZ"_qs }),
            (QStringList { u"AG"_qs, u"GB"_qs, u"UK"_qs, u"ZZ"_qs }));
        QCOMPARE(compareCountryGroups(u"FR"_qs, u"FR"_qs), 0);
    }
};

QTEST_GUILESS_MAIN(CategoryClassificationTest)
#include "tst_category_classification.moc"
