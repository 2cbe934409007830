#pragma once
// What the hide-categories page lists for one section kind: the section's
// items by category, the categories by country group, the groups in display
// order and every category name in plain character order.
#include "catalogue/classify/category_classification.h"
#include "core/models/content_item.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vexo {

struct HideCategoriesModel {
    int itemCount = 0; // items of the section
    ItemsByCategory itemsByCategory;
    CountryGroups categoriesByGroup;
    QStringList sortedGroups;
    // Ascending UTF-16 code-unit order (case-sensitive), not the locale's.
    QStringList sortedCategories;
    QHash<QString, int> itemsPerCategory;

    bool empty() const { return itemCount == 0; }
    int itemsIn(const QString& category) const { return itemsPerCategory.value(category, 0); }
};

// Items whose kind is exactly section ("series_episode" never counts for
// "series"); inferred: the home screen's country guesses, or nullptr. The
// section's items are the catalogue's shared list of that kind.
HideCategoriesModel buildHideCategoriesModel(
    const ItemList& all, const QString& section, const InferredCountryCodes* inferred);

} // namespace vexo
