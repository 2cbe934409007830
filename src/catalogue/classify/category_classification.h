#pragma once
// Sorting the categories of one kind into country groups: adult categories by
// name, countries from the category name or, when it names none, by a vote
// over the category's items. Results are plain values owned by the caller.
#include "catalogue/classify/country_detection.h"
#include "core/models/content_item.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vexo {

inline const QString kAdultGroupKey = QStringLiteral("ADULT");
inline const QString kOtherGroupKey = QStringLiteral("OTHER");
inline const QString kUncategorized = QStringLiteral("Uncategorized");

// Category name -> its items, categories in the order of their first items.
// The items of a category are a run of one shared list.
using ItemsByCategory = std::vector<std::pair<QString, ItemRun>>;
// A grouping that several screens share.
using CategoryMap = std::shared_ptr<const ItemsByCategory>;
// Category name -> code found by the background vote (none: no country).
using InferredCountryCodes = QHash<QString, CountryCode>;
// Group key -> sorted category names.
using CountryGroups = QHash<QString, QStringList>;

const QStringList& adultPatterns();
const QStringList& adultExceptions();

bool isAdultCategory(QStringView name);
bool isAdultCategory(const std::optional<QString>& name);
inline bool isAdultCategory(const QString& name)
{
    return isAdultCategory(QStringView(name));
}

// Where the items of every category follow one another in a list (the
// catalogue's order), the runs are of that list and nothing is copied;
// otherwise they are of one copy in the order of the categories.
ItemsByCategory groupItemsByCategory(const ItemList& items);
// The same over items that are not a shared list: the runs are of a copy.
ItemsByCategory groupItemsByCategory(std::span<const ContentItem> items);

CountryCode countryOfItem(const ContentItem& item);

// Looks at no more than this many items of a category.
inline constexpr int kMaxVoteItems = 200;
CountryCode inferCountryByVote(std::span<const ContentItem> items);

CountryGroups groupCategoriesByCountry(
    const ItemsByCategory& itemsByCategory, const InferredCountryCodes* inferred);

int compareCountryGroups(const QString& a, const QString& b);
QStringList sortedCountryGroupKeys(QStringList keys);
QStringList sortedCountryGroupKeys(const CountryGroups& groups);

} // namespace vexo
