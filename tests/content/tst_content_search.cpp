// The search index on its own: the lower-case rule over name, category, id
// and extra values, the upper-case rule for short queries, and the keys it
// leaves out.
#include "catalogue/content/content_search.h"
#include "catalogue/content/content_states.h"

#include <QtTest>

using namespace vexo;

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
        QTest::newRow("no match across fields") << "arteinfo" << QStringList {};
        QTest::newRow("separator in query") << QString(QChar(1)) + "x" << QStringList {};
        QTest::newRow("empty") << "" << QStringList {};
    }
    void matches()
    {
        QFETCH(QString, q);
        QFETCH(QStringList, ids);
        ItemVector v(4);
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
        ContentSearchIndex index(makeItemList(std::move(v)));
        QStringList got;
        const ItemList found = index.search(q);
        for (const auto& it : *found)
            got << it.id;
        QCOMPARE(got, ids);
    }
};

QTEST_MAIN(ContentSearchTest)
#include "tst_content_search.moc"
