#include "country_plain_steps.h"

#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/text_scan.h"

#include <QRegularExpression>
#include <algorithm>

namespace vexo::plain_steps {

// The plain forms of what one pass over a lower-case ASCII name finds.
AsciiNameScan plainAsciiScan(QStringView lower)
{
    AsciiNameScan want;
    // The keyword of the highest weight, then the longest, then the first
    // found (place by place, rows in table order, whole-word ones first).
    const auto& rows = countryTable();
    int bestWeight = -1;
    qsizetype bestLen = -1;
    for (qsizetype j = 0; j < lower.size(); ++j) {
        const bool wordStart = j == 0 || !isWordChar(lower[j - 1].unicode());
        for (int r = 0; r < int(rows.size()); ++r)
            for (int kind = 0; kind < 2; ++kind)
                for (const QString& k :
                    kind == 0 ? rows[size_t(r)].wordKeywords : rows[size_t(r)].stemKeywords) {
                    const bool whole = kind == 0;
                    if ((whole && !wordStart) || !lower.sliced(j).startsWith(k))
                        continue;
                    if (whole && j + k.size() < lower.size() && isWordChar(lower[j + k.size()].unicode()))
                        continue;
                    const int w = rows[size_t(r)].weight;
                    if (w > bestWeight || (w == bestWeight && k.size() > bestLen)) {
                        want.keywordRow = r;
                        bestWeight = w;
                        bestLen = k.size();
                    }
                }
    }
    // The first code token of three or more that stands as a word, the
    // longest at its place.
    const QString upper = lower.toString().toUpper();
    for (qsizetype j = 0; j < upper.size() && !want.token; ++j) {
        if (j > 0 && isWordChar(upper[j - 1].unicode()))
            continue;
        qsizetype bestToken = 0;
        for (const auto& [token, code] : tokenCodes()) {
            const qsizetype len = token.size();
            if (len < 3 || len <= bestToken || !QStringView(upper).sliced(j).startsWith(token))
                continue;
            if (j + len < upper.size() && isWordChar(upper[j + len].unicode()))
                continue;
            want.token = &code;
            want.tokenInArabicWorld = arabicWorldCodes().contains(code);
            bestToken = len;
        }
    }
    // The first genre with a keyword anywhere.
    const auto& genres = groupGenreKeywords();
    for (int g = 0; g < int(genres.size()) && want.genre < 0; ++g)
        for (const QString& k : genres[g].second)
            if (lower.contains(k)) {
                want.genre = g;
                break;
            }
    static const QRegularExpression delimiters(u"[|\\[(:]"_qs);
    want.delimiter = lower.toString().contains(delimiters);
    // The delimiters below 128 that blanks, two to four letters, blanks and
    // a close delimiter follow.
    static const QRegularExpression codeAfter(u"^[\\t-\\r ]*[a-z]{2,4}[\\t-\\r ]*[|\\]):]"_qs);
    for (qsizetype i = 0; i + 1 < lower.size() && i < 128; ++i) {
        if (u"|[(:"_qs.contains(lower[i]) && codeAfter.match(lower.sliced(i + 1)).hasMatch())
            want.delimiterPlaces[i >> 6] |= std::uint64_t(1) << (i & 63);
    }
    return want;
}

QString describeScan(const AsciiNameScan& s)
{
    const auto& rows = countryTable();
    return QStringLiteral("keyword=%1 token=%2 genre=%3 delimiter=%4 places=%5:%6 arabic=%7 tokenArabic=%8")
        .arg(s.keywordRow >= 0 ? rows[size_t(s.keywordRow)].code + u'#' + QString::number(s.keywordRow)
                               : u"-"_qs)
        .arg(s.token ? *s.token : u"-"_qs)
        .arg(s.genre)
        .arg(s.delimiter)
        .arg(s.delimiterPlaces[1], 16, 16, QChar(u'0'))
        .arg(s.delimiterPlaces[0], 16, 16, QChar(u'0'))
        .arg(s.arabicKeywordRow)
        .arg(s.tokenInArabicWorld);
}

// The pass over name (ASCII) in lower case, against the plain forms.
bool scanAgrees(const QString& name, QString* why)
{
    const QString lower = name.toLower();
    // The scan holds what a pass over another name found: the pass sets
    // every part.
    AsciiNameScan got;
    got.keywordRow = got.arabicKeywordRow = got.genre = 0;
    got.token = &tokenCodes().front().second;
    got.tokenInArabicWorld = got.delimiter = true;
    got.delimiterPlaces[0] = got.delimiterPlaces[1] = ~std::uint64_t(0);
    if (!scanAsciiName(reinterpret_cast<const char16_t*>(lower.constData()), lower.size(), got)) {
        *why = u"no automaton"_qs;
        return false;
    }
    const QString g = describeScan(got), w = describeScan(plainAsciiScan(lower));
    if (g == w)
        return true;
    *why = QStringLiteral("\"%1\"\n   got: %2\n  want: %3").arg(name, g, w);
    return false;
}

// The folded form as the definition gives it: each code point lower-cased
// on its own, "İ" as "i", the final sigma as sigma, a combining dot above
// after an "i" left out.
QString plainFold(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            const char32_t low = QChar::toLower(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
            out += QChar(QChar::highSurrogate(low));
            out += QChar(QChar::lowSurrogate(low));
            ++i;
            continue;
        }
        char16_t l = c == 0x130 ? u'i' : char16_t(QChar::toLower(c));
        if (l == 0x3C2)
            l = 0x3C3;
        if (l == 0x307 && out.endsWith(u'i'))
            continue;
        out += QChar(l);
    }
    return out;
}

// The script step by code points, in its order of scripts.
CountryCode plainScript(const QString& s)
{
    const QList<uint> cps = s.toUcs4();
    const auto any = [&](auto in) { return std::any_of(cps.begin(), cps.end(), in); };
    if (any([](uint c) { return c <= 0xFFFF && isArabicUnit(char16_t(c)); }))
        return u"AR"_qs;
    if (any([](uint c) { return c >= 0x590 && c <= 0x5FF; }))
        return u"IL"_qs;
    if (any([](uint c) { return c >= 0x370 && c <= 0x3FF; }))
        return u"GR"_qs;
    if (any([](uint c) { return c >= 0xE00 && c <= 0xE7F; }))
        return u"TH"_qs;
    if (any([](uint c) {
            return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF)
                || (c >= 0x3130 && c <= 0x318F);
        }))
        return u"KR"_qs;
    if (any([](uint c) { return c >= 0x3040 && c <= 0x30FF; }))
        return u"JP"_qs;
    if (any([](uint c) { return c >= 0x4E00 && c <= 0x9FFF; }))
        return u"CN"_qs;
    return std::nullopt;
}

// The country by the plain steps over the name's plain forms, and the place
// of the first genre with a keyword in its lower-case form.
CountryCode plainCountryOf(const QString& name)
{
    const bool arabicOnly
        = std::any_of(name.begin(), name.end(), [](QChar c) { return isArabicUnit(c.unicode()); });
    if (CountryCode k = keywordCountryMatch(plainFold(name), arabicOnly))
        return k;
    const QString upper = name.toUpper();
    for (const CountryCode& c : { prefixCountryCode(upper), tokenCountryCode(upper) })
        if (c && (!arabicOnly || arabicWorldCodes().contains(*c)))
            return c;
    return plainScript(name);
}

int plainGenreOf(const QString& name)
{
    const QString lower = name.toLower();
    const auto& genres = groupGenreKeywords();
    for (int g = 0; g < int(genres.size()); ++g)
        for (const QString& k : genres[g].second)
            if (lower.contains(k))
                return g;
    return -1;
}

// The one pass over a short name against the plain forms; taken tells
// whether the pass took the name.
bool shortNameAgrees(const QString& name, bool* taken, QString* why)
{
    const QString* code = nullptr;
    int genre = -1;
    *taken = shortNameFacts(name, code, genre);
    if (!*taken)
        return true;
    const CountryCode got = code ? CountryCode(*code) : std::nullopt, want = plainCountryOf(name);
    if (got == want && genre == plainGenreOf(name))
        return true;
    *why = QStringLiteral("\"%1\": got %2/%3, want %4/%5")
               .arg(name, got.value_or(u"-"_qs))
               .arg(genre)
               .arg(want.value_or(u"-"_qs))
               .arg(plainGenreOf(name));
    return false;
}

// Both the one pass and the detection give what the plain steps give for
// name; found tells whether the plain steps find a code in it.
bool agreesWithPlainSteps(const QString& name, bool* found, QString* why)
{
    bool taken = false;
    if (!shortNameAgrees(name, &taken, why))
        return false;
    const CountryCode want = plainCountryOf(name), got = countryCodeOf(name);
    *found = want.has_value();
    if (got == want)
        return true;
    *why = QStringLiteral("\"%1\": countryCodeOf gives %2, want %3")
               .arg(name, got.value_or(u"-"_qs), want.value_or(u"-"_qs));
    return false;
}

} // namespace vexo::plain_steps
