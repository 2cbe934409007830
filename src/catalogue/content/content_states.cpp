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

bool sameList(const std::weak_ptr<const ItemVector>& a, const ItemList& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// Values made from a list, by the list and a key; only weak references, so
// an entry goes when either the list or the value is dropped. Safe to use
// from any thread.
template <class Value> class WeakMemo {
public:
    using Shared = std::shared_ptr<const Value>;
    // The value kept for (from, key), null for none.
    Shared kept(const ItemList& from, const QString& key)
    {
        const std::lock_guard lock(m_mutex);
        return keptLocked(from, key);
    }
    // Keeps value for (from, key) unless one is kept already (another
    // thread may have made it meanwhile); answers the one kept.
    Shared keep(const ItemList& from, const QString& key, Shared value)
    {
        const std::lock_guard lock(m_mutex);
        if (Shared k = keptLocked(from, key))
            return k;
        m_entries.push_back({ from, key, value });
        return value;
    }

private:
    struct Entry {
        std::weak_ptr<const ItemVector> from;
        QString key;
        std::weak_ptr<const Value> value;
    };
    // (Under m_mutex.) Entries whose lists are gone are dropped on the way.
    Shared keptLocked(const ItemList& from, const QString& key)
    {
        Shared found;
        std::erase_if(m_entries, [&](const Entry& e) {
            Shared value = e.value.lock();
            if (!value || e.from.expired())
                return true;
            if (!found && e.key == key && sameList(e.from, from))
                found = std::move(value);
            return false;
        });
        return found;
    }
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The lists by type handed out, by the catalogue and the type.
WeakMemo<ItemVector> g_typeLists;
// The groupings handed out, by the list they group.
WeakMemo<ItemsByCategory> g_groupings;

} // namespace

ItemList itemsOfType(const ItemList& items, const QString& type)
{
    if (!items || items->empty())
        return makeItemList({});
    if (ItemList kept = g_typeLists.kept(items, type))
        return kept;
    // (Made outside the memo's lock: a big list takes a while, and other
    // lists may be asked for meanwhile.) Counted first, so that the list is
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
    return g_typeLists.keep(items, type, makeItemList(std::move(picked)));
}

void keepItemsOfType(const ItemList& items, const QString& type, const ItemList& list)
{
    if (items && list)
        g_typeLists.keep(items, type, list);
}

ItemList liveItemsOf(const ItemList& items)
{
    return itemsOfType(items, QStringLiteral("live"));
}

CategoryMap itemsByCategoryOf(const ItemList& list)
{
    if (!list || list->empty())
        return std::make_shared<const ItemsByCategory>();
    if (CategoryMap kept = g_groupings.kept(list, QString()))
        return kept;
    return g_groupings.keep(
        list, QString(), std::make_shared<const ItemsByCategory>(groupItemsByCategory(list)));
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
