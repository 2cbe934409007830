// The search index on its own: the lower-case rule over name, category, id
// and extra values, the upper-case rule for short queries, and the keys it
// leaves out; and the result storage the index keeps and reuses.
#include "catalogue/content/content_search.h"
#include "catalogue/content/content_states.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>
#include <deque>

using namespace vexo;

namespace {

// A list big enough that dropped results are cleared in a worker: plain
// names, a few group words, and now and then a name whose upper-case form
// is longer ("ß" becomes "SS", which plain "Boss" holds too).
ItemList storeFixture()
{
    static const char* const kWords[] = { "News", "Sport", "Kids", "Music", "Movies", "Docs", "Boss" };
    static const char* const kGroups[] = { "UK", "FR: Sports", "DE", "Kinder", "Series" };
    ItemVector v(3000);
    for (int i = 0; i < int(v.size()); ++i) {
        ContentItem& it = v[size_t(i)];
        it.id = QString::number(i);
        it.name = QStringLiteral("Item %1 %2").arg(i).arg(QLatin1String(kWords[i % 7]));
        if (i % 97 == 0)
            it.name += QStringLiteral(" Straße");
        it.category = QLatin1String(kGroups[(i / 50) % 5]);
        it.type = i % 10 == 9 ? QStringLiteral("series") : QStringLiteral("live");
    }
    return makeItemList(std::move(v));
}

// The rule of the index in its plain form (no extra data in the fixture).
QStringList plainMatch(const ItemVector& items, const QString& q)
{
    QStringList ids;
    const QString uq = q.toUpper();
    for (const ContentItem& it : items) {
        bool hit = it.name.toLower().contains(q) || it.category.toLower().contains(q) || it.id.contains(q);
        if (!hit && q.size() <= 4)
            hit = it.name.toUpper().contains(uq) || it.category.toUpper().contains(uq);
        if (hit)
            ids << it.id;
    }
    return ids;
}

// The references held on a text's storage.
int refsOf(const QString& s)
{
    return const_cast<QString&>(s).data_ptr().d_ptr()->ref_.loadRelaxed();
}

QStringList idsOf(const ItemList& list)
{
    QStringList ids;
    for (const ContentItem& it : *list)
        ids << it.id;
    return ids;
}

} // namespace

class ContentSearchTest : public QObject {
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("name") << "arte" << QStringList { "2" };
        QTest::newRow("category") << "sport" << QStringList { "1", "3" };
        QTest::newRow("id") << "x-7" << QStringList { "x-7" };
        QTest::newRow("extra text") << "tt0111" << QStringList { "3" };
        QTest::newRow("extra number") << "4242" << QStringList { "3" };
        QTest::newRow("credentials skipped") << "secret" << QStringList {};
        QTest::newRow("server skipped") << "mytv" << QStringList {};
        QTest::newRow("upper rule, short") << "ss" << QStringList { "x-7" };
        QTest::newRow("upper rule, long") << "strasse" << QStringList {};
        // Queries outside ASCII whose upper-case form is ASCII: on a plain
        // ASCII item they hold where its name or category holds that form in
        // any case (not its id: "kilo" holds an "i").
        QTest::newRow("upper rule, sharp s") << "ß" << QStringList { "x-7" };
        QTest::newRow("upper rule, dotless i") << "ı" << QStringList { "2", "3" };
        QTest::newRow("upper rule, long s") << "ſ" << QStringList { "1", "3", "x-7" };
        QTest::newRow("no match across fields") << "arteinfo" << QStringList {};
        QTest::newRow("separator in query") << QString(QChar(1)) + "x" << QStringList {};
        QTest::newRow("empty") << "" << QStringList {};
    }
    void matches()
    {
        QFETCH(QString, q);
        QFETCH(QStringList, ids);
        ItemVector v(5);
        v[0].id = "1";
        v[0].name = "Eurosport";
        v[0].category = "Sports";
        v[0].type = "live";
        v[1].id = "2";
        v[1].name = "Arte";
        v[1].category = "Info";
        v[1].type = "live";
        v[2].id = "3";
        v[2].name = "Serie A";
        v[2].category = "Sports Series";
        v[2].type = "series";
        v[2].extraData = std::make_shared<const OrderedJson>(
            OrderedJson { { "series_id", 4242 }, { "imdb_id", "TT0111" },
                { "_server", "http://mytv.example" }, { "_password", "secret" }, { "n", nullptr } });
        v[3].id = "x-7";
        v[3].name = "Straße TV";
        v[3].category = "DE";
        v[3].type = "live";
        v[4].id = "kilo";
        v[4].name = "Zed";
        v[4].category = "Q";
        v[4].type = "live";
        ContentSearchIndex index(makeItemList(std::move(v)));
        QStringList got;
        const ItemList found = index.search(q);
        for (const auto& it : *found)
            got << it.id;
        QCOMPARE(got, ids);
    }

    // A result holds exactly one reference per text it copies, also when
    // thousands of items share one text, and gives them all back when it
    // goes; texts without storage of their own (empty, literals) stay so.
    void resultsHoldTheirTextsExactly_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<int>("hits");
        QTest::newRow("broad") << "group" << 4000;
        QTest::newRow("narrow") << "name 12" << 111; // 12, 120-129, 1200-1299
        QTest::newRow("upper-case rule") << "ss" << 1000;
    }
    void resultsHoldTheirTextsExactly()
    {
        QFETCH(QString, q);
        QFETCH(int, hits);
        const QString groups[] = { QString::fromLatin1("Group A"), QStringLiteral("Group B").toLower(),
            QString::fromUtf8("Stra\u00dfe") };
        const QString logo = QStringLiteral("http://logo.example/").append(u'x');
        ItemVector v(5000);
        for (int i = 0; i < 5000; ++i) {
            ContentItem& it = v[size_t(i)];
            it.id = QString::number(i);
            it.name = QStringLiteral("Name ") + QString::number(i);
            it.category = groups[i % 5 < 2 ? 0 : i % 5 < 4 ? 1 : 2];
            if (i % 2)
                it.logoUrl = logo;
            it.categoryId = QString();
            it.type = QStringLiteral("live");
        }
        const ItemList items = makeItemList(std::move(v));
        {
            ContentSearchIndex index(items);
            ItemList r = index.search(q);
            QCOMPARE(int(r->size()), hits);
            QVERIFY(r != items);
            for (const QString& g : groups) {
                int n = 1;
                for (const ItemList& list : { items, r })
                    for (const ContentItem& it : *list)
                        n += it.category.constData() == g.constData() ? 1 : 0;
                QCOMPARE(refsOf(g), n);
            }
            int withLogo = 1;
            for (const ItemList& list : { items, r })
                for (const ContentItem& it : *list)
                    withLogo += it.logoUrl && it.logoUrl->constData() == logo.constData() ? 1 : 0;
            QCOMPARE(refsOf(logo), withLogo);
            for (const ContentItem& it : *r) {
                QCOMPARE(refsOf(it.name), 2); // the list's and the result's
                QVERIFY(it.categoryId && it.categoryId->isEmpty());
            }
            r.reset();
            QThreadPool::globalInstance()->waitForDone(); // a big result is cleared in a worker
        }
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(refsOf(groups[0]), 1 + 2000);
        QCOMPARE(refsOf(groups[1]), 1 + 2000);
        QCOMPARE(refsOf(groups[2]), 1 + 1000);
        QCOMPARE(refsOf(logo), 1 + 2500);
        for (const ContentItem& it : *items)
            QCOMPARE(refsOf(it.name), 1);
    }

    // Results are written into vectors the index keeps: a held result never
    // changes while later queries reuse storage, a reused vector never shows
    // an older query's items (a narrow query after a broad one), the kept
    // storage stays bounded, and a result outlives its index.
    void keptStorageKeepsEveryResultItsOwn()
    {
        // Broad and narrow, all and none, and short ones where the
        // upper-case rule adds items the lower-case one does not find: "ss"
        // finds "Straße", and "ß" finds "Boss".
        const QStringList queries = { "item", "e", "news", "item 12", "ss", "sports", "s", "zzz", "1",
            "kinder", "ws", "straße", "item 2999", "docs", "99", "ß", "oß", "boss" };
        const ItemList items = storeFixture();
        struct Held {
            ItemList result;
            QStringList ids;
        };
        std::deque<Held> held;
        {
            ContentSearchIndex index(items);
            index.prepare();
            QRandomGenerator rng(15);
            for (int step = 0; step < 240; ++step) {
                const QString q = queries[int(rng.bounded(quint32(queries.size())))];
                const ItemList r = index.search(q);
                const QStringList ids = idsOf(r);
                QCOMPARE(ids, plainMatch(*items, q));
                if (q == u"item")
                    QCOMPARE(r, items); // every item: the list itself
                held.push_back({ r, ids });
                // Up to three results are held, as shown lists and lists on
                // their way; the others are dropped.
                while (held.size() > 1 + rng.bounded(3u))
                    held.pop_front();
                if (step % 20 == 19) {
                    // Everything dropped: the vectors come back (cleared in
                    // a worker) and the next queries write into them.
                    held.clear();
                    QTRY_VERIFY(index.keptResultBuffers() >= 1);
                }
                QVERIFY(index.keptResultBuffers() <= 2);
                for (const Held& h : held)
                    QCOMPARE(idsOf(h.result), h.ids);
            }
            held.push_back({ index.search(QStringLiteral("boss")), plainMatch(*items, "boss") });
        }
        // The index is gone; its last result still reads and is freed alone.
        QCOMPARE(idsOf(held.back().result), held.back().ids);
        held.clear();
    }
};

QTEST_MAIN(ContentSearchTest)
#include "tst_content_search.moc"
