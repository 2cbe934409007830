#pragma once
// A small catalogue for the settings screens: live channels of a few
// countries (names that tell their country), an adult category, a category
// without a name, films and series with their episodes.
#include "catalogue/content/content_states.h"
#include "core/models/content_item.h"

#include <QString>
#include <memory>

namespace vexo::test {

inline ContentItem libraryItem(const QString& id, const QString& category, const QString& type)
{
    ContentItem item;
    item.id = id;
    item.name = QStringLiteral("Item ") + id;
    item.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
    item.category = category;
    item.type = type;
    return item;
}

// Live: "UK | News" (2), "UK | Sports" (1), "FR | Cinema" (1), "DE | Filme"
// (1), "XXX Adult" (1), "" (1), "My Channels" (1). Films: "UK | Movies" (2),
// "Action Films" (1). Series: "UK | Drama" (1) and "Kids Series" (1), with
// episodes under "UK | Drama" and "Episodes Only".
inline ItemList libraryCatalogue()
{
    ItemVector items {
        libraryItem("l1", "UK | News", "live"),
        libraryItem("l2", "UK | News", "live"),
        libraryItem("l3", "UK | Sports", "live"),
        libraryItem("l4", "FR | Cinema", "live"),
        libraryItem("l5", "DE | Filme", "live"),
        libraryItem("l6", "XXX Adult", "live"),
        libraryItem("l7", "", "live"),
        libraryItem("l8", "My Channels", "live"),
        libraryItem("m1", "UK | Movies", "movie"),
        libraryItem("m2", "UK | Movies", "movie"),
        libraryItem("m3", "Action Films", "movie"),
        libraryItem("s1", "UK | Drama", "series"),
        libraryItem("s2", "Kids Series", "series"),
        libraryItem("e1", "UK | Drama", "series_episode"),
        libraryItem("e2", "Episodes Only", "series_episode"),
    };
    return std::make_shared<const ItemVector>(std::move(items));
}

inline ContentState loadedState(ItemList items)
{
    ContentLoaded loaded;
    loaded.allItems = items;
    loaded.visibleItems = items;
    return loaded;
}

} // namespace vexo::test
