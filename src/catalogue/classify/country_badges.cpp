/*
 * Picks a badge for a country or region from its code and label, and sorts category names into
 * genres that have colours. The badge choice walks an ordered list of rules in which the first
 * match returns, and the result carries that rule's number. Genre lookup likewise takes the first
 * hit in an ordered keyword table. The CountryBadges methods wrap these free functions, turning
 * packed colours into QColor and the badge into a QVariantMap. No state changes between calls, so
 * they can be made in any order.
 */
#include "catalogue/classify/country_badges.h"

#include <QStringList>
#include <array>
#include <utility>

namespace vexo {

namespace {

QStringList words(const char* s)
{
    // Empty parts must go: an empty keyword is contained in every text, so its genre would match
    // everything that reaches it.
    return QString::fromUtf8(s).split(u'|', Qt::SkipEmptyParts);
}

// Order decides between genres: "Disney Movies" holds keywords of both Kids and Movies and becomes
// Kids, which comes first. Keywords must be lower-case, because genreOf lower-cases only the name.
const std::array<std::pair<QString, QStringList>, 7> kGenres = { {
    { u"Sports"_qs,
        words(
            "sport|sports|football|soccer|futbol|fussball|bundesliga|dazn|bein|sky sport|espn|nba|formula|f1|"
            "calcio|formule|nfl|ufc|boxing|wrestling|tennis|golf|cricket|rugby|motorsport|racing") },
    { u"Kids"_qs,
        words(
            "kids|children|child|cartoon|cartoons|disney|nickelodeon|nick|baby|junior|minimax|boomerang|pbs|"
            "animated|animation|anime|dessin|cocuk|kinder|enfant|infantil") },
    { u"News"_qs, words("news|infos|information|breaking|noticias|nachrichten|notizie|nouvelles|haber") },
    { u"Movies"_qs, words("movie|movies|cinema|film|films|filme|cine|vod") },
    { u"Music"_qs, words("music|musique|musik|muzik|mtv|radio|song") },
    { u"Documentary"_qs,
        words("doc|docs|documentary|documentaries|discovery|natgeo|history|science|animal|planet|wild") },
    { u"Religious"_qs,
        words("religious|religion|islam|christian|church|quran|bible|dini|islamic|spiritual|faith") },
} };

bool containsAny(const QString& text, std::initializer_list<const char16_t*> keys)
{
    for (const char16_t* k : keys)
        if (text.contains(QStringView(k)))
            return true;
    return false;
}

// Compares the whole code, unlike containsAny, so a short key such as "LA" cannot match inside a
// longer code.
bool isOneOf(const QString& code, std::initializer_list<const char16_t*> keys)
{
    for (const char16_t* k : keys)
        if (code == QStringView(k))
            return true;
    return false;
}

CountryBadgeSpec icon(int rule, const char16_t* name, std::uint32_t color)
{
    CountryBadgeSpec s;
    s.kind = BadgeKind::Icon;
    s.icon = QString::fromUtf16(name);
    s.color = color;
    s.rule = rule;
    return s;
}

CountryBadgeSpec iconLabel(int rule, const char16_t* name, std::uint32_t color, const char16_t* label)
{
    CountryBadgeSpec s = icon(rule, name, color);
    // Replaces the kind that icon() has just set.
    s.kind = BadgeKind::IconLabel;
    s.label = QString::fromUtf16(label);
    return s;
}

CountryBadgeSpec flag(int rule, const QString& code)
{
    CountryBadgeSpec s;
    s.kind = BadgeKind::Flag;
    s.flagCode = code;
    s.rule = rule;
    return s;
}

QColor argb(std::uint32_t c)
{
    return QColor::fromRgba(c);
}

} // namespace

QString genreOf(QStringView categoryName)
{
    const QString lower = categoryName.toString().toLower();
    // Keywords match anywhere, even inside a longer word, so a very short new keyword can capture
    // unrelated names.
    for (const auto& [genre, keys] : kGenres)
        for (const QString& k : keys)
            if (lower.contains(k))
                return genre;
    return u"General"_qs;
}

// Matches the exact, case-sensitive names genreOf returns; "General" and any other text get the
// grey at the end.
std::uint32_t genreColor(QStringView genre)
{
    if (genre == u"Sports")
        return badge::kGreen;
    if (genre == u"Kids")
        return badge::kPink;
    if (genre == u"News")
        return badge::kAmber;
    if (genre == u"Movies")
        return badge::kPurple;
    if (genre == u"Music")
        return badge::kBlue;
    if (genre == u"Documentary")
        return badge::kCyan;
    if (genre == u"Religious")
        return badge::kRed;
    return 0xFF6B7280;
}

// Label rules 1 to 8 run before the code rules, so a label can override a valid country code: "US"
// with "International Sports" gives the globe of rule 5, not a flag.
CountryBadgeSpec countryBadgeSpec(const QString& code, const QString& label)
{
    const QString l = label.toLower();
    const QString c = code.toUpper();
    if (containsAny(
            l, { u"adult", u"18+", u"+18", u"xxx", u"private", u"mature", u"porn", u"for adults", u"vixxx" }))
        return icon(1, u"warning", badge::kRed);
    // Labels naming these countries skip the Arabic badge and can still reach their flag: code
    // "AE" with "UAE Arabic" falls through to rule 19 and flag "ae".
    if (!containsAny(l, { u"saudi", u"emirates", u"uae" })
        && containsAny(l, { u"arabic", u"عربي", u"arabe", u"العربية", u"عربية" }))
        return iconLabel(2, u"translate", badge::kGreen, u"AR");
    if (containsAny(l, { u"english", u"england", u"british" }))
        return iconLabel(3, u"language", badge::kBlue, u"EN");
    if (containsAny(l, { u"kurdish", u"kurd" }))
        return icon(4, u"terrain", badge::kPink);
    if (containsAny(l, { u"international", u"world", u"global" }))
        return icon(5, u"globe", badge::kCyan);
    if (containsAny(l, { u"ex-yu", u"ex yu", u"exyu", u"balkan", u"yugoslav" }))
        return icon(6, u"landscape", badge::kPurple);
    if (containsAny(l, { u"latin", u"latino", u"latam" }))
        return icon(7, u"terrain", badge::kGreen);
    if (containsAny(l, { u"caribbean", u"caribe" }))
        return icon(8, u"water", badge::kBlue);
    if (isOneOf(c, { u"ADULT", u"18+", u"XXX" }))
        return icon(9, u"warning", badge::kRed);
    if (isOneOf(c, { u"OTHER", u"INT", u"WORLD" }))
        return icon(10, u"globe", badge::kCyan);
    if (isOneOf(c, { u"EXYU", u"YU", u"EX-YU" }))
        return icon(11, u"landscape", badge::kPurple);
    if (isOneOf(c, { u"LAT", u"LA" }))
        return icon(12, u"terrain", badge::kGreen);
    if (isOneOf(c, { u"WI", u"FL" }))
        return icon(13, u"water", badge::kBlue);
    if (c == u"KU")
        return icon(14, u"terrain", badge::kPink);
    if (c == u"AG")
        return flag(15, u"ar"_qs);
    // Must stay ahead of the next rule, which takes every remaining "AR" as the language.
    if (c == u"AR" && l.contains(u"argentina"))
        return flag(16, u"ar"_qs);
    if (c == u"AR")
        return iconLabel(17, u"translate", badge::kGreen, u"AR");
    if (c == u"EN")
        return iconLabel(18, u"language", badge::kBlue, u"EN");
    // Any code left over becomes a flag code unchecked; an empty code gives an empty flag code.
    return flag(19, code.toLower());
}

// 32-bit FNV-1a over each unit's low byte, then its high byte. Shifts rather than memory reads
// keep the result the same on any byte order, and unsigned overflow wraps as the hash needs.
std::uint32_t stableTextHash(QStringView text)
{
    std::uint32_t h = 2166136261u;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        h = (h ^ (u & 0xFF)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    }
    return h;
}

// Case matters, so "us" and "US" may get different colours. An empty code leaves the hash at its
// start value, 2166136261, and 2166136261 % 6 picks entry 1.
std::uint32_t codeTileColor(QStringView code)
{
    return badge::kPalette[stableTextHash(code) % 6];
}

QString flagResourcePath(const QString& flagCode)
{
    return u":/assets/flags/"_qs + flagCode + u".png"_qs;
}

QVariantMap CountryBadges::spec(const QString& code, const QString& label) const
{
    const CountryBadgeSpec s = countryBadgeSpec(code, label);
    QVariantMap m;
    m.insert(u"kind"_qs,
        s.kind == BadgeKind::Flag            ? u"flag"_qs
            : s.kind == BadgeKind::IconLabel ? u"iconLabel"_qs
                                             : u"icon"_qs);
    m.insert(u"icon"_qs, s.icon);
    m.insert(u"color"_qs, argb(s.color));
    m.insert(u"label"_qs, s.label);
    m.insert(u"flagCode"_qs, s.flagCode);
    // The prefix turns the resource path ":/assets/flags/us.png" into the URL
    // "qrc:/assets/flags/us.png"; without a flag code the URL stays empty instead of pointing at
    // ".png".
    m.insert(u"flagUrl"_qs, s.flagCode.isEmpty() ? QString() : u"qrc"_qs + flagResourcePath(s.flagCode));
    m.insert(u"rule"_qs, s.rule);
    return m;
}

QColor CountryBadges::codeTileColor(const QString& code) const
{
    return argb(vexo::codeTileColor(code));
}
QString CountryBadges::genreOf(const QString& categoryName) const
{
    // The vexo:: qualifier is needed: the member hides the free function, so a plain genreOf would
    // call itself without end.
    return vexo::genreOf(categoryName);
}
QColor CountryBadges::genreColor(const QString& genre) const
{
    return argb(vexo::genreColor(genre));
}

} // namespace vexo
