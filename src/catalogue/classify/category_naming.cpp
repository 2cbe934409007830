#include "catalogue/classify/category_naming.h"

#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"
#include "catalogue/classify/unit_case.h"
#include "core/base/log.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vexo {

namespace {

QStringList words(const char* s)
{
    return QString::fromUtf8(s).split(u'|', Qt::SkipEmptyParts);
}

const QStringList kGenericWords = words("0|1|null|undefined|none|unknown|general|category|group|default");

const QList<std::pair<QString, QStringList>> kGroupGenres = {
    { u"sports"_qs,
        words("sport|sports|football|soccer|basketball|tennis|boxing|ufc|nba|nfl|f1|racing|fussball|"
              "fußball|calcio|futbol|bundesliga|dazn|bein|رياضة|كرة|القدم") },
    { u"kids"_qs,
        words("kids|children|child|cartoon|animation|anime|baby|junior|disney|nickelodeon|nick|pbs|"
              "أطفال|طفل|رسوم|متحركة|ديزني|كرتون") },
    { u"news"_qs, words("news|breaking|politics|أخبار|إخبارية|الأخبار") },
    { u"music"_qs, words("music|musica|mtv|radio|موسيقى|موسيقي|أغاني|راديو") },
    { u"documentary"_qs, words("doc|docs|documentary|discovery|natgeo|وثائقي|وثائقية|اكتشاف") },
    { u"religious"_qs,
        words("religious|religion|islam|christian|church|quran|islamic|ديني|دينية|إسلام|مسيحي") },
    { u"entertainment"_qs, words("entertainment|show|comedy|fun|ترفيه|تسلية") },
    { u"cinema"_qs, words("cinema|cine|movies|film|سينما") },
};

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

QString capitalised(const QString& w);

// Four UTF-16 units of w from place i as one word (as they lie in memory).
constexpr std::uint64_t unitsAt(std::u16string_view w, size_t i)
{
    std::uint64_t v = 0;
    for (size_t k = 0; k < 4; ++k)
        v |= std::uint64_t(w[i + k]) << (std::endian::native == std::endian::little ? 16 * k : 48 - 16 * k);
    return v;
}

// A word of four to nine ASCII units as isGenericWord reads a text: its
// first four units, the four that end it and (of nine) the four after the
// first, each four as one word.
struct UnitWords {
    std::uint64_t first, last, middle;
};
constexpr UnitWords unitWords(std::u16string_view w)
{
    return { unitsAt(w, 0), unitsAt(w, w.size() - 4), unitsAt(w, w.size() == 9 ? 4 : 0) };
}

// isGenericWord of a text of the words' lengths with a unit outside ASCII:
// lower-cased unit by unit where every unit maps to one, else through the
// full mapping.
[[gnu::noinline]] bool isGenericWordOutsideAscii(QStringView trimmed)
{
    const qsizetype n = trimmed.size();
    char16_t buf[9];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = trimmed[i].unicode();
        if (u >= 0x80) {
            if (!unit_case::lowerInto(trimmed.sliced(i), buf + i))
                return kGenericWords.contains(trimmed.toString().toLower());
            break;
        }
        buf[i] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    }
    const auto is = [&](std::u16string_view w) { return std::equal(w.begin(), w.end(), buf); };
    switch (n) {
    case 4:
        return is(u"null") || is(u"none");
    case 5:
        return is(u"group");
    case 7:
        return is(u"unknown") || is(u"general") || is(u"default");
    case 8:
        return is(u"category");
    default:
        return is(u"undefined");
    }
}

bool isGenericWord(QStringView trimmed)
{
    // Only texts of the words' lengths (1, 4, 5, 7, 8 and 9) can be one.
    const qsizetype n = trimmed.size();
    if (n > 9 || !((kGenericWordLengths >> n) & 1))
        return false;
    const auto* d = reinterpret_cast<const char16_t*>(trimmed.utf16());
    if (n == 1)
        return d[0] == u'0' || d[0] == u'1';
    // The text read as the words are (unitWords). Every word is ASCII
    // letters, so an ASCII unit with the lower-case bit set is the word's
    // letter exactly where it is that letter in either case.
    UnitWords t;
    std::memcpy(&t.first, d, 8);
    std::memcpy(&t.last, d + n - 4, 8);
    std::memcpy(&t.middle, d + (n == 9 ? 4 : 0), 8);
    constexpr std::uint64_t kHigh = 0xFF80'FF80'FF80'FF80ull, kLower = 0x0020'0020'0020'0020ull;
    if (((t.first | t.last | t.middle) & kHigh) != 0)
        return isGenericWordOutsideAscii(trimmed);
    t.first |= kLower;
    t.last |= kLower;
    t.middle |= kLower;
    const auto is = [&](const UnitWords& w) {
        return ((t.first ^ w.first) | (t.last ^ w.last) | (t.middle ^ w.middle)) == 0;
    };
    static constexpr UnitWords kNull = unitWords(u"null"), kNone = unitWords(u"none"),
                               kGroup = unitWords(u"group"), kUnknown = unitWords(u"unknown"),
                               kGeneral = unitWords(u"general"), kDefault = unitWords(u"default"),
                               kCategory = unitWords(u"category"), kUndefined = unitWords(u"undefined");
    switch (n) {
    case 4:
        return is(kNull) || is(kNone);
    case 5:
        return is(kGroup);
    case 7:
        return is(kUnknown) || is(kGeneral) || is(kDefault);
    case 8:
        return is(kCategory);
    default:
        return is(kUndefined);
    }
}

// All genre keywords by their first unit (ASCII units in a table, others in
// a map), each with its genre's place in kGroupGenres: one pass over a text
// finds the first genre that has a keyword in it.
struct GenreKeywords {
    struct Entry {
        QString keyword;
        int genre;
    };
    std::array<std::vector<Entry>, 128> ascii;
    QHash<char16_t, std::vector<Entry>> other;
    // For two ASCII units: the keywords that can begin with them (one-unit
    // keywords of the first and those whose first two units they are), as
    // a range of byPair; most pairs have none.
    std::vector<Entry> byPair;
    std::vector<std::uint32_t> pairRange = std::vector<std::uint32_t>(128 * 128, 0); // first << 8 | count
    // One bit per hashed pair of units that begins a keyword whose first
    // unit is not ASCII (most places of a text in another script begin
    // none), unless a keyword of one such unit makes every place count.
    static constexpr std::uint32_t kPairBitWords = 1024; // 65536 bits
    std::vector<std::uint64_t> otherPairBits = std::vector<std::uint64_t>(kPairBitWords, 0);
    bool otherSingleUnit = false;
    static std::uint32_t pairBit(char16_t a, char16_t b)
    {
        return ((std::uint32_t(a) << 16 | b) * 2654435761u) >> 16;
    }
    // Per ASCII unit: whether some keyword begins with it and is one unit
    // long or goes on with a unit outside ASCII.
    std::array<bool, 128> asciiThenOther {};

    GenreKeywords()
    {
        for (int g = 0; g < int(kGroupGenres.size()); ++g)
            for (const QString& k : kGroupGenres[g].second) {
                if (k.isEmpty())
                    continue;
                const char16_t c = k[0].unicode();
                (c < 128 ? ascii[c] : other[c]).push_back({ k, g });
                if (c >= 128 && k.size() == 1) {
                    otherSingleUnit = true;
                } else if (c >= 128) {
                    const std::uint32_t b = pairBit(c, k[1].unicode());
                    otherPairBits[b >> 6] |= std::uint64_t(1) << (b & 63);
                } else if (k.size() == 1 || k[1].unicode() >= 128) {
                    asciiThenOther[c] = true;
                }
            }
        for (char16_t a = 0; a < 128; ++a)
            for (char16_t b = 0; b < 128; ++b) {
                const auto first = std::uint32_t(byPair.size());
                for (const Entry& e : ascii[a])
                    if (e.keyword.size() == 1 || e.keyword[1].unicode() == b)
                        byPair.push_back(e);
                const std::uint32_t count = std::uint32_t(byPair.size()) - first;
                Q_ASSERT(count < 256);
                pairRange[size_t(a) * 128 + b] = count ? first << 8 | count : 0;
            }
    }

    // The place of the first genre with a keyword in text, or -1.
    int firstGenreIn(QStringView text) const
    {
        int best = -1;
        const qsizetype n = text.size();
        const auto* d = reinterpret_cast<const char16_t*>(text.data());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i];
            const std::vector<Entry>* list = nullptr;
            if (c < 128 && i + 1 < n && d[i + 1] < 128) {
                const std::uint32_t range = pairRange[size_t(c) * 128 + d[i + 1]];
                if (range == 0)
                    continue;
                for (const Entry *e = byPair.data() + (range >> 8), *end = e + (range & 255); e != end; ++e) {
                    const qsizetype len = e->keyword.size();
                    if ((best >= 0 && e->genre >= best) || i + len > n)
                        continue;
                    // The first two units match by the range.
                    const auto* k = reinterpret_cast<const char16_t*>(e->keyword.constData());
                    if (len > 2 && std::memcmp(d + i + 2, k + 2, size_t(len - 2) * 2) != 0)
                        continue;
                    best = e->genre;
                }
                if (best == 0)
                    break;
                continue;
            }
            if (c < 128) {
                // Here the next unit is not ASCII, or there is none.
                if (!asciiThenOther[c])
                    continue;
                list = &ascii[c];
            } else {
                if (!otherSingleUnit) {
                    if (i + 1 >= n)
                        continue;
                    const std::uint32_t b = pairBit(c, d[i + 1]);
                    if (((otherPairBits[b >> 6] >> (b & 63)) & 1) == 0)
                        continue;
                }
                auto it = other.constFind(c);
                if (it == other.constEnd())
                    continue;
                list = &*it;
            }
            for (const Entry& e : *list) {
                const qsizetype len = e.keyword.size();
                if ((best >= 0 && e.genre >= best) || i + len > n)
                    continue;
                // The first unit matches by the list.
                const auto* k = reinterpret_cast<const char16_t*>(e.keyword.constData());
                if (len > 1 && (d[i + 1] != k[1] || std::memcmp(d + i + 1, k + 1, size_t(len - 1) * 2) != 0))
                    continue;
                best = e.genre;
            }
            if (best == 0)
                break;
        }
        return best;
    }
};

const GenreKeywords& genreKeywords()
{
    static const GenreKeywords k;
    return k;
}

// Appends the lower-case form of s (as QString::toLower gives it).
void appendLower(QString& out, const QString& s)
{
    const qsizetype at = out.size();
    out.resize(at + s.size());
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + at;
    const auto* d = reinterpret_cast<const char16_t*>(s.constData());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = d[i];
        if (c >= 0x80) {
            // The rest unit by unit where every unit maps to one.
            if (unit_case::lowerInto(QStringView(s).sliced(i), o + i))
                return;
            out.resize(at);
            out += s.toLower();
            return;
        }
        o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
}

// The kinds the names tell apart: "movie", "series" and any other text.
enum class NameKind { other, movie, series };

// Which of them kind is, compared unit by unit (no call for the usual short
// texts).
inline NameKind nameKindOf(QStringView kind)
{
    const auto* d = reinterpret_cast<const char16_t*>(kind.data());
    if (kind.size() == 5)
        return d[0] == u'm' && d[1] == u'o' && d[2] == u'v' && d[3] == u'i' && d[4] == u'e' ? NameKind::movie
                                                                                            : NameKind::other;
    if (kind.size() == 6)
        return d[0] == u's' && d[1] == u'e' && d[2] == u'r' && d[3] == u'i' && d[4] == u'e' && d[5] == u's'
            ? NameKind::series
            : NameKind::other;
    return NameKind::other;
}

// The names made from a region, a genre and a kind are few: each is made
// once per thread and then shared. The name depends on the kind only as
// nameKindOf tells it (and not at all with a region).
struct ComposedNames {
    struct Made {
        QString region;
        int genre;
        NameKind kind;
        QString name;
    };
    // The names made, by the region's text storage, the genre and the
    // kind: the regions are mostly the table's own texts, so a name is
    // found again by its region's storage, and a text that shares a stored
    // region's storage is that region (the stored copy keeps the storage
    // alive and unchanged).
    struct Slot {
        const QChar* region = nullptr;
        qsizetype regionSize = -1; // -1: free
        int genre = -1;
        NameKind kind = NameKind::other;
        const QString* name = nullptr; // in made
    };
    static constexpr std::size_t kMost = 256, kSlots = 256;
    std::vector<Made> made; // at most kMost (room made once: the slots point into it)
    std::array<Slot, kSlots> byKey;

    // (The kind goes through a product too: added as it is, it would be
    // lost below the top bits, and the names of one region and genre for
    // live channels, movies and series would take one slot in turns.)
    static std::size_t slotOf(const QChar* regionData, qsizetype regionSize, int genre, NameKind kind)
    {
        return std::size_t(((reinterpret_cast<std::uintptr_t>(regionData) >> 3) ^ std::uintptr_t(regionSize))
                       * 0x9E3779B97F4A7C15ull
                   + std::uintptr_t(genre + 1) * 0x2545F4914F6CDD1Dull
                   + std::uintptr_t(kind) * 0xD6E8FEB86659FD93ull)
            >> 56;
    }
    // The name of a key its slot does not hold: looked for among the names
    // made, else made (and kept while there is room).
    [[gnu::noinline]] QString find(const QString* region, int genre, NameKind kind, Slot& s);
};

thread_local ComposedNames composedNames;

QString ComposedNames::find(const QString* region, int genre, NameKind nameKind, Slot& s)
{
    const QChar* regionData = region ? region->constData() : nullptr;
    const qsizetype regionSize = region ? region->size() : 0;
    const QStringView regionCode = region ? QStringView(*region) : QStringView();
    const auto remember = [&](std::size_t at) {
        s = Slot { regionData, regionSize, genre, nameKind, &made[at].name };
        return made[at].name;
    };
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i].genre == genre && made[i].kind == nameKind && made[i].region == regionCode)
            return region && made[i].region.constData() != regionData ? made[i].name : remember(i);
    QString name;
    const QString* g = genre >= 0 ? &kGroupGenres[genre].first : nullptr;
    if (region && g)
        name = regionDisplayName(*region) + QChar(u' ') + capitalised(*g);
    else if (region)
        name = regionDisplayName(*region) + u" Channels"_qs;
    else if (nameKind == NameKind::movie)
        name = capitalised(*g) + u" Movies"_qs;
    else if (nameKind == NameKind::series)
        name = capitalised(*g) + u" Series"_qs;
    else
        name = capitalised(*g) + u" Channels"_qs;
    if (made.size() < kMost) {
        made.reserve(kMost);
        made.push_back({ region ? *region : QString(), genre, nameKind, name });
        if (!region || made.back().region.constData() == regionData)
            remember(made.size() - 1);
    }
    return name;
}

// The composed name of a region (null for none) and a genre (-1 for none;
// not both none), for a kind as nameKindOf tells it.
[[gnu::always_inline]] inline QString composedName(const QString* region, int genre, NameKind nameKind)
{
    ComposedNames& c = composedNames;
    const QChar* regionData = region ? region->constData() : nullptr;
    const qsizetype regionSize = region ? region->size() : 0;
    ComposedNames::Slot& s = c.byKey[ComposedNames::slotOf(regionData, regionSize, genre, nameKind)];
    if (s.regionSize == regionSize && s.region == regionData && s.genre == genre && s.kind == nameKind)
        return *s.name;
    return c.find(region, genre, nameKind, s);
}

QString composedName(const QString* region, int genre, QStringView kind)
{
    return composedName(region, genre, nameKindOf(kind));
}

// The name by kind of the three usual kinds (as fallbackCategoryName
// gives them), without a guard.
const QString kMoviesName = u"Movies"_qs, kSeriesName = u"Series"_qs, kLiveName = u"Live Channels"_qs;

QString capitalised(const QString& w)
{
    return w.isEmpty() ? w : w.first(1).toUpper() + w.sliced(1);
}

QString textOrEmpty(const std::optional<QString>& s)
{
    return s.value_or(QString());
}

QString jsonText(const OrderedJson& v, bool& ok)
{
    ok = true;
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Unsigned first: is_number_integer() holds for unsigned values too.
    if (v.is_number_unsigned())
        return QString::number(v.get<unsigned long long>());
    if (v.is_number_integer())
        return QString::number(v.get<long long>());
    if (v.is_number_float())
        return QString::number(v.get<double>(), 'g', 17);
    if (v.is_boolean())
        return v.get<bool>() ? u"true"_qs : u"false"_qs;
    ok = false;
    return {};
}

} // namespace

const QStringList& genericCategoryWords()
{
    return kGenericWords;
}
const QList<std::pair<QString, QStringList>>& groupGenreKeywords()
{
    return kGroupGenres;
}

bool isUnusableCategoryName(QStringView name)
{
    // The trim follows the platform's white space, as a plain string trim does.
    const QStringView t = trimmedText(name);
    return t.isEmpty() || allDigits(t) || isGenericWord(t);
}

bool isUnusableCategoryName(const QString& name)
{
    return isUnusableCategoryName(QStringView(name));
}

bool isUnusableCategoryName(const std::optional<QString>& name)
{
    return !name || isUnusableCategoryName(QStringView(*name));
}

bool renamesShortCategoryName(const QString& name, QString& renamed)
{
    // Region codes have at most three units (and up holds no more).
    if (name.size() > 3)
        return false;
    // ASCII names upper-cased in place.
    char16_t up[3];
    bool ascii = true;
    for (qsizetype i = 0; i < name.size() && ascii; ++i) {
        const char16_t c = name[i].unicode();
        ascii = c < 0x80;
        up[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    if (ascii) {
        const QStringView upper(up, name.size());
        if (upper.isEmpty() || !isRegionCode(upper))
            return false;
        renamed = regionDisplayName(upper);
        return true;
    }
    const QString upper = name.toUpper();
    // The region codes are upper-case ASCII, so comparing upper-case forms
    // is the same as comparing lower-case ones.
    if (upper.isEmpty() || !isRegionCode(upper) || upper.toLower() != name.toLower())
        return false;
    renamed = regionDisplayName(upper);
    return true;
}

QString cleanCategoryName(const QString& name)
{
    QString renamed;
    return renamesCategoryName(name, renamed) ? renamed : name;
}

std::optional<QString> categoryNameFromItemNames(std::span<const QString> names, QStringView kind)
{
    if (names.empty())
        return std::nullopt;
    // One short name (the usual case of an entry's own title): its country
    // words, code tokens and genre words found in one pass over its folded
    // form.
    if (names.size() == 1) {
        const QString* region = nullptr;
        int genre = -1;
        if (shortNameFacts(names[0], region, genre)) {
            if (!region && genre < 0)
                return std::nullopt;
            return composedName(region, genre, kind);
        }
    }
    CountryCode region;
    for (const QString& n : names) {
        region = countryCodeOf(n);
        if (region)
            break;
    }
    // One short name outside ASCII whose units each map to one unit:
    // lower-cased on the stack.
    if (names.size() == 1 && names[0].size() <= 128) {
        char16_t lower[128];
        if (unit_case::lowerInto(names[0], lower)) {
            const int genre = genreKeywords().firstGenreIn(QStringView(lower, names[0].size()));
            if (!region && genre < 0)
                return std::nullopt;
            return composedName(region ? &*region : nullptr, genre, kind);
        }
    }
    // The names joined by blanks and lower-cased (name by name: the mapping
    // looks at one character at a time).
    thread_local QString text;
    text.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += u' ';
        appendLower(text, names[i]);
    }
    const int genre = genreKeywords().firstGenreIn(text);
    if (text.capacity() > 65536)
        text = QString(); // a long generic group's names are not kept
    if (!region && genre < 0)
        return std::nullopt;
    return composedName(region ? &*region : nullptr, genre, kind);
}

QString categoryNameOfTitle(const QString& title, QStringView kind)
{
    const QString* region = nullptr;
    int genre = -1;
    if (shortNameFacts(title, region, genre)) {
        const NameKind nameKind = nameKindOf(kind);
        if (region || genre >= 0)
            return composedName(region, genre, nameKind);
        // The name by kind, the usual kinds inline.
        if (nameKind == NameKind::movie)
            return kMoviesName;
        if (nameKind == NameKind::series)
            return kSeriesName;
        const auto* d = reinterpret_cast<const char16_t*>(kind.data());
        if (kind.size() == 4 && d[0] == u'l' && d[1] == u'i' && d[2] == u'v' && d[3] == u'e')
            return kLiveName;
        return fallbackCategoryName(kind);
    }
    if (auto n = categoryNameFromItemNames(std::span<const QString>(&title, 1), kind))
        return *std::move(n);
    return fallbackCategoryName(kind);
}

QString fallbackCategoryName(QStringView kind)
{
    switch (nameKindOf(kind)) {
    case NameKind::movie:
        return kMoviesName;
    case NameKind::series:
        return kSeriesName;
    case NameKind::other:
        break;
    }
    const auto* d = reinterpret_cast<const char16_t*>(kind.data());
    if (kind.size() == 4 && d[0] == u'l' && d[1] == u'i' && d[2] == u'v' && d[3] == u'e')
        return kLiveName;
    const QString k = kind.toString().toLower();
    if (k == u"movie")
        return u"Movies"_qs;
    if (k == u"series")
        return u"Series"_qs;
    if (k == u"live")
        return u"Live Channels"_qs;
    return u"General Channels"_qs;
}

QString categoryNameForItem(QStringView kind, const CategoryNameSources& s)
{
    if (!isUnusableCategoryName(s.rawName))
        return cleanCategoryName(s.rawName->trimmed());
    if (!isUnusableCategoryName(s.groupTitle))
        return cleanCategoryName(s.groupTitle->trimmed());
    if (s.namesMap && s.rawId) {
        auto it = s.namesMap->constFind(*s.rawId);
        if (it != s.namesMap->constEnd() && !isUnusableCategoryName(*it))
            return cleanCategoryName(it->trimmed());
    }
    if (!s.itemNames.empty()) {
        if (auto n = categoryNameFromItemNames(s.itemNames, kind))
            return *n;
    }
    return fallbackCategoryName(kind);
}

CategoryNameMap xtreamCategoryNameMap(const OrderedJson& rows)
{
    CategoryNameMap map;
    int count = 0;
    if (rows.is_array()) {
        for (const OrderedJson& row : rows) {
            ++count;
            if (!row.is_object())
                continue;
            auto idIt = row.find("category_id");
            auto nameIt = row.find("category_name");
            if (idIt == row.end() || nameIt == row.end())
                continue;
            bool idOk = false, nameOk = false;
            const QString id = jsonText(*idIt, idOk);
            const QString name = jsonText(*nameIt, nameOk).trimmed();
            if (!idOk || !nameOk || name.isEmpty() || allDigits(name) || isGenericWord(name))
                continue;
            map.insert(id, name);
        }
    }
    vexoStdout(
        u"[CATEGORY_NORM] Built name map with %1 entries from %2 categories"_qs.arg(map.size()).arg(count));
    return map;
}

std::vector<PanelRow> normalizeRowCategories(
    QStringView kind, const CategoryNameMap* namesMap, std::vector<PanelRow> rows)
{
    QHash<QString, int> groupOf;
    std::vector<QString> keys;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PanelRow& r = rows[i];
        const QString key = r.categoryName ? *r.categoryName : r.categoryId ? *r.categoryId : u"unknown"_qs;
        auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(key, int(groups.size()));
            keys.push_back(key);
            groups.emplace_back();
        }
        groups[size_t(*it)].push_back(i);
    }
    std::vector<PanelRow> out;
    out.reserve(rows.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        std::optional<QString> rawId, rawName;
        std::vector<QString> names;
        names.reserve(groups[g].size());
        for (size_t i : groups[g]) {
            const PanelRow& r = rows[i];
            if (!rawId && r.categoryId)
                rawId = r.categoryId;
            if (!rawName && r.categoryName)
                rawName = r.categoryName;
            names.push_back(r.name);
        }
        CategoryNameSources src;
        src.rawName = rawName;
        src.groupTitle = rawName;
        src.rawId = rawId;
        src.namesMap = namesMap;
        src.itemNames = names;
        const QString name = categoryNameForItem(kind, src);
        vexoStdout(u"[CATEGORY_NORM] rawId="_qs + textOrEmpty(rawId) + u" | rawName=\""_qs
            + textOrEmpty(rawName) + u"\" | groupTitle=\""_qs + textOrEmpty(rawName) + u"\" | inferred=\""_qs
            + name + u"\" | items="_qs + QString::number(groups[g].size()) + u" | type="_qs
            + kind.toString());
        const QString settledId = rawId ? *rawId : keys[g];
        for (size_t i : groups[g]) {
            PanelRow r = std::move(rows[i]);
            r.categoryId = settledId;
            r.categoryName = name;
            out.push_back(std::move(r));
        }
    }
    return out;
}

} // namespace vexo
