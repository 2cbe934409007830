#include "catalogue/classify/category_naming.h"

#include "catalogue/classify/country_detection.h"
#include "catalogue/classify/text_scan.h"
#include "core/base/log.h"

#include <QStringList>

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

bool isGenericWord(QStringView trimmed)
{
    if (trimmed.size() > 9)
        return false;
    const QString lower = trimmed.toString().toLower();
    return kGenericWords.contains(lower);
}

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
    const QStringView t = name.trimmed();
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

QString cleanCategoryName(const QString& name)
{
    if (name.size() <= 3) {
        const QString upper = name.toUpper();
        // The region codes are upper-case ASCII, so comparing upper-case forms
        // is the same as comparing lower-case ones.
        if (!upper.isEmpty() && isRegionCode(upper) && upper.toLower() == name.toLower())
            return regionDisplayName(upper);
    }
    return name;
}

std::optional<QString> categoryNameFromItemNames(std::span<const QString> names, QStringView kind)
{
    if (names.empty())
        return std::nullopt;
    CountryCode region;
    for (const QString& n : names) {
        region = countryCodeOf(n);
        if (region)
            break;
    }
    QString joined;
    qsizetype total = 0;
    for (const QString& n : names)
        total += n.size() + 1;
    joined.reserve(total);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            joined += u' ';
        joined += names[i];
    }
    const QString text = joined.toLower();
    const QString* genre = nullptr;
    for (const auto& [word, keywords] : kGroupGenres) {
        for (const QString& k : keywords)
            if (text.contains(k)) {
                genre = &word;
                break;
            }
        if (genre)
            break;
    }
    if (region && genre)
        return regionDisplayName(region) + QChar(u' ') + capitalised(*genre);
    if (region)
        return regionDisplayName(region) + u" Channels"_qs;
    if (genre) {
        if (kind == u"movie")
            return capitalised(*genre) + u" Movies"_qs;
        if (kind == u"series")
            return capitalised(*genre) + u" Series"_qs;
        return capitalised(*genre) + u" Channels"_qs;
    }
    return std::nullopt;
}

QString fallbackCategoryName(QStringView kind)
{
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
