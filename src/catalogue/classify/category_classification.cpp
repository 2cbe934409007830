/*
 * Turns a list of catalogue items into categories, and the categories into an adult group, country
 * groups and a rest group. Items are first grouped by category; the category names are then tested
 * against the adult patterns, after that for a country, and names that give neither are left to a
 * vote over their items. In the vote an item speaks through its name, its extra data or its stream
 * path, in that order. The state kept between calls is the two combined regular expressions, built
 * at first use.
 */
#include "catalogue/classify/category_classification.h"

#include <QRegularExpression>
#include <algorithm>

namespace vexo {

namespace {

// ECMAScript's \s, spelled out: PCRE's \s is ASCII only.
const QString kSpaceSet = QStringLiteral(
    "\\t\\n\\x0B\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

const QStringList kAdultPatterns = { uR"(\+\s?18\b)"_qs, uR"(\b18\s?\+)"_qs, uR"(\(18\))"_qs,
    uR"(\b18\s?plus\b)"_qs, uR"(\b18\s?ans\b)"_qs, uR"(\b18\s?a[nñ]os\b)"_qs, uR"(\bab\s?18\b)"_qs,
    uR"(\bfsk\s?18\b)"_qs, uR"(\bvm\s?18\b)"_qs, uR"(\b21\s?\+)"_qs, uR"(\+\s?21\b)"_qs, uR"(\bx{3,}\b)"_qs,
    uR"(\badult[aeio]?s?\b)"_qs, uR"(\bfor adults\b)"_qs, uR"(\bporn\w*)"_qs, uR"(\berotic\w*)"_qs,
    uR"(\berotik\w*)"_qs, uR"([eé]rotique)"_qs, uR"(\bnsfw\b)"_qs, uR"(\bmature\b)"_qs, uR"(\bvixxx)"_qs,
    uR"(\bsex\b)"_qs, uR"(\bsexo\b)"_qs, uR"(\bsexy\s?hot\b)"_qs, uR"(\bplayboy\b)"_qs, uR"(\bhustler\b)"_qs,
    uR"(\bbrazzers\b)"_qs, uR"(\bpenthouse\b)"_qs, uR"(\bdorcel\b)"_qs, uR"(\bhentai\b)"_qs,
    uR"(\bonlyfans\b)"_qs, uR"(\bprivate\s?tv\b)"_qs, uR"(\bred\s?light\b)"_qs, uR"(\berwachsen\w*)"_qs,
    u"yeti\u0307?[sş]ki\u0307?n"_qs, uR"(yet[iİ][sş]k[iİ]n)"_qs, uR"(للكبار)"_qs, uR"(للبالغين)"_qs,
    uR"([اإ]باحي)"_qs, uR"(سكس)"_qs, uR"(порно)"_qs, uR"(эроти[кч])"_qs, uR"(для взрослых)"_qs };

// One of these anywhere in a name outweighs every adult match in it.
const QStringList kAdultExceptions = { uR"(adult[\s\-]*swim)"_qs, uR"(\byoung adults?\b)"_qs,
    uR"(\bsex and the city\b)"_qs, uR"(\bsexo en nueva york\b)"_qs, uR"(\bsex education\b)"_qs,
    uR"(\bmasters of sex\b)"_qs, uR"(\bxander cage\b)"_qs, uR"(كرتون للكبار)"_qs, uR"(كارتون للكبار)"_qs,
    uR"(انمي للكبار)"_qs, uR"(أنمي للكبار)"_qs, uR"(رسوم متحركة للكبار)"_qs };

// One alternation of all patterns: a match anywhere of any of them.
QRegularExpression combined(const QStringList& patterns)
{
    QStringList parts;
    for (QString p : patterns) {
        // Inside a class only the set is inserted; the patterns use \s in a
        // class only at its start.
        p.replace(u"[\\s"_qs, u'[' + kSpaceSet);
        // Must come after the replacement above: run first, it would turn "[\s\-]" into a class
        // nested in a class. The inserted set holds no \s itself, so nothing is expanded twice.
        p.replace(u"\\s"_qs, u'[' + kSpaceSet + u']');
        parts << u"(?:"_qs + p + u')';
    }
    QRegularExpression re(parts.join(u'|'), QRegularExpression::CaseInsensitiveOption);
    // Compiles the pattern now rather than during the first matches.
    re.optimize();
    return re;
}

const QRegularExpression& adultRegex()
{
    static const QRegularExpression shared = combined(kAdultPatterns);
    // The copy shares the compiled pattern with the static one, so each thread gets its own handle
    // without compiling again. The returned reference lives no longer than the calling thread.
    thread_local const QRegularExpression re = shared;
    return re;
}

const QRegularExpression& exceptionRegex()
{
    static const QRegularExpression shared = combined(kAdultExceptions);
    thread_local const QRegularExpression re = shared;
    return re;
}

struct PathWord {
    const char16_t* text;
    const char16_t* code;
};
// The first row found in the address wins, not the leftmost word: "/fr/de/7" gives DE, as that row
// stands earlier. The slashes keep "/de/" from matching "/demo/". The words must be lower case,
// since the address is lowered before the search.
const PathWord kPathWords[] = { { u"/argentina/", u"AG" }, { u"/uruguay/", u"UY" }, { u"/morocco/", u"MA" },
    { u"/maroc/", u"MA" }, { u"/saudi/", u"SA" }, { u"/saudiarabia/", u"SA" }, { u"/de/", u"DE" },
    { u"/ger/", u"DE" }, { u"/fr/", u"FR" }, { u"/fra/", u"FR" }, { u"/ar/", u"AR" }, { u"/ara/", u"AR" },
    { u"/en/", u"EN" }, { u"/eng/", u"EN" }, { u"/tr/", u"TR" }, { u"/tur/", u"TR" }, { u"/es/", u"ES" },
    { u"/spa/", u"ES" }, { u"/it/", u"IT" }, { u"/ita/", u"IT" } };

std::optional<QString> extraText(const ExtraData& extra)
{
    if (!extra || !extra->is_object())
        return std::nullopt;
    // The first key with a value other than null decides, even when its text is empty; later keys
    // are then not read.
    for (const char* key : { "name", "title", "stream_display_name" }) {
        auto it = extra->find(key);
        if (it == extra->end() || it->is_null())
            continue;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        // Asked before the signed test, which is also true for unsigned numbers; a value above the
        // signed range would come out negative there.
        if (it->is_number_unsigned())
            return QString::number(it->get<unsigned long long>());
        if (it->is_number_integer())
            return QString::number(it->get<long long>());
        if (it->is_number())
            return QString::number(it->get<double>());
        if (it->is_boolean())
            return it->get<bool>() ? u"true"_qs : u"false"_qs;
        return QString::fromStdString(it->dump());
    }
    return std::nullopt;
}

} // namespace

// The patterns as written, with \s not yet widened and no case option set; both are added when
// they are combined.
const QStringList& adultPatterns()
{
    return kAdultPatterns;
}
const QStringList& adultExceptions()
{
    return kAdultExceptions;
}

bool isAdultCategory(QStringView name)
{
    if (name.isEmpty())
        return false;
    // "Adult Swim" matches an adult pattern and an exception, so it is not adult. The exceptions
    // are searched only after an adult match.
    return adultRegex().match(name).hasMatch() && !exceptionRegex().match(name).hasMatch();
}

bool isAdultCategory(const std::optional<QString>& name)
{
    return name && isAdultCategory(QStringView(*name));
}

namespace {

// The grouping of items; owner, where given, is the list items are all of.
ItemsByCategory groupItemsOf(std::span<const ContentItem> items, const ItemList& owner)
{
    // The category of every item and the number of each category's items,
    // and whether every category's items follow one another.
    ItemsByCategory out;
    // Maps a category to its place in out; counts and firsts run parallel to out, and slot holds
    // that place for each item.
    QHash<QString, size_t> index;
    std::vector<size_t> slot(items.size());
    std::vector<size_t> counts, firsts;
    bool runs = true;
    const QString* previous = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        // Both branches are lasting objects, so key refers to the original string and its address
        // can be kept in previous. Items without a category share a group with those literally
        // named "Uncategorized".
        const QString& key = items[i].category.isEmpty() ? kUncategorized : items[i].category;
        // (Most items are in the category of the item before them.)
        if (previous && key == *previous) {
            slot[i] = slot[i - 1];
            ++counts[slot[i]];
            continue;
        }
        previous = &key;
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            // out.size() is read before the entry is appended, so it is the place the new entry
            // takes.
            it = index.insert(key, out.size());
            out.emplace_back(key, ItemRun());
            counts.push_back(0);
            firsts.push_back(i);
        } else if (i > 0 && slot[i - 1] != *it) {
            // A known category has come back after another one, as at the last item of A, B, A.
            runs = false;
        }
        slot[i] = *it;
        ++counts[*it];
    }
    // Without an owner nothing here could keep the caller's items alive, so even well-ordered
    // items are copied below.
    if (runs && owner) {
        for (size_t g = 0; g < out.size(); ++g)
            out[g].second = ItemRun(owner, firsts[g], counts[g]);
        return out;
    }
    // One list in the order of the categories, each a run of it.
    std::vector<size_t> at(out.size());
    // Running sums of the counts: counts 2, 1 give starts 0, 2.
    for (size_t g = 1; g < out.size(); ++g)
        at[g] = at[g - 1] + counts[g - 1];
    ItemVector ordered;
    if (runs) {
        ordered.assign(items.begin(), items.end());
    } else {
        ordered.resize(items.size());
        // A separate copy is advanced, because at is still needed for the starts of the runs. For
        // A, B, A the items go to places 0, 2, 1, which keeps their order within each category.
        std::vector<size_t> next = at;
        for (size_t i = 0; i < items.size(); ++i)
            ordered[next[slot[i]]++] = items[i];
    }
    const ItemList list = shareItems(std::move(ordered));
    for (size_t g = 0; g < out.size(); ++g)
        out[g].second = ItemRun(list, at[g], counts[g]);
    return out;
}

} // namespace

ItemsByCategory groupItemsByCategory(std::span<const ContentItem> items)
{
    return groupItemsOf(items, nullptr);
}

ItemsByCategory groupItemsByCategory(const ItemList& items)
{
    // A null list gives an empty grouping.
    if (!items)
        return {};
    return groupItemsOf(std::span<const ContentItem>(*items), items);
}

CountryCode countryOfItem(const ContentItem& item)
{
    if (CountryCode c = countryCodeOf(item.name))
        return c;
    if (auto alt = extraText(item.extraData); alt && !alt->isEmpty() && *alt != item.name) {
        if (CountryCode c = countryCodeOf(*alt))
            return c;
    }
    const QString url = item.streamUrl.toLower();
    for (const PathWord& w : kPathWords)
        if (url.contains(QStringView(w.text)))
            return QString::fromUtf16(w.code);
    return std::nullopt;
}

CountryCode inferCountryByVote(std::span<const ContentItem> items)
{
    if (items.empty())
        return std::nullopt;
    // The first item's category stands for all, so the items should be of one category.
    if (CountryCode c = countryCodeOf(items.front().category))
        return c;
    std::vector<std::pair<QString, int>> votes; // in the order of first votes
    int n = 0, detected = 0;
    for (const ContentItem& item : items) {
        ++n;
        if (n > kMaxVoteItems)
            break;
        CountryCode c = countryOfItem(item);
        if (!c)
            continue;
        ++detected;
        auto it = std::find_if(votes.begin(), votes.end(), [&](const auto& v) { return v.first == *c; });
        if (it == votes.end())
            votes.emplace_back(*c, 1);
        else
            ++it->second;
    }
    if (votes.empty())
        return std::nullopt;
    const auto* leader = &votes.front();
    // Strictly greater, so a tie stays with the country that was voted for first.
    for (const auto& v : votes)
        if (v.second > leader->second)
            leader = &v;
    // The loop leaves n one too high when it stops at the limit.
    n = std::min(n, kMaxVoteItems);
    const int v = leader->second;
    // The leader needs three votes (or all items, if fewer), 60% of the detected countries and 30%
    // of the items looked at. With 3 votes of 5 detected among 10 items it just passes; among 11
    // items it fails, as 300 < 330.
    if (v >= std::min(n, 3) && v * 100 >= detected * 60 && v * 100 >= n * 30)
        return leader->first;
    return std::nullopt;
}

CountryGroups groupCategoriesByCountry(
    const ItemsByCategory& itemsByCategory, const InferredCountryCodes* inferred)
{
    CountryGroups groups;
    QStringList adult;
    std::vector<const std::pair<QString, ItemRun>*> undecided;
    for (const auto& entry : itemsByCategory) {
        const QString& name = entry.first;
        // Tested before the country, so an adult name that also names a country goes to the adult
        // group.
        if (isAdultCategory(name))
            adult << name;
        else if (CountryCode c = countryCodeOf(name))
            groups[*c] << name;
        else
            undecided.push_back(&entry);
    }
    if (!adult.isEmpty())
        groups.insert(kAdultGroupKey, adult);
    for (const auto* entry : undecided) {
        CountryCode code;
        auto it = inferred ? inferred->constFind(entry->first) : InferredCountryCodes::const_iterator();
        // An entry that holds no country counts as an answer and leads to the rest group; the vote
        // runs here only for names that have no entry.
        if (inferred && it != inferred->constEnd())
            code = *it;
        else
            code = inferCountryByVote(entry->second);
        groups[code ? *code : kOtherGroupKey] << entry->first;
    }
    for (auto it = groups.begin(); it != groups.end(); ++it)
        std::sort(it->begin(), it->end()); // code units, case-sensitive
    return groups;
}

int compareCountryGroups(const QString& a, const QString& b)
{
    // Needed before the key tests: two equal rest keys would otherwise each sort before the other,
    // which std::sort does not allow.
    if (a == b)
        return 0;
    if (a == kOtherGroupKey)
        return -1;
    if (b == kOtherGroupKey)
        return 1;
    if (a == kAdultGroupKey)
        return 1;
    if (b == kAdultGroupKey)
        return -1;
    const int c = QString::compare(regionDisplayName(a), regionDisplayName(b), Qt::CaseSensitive);
    if (c != 0)
        return c;
    // Separates different codes with the same display name, so the result does not depend on the
    // order the keys came in.
    return QString::compare(a, b, Qt::CaseSensitive);
}

QStringList sortedCountryGroupKeys(QStringList keys)
{
    std::sort(keys.begin(), keys.end(),
        [](const QString& a, const QString& b) { return compareCountryGroups(a, b) < 0; });
    return keys;
}

QStringList sortedCountryGroupKeys(const CountryGroups& groups)
{
    // The hash gives its keys in no fixed order.
    return sortedCountryGroupKeys(groups.keys());
}

} // namespace vexo
