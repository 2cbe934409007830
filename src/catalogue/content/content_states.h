#pragma once
// The immutable states that ContentController publishes. States compare by
// value, but the big lists compare by identity (the shared pointer), so that
// comparing two ContentLoaded states never walks 100k items.
#include "catalogue/classify/category_classification.h"
#include "core/models/content_item.h"
#include "core/models/playlist_entry.h"

#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vexo {

enum class ContentTab { live };

using CategoryVector = std::vector<ContentCategory>;
using CategoryList = std::shared_ptr<const CategoryVector>;

struct ContentInitial {
    bool operator==(const ContentInitial&) const = default;
};

struct ContentLoading {
    bool operator==(const ContentLoading&) const = default;
};

struct ContentError {
    // A translation key of the "err." family, possibly with ":" and an
    // argument, or one of the plain texts of the M3U load.
    QString message;
    bool operator==(const ContentError&) const = default;
};

struct ContentLoaded {
    ItemList allItems;
    ItemList visibleItems;
    CategoryList categories;
    ContentTab tab = ContentTab::live;
    QString filter = QStringLiteral("All");
    QString query;
    std::optional<PlaylistEntry> playlist;

    // The copy operation: replaces any of the lists and the query, keeps the
    // playlist, and sets tab live and filter "All".
    ContentLoaded copyWith(std::optional<ItemList> allItems = std::nullopt,
        std::optional<ItemList> visibleItems = std::nullopt,
        std::optional<CategoryList> categories = std::nullopt,
        std::optional<QString> query = std::nullopt) const;

    bool operator==(const ContentLoaded& o) const;
};

using ContentState = std::variant<ContentInitial, ContentLoading, ContentLoaded, ContentError>;

// "ContentInitial", "ContentLoading", "ContentLoaded" or "ContentError".
QString contentStateName(const ContentState& state);

// Field-by-field equality of two playlist entries.
bool samePlaylistFields(const PlaylistEntry& a, const PlaylistEntry& b);

// Helpers to build the shared lists.
ItemList makeItemList(ItemVector items);
CategoryList makeCategoryList(CategoryVector categories);
// The items of items whose type is type, in order. While such a list made
// from the same catalogue is still held anywhere, that list is handed out
// again rather than a copy: the loaded state, the home screen and its
// dashboard all keep a catalogue's lists by type, and at hundreds of
// thousands of items each copy is a hundred megabytes or more. Safe to call
// from any thread; a null list gives an empty one.
ItemList itemsOfType(const ItemList& items, const QString& type);
// itemsOfType(items, "live").
ItemList liveItemsOf(const ItemList& items);
// Takes list, which holds exactly the items of items whose type is type, in
// order, as that list: itemsOfType hands it out while both are held.
void keepItemsOfType(const ItemList& items, const QString& type, const ItemList& list);
// groupItemsByCategory(list), shared the same way: while a grouping of the
// same list is still held anywhere, that grouping is handed out again. Safe
// to call from any thread; a null list gives an empty grouping.
CategoryMap itemsByCategoryOf(const ItemList& list);

// What the screens of a catalogue read first: the items of each kind and
// each kind's items by category. A load makes them in a worker (while the
// list is saved) and the controller holds them with the catalogue, so that
// the first screens find them made instead of making them on the UI thread.
struct CatalogueViews {
    ItemList live, movies, series;
    CategoryMap liveByCategory, moviesByCategory, seriesByCategory;
};
// Makes them (itemsOfType and itemsByCategoryOf of each kind), and the
// tables of the name rules (prepareNameRules), which those screens read next.
CatalogueViews prepareCatalogueViews(const ItemList& items);

} // namespace vexo
