/*
 * Tests how a category gets a readable name: a usable given name is cleaned and kept, otherwise
 * one is made from the country and genre found in item names, and failing that from the kind of
 * entry. Besides tables of fixed cases, two tests build random names and compare the result with a
 * slow, plain version of the same rules written here. The tests of the name map and of whole rows
 * also read the log, by sending standard output to a temporary file while the code runs. Each test
 * builds its own data, so their order does not matter.
 */
#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_detection.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace vexo;

namespace {

// Captures what is written to standard output while it lives.

// The first genre of the table with a keyword in the lower-case text.
const QString* plainGenreOf(const QString& lower)
{
    // The order of the table is the priority: a text with keywords of two genres gets the one that
    // stands earlier, wherever the words are in the text. The result points into the table entry
    // and is null when no keyword is found.
    for (const auto& [word, keywords] : groupGenreKeywords())
        for (const QString& k : keywords)
            if (lower.contains(k))
                return &word;
    return nullptr;
}

// The name the naming rules make of a region and a genre, in its plain form.
std::optional<QString> plainComposedName(const CountryCode& region, const QString* genre, QStringView kind)
{
    // Needs a word that is not empty, since first(1) and sliced(1) take at least one unit for
    // granted: "sports" becomes "Sports".
    const auto capitalised = [](const QString& w) { return w.first(1).toUpper() + w.sliced(1); };
    // With both a country and a genre the kind plays no part, so French sports names give "France
    // Sports" for films as well as for live channels.
    if (region && genre)
        return regionDisplayName(region) + u' ' + capitalised(*genre);
    if (region)
        return regionDisplayName(region) + u" Channels"_qs;
    if (!genre)
        return std::nullopt;
    // The kind is compared exactly here, so "Movie" with a capital ends in " Channels" and only
    // "movie" in " Movies".
    return capitalised(*genre)
        + (kind == u"movie"         ? u" Movies"_qs
                : kind == u"series" ? u" Series"_qs
                                    : u" Channels"_qs);
}

// Redirects the file descriptor behind stdout, not just one way of writing, into a temporary file.
// Build it just before the call to be watched and call text() right after, since text() also ends
// the capture; test output written in between would land in the file.
class StdoutCapture {
public:
    StdoutCapture()
    {
        // Text still in the buffer from before belongs to the real output; without this flush it
        // would be written to the file later and show up in the capture.
        std::fflush(stdout);
        m_file.open();
        // Keeps a second descriptor for the real output, because dup2 closes the one it replaces
        // and there would be no way back.
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    // Gives the output back also when a test leaves early, as a failed QCOMPARE does by returning.
    // It runs before the members are destroyed, so the file is still open at that point.
    ~StdoutCapture() { restore(); }
    QString text()
    {
        // Restoring comes first because it flushes what is still buffered; reading before that
        // could miss the end of the log. The file is then read from its start, as the writes have
        // moved the shared file position to the end.
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        // A negative descriptor means the output is already back, so the destructor does nothing
        // after text().
        if (m_saved < 0)
            return;
        // This flush must come while stdout still leads to the file; after the dup2 the captured
        // text would go to the real output.
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Makes a row whose id, name and address all come from one name, so a row can be recognised after
// regrouping. An empty optional means that the row has no category id or name at all, which is a
// different case from an unusable text such as "0".
PanelRow row(const QString& name, std::optional<QString> catId, std::optional<QString> catName,
    const QString& type = u"live"_qs)
{
    PanelRow r;
    r.id = name;
    r.name = name;
    r.url = u"http://example.invalid/"_qs + name;
    r.categoryId = std::move(catId);
    r.categoryName = std::move(catName);
    r.type = type;
    return r;
}

} // namespace

class CategoryNamingTest : public QObject {
    Q_OBJECT
private slots:
    void tableSizes()
    {
        // The first and last genres are checked as well as the sizes, because the genre search
        // stops at the first match and a new order would change names.
        QCOMPARE(genericCategoryWords().size(), 10);
        QCOMPARE(groupGenreKeywords().size(), 8);
        QCOMPARE(groupGenreKeywords().first().first, u"sports"_qs);
        QCOMPARE(groupGenreKeywords().last().first, u"cinema"_qs);
    }

    void unusable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusable");
        QTest::newRow("blanks") << u"   "_qs << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("digits") << u"12"_qs << true;
        QTest::newRow("general") << u"General"_qs << true;
        QTest::newRow("null padded") << u" NULL "_qs << true;
        QTest::newRow("default") << u"Default"_qs << true;
        QTest::newRow("sports") << u"Sports"_qs << false;
        // Digits alone make a name unusable, but digits followed by a word do not.
        QTest::newRow("digit and word") << u"0 Sports"_qs << false;
        // Every generic word in every case and between other blanks, and
        // the texts one letter away from one.
        for (const QString& w : genericCategoryWords()) {
            QTest::addRow("%s", qPrintable(w)) << w << true;
            QTest::addRow("%s upper", qPrintable(w)) << w.toUpper() << true;
            // The blanks around the word are a no-break space, a tab and an em space, so trimming
            // has to know more than the ASCII blank.
            QTest::addRow("%s between blanks", qPrintable(w)) << u"\u00a0\t"_qs + w + u"\u2003"_qs << true;
            QTest::addRow("%s chopped", qPrintable(w)) << w.chopped(1) << (w.size() == 1); // "" is blank
            QTest::addRow("%s run on", qPrintable(w)) << w + u"s"_qs << false;
            QTest::addRow("%s changed", qPrintable(w)) << u'x' + w.sliced(1) << false;
            // One unit changed at each place: to another letter, and to the
            // unit outside ASCII whose low byte is the letter's.
            for (qsizetype i = 0; i < w.size(); ++i) {
                // An x is changed to y, since putting x in its place would leave the word as it
                // was and the row would wrongly expect a usable name.
                QString other = w, wide = w;
                other[i] = w[i] == u'x' ? u'y' : u'x';
                // For example "g", 0x67, becomes the unit 0x167. A comparison that looked at low
                // bytes only would take the two for the same letter.
                wide[i] = QChar(w[i].unicode() + 0x100);
                QTest::addRow("%s changed at %d", qPrintable(w), int(i)) << other.toUpper() << false;
                QTest::addRow("%s widened at %d", qPrintable(w), int(i)) << wide << false;
            }
        }
    }
    void unusable()
    {
        QFETCH(QString, name);
        QFETCH(bool, unusable);
        QCOMPARE(isUnusableCategoryName(name), unusable);
        // The quick test by the ends and length never calls an unusable
        // name usable (every generic word among the rows).
        if (isUsableCategoryNameByEnds(name))
            QVERIFY(!unusable);
    }
    // An absent name counts as unusable, just like an empty one.
    void unusableNone() { QVERIFY(isUnusableCategoryName(std::optional<QString>())); }

    void clean_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Short names that are country codes or aliases become display names in either case.
        // "Asia" and "EXYU" are too long for that and stay, and so does "TV", which is short but
        // no code.
        QTest::newRow("fr") << u"fr"_qs << u"France"_qs;
        QTest::newRow("uk") << u"uk"_qs << u"United Kingdom"_qs;
        QTest::newRow("GB alias") << u"GB"_qs << u"United Kingdom"_qs;
        QTest::newRow("AR2 alias") << u"AR2"_qs << u"Argentina"_qs;
        QTest::newRow("LA alias") << u"LA"_qs << u"Latin America"_qs;
        QTest::newRow("eu") << u"eu"_qs << u"Europe"_qs;
        QTest::newRow("Asia is four long") << u"Asia"_qs << u"Asia"_qs;
        QTest::newRow("EXYU is four long") << u"EXYU"_qs << u"EXYU"_qs;
        QTest::newRow("TV no code") << u"TV"_qs << u"TV"_qs;
        QTest::newRow("Sports") << u"Sports"_qs << u"Sports"_qs;
    }
    void clean()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(cleanCategoryName(name), expected);
        // The short-name test agrees, whatever the length it is given.
        QString renamed;
        // The result tells whether the name is replaced, and renamed is looked at only then. For
        // "uk" it is true with "United Kingdom"; for "Sports" it is false.
        QCOMPARE(renamesShortCategoryName(name, renamed), expected != name);
        if (expected != name)
            QCOMPARE(renamed, expected);
    }

    void fromItemNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // The country and the genre may come from different names of the list. In the second row
        // "Eurosport France" supplies the genre, and the kind "movie" leaves no trace because a
        // country is known. The last row shows that a keyword counts inside a longer word too.
        QTest::newRow("country only")
            << QStringList { u"France 2"_qs, u"France 3"_qs } << u"live"_qs << u"France Channels"_qs;
        QTest::newRow("country and genre")
            << QStringList { u"France 2"_qs, u"Eurosport France"_qs } << u"movie"_qs << u"France Sports"_qs;
        QTest::newRow("genre live") << QStringList { u"beIN Sports 1"_qs, u"Sky Sport"_qs } << u"live"_qs
                                    << u"Sports Channels"_qs;
        QTest::newRow("genre movie") << QStringList { u"beIN Sports 1"_qs, u"Sky Sport"_qs } << u"movie"_qs
                                     << u"Sports Movies"_qs;
        QTest::newRow("genre series")
            << QStringList { u"Sky News"_qs, u"CNN"_qs } << u"series"_qs << u"News Series"_qs;
        QTest::newRow("keyword inside a word")
            << QStringList { u"TF1 HD"_qs, u"France 2"_qs } << u"live"_qs << u"France Sports"_qs;
    }
    void fromItemNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const std::vector<QString> v(names.begin(), names.end());
        QCOMPARE(categoryNameFromItemNames(v, kind).value_or(u"<none>"_qs), expected);
    }

    // One name, as an entry without a usable group gives it: the genre is
    // the first of the table with a keyword anywhere in the lower-case
    // name, the country that of the name, and the name is made from them.
    void oneNameAgreesWithThePlainGenreSearch()
    {
        // The pieces mix the keywords of all genres with country words and neutral ones, so a
        // random name can have a genre, a country, both or neither.
        QStringList pieces;
        for (const auto& [genre, keywords] : groupGenreKeywords())
            pieces << keywords;
        pieces << u"France"_qs << u"UK:"_qs << u"Deutsch"_qs << u"TRT"_qs << u"Channel"_qs << u"HD"_qs
               << u"24"_qs;
        const QStringList glue { u" "_qs, u""_qs, u"x"_qs, u"-"_qs, u"|"_qs, u"\u00e9"_qs, u"\u0645"_qs };
        const auto plain = [&](const QString& name, const QString& kind) -> std::optional<QString> {
            const QString lower = name.toLower();
            const QString* genre = plainGenreOf(lower);
            const CountryCode region = countryCodeOf(name);
            return plainComposedName(region, genre, kind);
        };
        // The fixed seed gives the same names on each run, so a failure can be repeated.
        QRandomGenerator random(31);
        int genres = 0;
        for (int round = 0; round < 2000; ++round) {
            QString name;
            const int parts = 1 + int(random.bounded(3));
            for (int p = 0; p < parts; ++p) {
                QString piece = pieces[qsizetype(random.bounded(pieces.size()))];
                if (random.bounded(3) == 0)
                    piece = piece.toUpper();
                else if (random.bounded(3) == 0)
                    piece.chop(qsizetype(random.bounded(int(piece.size()))));
                // The glue stands before the first piece too. Where it is empty or a letter,
                // keywords run into their neighbours and have to be found inside a word.
                name += glue[qsizetype(random.bounded(glue.size()))] + piece;
            }
            for (const QString& kind : { u"live"_qs, u"movie"_qs, u"series"_qs }) {
                const std::optional<QString> expected = plain(name, kind);
                // The span covers the single name in place, without a list built around it.
                QCOMPARE(categoryNameFromItemNames(std::span<const QString>(&name, 1), kind), expected);
                genres += expected ? 1 : 0;
            }
        }
        // 2000 names with three kinds each make 6000 checks. More than half must yield a name, or
        // the test could pass by comparing mostly empty results.
        QVERIFY(genres > 3000);
    }

    // Names of many scripts and the characters whose lower case is not one
    // unit to one unit (or is ASCII: the Kelvin sign gives "k"): one name, as
    // an entry without a usable group gives it, and several names, as a
    // generic group gives them, against the plain search over the names
    // joined by blanks and lower-cased; short texts against the plain test
    // of the generic words.
    void otherScriptNamesAgreeWithThePlainForms()
    {
        // Keywords go in as they are and in capitals, then the generic words, so both the genre
        // search and the test for unusable names have something to find among the foreign letters.
        QStringList pieces;
        for (const auto& [genre, keywords] : groupGenreKeywords())
            for (const QString& k : keywords)
                pieces << k << k.toUpper();
        pieces << genericCategoryWords();
        const QStringList other { u"Россия"_qs, u"ПЕРВЫЙ"_qs, u"قناة"_qs, u"الجزيرة"_qs, u"中央"_qs,
            u"电视"_qs, u"Télé"_qs, u"MÚSICA"_qs, u"Ελλάς"_qs, u"ΐ"_qs, u"Straße"_qs, u"FUSSBALL"_qs, u"İ"_qs,
            u"I\u0307"_qs, u"ŉ"_qs, u"ǰ"_qs, u"ﬁ"_qs, u"ı"_qs, u"ſ"_qs, u"\u212A"_qs, u"\u212B"_qs, u"ǅ"_qs,
            u"ᾼ"_qs, u"ẞ"_qs, u"\U0001F600"_qs, u"\U00010400"_qs, u"France"_qs, u"TÜRKİYE"_qs, u"Україна"_qs,
            u"\u212Aids"_qs, u"NIC\u212A"_qs, u"BAS\u212AETBALL"_qs };
        const QStringList glue { u" "_qs, u""_qs, u"-"_qs, u"|"_qs, u"\u00a0"_qs };
        const auto plain
            = [&](const std::vector<QString>& names, const QString& kind) -> std::optional<QString> {
            // The genre is searched in one text made of all names, so the order of the genre table
            // outweighs the order of the names: an earlier genre in the last name beats a later
            // genre in the first.
            QStringList joined(names.begin(), names.end());
            const QString lower = joined.join(u' ').toLower();
            const QString* genre = plainGenreOf(lower);
            // Unlike the genre, the country is read name by name, and the first name that has one
            // decides; the rest are not asked.
            CountryCode region;
            for (const QString& n : names)
                if ((region = countryCodeOf(n)))
                    break;
            return plainComposedName(region, genre, kind);
        };
        QRandomGenerator random(47);
        // Draws from the same random sequence on each call, so an extra call anywhere changes all
        // the names that follow.
        const auto someName = [&] {
            QString name;
            const int parts = 1 + int(random.bounded(3));
            for (int p = 0; p < parts; ++p) {
                const QStringList& from = random.bounded(2) ? other : pieces;
                QString piece = from[qsizetype(random.bounded(from.size()))];
                // Cutting one unit from a character made of two, such as U+1F600, leaves half of a
                // surrogate pair, so broken text is tested as well. Pieces of one unit are left
                // alone so that none becomes empty.
                if (random.bounded(4) == 0 && piece.size() > 1)
                    piece.chop(1);
                name += glue[qsizetype(random.bounded(glue.size()))] + piece;
            }
            return name;
        };
        int genres = 0, generic = 0;
        for (int round = 0; round < 3000; ++round) {
            std::vector<QString> names { someName() };
            // Each third round has several names. The loop runs down to and including 0, so it
            // adds one to three names and the list holds two to four.
            if (round % 3 == 0)
                for (int more = int(random.bounded(3)); more >= 0; --more)
                    names.push_back(someName());
            for (const QString& kind : { u"live"_qs, u"movie"_qs }) {
                const std::optional<QString> expected = plain(names, kind);
                QCOMPARE(categoryNameFromItemNames(names, kind), expected);
                // A lone name must give the same through categoryNameOfTitle, except that this
                // function returns the fallback for the kind where the other returns nothing.
                if (names.size() == 1)
                    QCOMPARE(
                        categoryNameOfTitle(names[0], kind), expected.value_or(fallbackCategoryName(kind)));
                genres += expected ? 1 : 0;
            }
            // Short texts: one or two pieces, as a group name.
            // A generic word with its "k" as the Kelvin sign or one more
            // character from the other scripts, or any piece.
            const QStringList& words = genericCategoryWords();
            QString group = random.bounded(2) ? words[qsizetype(random.bounded(words.size()))]
                                              : pieces[qsizetype(random.bounded(pieces.size()))];
            // Only a small "k" is replaced, so a word without one stays whole and remains a
            // generic word, which the count at the end needs too. The other branch can insert at
            // any place, the very end included, and may insert half of a surrogate pair.
            if (random.bounded(2))
                group.replace(u'k', QChar(0x212A));
            else
                group.insert(qsizetype(random.bounded(int(group.size()) + 1)),
                    other[qsizetype(random.bounded(other.size()))].first(1));
            if (random.bounded(2))
                group = group.toUpper();
            if (random.bounded(3) == 0)
                group = u"\u00a0"_qs + group + u' ';
            const QString trimmed = group.trimmed();
            // The rule in its three parts: blank, ASCII digits only, or a generic word once
            // trimmed and in lower case. A word with the Kelvin sign still counts as generic,
            // because the lower case of that sign is a plain "k".
            const bool plainUnusable = trimmed.isEmpty()
                || std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
                || genericCategoryWords().contains(trimmed.toLower());
            QCOMPARE(isUnusableCategoryName(group), plainUnusable);
            generic += plainUnusable ? 1 : 0;
        }
        // Both counts guard against random data that hardly reaches the cases: 3000 rounds with
        // two kinds make 6000 name checks, and more than 30 of the 3000 short texts must be
        // unusable.
        QVERIFY(genres > 3000);
        QVERIFY(generic > 30);
    }

    void unusableOutsideAscii_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusable");
        QTest::newRow("Kelvin sign for k") << u"UN\u212ANOWN"_qs << true;
        QTest::newRow("dotted capital I") << u"NULL\u0130"_qs << false;
        QTest::newRow("Cyrillic A") << u"GENER\u0410L"_qs << false;
        QTest::newRow("full-width G") << u"\uFF27eneral"_qs << false;
        QTest::newRow("long s") << u"\u017Fomething"_qs << false;
        QTest::newRow("no-break spaces") << u"\u00a0General\u00a0"_qs << true;
        QTest::newRow("Arabic") << u"عام"_qs << false;
    }
    void unusableOutsideAscii()
    {
        QFETCH(QString, name);
        QFETCH(bool, unusable);
        QCOMPARE(isUnusableCategoryName(name), unusable);
        // Compares with the word list alone, so blank names and names of digits, which are
        // unusable for other reasons, do not belong among these rows.
        QCOMPARE(isUnusableCategoryName(name), genericCategoryWords().contains(name.trimmed().toLower()));
    }

    void fallbackByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("live") << u"live"_qs << u"Live Channels"_qs;
        QTest::newRow("movie") << u"movie"_qs << u"Movies"_qs;
        QTest::newRow("series upper") << u"SERIES"_qs << u"Series"_qs;
        QTest::newRow("other") << u"radio"_qs << u"General Channels"_qs;
        QTest::newRow("empty") << QString() << u"General Channels"_qs;
    }
    void fallbackByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // These names hold neither a country nor a genre, and the raw name "0" is only digits, so
        // nothing but the kind is left to make a name from.
        const std::vector<QString> names { u"Channel 7"_qs, u"Xyz"_qs };
        CategoryNameSources s;
        s.rawName = u"0"_qs;
        s.itemNames = names;
        QCOMPARE(categoryNameForItem(kind, s), expected);
    }

    // The names made from a title's country and genre and the entry's kind
    // are kept once made: asked for in any order and again, every one is
    // the name of its own country, genre and kind (the kind compared
    // exactly, as the fallback then compares it in lower case).
    void titleNamesByKindInAnyOrder()
    {
        struct Row {
            QString title, kind, expected;
        };
        // Joined at run time, so its text equals "movie" but lies in another buffer. A kept name
        // has to be found by what the kind says, not by where its characters are.
        const QString movieMadeHere = QStringLiteral("mov") + QStringLiteral("ie");
        // The same kind can be treated in two ways: "Movie" with a genre gives "Sports Channels",
        // since the match is exact there, but "MOVIE" without genre or country gives "Movies",
        // since the fallback ignores case.
        const std::vector<Row> rows {
            { u"Sky Sport"_qs, u"movie"_qs, u"Sports Movies"_qs },
            { u"Sky Sport"_qs, movieMadeHere, u"Sports Movies"_qs },
            { u"Sky Sport"_qs, u"Movie"_qs, u"Sports Channels"_qs },
            { u"Sky Sport"_qs, u"series"_qs, u"Sports Series"_qs },
            { u"Sky Sport"_qs, u"serieS"_qs, u"Sports Channels"_qs },
            { u"Sky Sport"_qs, u"live"_qs, u"Sports Channels"_qs },
            { u"Sky Sport"_qs, QString(), u"Sports Channels"_qs },
            { u"Sky News"_qs, u"movie"_qs, u"News Movies"_qs },
            { u"France 2"_qs, u"movie"_qs, u"France Channels"_qs },
            { u"France 2"_qs, u"series"_qs, u"France Channels"_qs },
            { u"Eurosport France"_qs, u"series"_qs, u"France Sports"_qs },
            { u"UK: Sky Sport"_qs, u"live"_qs, u"United Kingdom Sports"_qs },
            { u"Xyz"_qs, u"movie"_qs, u"Movies"_qs },
            { u"Xyz"_qs, u"MOVIE"_qs, u"Movies"_qs },
            { u"Xyz"_qs, u"movies"_qs, u"General Channels"_qs },
            { u"Xyz"_qs, u"SERIES"_qs, u"Series"_qs },
            { u"Xyz"_qs, u"live"_qs, u"Live Channels"_qs },
            { u"Xyz"_qs, u"Live"_qs, u"Live Channels"_qs },
            { u"Xyz"_qs, u"lives"_qs, u"General Channels"_qs },
            { u"Xyz"_qs, u"radio"_qs, u"General Channels"_qs },
        };
        QRandomGenerator random(5);
        for (int round = 0; round < 200; ++round) {
            // The first 20 rounds take the 20 rows in order, so each is asked for at least once;
            // the other 180 pick at random and ask again for names already made.
            const Row& r
                = rows[size_t(round < int(rows.size()) ? round : int(random.bounded(int(rows.size()))))];
            QVERIFY2(categoryNameOfTitle(r.title, r.kind) == r.expected,
                qPrintable(r.title + u" / "_qs + r.kind + u": "_qs + categoryNameOfTitle(r.title, r.kind)));
        }
    }

    void nameForItemOrder()
    {
        CategoryNameMap map { { u"7"_qs, u"  News  "_qs }, { u"8"_qs, u"general"_qs } };
        const std::vector<QString> names { u"France 2"_qs };
        CategoryNameSources s;
        // The steps build on one another: each takes away or spoils the source that won before, so
        // that the next one in line has to answer. Moving a step would change what the later ones
        // test.
        s.rawName = u"  fr  "_qs;
        s.groupTitle = u"Music"_qs;
        QCOMPARE(categoryNameForItem(u"live", s), u"France"_qs); // raw name first, cleaned
        // The word "null" as text is a generic name, so the raw name is passed over although it is
        // set, and it stays that way for the steps below.
        s.rawName = u"null"_qs;
        QCOMPARE(categoryNameForItem(u"live", s), u"Music"_qs); // then the group title
        s.groupTitle.reset();
        s.rawId = u"7"_qs;
        s.namesMap = &map;
        QCOMPARE(categoryNameForItem(u"live", s), u"News"_qs); // then the map, trimmed
        s.rawId = u"8"_qs; // unusable map name
        s.itemNames = names;
        QCOMPARE(categoryNameForItem(u"live", s), u"France Channels"_qs);
        // The id 99 is not in the map and there are no item names, which leaves the kind.
        s.rawId = u"99"_qs;
        s.itemNames = {};
        QCOMPARE(categoryNameForItem(u"movie", s), u"Movies"_qs);
    }

    void nameMap()
    {
        // Only the first row gets into the map, with its name trimmed. The next three have
        // unusable names and the last has no id, but the log line still counts all five.
        const OrderedJson rows = OrderedJson::parse(R"([
            {"category_id": "1", "category_name": "Sports "},
            {"category_id": "2", "category_name": "0"},
            {"category_id": "3", "category_name": ""},
            {"category_id": 4, "category_name": "general"},
            {"category_name": "Movies"}
        ])");
        StdoutCapture cap;
        const CategoryNameMap map = xtreamCategoryNameMap(rows);
        const QString out = cap.text();
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.value(u"1"_qs), u"Sports"_qs);
        QVERIFY2(out.contains(u"[CATEGORY_NORM] Built name map with 1 entries from 5 categories\n"),
            qPrintable(out));
    }

    void nameMapNumericIdsAndLaterRows()
    {
        // A numeric id and the same id as text share the key "12", and the later row replaces the
        // earlier name. A null id and an entry that is no object are skipped without stopping the
        // rest.
        const OrderedJson rows = OrderedJson::parse(R"([
            {"category_id": 12, "category_name": "News"},
            {"category_id": "12", "category_name": "World News"},
            {"category_id": null, "category_name": "Kids"},
            "not an object"
        ])");
        StdoutCapture cap;
        const CategoryNameMap map = xtreamCategoryNameMap(rows);
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.value(u"12"_qs), u"World News"_qs);
        // A JSON value that is not an array gives an empty map.
        QVERIFY(xtreamCategoryNameMap(OrderedJson::object()).isEmpty());
    }

    void normalizeGroupsAndSettlesIds()
    {
        CategoryNameMap map { { u"7"_qs, u"  News  "_qs } };
        // Rows a1 and a2 share a group name but stand apart, and a2 has no id. n1 has only an id
        // that the map knows, and u1 and u2 have nothing to go by.
        std::vector<PanelRow> rows {
            row(u"a1"_qs, u"10"_qs, u"A"_qs),
            row(u"b1"_qs, u"20"_qs, u"B"_qs),
            row(u"a2"_qs, std::nullopt, u"A"_qs),
            row(u"n1"_qs, u"7"_qs, std::nullopt),
            row(u"u1"_qs, std::nullopt, std::nullopt),
            row(u"u2"_qs, std::nullopt, std::nullopt),
        };
        StdoutCapture cap;
        const auto out = normalizeRowCategories(u"live", &map, rows);
        // Taken before the first comparison, so that stdout is back in place when a failure has to
        // be reported.
        const QString log = cap.text();
        QCOMPARE(out.size(), size_t(6));
        QStringList ids, cats, names;
        for (const PanelRow& r : out) {
            // A dash fills in for a missing value, which keeps the three lists in step with the
            // rows.
            names << r.name;
            ids << r.categoryId.value_or(u"-"_qs);
            cats << r.categoryName.value_or(u"-"_qs);
        }
        // Groups come in the order of their first row, so a2 moves up behind a1 and takes over its
        // id 10. The rows without id or name share one group with the id "unknown" and the
        // fallback name for live entries.
        QCOMPARE(names, (QStringList { u"a1"_qs, u"a2"_qs, u"b1"_qs, u"n1"_qs, u"u1"_qs, u"u2"_qs }));
        QCOMPARE(ids, (QStringList { u"10"_qs, u"10"_qs, u"20"_qs, u"7"_qs, u"unknown"_qs, u"unknown"_qs }));
        QCOMPARE(cats,
            (QStringList {
                u"A"_qs, u"A"_qs, u"B"_qs, u"News"_qs, u"Live Channels"_qs, u"Live Channels"_qs }));
        QCOMPARE(out[0].url, u"http://example.invalid/a1"_qs);
        // One line per group.
        QCOMPARE(log.count(u"[CATEGORY_NORM] rawId="_qs), 4);
        QVERIFY2(log.contains(u"[CATEGORY_NORM] rawId=10 | rawName=\"A\" | groupTitle=\"A\" | "
                              u"inferred=\"A\" | items=2 | type=live\n"),
            qPrintable(log));
        QVERIFY2(log.contains(u"[CATEGORY_NORM] rawId=7 | rawName=\"\" | groupTitle=\"\" | "
                              u"inferred=\"News\" | items=1 | type=live\n"),
            qPrintable(log));
    }

    void normalizeNamesGenericGroupsFromItems()
    {
        // A group called "0" has no usable name, so one is made from its items, while the id "0"
        // is kept. The map may be null when there is none.
        std::vector<PanelRow> rows { row(u"France 2"_qs, u"0"_qs, u"0"_qs, u"movie"_qs),
            row(u"Eurosport France"_qs, u"0"_qs, u"0"_qs, u"movie"_qs) };
        StdoutCapture cap;
        const auto out = normalizeRowCategories(u"movie", nullptr, rows);
        QCOMPARE(out[0].categoryName, std::optional<QString>(u"France Sports"_qs));
        QCOMPARE(out[1].categoryId, std::optional<QString>(u"0"_qs));
    }
};

// The class has Q_OBJECT in a source file, so the moc output is included below it; without that
// the test slots would not be known to the runner.
QTEST_GUILESS_MAIN(CategoryNamingTest)
#include "tst_category_naming.moc"
