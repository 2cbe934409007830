#include "catalogue/classify/country_detection.h"

#include "catalogue/classify/ascii_name_scan.h"
#include "catalogue/classify/country_table_data.h"
#include "catalogue/classify/text_scan.h"
#include "catalogue/classify/unit_case.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

namespace {

const QStringList kArabicWorld = { u"SY"_qs, u"LB"_qs, u"IQ"_qs, u"EG"_qs, u"JO"_qs, u"KW"_qs, u"AE"_qs,
    u"LY"_qs, u"SA"_qs, u"QA"_qs, u"BH"_qs, u"OM"_qs, u"YE"_qs, u"SD"_qs, u"PS"_qs, u"TN"_qs, u"DZ"_qs,
    u"MA"_qs, u"MR"_qs, u"SO"_qs, u"DJ"_qs, u"KM"_qs, u"AR"_qs, u"IR"_qs, u"AF"_qs, u"PK"_qs, u"KU"_qs };

QStringList splitCodes(const char* s)
{
    return QString::fromLatin1(s).split(u' ', Qt::SkipEmptyParts);
}

const QStringList kKnownTwoLetter = splitCodes(
    "AE AF AL AM AR AT AU AZ BA BD BE BG BH BO BR CA CH CL CN CO CU CY CZ DE DK DO DZ EC EE EG EN "
    "ES EU FI FR GE GR GT HK HN HR HU ID IE IL IN IQ IR IS IT JO JP KR KU KW KZ LB LK LT LU LV LY "
    "MA MD MK MT MX MY NI NL NO NP NZ OM PA PE PH PK PL PR PS PT PY QA RO RS RU SA SE SG SI SK SO "
    "SV SY TH TN TO TR TW UA UK US UY UZ VE VN YE");

const QStringList kSafeTwoLetter = splitCodes(
    "NZ CY UK US DE FR TR ES IT NL PT PL RU GR RO BG AL HR RS BA MK PK IR AF KR JP CN BR MX CL PE "
    "CO VE UY EC AU CA IL PS JO LB SY IQ KW SA QA AE OM BH YE LY TN DZ MA EG CH CZ SK HU IE MT LU "
    "MD EE LV LT KZ UZ AZ AM GE TH VN PH SG TW HK BD LK NP SE DK FI UA AR KU");

// The texts of the script step's codes (they live as long as the program),
// in the order of the script bits.
const QString kScriptCodes[] = { u"AR"_qs, u"IL"_qs, u"GR"_qs, u"TH"_qs, u"KR"_qs, u"JP"_qs, u"CN"_qs };
const QStringList kQualityWords = splitCodes("SD HD FHD UHD 4K SS LQ HQ TV VIP VOD ALL NEW TOP");

// A code token of at most four UTF-16 units packed into one integer.
[[gnu::always_inline]] inline std::uint64_t packToken(QStringView t)
{
    std::uint64_t k = std::uint64_t(t.size()) << 60;
    for (qsizetype i = 0; i < t.size() && i < 4; ++i)
        k |= std::uint64_t(t[i].unicode()) << (16 * i);
    return k;
}

// Packed code tokens -> a value, open addressing (a handful of probes, no
// division; most lookups are of texts that are no token at all).
class PackedMap {
public:
    void insert(std::uint64_t key, int value)
    {
        if (key == 0)
            return;
        if (4 * (m_used + 1) > m_slots.size())
            grow();
        place(key, value);
    }
    // (A free slot holds -1: key 0, which no token packs to, finds one.)
    [[gnu::always_inline]] int value(std::uint64_t key) const
    {
        const Slot* const table = m_slots.data();
        for (size_t i = slotOf(key, m_mask);; i = (i + 1) & m_mask) {
            if (table[i].key == key)
                return table[i].value;
            if (table[i].key == 0)
                return -1;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0; // 0: free (no token packs to 0)
        int value = -1;
    };
    static size_t slotOf(std::uint64_t key, size_t mask)
    {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    }
    void place(std::uint64_t key, int value)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = slotOf(key, mask);
        while (m_slots[i].key != 0 && m_slots[i].key != key)
            i = (i + 1) & mask;
        if (m_slots[i].key == 0)
            ++m_used;
        m_slots[i] = { key, value };
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        m_used = 0;
        for (const Slot& slot : old)
            if (slot.key != 0)
                place(slot.key, slot.value);
    }
    std::vector<Slot> m_slots = std::vector<Slot>(64);
    size_t m_mask = 63;
    size_t m_used = 0;
};

struct KeywordEntry {
    QString keyword;
    int code; // index into Tables::codes
    int weight;
    bool wholeWord;
    bool arabicWorld;
    char16_t third = 0; // the third unit, 0 for a keyword of one or two
};

struct Tables {
    std::vector<CountryRecord> rows;
    QList<std::pair<QString, QString>> regionNames;
    QHash<QString, QString> regionLookup;
    // The same, for codes of at most four units, by packed code.
    PackedMap regionByPacked; // -> index into regionNamesByPacked
    std::vector<QString> regionNamesByPacked;
    QStringList codes; // row codes by index
    // Keyword entries grouped by their first two code units (keywords of one
    // code unit under the unit and 0xFFFF); each group keeps table order.
    std::vector<KeywordEntry> entries;
    std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> keywordGroups;
    bool hasSingleUnitKeywords = false;
    // One bit per hashed group key: most positions of a text start no
    // keyword, and the bit tells so without a lookup.
    static constexpr std::uint32_t kKeyBitWords = 1024; // 65536 bits
    std::vector<std::uint64_t> keywordKeyBits = std::vector<std::uint64_t>(kKeyBitWords, 0);
    static std::uint32_t keyBit(std::uint32_t key) { return (key * 2654435761u) >> 16; }
    // The groups whose key is two ASCII units (or one and 0xFFFF) in a
    // table: first entry << 12 | entry count (kInMap: a group too big for
    // that, found in keywordGroups).
    static constexpr std::uint32_t kInMap = 0xFFFFFFFFu;
    std::vector<std::uint32_t> asciiGroups = std::vector<std::uint32_t>(128 * 129, 0);
    static int asciiSlot(std::uint32_t key)
    {
        const std::uint32_t a = key >> 16, b = key & 0xFFFF;
        if (a >= 128 || (b >= 128 && b != 0xFFFF))
            return -1;
        return int(a * 129 + (b == 0xFFFF ? 128 : b));
    }
    bool mayHaveKey(std::uint32_t key) const
    {
        const std::uint32_t b = keyBit(key);
        return (keywordKeyBits[b >> 6] >> (b & 63)) & 1;
    }
    // Bits per hashed start of the keywords, so that most places of a text
    // are passed over without a lookup: by the first three units, one bit
    // for the keywords of four or more units and one for those of exactly
    // three; by the first four, one bit for the keywords of four or more.
    // The keywords of two units (none of them ASCII) are looked up as before.
    std::vector<std::uint64_t> longStartBits = std::vector<std::uint64_t>(kKeyBitWords, 0);
    std::vector<std::uint64_t> threeUnitBits = std::vector<std::uint64_t>(kKeyBitWords, 0);
    std::vector<std::uint64_t> fourUnitBits = std::vector<std::uint64_t>(kKeyBitWords, 0);
    static std::uint32_t startBit(std::uint32_t key, char16_t third)
    {
        return ((key * 2654435761u) ^ (std::uint32_t(third) * 0x9E3779B1u)) >> 16;
    }
    static std::uint32_t startBit(std::uint32_t key, char16_t third, char16_t fourth)
    {
        return ((key * 2654435761u) ^ ((std::uint32_t(third) << 16 | fourth) * 0x85EBCA6Bu)) >> 16;
    }
    static bool bitAt(const std::vector<std::uint64_t>& bits, std::uint32_t b)
    {
        return (bits[b >> 6] >> (b & 63)) & 1;
    }
    static void setBit(std::vector<std::uint64_t>& bits, std::uint32_t b)
    {
        bits[b >> 6] |= std::uint64_t(1) << (b & 63);
    }
    // One bit per hashed group key of the keywords of two units.
    std::vector<std::uint64_t> twoUnitBits = std::vector<std::uint64_t>(kKeyBitWords, 0);
    // True when every code token of three or more units is ASCII: a place
    // whose first two units are not both ASCII starts none.
    bool longTokensAreAscii = true;
    bool hasTwoUnitKeywords = false;
    QList<std::pair<QString, QString>> tokenList;
    PackedMap tokenCodes; // packed token -> code index
    // First character -> tokens of three or more characters, in token order.
    QHash<char16_t, std::vector<std::pair<QString, int>>> tokenIndex;
    // The same for two ASCII first characters: a range of asciiTokens
    // (first << 8 | count), 0 for none.
    std::vector<std::pair<QString, int>> asciiTokens;
    std::vector<std::uint32_t> asciiTokenRange = std::vector<std::uint32_t>(128 * 128, 0);
    int tokenIndexKeys = 0;
    std::vector<bool> arabicWorldByCode;
    // The codes the scripts of a name's letters point to, in the order of
    // the script bits (see ScriptBit), each the table's own text of it where
    // it has one: the names made from a code are kept by its text's storage,
    // and a name with no keyword is mostly named by its script.
    std::array<const QString*, 7> scriptCodes {};
    PackedMap safeTwoLetter; // packed code -> 1
    // The code tokens of two to four units as a code at the start of a name
    // (packed token -> code index), kBeforeBlank set where one stands there
    // before a blank too: of three units or more, or a safe two-letter code.
    PackedMap startCodes;
    static constexpr int kBeforeBlank = 1 << 16, kCodeIndex = kBeforeBlank - 1;
    // One bit per hashed key of the start codes with kBeforeBlank: most
    // names that begin with a short word begin with no such code, and the
    // bit tells so without a lookup.
    std::uint64_t beforeBlankBits[kKeyBitWords] = {};
    static std::uint32_t beforeBlankBit(std::uint64_t key)
    {
        return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> 48);
    }
    bool mayStartBeforeBlank(std::uint64_t key) const
    {
        const std::uint32_t b = beforeBlankBit(key);
        return (beforeBlankBits[b >> 6] >> (b & 63)) & 1;
    }

    Tables()
    {
        using namespace classify_data;
        rows.reserve(kCountryRowCount);
        auto list = [](const char* s) { return QString::fromUtf8(s).split(u'|', Qt::SkipEmptyParts); };
        for (int i = 0; i < kCountryRowCount; ++i) {
            const RawCountryRow& r = kCountryRows[i];
            CountryRecord rec;
            rec.code = QString::fromLatin1(r.code);
            rec.displayName = QString::fromUtf8(r.displayName);
            rec.weight = r.weight;
            rec.wordKeywords = list(r.wordKeywords);
            rec.stemKeywords = list(r.stemKeywords);
            rec.shortTokens = list(r.shortTokens);
            rec.aliasCodes = list(r.aliasCodes);
            rows.push_back(std::move(rec));
        }
        for (int i = 0; i < int(rows.size()); ++i) {
            const CountryRecord& r = rows[size_t(i)];
            codes.append(r.code);
            regionNames.append({ r.code, r.displayName });
            for (const QString& a : r.aliasCodes)
                regionNames.append({ a, r.displayName });
            arabicWorldByCode.push_back(kArabicWorld.contains(r.code));
        }
        for (size_t b = 0; b < scriptCodes.size(); ++b) {
            const qsizetype at = codes.indexOf(kScriptCodes[b]);
            scriptCodes[b] = at >= 0 ? &std::as_const(codes)[at] : &kScriptCodes[b];
        }
        for (const auto& [code, name] : regionNames)
            regionLookup.insert(code, name);
        for (auto it = regionLookup.constBegin(); it != regionLookup.constEnd(); ++it)
            if (it.key().size() <= 4)
                if (regionByPacked.value(packToken(it.key())) < 0) {
                    regionByPacked.insert(packToken(it.key()), int(regionNamesByPacked.size()));
                    regionNamesByPacked.push_back(it.value());
                }
        buildKeywordIndex();
        buildTokens();
    }

    void buildKeywordIndex()
    {
        std::vector<std::pair<std::uint32_t, KeywordEntry>> all;
        for (int i = 0; i < int(rows.size()); ++i) {
            const CountryRecord& r = rows[size_t(i)];
            auto add = [&](const QString& kw, bool whole) {
                if (kw.isEmpty())
                    return;
                std::uint32_t key
                    = std::uint32_t(kw[0].unicode()) << 16 | (kw.size() > 1 ? kw[1].unicode() : 0xFFFFu);
                if (kw.size() == 1)
                    hasSingleUnitKeywords = true;
                all.push_back({ key,
                    { kw, i, r.weight, whole, arabicWorldByCode[size_t(i)],
                        kw.size() > 2 ? kw[2].unicode() : u'\0' } });
            };
            for (const QString& kw : r.wordKeywords)
                add(kw, true);
            for (const QString& kw : r.stemKeywords)
                add(kw, false);
        }
        // In a group, the keywords of one or two units first, then the
        // longer ones by their third unit (each in table order): a match
        // looks only at the keywords whose third unit is the text's.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.third < b.second.third;
        });
        entries.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            auto [it, inserted] = keywordGroups.try_emplace(all[i].first, std::uint32_t(i), std::uint32_t(i));
            it->second.second = std::uint32_t(i + 1);
            const std::uint32_t b = keyBit(all[i].first);
            keywordKeyBits[b >> 6] |= std::uint64_t(1) << (b & 63);
            const QString& kw = all[i].second.keyword;
            if (kw.size() >= 4) {
                setBit(longStartBits, startBit(all[i].first, kw[2].unicode()));
                setBit(fourUnitBits, startBit(all[i].first, kw[2].unicode(), kw[3].unicode()));
            } else if (kw.size() == 3) {
                setBit(threeUnitBits, startBit(all[i].first, kw[2].unicode()));
            } else if (kw.size() == 2) {
                hasTwoUnitKeywords = true;
                setBit(twoUnitBits, keyBit(all[i].first));
            }
            entries.push_back(std::move(all[i].second));
        }
        for (const auto& [key, range] : keywordGroups) {
            const int slot = asciiSlot(key);
            if (slot < 0)
                continue;
            const bool fits = range.first < (1u << 20) && range.second - range.first < 4096;
            asciiGroups[size_t(slot)] = fits ? range.first << 12 | (range.second - range.first) : kInMap;
        }
    }

    void buildTokens()
    {
        QHash<QString, int> map;
        QStringList order;
        for (int i = 0; i < int(rows.size()); ++i) {
            const CountryRecord& r = rows[size_t(i)];
            QStringList tokens;
            tokens << r.code << r.aliasCodes;
            for (const QString& t : r.shortTokens)
                tokens << t.toUpper();
            for (const QString& t : tokens) {
                if (t.size() == 2 && !kKnownTwoLetter.contains(t) && !r.aliasCodes.contains(t))
                    continue;
                if (!map.contains(t))
                    order.append(t);
                map.insert(t, i);
            }
        }
        for (const QString& q : kQualityWords) {
            map.remove(q);
            order.removeAll(q);
        }
        for (const QString& t : order) {
            const int code = map.value(t);
            Q_ASSERT(t.size() <= 4);
            tokenList.append({ t, codes[code] });
            tokenCodes.insert(packToken(t), code);
            if (t.size() >= 3) {
                tokenIndex[t[0].unicode()].push_back({ t, code });
                ++tokenIndexKeys;
                for (QChar c : t)
                    longTokensAreAscii = longTokensAreAscii && c.unicode() < 128;
            }
        }
        for (const QString& s : kSafeTwoLetter)
            safeTwoLetter.insert(packToken(s), 1);
        Q_ASSERT(codes.size() <= kCodeIndex);
        for (const QString& t : order)
            if (t.size() >= 2 && t.size() <= 4) {
                const std::uint64_t key = packToken(t);
                const bool beforeBlank = t.size() >= 3 || safeTwoLetter.value(key) > 0;
                startCodes.insert(key, tokenCodes.value(key) | (beforeBlank ? kBeforeBlank : 0));
                if (beforeBlank) {
                    const std::uint32_t b = beforeBlankBit(key);
                    beforeBlankBits[b >> 6] |= std::uint64_t(1) << (b & 63);
                }
            }
        for (char16_t a = 0; a < 128; ++a) {
            auto it = tokenIndex.constFind(a);
            if (it == tokenIndex.constEnd())
                continue;
            for (char16_t b = 0; b < 128; ++b) {
                const auto first = std::uint32_t(asciiTokens.size());
                for (const auto& token : *it)
                    if (token.first[1].unicode() == b)
                        asciiTokens.push_back(token);
                const std::uint32_t count = std::uint32_t(asciiTokens.size()) - first;
                Q_ASSERT(count < 256);
                if (count)
                    asciiTokenRange[size_t(a) * 128 + b] = first << 8 | count;
            }
        }
    }

    [[gnu::always_inline]] int tokenCode(QStringView t) const
    {
        if (t.size() > 4)
            return -1;
        return tokenCodes.value(packToken(t));
    }
};

// (Inline: the names are looked up often, and only the first call makes the
// tables.)
[[gnu::always_inline]] inline const Tables& tables()
{
    static const Tables t;
    return t;
}

CountryCode codeAt(const Tables& t, int index)
{
    if (index < 0)
        return std::nullopt;
    return t.codes[index];
}

bool isArabicWorld(const Tables& t, const CountryCode& c)
{
    if (!c)
        return false;
    const int i = int(t.codes.indexOf(*c));
    return i >= 0 && t.arabicWorldByCode[size_t(i)];
}

// Upper-cases into a per-thread buffer: unit by unit where every unit's
// mapping is one unit, else the full Unicode mapping, which may change the
// length ("ß" gives "SS").
QStringView upperOf(QStringView s)
{
    thread_local QString buf;
    buf.resize(s.size());
    if (unit_case::upperInto(s, reinterpret_cast<char16_t*>(buf.data())))
        return buf;
    buf = s.toString().toUpper();
    return buf;
}

qsizetype foldUnits(QStringView s, char16_t* out);

QStringView foldInto(QStringView s, QString& buf)
{
    buf.resize(s.size());
    buf.resize(foldUnits(s, reinterpret_cast<char16_t*>(buf.data())));
    return QStringView(buf);
}

int keywordMatchIndex(const Tables& t, QStringView f, bool arabicOnly)
{
    int bestCode = -1, bestWeight = -1;
    qsizetype bestLen = -1;
    const qsizetype n = f.size();
    const auto* fd = reinterpret_cast<const char16_t*>(f.data());
    auto scan = [&](std::uint32_t key, qsizetype j, bool wordStart) {
        std::uint32_t from = 0, to = 0;
        const int slot = Tables::asciiSlot(key);
        if (slot >= 0 && t.asciiGroups[size_t(slot)] != Tables::kInMap) {
            const std::uint32_t g = t.asciiGroups[size_t(slot)];
            from = g >> 12;
            to = from + (g & 4095);
        } else {
            if (!t.mayHaveKey(key))
                return;
            auto it = t.keywordGroups.find(key);
            if (it == t.keywordGroups.end())
                return;
            from = it->second.first;
            to = it->second.second;
        }
        const KeywordEntry* const group = t.entries.data();
        std::uint32_t shortEnd = from;
        while (shortEnd < to && group[shortEnd].third == 0)
            ++shortEnd;
        std::uint32_t longFrom = shortEnd, longTo = shortEnd;
        if (j + 2 < n && shortEnd < to) {
            const char16_t c = fd[j + 2];
            const auto [lo, hi]
                = std::equal_range(group + shortEnd, group + to, c, [](const auto& a, const auto& b) {
                      if constexpr (std::is_same_v<std::decay_t<decltype(a)>, KeywordEntry>)
                          return a.third < b;
                      else
                          return a < b.third;
                  });
            longFrom = std::uint32_t(lo - group);
            longTo = std::uint32_t(hi - group);
        }
        for (std::uint32_t e = from; e < longTo; ++e) {
            if (e == shortEnd)
                e = longFrom;
            if (e >= longTo)
                break;
            const KeywordEntry& k = t.entries[e];
            if (arabicOnly && !k.arabicWorld)
                continue;
            if (k.wholeWord && !wordStart)
                continue;
            // The first two units match by the group's key.
            const qsizetype len = k.keyword.size();
            if (j + len > n)
                continue;
            if (len > 3) {
                // ... and the third by the part of the group.
                const auto* kd = reinterpret_cast<const char16_t*>(k.keyword.constData());
                if (fd[j + 3] != kd[3]
                    || (len > 4 && std::memcmp(fd + j + 4, kd + 4, size_t(len - 4) * 2) != 0))
                    continue;
            }
            if (k.wholeWord && j + len < n && isWordChar(f[j + len].unicode()))
                continue;
            if (k.weight > bestWeight || (k.weight == bestWeight && len > bestLen)) {
                bestCode = k.code;
                bestWeight = k.weight;
                bestLen = len;
            }
        }
    };
    for (qsizetype j = 0; j < n; ++j) {
        const std::uint32_t hi = std::uint32_t(fd[j]) << 16;
        if (j + 1 < n) {
            // Most places start no keyword: the bits of their first four
            // units (three or two, for the short keywords) tell so.
            const std::uint32_t key = hi | fd[j + 1];
            const std::uint32_t pairBit = Tables::keyBit(key);
            bool may = false;
            // The bit of the first two units first (most pairs begin no
            // keyword), then those of a keyword of two units and those of
            // three and four.
            if (Tables::bitAt(t.keywordKeyBits, pairBit)) {
                may = Tables::bitAt(t.twoUnitBits, pairBit);
                if (!may && j + 2 < n) {
                    const std::uint32_t b3 = Tables::startBit(key, fd[j + 2]);
                    may = (Tables::bitAt(t.longStartBits, b3) && j + 3 < n
                              && Tables::bitAt(t.fourUnitBits, Tables::startBit(key, fd[j + 2], fd[j + 3])))
                        || Tables::bitAt(t.threeUnitBits, b3);
                }
            }
            if (may)
                scan(key, j, j == 0 || !isWordChar(fd[j - 1]));
        }
        if (t.hasSingleUnitKeywords)
            scan(hi | 0xFFFFu, j, j == 0 || !isWordChar(fd[j - 1]));
    }
    return bestCode;
}

bool isUpperAscii(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

[[gnu::always_inline]] inline qsizetype letterRun(QStringView s, qsizetype from, qsizetype cap = 5)
{
    qsizetype i = from;
    while (i < s.size() && i - from < cap && isUpperAscii(s[i]))
        ++i;
    return i - from;
}

bool startsWithAt(QStringView s, qsizetype at, QStringView lit)
{
    // The first unit first: most texts start with none of the literals.
    return s.size() - at >= lit.size() && (lit.isEmpty() || s[at] == lit[0])
        && std::memcmp(s.data() + at, lit.data(), size_t(lit.size()) * 2) == 0;
}

[[gnu::always_inline]] inline qsizetype skipSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && isEcmaSpace(s[i].unicode()))
        ++i;
    return i;
}

// Whether a and b are the first two units of a decoration pattern (every
// pattern is two units or more).
[[gnu::always_inline]] inline bool isDecorationStart(char16_t a, char16_t b)
{
    // Their first units first: most texts begin with none of them.
    constexpr std::uint64_t kFirst = std::uint64_t(1) << (u'V' - 0x20) | std::uint64_t(1) << (u'4' - 0x20)
        | std::uint64_t(1) << (u'F' - 0x20) | std::uint64_t(1) << (u'U' - 0x20)
        | std::uint64_t(1) << (u'H' - 0x20) | std::uint64_t(1) << (u'S' - 0x20)
        | std::uint64_t(1) << (u'(' - 0x20) | std::uint64_t(1) << (u'$' - 0x20);
    if (char16_t(a - 0x20) >= 64 || !((kFirst >> (a - 0x20)) & 1))
        return false;
    switch (std::uint32_t(a) << 16 | b) {
    case u'V' << 16 | u'I':
    case u'4' << 16 | u'K':
    case u'F' << 16 | u'H':
    case u'U' << 16 | u'H':
    case u'H' << 16 | u'E':
    case u'H' << 16 | u'D':
    case u'H' << 16 | u'2':
    case u'S' << 16 | u'D':
    case u'S' << 16 | u'I':
    case u'(' << 16 | u'V':
    case u'(' << 16 | u'X':
    case u'(' << 16 | u'A':
    case u'(' << 16 | u'S':
    case u'(' << 16 | u'$':
    case u'$' << 16 | u'I':
        return true;
    default:
        return false;
    }
}

// Removes the decorations some panels put before a name, each pattern once,
// in order. The text is upper case.
QStringView stripDecorations(QStringView s)
{
    // A text that begins with none of the patterns' first pairs keeps its
    // start.
    if (s.size() < 2 || !isDecorationStart(s[0].unicode(), s[1].unicode()))
        return s;
    // 1: quality words followed by white space.
    static constexpr QStringView kWords[]
        = { u"VIP", u"4K", u"FHD", u"UHD", u"HEVC", u"HD", u"SD", u"H265", u"H264" };
    for (const QStringView wv : kWords) {
        if (startsWithAt(s, 0, wv) && s.size() > wv.size() && isEcmaSpace(s[wv.size()].unicode())) {
            s = s.sliced(skipSpace(s, wv.size()));
            break;
        }
    }
    auto literal = [&](QStringView lit) {
        if (startsWithAt(s, 0, lit))
            s = s.sliced(lit.size());
    };
    literal(u"(V|");
    literal(u"(X|");
    if (startsWithAt(s, 0, u"$I"))
        s = s.sliced(skipSpace(s, 2));
    if (startsWithAt(s, 0, u"SI") && s.size() > 2 && isEcmaSpace(s[2].unicode()))
        s = s.sliced(skipSpace(s, 2));
    literal(u"(AR-)");
    literal(u"(AL-)");
    literal(u"(SIAR)");
    literal(u"($IAR)");
    if (startsWithAt(s, 0, u"$IAR"))
        s = s.sliced(skipSpace(s, 4));
    return s;
}

int prefixIndex(const Tables& t, QStringView upper)
{
    // Most names begin with no blank, capital, bracket or decoration: then
    // nothing is stripped and no code stands at the start.
    if (!upper.isEmpty()) {
        const char16_t c = upper[0].unicode();
        if (!(c >= u'A' && c <= u'Z') && c != u'(' && c != u'[' && c != u'$' && c != u'4' && !isEcmaSpace(c))
            return -1;
    }
    QStringView s = stripDecorations(ecmaTrimmed(upper));
    s = ecmaTrimmed(s);
    const qsizetype run = letterRun(s, 0);
    // Code before a separator.
    if (run >= 2 && run <= 4) {
        const qsizetype k = skipSpace(s, run);
        if (k < s.size()) {
            const char16_t c = s[k].unicode();
            if (c == u':' || c == u'-' || c == u'|' || c == u'_') {
                if (int code = t.tokenCode(s.first(run)); code >= 0)
                    return code;
            }
        }
    }
    // Code in brackets at the start.
    if (!s.isEmpty() && (s[0] == u'(' || s[0] == u'[')) {
        const qsizetype r = letterRun(s, 1);
        if (r >= 2 && r <= 4 && 1 + r < s.size() && (s[1 + r] == u']' || s[1 + r] == u')')) {
            if (int code = t.tokenCode(s.sliced(1, r)); code >= 0)
                return code;
        }
    }
    const bool spaceAfter = run < s.size() && isEcmaSpace(s[run].unicode());
    // Long code before a blank.
    if ((run == 3 || run == 4) && spaceAfter) {
        if (int code = t.tokenCode(s.first(run)); code >= 0)
            return code;
    }
    // Two-letter code before a blank, only for the safe codes.
    if (run == 2 && spaceAfter && t.safeTwoLetter.value(packToken(s.first(2))) > 0)
        return t.tokenCode(s.first(2));
    return -1;
}

// The names of at most this many units are read in one pass (shortNameFacts).
constexpr qsizetype kShortName = 128;

// The steps after the scan read a name in one of two forms: its upper-case
// form, or (Folded) its folded form, where the ASCII letters are lower case
// and every other unit is as the upper-case form has it (see FoldBlock).
// A capital of the one is a lower-case letter of the other.
template <bool Folded> [[gnu::always_inline]] constexpr bool isCapitalIn(char16_t c)
{
    return char16_t(c - (Folded ? u'a' : u'A')) < 26;
}
// A unit of the form as the upper-case form has it.
template <bool Folded> [[gnu::always_inline]] constexpr char16_t upperUnitIn(char16_t c)
{
    return Folded && char16_t(c - u'a') < 26 ? char16_t(c - 32) : c;
}
// A run of two to four capitals of the form, packed as packToken packs its
// upper-case text.
template <bool Folded> [[gnu::always_inline]] inline std::uint64_t packedRun(const char16_t* d, qsizetype run)
{
    std::uint64_t key = std::uint64_t(run) << 60 | d[0] | std::uint64_t(d[1]) << 16;
    if (run >= 3)
        key |= std::uint64_t(d[2]) << 32;
    if (run == 4)
        key |= std::uint64_t(d[3]) << 48;
    // (Each unit of a folded run is its capital plus 32.)
    if (Folded)
        key -= 0x0020'0020'0020'0020ull
            & (run == 4 ? ~std::uint64_t(0) : (std::uint64_t(1) << (16 * run)) - 1);
    return key;
}
// prefixIndex of the upper-case text a form stands for (made on the stack
// from a folded one, of at most kShortName units).
template <bool Folded> [[gnu::noinline]] int prefixIndexOfForm(const Tables& t, QStringView s)
{
    if constexpr (!Folded) {
        return prefixIndex(t, s);
    } else {
        Q_ASSERT(s.size() <= kShortName);
        char16_t upper[kShortName];
        const auto* d = reinterpret_cast<const char16_t*>(s.data());
        for (qsizetype i = 0; i < s.size(); ++i)
            upper[i] = upperUnitIn<true>(d[i]);
        return prefixIndex(t, QStringView(upper, s.size()));
    }
}

// isEcmaSpace without a call (the quick start steps then call nothing),
// the ASCII blanks by a mask.
[[gnu::always_inline]] inline bool isBlankInline(char16_t c)
{
    constexpr std::uint64_t kAsciiBlanks = std::uint64_t(1) << u' ' | std::uint64_t(0x1F) << 0x09;
    if (c < 0x40)
        return (kAsciiBlanks >> c) & 1;
    // (Most units outside ASCII are below U+1680 or above U+3000, where
    // one blank each stands.)
    if (c < 0x1680)
        return c == 0xA0;
    if (c > 0x3000)
        return c == 0xFEFF;
    return c == 0x1680 || char16_t(c - 0x2000) <= 0x0A || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

// ":", "-", "|" or "_" (the first three by a mask from "-").
[[gnu::always_inline]] inline bool isStartSeparator(char16_t c)
{
    constexpr std::uint64_t kFromDash
        = std::uint64_t(1) << (u':' - u'-') | std::uint64_t(1) << 0 | std::uint64_t(1) << (u'_' - u'-');
    return c == u'|' || (char16_t(c - u'-') < 64 && ((kFromDash >> (c - u'-')) & 1));
}

// The code of a run of two to four capitals (packed) at the start of a
// name: before a separator (after blanks) any code token's, before a blank
// that of a long one or a safe two-letter one, none when nothing but the
// run's end follows (noBlank: the run is followed by neither).
[[gnu::always_inline]] inline int startCodeOf(
    const Tables& t, std::uint64_t key, bool separator, bool noBlank)
{
    if (!separator && (noBlank || !t.mayStartBeforeBlank(key)))
        return -1;
    const int v = t.startCodes.value(key);
    if (v < 0)
        return -1;
    return separator || (v & Tables::kBeforeBlank) ? v & Tables::kCodeIndex : -1;
}

// prefixIndex of s (in the form Folded tells), without the trimming and
// decoration steps for a text that begins with neither a decoration nor a
// bracket.
template <bool Folded> [[gnu::noinline]] int prefixIndexOfPlainStart(const Tables& t, QStringView s)
{
    const auto* d = reinterpret_cast<const char16_t*>(s.data());
    qsizetype a = 0, b = s.size();
    while (a < b && isEcmaSpace(d[a]))
        ++a;
    while (b > a && isEcmaSpace(d[b - 1]))
        --b;
    if (a == b)
        return -1;
    if (d[a] == u'(' || d[a] == u'['
        || (a + 1 < b && isDecorationStart(upperUnitIn<Folded>(d[a]), upperUnitIn<Folded>(d[a + 1]))))
        return prefixIndexOfForm<Folded>(t, s);
    // The run of capitals at the start: a code has two to four.
    const auto isCapital = isCapitalIn<Folded>;
    if (b - a < 2 || !isCapital(d[a]) || !isCapital(d[a + 1]))
        return -1;
    qsizetype run = 2;
    const qsizetype most = std::min<qsizetype>(b - a, 5);
    while (run < most && isCapital(d[a + run]))
        ++run;
    if (run > 4)
        return -1;
    // The code as packToken packs it (the run's units are at hand).
    const std::uint64_t key = packedRun<Folded>(d + a, run);
    // Code before a separator.
    qsizetype k = a + run;
    while (k < b && isEcmaSpace(d[k]))
        ++k;
    return startCodeOf(t, key, k < b && isStartSeparator(d[k]), k == a + run);
}

// prefixIndexOfPlainStart of a text of n units (in the form Folded tells)
// that begins with two capitals and no decoration: the code of its run of
// capitals before a separator or a blank.
template <bool Folded>
[[gnu::always_inline]] inline int codeOfCapitalStart(const Tables& t, const char16_t* d, qsizetype n)
{
    qsizetype run = 2;
    const qsizetype most = std::min<qsizetype>(n, 5);
    while (run < most && isCapitalIn<Folded>(d[run]))
        ++run;
    if (run > 4)
        return -1;
    qsizetype k = run;
    while (k < n && isBlankInline(d[k]))
        ++k;
    // (Blanks alone after the run are trimmed off: nothing follows it.)
    if (k == n)
        return -1;
    const bool separator = isStartSeparator(d[k]);
    if (!separator && k == run)
        return -1;
    return startCodeOf(t, packedRun<Folded>(d, run), separator, false);
}

// prefixIndex of a text in the form Folded tells, without a call for most
// names: those that begin with a character that is neither a blank nor the
// first of a bracket or of a decoration (then with no code, or a run of
// capitals whose code is looked up inline).
template <bool Folded> [[gnu::always_inline]] inline int quickPrefixIndex(const Tables& t, QStringView s)
{
    const auto* d = reinterpret_cast<const char16_t*>(s.data());
    const qsizetype n = s.size();
    // Blanks, "(", "[" and the first characters of the decorations that are
    // no capitals.
    constexpr std::uint64_t kOtherFirst = std::uint64_t(1) << (u' ' - 0x20)
        | std::uint64_t(1) << (u'(' - 0x20) | std::uint64_t(1) << (u'[' - 0x20)
        | std::uint64_t(1) << (u'$' - 0x20) | std::uint64_t(1) << (u'4' - 0x20);
    if (n >= 2) {
        // (The first units as the upper-case form has them.)
        const char16_t first = upperUnitIn<Folded>(d[0]);
        if (first >= 0x60) {
            // No capital, bracket or ASCII blank; most such names begin
            // with no other blank either.
            if (!isBlankInline(first))
                return -1;
        } else if (char16_t(first - u'A') < 26) {
            const char16_t second = upperUnitIn<Folded>(d[1]);
            if (!isDecorationStart(first, second)) {
                if (char16_t(second - u'A') >= 26)
                    return -1;
                return codeOfCapitalStart<Folded>(t, d, n);
            }
        } else if (first >= 0x20 && !((kOtherFirst >> (first - 0x20)) & 1)) {
            return -1;
        }
    }
    return prefixIndexOfPlainStart<Folded>(t, s);
}

bool isOpenDelimiter(char16_t c)
{
    return c == u'|' || c == u'[' || c == u'(' || c == u':';
}
bool isCloseDelimiter(char16_t c)
{
    return c == u'|' || c == u']' || c == u')' || c == u':';
}

// The code between the open delimiter at i and a close one, in a text in
// the form Folded tells: the code, else -1 with p past what the search
// consumed (the close delimiter after a run of capitals that is no code,
// else the open one).
template <bool Folded>
[[gnu::always_inline]] inline int codeAtDelimiter(const Tables& t, QStringView s, qsizetype i, qsizetype& p)
{
    const auto* d = reinterpret_cast<const char16_t*>(s.data());
    const qsizetype n = s.size();
    const qsizetype a = skipSpace(s, i + 1);
    qsizetype run = 0;
    while (a + run < n && run < 5 && isCapitalIn<Folded>(d[a + run]))
        ++run;
    if (run >= 2 && run <= 4) {
        const qsizetype b = skipSpace(s, a + run);
        if (b < n && isCloseDelimiter(d[b])) {
            if (int code = t.tokenCodes.value(packedRun<Folded>(d + a, run)); code >= 0)
                return code;
            p = b + 1;
            return -1;
        }
    }
    p = i + 1;
    return -1;
}

// Codes between delimiters, left to right, as a global search would see
// them (a match consumes its closing delimiter).
int delimitedTokenIndex(const Tables& t, QStringView s)
{
    qsizetype p = 0;
    while (p < s.size()) {
        qsizetype i = p;
        while (i < s.size() && !isOpenDelimiter(s[i].unicode()))
            ++i;
        if (i >= s.size())
            break;
        if (int code = codeAtDelimiter<false>(t, s, i, p); code >= 0)
            return code;
    }
    return -1;
}

// delimitedTokenIndex of a text of at most 128 units (in the form Folded
// tells) whose open delimiters where a code may stand (as
// AsciiNameScan::delimiterPlaces tells them) are at the places of the bits:
// at the others the search finds nothing and consumes only the delimiter.
template <bool Folded>
int delimitedTokenIndexAt(const Tables& t, QStringView s, const std::uint64_t (&places)[2])
{
    Q_ASSERT(s.size() <= 128);
    const qsizetype n = s.size();
    // The open delimiters in order, each from p on (past what a search
    // consumed).
    qsizetype p = 0;
    for (qsizetype w = 0; w < 2; ++w) {
        for (std::uint64_t m = places[w]; m; m &= m - 1) {
            const qsizetype i = w * 64 + __builtin_ctzll(m);
            if (i >= n)
                return -1;
            if (i < p)
                continue;
            if (int code = codeAtDelimiter<Folded>(t, s, i, p); code >= 0)
                return code;
        }
    }
    return -1;
}

int tokenIndexOf(const Tables& t, QStringView s)
{
    if (int code = delimitedTokenIndex(t, s); code >= 0)
        return code;
    // Tokens of three or more characters at a word start.
    for (qsizetype j = 0; j < s.size(); ++j) {
        if (j > 0 && isWordChar(s[j - 1].unicode()))
            continue;
        const char16_t first = s[j].unicode();
        const std::pair<QString, int>*from = nullptr, *to = nullptr;
        if (first < 128 && j + 1 < s.size() && s[j + 1].unicode() < 128) {
            // Tokens have three or more units: the first two pick the range.
            const std::uint32_t range = t.asciiTokenRange[size_t(first) * 128 + s[j + 1].unicode()];
            from = t.asciiTokens.data() + (range >> 8);
            to = from + (range & 255);
        } else {
            if (t.longTokensAreAscii)
                continue;
            auto it = t.tokenIndex.constFind(first);
            if (it == t.tokenIndex.constEnd())
                continue;
            from = it->data();
            to = from + it->size();
        }
        int best = -1;
        qsizetype bestLen = 0;
        for (const auto& [key, code] : std::span(from, to)) {
            const qsizetype len = key.size();
            // The first unit matches by the index.
            if (len <= bestLen || j + len > s.size() || s[j + 1] != key[1]
                || std::memcmp(s.data() + j + 1, key.constData() + 1, size_t(len - 1) * 2) != 0)
                continue;
            if (j + len < s.size() && isWordChar(s[j + len].unicode()))
                continue;
            best = code;
            bestLen = len;
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

// The scripts a name's own letters point to a country by, as bits.
enum ScriptBit : unsigned { Arabic = 1, Hebrew = 2, Greek = 4, Thai = 8, Korean = 16, Kana = 32, Han = 64 };

unsigned scriptBitOf(char16_t c)
{
    if (isArabicUnit(c))
        return Arabic;
    if (c >= 0x590 && c <= 0x5FF)
        return Hebrew;
    if (c >= 0x370 && c <= 0x3FF)
        return Greek;
    if (c >= 0xE00 && c <= 0xE7F)
        return Thai;
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
        return Korean;
    if (c >= 0x3040 && c <= 0x30FF)
        return Kana;
    if (c >= 0x4E00 && c <= 0x9FFF)
        return Han;
    return 0;
}

// The code of the first script seen, in this order.
CountryCode codeOfScripts(unsigned seen)
{
    if (seen & Arabic)
        return u"AR"_qs;
    if (seen & Hebrew)
        return u"IL"_qs;
    if (seen & Greek)
        return u"GR"_qs;
    if (seen & Thai)
        return u"TH"_qs;
    if (seen & Korean)
        return u"KR"_qs;
    if (seen & Kana)
        return u"JP"_qs;
    if (seen & Han)
        return u"CN"_qs;
    return std::nullopt;
}

// Folds s into folded (room for s.size() units) and sees the scripts of
// its letters, in one pass: each unit lower-cased as QChar::toLower does it
// (a pair of surrogates as its code point), "İ" as "i", the final sigma as
// sigma, and a combining dot above after an "i" left out.
struct NameForms {
    qsizetype foldedSize = 0;
    unsigned scripts = 0;
};

NameForms nameForms(QStringView s, char16_t* folded)
{
    NameForms r;
    const auto* d = reinterpret_cast<const char16_t*>(s.data());
    const qsizetype size = s.size();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            folded[n++] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t low = QChar::toLower(QChar::surrogateToUcs4(c, d[i + 1]));
            folded[n++] = QChar::highSurrogate(low);
            folded[n++] = QChar::lowSurrogate(low);
            ++i;
            continue;
        }
        // Where the full mapping is one unit it is QChar::toLower's.
        const int one = c == 0x130 ? u'i' : unit_case::lowerUnit(c);
        char16_t l = one >= 0 ? char16_t(one) : char16_t(QChar::toLower(c));
        if (l == 0x3C2)
            l = 0x3C3;
        if (!(l == 0x307 && n > 0 && folded[n - 1] == u'i'))
            folded[n++] = l;
        if (c >= 0x370)
            r.scripts |= scriptBitOf(c);
    }
    r.foldedSize = n;
    return r;
}

qsizetype foldUnits(QStringView s, char16_t* out)
{
    return nameForms(s, out).foldedSize;
}

// Per block of 256 units, the folded form of each unit outside ASCII where
// its forms agree unit for unit (0 where not), and its script bit, as one
// entry (folded | script << 16). A unit agrees when its upper- and
// lower-case mappings are one unit each, neither in ASCII, both word
// characters or neither, both blanks or neither, and it is no combining dot
// above (which the fold may leave out). In a text of such units the folded
// form is the lower-case one but for the final sigma, and it tells every
// letter run, blank, delimiter, word boundary and code token that the
// upper-case form tells, at the same places.
struct FoldBlock {
    std::uint32_t unit[256];
};

std::atomic<const FoldBlock*> foldBlocks[256];

const FoldBlock* makeFoldBlock(unsigned index)
{
    auto* made = new FoldBlock;
    for (unsigned i = 0; i < 256; ++i) {
        const char16_t c = char16_t(index << 8 | i);
        const std::uint32_t script = std::uint32_t(c >= 0x370 ? scriptBitOf(c) : 0) << 16;
        made->unit[i] = script;
        // (U+FFFF marks the end of a word in the scan of the folded form.)
        if (c < 0x80 || c == 0x307 || c == 0xFFFF)
            continue;
        const int l = unit_case::lowerUnit(c), u = unit_case::upperUnit(c);
        if (l < 0x80 || u < 0x80)
            continue; // no one-unit mapping (-1), or one into ASCII
        const auto lower = char16_t(l), upper = char16_t(u);
        if (isWordChar(lower) != isWordChar(upper) || isEcmaSpace(lower) != isEcmaSpace(c)
            || isEcmaSpace(upper) != isEcmaSpace(c))
            continue;
        made->unit[i] = script | (lower == 0x3C2 ? char16_t(0x3C3) : lower);
    }
    const FoldBlock* expected = nullptr;
    if (!foldBlocks[index].compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        return expected;
    }
    return made;
}

inline const FoldBlock& foldBlockOf(char16_t c)
{
    const FoldBlock* b = foldBlocks[c >> 8].load(std::memory_order_acquire);
    return b ? *b : *makeFoldBlock(c >> 8);
}

// The units of the two scripts most titles outside ASCII are written in,
// whose entries follow a rule the fold can apply to many units at once: the
// Arabic block (U+0600 to U+06FF) folds to itself, with the Arabic script
// bit; the basic Cyrillic letters (U+0400 to U+045F) fold as "Ѐ" to "Џ" 0x50
// and "А" to "Я" 0x20 up, the others to themselves, with no script bit.
constexpr char16_t kArabicFrom = 0x600, kArabicUnits = 0x100;
constexpr char16_t kCyrillicFrom = 0x400, kCyrillicUnits = 0x60;

constexpr char16_t cyrillicFold(char16_t c)
{
    return c < 0x410 ? char16_t(c + 0x50) : c < 0x430 ? char16_t(c + 0x20) : c;
}

// Whether the entries of those units are as the rule says (with the case
// tables this is built with, always; otherwise every unit takes the table).
bool scriptRunsFoldByRule()
{
    static const bool ok = [] {
        for (char16_t c = kArabicFrom; c < kArabicFrom + kArabicUnits; ++c)
            if (foldBlockOf(c).unit[c & 255] != (std::uint32_t(Arabic) << 16 | c))
                return false;
        for (char16_t c = kCyrillicFrom; c < kCyrillicFrom + kCyrillicUnits; ++c)
            if (foldBlockOf(c).unit[c & 255] != cyrillicFold(c))
                return false;
        return true;
    }();
    return ok;
}

[[gnu::always_inline]] inline const QString* codeOfScriptsText(const Tables& t, unsigned seen)
{
    return seen ? t.scriptCodes[size_t(__builtin_ctz(seen))] : nullptr;
}

// countryCodeOfAscii, with the tables at hand, of the name in the form
// Folded tells (a folded one of at most kShortName units).
template <bool Folded>
[[gnu::always_inline]] inline const QString* codeOfAsciiScan(
    const Tables& t, QStringView name, const AsciiNameScan& scan)
{
    if (scan.keywordRow >= 0)
        return &t.codes[scan.keywordRow];
    if (int p = quickPrefixIndex<Folded>(t, name); p >= 0)
        return &t.codes[p];
    if (Folded || name.size() <= 128) {
        if ((scan.delimiterPlaces[0] | scan.delimiterPlaces[1]) != 0) {
            if (const int k = delimitedTokenIndexAt<Folded>(t, name, scan.delimiterPlaces); k >= 0)
                return &t.codes[k];
        }
    } else if (scan.delimiter) {
        if (const int k = delimitedTokenIndex(t, name); k >= 0)
            return &t.codes[k];
    }
    return scan.token;
}

// The country (as countryCodeOf) and the genre of a name of at most
// kShortName units whose units all agree (see FoldBlock), from one pass over
// its folded form; false for a name with a unit that does not (code and
// genre are then left as they were). The steps after the scan read the
// folded form too, as the upper-case form it stands for.
[[gnu::always_inline]] inline bool shortNameFactsOf(
    const Tables& t, QStringView name, const QString*& code, int& genre)
{
    const qsizetype n = name.size();
    Q_ASSERT(n <= kShortName);
    // (Room for the end mark scanFoldedName reads after the name.)
    char16_t folded[kShortName + 1];
    const auto* d = reinterpret_cast<const char16_t*>(name.data());
    // The entries of the units outside ASCII or'd (their script bits above
    // bit 16).
    std::uint32_t entries = 0;
    // Nonzero once a unit outside ASCII is seen.
    unsigned other = 0;
    // A unit outside ASCII: its folded form. (Inline at both places, so
    // that the facts stay in registers.)
    const auto foldOther = [&](qsizetype i) __attribute__((always_inline))
    {
        const char16_t c = d[i];
        const std::uint32_t u = foldBlockOf(c).unit[c & 255];
        folded[i] = char16_t(u);
        entries |= u;
        return char16_t(u) != 0;
    };
    // The units that fold by the rule of their script (see
    // scriptRunsFoldByRule), where it holds.
    const auto foldByRule = [&](qsizetype i) __attribute__((always_inline))
    {
        const char16_t c = d[i];
        if (char16_t(c - kArabicFrom) < kArabicUnits) {
            folded[i] = c;
            entries |= std::uint32_t(Arabic) << 16;
            return true;
        }
        if (char16_t(c - kCyrillicFrom) < kCyrillicUnits) {
            folded[i] = cyrillicFold(c);
            return true;
        }
        return false;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen units at a time (the last sixteen of the name last), or a
    // name of eight to fifteen as its first eight and its last eight: the
    // folded forms of the ASCII units, then the units outside ASCII one by
    // one (after the store that goes over them last). A unit is a capital
    // where it less 'A' is below 26 as
    // an unsigned number (compared as a signed one after a shift by 0x8000)
    // and outside ASCII where adding 0x7F80 with saturation sets its top
    // bit (which the signed pack to bytes keeps).
    if (n >= 8) {
        const __m128i capitalShift = _mm_set1_epi16(short(0x8000 - u'A'));
        const __m128i capitalLimit = _mm_set1_epi16(short(-0x8000 + 26));
        const __m128i caseBit = _mm_set1_epi16(32), outsideShift = _mm_set1_epi16(short(0x7F80));
        const auto load = [&](qsizetype at) __attribute__((always_inline))
        {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        };
        // Folds the eight units c at at; its units' top bits tell those
        // outside ASCII.
        const auto foldEight = [&](qsizetype at, __m128i c) __attribute__((always_inline))
        {
            const __m128i capital = _mm_cmpgt_epi16(capitalLimit, _mm_add_epi16(c, capitalShift));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(folded + at), _mm_add_epi16(c, _mm_and_si128(capital, caseBit)));
            return _mm_adds_epu16(c, outsideShift);
        };
        // The units of the sixteen c0 and c1 that fold by the rule of their
        // script, as bits (those of c0 first); the Cyrillic ones folded again
        // at at0 and at1 by it (the Arabic ones fold to themselves, as the
        // ASCII fold leaves them).
        const auto foldScripts
            = [&](qsizetype at0, __m128i c0, qsizetype at1, __m128i c1) __attribute__((always_inline))
        {
            // (c - from below units as unsigned numbers: compared as signed
            // ones after a shift by 0x8000, as the capitals are.)
            const auto inRange = [](__m128i c, char16_t from, char16_t units) __attribute__((always_inline))
            {
                return _mm_cmpgt_epi16(_mm_set1_epi16(short(units - 0x8000)),
                    _mm_add_epi16(c, _mm_set1_epi16(short(0x8000 - from))));
            };
            const __m128i cyrillic0 = inRange(c0, kCyrillicFrom, kCyrillicUnits),
                          cyrillic1 = inRange(c1, kCyrillicFrom, kCyrillicUnits);
            const unsigned cyrillic = unsigned(_mm_movemask_epi8(_mm_packs_epi16(cyrillic0, cyrillic1)));
            const unsigned arabic = unsigned(_mm_movemask_epi8(_mm_packs_epi16(
                inRange(c0, kArabicFrom, kArabicUnits), inRange(c1, kArabicFrom, kArabicUnits))));
            if (arabic)
                entries |= std::uint32_t(Arabic) << 16;
            if (cyrillic) {
                // "Ѐ" to "Џ" 0x50 up, "А" to "Я" 0x20 up.
                const auto foldCyrillic = [&](qsizetype at, __m128i c) __attribute__((always_inline))
                {
                    const __m128i up50 = _mm_and_si128(inRange(c, 0x400, 0x10), _mm_set1_epi16(0x50));
                    const __m128i up20 = _mm_and_si128(inRange(c, 0x410, 0x20), caseBit);
                    const __m128i capital = _mm_cmpgt_epi16(capitalLimit, _mm_add_epi16(c, capitalShift));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded + at),
                        _mm_add_epi16(
                            _mm_add_epi16(c, _mm_and_si128(capital, caseBit)), _mm_or_si128(up50, up20)));
                };
                foldCyrillic(at0, c0);
                foldCyrillic(at1, c1);
            }
            return arabic | cyrillic;
        };
        // Whether a unit of the sixteen c0 and c1 is U+0400 or above (the
        // units outside ASCII of most names in Latin letters are below: the
        // rules of the scripts are not tried for them).
        const __m128i scriptShift = _mm_set1_epi16(short(0x8000 - kCyrillicFrom));
        const auto mayFoldByRule = [&](__m128i c0, __m128i c1) __attribute__((always_inline))
        {
            return _mm_movemask_epi8(
                       _mm_packs_epi16(_mm_adds_epu16(c0, scriptShift), _mm_adds_epu16(c1, scriptShift)))
                != 0;
        };
        if (n >= 16) {
            for (;; i += 16) {
                const qsizetype at = std::min(i, n - 16);
                const __m128i c0 = load(at), c1 = load(at + 8);
                const __m128i low = foldEight(at, c0), high = foldEight(at + 8, c1);
                // One bit per unit outside ASCII (in the last sixteen also
                // those of the sixteen before that its store went over).
                unsigned outside = unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
                other |= outside;
                if (outside && mayFoldByRule(c0, c1) && scriptRunsFoldByRule())
                    outside &= ~foldScripts(at, c0, at + 8, c1);
                for (; outside; outside &= outside - 1)
                    if (!foldOther(at + __builtin_ctz(outside)))
                        return false;
                if (at == n - 16)
                    break;
            }
        } else {
            const __m128i c0 = load(0), c1 = load(n - 8);
            const __m128i low = foldEight(0, c0), high = foldEight(n - 8, c1);
            // Bit b < 8 is unit b, bit b >= 8 unit b + n - 16; the last
            // eight's units below 8 are left out.
            unsigned outside = unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high)))
                & (0xFFu | (0xFF00u & (~0u << (24 - n))));
            other |= outside;
            if (outside && mayFoldByRule(c0, c1) && scriptRunsFoldByRule())
                outside &= ~foldScripts(0, c0, n - 8, c1);
            for (; outside; outside &= outside - 1) {
                const unsigned b = unsigned(__builtin_ctz(outside));
                if (!foldOther(b < 8 ? qsizetype(b) : qsizetype(b) + n - 16))
                    return false;
            }
        }
        i = n;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c >= 0x80) {
            other = 1;
            if (!(scriptRunsFoldByRule() && foldByRule(i)) && !foldOther(i))
                return false;
            continue;
        }
        folded[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    const QStringView f(folded, n);
    AsciiNameScan scan;
    if (!other) {
        if (!scanAsciiName(folded, n, scan))
            return false;
        genre = scan.genre;
        code = codeOfAsciiScan<true>(t, f, scan);
        return true;
    }
    folded[n] = 0xFFFF;
    if (!scanFoldedName(folded, n, scan))
        return false;
    genre = scan.genre;
    const unsigned scripts = entries >> 16;
    const bool arabic = scripts & Arabic;
    const int k = arabic ? scan.arabicKeywordRow : scan.keywordRow;
    if (k >= 0) {
        code = &t.codes[k];
        return true;
    }
    if (int p = quickPrefixIndex<true>(t, f); p >= 0 && (!arabic || t.arabicWorldByCode[size_t(p)])) {
        code = &t.codes[p];
        return true;
    }
    // The code tokens: between delimiters first, then at a word start.
    if (int c = (scan.delimiterPlaces[0] | scan.delimiterPlaces[1]) != 0
            ? delimitedTokenIndexAt<true>(t, f, scan.delimiterPlaces)
            : -1;
        c >= 0) {
        code = !arabic || t.arabicWorldByCode[size_t(c)] ? &t.codes[c] : codeOfScriptsText(t, scripts);
        return true;
    }
    if (scan.token && (!arabic || scan.tokenInArabicWorld)) {
        code = scan.token;
        return true;
    }
    code = codeOfScriptsText(t, scripts);
    return true;
}

// The detection of a name of at most 256 units with some outside ASCII,
// its forms on the stack: the keywords in the folded name (of the Arabic
// world only, if a unit is Arabic), then the code at the start and the code
// tokens of the upper-case name (the same), then the script.
CountryCode countryCodeOfOtherText(const Tables& t, QStringView name)
{
    char16_t folded[256], upper[256];
    Q_ASSERT(name.size() <= 256);
    const NameForms forms = nameForms(name, folded);
    const bool arabic = forms.scripts & Arabic;
    if (int k = keywordMatchIndex(t, QStringView(folded, forms.foldedSize), arabic); k >= 0)
        return t.codes[k];
    const QStringView up
        = unit_case::upperInto(name, upper) ? QStringView(upper, name.size()) : upperOf(name);
    if (int p = prefixIndex(t, up); p >= 0 && (!arabic || t.arabicWorldByCode[size_t(p)]))
        return t.codes[p];
    if (int k = tokenIndexOf(t, up); k >= 0 && (!arabic || t.arabicWorldByCode[size_t(k)]))
        return t.codes[k];
    return codeOfScripts(forms.scripts);
}

} // namespace

const std::vector<CountryRecord>& countryTable()
{
    return tables().rows;
}
const QList<std::pair<QString, QString>>& regionNames()
{
    return tables().regionNames;
}
const QStringList& arabicWorldCodes()
{
    return kArabicWorld;
}
const QStringList& knownTwoLetterCodes()
{
    return kKnownTwoLetter;
}
const QStringList& safeTwoLetterCodes()
{
    return kSafeTwoLetter;
}
const QStringList& qualityWords()
{
    return kQualityWords;
}
const QList<std::pair<QString, QString>>& tokenCodes()
{
    return tables().tokenList;
}
int tokenIndexKeyCount()
{
    return tables().tokenIndexKeys;
}
int keywordIndexSize()
{
    return int(tables().entries.size());
}

bool hasArabicScript(QStringView text)
{
    for (QChar ch : text)
        if (ch.unicode() >= 0x600 && isArabicUnit(ch.unicode()))
            return true;
    return false;
}

QString foldForMatching(QStringView text)
{
    QString buf;
    foldInto(text, buf);
    return buf;
}

CountryCode keywordCountryMatch(QStringView folded, bool arabicWorldOnly)
{
    const Tables& t = tables();
    return codeAt(t, keywordMatchIndex(t, folded, arabicWorldOnly));
}

CountryCode prefixCountryCode(QStringView name)
{
    const Tables& t = tables();
    return codeAt(t, prefixIndex(t, upperOf(name)));
}

CountryCode tokenCountryCode(QStringView name)
{
    const Tables& t = tables();
    return codeAt(t, tokenIndexOf(t, upperOf(name)));
}

CountryCode scriptCountryCode(QStringView name)
{
    // No script looked for has a character outside the first 65,536 or a
    // surrogate: the units can be looked at one by one.
    unsigned seen = 0;
    for (QChar c : name)
        if (c.unicode() >= 0x370) // below every script looked for
            seen |= scriptBitOf(c.unicode());
    return codeOfScripts(seen);
}

void prepareNameRules()
{
    // (A short name goes through the one-pass scan, whose automaton is made
    // then.)
    (void)countryCodeOf(u"News");
}

CountryCode countryCodeOf(QStringView name)
{
    const Tables& t = tables();
    // Short names (the most) whose units' forms agree: in one pass.
    if (name.size() <= kShortName) {
        const QString* code = nullptr;
        int genre = -1;
        if (shortNameFactsOf(t, name, code, genre))
            return code ? CountryCode(*code) : std::nullopt;
    }
    // Short ASCII names when that cannot be: folding is lower-casing and
    // upper-casing is per unit, so both forms are made on the stack in one
    // pass, and no unit is Arabic or of another script looked for.
    constexpr qsizetype kShort = 128;
    if (name.size() <= kShort) {
        char16_t lower[kShort], upper[kShort];
        const auto* d = reinterpret_cast<const char16_t*>(name.data());
        const qsizetype n = name.size();
        char16_t any = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i];
            any |= c;
            const bool isUpper = c >= u'A' && c <= u'Z', isLower = c >= u'a' && c <= u'z';
            lower[i] = isUpper ? char16_t(c + 32) : c;
            upper[i] = isLower ? char16_t(c - 32) : c;
        }
        if (any < 0x80) {
            // The keywords and the word tokens in one pass.
            AsciiNameScan scan;
            if (scanAsciiName(lower, n, scan)) {
                const QString* code = countryCodeOfAscii(QStringView(upper, n), scan);
                return code ? CountryCode(*code) : std::nullopt;
            }
            if (int k = keywordMatchIndex(t, QStringView(lower, n), false); k >= 0)
                return t.codes[k];
            const QStringView up(upper, n);
            if (int p = prefixIndex(t, up); p >= 0)
                return t.codes[p];
            if (int k = tokenIndexOf(t, up); k >= 0)
                return t.codes[k];
            return std::nullopt;
        }
    }
    // Other names of a usual length: folded and upper-cased on the stack as
    // well (the upper-case form through the full mapping only when some
    // unit's mapping has more than one unit).
    constexpr qsizetype kOnStack = 256;
    if (name.size() <= kOnStack)
        return countryCodeOfOtherText(t, name);
    thread_local QString foldBuf;
    const QStringView folded = foldInto(name, foldBuf);
    if (hasArabicScript(name)) {
        if (int k = keywordMatchIndex(t, folded, true); k >= 0)
            return t.codes[k];
        const QStringView upper = upperOf(name);
        if (int p = prefixIndex(t, upper); p >= 0 && t.arabicWorldByCode[size_t(p)])
            return t.codes[p];
        if (int k = tokenIndexOf(t, upper); k >= 0 && t.arabicWorldByCode[size_t(k)])
            return t.codes[k];
        return scriptCountryCode(name);
    }
    if (int k = keywordMatchIndex(t, folded, false); k >= 0)
        return t.codes[k];
    const QStringView upper = upperOf(name);
    if (int p = prefixIndex(t, upper); p >= 0)
        return t.codes[p];
    if (int k = tokenIndexOf(t, upper); k >= 0)
        return t.codes[k];
    return scriptCountryCode(name);
}

const QString* countryCodeOfAscii(QStringView upper, const AsciiNameScan& scan)
{
    return codeOfAsciiScan<false>(tables(), upper, scan);
}

bool shortNameFacts(QStringView name, const QString*& code, int& genre)
{
    return name.size() <= kShortName && shortNameFactsOf(tables(), name, code, genre);
}

bool isRegionCode(QStringView code)
{
    const Tables& t = tables();
    if (code.size() <= 4)
        return t.regionByPacked.value(packToken(code)) >= 0;
    return t.regionLookup.contains(code.toString());
}

QString regionDisplayName(QStringView code)
{
    if (code == u"OTHER")
        return u"Other"_qs;
    if (code == u"ADULT")
        return u"Adult / 18+"_qs;
    const Tables& t = tables();
    if (code.size() <= 4) {
        const int p = t.regionByPacked.value(packToken(code));
        return p >= 0 ? t.regionNamesByPacked[size_t(p)] : code.toString();
    }
    const auto& lookup = t.regionLookup;
    auto it = lookup.constFind(code.toString());
    return it != lookup.constEnd() ? *it : code.toString();
}

QString regionDisplayName(const CountryCode& code)
{
    if (!code)
        return u"Other"_qs;
    return regionDisplayName(QStringView(*code));
}

} // namespace vexo
