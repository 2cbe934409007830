#include "catalogue/classify/ascii_name_scan.h"
#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"
#include "catalogue/classify/unit_case.h"
#include "country_plain_steps.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <thread>

using namespace vexo;
using namespace vexo::plain_steps;

namespace {

// A text glued from one to four random pieces, each whole, cut short or
// with its start cut, with a random glue before each.
QString gluedName(QRandomGenerator& random, const QStringList& pieces, const QStringList& glue)
{
    QString text;
    const int parts = 1 + int(random.bounded(4));
    for (int p = 0; p < parts; ++p) {
        QString piece = pieces[qsizetype(random.bounded(pieces.size()))];
        switch (random.bounded(4)) {
        case 0:
            piece.chop(qsizetype(random.bounded(int(piece.size()))));
            break;
        case 1:
            piece = piece.sliced(qsizetype(random.bounded(int(piece.size()))));
            break;
        default:
            break;
        }
        text += glue[qsizetype(random.bounded(glue.size()))] + piece;
    }
    return text;
}

// The pieces of random names: the table's keywords (each outside ASCII
// otherCopies times and then in upper case, none if 0), the code tokens in
// both cases tokenCopies times and the genre words genreCopies times.
QStringList namePieces(int otherCopies, int tokenCopies, int genreCopies)
{
    QStringList pieces;
    for (const CountryRecord& r : countryTable())
        for (const QString& k : r.wordKeywords + r.stemKeywords) {
            if (std::none_of(k.begin(), k.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
                pieces << k;
                continue;
            }
            for (int copy = 0; copy < otherCopies; ++copy)
                pieces << k;
            if (otherCopies > 0)
                pieces << k.toUpper();
        }
    for (int copy = 0; copy < tokenCopies; ++copy)
        for (const auto& [token, code] : tokenCodes())
            pieces << token << token.toLower();
    for (int copy = 0; copy < genreCopies; ++copy)
        for (const auto& [genre, words] : groupGenreKeywords())
            pieces << words;
    return pieces;
}

// Words of many scripts and the characters whose case mappings are not one
// unit to one unit, or that map into ASCII, or that lie outside the first
// 65,536 (cased and not), and lone surrogates.
QStringList otherScriptPieces()
{
    QStringList p { u"Россия"_qs, u"ПЕРВЫЙ канал"_qs, u"Україна"_qs, u"قناة"_qs, u"الجزيرة"_qs, u"中央"_qs,
        u"电视"_qs, u"Télé"_qs, u"Música"_qs, u"ΕΛΛΆΔΑ"_qs, u"Ελλάς"_qs, u"ΐ"_qs, u"ΰ"_qs, u"Straße"_qs,
        u"STRASSE"_qs, u"İstanbul"_qs, u"TÜRKİYE"_qs, u"ŉ"_qs, u"ǰ"_qs, u"ﬁlm"_qs, u"ﬀ"_qs, u"ıi"_qs,
        u"ſport"_qs, u"K"_qs, u"Å"_qs, u"i̇"_qs, u"İ"_qs, u"µ"_qs, u"ÿ"_qs, u"ǅ"_qs, u"ǈ"_qs, u"ᾳ"_qs, u"ᾼ"_qs,
        u"ẞ"_qs, u"Ǆ"_qs, u"ﬓ"_qs, u"և"_qs, u"😀"_qs, u"𐐀"_qs, u"𐐨"_qs, u"𞤀"_qs, u"𖹀"_qs, u"ไทย"_qs,
        u"한국"_qs, u"テレビ"_qs, u"עברית"_qs, u"\u0307"_qs, u"A\u0307"_qs, u"Ōsaka"_qs, u"Łódź"_qs,
        u"ĲSSEL"_qs, u"ͅ"_qs, u"ǲ"_qs, u"Ω"_qs, u"ﭐ"_qs };
    p << QString(QChar(0xD800)) << QString(QChar(0xDC00)) << QString(QChar(0xDBFF));
    return p;
}

} // namespace

class CountryDetectionTest : public QObject {
    Q_OBJECT
private slots:
    void tableSizes()
    {
        QCOMPARE(int(countryTable().size()), 211);
        QCOMPARE(regionNames().size(), 216);
        QCOMPARE(arabicWorldCodes().size(), 27);
        QCOMPARE(knownTwoLetterCodes().size(), 108);
        QCOMPARE(safeTwoLetterCodes().size(), 86);
        QCOMPARE(qualityWords().size(), 14);
        QCOMPARE(tokenCodes().size(), 296);
        QCOMPARE(tokenIndexKeyCount(), 184);
    }

    void tableShape()
    {
        const auto& rows = countryTable();
        QCOMPARE(rows.front().code, u"AR"_qs);
        QCOMPARE(rows.back().code, u"MC"_qs);
        QSet<QString> codes;
        for (const CountryRecord& r : rows) {
            QVERIFY2(!codes.contains(r.code), qPrintable(r.code));
            codes.insert(r.code);
            // Every row can be found by at least one keyword.
            QVERIFY2(!r.wordKeywords.isEmpty() || !r.stemKeywords.isEmpty(), qPrintable(r.code));
            for (const QString& k : r.wordKeywords + r.stemKeywords)
                QVERIFY2(k == foldForMatching(k) && k == k.trimmed() && !k.isEmpty(),
                    qPrintable(r.code + u": "_qs + k));
        }
        QVERIFY(keywordIndexSize() > 3000);
        // Weights: 10 for the language and region groups, 21 for Syria, 20 otherwise.
        const QSet<QString> ten { u"AR"_qs, u"EN"_qs, u"KU"_qs, u"WI"_qs, u"FL"_qs, u"AFR"_qs, u"ASIA"_qs,
            u"EU"_qs };
        for (const CountryRecord& r : rows)
            QCOMPARE(r.weight, r.code == u"SY" ? 21 : ten.contains(r.code) ? 10 : 20);
        // Alias codes come right after their rows.
        const auto& names = regionNames();
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].first == u"AR2")
                QCOMPARE(names[i - 1].first, u"AG"_qs);
        // Two-letter codes of rows outside the known list are no tokens.
        QStringList tokens;
        for (const auto& [t, c] : tokenCodes())
            tokens << t;
        for (const char* t : { "WI", "FL", "KE", "NG", "SD", "HD", "TV" })
            QVERIFY2(!tokens.contains(QString::fromLatin1(t)), t);
        for (const char* t : { "ARB", "ENG", "GER", "KSA", "USA", "U.S", "EXYU", "AR2", "GB", "MO" })
            QVERIFY2(tokens.contains(QString::fromLatin1(t)), t);
    }

    void codeOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        auto row = [](const char* tag, const QString& name, const char* code) {
            QTest::newRow(tag) << name << QString::fromLatin1(code);
        };
        // Prefixes and tokens.
        row("separator", u"FR: Sports"_qs, "FR");
        // Each separator after a code at the start, with blanks around.
        row("underscore", u"DE_Kanal"_qs, "DE");
        row("dash after blanks", u"  TUR - Kanal "_qs, "TR");
        row("pipe", u"PL|Polsat"_qs, "PL");
        row("alias before a separator", u"YU: Filmovi"_qs, "EXYU");
        row("code alone", u" FR "_qs, "");
        row("pipes", u"|DE| Bundesliga"_qs, "DE");
        row("trailing parens", u"Canal+ (FR)"_qs, "FR");
        row("trailing brackets", u"MBC [AR]"_qs, "AR");
        row("decoration then code", u"VIP FR: Films"_qs, "FR");
        row("decoration only", u"(AR-) MBC"_qs, "");
        row("long code ARB", u"ARB Movies"_qs, "AR");
        row("long code KSA", u"KSA Sports"_qs, "SA");
        row("long code ALG", u"ALG Foot"_qs, "DZ");
        row("alias AR2", u"AR2 Futbol"_qs, "AG");
        row("AR is Arabic", u"AR Canales"_qs, "AR");
        row("Argentina by name", u"Argentina Futbol"_qs, "AG");
        row("UK", u"UK Sports"_qs, "UK");
        row("AL before a blank", u"AL Jazeera"_qs, "AL");
        row("GB unsafe", u"GB Movies"_qs, "");
        row("YU unsafe", u"YU Filmovi"_qs, "");
        row("LA unsafe", u"LA Liga"_qs, "");
        row("SD quality", u"SD Movies"_qs, "");
        row("HD quality", u"HD Movies"_qs, "");
        row("TV quality", u"TV Series"_qs, "");
        row("TOP quality", u"TOP 10"_qs, "");
        row("NEW quality", u"NEW Releases"_qs, "");
        row("trailing two letters", u"beIN Sports AR"_qs, "");
        // Keywords.
        row("saudi arabia", u"Saudi Arabia"_qs, "SA");
        row("weight beats arabic", u"Arabic Saudi"_qs, "SA");
        row("english", u"English Premier League"_qs, "EN");
        row("stem deutsch", u"Deutschland HD"_qs, "DE");
        row("turkiye", u"Türkiye"_qs, "TR");
        row("pt-br", u"PT-BR Filmes"_qs, "BR");
        row("latino", u"Latino"_qs, "LAT");
        row("ex-yu", u"EX-YU Filmovi"_qs, "EXYU");
        row("kurdish", u"Kurdish"_qs, "KU");
        row("hebrew", u"Hebrew"_qs, "IL");
        // Scripts.
        row("arabic script", u"مسلسلات"_qs, "AR");
        row("han", u"中文"_qs, "CN");
        row("greek", u"Ελληνικά"_qs, "GR");
        row("hangul", u"드라마"_qs, "KR");
        row("kana", u"アニメ"_qs, "JP");
        row("thai", u"ละคร"_qs, "TH");
        row("han outside the BMP", QString::fromUcs4(U"\U00020000"), "");
        // Arabic names only take Arabic-world codes.
        row("arabic keyword", u"قنوات مصرية"_qs, "EG");
        row("arabic name with FR prefix", u"FR: أفلام"_qs, "AR");
        row("arabic name with EG prefix", u"EG: أفلام"_qs, "EG");
        // Folding.
        row("dotted capital I", u"İTALYA"_qs, "IT");
        row("upper sharp s", u"FUßBALL DEUTSCHLAND"_qs, "DE");
        row("whole word only", u"Frenchy"_qs, "");
        row("stem inside a word", u"Eurosport Deutschsprachig"_qs, "DE");
        row("empty", QString(), "");
        // Natural words and brands that must not decide a country.
        row("liga", u"Liga Portugal"_qs, "PT");
        row("la liga", u"La Liga"_qs, "");
        row("jazeera", u"Jazeera Sport"_qs, "");
        row("mbc", u"MBC Drama"_qs, "");
        row("bein", u"beIN Sports"_qs, "");
        row("sky", u"Sky Cinema"_qs, "");
        row("cnn", u"CNN International"_qs, "WI");
        row("new top tv", u"New Top TV"_qs, "");
        row("love island", u"Love Island"_qs, "");
        row("russian romance", u"Романтика"_qs, "");
        row("russian cup", u"Кубок мира"_qs, "");
        row("russian loading", u"Загрузка"_qs, "");
        row("nikita", u"Никита"_qs, "");
        // Real place names: a country's stem inside another place's name.
        row("belgorod", u"Белгород 24"_qs, "");
        row("belgrade bg", u"Белград"_qs, "");
        row("belgium bg", u"Белгия"_qs, "BE");
        row("belgium ru", u"Бельгия"_qs, "BE");
        row("liberec", u"Либерец"_qs, "");
        row("liberia ru", u"Либерия"_qs, "LR");
        row("indiana ru", u"Индиана"_qs, "");
        row("indian ru", u"Индийский"_qs, "IN");
        row("special uk", u"Особливий"_qs, "");
        row("libya uk", u"Лівія"_qs, "LY");
        row("san francisco ru", u"Сан-Франциско"_qs, "");
        row("french uk", u"Французькі фільми"_qs, "FR");
        row("niger ru", u"Нигер"_qs, "NE");
        row("nigeria ru", u"Нигерия"_qs, "NG");
        row("south corsica ru", u"Южная Корсика"_qs, "");
        row("south korea ru", u"Южная Корея"_qs, "KR");
        row("romanian hu", u"Román filmek"_qs, "");
        row("oman es", u"Omán"_qs, "OM");
        row("azerbaijan pl inflected", u"Z Azerbejdżanu"_qs, "AZ");
        row("granada", u"Canal Sur Granada"_qs, "");
        row("grenada", u"Grenada"_qs, "GD");
        row("islands fa", u"جزایر فارو"_qs, "AR");
        row("algeria ar", u"الجزائر"_qs, "DZ");
        row("liberia ar", u"ليبيريا"_qs, "AR");
        row("libyan ar", u"قناة ليبية"_qs, "LY");
        row("slovak he", u"הרפובליקה הסלובקית"_qs, "SK");
        // Places holding another country's name go to their own country.
        row("new south wales", u"New South Wales"_qs, "AU");
        row("british columbia", u"British Columbia"_qs, "CA");
        row("northern ireland", u"Northern Ireland"_qs, "UK");
        row("port of spain", u"Port of Spain"_qs, "TT");
        row("port of spain es", u"Puerto España"_qs, "TT");
        row("turks and caicos", u"Turks and Caicos"_qs, "UK");
        row("french guiana", u"French Guiana"_qs, "FR");
        row("maria trinidad sanchez", u"María Trinidad Sánchez"_qs, "DO");
        row("republic of the congo", u"Republic of the Congo"_qs, "CG");
        row("dr congo", u"Democratic Republic of the Congo"_qs, "CD");
        row("congo alone", u"Congo"_qs, "CD");
        row("dprk", u"Democratic People's Republic of Korea"_qs, "KP");
        row("united mexican states", u"Estados Unidos Mexicanos"_qs, "MX");
        // Short forms and endonyms.
        row("trinidad", u"Trinidad"_qs, "TT");
        row("tobago", u"Tobago"_qs, "TT");
        row("qazaqstan", u"Qazaqstan"_qs, "KZ");
        row("soomaaliya", u"Soomaaliya"_qs, "SO");
        row("tojikiston", u"Тоҷикистон"_qs, "TJ");
        row("espanya", u"Espanya"_qs, "ES");
        row("cymru", u"Cymru"_qs, "UK");
        row("foroyar", u"Føroyar"_qs, "FO");
        row("hong-kong", u"Hong-Kong"_qs, "HK");
    }
    void codeOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(countryCodeOf(name).value_or(QString()), code);
    }

    void displayNames()
    {
        QCOMPARE(regionDisplayName(u"AG"_qs), u"Argentina"_qs);
        QCOMPARE(regionDisplayName(u"GB"_qs), u"United Kingdom"_qs);
        QCOMPARE(regionDisplayName(u"ZZ"_qs), u"ZZ"_qs);
        QCOMPARE(regionDisplayName(CountryCode()), u"Other"_qs);
        QCOMPARE(regionDisplayName(u"OTHER"_qs), u"Other"_qs);
        QCOMPARE(regionDisplayName(u"ADULT"_qs), u"Adult / 18+"_qs);
    }

    void helpers()
    {
        QCOMPARE(foldForMatching(u"İSTANBUL ΟΔΟΣ"), u"istanbul οδοσ"_qs);
        QCOMPARE(foldForMatching(u"i\u0307x"), u"ix"_qs);
        QVERIFY(hasArabicScript(u"abc \uFEFC"));
        QVERIFY(!hasArabicScript(u"abc \uFEFD"));
        QCOMPARE(keywordCountryMatch(u"arabic saudi").value_or(QString()), u"SA"_qs);
        QCOMPARE(keywordCountryMatch(u"france", true).value_or(QString()), QString());
        // "$I" is removed before "$IAR" is looked at.
        QCOMPARE(prefixCountryCode(u"  $IAR FR: x").value_or(QString()), u"AR"_qs);
        QCOMPARE(prefixCountryCode(u"HEVC  [DE] Sport").value_or(QString()), u"DE"_qs);
        QCOMPARE(prefixCountryCode(u"(V|NL| x").value_or(QString()), u"NL"_qs);
        // A global search consumes the closing delimiter of a match.
        QCOMPARE(tokenCountryCode(u"x |ZZ|FR| y").value_or(QString()), QString());
        QCOMPARE(tokenCountryCode(u"x |ZZ| |FR| y").value_or(QString()), u"FR"_qs);
        QCOMPARE(tokenCountryCode(u"Films ENG").value_or(QString()), u"EN"_qs);
        QCOMPARE(tokenCountryCode(u"FilmsENG").value_or(QString()), QString());
        QCOMPARE(scriptCountryCode(u"abc").value_or(QString()), QString());
        QCOMPARE(scriptCountryCode(u"中文 한국 עברית").value_or(QString()), u"IL"_qs);
    }

    // The blanks of the name rules are ECMAScript's white space and line
    // terminators, unit by unit over all 65,536.
    void blanksAreEcmaScriptWhiteSpace()
    {
        const QList<char16_t> blanks { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2001,
            0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
            0x205F, 0x3000, 0xFEFF };
        for (unsigned u = 0; u <= 0xFFFF; ++u)
            QVERIFY2(
                isEcmaSpace(char16_t(u)) == blanks.contains(char16_t(u)), qPrintable(QString::number(u, 16)));
    }

    // The keyword match, found through its index, against every keyword of
    // the table tried at every place of the text in table order (the
    // highest weight wins, then the longest keyword, then the first found).
    void keywordMatchAgreesWithEveryKeywordTried()
    {
        const auto& rows = countryTable();
        const QStringList& arabic = arabicWorldCodes();
        const auto tryAll = [&](QStringView f, bool arabicOnly) -> CountryCode {
            const QString* best = nullptr;
            int bestWeight = -1;
            qsizetype bestLen = -1;
            for (qsizetype j = 0; j < f.size(); ++j) {
                const bool wordStart = j == 0 || !isWordChar(f[j - 1].unicode());
                // Keywords of two or more units first, as the index groups
                // them by their first two (a one-unit keyword never ties
                // with a longer one).
                for (int pass = 0; pass < 2; ++pass)
                    for (const CountryRecord& r : rows) {
                        if (arabicOnly && !arabic.contains(r.code))
                            continue;
                        for (int kind = 0; kind < 2; ++kind)
                            for (const QString& k : kind == 0 ? r.wordKeywords : r.stemKeywords) {
                                const bool whole = kind == 0;
                                if ((pass == 0) != (k.size() > 1) || (whole && !wordStart))
                                    continue;
                                if (j + k.size() > f.size() || f.sliced(j, k.size()) != k)
                                    continue;
                                if (whole && j + k.size() < f.size() && isWordChar(f[j + k.size()].unicode()))
                                    continue;
                                if (r.weight > bestWeight || (r.weight == bestWeight && k.size() > bestLen)) {
                                    best = &r.code;
                                    bestWeight = r.weight;
                                    bestLen = k.size();
                                }
                            }
                    }
            }
            return best ? CountryCode(*best) : std::nullopt;
        };
        // Texts glued from pieces of keywords (whole, cut short, run on),
        // blanks and word characters, so that matches begin and end at and
        // inside words.
        QStringList pieces;
        for (const CountryRecord& r : rows)
            for (const QString& k : r.wordKeywords + r.stemKeywords)
                pieces << k;
        const QStringList glue { u" "_qs, u""_qs, u"x"_qs, u"-"_qs, u"|"_qs, u"\u00e9"_qs, u"7"_qs };
        QRandomGenerator random(15);
        int found = 0;
        for (int round = 0; round < 600; ++round) {
            const QString text = gluedName(random, pieces, glue);
            const QString folded = foldForMatching(text);
            for (bool arabicOnly : { false, true }) {
                const CountryCode expected = tryAll(folded, arabicOnly);
                QCOMPARE(keywordCountryMatch(folded, arabicOnly), expected);
                found += expected ? 1 : 0;
            }
        }
        QVERIFY(found > 200);
    }

    // Random names glued from keywords, code tokens, decorations and
    // delimiters in mixed case, some with letters outside ASCII and some
    // longer than a short name: the detection gives what its steps give one
    // after the other, and the code tokens of names without delimiters are
    // those a plain search over the token list finds.
    void codeOfAgreesWithItsSteps()
    {
        QStringList pieces;
        for (const CountryRecord& r : countryTable())
            for (const QString& k : r.wordKeywords + r.stemKeywords)
                pieces << k;
        for (const auto& [token, code] : tokenCodes())
            pieces << token << token.toLower();
        pieces << u"VIP"_qs << u"HD"_qs << u"4K"_qs << u"(AR-)"_qs << u"$I"_qs << u"SI"_qs << u"(V|"_qs
               << u"Sports"_qs << u"News 24"_qs;
        const QStringList glue { u" "_qs, u""_qs, u"|"_qs, u"["_qs, u"]"_qs, u"("_qs, u")"_qs, u":"_qs,
            u"-"_qs, u"_"_qs, u"x"_qs, u"7"_qs, u"\u00e9"_qs, u"\u00df"_qs, u"\u0130"_qs, u"\u0639"_qs,
            u"\u03b1"_qs, u"\u4e2d"_qs, u"\u00a0"_qs };
        const QStringList& arabic = arabicWorldCodes();
        const auto bySteps = [&](const QString& name) -> CountryCode {
            const QString folded = foldForMatching(name);
            const bool arabicOnly = hasArabicScript(name);
            if (CountryCode k = keywordCountryMatch(folded, arabicOnly))
                return k;
            for (const CountryCode& c : { prefixCountryCode(name), tokenCountryCode(name) })
                if (c && (!arabicOnly || arabic.contains(*c)))
                    return c;
            return scriptCountryCode(name);
        };
        const auto plainToken = [&](const QString& name) -> CountryCode {
            const QString upper = name.toUpper();
            for (qsizetype j = 0; j < upper.size(); ++j) {
                if (j > 0 && isWordChar(upper[j - 1].unicode()))
                    continue;
                const QString* best = nullptr;
                qsizetype bestLen = 0;
                for (const auto& [token, code] : tokenCodes()) {
                    const qsizetype len = token.size();
                    if (len < 3 || len <= bestLen || QStringView(upper).sliced(j).startsWith(token) == false)
                        continue;
                    if (j + len < upper.size() && isWordChar(upper[j + len].unicode()))
                        continue;
                    best = &code;
                    bestLen = len;
                }
                if (best)
                    return *best;
            }
            return std::nullopt;
        };
        QRandomGenerator random(27);
        int found = 0, tokens = 0;
        for (int round = 0; round < 3000; ++round) {
            QString name;
            const int parts = 1 + int(random.bounded(4));
            for (int p = 0; p < parts; ++p) {
                QString piece = pieces[qsizetype(random.bounded(pieces.size()))];
                switch (random.bounded(5)) {
                case 0:
                    piece = piece.toUpper();
                    break;
                case 1:
                    piece.chop(qsizetype(random.bounded(int(piece.size()))));
                    break;
                case 2:
                    if (!piece.isEmpty())
                        piece[0] = piece[0].toUpper();
                    break;
                default:
                    break;
                }
                name += glue[qsizetype(random.bounded(glue.size()))] + piece;
            }
            if (random.bounded(20) == 0)
                name = name.repeated(1 + 140 / int(name.size() + 1));
            const CountryCode expected = bySteps(name);
            QCOMPARE(countryCodeOf(name), expected);
            found += expected ? 1 : 0;
            static const QRegularExpression delimiters(u"[|\\[\\]():]"_qs);
            if (!name.contains(delimiters)) {
                QCOMPARE(tokenCountryCode(name), plainToken(name));
                ++tokens;
            }
        }
        QVERIFY(found > 1000);
        QVERIFY(tokens > 300);
    }

    // The code at the start of a name by its first characters: blanks,
    // brackets and decorations (in either case: the one pass reads the
    // folded name) before it, runs of one to five capitals or letters of
    // either case, each separator or none after it, blanks alone after it,
    // and names that end there. Both the one pass and the detection give
    // what the plain steps give.
    void startCodesAgreeWithThePlainSteps()
    {
        const QStringList heads { u""_qs, u" "_qs, u"\t"_qs, u"  "_qs, u"("_qs, u"["_qs, u"VIP "_qs,
            u"4K "_qs, u"FHD "_qs, u"UHD "_qs, u"HEVC "_qs, u"HD "_qs, u"H265 "_qs, u"SD "_qs, u"SI "_qs,
            u"$I "_qs, u"(V|"_qs, u"(X|"_qs, u"(AR-)"_qs, u"($IAR)"_qs, u"$IAR "_qs, u"V"_qs, u"H"_qs,
            u"S"_qs, u"$"_qs, u"4"_qs, u"|"_qs, u"~"_qs, u"7"_qs, u"\u00a0"_qs, u"\u3000 "_qs, u"\u2003"_qs,
            u"\ufeff"_qs, u"é"_qs, u"hd "_qs, u"Vip "_qs, u"sD "_qs, u"h265 "_qs, u"si "_qs, u"Hevc "_qs,
            u"$iar "_qs, u"(ar-)"_qs, u"v"_qs, u"h"_qs, u"s"_qs, u"\u167f"_qs, u"\u1680"_qs, u"\u2000"_qs,
            u"\u200a"_qs, u"\u200b"_qs, u"\u2028"_qs, u"\u202f"_qs, u"\u205f"_qs, u"\u2fff"_qs, u"\u3001"_qs,
            u"\ufefe"_qs, u"ж"_qs };
        const QStringList codes { u"FR"_qs, u"fr"_qs, u"Fr"_qs, u"fR"_qs, u"UK"_qs, u"AR"_qs, u"USA"_qs,
            u"Usa"_qs, u"ARA"_qs, u"ENG"_qs, u"EXYU"_qs, u"UKTV"_qs, u"FRANC"_qs, u"FRANCE"_qs, u"F"_qs,
            u"S"_qs, u"SD"_qs, u"HD"_qs, u"VI"_qs, u"VIP"_qs, u"DE"_qs, u"ZZ"_qs, u"QQQ"_qs };
        const QStringList tails { u""_qs, u" "_qs, u":"_qs, u" : "_qs, u"|"_qs, u"-"_qs, u"_"_qs, u"]"_qs,
            u")"_qs, u"x"_qs, u"1"_qs, u" TF1"_qs, u": TF1"_qs, u"\u00a0TF1"_qs, u" Télé"_qs, u": قناة"_qs,
            u"\u00a0"_qs, u"  "_qs, u" \u3000"_qs };
        int found = 0;
        for (const QString& head : heads)
            for (const QString& code : codes)
                for (const QString& tail : tails) {
                    bool hasCode = false;
                    QString why;
                    QVERIFY2(agreesWithPlainSteps(head + code + tail, &hasCode, &why), qPrintable(why));
                    found += hasCode ? 1 : 0;
                }
        QVERIFY(found > 1000);
    }

    // Codes between delimiters: each delimiter, blanks or none inside, runs
    // of capitals or letters of either case that are codes or not, each
    // closing delimiter or none, in names of ASCII and with units outside
    // it, the delimiter anywhere from the start to the end. Both the one
    // pass and the detection give what the plain steps give.
    void delimitedCodesAgreeWithThePlainSteps()
    {
        const QStringList opens { u"|"_qs, u"["_qs, u"("_qs, u":"_qs };
        const QStringList blanks { u""_qs, u" "_qs, u"  "_qs, u"\u00a0"_qs, u"\t"_qs };
        const QStringList codes { u"FR"_qs, u"fr"_qs, u"USA"_qs, u"usa"_qs, u"EXYU"_qs, u"F"_qs, u"FRANC"_qs,
            u"NOT"_qs, u"QQ"_qs, u"720p"_qs, u""_qs };
        const QStringList closes { u"|"_qs, u"]"_qs, u")"_qs, u":"_qs, u""_qs, u" 24/7]"_qs };
        const QStringList leads { u""_qs, u"News "_qs, u"Télé "_qs, u"قناة "_qs, u"(1080p) "_qs };
        const QStringList trails { u""_qs, u" HD"_qs, u" Télé"_qs };
        int found = 0;
        for (const QString& open : opens)
            for (const QString& blank : blanks)
                for (const QString& code : codes)
                    for (const QString& close : closes)
                        for (const QString& lead : leads)
                            for (const QString& trail : trails) {
                                const QString name = lead + open + blank + code + blank + close + trail;
                                bool hasCode = false;
                                QString why;
                                QVERIFY2(agreesWithPlainSteps(name, &hasCode, &why), qPrintable(why));
                                found += hasCode ? 1 : 0;
                            }
        QVERIFY(found > 2000);
    }

    // The one pass over a short ASCII name finds what the plain search of
    // each kind of word finds: at the ends of the name, inside words, where
    // words overlap or one is the end of another, and past the short names.
    void asciiScanAgreesWithPlainSearches_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names { u""_qs, u"a"_qs, u"|"_qs, u"arab"_qs, u"arabic"_qs, u"xarabic"_qs,
            u"arabicx"_qs, u"arabic arab"_qs, u"sport"_qs, u"f1"_qs, u"eng"_qs, u"eng7"_qs, u"(eng)"_qs,
            u"ENG|fra"_qs, u"news sport kids"_qs, u"kids news"_qs, u"latin america"_qs, u"south american"_qs,
            u"ex-yu balkan"_qs, u"Sport channel"_qs, u"News channel"_qs, u"FR: Canal+ Sport HD"_qs,
            u"Test Channel"_qs, u"UK | BBC One"_qs, u"  bein sports 1  "_qs, u"docs.movies"_qs,
            u"sky (720p) [not 24/7]"_qs, u"sky [geo-blocked]"_qs, u"sky ( eng )"_qs, u"sky [\teng\t]"_qs,
            u"sky [abcde]"_qs, u"sky [a]"_qs, u"sky [eng"_qs, u"sky [eng "_qs, u"x|ab|cd|"_qs, u"(ab:cd)"_qs,
            u"sky [eng)"_qs, u"sky [e7g]"_qs, u"[abcd]"_qs, u"sky [abcd"_qs, u"sky [abcdef]"_qs, u"(ab"_qs,
            QString(u"arabic sport "_qs).repeated(20) };
        for (const QString& n : names)
            QTest::newRow(qPrintable(u'"' + n.left(40) + u'"')) << n;
    }
    void asciiScanAgreesWithPlainSearches()
    {
        QFETCH(QString, name);
        QString why;
        QVERIFY2(scanAgrees(name, &why), qPrintable(why));
    }

    // Words at every place of names of every length the pass reads in two
    // parts and around them: before, across and after the middle where the
    // second part begins, long words the second part cannot see whole
    // (the parts meet late or never), words that overlap, and names of 7,
    // 8, 128 and 129 units.
    void asciiScanOfWordsAtEveryPlace()
    {
        QString longest;
        for (const CountryRecord& r : countryTable())
            for (const QString& k : r.wordKeywords + r.stemKeywords)
                if (k.size() > longest.size()
                    && std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; }))
                    longest = k;
        QVERIFY(longest.size() > 30);
        const QStringList words { longest, longest.chopped(1), u"latinoamericanos"_qs, u"arabicarabic"_qs,
            u"arabic"_qs, u"eng"_qs, u"sport"_qs, u"sports"_qs, u"f1"_qs, u"|"_qs, u"(eng)"_qs,
            u"news kids"_qs, u"south american"_qs };
        const QStringList fillers { u"x"_qs, u" "_qs };
        int cases = 0;
        for (const QString& word : words)
            for (const QString& filler : fillers)
                for (int before = 0; before <= 20; ++before)
                    for (int after : { 0, 3, 16 }) {
                        const QString name = filler.repeated(before).left(before) + word
                            + filler.repeated(after).left(after);
                        QString why;
                        QVERIFY2(scanAgrees(name, &why), qPrintable(why));
                        ++cases;
                    }
        for (const qsizetype size : { 7, 8, 9, 127, 128, 129 })
            for (const QString& word : words) {
                const QString tail = (u' ' + word).right(size);
                for (const QString& name : { QString(size - tail.size(), u'x') + tail,
                         (word + u' ').left(size) + QString(size - (word + u' ').left(size).size(), u'y') }) {
                    QString why;
                    QVERIFY2(scanAgrees(name, &why), qPrintable(why));
                    ++cases;
                }
            }
        QVERIFY(cases > 1500);
    }

    // The same on random names glued from the ASCII keywords, code tokens
    // and genre words, cut short or run on, with delimiters and word
    // characters between them.
    void asciiScanOfRandomNames()
    {
        // The tokens and genre words are few against the keywords: each is
        // put in several times.
        QStringList pieces = namePieces(0, 8, 40);
        pieces.removeIf([](const QString& p) {
            return std::any_of(p.begin(), p.end(), [](QChar c) { return c.unicode() >= 0x80; });
        });
        const QStringList glue { u" "_qs, u""_qs, u""_qs, u"|"_qs, u"["_qs, u")"_qs, u":"_qs, u"-"_qs,
            u"_"_qs, u"x"_qs, u"7"_qs, u"."_qs, u"'"_qs };
        QRandomGenerator random(33);
        int keywords = 0, tokens = 0, genres = 0;
        for (int round = 0; round < 1500; ++round) {
            const QString name = gluedName(random, pieces, glue);
            QString why;
            QVERIFY2(scanAgrees(name, &why), qPrintable(QStringLiteral("round %1: ").arg(round) + why));
            const AsciiNameScan want = plainAsciiScan(name.toLower());
            keywords += want.keywordRow >= 0 ? 1 : 0;
            tokens += want.token ? 1 : 0;
            genres += want.genre >= 0 ? 1 : 0;
        }
        // Each kind was found often, and often not.
        for (int found : { keywords, tokens, genres })
            QVERIFY2(found > 150 && found < 1350,
                qPrintable(QStringLiteral("%1 %2 %3").arg(keywords).arg(tokens).arg(genres)));
    }

    // The one pass over a short name in any script gives the country and the
    // genre of the plain steps: words with units outside ASCII at the ends
    // of the name, ending at their first such unit or with ASCII before it,
    // beside the same units outside ASCII standing after other units,
    // whole words beside Latin letters, Arabic names with codes of other
    // regions, blanks outside ASCII before a code, the final sigma. Names
    // with a unit whose case forms differ in length or map into ASCII, a
    // surrogate, U+FFFF or more than 128 units are left to the steps.
    void shortNamesAgreeWithThePlainSteps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        const auto row = [](const QString& name, bool taken) {
            QTest::newRow(qPrintable(u'"' + name.left(40) + u'"')) << name << taken;
        };
        for (const QString& n : { u"Россия"_qs, u"Al Россия (720p)"_qs, u"росси"_qs, u"xроссия"_qs,
                 u"Канал Первый [Not 24/7]"_qs, u"قناة الجزيرة"_qs, u"الجزيرة |FR|"_qs, u"قناة USA Sport"_qs,
                 u"UK: قناة"_qs, u"arabic قناة"_qs, u"english قناة"_qs, u"latinoamérica"_qs, u"kurdî"_qs,
                 u"Kurdîx"_qs, u"xkurdî"_qs, u"ÀKurdî"_qs, u"\u3000FR: Télé"_qs, u"\u00a0DE | Müzik"_qs,
                 u"Ελλάς"_qs, u"ΕΛΛΆΣ"_qs, u"ρωσική ομοσπονδία"_qs, u"中国"_qs, u"中国电视"_qs,
                 u"电视 中央"_qs, u"中"_qs, u"한국 TV"_qs, u"テレビ"_qs, u"עברית news"_qs, u"Música kids"_qs,
                 u"Télé Sport"_qs, u"رياضة"_qs, u"كرة القدم"_qs, u"Fußball"_qs, u"(Télé) [ARB]"_qs,
                 u"Türkiye"_qs, u"TÜRKIYE"_qs, u"é"_qs, u"ÉÉÉ ENG"_qs, u"ρως"_qs, u"Η ΡΩΣΙΑ"_qs,
                 u"TV Líbano"_qs, u"LÍBANO"_qs, u"ÍLíbano"_qs, u"lébano líbano"_qs, u"Kürtçe"_qs,
                 u"Télé EUROPÉENNE"_qs, u"eurôpéen"_qs, u"Música América Latina"_qs, u"ÀInglés"_qs })
            row(n, n != u"Fußball"_qs);
        for (const QString& n :
            { u"Yıldız"_qs, u"Straße"_qs, u"İstanbul"_qs, u"\u212Aids"_qs, u"ſport"_qs, u"I\u0307"_qs,
                u"\U0001F4FA TV"_qs, u"\uFFFF"_qs, u"ᾳ"_qs, u"ŉ"_qs, u"ɓENG"_qs, u"ENGȿ"_qs, u"ȺENG"_qs })
            row(n, false);
        // The picture sizes and stream notes many titles end with, after
        // a code at the start (a code before a blank is one only where
        // something follows it), a code between delimiters, a keyword or a
        // genre word, with units outside ASCII and without.
        for (const QString& n : { u"FR (720p)"_qs, u"FR"_qs, u"FR "_qs, u"FR(720p)"_qs, u"fr [Not 24/7]"_qs,
                 u"UK (1080p) [Geo-blocked]"_qs, u"ZZ (720p)"_qs, u"USA (480p)"_qs, u"Canal |FR| (720p)"_qs,
                 u"Canal (FR) [Not 24/7]"_qs, u"Sky [ENG] (576p)"_qs, u"Arabic (720p) [Geo-blocked]"_qs,
                 u"Sport (1080p)"_qs, u"Télé FR (720p)"_qs, u"FR Télé (360p) [Not 24/7]"_qs,
                 u"Россия (1080p)"_qs, u"قناة (720p) [Geo-blocked]"_qs, u"(720p)"_qs, u" (720p)"_qs,
                 u"[Not 24/7]"_qs, u"AR (720p)"_qs })
            row(n, true);
        const QString longName = u"Россия "_qs.repeated(19); // 133 units
        row(longName.first(128), true);
        row(longName.first(129), false);
        // The fold reads eight to fifteen units as their first eight and
        // their last eight, and longer names by sixteens, the last sixteen
        // over the end of the one before: a word outside ASCII at every
        // place of names of those lengths, between the ASCII units at the
        // edges of the capitals.
        const QString pad = u"A@Z[a`z{ "_qs.repeated(8);
        for (const int size : { 8, 9, 15, 16, 17, 31, 32, 33 })
            for (const QString& word : { u"РОССИЯ"_qs, u"Télé"_qs, u"السعودية"_qs, u"ЀЏАЯаяѐџѠ"_qs })
                for (int at = 0; at + word.size() <= size; ++at)
                    row(pad.first(at) + word + pad.sliced(at + word.size(), size - at - word.size()), true);
        // The Arabic block and the basic Cyrillic letters are folded many
        // units at once by the rule of their script: every unit of both and
        // those just outside them, in names of fewer than eight units, of
        // eight to fifteen and of sixteens, with a keyword and with capitals
        // (ASCII and not) beside them.
        QString units;
        for (const auto& [from, to] : { std::pair(0x3FE, 0x462), std::pair(0x5FE, 0x702) })
            for (int c = from; c < to; ++c)
                units += QChar(c);
        for (const int size : { 5, 12, 40 })
            for (qsizetype at = 0; at < units.size(); at += size) {
                const QString part = units.mid(at, size);
                for (const QString& name : { part, part + u" ÉAmérica"_qs, u"مصر "_qs + part + u"Россия"_qs })
                    row(name, true);
            }
        // Words outside ASCII are looked for by their first such unit, the
        // two after it and then the one after those: keywords cut short at
        // every length, alone, before a blank and before a letter, so that
        // the fourth unit is the end of the name, a blank, a letter or the
        // keyword's own.
        for (const QString& word : { u"россия"_qs, u"الجزيرة"_qs, u"السعودية"_qs, u"latinoamérica"_qs,
                 u"européennes"_qs, u"kurdî"_qs })
            for (qsizetype size = 1; size <= word.size(); ++size)
                for (const QString& after : { u""_qs, u" TV"_qs, u"x"_qs, u"я"_qs })
                    row(word.first(size) + after, true);
        // Every keyword whose only units outside ASCII end it (it ends at
        // its anchor), alone, before a blank and after a letter (but those
        // with a dotless "ı", which the pass leaves to the steps).
        for (const CountryRecord& r : countryTable())
            for (const QString& word : r.wordKeywords + r.stemKeywords)
                if (word.back().unicode() >= 0x80 && word.back() != QChar(0x131)
                    && std::all_of(word.begin(), word.end() - 1, [](QChar c) { return c.unicode() < 0x80; }))
                    for (const QString& name : { word, word + u" TV"_qs, u"x"_qs + word })
                        row(name, true);
        // The units just outside those, alone (the script they are of, if
        // any, tells the code).
        for (const char16_t edge : { u'\u03FF', u'\u0460', u'\u05FF', u'\u0700' })
            for (const int size : { 1, 12, 20 })
                row(QChar(edge) + pad.first(size - 1), true);
    }
    void shortNamesAgreeWithThePlainSteps()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        bool wasTaken = false;
        QString why;
        QVERIFY2(shortNameAgrees(name, &wasTaken, &why), qPrintable(why));
        QCOMPARE(wasTaken, taken);
        QCOMPARE(countryCodeOf(name), plainCountryOf(name));
    }

    // The same on random names glued from the keywords of every script,
    // the code tokens and the genre words, with glue outside ASCII that the
    // pass takes (Latin letters, blanks, Arabic, Greek with both sigmas).
    void shortNamesOfRandomPieces()
    {
        const QStringList pieces = namePieces(2, 8, 20);
        const QStringList glue { u" "_qs, u""_qs, u""_qs, u"|"_qs, u"["_qs, u"]"_qs, u"("_qs, u":"_qs,
            u"-"_qs, u"x"_qs, u"7"_qs, u"é"_qs, u"Ā"_qs, u"\u00a0"_qs, u"\u3000"_qs, u"ع"_qs, u"ς"_qs,
            u"σ"_qs, u"ж"_qs, u"中"_qs, u"\u00d7"_qs };
        QRandomGenerator random(61);
        int taken = 0, found = 0, genres = 0;
        for (int round = 0; round < 3000; ++round) {
            QString name = gluedName(random, pieces, glue);
            if (random.bounded(3) == 0)
                name = name.toUpper();
            bool wasTaken = false;
            QString why;
            QVERIFY2(shortNameAgrees(name, &wasTaken, &why),
                qPrintable(QStringLiteral("round %1: ").arg(round) + why));
            taken += wasTaken ? 1 : 0;
            found += wasTaken && plainCountryOf(name) ? 1 : 0;
            genres += wasTaken && plainGenreOf(name) >= 0 ? 1 : 0;
        }
        QVERIFY2(taken > 2000 && found > 1000 && genres > 200,
            qPrintable(QStringLiteral("%1 %2 %3").arg(taken).arg(found).arg(genres)));
    }

    // The unit-by-unit mappings against QString's: every unit of the first
    // 65,536 alone, every code point of the first supplementary plane and
    // some of the others as pairs, and random texts of many scripts. Where
    // they take a text they give exactly QString's form; they refuse only
    // texts with a unit whose full mapping has more units or a lone
    // surrogate.
    void unitCaseAgreesWithTheStringMappings()
    {
        char16_t out[64];
        // Empty when the mappings agree on text (and take it, if they must).
        const auto check = [&](const QString& text, bool mustTake) -> QString {
            Q_ASSERT(text.size() <= 64);
            for (bool upper : { true, false }) {
                const QString full = upper ? text.toUpper() : text.toLower();
                const bool took = upper ? unit_case::upperInto(text, out) : unit_case::lowerInto(text, out);
                if (took && QStringView(out, text.size()) != full)
                    return (upper ? u"upper: "_qs : u"lower: "_qs) + text;
                if (!took && mustTake)
                    return u"refused: "_qs + text;
            }
            return {};
        };
        int refused = 0;
        for (char32_t c = 0; c < 0x110000; ++c) {
            if (c >= 0x20000 && c % 61 != 0)
                continue; // the planes above the first supplementary one: a sample
            if (c >= 0xD800 && c <= 0xDFFF) {
                QVERIFY(!unit_case::upperInto(QString(QChar(char16_t(c))), out));
                continue;
            }
            const QString text = QString::fromUcs4(&c, 1);
            const bool oneToOne
                = text.toUpper().size() == text.size() && text.toLower().size() == text.size();
            const QString fault = check(text, oneToOne && c > 0xFFFF);
            QVERIFY2(fault.isEmpty(), qPrintable(u"U+%1 %2"_qs.arg(uint(c), 0, 16).arg(fault)));
            if (c <= 0xFFFF
                && (unit_case::upperUnit(char16_t(c)) < 0 || unit_case::lowerUnit(char16_t(c)) < 0)) {
                ++refused;
                QVERIFY2(!oneToOne, qPrintable(u"U+%1"_qs.arg(uint(c), 0, 16)));
            }
        }
        // The characters whose full mappings have more units: about a hundred.
        QVERIFY(refused > 50 && refused < 200);

        const QStringList pieces = otherScriptPieces();
        QRandomGenerator random(41);
        int taken = 0;
        for (int round = 0; round < 4000; ++round) {
            QString text;
            while (text.size() < 40)
                text += pieces[qsizetype(random.bounded(pieces.size()))]
                    + (random.bounded(3) == 0 ? u" "_qs : QString());
            text.truncate(64);
            const QString fault = check(text, false);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            taken += unit_case::upperInto(text, out) ? 1 : 0;
        }
        QVERIFY(taken > 100 && taken < 3900);
    }

    // Random names of many scripts mixed with keywords and code tokens: the
    // folded form is the definition's, and the detection gives what its
    // steps give on the plain forms (the string mappings of Qt) one after
    // the other; names longer than 256 units take the general path.
    void otherScriptNamesAgreeWithThePlainForms()
    {
        // Half of the pieces from the other scripts, half from the tables.
        const QStringList other = otherScriptPieces();
        QStringList pieces;
        for (const CountryRecord& r : countryTable())
            for (const QString& k : r.wordKeywords + r.stemKeywords)
                pieces << k << k.toUpper();
        for (const auto& [token, code] : tokenCodes())
            pieces << token;
        const QStringList glue { u" "_qs, u""_qs, u"|"_qs, u"["_qs, u"]"_qs, u"("_qs, u")"_qs, u":"_qs,
            u"-"_qs, u"x"_qs, u"7"_qs, u" "_qs, u"ß"_qs, u"İ"_qs };
        QRandomGenerator random(43);
        int found = 0, byScript = 0, longNames = 0;
        for (int round = 0; round < 4000; ++round) {
            QString name;
            const int parts = 1 + int(random.bounded(4));
            for (int p = 0; p < parts; ++p) {
                const QStringList& from = random.bounded(2) ? other : pieces;
                QString piece = from[qsizetype(random.bounded(from.size()))];
                if (random.bounded(4) == 0 && piece.size() > 1)
                    piece.chop(1);
                name += glue[qsizetype(random.bounded(glue.size()))] + piece;
            }
            if (random.bounded(25) == 0) {
                name = name.repeated(1 + 300 / int(name.size() + 1));
                ++longNames;
            }
            // The plain steps upper-case an upper-case text once more.
            QCOMPARE(name.toUpper().toUpper(), name.toUpper());
            QCOMPARE(foldForMatching(name), plainFold(name));
            QCOMPARE(scriptCountryCode(name), plainScript(name));
            const CountryCode expected = plainCountryOf(name);
            QCOMPARE(countryCodeOf(name), expected);
            QCOMPARE(prefixCountryCode(name), prefixCountryCode(name.toUpper()));
            QCOMPARE(tokenCountryCode(name), tokenCountryCode(name.toUpper()));
            found += expected ? 1 : 0;
            byScript
                += expected && !keywordCountryMatch(plainFold(name), false) && expected == plainScript(name);
        }
        QVERIFY(found > 2000);
        QVERIFY(byScript > 50);
        QVERIFY(longNames > 100);
    }

    void sameAnswersOnOtherThreads()
    {
        const QStringList names { u"FR: Sports"_qs, u"Türkiye"_qs, u"مسلسلات"_qs, u"AR2 Futbol"_qs };
        QStringList here;
        for (const QString& n : names)
            here << countryCodeOf(n).value_or(QString());
        std::vector<QStringList> got(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int rep = 0; rep < 200; ++rep) {
                    QStringList l;
                    for (const QString& n : names)
                        l << countryCodeOf(n).value_or(QString());
                    got[size_t(t)] = l;
                }
            });
        for (auto& th : threads)
            th.join();
        for (const QStringList& l : got)
            QCOMPARE(l, here);
    }
};

QTEST_GUILESS_MAIN(CountryDetectionTest)
#include "tst_country_detection.moc"
