#include "catalogue/content/content_states.h"

#include "catalogue/content/content_events.h"
#include "core/base/redact.h"
#include "core/models/text_arena.h"

#include <mutex>
#include <vector>

namespace vexo {

ContentLoaded ContentLoaded::copyWith(std::optional<ItemList> all, std::optional<ItemList> visible,
    std::optional<CategoryList> cats, std::optional<QString> q) const
{
    ContentLoaded c;
    c.allItems = all ? std::move(*all) : allItems;
    c.visibleItems = visible ? std::move(*visible) : visibleItems;
    c.categories = cats ? std::move(*cats) : categories;
    c.query = q ? std::move(*q) : query;
    c.playlist = playlist;
    c.tab = ContentTab::live;
    c.filter = QStringLiteral("All");
    return c;
}

bool samePlaylistFields(const PlaylistEntry& a, const PlaylistEntry& b)
{
    return a.id == b.id && a.name == b.name && a.url == b.url && a.type == b.type && a.username == b.username
        && a.password == b.password && a.createdAt == b.createdAt;
}

bool ContentLoaded::operator==(const ContentLoaded& o) const
{
    if (allItems != o.allItems || visibleItems != o.visibleItems || categories != o.categories)
        return false;
    if (tab != o.tab || filter != o.filter || query != o.query)
        return false;
    if (playlist.has_value() != o.playlist.has_value())
        return false;
    return !playlist || samePlaylistFields(*playlist, *o.playlist);
}

QString contentStateName(const ContentState& state)
{
    switch (state.index()) {
    case 0:
        return QStringLiteral("ContentInitial");
    case 1:
        return QStringLiteral("ContentLoading");
    case 2:
        return QStringLiteral("ContentLoaded");
    default:
        return QStringLiteral("ContentError");
    }
}

ItemList makeItemList(ItemVector items)
{
    return shareItems(std::move(items));
}

CategoryList makeCategoryList(CategoryVector categories)
{
    return std::make_shared<const CategoryVector>(std::move(categories));
}

namespace {

// The lists by type handed out, by the catalogue they were made from; only
// weak references, so an entry goes when either list is dropped.
struct TypeListMemo {
    std::weak_ptr<const ItemVector> from;
    QString type;
    std::weak_ptr<const ItemVector> list;
};

std::mutex g_typeListsMutex;
std::vector<TypeListMemo> g_typeLists;

bool sameList(const std::weak_ptr<const ItemVector>& a, const ItemList& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// The list kept for (items, type), null for none; entries whose lists are
// gone are dropped on the way. (Under g_typeListsMutex.)
ItemList keptTypeList(const ItemList& items, const QString& type)
{
    ItemList found;
    std::erase_if(g_typeLists, [&](const TypeListMemo& m) {
        ItemList list = m.list.lock();
        if (!list || m.from.expired())
            return true;
        if (!found && m.type == type && sameList(m.from, items))
            found = std::move(list);
        return false;
    });
    return found;
}

} // namespace

ItemList itemsOfType(const ItemList& items, const QString& type)
{
    if (!items || items->empty())
        return makeItemList({});
    {
        const std::lock_guard lock(g_typeListsMutex);
        if (ItemList kept = keptTypeList(items, type))
            return kept;
    }
    // (Made outside the lock: a big list takes a while, and other lists
    // may be asked for meanwhile.) Counted first, so that the list is
    // allocated (and mapped) once.
    size_t count = 0;
    for (const ContentItem& it : *items)
        count += it.type == type;
    // A catalogue of that type alone (most live playlists) is its own list.
    if (count == items->size())
        return items;
    ItemVector picked;
    reserveItems(picked, count);
    for (const ContentItem& it : *items)
        if (it.type == type)
            picked.push_back(it);
    ItemList list = makeItemList(std::move(picked));
    const std::lock_guard lock(g_typeListsMutex);
    // Another thread may have made the same list meanwhile: one is kept.
    if (ItemList kept = keptTypeList(items, type))
        return kept;
    g_typeLists.push_back({ items, type, list });
    return list;
}

void keepItemsOfType(const ItemList& items, const QString& type, const ItemList& list)
{
    if (!items || !list)
        return;
    const std::lock_guard lock(g_typeListsMutex);
    if (!keptTypeList(items, type))
        g_typeLists.push_back({ items, type, list });
}

ItemList liveItemsOf(const ItemList& items)
{
    return itemsOfType(items, QStringLiteral("live"));
}

namespace {

// The groupings handed out, by the list they were made from (weak
// references, as the lists by type).
struct GroupingMemo {
    std::weak_ptr<const ItemVector> from;
    std::weak_ptr<const ItemsByCategory> grouping;
};

std::mutex g_groupingsMutex;
std::vector<GroupingMemo> g_groupings;

// (Under g_groupingsMutex.)
CategoryMap keptGrouping(const ItemList& list)
{
    CategoryMap found;
    std::erase_if(g_groupings, [&](const GroupingMemo& m) {
        CategoryMap grouping = m.grouping.lock();
        if (!grouping || m.from.expired())
            return true;
        if (!found && sameList(m.from, list))
            found = std::move(grouping);
        return false;
    });
    return found;
}

} // namespace

CategoryMap itemsByCategoryOf(const ItemList& list)
{
    if (!list || list->empty())
        return std::make_shared<const ItemsByCategory>();
    {
        const std::lock_guard lock(g_groupingsMutex);
        if (CategoryMap kept = keptGrouping(list))
            return kept;
    }
    auto grouping = std::make_shared<const ItemsByCategory>(groupItemsByCategory(list));
    const std::lock_guard lock(g_groupingsMutex);
    if (CategoryMap kept = keptGrouping(list))
        return kept;
    g_groupings.push_back({ list, grouping });
    return grouping;
}

CatalogueViews prepareCatalogueViews(const ItemList& items)
{
    CatalogueViews v;
    v.live = itemsOfType(items, QStringLiteral("live"));
    v.movies = itemsOfType(items, QStringLiteral("movie"));
    v.series = itemsOfType(items, QStringLiteral("series"));
    v.liveByCategory = itemsByCategoryOf(v.live);
    v.moviesByCategory = itemsByCategoryOf(v.movies);
    v.seriesByCategory = itemsByCategoryOf(v.series);
    // The screens name the categories' countries first thing.
    prepareNameRules();
    return v;
}

bool isLoadEvent(const ContentEvent& e)
{
    return std::holds_alternative<LoadM3uPlaylist>(e) || std::holds_alternative<LoadXtreamPlaylist>(e)
        || std::holds_alternative<LoadStoredPlaylist>(e) || std::holds_alternative<ReloadCurrentPlaylist>(e);
}

namespace {
QString b(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString opt(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}
} // namespace

QString describeContentEvent(const ContentEvent& event)
{
    if (auto* e = std::get_if<LoadM3uPlaylist>(&event))
        return QStringLiteral("LoadM3uPlaylist(url=%1, name=%2, playlistId=%3, skipAccountCheck=%4, "
                              "accountOk=%5, isStartupRefresh=%6)")
            .arg(redactStreamUrl(e->url), e->name, opt(e->playlistId), b(e->skipAccountCheck),
                b(e->accountOk), b(e->isStartupRefresh));
    if (auto* e = std::get_if<LoadXtreamPlaylist>(&event))
        return QStringLiteral("LoadXtreamPlaylist(server=%1, username=***, password=***, name=%2, "
                              "playlistId=%3, skipAccountCheck=%4, isStartupRefresh=%5)")
            .arg(redactStreamUrl(e->server), e->name, opt(e->playlistId), b(e->skipAccountCheck),
                b(e->isStartupRefresh));
    if (auto* e = std::get_if<LoadStoredPlaylist>(&event))
        return QStringLiteral("LoadStoredPlaylist(savedOnly=%1)").arg(b(e->savedOnly));
    if (std::holds_alternative<ReloadCurrentPlaylist>(event))
        return QStringLiteral("ReloadCurrentPlaylist()");
    if (std::holds_alternative<SkipStartupRefresh>(event))
        return QStringLiteral("SkipStartupRefresh()");
    return QStringLiteral("SearchQueryChanged(query=%1)").arg(std::get<SearchQueryChanged>(event).query);
}

} // namespace vexo
