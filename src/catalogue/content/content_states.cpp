#include "catalogue/content/content_states.h"

#include "catalogue/content/content_events.h"
#include "core/base/redact.h"
#include "core/models/text_arena.h"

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
    return std::make_shared<const ItemVector>(std::move(items));
}

CategoryList makeCategoryList(CategoryVector categories)
{
    return std::make_shared<const CategoryVector>(std::move(categories));
}

ItemList liveItemsOf(const ItemVector& items)
{
    // Counted first, so that the list is allocated (and mapped) once.
    size_t count = 0;
    for (const ContentItem& it : items)
        count += it.type == u"live";
    ItemVector live;
    reserveItems(live, count);
    for (const ContentItem& it : items)
        if (it.type == u"live")
            live.push_back(it);
    return makeItemList(std::move(live));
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
