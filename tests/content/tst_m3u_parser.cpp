// The M3U parser on its own: entries, attributes, titles, groups, kinds and
// the regrouping of categories.
#include "catalogue/classify/category_naming.h"
#include "catalogue/content/m3u_parser.h"
#include "catalogue/content/m3u_parser_paths.h"
#include "support/corpus.h"

#include <QtTest>
#include <limits>
#include <map>
#include <vector>

using namespace vexo;

namespace {
constexpr qint64 kNow = 1767225600123;

// The name and id of the item of each address http://h/<i>: names[i] and
// ids[i] (the regroup may have moved the items).
void expectNamesAndIdsByAddress(const ItemVector& items, const QStringList& names, const QStringList& ids)
{
    // The map points into the caller's vector, so it must not outlive this call. Two items of one
    // address would leave just the later one here, which is why the callers number their addresses
    // without repeats.
    QMap<QString, const ContentItem*> by;
    for (const auto& it : items)
        by[it.streamUrl] = &it;
    // The loop runs over the names and reads ids at the same index, so ids must be at least as
    // long as names. Items beyond the names are not looked at; callers compare the counts before
    // they call this.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const ContentItem* it = by.value(QStringLiteral("http://h/") + QString::number(i));
        // A missing address gives a null pointer from value(), caught here before it is followed.
        // A failing QtTest macro returns from this helper, not from the test that called it, so
        // the callers make this their last step.
        QVERIFY(it);
        QCOMPARE(it->name, names[i]);
        QCOMPARE(it->id, ids[i]);
    }
}

// Keeps the order of the items, so tests of the regrouping can compare the whole sequence at once.
QStringList names(const ItemVector& items)
{
    QStringList out;
    for (const auto& it : items)
        out << it.name;
    return out;
}
// Runs parallel to names(): index i of both lists is the same item.
QStringList categories(const ItemVector& items)
{
    QStringList out;
    for (const auto& it : items)
        out << it.category;
    return out;
}
} // namespace

// QtTest runs each private slot as a test, except those ending in _data, which fill the table for
// the test of the same name without that ending. A new test has to be declared here to be run, and
// a renamed one needs its _data slot renamed with it. The class holds no fields: each test builds
// its own text, parses it and checks the items, so tests can be run alone or in another order.
class M3uParserTest : public QObject {
    Q_OBJECT
private slots:
    void entryFields();
    void lineEndsAndBlanks();
    void titles_data();
    void titles();
    void idsWithoutTvgId();
    void idsCarryTheTimeInDecimal_data();
    void idsCarryTheTimeInDecimal();
    void idsCarryTheLineInDecimal();
    void extgrpSetsGroupOfLaterEntries();
    void textEndsOutsideAscii();
    void titlesOfTwoByteLetters();
    void titlesAroundTheWideSteps_data();
    void titlesAroundTheWideSteps();
    void directivesBeforeTheAddress_data();
    void directivesBeforeTheAddress();
    void entriesWithoutAddress();
    void scatteredCategoriesComeOutContiguous();
    void groupTextsCountEveryCopy_data();
    void groupTextsCountEveryCopy();
    void attributes_data();
    void attributes();
    void kinds_data();
    void kinds();
    void regroupRenamesGenericGroupsOnly();
    void groupsThatShareAMemoPlace();
    void titlesRepeatedInARow();
    void resultCountsAndCategories();
    void corpusFiles_data();
    void corpusFiles();
    void backgroundParse();
};

void M3uParserTest::entryFields()
{
    const QString text
        = QStringLiteral("#EXTM3U\n"
                         "#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"http://l/a.png\" group-title=\"News\",BBC One\n"
                         "http://host/live/1.ts\n");
    const ItemVector items = parseM3u(text, kNow);
    QCOMPARE(items.size(), size_t(1));
    const ContentItem& it = items[0];
    // An id is the tvg-id, an underscore and the line number counted from 0. The line number keeps
    // entries apart that carry the same tvg-id.
    QCOMPARE(it.id, QStringLiteral("a_1"));
    QCOMPARE(it.name, QStringLiteral("BBC One"));
    QCOMPARE(it.streamUrl, QStringLiteral("http://host/live/1.ts"));
    QCOMPARE(it.logoUrl, std::optional<QString>(QStringLiteral("http://l/a.png")));
    QCOMPARE(it.category, QStringLiteral("News"));
    // categoryId is optional, as an entry may have no group; category is filled in either case.
    // For a usable group such as this one both hold the group's text.
    QCOMPARE(it.categoryId, std::optional<QString>(QStringLiteral("News")));
    QCOMPARE(it.type, QStringLiteral("live"));
    QVERIFY(!it.extraData);
}

void M3uParserTest::lineEndsAndBlanks()
{
    // CRLF, indentation, trailing blanks and blank lines change nothing.
    const QString lf
        = QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"x\" logo=\"L\" group-title=\"G\",One\nhttp://h/1\n"
                         "#EXTINF:-1 tvg-id=\"y\",Two\nhttp://h/2\n");
    // The same two entries as in lf, with a blank line after the header, blanks and a tab before
    // lines, blanks after them and \r\n ends. Names and addresses must come out as before; only
    // the line numbers in the ids may move.
    const QString crlf = QStringLiteral(
        "#EXTM3U\r\n\r\n   #EXTINF:-1 tvg-id=\"x\" logo=\"L\" group-title=\"G\",One  \r\n\thttp://h/1 \r\n"
        "#EXTINF:-1 tvg-id=\"y\",Two\r\nhttp://h/2\r\n");
    const ItemVector a = parseM3u(lf, kNow);
    const ItemVector b = parseM3u(crlf, kNow);
    QCOMPARE(a.size(), size_t(2));
    QCOMPARE(b.size(), size_t(2));
    QCOMPARE(names(b), names(a));
    QCOMPARE(b[0].streamUrl, QStringLiteral("http://h/1"));
    QCOMPARE(b[1].streamUrl, QStringLiteral("http://h/2"));
    // The logo came from an attribute called logo, not tvg-logo: the parser takes that spelling
    // too. The value must also come through without anything of the \r\n at the end of its line.
    QCOMPARE(b[0].logoUrl, std::optional<QString>(QStringLiteral("L")));
    // Ids count the lines of the text as given, blank ones included (empty
    // ones, of a '\n' alone, as those of blanks).
    QCOMPARE(a[0].id, QStringLiteral("x_1"));
    QCOMPARE(b[0].id, QStringLiteral("x_2"));
    for (const QString& text :
        { QStringLiteral("#EXTM3U\n\n\n#EXTINF:-1,One\nhttp://h/1\n\n#EXTINF:-1,Two\n\nhttp://h/2"),
            QStringLiteral(
                "#EXTM3U\n\r\n \n#EXTINF:-1,One\nhttp://h/1\n\t\n#EXTINF:-1,Two\n\r\nhttp://h/2") }) {
        const ItemVector blanks = parseM3u(text, kNow);
        QCOMPARE(blanks.size(), size_t(2));
        QCOMPARE(blanks[0].id, QString::number(kNow) + QStringLiteral("_3"));
        QCOMPARE(blanks[1].id, QString::number(kNow) + QStringLiteral("_6"));
        QCOMPARE(blanks[1].streamUrl, QStringLiteral("http://h/2"));
    }
}

// The group column is empty for rows whose entry has no group, since titles() turns a missing
// categoryId into an empty string before it compares.
void M3uParserTest::titles_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("group");
    QTest::newRow("plain") << "#EXTINF:-1,BBC One"
                           << "BBC One"
                           << "";
    // Without a separating comma, or with nothing but blanks after it, the entry is kept under the
    // name "Unknown" instead of being dropped or left without a name.
    QTest::newRow("no comma") << "#EXTINF:-1 tvg-id=\"a\""
                              << "Unknown"
                              << "";
    QTest::newRow("comma last") << "#EXTINF:-1 tvg-id=\"a\","
                                << "Unknown"
                                << "";
    QTest::newRow("blank after comma") << "#EXTINF:-1,   "
                                       << "Unknown"
                                       << "";
    // The first comma outside quotes ends the attributes; later ones belong to the title, so the
    // title here keeps its own comma and loses the blank in front.
    QTest::newRow("comma in title") << "#EXTINF: -1, name,with comma"
                                    << "name,with comma"
                                    << "";
    QTest::newRow("comma in group value") << "#EXTINF:-1 group-title=\"News, Sports\",Channel"
                                          << "Channel"
                                          << "News, Sports";
    // This line has three commas: one inside the quotes of tvg-name, one after the closing quote
    // of group-title and one in the title. The middle one separates, so the search for it must
    // step over quoted values and must not simply take the first or the last comma.
    QTest::newRow("comma in name value")
        << "#EXTINF:-1 tvg-name=\"The Good, the Bad\" group-title=\"Films\",The Good, the Bad"
        << "The Good, the Bad"
        << "Films";
    // The quote opens and is not closed, so stepping over quoted text would run to the end of the
    // line and lose the title. The comma inside the open quote must serve as the separator after
    // all.
    QTest::newRow("unclosed quote") << "#EXTINF:-1 tvg-name=\"abc,Name"
                                    << "Name"
                                    << "";
}

void M3uParserTest::titles()
{
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, group);
    // The address line is needed because an entry without one yields no item. There is no #EXTM3U
    // header here: entries are read without it.
    const ItemVector items = parseM3u(line + QStringLiteral("\nhttp://h/x\n"), kNow);
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(items[0].name, title);
    // With value_or a missing group and an empty one compare alike, so the table needs no separate
    // mark for "none".
    QCOMPARE(items[0].categoryId.value_or(QString()), group);
}

void M3uParserTest::idsWithoutTvgId()
{
    const ItemVector items = parseM3u(
        QStringLiteral("#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n#EXTINF:-1 tvg-ID=\"up\",B\nhttp://h/b\n"), kNow);
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].id, QString::number(kNow) + QStringLiteral("_1"));
    // Attribute names are case-sensitive: "tvg-ID" is not "tvg-id".
    QCOMPARE(items[1].id, QString::number(kNow) + QStringLiteral("_3"));

    // Without a given time the current time is used.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The time argument is left out, so the parser has to read the clock itself. Reading the clock
    // before the call and again in the check brackets the stamp without depending on how long the
    // parse takes.
    const ItemVector now = parseM3u(QStringLiteral("#EXTINF:-1,A\nhttp://h/a\n"));
    const qint64 stamp = now[0].id.section(u'_', 0, 0).toLongLong();
    QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch());

    // The time is read once a parse, also when the first entries have a
    // tvg-id: every entry without one carries the same time.
    const ItemVector later = parseM3u(QStringLiteral(
        "#EXTINF:-1 tvg-id=\"x\",A\nhttp://h/a\n#EXTINF:-1,B\nhttp://h/b\n#EXTINF:-1,C\nhttp://h/c\n"));
    QCOMPARE(later.size(), size_t(3));
    // Finds an item by its name, so the checks do not rest on the order in which the items come
    // out. A name that is not there gives an empty string, which makes the comparisons below fail.
    const auto idOf = [&](const QString& name) {
        for (const ContentItem& item : later)
            if (item.name == name)
                return item.id;
        return QString();
    };
    QCOMPARE(idOf(u"A"_qs), u"x_0"_qs);
    const QString laterStamp = idOf(u"B"_qs).section(u'_', 0, 0);
    QVERIFY(
        laterStamp.toLongLong() >= before && laterStamp.toLongLong() <= QDateTime::currentMSecsSinceEpoch());
    // The stamp was cut from the id of B, so this line checks the line number; the next one
    // compares C with the same stamp and shows that both entries got one reading of the clock.
    QCOMPARE(idOf(u"B"_qs), laterStamp + u"_2"_qs);
    QCOMPARE(idOf(u"C"_qs), laterStamp + u"_4"_qs);
}

void M3uParserTest::idsCarryTheTimeInDecimal_data()
{
    // Times around the places where the digits are made in other steps:
    // pairs, eight digits at a time past 32 bits, zeros inside a chunk,
    // every length of nine to sixteen digits (all sixteen made at once and
    // the leading zeros moved out), zeros and nines in each part of four.
    QTest::addColumn<qint64>("now");
    // Values stand in pairs on both sides of a change: 99 and 100 for the second and third digit,
    // 4294967295 and 4294967296 for the last value that fits 32 bits and the first that does not,
    // 9999999999999999 and 10000000000000000 for sixteen and seventeen digits. The largest qint64
    // has nineteen digits and is the upper end of the range; negative times are not covered.
    for (qint64 t : { qint64(0), qint64(7), qint64(10), qint64(99), qint64(100), qint64(4294967295),
             qint64(4294967296), qint64(99999999), qint64(100000000), qint64(999999999), qint64(1000000000),
             qint64(12345678901), qint64(100000000009), kNow, qint64(1700000000000), qint64(1700000000009),
             qint64(1700000100000), qint64(98765432109876), qint64(100000000000000), qint64(1000100010001000),
             qint64(1099909990999099), qint64(9999999999999999), qint64(10000000000000000),
             qint64(100000000000000001), qint64(1000000000000000000), std::numeric_limits<qint64>::max() })
        QTest::addRow("%lld", qlonglong(t)) << t;
}

void M3uParserTest::idsCarryTheTimeInDecimal()
{
    QFETCH(qint64, now);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("#EXTINF:-1,N%1\nhttp://h/%1\n").arg(i);
    const ItemVector items = parseM3u(text, now);
    QCOMPARE(items.size(), size_t(12));
    for (size_t i = 0; i < items.size(); ++i)
        QCOMPARE(items[i].id, QString::number(now) + u'_' + QString::number(2 * i));
}

void M3uParserTest::idsCarryTheLineInDecimal()
{
    // The line numbers of every length up to five digits, each digit at
    // each value (an entry every third line from line 0 on, a blank line
    // after each address), the step past four digits included.
    constexpr int kEntries = 3400;
    QString text;
    for (int i = 0; i < kEntries; ++i)
        text += QStringLiteral("#EXTINF:-1,N\nhttp://h/%1\n\n").arg(i);
    const ItemVector items = parseM3u(text, kNow);
    QCOMPARE(items.size(), size_t(kEntries));
    for (const ContentItem& item : items) {
        // The entry's number is read back from the end of its address, so the check holds wherever
        // the item stands in the result.
        const int entry = item.streamUrl.section(u'/', -1).toInt();
        QCOMPARE(item.id, QString::number(kNow) + u'_' + QString::number(3 * entry));
    }
}

// An #EXTGRP line sets a group that stays in force for the entries after it until the next
// #EXTGRP. A group-title attribute takes precedence for its own entry and leaves the group in
// force untouched.
void M3uParserTest::extgrpSetsGroupOfLaterEntries()
{
    const ItemVector items
        = parseM3u(QStringLiteral("#EXTM3U\n#EXTINF:-1,Before\nhttp://h/0\n"
                                  "#EXTGRP: Sports \n#EXTINF:-1,One\nhttp://h/1\n#EXTINF:-1,Two\nhttp://h/2\n"
                                  "#EXTINF:-1 group-title=\"Kids\",Three\nhttp://h/3\n"
                                  "#EXTINF:-1,After Three\nhttp://h/3a\n"
                                  "#EXTGRP:Music\n#EXTINF:-1,Four\nhttp://h/4\n"),
            kNow);
    QCOMPARE(items.size(), size_t(6));
    // Looked up by name, because items of one group are gathered: "After Three" has the group
    // Sports and so need not stand after "Three" in the result.
    QMap<QString, QString> groupOf;
    for (const auto& it : items)
        groupOf[it.name] = it.categoryId.value_or(QString());
    // The first entry ended with its address before the #EXTGRP line came, so the group must not
    // reach back to it.
    QCOMPARE(groupOf["Before"], QString());
    QCOMPARE(groupOf["One"], QStringLiteral("Sports"));
    QCOMPARE(groupOf["Two"], QStringLiteral("Sports"));
    QCOMPARE(groupOf["Three"], QStringLiteral("Kids"));
    // The #EXTGRP group again after an entry of a group of its own.
    QCOMPARE(groupOf["After Three"], QStringLiteral("Sports"));
    QCOMPARE(groupOf["Four"], QStringLiteral("Music"));
}

void M3uParserTest::textEndsOutsideAscii()
{
    // Titles and #EXTGRP groups that begin and end with each kind of
    // character: ASCII, letters of two, three and four bytes, and white
    // space outside ASCII of two bytes (U+00A0, U+0085) and three (U+1680,
    // U+2003, U+3000), next to a letter of the same lead byte (U+00E9,
    // U+2116, U+3042). Both are trimmed as QString::trimmed does.
    static const char16_t* const kEnds[] = { u"a", u" ", u"\u00E9", u"\u00A0", u"\u0085", u"\u0639",
        u"\u4E2D", u"\u0E01", u"\u1680", u"\u2003", u"\u2116", u"\u3000", u"\u3042", u"\U0001F4FA",
        u"\u00E9\u00A0", u"\u3042\u3000", u"\U0001F4FA\u2003" };
    QString text = QStringLiteral("#EXTM3U\n");
    QStringList expected;
    // All 17 * 17 = 289 pairs of a first and a last end are tried, so that trimming at the front
    // and at the back are tested independently of each other.
    for (const char16_t* first : kEnds)
        for (const char16_t* last : kEnds) {
            // The word in the middle keeps the text from being blank, so no title here can fall
            // back to "Unknown" and no group can come out empty.
            const QString t = QString::fromUtf16(first) + QStringLiteral("News") + QString::fromUtf16(last);
            // The same text is used as group and as title, which takes both through their trimming
            // in one entry. The address carries the index that the expected text gets two lines
            // further down, so it must be built before expected grows.
            text += QStringLiteral("#EXTGRP:") + t + QStringLiteral("\n#EXTINF:-1,") + t
                + QStringLiteral("\nhttp://h/") + QString::number(expected.size()) + u'\n';
            expected << t.trimmed();
        }
    const ItemVector items = parseM3u(text, kNow);
    QCOMPARE(items.size(), size_t(expected.size()));
    // Keyed by address and not by name, because names repeat: "News" with blanks around it and
    // "News" with U+00A0 around it both trim to the same text.
    QMap<QString, QString> nameOf, groupOf;
    for (const auto& it : items) {
        nameOf[it.streamUrl] = it.name;
        groupOf[it.streamUrl] = it.categoryId.value_or(QString());
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString url = QStringLiteral("http://h/") + QString::number(i);
        QCOMPARE(nameOf[url], expected[i]);
        QCOMPARE(groupOf[url], expected[i]);
    }
}

void M3uParserTest::titlesOfTwoByteLetters()
{
    // Titles of letters of two bytes (Cyrillic, Arabic, Latin) and ASCII,
    // moved by every shift across the steps of sixteen bytes (a lead byte
    // at each place, also the last of a step), of every length to 70 bytes,
    // some with a letter of three or four bytes after them or with steps of
    // ASCII only between them.
    static const char16_t* const kTails[] = { u"", u"\u4E2D", u"\U0001F4FA x", u"1",
        u" 0123456789 abcdefghij klmnopqrstuv \u0434 0123456789 abc" };
    const QString letters = QStringLiteral("\u0434\u00E9 \u0639\u0631\u0628\u064A\u0629 Ab\u0416\u0645");
    QString text = QStringLiteral("#EXTM3U\n");
    QStringList expected, ids;
    // The leading x letters move the first two-byte letter by one byte per round. Eighteen shifts
    // pass every place in a step of sixteen bytes and go two places into the next step.
    for (int shift = 0; shift < 18; ++shift)
        for (int count = 1; count <= 2 * letters.size(); count += 3)
            for (const char16_t* tail : kTails) {
                QString t = QString(shift, u'x');
                for (int k = 0; k < count; ++k)
                    t += letters[k % letters.size()];
                t += QString::fromUtf16(tail);
                // The whole title is also the tvg-id, so the same bytes are read once as an
                // attribute value and once as a title. The number in the address is the index of
                // the entry, taken before expected grows.
                text += QStringLiteral("#EXTINF:-1 tvg-id=\"") + t + QStringLiteral("\",") + t
                    + QStringLiteral("\nhttp://h/") + QString::number(expected.size()) + u'\n';
                expected << t.trimmed();
                // expected already holds this entry here, so entry n sees a size of n + 1 and 2 *
                // (n + 1) - 1 = 2 * n + 1 is its line: 1 for the first, 3 for the second. The id
                // keeps t untrimmed, as attribute values are not trimmed: 16 letters with the
                // empty tail end in a blank, which stays in the id but not in the name.
                ids << t + u'_' + QString::number(2 * expected.size() - 1);
            }
    const ItemVector items = parseM3u(text, kNow);
    QCOMPARE(items.size(), size_t(expected.size()));
    expectNamesAndIdsByAddress(items, expected, ids);
}

void M3uParserTest::titlesAroundTheWideSteps_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("letters");
    const struct {
        const char* name;
        const char16_t* letters;
    } kinds[] = {
        { "two-byte letters", u"\u0639\u0631\u0628 \u064A\u0629\u0434\u00E9\u03A9" },
        { "three-byte letters", u"\u4E2D\u6587\u3042 \u0E01\u0915\u20AC\u3000" },
        { "two- and three-byte letters among ASCII", u"\u0639a\u4E2D \u0434\u3042Z9\u00E9\u0E01-\u0416" },
        { "letters of every length of sequence", u"\u0639\u4E2D\U0001F4FA\u0434\u3042x\u00E9" },
    };
    // Each set of letters runs once with wide set and once without, and both runs must meet the
    // same expected names and ids. That holds the two settings to one result.
    for (const auto& kind : kinds)
        for (bool wide : { true, false })
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QLatin1String(kind.name), wide ? u"wide"_qs : u"narrow"_qs)))
                << wide << QString::fromUtf16(kind.letters);
}

void M3uParserTest::titlesAroundTheWideSteps()
{
    // Titles (and the tvg-id of each) of every length from 1 to 70 bytes:
    // 0 to 33 ASCII bytes, then the letters from one of their first places
    // on, so that a sequence begins at every place of a step of 32 bytes
    // (the last ones too, its bytes going on into the next step). Each is
    // also the title of the last entry of a text whose last byte is the last
    // one allocated, its line read where it lies (a long attribute first):
    // its steps meet the end of what can be read. Names and ids are the
    // bytes as QString::fromUtf8 decodes them.
    QFETCH(bool, wide);
    QFETCH(QString, letters);
    // This has to be a named object: it lives to the end of the test and so covers the short
    // parses in the loop as well as the long one after it. A temporary would be gone at the end of
    // this line.
    const m3u_parser_paths::WideMasksFor masks(wide);
    // One element per character, not per QChar: a character such as U+1F4FA takes two QChars,
    // which are cut out together and give one sequence of four bytes. Encoded apart, the two
    // halves would not be valid characters.
    std::vector<QByteArray> letterBytes;
    for (qsizetype i = 0; i < letters.size(); i += letters[i].isHighSurrogate() ? 2 : 1)
        letterBytes.push_back(letters.mid(i, letters[i].isHighSurrogate() ? 2 : 1).toUtf8());
    QByteArray text = "#EXTM3U\n";
    // The local list hides the helper names() within this test.
    QStringList names, ids;
    int lastCases = 0;
    for (int length = 1; length <= 70; ++length)
        for (int shift = 0; shift < 34; ++shift)
            for (size_t from = 0; from < 3; ++from) {
                QByteArray title(shift, 'x');
                // Letters are added whole, so a title can end up to three bytes past the wanted
                // length, for instance when a four-byte letter starts at its last byte. Where
                // shift is already at or above length nothing is added and the title is plain
                // ASCII: length 3 with shift 10 gives ten x.
                for (size_t k = from; title.size() < length; ++k)
                    title += letterBytes[k % letterBytes.size()];
                // The expected text is decoded by Qt from the complete title, independently of the
                // parser's own steps.
                const QString want = QString::fromUtf8(title);
                text += "#EXTINF:-1 tvg-id=\"" + title + "\"," + title + "\nhttp://h/"
                    + QByteArray::number(names.size()) + '\n';
                names << want.trimmed();
                // names already counts this title, so 2 * size - 1 is the line of its #EXTINF
                // after the header: 1, 3, 5 and so on. Swapping this with the line above would
                // shift every expected id by two lines.
                ids << want + u'_' + QString::number(2 * names.size() - 1);

                const QByteArray last = "#EXTM3U\n#EXTINF:-1 tvg-logo=\"" + QByteArray(600, 'p') + "\","
                    + title + "\nhttp://h/1";
                // A QByteArray keeps a zero byte behind its data, so a read one past the end would
                // go unnoticed there. The vector holds exactly the bytes of the text, and the view
                // passed to the parser does not own them, so the vector has to stay alive during
                // the call.
                const std::vector<char> exact(last.begin(), last.end());
                const ItemVector items
                    = parseM3uUtf8(QByteArrayView(exact.data(), qsizetype(exact.size())), kNow);
                QCOMPARE(items.size(), size_t(1));
                QCOMPARE(items[0].name, want.trimmed());
                ++lastCases;
            }
    // The second way through the same titles: one long text in which each is followed by further
    // lines, where the short texts above end soon after their title. 70 * 34 * 3 = 7140 entries
    // are expected.
    const ItemVector items = parseM3uUtf8(text, kNow);
    QCOMPARE(items.size(), size_t(names.size()));
    QCOMPARE(lastCases, names.size());
    expectNamesAndIdsByAddress(items, names, ids);
}

// The between column is the text put between an #EXTINF and its address; group is what the entry
// waiting for that address must end up with.
void M3uParserTest::directivesBeforeTheAddress_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("group");
    QTest::newRow("vlc options") << "#EXTVLCOPT:http-user-agent=X\n#EXTVLCOPT:http-referrer=http://r/\n"
                                 << "";
    QTest::newRow("kodi props") << "#KODIPROP:inputstream=inputstream.adaptive\n\n#KODIPROP:a=b\n"
                                << "";
    QTest::newRow("comment and blanks") << "\n# a comment\n\n"
                                        << "";
    // An #EXTGRP after the #EXTINF still counts for the waiting entry, so the group can be settled
    // only when the address arrives, not when the #EXTINF is read.
    QTest::newRow("extgrp on the way") << "#EXTGRP:Docs\n#EXTVLCOPT:x=y\n"
                                       << "Docs";
}

void M3uParserTest::directivesBeforeTheAddress()
{
    QFETCH(QString, between);
    QFETCH(QString, group);
    const ItemVector items = parseM3u(QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"k\",Kept\n") + between
            + QStringLiteral("http://h/kept\n#EXTINF:-1,Next\nhttp://h/next\n"),
        kNow);
    QCOMPARE(names(items).size(), 2);
    QMap<QString, ContentItem> by;
    // The map keeps copies. A name that is missing would give an empty item from operator[], and
    // the comparison of its address would then fail.
    for (const auto& it : items)
        by[it.name] = it;
    QCOMPARE(by["Kept"].streamUrl, QStringLiteral("http://h/kept"));
    QCOMPARE(by["Kept"].id, QStringLiteral("k_1"));
    QCOMPARE(by["Kept"].categoryId.value_or(QString()), group);
    QCOMPARE(by["Next"].streamUrl, QStringLiteral("http://h/next"));
}

void M3uParserTest::entriesWithoutAddress()
{
    // An entry followed by the next #EXTINF: (or by the end) has no address.
    const ItemVector items = parseM3u(
        QStringLiteral(
            "#EXTM3U\n#EXTINF:-1,Lost\n#EXTVLCOPT:a=b\n#EXTINF:-1,Found\nhttp://h/f\nhttp://h/stray\n"
            "#EXTINF:-1,Last\n#EXTVLCOPT:a=b\n"),
        kNow);
    // "Lost" is dropped when the next #EXTINF begins and "Last" when the text ends. The stray
    // address follows one that already closed its entry, so it makes no item and does not replace
    // the address of "Found".
    QCOMPARE(names(items), QStringList { QStringLiteral("Found") });
    QCOMPARE(items[0].streamUrl, QStringLiteral("http://h/f"));
}

void M3uParserTest::scatteredCategoriesComeOutContiguous()
{
    const ItemVector items = parseM3u(QStringLiteral("#EXTM3U\n"
                                                     "#EXTINF:-1 group-title=\"A\",a1\nhttp://h/1\n"
                                                     "#EXTINF:-1 group-title=\"B\",b1\nhttp://h/2\n"
                                                     "#EXTINF:-1 group-title=\"A\",a2\nhttp://h/3\n"
                                                     "#EXTINF:-1 group-title=\"C\",c1\nhttp://h/4\n"
                                                     "#EXTINF:-1 group-title=\"B\",b2\nhttp://h/5\n"
                                                     "#EXTINF:-1 group-title=\"A\",a3\nhttp://h/6\n"),
        kNow);
    // Groups come out in the order of their first entries, and within a group the entries keep the
    // order of the text. A is first seen on the first entry, B on the second and C on the fourth,
    // so a2 and a3 move up in front of b1.
    QCOMPARE(names(items), (QStringList { "a1", "a2", "a3", "b1", "b2", "c1" }));
    QCOMPARE(categories(items), (QStringList { "A", "A", "A", "B", "B", "C" }));
}

void M3uParserTest::groupTextsCountEveryCopy_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("entries");
    QTest::newRow("one group") << 1 << 5;
    QTest::newRow("two groups, short list") << 2 << 9;
    QTest::newRow("a few groups, long list") << 7 << 40;
    QTest::newRow("more groups than the first room") << 45 << 200;
}

// Every item of a group shares the group's text as its category and
// category id; each storage counts exactly the texts that hold it, so the
// last one left owns it alone.
void M3uParserTest::groupTextsCountEveryCopy()
{
    QFETCH(int, groups);
    QFETCH(int, entries);
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i)
        text += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"Group "
            + QByteArray::number((i * 7) % groups) + "\",Channel " + QByteArray::number(i) + "\nhttp://h/"
            + QByteArray::number(i) + "\n";
    // Both ways into the parser, from UTF-8 bytes and from a QString, are held to the same
    // counting. Each round parses anew, so nothing is shared between the two results.
    for (const bool utf8 : { true, false }) {
        ItemVector items = utf8 ? parseM3uUtf8(text, kNow) : parseM3u(QString::fromUtf8(text), kNow);
        QCOMPARE(int(items.size()), entries);
        // This also prepares the next step: a category that begins with "Group " is not empty, so
        // a missing categoryId would fail the comparison here. The lambda below can then
        // dereference categoryId for every item.
        for (const ContentItem& it : items) {
            QVERIFY(it.category.startsWith(u"Group "));
            QCOMPARE(it.categoryId.value_or(QString()), it.category);
        }
        std::map<const void*, int> holders;
        // Visits the texts of an item that can share storage with one another or with other items.
        // If a further text of ContentItem came to share one of these, it would have to join this
        // list, or the count made here would fall short of the real one.
        const auto each = [&](const auto& f) {
            for (ContentItem& it : items)
                for (QString* t :
                    { &it.id, &it.name, &it.streamUrl, &it.category, &*it.categoryId, &it.type })
                    f(*t);
        };
        each([&](QString& t) {
            // d_ptr() is null for a text without storage of its own on the heap, as one from
            // QStringLiteral; such texts have no holders to count and are passed over in both
            // rounds.
            if (const auto* d = t.data_ptr().d_ptr())
                ++holders[d];
        });
        // A second round is needed because a storage's count is complete only after all items have
        // been visited. Too high a reference count would keep the storage for good; too low a one
        // would free it while texts still use it.
        each([&](QString& t) {
            if (const auto* d = t.data_ptr().d_ptr())
                QCOMPARE(d->ref_.loadRelaxed(), holders[d]);
        });
        // Built from pointer and length to force a copy of the characters. A plain assignment
        // would share the storage, and the isDetached() check below would then see two holders.
        const QString expected(
            items.back().category.constData(), items.back().category.size()); // a copy of its own
        // Taken before the items go, so that it is one more holder of the shared text. Once
        // clear() has released the others it must be the sole one left, and its characters must
        // still be intact.
        QString last = items.back().category;
        items.clear();
        QVERIFY(last.isDetached());
        QCOMPARE(last, expected);
    }
}

void M3uParserTest::attributes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("pairs"); // key, value, key, value ...
    QTest::newRow("basic") << "#EXTINF:-1 tvg-id=\"a\" group-title=\"News\",T"
                           << QStringList { "tvg-id", "a", "group-title", "News" };
    // The second a replaces the first, so the result has one pair and not two.
    QTest::newRow("later duplicate wins") << "#EXTINF:-1 a=\"1\" a=\"2\",T" << QStringList { "a", "2" };
    QTest::newRow("case kept") << "#EXTINF:-1 tvg-ID=\"CH1\",T" << QStringList { "tvg-ID", "CH1" };
    QTest::newRow("empty value") << "#EXTINF:-1 tvg-logo=\"\",T" << QStringList { "tvg-logo", "" };
    QTest::newRow("adjacent") << "#EXTINF:-1 a=\"x\"b=\"y\",T" << QStringList { "a", "x", "b", "y" };
    // A value without quotes gives no pair, and the search must go on behind it to find b.
    QTest::newRow("unquoted skipped") << "#EXTINF:-1 a=1 b=\"2\",T" << QStringList { "b", "2" };
    // The search runs over the whole line and does not stop at the comma, so a pair written in the
    // title is found as well.
    QTest::newRow("in the title") << "#EXTINF:-1,T k=\"v\"" << QStringList { "k", "v" };
    // A value whose quote is not closed gives no pair, while the complete pairs before it are
    // kept.
    QTest::newRow("unclosed") << "#EXTINF:-1 a=\"x\" b=\"y" << QStringList { "a", "x" };
    QTest::newRow("value with comma") << "#EXTINF:-1 g=\"a,b\",T" << QStringList { "g", "a,b" };
    // Underscore, digit and hyphen are allowed in a key. A quoted value with no key in front of
    // it, or with é as its key, is left out without hindering the pairs around it.
    QTest::newRow("odd keys") << "#EXTINF:-1 x_y-2=\"v\" =\"w\" é=\"z\",T" << QStringList { "x_y-2", "v" };
}

void M3uParserTest::attributes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, pairs);
    const QHash<QString, QString> attrs = parseExtinfAttributes(line);
    // The hashes are compared as a whole: a pair too many fails as surely as a missing or wrong
    // one, and the order in the line does not matter. The list is read in steps of two, key then
    // value.
    QHash<QString, QString> expected;
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        expected.insert(pairs[i], pairs[i + 1]);
    QCOMPARE(attrs, expected);
}

void M3uParserTest::kinds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("group"); // "-" for none
    QTest::addColumn<QString>("kind");
    // The rows fix an order of precedence: the path of the address decides first, then the words
    // of the group, then those of the title, and what is left is live. Here a /movie/ path
    // outweighs the group "Live".
    QTest::newRow("movie path beats group") << "http://h/movie/u/p/1.mkv"
                                            << "X"
                                            << "Live"
                                            << "movie";
    QTest::newRow("vod path upper") << "http://h/VOD/1.mp4"
                                    << "X"
                                    << "-"
                                    << "movie";
    QTest::newRow("film path") << "http://h/film/1"
                               << "X"
                               << "-"
                               << "movie";
    // The path outweighs the group in this direction too: "Films" alone would make the entry a
    // movie.
    QTest::newRow("series path") << "http://h/series/u/p/1.mp4"
                                 << "X"
                                 << "Films"
                                 << "series";
    QTest::newRow("serie path") << "http://h/serie/1"
                                << "X"
                                << "-"
                                << "series";
    QTest::newRow("show path") << "http://h/show/1"
                               << "X"
                               << "-"
                               << "series";
    // The path part has to match as a whole: /movies/ is not /movie/, and with neither group nor a
    // telling title the entry stays live.
    QTest::newRow("movies path is not a movie path") << "http://h/movies/1"
                                                     << "X"
                                                     << "-"
                                                     << "live";
    QTest::newRow("group film word") << "http://h/1"
                                     << "X"
                                     << "VOD | Action"
                                     << "movie";
    QTest::newRow("group series word") << "http://h/1"
                                       << "X"
                                       << "TV Shows"
                                       << "series";
    // With words of both kinds in one group the film word wins, so films must be tested before
    // series.
    QTest::newRow("group film before series") << "http://h/1"
                                              << "X"
                                              << "Movie Series"
                                              << "movie";
    // The title alone would point to a series, but the group already gives an answer and the title
    // is not asked.
    QTest::newRow("group before title") << "http://h/1"
                                        << "Season 1"
                                        << "Cinema"
                                        << "movie";
    // The group "Live" holds neither a film word nor a series word, so it does not settle the
    // matter and the title is looked at next.
    QTest::newRow("title movies 24") << "http://h/1"
                                     << "Movies 24"
                                     << "Live"
                                     << "movie";
    QTest::newRow("title show") << "http://h/1"
                                << "The Late Show"
                                << "-"
                                << "series";
    QTest::newRow("arabic group series") << "http://h/1"
                                         << "X"
                                         << "مسلسلات رمضان"
                                         << "series";
    QTest::newRow("arabic title film") << "http://h/1"
                                       << "فيلم السهرة"
                                       << "-"
                                       << "movie";
    QTest::newRow("live") << "http://h/live/1.ts"
                          << "BBC One"
                          << "UK"
                          << "live";
    QTest::newRow("no group") << "http://h/1"
                              << "News 24"
                              << "-"
                              << "live";
}

void M3uParserTest::kinds()
{
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, group);
    QFETCH(QString, kind);
    // "-" becomes a missing group, which differs from an empty one. The view refers to the local
    // group string, which outlives the call below.
    const std::optional<QStringView> g
        = group == u"-" ? std::nullopt : std::optional<QStringView>(QStringView(group));
    QCOMPARE(inferItemType(url, title, g), kind);

    // The parser gives the same kind for the same entry.
    const QString line = group == u"-"
        ? QStringLiteral("#EXTINF:-1,%1\n%2\n").arg(title, url)
        : QStringLiteral("#EXTINF:-1 group-title=\"%3\",%1\n%2\n").arg(title, url, group);
    const ItemVector items = parseM3u(line, kNow);
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(items[0].type, kind);
}

void M3uParserTest::regroupRenamesGenericGroupsOnly()
{
    // Builds an item without the parser, so that regroupGenericCategories is tested by itself. The
    // name doubles as id and as the end of the address, which lets an item be recognised after it
    // has moved.
    auto item = [](const QString& name, const QString& category, const QString& type = "live") {
        ContentItem it;
        it.id = name;
        it.name = name;
        it.category = category;
        it.type = type;
        it.streamUrl = "http://h/" + name;
        return it;
    };
    // Two items of one generic group, "general", stand apart from each other, and a lone item has
    // the generic group "0". The two cases are treated differently below.
    ItemVector in { item("a", "News"), item("g1", "general"), item("s1", "0"), item("b", "News"),
        item("g2", "general") };
    const ItemVector out = regroupGenericCategories(in);
    // The same order as from the parser: groups by their first item, items within a group as they
    // came. News is seen first, then general, then "0", so b moves in front of g1 and s1 goes
    // last.
    QCOMPARE(names(out), (QStringList { "a", "b", "g1", "g2", "s1" }));
    // The usable group and the single generic item keep their categories; the
    // two generic items get one new, usable category.
    QCOMPARE(out[0].category, QStringLiteral("News"));
    QCOMPARE(out[1].category, QStringLiteral("News"));
    QCOMPARE(out[4].category, QStringLiteral("0"));
    // The new name itself is not fixed here, just what it must satisfy: it differs from the old
    // one, both items share it and it is not blank.
    QVERIFY(out[2].category != QStringLiteral("general"));
    QCOMPARE(out[2].category, out[3].category);
    QVERIFY(!out[2].category.trimmed().isEmpty());
    // An item moves as a whole: the address of g1 must still be with g1 at its new place.
    QCOMPARE(out[2].streamUrl, QStringLiteral("http://h/g1"));
    QVERIFY(regroupGenericCategories({}).empty());
}

void M3uParserTest::resultCountsAndCategories()
{
    // n1 and n2 are live and s1 is a series by its group; f1 is a movie by its group, and f2 by
    // its path as well. That gives 2, 2 and 1, which add up to the five items. No time is passed,
    // and the ids are not checked.
    const M3uParseResult r
        = buildM3uParseResult(QStringLiteral("#EXTM3U\n"
                                             "#EXTINF:-1 group-title=\"News\",n1\nhttp://h/1\n"
                                             "#EXTINF:-1 group-title=\"Films\",f1\nhttp://h/2\n"
                                             "#EXTINF:-1 group-title=\"News\",n2\nhttp://h/3\n"
                                             "#EXTINF:-1 group-title=\"Shows\",s1\nhttp://h/4\n"
                                             "#EXTINF:-1 group-title=\"Films\",f2\nhttp://h/movie/5\n"));
    QCOMPARE(r.items.size(), size_t(5));
    QCOMPARE(r.liveCount, 2);
    QCOMPARE(r.movieCount, 2);
    QCOMPARE(r.seriesCount, 1);
    QCOMPARE(r.categories.size(), size_t(3));
    // One category per group, in the order of first appearance, with the group's text as both name
    // and id. Its type agrees with the kind of its items, as for "Films" below.
    QCOMPARE(r.categories[0].name, QStringLiteral("News"));
    QCOMPARE(r.categories[0].id, QStringLiteral("News"));
    QCOMPARE(r.categories[0].type, QStringLiteral("live"));
    QCOMPARE(r.categories[1].name, QStringLiteral("Films"));
    QCOMPARE(r.categories[1].type, QStringLiteral("movie"));
    QCOMPARE(r.categories[2].name, QStringLiteral("Shows"));
}

void M3uParserTest::corpusFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expectedNames");
    // The names are listed in any convenient order, since corpusFiles() sorts both sides before it
    // compares them.
    QTest::newRow("base") << "m3u/iptv-playlist-parser_base.m3u"
                          << QStringList { "Channel 1 (Tested)", "Channel 2", "=>(★ TURKİYE ★)<=", "TRT 1 HD",
                                 "name,with comma", "The Good, the Bad and the Ugly" };
    QTest::newRow("kodi") << "m3u/iptv-playlist-parser_kodi.m3u" << QStringList { "RTP 1" };
    QTest::newRow("pipe") << "m3u/iptv-playlist-parser_pipe.m3u"
                          << QStringList { "Sport channel", "News channel" };
    QTest::newRow("vlcopt") << "m3u/iptv-playlist-parser_vlcopt.m3u" << QStringList { "Test Channel" };
}

void M3uParserTest::corpusFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expectedNames);
    const QByteArray bytes = test::readCorpus(file);
    // readCorpus gives no bytes when there is nothing to test with; the row is then skipped
    // instead of counted as a failure.
    if (bytes.isEmpty())
        QSKIP("corpus not present");
    const ItemVector items = parseM3u(QString::fromUtf8(bytes), kNow);
    QStringList got = names(items);
    QStringList want = expectedNames;
    // Regrouping may place the items in another order than the file has them, so both lists are
    // sorted. The comparison then shows missing, extra and doubled names but not their order.
    got.sort();
    want.sort();
    QCOMPARE(got, want);
    for (const auto& it : items) {
        // These files have directive lines between an #EXTINF and its address; none of them may
        // end up as the address.
        QVERIFY2(!it.streamUrl.startsWith(u'#') && !it.streamUrl.isEmpty(), qPrintable(it.streamUrl));
        // category is filled for entries without a group too, so nothing is left without a place
        // in a list by categories.
        QVERIFY(!it.category.isEmpty());
    }
    if (file.contains("kodi")) {
        QVERIFY(items[0].streamUrl.startsWith("https://streaming-live.rtp.pt/"));
        // Indexing the first item is fine here because the sorted names have already matched a
        // list that is not empty. The 6 is the line of the #EXTINF counted from 0.
        QCOMPARE(items[0].id, QStringLiteral("rtp1hd.tv.vodafone.pt_6"));
    }
    if (file.contains("vlcopt"))
        QCOMPARE(items[0].categoryId.value_or(QString()), QStringLiteral("Entertainment"));
}

void M3uParserTest::backgroundParse()
{
    QString text = QStringLiteral("#EXTM3U\n");
    // 500 entries spread over the groups G0 to G6 by i % 7. The first arg() fills all three places
    // of %1 with the same number, the second fills the group.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\" group-title=\"G%2\",Ch %1\nhttp://h/%1\n")
                    .arg(i)
                    .arg(i % 7);
    QFuture<M3uParseResult> f = parseM3uInBackground(text);
    // Blocks until the parse has ended, so result() is read from a finished future. The titles,
    // groups and addresses hold no film or series word, hence 500 live items below.
    f.waitForFinished();
    const M3uParseResult r = f.result();
    QCOMPARE(r.items.size(), size_t(500));
    QCOMPARE(r.categories.size(), size_t(7));
    QCOMPARE(r.liveCount, 500);
}

// Group texts of which some share their place in the parser's memo of the
// groups looked up lately (pairs such as "Kids" and "Classic", "Movies" and
// "News;General"), coming back one after another many times: each entry
// keeps its own group, and the items come out grouped in the order of the
// groups' first entries.
void M3uParserTest::groupsThatShareAMemoPlace()
{
    const QStringList groups { "Kids", "Classic", "Films", "Outdoor", "Movies", "News;General", "Shop",
        "Shopping" };
    const int entries = 120;
    QByteArray text = "#EXTM3U\n";
    QStringList expectedNames, expectedCategories;
    // Steps of 5 through 8 groups reach all of them before one repeats: Kids, News;General, Films,
    // Shopping, Movies, Classic, Shop, Outdoor, and then Kids again. Each group comes back 15
    // times in the 120 entries, with the seven others in between.
    for (int i = 0; i < entries; ++i)
        text += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\""
            + groups[(i * 5) % groups.size()].toUtf8() + "\",Channel " + QByteArray::number(i) + "\nhttp://h/"
            + QByteArray::number(i) + "\n";
    QStringList order; // the groups in the order of their first entries
    for (int i = 0; i < entries; ++i)
        if (!order.contains(groups[(i * 5) % groups.size()]))
            order << groups[(i * 5) % groups.size()];
    // Builds the expected result the slow and plain way: for each group in order, a pass over all
    // entries that picks its own. It has to use the same (i * 5) % size as the text above.
    for (const QString& group : order)
        for (int i = 0; i < entries; ++i)
            if (groups[(i * 5) % groups.size()] == group) {
                expectedNames << QStringLiteral("Channel %1").arg(i);
                expectedCategories << group;
            }
    for (const bool utf8 : { true, false }) {
        const ItemVector items = utf8 ? parseM3uUtf8(text, kNow) : parseM3u(QString::fromUtf8(text), kNow);
        QCOMPARE(names(items), expectedNames);
        QCOMPARE(categories(items), expectedCategories);
        // These groups are all usable names, so none is renamed and both fields hold the same
        // text. "News;General" stays one group and is not split at the semicolon.
        for (const ContentItem& it : items)
            QCOMPARE(it.categoryId.value_or(QString()), it.category);
    }
}

// Entries named from their titles, the same title in a row under other kinds,
// other titles of the same length and a title again after others: each
// item's category is the one its own title and kind give.
void M3uParserTest::titlesRepeatedInARow()
{
    // path is appended to the numbered address and decides the kind: /movie/ a movie, /series/ a
    // series, empty leaves it to the words. group is null where the entry has no group-title at
    // all.
    struct Row {
        const char* title;
        const char* path; // after http://h/<i>
        const char* group; // nullptr: none
        const char* category;
    };
    // Neighbouring rows differ in one thing at a time, so that a result remembered from the row
    // before would show. "Football 24" keeps its title while its kind changes; "Turkey 24" and
    // "Turkey 42" have the same length; "Xyw" has a usable group in just one of three rows.
    // "Turkey 24" with the generic group "General" is named from its title like the row without a
    // group.
    const Row rows[] = {
        { "Football 24", "", nullptr, "Sports Channels" },
        { "Football 24", "", nullptr, "Sports Channels" },
        { "Football 24", "/movie/1.mkv", nullptr, "Sports Movies" },
        { "Football 24", "/series/1.mp4", nullptr, "Sports Series" },
        { "Football 24", "/series/2.mp4", nullptr, "Sports Series" },
        { "Football 24", "", nullptr, "Sports Channels" },
        { "France 24", "", nullptr, "France Channels" },
        { "Turkey 24", "", nullptr, "Turkey Channels" },
        { "Turkey 24", "", "General", "Turkey Channels" },
        { "Turkey 42", "", nullptr, "Turkey Channels" },
        { "Xyz", "", nullptr, "Live Channels" },
        { "Xyz", "/movie/2.mkv", nullptr, "Movies" },
        { "Xyw", "/movie/3.mkv", nullptr, "Movies" },
        { "Xyw", "/movie/4.mkv", "Films", "Films" },
        { "Xyw", "/movie/5.mkv", nullptr, "Movies" },
        { "France 24", "", nullptr, "France Channels" },
        { "قناة رياضة", "", nullptr, "Arabic Sports" },
        { "قناة رياضة", "/movie/6.mkv", nullptr, "Arabic Sports" },
        { "قناة أخبار", "", nullptr, "Arabic News" },
        { "Kids TV", "", nullptr, "Kids Channels" },
    };
    QByteArray text = "#EXTM3U\n";
    for (size_t i = 0; i < std::size(rows); ++i) {
        text += "#EXTINF:-1";
        if (rows[i].group)
            text += QByteArray(" group-title=\"") + rows[i].group + "\"";
        // The row's index begins the path of the address, so that each item can be traced back to
        // its row after the regrouping has moved it.
        text += QByteArray(",") + rows[i].title + "\nhttp://h/" + QByteArray::number(qulonglong(i))
            + rows[i].path + "\n";
    }
    // A list of a few entries and one long enough to be regrouped as it is
    // parsed (the rows twice).
    for (const int copies : { 1, 2 }) {
        QByteArray list = text;
        // Appends the rows again without their first 8 bytes, which are "#EXTM3U\n", so the header
        // stands once at the top. The 20 rows then make 40 entries.
        for (int c = 1; c < copies; ++c)
            list += text.sliced(8);
        for (const bool utf8 : { true, false }) {
            const ItemVector items
                = utf8 ? parseM3uUtf8(list, kNow) : parseM3u(QString::fromUtf8(list), kNow);
            QCOMPARE(items.size(), std::size(rows) * size_t(copies));
            for (const ContentItem& it : items) {
                const QString address = it.streamUrl.sliced(9);
                const size_t i = address.section(u'/', 0, 0).toUInt();
                // Has to come before the index is used on rows, as the array does not check its
                // bounds.
                QVERIFY(i < std::size(rows));
                QCOMPARE(it.name, QString::fromUtf8(rows[i].title));
                QCOMPARE(it.category, QString::fromUtf8(rows[i].category));
                // For rows without a group the category must also equal what categoryNameOfTitle
                // gives for the item's own title and kind, which ties the parser to that function
                // and not just to the names in the table.
                if (!rows[i].group)
                    QCOMPARE(it.category, categoryNameOfTitle(it.name, it.type));
            }
        }
    }
}

// Supplies main() with an application object and runs the slots. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(M3uParserTest)
#include "tst_m3u_parser.moc"
