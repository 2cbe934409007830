// The M3U parser over UTF-8 against its first form over UTF-16 (kept in
// m3u_parser_reference.cpp): the same items, field by field, on the corpus
// playlists and on generated ones, and the same parse whichever form of the
// text it is given.
#include "catalogue/content/m3u_download.h"
#include "catalogue/content/m3u_parser.h"
#include "catalogue/content/m3u_parser_paths.h"
#include "m3u_parser_reference.h"
#include "support/corpus.h"
#include "support/synthetic_playlists.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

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

// The ways a text is cut into pieces: the offsets where each piece ends.
using Cuts = std::vector<qsizetype>;
Cuts onePieceEvery(qsizetype n, qsizetype size)
{
    Cuts cuts;
    for (qsizetype at = size; at < n; at += size)
        cuts.push_back(at);
    return cuts;
}
Cuts randomCuts(qsizetype n, quint32 seed, int most)
{
    QRandomGenerator rng(seed);
    Cuts cuts;
    for (qsizetype at = 1 + rng.bounded(most); at < n; at += 1 + rng.bounded(most))
        cuts.push_back(at);
    return cuts;
}
// Calls feed with the pieces of text between the cuts, each in a copy of
// its own (so that nothing may point into an earlier one).
void feedPieces(const QByteArray& text, const Cuts& cuts, const std::function<void(QByteArrayView)>& feed)
{
    qsizetype from = 0;
    for (qsizetype to : cuts) {
        const QByteArray piece = text.mid(from, to - from);
        feed(piece);
        from = to;
    }
    feed(text.mid(from));
}

// announced: the size told before the pieces (negative: told unknown),
// none when nothing is told.
ItemVector streamParse(const QByteArray& text, const Cuts& cuts,
    std::optional<qint64> announced = std::nullopt, qint64 mostReserved = M3uStreamParser::kMostReservedBytes)
{
    M3uStreamParser parser(kNow, mostReserved);
    if (announced)
        parser.expectBytes(*announced);
    feedPieces(text, cuts, [&](QByteArrayView piece) { parser.feed(piece); });
    return parser.finish();
}

// Texts whose pieces meet at the awkward places: a sequence of two, three
// and four bytes, "#EXTM3U", CRLF, an #EXTGRP group that later entries
// share, an #EXTINF: line whose address comes in a later piece.
QByteArray awkwardBytes()
{
    return QByteArray(
        "\xEF\xBB\xBF \r\n#EXTM3U x-tvg-url=\"http://e/\"\r\n"
        "#EXTGRP:Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n"
        "#EXTINF:-1 tvg-id=\"\xD8\xA7\xD9\x84\",\xE2\x80\x83 Title \xF0\x9F\x93\xBA\xE2\x80\x83\r\n"
        "#EXTVLCOPT:http-user-agent=x\r\n\r\n"
        "http://h/\xC3\xA9/1.ts\r\n"
        "#EXTINF:-1,Second\nhttp://h/movie/2.mp4\n"
        "#EXTINF:-1 group-title=\"News\",Third\n\n\nhttp://h/3\n"
        "#EXTGRP:Other\n#EXTINF:-1,Fourth\nhttp://h/4");
}
// Entries glued from the pieces the attribute walk, the key tests, the path
// words and the decoding turn on: wanted keys and near misses ("xtvg-id",
// "my-logo", "group-titles", other case), `=` and `"` and `,` in and out of
// values, unclosed values, letters outside ASCII, path words in either case
// at every place around sixteen bytes, and padding that moves all of them
// across the sixteen- and sixty-four-byte steps. maxPad sets how long the
// lines get (up to many hundred bytes).
QByteArray generatedEntries(quint32 seed, int count, int maxPad)
{
    static const char* const kKeys[] = { "tvg-id", "tvg-logo", "logo", "group-title", "xtvg-id", "my-logo",
        "_logo", "group-titles", "1group-title", "TVG-ID", "tvg-name", "tvg-i", "d", "o", "e", "" };
    static const char* const kJoins[] = { "=\"", "=\"", "=\"", "=", "\"", " ", "", "=\"\"", ",", "==\"" };
    static const char* const kValues[] = { "", "a", "News", "x,y", "a=\"b", "Undefined", "Films VOD",
        "\xC3\x9Cn\xC3\xAF", "\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3\xD9\x84", "\xF0\x9F\x93\xBA tv",
        "http://logo.example.com/a/b/c/d/e/f/0123456789.png", "Series & Shows", "\xE4\xB8\xAD\xE5\xA4\xAE HD",
        "\xD8\xA3\xD9\x81\xD9\x84\xD8\xA7\xD9\x85", "CINEMA", "SeaSon" };
    static const char* const kTitles[] = { "Title", " Spaced ", "Movie night", "\xD0\xA0\xD0\xBE\xD1\x81 1",
        "a,b", "", "Caf\xC3\xA9 (1080p) [Geo-blocked]", "\xE3\x80\x80wide\xE3\x80\x80",
        "\xD8\xA7\xD9\x81\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9",
        "\xD9\x82\xD9\x86\xD8\xA7\xD8\xA9 \xD9\x81\xD9\x8A\xD9\x84\xD9\x85",
        "\xD8\xB3\xD9\x8A\xD9\x86\xD9\x85\xD8\xA7 1", "\xD8\xB3\xD9\x8A\xD9\x86",
        "\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD8\xAA", "\xD9\x85\xD8\xB3\xD9\x84",
        "News \xD9\x81", "VOD Films", "TV Show", "sho", "Cinem" };
    static const char* const kPaths[]
        = { "/movie/", "/Movie/", "/vod/", "/VOD", "/film/", "/series/", "/serie/", "/show/", "/SHOWS/",
              "/live/", "/v1/", "/smil:", "/s", "/m", "/", "x", "\xC3\xA9", "/index.m3u8", "?token=ab/cd" };
    QRandomGenerator rng(seed);
    const auto pick = [&](const auto& list) { return QByteArray(list[rng.bounded(int(std::size(list)))]); };
    const auto pad = [&](int most) { return QByteArray(rng.bounded(most + 1), 'p'); };
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i) {
        QByteArray line = "#EXTINF:-1" + pad(3);
        const int attributes = rng.bounded(12);
        for (int a = 0; a < attributes; ++a) {
            line += rng.bounded(4) ? " " : "";
            if (rng.bounded(3) == 0)
                line += pad(maxPad);
            line += pick(kKeys) + pick(kJoins) + pick(kValues);
            if (rng.bounded(8))
                line += '"';
        }
        if (rng.bounded(6))
            line += ',' + pick(kTitles);
        out += line + (rng.bounded(5) ? "\n" : "\r\n");
        if (rng.bounded(4) == 0)
            out += "#EXTVLCOPT:http-referrer=http://r/\n";
        // Addresses mostly begin with a visible ASCII byte; some with white
        // space or a letter outside ASCII, some run past 512 bytes.
        static const char* const kStarts[] = { "http://h", "http://h", "http://h", " http://h", "\xC3\xA9h" };
        QByteArray url = pick(kStarts) + pad(rng.bounded(8) == 0 ? 2 * maxPad : 20);
        for (int k = rng.bounded(6); k >= 0; --k)
            url += pad(17) + pick(kPaths);
        out += url + (rng.bounded(5) ? "\n" : "\r\n");
        // Lines that no entry reads, with path words right after an address.
        static const char* const kAfter[] = { "/vod/\n", "#/movie/ x\n", "/series/\r\n", "\n" };
        if (rng.bounded(5) == 0)
            out += pick(kAfter);
    }
    return out;
}

// Entries whose texts (id, logo, title, address) have every length up to
// 140 bytes, glued from ASCII, sequences of two, three and four bytes, white
// space outside ASCII and path words, so that each kind of sequence meets
// every place around the steps of 32 and 128 bytes, and addresses of every
// size that end in a letter outside ASCII or a path word. The last address
// ends the text with no line end after it.
QByteArray textsOfEveryLength(quint32 seed)
{
    static const char* const kPieces[] = { "a", "Z", "0", " ", "-", "\xD0\xB4", "\xD8\xB9\xD8\xB1",
        "\xC3\xA9", "\xE4\xB8\xAD", "\xE3\x80\x80", "\xE2\x80\x83", "\xF0\x9F\x93\xBA" };
    static const char* const kPathPieces[] = { "/", "x", "/movie/", "/VOD/", "/film/", "/series/", "/Serie/",
        "/show/", "/sh", "/mo", "/fi", "/se", "\xC3\xA9", "/v1/" };
    QRandomGenerator rng(seed);
    const auto text = [&](int bytes, const auto& pieces) {
        QByteArray t;
        while (t.size() < bytes)
            t += pieces[rng.bounded(int(std::size(pieces)))];
        return t;
    };
    QByteArray out = "#EXTM3U\n";
    for (int size = 0; size <= 140; ++size) {
        const int other = rng.bounded(141);
        out += "#EXTINF:-1 tvg-id=\"" + text(rng.bounded(2) ? size : other, kPieces) + "\" tvg-logo=\""
            + text(rng.bounded(2) ? other : size, kPieces) + "\"," + text(size, kPieces) + '\n';
        out += "http://h" + text(size, kPathPieces) + '\n';
        // Addresses of exactly this size that end in a letter outside
        // ASCII or a path word.
        for (const char* end : { "\xC3\xA9", "/show/", "/vod/", "/Movie/", "/s" }) {
            const int fill = size - 8 - int(std::strlen(end));
            if (fill >= 0)
                out += "#EXTINF:-1,T\nhttp://h" + QByteArray(fill, 'p') + end + '\n';
        }
    }
    out += "#EXTINF:-1 tvg-id=\"" + text(40, kPieces) + "\"," + text(60, kPieces) + "\nhttp://h"
        + text(100, kPathPieces);
    return out;
}

// Entries whose addresses are size bytes long, with a path word, a near
// miss of one or a letter outside ASCII at each place around the wide steps
// of the address scan (a pair of 32 bytes, then single ones: their ends at
// 64, 96 and 128), each
// followed by a line holding a path word and a title outside ASCII within
// the bytes a step reads past the address. The text ends with one more such
// address, after which lastEnd comes (nothing, a line end, or a few bytes
// of a last line): the scan meets the end of the text within its steps.
QByteArray addressesOfSize(int size, const QByteArray& lastEnd)
{
    static const char* const kWords[] = { "/movie/", "/Series/", "/show", "/mo", "/v1/", "\xC3\xA9" };
    QByteArray out = "#EXTM3U\n";
    const auto address = [&](int at, const char* word) {
        QByteArray a = "http://h";
        a += QByteArray(std::max(0, at - int(a.size())), 'p');
        a += word;
        a += QByteArray(std::max(0, size - int(a.size())), 'q');
        return a.left(size);
    };
    for (const char* word : kWords)
        for (int at : { 8, 30, 31, 32, 33, 60, 61, 62, 63, 64, 65, 94, 95, 96, 124, 125, 126, 127, 128, 129,
                 size - 8, size - int(std::strlen(word)) })
            if (at >= 8 && at < size)
                out += "#EXTINF:-1,T\xC3\xA9l\xC3\xA9\n" + address(at, word) + "\n#EXTVLCOPT:x/movie/\n";
    out += "#EXTINF:-1,Last\n" + address(size - 7, "/movie/") + lastEnd;
    return out;
}

} // namespace

class M3uParserEquivalenceTest : public QObject {
    Q_OBJECT
private slots:
    void sameItemsAsTheFirstForm_data();
    void sameItemsAsTheFirstForm();
    void generatedEntriesAgreeWithTheFirstForm_data();
    void generatedEntriesAgreeWithTheFirstForm();
    void undecodableBytesReadAsReplaced();
    void byteOrderMarkAtTheStart_data();
    void byteOrderMarkAtTheStart();
    void itemTextsAreOrdinaryStrings();
    void piecesGiveTheWholeTextParse_data();
    void piecesGiveTheWholeTextParse();
    void bigListInPieces_data();
    void bigListInPieces();
    void shortListsRegroupAsTheFirstForm();
    void shortTextsLookedAtToTheirLastByte_data();
    void shortTextsLookedAtToTheirLastByte();
    void longTextsLookedAtAcrossTheirSteps_data();
    void longTextsLookedAtAcrossTheirSteps();
    void groupsOfTheParseRegroupAsTheFirstForm_data();
    void groupsOfTheParseRegroupAsTheFirstForm();
    void manyGroupsRegroupAsTheFirstForm_data();
    void manyGroupsRegroupAsTheFirstForm();
    void resultInPiecesIsThatOfTheWhole_data();
    void resultInPiecesIsThatOfTheWhole();
    void bodyReaderFactsAreThoseOfTheWholeBody_data();
    void bodyReaderFactsAreThoseOfTheWholeBody();
    void idsCarryLineNumbersOfEveryLength_data();
    void idsCarryLineNumbersOfEveryLength();
    void lastLinesOfEveryPlaceAgreeWithTheFirstForm_data();
    void lastLinesOfEveryPlaceAgreeWithTheFirstForm();
    void groupLinesOfEveryLengthAgreeWithTheFirstForm_data();
    void groupLinesOfEveryLengthAgreeWithTheFirstForm();
    void narrowMasksAgreeWithTheFirstForm_data();
    void narrowMasksAgreeWithTheFirstForm();
    void titleKindWordsAtEveryPlace_data();
    void titleKindWordsAtEveryPlace();
    void titleKindWordsOfBothHalves_data();
    void titleKindWordsOfBothHalves();
    void attributeLinesAgreeWithTheFirstForm_data();
    void attributeLinesAgreeWithTheFirstForm();
    void keysOfEarlierLinesDecideNoLaterOne();
    void keysOfAOneEntryListAgreeWithTheFirstForm();
    void titlesTrimmedOfEveryWhiteSpace();
    void groupTextsToldApartByEveryByte_data();
    void groupTextsToldApartByEveryByte();
    void pipeHoldsTheDownloadBackWhileItsPiecesWait();
    void textsOfEveryLengthAgreeWithTheFirstForm_data();
    void textsOfEveryLengthAgreeWithTheFirstForm();
    void textsAroundTheSecondDecodeStepAgreeWithTheFirstForm_data();
    void textsAroundTheSecondDecodeStepAgreeWithTheFirstForm();
    void addressesAroundTheWideStepsAgreeWithTheFirstForm_data();
    void addressesAroundTheWideStepsAgreeWithTheFirstForm();
};

void M3uParserEquivalenceTest::sameItemsAsTheFirstForm_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString dir = test::corpusDir() + QStringLiteral("/m3u");
    for (const QFileInfo& fi : QDir(dir).entryInfoList({ "*.m3u", "*.m3u8" }, QDir::Files))
        QTest::newRow(qPrintable(fi.fileName())) << test::readCorpus(QStringLiteral("m3u/") + fi.fileName());
    QTest::newRow("awkward cases") << test::awkwardPlaylist();
    QTest::newRow("panel list, 3000") << test::panelPlaylist(3000);
    for (unsigned seed : { 1u, 2u })
        QTest::newRow(qPrintable(QStringLiteral("collection-style list, 3000, seed %1").arg(seed)))
            << test::collectionPlaylist(3000, seed);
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
    QTest::newRow("byte-order mark before the first entry")
        << QByteArray("\xEF\xBB\xBF#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B\nhttp://b\n");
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

void M3uParserEquivalenceTest::generatedEntriesAgreeWithTheFirstForm_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxPad");
    for (quint32 seed : { 1u, 2u, 3u, 4u })
        QTest::newRow(qPrintable(QStringLiteral("short lines, seed %1").arg(seed))) << seed << 20;
    for (quint32 seed : { 5u, 6u })
        QTest::newRow(qPrintable(QStringLiteral("lines of many hundred bytes, seed %1").arg(seed)))
            << seed << 300;
}

void M3uParserEquivalenceTest::generatedEntriesAgreeWithTheFirstForm()
{
    QFETCH(quint32, seed);
    QFETCH(int, maxPad);
    const QByteArray text = generatedEntries(seed, 3000, maxPad);
    const ItemVector want = m3u_reference::parseM3u(QString::fromUtf8(text), kNow);
    compareItems(parseM3uUtf8(text, kNow), want);
    // Each entry as the last bytes of a text (nothing to read past it).
    for (qsizetype at = text.indexOf("#EXTINF:", 8), n = 0; at >= 0 && n < 200;
         at = text.indexOf("#EXTINF:", at + 8), ++n) {
        const QByteArray last = "#EXTM3U\n" + text.mid(at, text.indexOf("#EXTINF:", at + 8) - at);
        compareItems(parseM3uUtf8(last, kNow), m3u_reference::parseM3u(QString::fromUtf8(last), kNow));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("entry at %1").arg(at)));
    }
}

void M3uParserEquivalenceTest::undecodableBytesReadAsReplaced()
{
    const QByteArray text
        = "#EXTM3U\n#EXTINF:-1 group-title=\"Bad \xFF\xFE group\",Title \xC3 broken\nhttp://h/\x80x\n";
    const QString utf16 = QString::fromUtf8(text);
    compareItems(parseM3uUtf8(text, kNow), m3u_reference::parseM3u(utf16, kNow));
}

// QString::fromUtf8 drops a byte-order mark at the start of the text (and
// only there): the bytes parse as that text does.
void M3uParserEquivalenceTest::byteOrderMarkAtTheStart_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("before an entry") << QByteArray("\xEF\xBB\xBF#EXTINF:-1,A\nhttp://a\n");
    QTest::newRow("before a group") << QByteArray("\xEF\xBB\xBF#EXTGRP:G\n#EXTINF:-1,A\nhttp://a\n");
    QTest::newRow("before the header") << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,A\nhttp://a\n");
    QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF#EXTINF:-1,A\nhttp://a\n");
    QTest::newRow("later in the text")
        << QByteArray("#EXTM3U\n\xEF\xBB\xBF#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B\n\xEF\xBB\xBFhttp://b\n");
    QTest::newRow("with undecodable bytes") << QByteArray("\xEF\xBB\xBF#EXTINF:-1,A \xFF\nhttp://a\n");
    // The second mark is text: the first line is no entry, undecodable
    // bytes or not.
    QTest::newRow("two marks, undecodable bytes")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF#EXTINF:-1,A\n\xB1\n#EXTINF:-1,B\nhttp://b\n");
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF");
}

void M3uParserEquivalenceTest::byteOrderMarkAtTheStart()
{
    QFETCH(QByteArray, text);
    const std::vector<char> exact(text.begin(), text.end());
    const QByteArrayView bytes(exact.data(), qsizetype(exact.size()));
    compareItems(parseM3uUtf8(bytes, kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
    compareItems(
        parseM3u(QString::fromUtf8(text), kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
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

void M3uParserEquivalenceTest::piecesGiveTheWholeTextParse_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString dir = test::corpusDir() + QStringLiteral("/m3u");
    for (const QFileInfo& fi : QDir(dir).entryInfoList({ "*.m3u", "*.m3u8" }, QDir::Files))
        QTest::newRow(qPrintable(fi.fileName())) << test::readCorpus(QStringLiteral("m3u/") + fi.fileName());
    QTest::newRow("awkward cases") << test::awkwardPlaylist();
    QByteArray crlf = test::awkwardPlaylist();
    crlf.replace("\r\n", "\n").replace("\n", "\r\n");
    QTest::newRow("awkward cases, CRLF") << crlf;
    QTest::newRow("awkward bytes") << awkwardBytes();
    QTest::newRow("attribute-heavy list, 200") << test::attributeHeavyPlaylist(200, 7);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << QByteArray("#EXTM3U");
    QTest::newRow("entry without address at the end")
        << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B");
    QTest::newRow("groups and entries without address")
        << QByteArray("#EXTM3U\n#EXTGRP:One\n#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://b\n  #EXTGRP: Two \n"
                      "#EXTINF:-1,C\n#EXTGRP:#EXTGRP:Three\n\n#EXTINF:-1,D\n#EXTINF:-1,E\nhttp://e\n"
                      "x #EXTGRP:Not\n#EXTINF:-1 group-title=\"G\",F\nhttp://f\n#EXTINF:-1,H\nhttp://h\n");
    // The mark is not part of the first line: its group holds in the later
    // segments too.
    QTest::newRow("byte-order mark before the first group")
        << QByteArray("\xEF\xBB\xBF#EXTGRP:Docs\n#EXTM3U\n#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B\nhttp://b\n");
}

void M3uParserEquivalenceTest::piecesGiveTheWholeTextParse()
{
    QFETCH(QByteArray, text);
    const ItemVector want = parseM3uUtf8(text, kNow);
    const qsizetype n = text.size();
    // In two pieces at every offset (a few thousand of them in a long
    // text), in one-byte pieces and pieces of random sizes.
    const qsizetype stride = std::max<qsizetype>(1, n / 8000);
    for (qsizetype at = 0; at <= n; at += stride) {
        compareItems(streamParse(text, { at }), want);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("cut at %1").arg(at)));
    }
    compareItems(streamParse(text, onePieceEvery(n, 1)), want);
    for (quint32 seed : { 1u, 2u, 3u }) {
        compareItems(streamParse(text, randomCuts(n, seed, 300)), want);
        compareItems(streamParse(text, randomCuts(n, seed, 9)), want);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("random pieces, seed %1").arg(seed)));
    }
}

void M3uParserEquivalenceTest::bigListInPieces_data()
{
    // The announced size as a share of the text's (negative: told that it
    // is not known; NaN: nothing told): the room of the text is made from
    // it, at most mostReserved, and mapped a step ahead of the bytes; a text
    // longer than its room grows out of it (from a quarter, or from the
    // first piece), one shorter leaves the rest unused. A room the system
    // refuses (more than the address space) is not made, and the text's room
    // grows with it.
    QTest::addColumn<double>("announced");
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<qint64>("mostReserved");
    constexpr qint64 most = M3uStreamParser::kMostReservedBytes;
    constexpr qint64 refused = qint64(1) << 60;
    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("size unknown, pieces of 64 KiB") << none << qsizetype(64 * 1024) << most;
    QTest::newRow("size told unknown, pieces of 64 KiB") << -1.0 << qsizetype(64 * 1024) << most;
    QTest::newRow("size told unknown, room of a quarter") << -1.0 << qsizetype(1 << 20) << qint64(-2);
    QTest::newRow("size told unknown, room refused") << -1.0 << qsizetype(300 * 1000) << refused;
    QTest::newRow("size announced, pieces of 1 MiB") << 1.0 << qsizetype(1 << 20) << most;
    QTest::newRow("size announced, pieces of 4 KiB") << 1.0 << qsizetype(4096) << most;
    QTest::newRow("a quarter announced") << 0.25 << qsizetype(300 * 1000) << most;
    QTest::newRow("twice the size announced") << 2.0 << qsizetype(1 << 20) << most;
    QTest::newRow("zero announced") << 0.0 << qsizetype(70000) << most;
    QTest::newRow("more than the address space announced, room refused")
        << 1e9 << qsizetype(1 << 20) << refused;
}

void M3uParserEquivalenceTest::bigListInPieces()
{
    // More text than two steps of the mapping ahead, from an entry on its
    // first line (anything before it would change that entry) to its last
    // byte; entries whose groups come back later are regrouped over the
    // whole list.
    QFETCH(double, announced);
    QFETCH(qsizetype, piece);
    QFETCH(qint64, mostReserved);
    static const QByteArray text = "#EXTINF:-1,First\nhttp://h/first\n" + test::panelPlaylist(80000)
        + "\n#EXTGRP:Late\n" + test::attributeHeavyPlaylist(3000, 4) + "#EXTINF:-1,Last\nhttp://h/last";
    QVERIFY(text.size() > 2 * M3uStreamParser::kMapStep);
    static const ItemVector want = parseM3uUtf8(text, kNow);
    std::optional<qint64> size;
    if (announced < 0)
        size = -1;
    else if (announced >= 0)
        size = qint64(double(text.size()) * announced);
    // (-2: a quarter of the text.)
    if (mostReserved == -2)
        mostReserved = text.size() / 4;
    QCOMPARE(want.front().name, u"First"_qs);
    compareItems(streamParse(text, onePieceEvery(text.size(), piece), size, mostReserved), want);
}

void M3uParserEquivalenceTest::shortListsRegroupAsTheFirstForm()
{
    // Lists of up to twenty items (a short one is looked at directly before
    // any plan is made) whose categories come back, stay in runs or are
    // generic, each text in storage of its own or shared with the item
    // before: regrouped as the first form regroups them.
    const QStringList categories { u"News"_qs, u"Films"_qs, u"general"_qs, u"0"_qs, u"12"_qs, u" News "_qs,
        u"undefined"_qs, u"FR Sports"_qs };
    const QStringList names { u"FR: Sport 1"_qs, u"BBC News"_qs, u"Kids TV"_qs, u"x"_qs,
        u"Canal+ Cinema"_qs };
    QRandomGenerator random(41);
    int renamed = 0, moved = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + int(random.bounded(20));
        ItemVector items;
        for (int i = 0; i < n; ++i) {
            ContentItem it;
            it.name = names[qsizetype(random.bounded(names.size()))] + QString::number(i);
            it.id = it.name;
            it.type = random.bounded(4) == 0 ? u"movie"_qs : u"live"_qs;
            it.streamUrl = u"http://h/"_qs + it.id;
            if (i > 0 && random.bounded(2) == 0)
                it.category = items.back().category; // the same storage
            else { // a text of its own, equal or not to the ones before
                const QString& c = categories[qsizetype(random.bounded(categories.size()))];
                it.category = QString(c.constData(), c.size());
            }
            items.push_back(std::move(it));
        }
        const ItemVector want = m3u_reference::regroupGenericCategories(items);
        const ItemVector got = regroupGenericCategories(items);
        compareItems(got, want);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("round %1, %2 items").arg(round).arg(n)));
        for (size_t i = 0; i < got.size(); ++i) {
            renamed += got[i].category != items[i].category && got[i].name == items[i].name ? 1 : 0;
            moved += got[i].name != items[i].name ? 1 : 0;
        }
    }
    // Both kinds of change happened, not only lists left as they were.
    QVERIFY(renamed > 100);
    QVERIFY(moved > 100);
}

void M3uParserEquivalenceTest::groupsOfTheParseRegroupAsTheFirstForm_data()
{
    QTest::addColumn<int>("most"); // entries per list: 1 to most
    QTest::addColumn<int>("rounds");
    QTest::newRow("short lists (looked at directly up to sixteen)") << 24 << 600;
    QTest::newRow("longer lists") << 400 << 40;
}

void M3uParserEquivalenceTest::groupsOfTheParseRegroupAsTheFirstForm()
{
    // The parse tells each item's group as it goes; the regroup must come
    // out as the first form's, which compares the category texts. Entries
    // drawn at random from groups that meet where that can go wrong: two
    // group texts of one category (" News " and "News"), a group named as
    // the titles' rules name ungrouped entries ("Live Channels"), generic
    // groups named from their items' names, #EXTGRP groups, entries without
    // a group whose titles give the same category again and again (in texts
    // made anew each time or the rules' own shared ones), groups that come
    // back after others and groups that stay together.
    QFETCH(int, most);
    QFETCH(int, rounds);
    static const char* const kGroups[] = { " group-title=\"News\"", " group-title=\" News \"",
        " group-title=\"Live Channels\"", " group-title=\"General\"", " group-title=\"Undefined\"",
        " group-title=\"Sports\"", " group-title=\"\"", " group-title=\"Films\"", "", "", "" };
    static const char* const kTitles[]
        = { "BBC News", "FR: Sport 1", "Kids TV", "x", "Canal+ Cinema", "Al Jazeera (720p)",
              "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F 1", "DE Sport HD", "Movie night" };
    static const char* const kPaths[] = { "/live/", "/live/", "/movie/", "/series/" };
    QRandomGenerator rng(73);
    int moved = 0;
    for (int round = 0; round < rounds; ++round) {
        const int n = 1 + int(rng.bounded(most));
        // Mostly a few groups in long stretches, else every entry anywhere.
        const bool stretches = rng.bounded(3) == 0;
        QByteArray text = "#EXTM3U\n";
        int group = int(rng.bounded(int(std::size(kGroups))));
        for (int i = 0; i < n; ++i) {
            if (!stretches || rng.bounded(8) == 0)
                group = int(rng.bounded(int(std::size(kGroups))));
            if (rng.bounded(10) == 0)
                text += "#EXTGRP:" + QByteArray(rng.bounded(2) ? "News" : "General") + "\n";
            text += "#EXTINF:-1" + QByteArray(kGroups[group]) + ","
                + kTitles[rng.bounded(int(std::size(kTitles)))] + "\n";
            text += "http://h" + QByteArray(kPaths[rng.bounded(int(std::size(kPaths)))])
                + QByteArray::number(i) + ".ts\n";
        }
        const ItemVector want = m3u_reference::parseM3u(QString::fromUtf8(text), kNow);
        const ItemVector got = parseM3uUtf8(text, kNow);
        compareItems(got, want);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(
                QStringLiteral("round %1, %2 entries:\n%3").arg(round).arg(n).arg(QString::fromUtf8(text))));
        for (size_t i = 0; i < got.size(); ++i)
            moved += got[i].streamUrl.endsWith(QStringLiteral("/%1.ts").arg(i)) ? 0 : 1;
    }
    // Lists were reordered, not only left as they came.
    QVERIFY(moved > rounds);
}

void M3uParserEquivalenceTest::manyGroupsRegroupAsTheFirstForm_data()
{
    QTest::addColumn<int>("groups"); // distinct group texts
    QTest::addColumn<int>("entries");
    // Around the groups looked for one by one (2), the memo of recent
    // groups (64 places), those kept in place (32) and the items whose
    // groups are kept in place (256).
    QTest::newRow("2 groups") << 2 << 40;
    QTest::newRow("3 groups") << 3 << 40;
    QTest::newRow("8 groups") << 8 << 40;
    QTest::newRow("9 groups") << 9 << 40;
    QTest::newRow("32 groups") << 32 << 100;
    QTest::newRow("33 groups") << 33 << 100;
    QTest::newRow("40 groups, 256 entries") << 40 << 256;
    QTest::newRow("40 groups, 257 entries") << 40 << 257;
    QTest::newRow("65 groups, 260 entries") << 65 << 260;
    QTest::newRow("300 groups, 900 entries") << 300 << 900;
}

// Many group texts, every one coming back after the others, in turns:
// texts kept as they are, texts of one category (trimmed, or a region code
// and its region's name), generic groups of several items (named from
// their titles) and entries without a group whose titles name them.
void M3uParserEquivalenceTest::manyGroupsRegroupAsTheFirstForm()
{
    QFETCH(int, groups);
    QFETCH(int, entries);
    const auto groupOf = [](int g) -> QByteArray {
        switch (g % 8) {
        case 1:
            return " Group " + QByteArray::number(g / 8 * 8) + " "; // the category of group g - 1
        case 3:
            return g % 16 == 3 ? "us" : "United States";
        case 5:
            return g % 16 == 5 ? "General" : "Undefined";
        case 7:
            return QByteArray();
        default:
            return "Group " + QByteArray::number(g);
        }
    };
    static const char* const kTitles[] = { "BBC News", "FR: Sport 1", "Kids TV", "DE Sport HD" };
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray group = groupOf(i % groups);
        text += "#EXTINF:-1" + (group.isNull() ? QByteArray() : " group-title=\"" + group + "\"") + ","
            + kTitles[i % int(std::size(kTitles))] + "\nhttp://h/" + QByteArray::number(i) + "\n";
    }
    compareItems(parseM3uUtf8(text, kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

void M3uParserEquivalenceTest::shortTextsLookedAtToTheirLastByte_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("wide form") << true;
    QTest::newRow("narrow form") << false;
}

void M3uParserEquivalenceTest::shortTextsLookedAtToTheirLastByte()
{
    QFETCH(bool, wide);
    const m3u_parser_paths::WideMasksFor masks(wide);
    // Short texts of every length up to a few steps of the first look (and
    // past the copy of their last bytes): an "#EXTINF:" cut at the very end,
    // a byte outside ASCII or an undecodable one at every place, entries
    // glued without a line end. The list is reserved once, from the count
    // of whole "#EXTINF:" texts the look makes.
    const QByteArray entry = "#EXTINF:-1 group-title=\"News\",A\nhttp://h/1\n";
    int cases = 0;
    for (int size = 0; size <= 200; ++size) {
        QByteArray base = entry.repeated(size / int(entry.size()) + 2).left(size);
        for (int cut = 1; cut <= 8; ++cut) {
            const QByteArray text = base + QByteArray("#EXTINF:").left(cut);
            const QString utf16 = QString::fromUtf8(text);
            const ItemVector got = parseM3uUtf8(text, kNow);
            compareItems(got, m3u_reference::parseM3u(utf16, kNow));
            QCOMPARE(got.capacity(), size_t(text.count("#EXTINF:")));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("size %1, cut %2").arg(size).arg(cut)));
            ++cases;
        }
        // Valid sequences of every length and at the ends of their ranges,
        // and invalid ones: overlong, surrogates, past U+10FFFF, stray or
        // missing continuation bytes.
        for (const char* odd : { "\xC3\xA9", "\xFF", "\xE2\x82", "\xC2\x80", "\xDF\xBF", "\xE2\x82\xAC",
                 "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x9F\x93\xBA", "\xF0\x90\x80\x80",
                 "\xF4\x8F\xBF\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
                 "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xBF\xBF",
                 "\xF0\x9F\x93", "\xC3\xA9\xA9", "\xE2\x82\xAC\xE2", "\xD8" }) {
            for (int at = 0; at <= size; at += 7) {
                QByteArray text = base;
                text.insert(at, odd);
                const ItemVector got = parseM3uUtf8(text, kNow);
                compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
                QCOMPARE(got.capacity(), size_t(text.count("#EXTINF:")));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("size %1, odd bytes at %2").arg(size).arg(at)));
                ++cases;
            }
        }
    }
    // The list is reserved from the "#EXTINF:" count, whole ones only.
    const QByteArray three = entry + entry + "#EXTINF:-1,B\nhttp://h/2\n#EXTINF";
    QCOMPARE(parseM3uUtf8(three, kNow).capacity(), size_t(3));
    QVERIFY(cases > 1000);
}

void M3uParserEquivalenceTest::longTextsLookedAtAcrossTheirSteps_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QByteArray>("entry");
    // Names outside ASCII in every entry, or lines of nothing but ASCII long
    // enough for whole steps without a '#' between them.
    const QByteArray outside = "#EXTINF:-1 tvg-id=\"a.b\" group-title=\"News\",Chaîne A\nhttp://h/1\n";
    const QByteArray ascii
        = "#EXTINF:-1 tvg-id=\"a.b\" group-title=\"News\",Chaine A\nhttp://h/" + QByteArray(150, 'p') + "\n";
    QTest::newRow("wide form") << true << outside;
    QTest::newRow("narrow form") << false << outside;
    QTest::newRow("wide form, ASCII lines") << true << ascii;
    QTest::newRow("narrow form, ASCII lines") << false << ascii;
    // Titles and groups of two-byte letters only, most steps beginning or
    // ending within a sequence.
    const QByteArray twoByte = "#EXTGRP:\xD9\x88\xD8\xAB\xD8\xA7\xD8\xA6\xD9\x82\xD9\x8A\n"
                               "#EXTINF:-1,\xD9\x82\xD9\x86\xD8\xA7\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xAC"
                               "\xD8\xB2\xD9\x8A\xD8\xB1\xD8\xA9 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE\n"
                               "http://h/1\n";
    QTest::newRow("wide form, two-byte letters") << true << twoByte;
    QTest::newRow("narrow form, two-byte letters") << false << twoByte;
}

void M3uParserEquivalenceTest::longTextsLookedAtAcrossTheirSteps()
{
    QFETCH(bool, wide);
    QFETCH(QByteArray, entry);
    const m3u_parser_paths::WideMasksFor masks(wide);
    // A text longer than the short ones, looked at in steps of 64 bytes (two
    // halves of 32), the last ones over the text's last bytes read again:
    // valid and invalid sequences across the halves and the steps, near the
    // start, in the middle and at the very end of the text (its last byte at
    // every place of the last steps), then, with a valid sequence in a later
    // step, steps of ASCII between them; and an "#EXTINF:" across a step.
    // The list is reserved from the count of whole "#EXTINF:" texts.
    const QByteArray base = entry.repeated(4500 / int(entry.size()) + 1);
    const auto check = [&](const QByteArray& text, const QString& where) {
        const ItemVector got = parseM3uUtf8(text, kNow);
        compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
        QCOMPARE(got.capacity(), size_t(text.count("#EXTINF:")));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(where));
    };
    int cases = 0;
    for (const char* odd : { "\xC3\xA9", "\xFF", "\xE2\x82", "\xE2\x82\xAC", "\xF0\x9F\x93\xBA",
             "\xF4\x8F\xBF\xBF", "\xC0\x80", "\xE0\x80\x80", "\xE0\xA0\x80", "\xED\xA0\x80", "\xED\x9F\xBF",
             "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xBF\xBF", "\xF0\x9F\x93",
             "\xC3\xA9\xA9", "\xE2\x82\xAC\xE2", "\xD8", "#EXTINF:" }) {
        for (const int step : { 0, 1, 2, 40, 69 })
            for (int at = step * 32 - 4; at <= step * 32 + 1; ++at) {
                if (at < 0)
                    continue;
                for (const int later : { 0, 70, 140 }) {
                    QByteArray text = base.left(4400);
                    if (later)
                        text.insert(at + later, "\xC3\xA9");
                    text.insert(at, odd);
                    check(text,
                        QStringLiteral("odd bytes at %1, a valid sequence %2 bytes later")
                            .arg(at)
                            .arg(later));
                    ++cases;
                }
            }
        for (int end = 4340; end <= 4420; ++end) {
            check(
                base.left(end - int(qstrlen(odd))) + odd, QStringLiteral("odd bytes ending at %1").arg(end));
            ++cases;
        }
    }
    QVERIFY(cases > 2000);
}

namespace {
QString describeCategories(const std::vector<ContentCategory>& categories)
{
    QStringList out;
    for (const ContentCategory& c : categories)
        out << c.id + u'|' + c.name + u'|' + c.type;
    return out.join(u'\n');
}

// Entries of a generic group named from their titles, then a group of that
// name: one category, listed once, with the first entry's id (its name, as
// it has no group of its own) and kind.
QByteArray namedLikeALaterGroup()
{
    const QByteArray generic = "#EXTM3U\n#EXTINF:-1 group-title=\"general\",FR: Sport 1\nhttp://h/1\n"
                               "#EXTINF:-1 group-title=\"News\",a\nhttp://h/movie/a.mp4\n"
                               "#EXTINF:-1 group-title=\"general\",FR: Sport 2\nhttp://h/2\n";
    const QString named = parseM3uUtf8(generic, kNow).front().category;
    return generic + "#EXTINF:-1 group-title=\"" + named.toUtf8() + "\",b\nhttp://h/series/b\n"
        + "#EXTINF:-1 group-title=\"News\",c\nhttp://h/c\n";
}
} // namespace

void M3uParserEquivalenceTest::resultInPiecesIsThatOfTheWhole_data()
{
    // The announced size as a share of the text's (0: none): the room of the
    // text is made from it, too small for the text when the share is low.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("announced");
    const QByteArray big
        = test::panelPlaylist(6000) + "\n#EXTGRP:Late\n" + test::attributeHeavyPlaylist(1500, 4);
    QTest::newRow("big list, size unknown") << big << 0.0;
    QTest::newRow("big list, size announced") << big << 1.0;
    QTest::newRow("big list, a quarter announced") << big << 0.25;
    QTest::newRow("big list, four times announced") << big << 4.0;
    QTest::newRow("awkward cases") << test::awkwardPlaylist() << 1.0;
    QTest::newRow("generic group named like a later group") << namedLikeALaterGroup() << 1.0;
    // In name order: every group's entries scattered over the list, the
    // generic groups named from entries all over it.
    const QByteArray byName = test::collectionPlaylist(4000, 3);
    QTest::newRow("groups scattered, size announced") << byName << 1.0;
    QTest::newRow("groups scattered, size unknown") << byName << 0.0;
    QTest::newRow("header only") << QByteArray("#EXTM3U") << 1.0;
}

void M3uParserEquivalenceTest::resultInPiecesIsThatOfTheWhole()
{
    QFETCH(QByteArray, text);
    QFETCH(double, announced);
    const ItemVector want = parseM3uUtf8(text, kNow);
    int live = 0, movies = 0, series = 0;
    for (const ContentItem& it : want) {
        live += it.type == u"live";
        movies += it.type == u"movie";
        series += it.type == u"series";
    }
    M3uStreamParser parser(kNow);
    if (announced > 0)
        parser.expectBytes(qint64(double(text.size()) * announced));
    feedPieces(text, randomCuts(text.size(), 5, 7000), [&](QByteArrayView piece) { parser.feed(piece); });
    const M3uParseResult got = parser.finishResult();
    compareItems(got.items, want);
    QCOMPARE(describeCategories(got.categories), describeCategories(categoriesOfItems(want)));
    QCOMPARE(got.liveCount, live);
    QCOMPARE(got.movieCount, movies);
    QCOMPARE(got.seriesCount, series);
}

namespace {
// The facts as the whole body gives them, the plain way: decoded whole,
// with the start's byte-order mark kept (the count of undecodable text is
// QString::fromUtf8's, which drops it).
M3uBodyFacts wholeBodyFacts(const QByteArray& body)
{
    M3uBodyFacts f;
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(body);
    f.bytes = body.size();
    f.validUtf8 = !decoder.hasError();
    f.chars = f.validUtf8 ? text.size() : QString::fromUtf8(body).size();
    f.head = body.left(M3uBodyFacts::kHeadBytes);
    if (!f.validUtf8)
        return f;
    qsizetype units = 0;
    while (units < text.size() && (text[units].isSpace() || text[units] == QChar(0xFEFF)))
        ++units;
    f.blankUnits = units;
    f.blankBytes = text.left(units).toUtf8().size();
    f.hasHeader = text.mid(units).contains(u"#EXTM3U");
    f.headAfterBlank = body.mid(f.blankBytes).left(M3uBodyFacts::kHeadBytes);
    return f;
}

M3uBodyFacts readerFacts(const QByteArray& body, const Cuts& cuts, ItemVector* items = nullptr)
{
    M3uBodyReader reader(kNow);
    feedPieces(body, cuts, [&](QByteArrayView piece) { reader.feed(piece); });
    reader.end();
    if (items)
        *items = reader.finishParse().items;
    return reader.facts();
}

// What the load reads of the facts: of undecodable text, only its size,
// its count and its start.
QString describeFacts(const M3uBodyFacts& f)
{
    const auto hex = [](const QByteArray& b) {
        return QString::fromLatin1(b.toHex().left(64)) + u'/' + QString::number(b.size());
    };
    QString d = QStringLiteral("bytes=%1 valid=%2 chars=%3 head=%4")
                    .arg(f.bytes)
                    .arg(f.validUtf8)
                    .arg(f.chars)
                    .arg(hex(f.head));
    if (f.validUtf8)
        d += QStringLiteral(" blank=%1/%2 header=%3 headAfterBlank=%4")
                 .arg(f.blankBytes)
                 .arg(f.blankUnits)
                 .arg(f.hasHeader)
                 .arg(hex(f.headAfterBlank));
    return d;
}
} // namespace

void M3uParserEquivalenceTest::bodyReaderFactsAreThoseOfTheWholeBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("awkward bytes") << awkwardBytes();
    QTest::newRow("awkward cases") << test::awkwardPlaylist();
    QTest::newRow("HTML page") << QByteArray("<html><body>Login \xC3\xA9</body></html>");
    QTest::newRow("header cut everywhere") << QByteArray("#EXT #EXTM3 #EXTM #EXTM3U");
    QTest::newRow("no header, only near misses") << QByteArray("#EXTM3 U #extm3u #EXTM\n3U");
    QTest::newRow("blank only") << QByteArray("\xEF\xBB\xBF \t\r\n\xE2\x80\x83\xC2\xA0");
    QTest::newRow("blank then text") << QByteArray("\xE3\x80\x80\xEF\xBB\xBF\n#EXTM3U\n");
    QTest::newRow("bad byte late") << test::awkwardPlaylist() + "\xFF" + test::awkwardPlaylist();
    QTest::newRow("bad byte first") << QByteArray("\x80#EXTM3U\n");
    QTest::newRow("sequence cut by the end") << QByteArray("#EXTM3U\n\xF0\x9F\x98");
    QTest::newRow("lead byte then ASCII") << QByteArray("#EXTM3U \xE2\x82x \xC3 y\xF0\x9F\x98\xC3\xA9");
    QTest::newRow("surrogate and overlong") << QByteArray("#EXTM3U \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80");
    QTest::newRow("stray continuations") << QByteArray("#EXTM3U \x80\x80\x80\x80\x80 \xBF");
    // Longer than the kept start, with a sequence across its end.
    QByteArray longBody = "#EXTM3U\n" + QByteArray(64 * 1024 - 9, 'a') + "\xE2\x82\xAC" + QByteArray(50, 'b');
    QTest::newRow("sequence across the kept start") << longBody;
    // Counted many bytes at a time: runs long enough that a per-byte count
    // of two units a step would pass 255.
    QByteArray fourByte = "#EXTM3U\n";
    for (int i = 0; i < 3000; ++i)
        fourByte += "\xF0\x9F\x98\x80";
    QTest::newRow("four-byte sequences over 4 KiB") << fourByte + "#EXTINF:-1,\xF0\x9F\x98\x80\nhttp://a\n";
    QByteArray mixed = "#EXTM3U\n";
    for (int i = 0; i < 900; ++i)
        mixed += "#EXTINF:-1,a \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\nhttp://h/x\n";
    QTest::newRow("every sequence length, long") << mixed;
    QTest::newRow("blank longer than the kept start")
        << QByteArray(70000, ' ') + "#EXTM3U\n#EXTINF:-1,A\nhttp://a\n";
}

void M3uParserEquivalenceTest::bodyReaderFactsAreThoseOfTheWholeBody()
{
    QFETCH(QByteArray, body);
    const M3uBodyFacts f = wholeBodyFacts(body);
    const QString want = describeFacts(f);
    const qsizetype n = body.size();
    const ItemVector wantItems = f.validUtf8 ? parseM3uUtf8(body.mid(f.blankBytes), kNow) : ItemVector();
    std::vector<Cuts> ways = { onePieceEvery(n, 1), onePieceEvery(n, 2), onePieceEvery(n, 3),
        randomCuts(n, 5, 11), randomCuts(n, 6, 5000) };
    const qsizetype stride = n > 4000 ? 97 : 1;
    for (qsizetype at = 0; at <= n; at += stride)
        ways.push_back({ at });
    for (const Cuts& cuts : ways) {
        ItemVector items;
        const M3uBodyFacts got = readerFacts(body, cuts, &items);
        if (describeFacts(got) != want || got.head != f.head
            || (f.validUtf8 && got.headAfterBlank != f.headAfterBlank))
            QFAIL(qPrintable(QStringLiteral("pieces ending at %1...:\n   got: %2\n  want: %3")
                                 .arg(cuts.empty() ? n : cuts.front())
                                 .arg(describeFacts(got), want)));
        compareItems(items, wantItems);
        if (QTest::currentTestFailed())
            return;
    }
}

void M3uParserEquivalenceTest::idsCarryLineNumbersOfEveryLength_data()
{
    // Blank lines before the entry put its #EXTINF: line at 1 + blank; the
    // rows cross each count of digits.
    QTest::addColumn<int>("blank");
    for (int blank : { 0, 8, 9, 98, 99, 998, 9998, 99998, 999998, 9999998 })
        QTest::newRow(qPrintable(QString::number(blank + 1))) << blank;
}

void M3uParserEquivalenceTest::idsCarryLineNumbersOfEveryLength()
{
    QFETCH(int, blank);
    const QByteArray text = "#EXTM3U\n" + QByteArray(blank, '\n')
        + "#EXTINF:-1,First\nhttp://h/1\n#EXTINF:-1 tvg-id=\"x\",Second\nhttp://h/2\n";
    const ItemVector items = parseM3uUtf8(text, kNow);
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].id, QString::number(kNow) + u'_' + QString::number(blank + 1));
    QCOMPARE(items[1].id, u"x_"_qs + QString::number(blank + 3));
}

void M3uParserEquivalenceTest::groupLinesOfEveryLengthAgreeWithTheFirstForm_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("wide form") << true;
    QTest::newRow("narrow form") << false;
}

// #EXTGRP: lines whose end lies within the first 32 bytes of the line, at
// their edge and past them, their groups with white space (ASCII and outside
// it) at either end, CRLF, nothing after the directive, in a short text (read
// from the copy of its last bytes) and in a long one, and as the last line
// with and without a line end.
void M3uParserEquivalenceTest::groupLinesOfEveryLengthAgreeWithTheFirstForm()
{
    QFETCH(bool, wide);
    const m3u_parser_paths::WideMasksFor masks(wide);
    const QByteArray ends[] = { "", " ", "\t \r", "\xC2\xA0", "\xE3\x80\x80 " };
    const QByteArray padding = "#EXTINF:-1 tvg-id=\"p\",Padding\nhttp://h/p.ts\n";
    int cases = 0;
    for (int size = 0; size <= 70; ++size) {
        const QByteArray name = QByteArray("Group ").repeated(size / 6 + 1).left(size);
        for (const QByteArray& before : ends)
            for (const QByteArray& after : ends) {
                const QByteArray line = "#EXTGRP:" + before + name + after;
                for (const QByteArray& head :
                    { QByteArray("#EXTM3U\n"), "#EXTM3U\n" + padding.repeated(12) }) {
                    const QByteArray texts[] = {
                        head + line + "\n#EXTINF:-1,A\nhttp://h/a\n#EXTINF:-1,B\nhttp://h/b\n",
                        head + line + "\r\n#EXTINF:-1,A\r\nhttp://h/a\r\n",
                        head + "#EXTINF:-1,A\n" + line + "\nhttp://h/a\n" + line,
                        head + "#EXTINF:-1,A\nhttp://h/a\n" + line + "\n",
                    };
                    for (const QByteArray& text : texts) {
                        compareItems(
                            parseM3uUtf8(text, kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
                        if (QTest::currentTestFailed())
                            QFAIL(qPrintable(QStringLiteral("group line of %1 bytes in %2 bytes")
                                                 .arg(line.size())
                                                 .arg(text.size())));
                        ++cases;
                    }
                }
            }
    }
    QVERIFY(cases > 0);
}

void M3uParserEquivalenceTest::lastLinesOfEveryPlaceAgreeWithTheFirstForm_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("wide form") << true;
    QTest::newRow("narrow form") << false;
}

// The lines in the last bytes of a text are read from a copy of them: an
// entry whose #EXTINF: line comes before the copy and its address in it, a
// group line before it and its entries in it, the copy beginning at every
// byte of the entries near the end, and last lines with and without a line
// end (a text that ends with a '\n' is copied without one of its own after
// it), blanks before and after the last one.
void M3uParserEquivalenceTest::lastLinesOfEveryPlaceAgreeWithTheFirstForm()
{
    QFETCH(bool, wide);
    const m3u_parser_paths::WideMasksFor masks(wide);
    const QByteArray head
        = "#EXTM3U\n#EXTINF:-1 tvg-id=\"a.1\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A "
          "News\nhttp://h/live/a.m3u8\n#EXTGRP:Films\n";
    const QByteArray tail
        = "\n#EXTINF:-1 tvg-logo=\"http://l/\xC3\xA9.png\",\xC3\x89t\xC3\xA9 2\r\n"
          "#EXTVLCOPT:http-user-agent=X\nhttp://h/movie/b.mp4\r\n#EXTINF:0 group-title=\"Kids\","
          "C\nhttp://h/series/c/1.mkv|Referer=http://r/\n";
    int cases = 0;
    for (int size = 0; size <= 700; size += 3) {
        const QByteArray title = QByteArray("Title ").repeated(size / 6 + 1).left(size);
        const QByteArray middle = "#EXTINF:-1 tvg-id=\"m\"," + title + "\nhttp://h/vod/"
            + title.left(size / 2) + ".ts\n#EXTINF:-1," + title.right(size / 3) + "\nhttp://h/m/"
            + QByteArray::number(size);
        for (const QByteArray& end : { QByteArray("\n"), QByteArray(), QByteArray("\r"), QByteArray("\n\n"),
                 QByteArray("\r\n"), QByteArray(" \n"), QByteArray("\n \t") }) {
            for (const QByteArray& text : { head + middle + end, head + middle + tail + end }) {
                compareItems(
                    parseM3uUtf8(text, kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("size %1, %2 bytes").arg(size).arg(text.size())));
                ++cases;
            }
        }
    }
    QVERIFY(cases > 0);
}

void M3uParserEquivalenceTest::narrowMasksAgreeWithTheFirstForm_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("awkward cases") << test::awkwardPlaylist();
    QTest::newRow("attribute-heavy list, 3000") << test::attributeHeavyPlaylist(3000, 7);
    for (quint32 seed : { 8u, 9u })
        QTest::newRow(qPrintable(QStringLiteral("generated, seed %1").arg(seed)))
            << generatedEntries(seed, 3000, 300);
}

// The #EXTINF: masks made sixteen bytes at a time (the form of processors
// without the wide one), whatever this machine has.
void M3uParserEquivalenceTest::narrowMasksAgreeWithTheFirstForm()
{
    QFETCH(QByteArray, text);
    const bool wide = m3u_parser_paths::wideMasks();
    m3u_parser_paths::setWideMasks(false);
    QVERIFY(!m3u_parser_paths::wideMasks());
    const ItemVector got = parseM3uUtf8(text, kNow);
    m3u_parser_paths::setWideMasks(wide);
    compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

// The film and series words of a title (no group, no path word), whole,
// cut short and as near misses, at every place from 0 to 40 bytes after a
// filler of ASCII, Latin or Arabic letters (the Arabic ones begin with the
// same bytes as the words), both where the text goes on past the title and
// where the title ends it.
void M3uParserEquivalenceTest::titleKindWordsAtEveryPlace_data()
{
    QTest::addColumn<QByteArray>("word");
    for (const char* w : { "movie", "MOVIES", "Film", "fil", "cinema", "Cinem", "VOD", "vo", "serie", "SER",
             "season", "Seas", "show", "sho", "xmovie", "movi\xC3\xA9",
             "\xD8\xA7\xD9\x81\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA7\xD9\x81\xD9\x84",
             "\xD8\xA3\xD9\x81\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xB3\xD9\x8A\xD9\x86\xD9\x85\xD8\xA7",
             "\xD8\xB3\xD9\x8A\xD9\x86", "\xD9\x81\xD9\x8A\xD9\x84\xD9\x85", "\xD9\x81\xD9\x8A",
             "\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3\xD9\x84", "\xD9\x85\xD8\xB3\xD9\x84",
             // Each word but its last letter.
             "movi", "Seri", "seaso", "SHO", "\xD8\xA7\xD9\x81\xD9\x84\xD8\xA7",
             "\xD8\xA3\xD9\x81\xD9\x84\xD8\xA7", "\xD8\xB3\xD9\x8A\xD9\x86\xD9\x85",
             "\xD9\x81\xD9\x8A\xD9\x84", "\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3",
             // Words told by their fifth and sixth bytes, in either case.
             "CINEMA", "SeAsOn", "MOVIE", "sErIe",
             // The first four bytes of a kind word (or of two of a set of
             // them), not the fifth or the sixth: alef or alef with hamza,
             // feh, yeh; seen, yeh, lam; feh, yeh, noon; meem, seen, noon;
             // feh, teh (and a word holding alef, feh, yeh).
             "movix", "cinxma", "cinemx", "seasxn", "seasom", "serix", "\xD8\xA7\xD9\x81\xD9\x8A",
             "\xD8\xA3\xD9\x81\xD9\x8A", "\xD8\xB3\xD9\x8A\xD9\x84", "\xD9\x81\xD9\x8A\xD9\x86",
             "\xD9\x85\xD8\xB3\xD9\x86", "\xD9\x81\xD8\xAA",
             "\xD9\x81\xD8\xAA\xD8\xA7\xD9\x81\xD9\x8A\xD8\xAA" })
        QTest::newRow(qPrintable(QString::fromUtf8(w))) << QByteArray(w);
}

void M3uParserEquivalenceTest::titleKindWordsAtEveryPlace()
{
    QFETCH(QByteArray, word);
    const bool wide = m3u_parser_paths::wideMasks();
    for (const bool tryWide : { true, false }) {
        m3u_parser_paths::setWideMasks(tryWide);
        for (const QByteArray& filler : { QByteArray("x"), QByteArray("\xC3\xA9"), QByteArray("\xD9\x81"),
                 QByteArray("\xD8\xA7"), QByteArray("s") })
            for (int before = 0; before <= 40; ++before) {
                QByteArray title;
                while (title.size() < before)
                    title += filler;
                title = title.left(before - before % int(filler.size())) + word + " " + filler;
                for (const char* after : { "\nhttp://h/1\n#EXTINF:-1,Next\nhttp://h/2\n", "\nhttp://h/1" }) {
                    const QByteArray text = "#EXTM3U\n#EXTINF:-1 tvg-id=\"i\"," + title + after;
                    const ItemVector got = parseM3uUtf8(text, kNow);
                    compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
                    if (QTest::currentTestFailed()) {
                        m3u_parser_paths::setWideMasks(wide);
                        QFAIL(qPrintable(QString::fromUtf8(title)));
                    }
                }
            }
    }
    m3u_parser_paths::setWideMasks(wide);
}

void M3uParserEquivalenceTest::titleKindWordsOfBothHalves_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    const auto row = [](const char* first, const char* second) {
        QTest::newRow(
            qPrintable(QString::fromUtf8(first) + QStringLiteral(" / ") + QString::fromUtf8(second)))
            << QByteArray(first) << QByteArray(second);
    };
    row("serie", "movie"); // a film word after a series word: a film
    row("movie", "show"); // the film word first
    row("show", "serie"); // series words in both
    row("xmovie", "seas"); // a near miss, then a series word
    row("sho", "VOD"); // a cut word, then a film word
    row("\xD9\x85\xD8\xB3\xD9\x84\xD8\xB3\xD9\x84", "\xD8\xA7\xD9\x81\xD9\x84\xD8\xA7\xD9\x85");
    row("\xD9\x81\xD9\x8A", "\xD8\xB3\xD9\x8A\xD9\x86\xD9\x85\xD8\xA7");
}

// Two kind words of a title (no group, no path word) of 33 to 64 bytes, one
// in its first 32 bytes and one after, at every pair of places: the film
// word decides wherever it is, as a look at the whole title finds it, and
// the words of the second half are told (up to the title's last byte).
void M3uParserEquivalenceTest::titleKindWordsOfBothHalves()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const bool wide = m3u_parser_paths::wideMasks();
    const auto restore = qScopeGuard([&] { m3u_parser_paths::setWideMasks(wide); });
    for (const bool tryWide : { true, false }) {
        m3u_parser_paths::setWideMasks(tryWide);
        for (int at = 0; at + first.size() < 32; at += 3)
            for (int secondAt = 32; secondAt + second.size() <= 64; ++secondAt) {
                QByteArray title = QByteArray(at, 'x') + first;
                title += QByteArray(secondAt - title.size() - 1, 'y') + " " + second;
                for (const char* after : { "\nhttp://h/1\n#EXTINF:-1,Next\nhttp://h/2\n", "\nhttp://h/1" }) {
                    const QByteArray text = "#EXTM3U\n#EXTINF:-1 tvg-id=\"i\"," + title + after;
                    compareItems(
                        parseM3uUtf8(text, kNow), m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
                    if (QTest::currentTestFailed())
                        QFAIL(qPrintable(QString::fromUtf8(title)));
                }
            }
    }
}

void M3uParserEquivalenceTest::textsOfEveryLengthAgreeWithTheFirstForm_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : { 1u, 2u, 3u }) {
        QTest::newRow(qPrintable(QStringLiteral("wide steps, seed %1").arg(seed))) << true << seed;
        QTest::newRow(qPrintable(QStringLiteral("narrow steps, seed %1").arg(seed))) << false << seed;
    }
}

// Both forms of the text decoders and of the address scan (the wide one
// where this machine has it), on texts whose last byte is the last one
// allocated.
void M3uParserEquivalenceTest::textsOfEveryLengthAgreeWithTheFirstForm()
{
    QFETCH(bool, wide);
    QFETCH(quint32, seed);
    const QByteArray text = textsOfEveryLength(seed);
    const std::vector<char> exact(text.begin(), text.end());
    const bool wasWide = m3u_parser_paths::wideMasks();
    m3u_parser_paths::setWideMasks(wide);
    const ItemVector got = parseM3uUtf8(QByteArrayView(exact.data(), qsizetype(exact.size())), kNow);
    m3u_parser_paths::setWideMasks(wasWide);
    compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

void M3uParserEquivalenceTest::textsAroundTheSecondDecodeStepAgreeWithTheFirstForm_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QByteArray>("before");
    // The first step of a text of 33 to 64 bytes in ASCII (only the second
    // decoded), or in two-byte letters (both decoded, the second step maybe
    // beginning within a letter).
    for (bool wide : { true, false }) {
        const QString form = wide ? u"wide"_qs : u"narrow"_qs;
        QTest::newRow(qPrintable(u"ASCII first step, "_qs + form)) << wide << QByteArray("a");
        QTest::newRow(qPrintable(u"letters in the first step, "_qs + form)) << wide << QByteArray("\xD8\xB9");
    }
}

// Titles and ids of 33 to 64 bytes whose first bytes are filled with
// before, with a sequence of two, three or four bytes at each place around
// the second step of 32 bytes and ASCII after it.
void M3uParserEquivalenceTest::textsAroundTheSecondDecodeStepAgreeWithTheFirstForm()
{
    QFETCH(bool, wide);
    QFETCH(QByteArray, before);
    QByteArray text = "#EXTM3U\n";
    for (const char* piece : { "\xD0\xB4", "\xE4\xB8\xAD", "\xF0\x9F\x93\xBA" })
        for (int at = 26; at <= 34; ++at)
            for (int size : { 36, 40, 63, 64 }) {
                QByteArray t;
                while (t.size() + before.size() <= at)
                    t += before;
                t += QByteArray(at - t.size(), 'a');
                t += piece;
                t += QByteArray(std::max<qsizetype>(0, size - t.size()), 'z');
                text
                    += "#EXTINF:-1 tvg-id=\"" + t + "\"," + t + "\nhttp://h/" + QByteArray::number(at) + '\n';
            }
    const std::vector<char> exact(text.begin(), text.end());
    const m3u_parser_paths::WideMasksFor masks(wide);
    const ItemVector got = parseM3uUtf8(QByteArrayView(exact.data(), qsizetype(exact.size())), kNow);
    QCOMPARE(got.size(), size_t(3 * 9 * 4));
    compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

void M3uParserEquivalenceTest::addressesAroundTheWideStepsAgreeWithTheFirstForm_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QByteArray>("text");
    for (int size : { 9, 31, 32, 33, 34, 35, 62, 63, 64, 65, 66, 67, 68, 95, 96, 97, 126, 127, 128, 129, 130,
             131, 132, 200 })
        for (const char* lastEnd : { "", "\n", "\n#", "\n#EXTINF:-1,x" })
            for (bool wide : { true, false })
                QTest::newRow(qPrintable(QStringLiteral("%1 bytes, then \"%2\", %3")
                                             .arg(size)
                                             .arg(QString::fromLatin1(lastEnd).replace(u'\n', u"\\n"_qs))
                                             .arg(wide ? u"wide"_qs : u"narrow"_qs)))
                    << wide << addressesOfSize(size, lastEnd);
}

// The address scan in both forms: where an address ends, whether it is all
// ASCII and its path words, read within its own bytes only, at every place
// around the steps, and near the end of a text whose last byte is the last
// one allocated.
void M3uParserEquivalenceTest::addressesAroundTheWideStepsAgreeWithTheFirstForm()
{
    QFETCH(bool, wide);
    QFETCH(QByteArray, text);
    const std::vector<char> exact(text.begin(), text.end());
    const m3u_parser_paths::WideMasksFor masks(wide);
    const ItemVector got = parseM3uUtf8(QByteArrayView(exact.data(), qsizetype(exact.size())), kNow);
    compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

void M3uParserEquivalenceTest::attributeLinesAgreeWithTheFirstForm_data()
{
    // Each line once as it stands and once with an attribute before it long
    // enough to move its keys and quotes across the first 64 bytes.
    QTest::addColumn<QByteArray>("line");
    const struct {
        const char* name;
        const char* line;
    } rows[] = {
        { "kept keys", "#EXTINF:-1 tvg-id=\"i\" tvg-logo=\"l\" logo=\"o\" group-title=\"G\",T" },
        { "last of a key wins",
            "#EXTINF:-1 tvg-logo=\"a\" logo=\"b\" tvg-logo=\"c\" group-title=\"G\" group-title=\"H\",T" },
        { "logo only", "#EXTINF:-1 logo=\"o\",T" },
        { "keys with no space between", "#EXTINF:-1 tvg-id=\"i\"tvg-logo=\"l\"group-title=\"G\",T" },
        { "near misses",
            "#EXTINF:-1 -logo=\"a\" a-logo=\"b\" xlogo=\"c\" Xtvg-id=\"d\" tvg-idx=\"e\" roup-title=\"f\" "
            "up-title=\"g\" xgroup-title=\"h\" group-title2=\"i\" g-id=\"j\" vg-id=\"k\" _tvg-logo=\"l\",T" },
        { "keys in other case", "#EXTINF:-1 TVG-ID=\"a\" Logo=\"b\" Group-Title=\"c\",T" },
        { "commas and '=' in values", "#EXTINF:-1 tvg-id=\"a,b=c\" group-title=\"x=\\\"y\",T,itle" },
        { "empty values", "#EXTINF:-1 tvg-id=\"\" tvg-logo=\"\" group-title=\"\",T" },
        { "quotes in the title", "#EXTINF:-1 group-title=\"G\",The \"Best\" Film" },
        { "quote after no '='", "#EXTINF:-1 tvg-id \"x\" group-title=\"G\",T" },
        { "quote after '=' after no key byte", "#EXTINF:-1 =\"x\" group-title=\"G\",T" },
        { "quote after '=' after a quote", "#EXTINF:-1 a=\"x\"=\"y\" group-title=\"G\",T" },
        { "unclosed last value", "#EXTINF:-1 group-title=\"G\" tvg-logo=\"l,T" },
        { "an attribute after the title", "#EXTINF:-1 tvg-id=\"i\",T group-title=\"G\"" },
        { "no comma", "#EXTINF:-1 tvg-id=\"i\" group-title=\"G\"" },
        { "no attributes", "#EXTINF:-1,Just a title" },
        { "line end in a value", "#EXTINF:-1 tvg-id=\"i\" group-title=\"G\nH\",T" },
        { "CR before the line end", "#EXTINF:-1 tvg-id=\"i\" group-title=\"G\",T \r" },
    };
    for (const auto& row : rows) {
        QTest::newRow(row.name) << QByteArray(row.line);
        QByteArray moved(row.line);
        moved.insert(11, "tvg-name=\"" + QByteArray(41, 'n') + "\" ");
        QTest::newRow(qPrintable(QStringLiteral("%1, moved").arg(row.name))) << moved;
    }
    // Keys right after "#EXTINF:" (the ':' before the key; nothing before the
    // line to read).
    for (const char* line :
        { "#EXTINF:tvg-id=\"i\",T", "#EXTINF:logo=\"o\",T", "#EXTINF:d=\"x\" logo=\"o\",T",
            "#EXTINF:group-title=\"G\",T", "#EXTINF:tvg-logo=\"l\",T", "#EXTINF:a=\"b\",T" })
        QTest::newRow(line) << QByteArray(line);
}

// Single #EXTINF: lines whose quotes pair as attributes or do not (stray
// quotes, keys too near the start), in both forms of the masks, each as the
// last bytes of a text and with more lines after it. Each text is the whole
// of its own block (a memory checker sees any read before or after it).
void M3uParserEquivalenceTest::attributeLinesAgreeWithTheFirstForm()
{
    QFETCH(QByteArray, line);
    const bool wide = m3u_parser_paths::wideMasks();
    for (bool on : { true, false }) {
        m3u_parser_paths::setWideMasks(on);
        for (const QByteArray& text :
            { line + "\nhttp://h/1", line + "\nhttp://h/1\n" + QByteArray(600, '#') }) {
            const std::vector<char> block(text.begin(), text.end());
            const ItemVector got = parseM3uUtf8(QByteArrayView(block.data(), qsizetype(block.size())), kNow);
            compareItems(got, m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
            if (QTest::currentTestFailed())
                break;
        }
    }
    m3u_parser_paths::setWideMasks(wide);
}

// Lines after lines whose keys stand at the same places, or have the same
// last bytes, and nearly match: another byte before the key (a key byte, a
// quote, a tab), a key longer at its start, another case, a key of 14 to 16
// bytes that ends like a kept one; in every order, more attributes than a
// line mostly has, and keys right after "#EXTINF:". Every value names its
// line, so a value given to the key of an earlier line shows.
void M3uParserEquivalenceTest::keysOfEarlierLinesDecideNoLaterOne()
{
    const QList<QByteArray> ids = { " tvg-id", " Xtvg-id", " vg-id", " tvg-idx", " TVG-ID", " _tvg-id",
        "\ttvg-id", "\"tvg-id", " aaaaaaaatvg-id", " baaaaaaaatvg-id", " cbaaaaaaaatvg-id", " g-id" };
    const QList<QByteArray> logos
        = { " tvg-logo", " logo", " a-logo", " -logo", " xlogo", " _tvg-logo", "\"logo", " aaaaaaaaaalogo" };
    const QList<QByteArray> groups = { " group-title", " xgroup-title", " up-title", " roup-title",
        " group-title2", "\"group-title", " aaagroup-title", " Group-Title" };
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < 400; ++i) {
        QList<QByteArray> keys = { ids[i % ids.size()], logos[(i * 7 + i / 3) % logos.size()],
            groups[(i * 5 + i / 4) % groups.size()] };
        if (i % 4 == 0) // mostly the kept keys, as in most lists
            keys = { " tvg-id", " tvg-logo", " group-title" };
        std::rotate(keys.begin(), keys.begin() + (i / 2) % 3, keys.end());
        if (i % 9 == 0) // more attributes than places known
            for (int k = 0; k < 18; ++k)
                keys.insert(k % 3, k % 2 ? QByteArray(" tvg-id") : " x" + QByteArray::number(k));
        QByteArray line = i % 13 == 0 ? "#EXTINF:" : "#EXTINF:-1";
        for (int k = 0; k < keys.size(); ++k) {
            const QByteArray key = i % 13 == 0 && k == 0 ? keys[k].mid(1) : keys[k];
            line += key + "=\"" + QByteArray::number(i) + "." + QByteArray::number(k) + "\"";
        }
        text += line + ",T" + QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) + "\n";
    }
    const std::vector<char> block(text.begin(), text.end()); // nothing to read past it
    const ItemVector want = m3u_reference::parseM3u(QString::fromUtf8(text), kNow);
    const bool wide = m3u_parser_paths::wideMasks();
    for (bool on : { true, false }) {
        m3u_parser_paths::setWideMasks(on);
        compareItems(parseM3uUtf8(QByteArrayView(block.data(), qsizetype(block.size())), kNow), want);
        if (QTest::currentTestFailed())
            break;
    }
    m3u_parser_paths::setWideMasks(wide);
}

// The keys of a list of one entry, which its parse knows of no earlier line
// (only the common keys are known at its start): the common ones, keys that
// hold one of them or differ from one in a byte or in case, each after a
// blank, a tab, a quote or a key byte, first in the line and after the
// kept keys.
void M3uParserEquivalenceTest::keysOfAOneEntryListAgreeWithTheFirstForm()
{
    const QList<QByteArray> keys = { "tvg-id", "tvg-name", "tvg-logo", "group-title", "tvg-chno",
        "tvg-country", "tvg-language", "logo", "tvg-shift", "tvg-type", "catchup", "catchup-days",
        "catchup-source", "tvg-rec", "timeshift", "radio", "xtvg-id", "tvg-ids", "tvg-i", "TVG-ID", "tvg_id",
        "my-logo", "logos", "tvg-logo2", "Logo", "group-titles", "xgroup-title", "roup-title", "tvg-names",
        "catchup-day", "catchup-days2", "xradio", "radio1", "timeshif", "tvg-nameaaaaaaaaaa" };
    const QList<QByteArray> befores = { " ", "\t", "\"", "x" };
    const bool wide = m3u_parser_paths::wideMasks();
    const auto restore = qScopeGuard([&] { m3u_parser_paths::setWideMasks(wide); });
    for (const QByteArray& key : keys) {
        for (const QByteArray& before : befores) {
            const QByteArray pair = before + key + "=\"v\"";
            for (const QByteArray& attributes :
                { " tvg-id=\"i\"" + pair + " tvg-logo=\"l\" group-title=\"g\"",
                    pair + " tvg-id=\"i\" tvg-logo=\"l\" group-title=\"g\"" }) {
                const QByteArray text = "#EXTM3U\n#EXTINF:-1" + attributes + ",T\nhttp://h/1\n";
                const ItemVector want = m3u_reference::parseM3u(QString::fromUtf8(text), kNow);
                for (bool on : { true, false }) {
                    m3u_parser_paths::setWideMasks(on);
                    compareItems(parseM3uUtf8(text, kNow), want);
                    if (QTest::currentTestFailed())
                        QFAIL(text.constData());
                }
            }
        }
    }
}

// Every character outside ASCII that is white space (as QChar tells, over
// all of Unicode) and the characters next to it, at both ends of a title, of
// a group and of an address, alone and after ASCII white space.
void M3uParserEquivalenceTest::titlesTrimmedOfEveryWhiteSpace()
{
    QList<char32_t> odd;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
        if (QChar::isSpace(c))
            for (const char32_t near : { char32_t(c - 1), c, char32_t(c + 1) })
                if (near >= 0x80 && (near < 0xD800 || near > 0xDFFF) && !odd.contains(near))
                    odd.push_back(near);
    QVERIFY(odd.size() > 20);
    QByteArray text = "#EXTM3U\n";
    for (const char32_t c : odd) {
        const QByteArray u = QString::fromUcs4(&c, 1).toUtf8();
        for (const QByteArray& at : { u, " " + u, u + "\t" }) {
            text += "#EXTINF:-1 group-title=\"" + at + "G" + at + "\"," + at + "T" + at + "\nhttp://h/" + at
                + "\n";
            text += "#EXTINF:-1," + at + "\n" + at + "\n";
        }
    }
    const ItemVector want = m3u_reference::parseM3u(QString::fromUtf8(text), kNow);
    const bool wide = m3u_parser_paths::wideMasks();
    for (bool on : { true, false }) {
        m3u_parser_paths::setWideMasks(on);
        compareItems(parseM3uUtf8(text, kNow), want);
        if (QTest::currentTestFailed())
            break;
    }
    m3u_parser_paths::setWideMasks(wide);
}

void M3uParserEquivalenceTest::groupTextsToldApartByEveryByte_data()
{
    QTest::addColumn<int>("size");
    for (int size : { 1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40 })
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

// Group texts of one size that differ in one byte only (the first, the
// middle or the last, and in a text of more than sixteen bytes the first
// and the last between its first and its last eight), more of them than the
// short list of groups holds, in turns; and one group in the last bytes of
// the text.
void M3uParserEquivalenceTest::groupTextsToldApartByEveryByte()
{
    QFETCH(int, size);
    QByteArray text = "#EXTM3U\n";
    std::vector<int> places { 0, size / 2, size - 1 };
    if (size > 16)
        places.insert(places.end(), { 8, size - 9 });
    for (int round = 0; round < 3; ++round)
        for (int at : places)
            for (char c : { 'a', 'b', 'c', 'd' }) {
                QByteArray group(size, 'G');
                group[at] = c;
                text += "#EXTINF:-1 group-title=\"" + group + "\",T\nhttp://h/" + group + "\n";
            }
    text += "#EXTINF:-1 group-title=\"" + QByteArray(size, 'G') + "\",\nh";
    const std::vector<char> block(text.begin(), text.end()); // nothing to read past it
    compareItems(parseM3uUtf8(QByteArrayView(block.data(), qsizetype(block.size())), kNow),
        m3u_reference::parseM3u(QString::fromUtf8(text), kNow));
}

// Pieces that nothing reads yet (every thread of the shared pool busy) close
// the pipe's gate once they add up to its limit, so the download waits; once
// they are read it opens again, and the body ends whole.
void M3uParserEquivalenceTest::pipeHoldsTheDownloadBackWhileItsPiecesWait()
{
    const QByteArray body = test::panelPlaylist(120000);
    constexpr qsizetype kPiece = 256 * 1024;
    QVERIFY(body.size() > 2 * M3uBodyPipe::kCloseAtBytes);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int busy = pool->maxThreadCount();
    QSemaphore held;
    QSemaphore release;
    for (int t = 0; t < busy; ++t)
        pool->start([&] {
            held.release();
            release.acquire();
        });
    held.acquire(busy);
    auto pipe = std::make_shared<M3uBodyPipe>(kNow);
    pipe->begin(200, body.size());
    qsizetype at = 0;
    for (; at < body.size() && !pipe->gate()->isClosed(); at += kPiece)
        pipe->push(body.mid(at, kPiece));
    const bool closedInTime = at >= M3uBodyPipe::kCloseAtBytes && at < M3uBodyPipe::kCloseAtBytes + kPiece;
    release.release(busy);
    QVERIFY2(closedInTime, qPrintable(QString::number(at)));
    // The reading catches up and opens the gate; the rest comes.
    QTRY_VERIFY(!pipe->gate()->isClosed());
    for (; at < body.size(); at += kPiece)
        pipe->push(body.mid(at, kPiece));
    pipe->finishReading();
    pipe->finishParse();
    QCOMPARE(pipe->reader().facts().bytes, qint64(body.size()));
    compareItems(pipe->takeParsed().items, parseM3uUtf8(body, kNow));
    pool->waitForDone();
}

QTEST_GUILESS_MAIN(M3uParserEquivalenceTest)
#include "tst_m3u_parser_equivalence.moc"
