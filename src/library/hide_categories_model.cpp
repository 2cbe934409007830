/*
 * Turns one section's items into the lookups that the hide-categories rows are built from. A
 * single grouping by category feeds the country groups, the flat name list and the per-category
 * counts, so they all cover the same names.
 */
#include "library/hide_categories_model.h"

#include "catalogue/content/content_states.h"

#include <algorithm>

namespace vexo {

HideCategoriesModel buildHideCategoriesModel(
    const ItemList& all, const QString& section, const InferredCountryCodes* inferred)
{
    HideCategoriesModel model;
    const ItemList items = itemsOfType(all, section);
    model.itemCount = int(items->size());
    if (items->empty())
        return model;
    // (The shared grouping of the section: its runs, not the items, are copied.)
    model.itemsByCategory = *itemsByCategoryOf(items);
    model.categoriesByGroup = groupCategoriesByCountry(model.itemsByCategory, inferred);
    model.sortedGroups = sortedCountryGroupKeys(model.categoriesByGroup);
    for (const auto& [name, list] : model.itemsByCategory) {
        model.sortedCategories << name;
        model.itemsPerCategory.insert(name, int(list.size()));
    }
    // Comparing QStrings with < goes by code unit, so "Zoo" comes before "apple".
    std::sort(model.sortedCategories.begin(), model.sortedCategories.end(),
        [](const QString& a, const QString& b) { return a < b; });
    return model;
}

} // namespace vexo
