// The M3U parser over UTF-8 against its first form over UTF-16 (kept in
// m3u_parser_reference.cpp): the same items, field by field, on the corpus
// playlists and on generated ones, and the same parse whichever form of the
// text it is given.
#include "catalogue/content/m3u_parser.h"
#include "m3u_parser_reference.h"
#include "support/corpus.h"
#include "support/synthetic_playlists.h"

#include <QDir>
#include <QtTest>

using namespace vexo;

namespace {
constexpr qint64 kNow = 1767225600123;

QString describe(const ContentItem& it)
{
    return QStringLiteral(
        "id=%1 | name=%2 | url=%3 | logo=%4 | category=%5 | categoryId=%6 | type=%7 | extra=%8")
        .arg(it.id, it.name, it.streamUrl, it.logoUrl.value_or(QStringLiteral("<none>")), it.category,
            it.categoryId.value_or(QStringLiteral("<none>")), it.type, it.extraData ? u"yes"_qs : u"no"_qs);
}

// Fails at the first item that differs, naming both.
void compareItems(const ItemVector& got, const ItemVector& want)
{
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const QString g = describe(got[i]);
        const QString w = describe(want[i]);
        if (g != w)
            QFAIL(qPrintable(QStringLiteral("item %1 differs:\n   got: %2\n  want: %3").arg(i).arg(g, w)));
    }
    QCOMPARE(got.size(), want.size());
}
} // namespace

class M3uParserEquivalenceTest : public QObject {
    Q_OBJECT
private slots:
    void sameItemsAsTheFirstForm_data();
    void sameItemsAsTheFirstForm();
    void undecodableBytesReadAsReplaced();
    void itemTextsAreOrdinaryStrings();
};

void M3uParserEquivalenceTest::sameItemsAsTheFirstForm_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString dir = test::corpusDir() + QStringLiteral("/m3u");
    for (const QFileInfo& fi : QDir(dir).entryInfoList({ "*.m3u", "*.m3u8" }, QDir::Files))
        QTest::newRow(qPrintable(fi.fileName())) << test::readCorpus(QStringLiteral("m3u/") + fi.fileName());
    QTest::newRow("awkward cases") << test::awkwardPlaylist();
    QTest::newRow("panel list, 3000") << test::panelPlaylist(3000);
    for (unsigned seed : { 1u, 2u, 3u })
        QTest::newRow(qPrintable(QStringLiteral("attribute-heavy list, 3000, seed %1").arg(seed)))
            << test::attributeHeavyPlaylist(3000, seed);
    // Every line end of the awkward list as CRLF, and its entries twice in a
    // row (a second #EXTM3U in the middle).
    QByteArray crlf = test::awkwardPlaylist();
    crlf.replace("\r\n", "\n").replace("\n", "\r\n");
    QTest::newRow("awkward cases, CRLF") << crlf;
    QTest::newRow("awkward cases, twice") << test::awkwardPlaylist() + "\n" + test::awkwardPlaylist();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << QByteArray("#EXTM3U");
}

void M3uParserEquivalenceTest::sameItemsAsTheFirstForm()
{
    QFETCH(QByteArray, text);
    const QString utf16 = QString::fromUtf8(text);
    const ItemVector want = m3u_reference::parseM3u(utf16, kNow);
    compareItems(parseM3uUtf8(text, kNow), want);
    compareItems(parseM3u(utf16, kNow), want);
    if (!text.isEmpty())
        QVERIFY(!want.empty() || !text.contains("#EXTINF:"));
}

void M3uParserEquivalenceTest::undecodableBytesReadAsReplaced()
{
    const QByteArray text
        = "#EXTM3U\n#EXTINF:-1 group-title=\"Bad \xFF\xFE group\",Title \xC3 broken\nhttp://h/\x80x\n";
    const QString utf16 = QString::fromUtf8(text);
    compareItems(parseM3uUtf8(text, kNow), m3u_reference::parseM3u(utf16, kNow));
}

void M3uParserEquivalenceTest::itemTextsAreOrdinaryStrings()
{
    // The texts share large blocks; changing one must leave the others as
    // they were, and they must outlive the list they came from.
    QString name, url;
    {
        ItemVector items = parseM3uUtf8(test::panelPlaylist(50), kNow);
        QCOMPARE(items.size(), size_t(50));
        QCOMPARE(items[1].name, QStringLiteral("FR: Channel 1 HD"));
        name = items[1].name;
        url = items[1].streamUrl;
        items[0].name.append(QStringLiteral(" changed"));
        items[0].name[0] = u'X';
        items[2].streamUrl[0] = u'X';
        QCOMPARE(items[0].name, QStringLiteral("XR: Channel 0 HD changed"));
        QCOMPARE(items[1].name, QStringLiteral("FR: Channel 1 HD"));
        QCOMPARE(items[2].name, QStringLiteral("FR: Channel 2 HD"));
    }
    QCOMPARE(name, QStringLiteral("FR: Channel 1 HD"));
    QCOMPARE(url, QStringLiteral("http://panel.example.com:8080/user123/pass456/1.ts"));
    QCOMPARE(QString(reinterpret_cast<const QChar*>(name.utf16())), name); // NUL-terminated
    name.append(u'!');
    QCOMPARE(name, QStringLiteral("FR: Channel 1 HD!"));
    url.clear(); // name now holds its block alone: an append writes in place
    name.append(QStringLiteral(" and more"));
    QCOMPARE(name, QStringLiteral("FR: Channel 1 HD! and more"));
}

QTEST_GUILESS_MAIN(M3uParserEquivalenceTest)
#include "tst_m3u_parser_equivalence.moc"
