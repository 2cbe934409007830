#pragma once
// Readable category names for catalogue items: cleans usable raw names,
// looks ids up in a panel's category list, derives a name from the items'
// own names (country and genre) and falls back to a name by kind.
// Everything here is pure and thread-safe apart from the "[CATEGORY_NORM] "
// lines written to standard output.
#include "core/models/content_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vexo {

// One row of a panel list between parsing and naming.
struct PanelRow {
    QString id;
    QString name;
    QString url; // empty for series
    std::optional<QString> logo;
    std::optional<QString> categoryId; // after normalisation: the settled id
    std::optional<QString> categoryName; // after normalisation: the name to show
    QString type; // "live", "movie" or "series"
    ExtraData extra; // series rows only
};

// Category id -> name.
using CategoryNameMap = QHash<QString, QString>;

// Compared with the trimmed, lower-case name.
const QStringList& genericCategoryWords();
// Genre word -> keywords, in the order that decides which genre wins.
const QList<std::pair<QString, QStringList>>& groupGenreKeywords();

bool isUnusableCategoryName(QStringView name);
// The lengths of the generic words ("0", "1", "null", "none", "group",
// "unknown", "general", "default", "category", "undefined"), as bits, and
// the first letters of those of letters, as bits from 'a'.
constexpr unsigned kGenericWordLengths = 0x3B2u;
constexpr unsigned kGenericWordFirstLetters = (1u << ('n' - 'a')) | (1u << ('u' - 'a')) | (1u << ('g' - 'a'))
    | (1u << ('c' - 'a')) | (1u << ('d' - 'a'));
// Whether name is usable by its ends and length alone (isUnusableCategoryName
// false): visible ASCII at both ends (nothing to trim), a first unit that is
// no digit (not all digits) and neither a generic word's length nor, in
// either case, a generic word's first letter. False tells nothing.
inline bool isUsableCategoryNameByEnds(QStringView name)
{
    const qsizetype n = name.size();
    if (n == 0)
        return false;
    const char16_t first = name.front().unicode(), last = name.back().unicode();
    if (first <= 0x20 || first >= 0x7F || (first >= u'0' && first <= u'9') || last <= 0x20 || last >= 0x7F)
        return false;
    if (n > 9 || !((kGenericWordLengths >> n) & 1))
        return true;
    // (An ASCII unit ORed with 0x20 is a lower-case letter only where it is
    // that letter in either case.)
    const unsigned letter = unsigned(first | 0x20) - u'a';
    return letter >= 26 || !((kGenericWordFirstLetters >> letter) & 1);
}

bool isUnusableCategoryName(const QString& name);
bool isUnusableCategoryName(const std::optional<QString>& name);

QString cleanCategoryName(const QString& trimmedName);
// Whether cleanCategoryName gives another name than trimmedName (a region
// code of up to three units named as its region), that name then given to
// renamed; a name it leaves as it is is not copied. (The short names looked
// at out of line.)
bool renamesShortCategoryName(const QString& trimmedName, QString& renamed);
inline bool renamesCategoryName(const QString& trimmedName, QString& renamed)
{
    return trimmedName.size() <= 3 && renamesShortCategoryName(trimmedName, renamed);
}

std::optional<QString> categoryNameFromItemNames(std::span<const QString> names, QStringView kind);
// The name derived from one item's own name (categoryNameFromItemNames of
// that name alone), else the name by kind.
QString categoryNameOfTitle(const QString& title, QStringView kind);

// The sources a category name can come from; every one is optional. An empty
// span means no item names were given.
struct CategoryNameSources {
    std::optional<QString> rawName;
    std::optional<QString> groupTitle;
    std::optional<QString> rawId;
    const CategoryNameMap* namesMap = nullptr;
    std::span<const QString> itemNames;
};

QString categoryNameForItem(QStringView kind, const CategoryNameSources& sources);
QString fallbackCategoryName(QStringView kind);

// Builds the panel's map category id -> name from its category rows (an array
// of objects with "category_id" and "category_name", numbers or texts).
// Writes one "[CATEGORY_NORM] " line.
CategoryNameMap xtreamCategoryNameMap(const OrderedJson& rows);

// Groups the rows by category, names each group once and settles its id.
// Writes one "[CATEGORY_NORM] " line per group.
std::vector<PanelRow> normalizeRowCategories(
    QStringView kind, const CategoryNameMap* namesMap, std::vector<PanelRow> rows);

} // namespace vexo
