/*
 * Derives the dashboard's cards, rails and "watch now" row from two inputs, the whole catalogue
 * and the recently watched items. The inputs are either handed in through the setters or, when
 * following the app, read from the content controller and the storage by readApp. Both ways end in
 * build, which recomputes the derived lists, hands them to the models and emits changed. The
 * activate methods translate a tile's index back into an item or section, using the lists that
 * build left behind.
 */
#include "home/tiles/dashboard_state.h"

#include "catalogue/content/content_controller.h"
#include "core/storage/storage_service.h"

namespace vexo {

ItemList itemsOfKind(const ItemList& items, const QString& kind)
{
    return itemsOfType(items, kind);
}

// Adds up the items of the categories whose lower-cased name contains one of the words, which must
// therefore be lower case themselves. The break counts a category once: "Sports Football" with 10
// items matches three of the sports words and adds 10, not 30.
int quickCount(const ItemsByCategory& liveByCategory, const QStringList& words)
{
    int total = 0;
    for (const auto& [category, items] : liveByCategory) {
        const QString lower = category.toLower();
        for (const QString& w : words) {
            if (lower.contains(w)) {
                total += int(items.size());
                break;
            }
        }
    }
    return total;
}

const QStringList& sportsCountWords()
{
    static const QStringList words = { QStringLiteral("sport"), QStringLiteral("sports"),
        QStringLiteral("football"), QStringLiteral("fussball") };
    return words;
}

const QStringList& kidsCountWords()
{
    static const QStringList words
        = { QStringLiteral("kids"), QStringLiteral("children"), QStringLiteral("cartoon") };
    return words;
}

namespace {
// The first n items. A list that already fits is returned itself, without a copy; null becomes an
// empty list.
ItemList firstOf(const ItemList& list, int n)
{
    if (!list || int(list->size()) <= n)
        return list ? list : makeItemList({});
    return makeItemList(ItemVector(list->begin(), list->begin() + n));
}
// Stands in wherever a list would be null, because the other methods dereference the lists without
// a check.
const ItemList& emptyList()
{
    static const ItemList empty = makeItemList({});
    return empty;
}
} // namespace

DashboardState::DashboardState(QObject* parent)
    : QObject(parent)
{
    m_all = emptyList();
    m_recent = emptyList();
    m_live = m_movies = m_series = m_watchNowShown = emptyList();
}

// QML calls this once the initial property values are set. Until then setFollowApp and follow only
// store their values, so the app's data is not read too early.
void DashboardState::componentComplete()
{
    m_complete = true;
    rebuild();
}

// Switching off keeps the lists last read and builds from them again.
void DashboardState::setFollowApp(bool v)
{
    if (v == m_followApp)
        return;
    m_followApp = v;
    emit followAppChanged();
    if (m_complete)
        rebuild();
}

// While the app is followed, the next rebuild replaces what this and setRecentlyWatched put in.
void DashboardState::setCatalogue(ItemList allItems)
{
    m_all = allItems ? std::move(allItems) : emptyList();
    build();
}

void DashboardState::setRecentlyWatched(ItemVector items)
{
    if (int(items.size()) > StorageService::kMaxRecentlyWatched)
        items.resize(StorageService::kMaxRecentlyWatched);
    m_recent = makeItemList(std::move(items));
    build();
}

void DashboardState::rebuild()
{
    if (m_followApp)
        readApp();
    build();
}

// Null for either stands for the application's own instance. The old connection is dropped and its
// handle emptied, because readApp connects only when the handle is empty. The storage is not
// watched: its changes show at the next rebuild.
void DashboardState::follow(ContentController* controller, StorageService* storage)
{
    if (controller != m_controller) {
        disconnect(m_controllerWatch);
        m_controllerWatch = {};
        m_controller = controller;
    }
    m_storage = storage;
    if (m_complete)
        rebuild();
}

void DashboardState::readApp()
{
    ContentController& controller = m_controller ? *m_controller : ContentController::instance();
    if (!m_controllerWatch)
        m_controllerWatch
            = connect(&controller, &ContentController::stateChanged, this, &DashboardState::rebuild);
    // Any state other than loaded empties the catalogue, so the cards and rails do not keep old
    // items during a reload.
    const auto* loaded = std::get_if<ContentLoaded>(&controller.state());
    m_all = loaded && loaded->allItems ? loaded->allItems : emptyList();
    StorageService& storage = m_storage ? *m_storage : StorageService::instance();
    // A storage that is not initialized is not asked and counts as having no recent items.
    ItemVector recent = storage.isInitialized() ? storage.recentlyWatched() : ItemVector {};
    if (int(recent.size()) > StorageService::kMaxRecentlyWatched)
        recent.resize(StorageService::kMaxRecentlyWatched);
    m_recent = makeItemList(std::move(recent));
}

// The reference is to a member that build reassigns, so callers that emit signals take a copy
// first. An unknown kind gives the empty list.
const ItemList& DashboardState::items(const QString& kind) const
{
    if (kind == QLatin1String("live"))
        return m_live;
    if (kind == QLatin1String("movie"))
        return m_movies;
    if (kind == QLatin1String("series"))
        return m_series;
    return emptyList();
}

ItemList DashboardState::watchNowItems() const
{
    return !m_recent->empty() ? m_recent : m_live;
}

void DashboardState::build()
{
    m_live = itemsOfKind(m_all, QStringLiteral("live"));
    m_movies = itemsOfKind(m_all, QStringLiteral("movie"));
    m_series = itemsOfKind(m_all, QStringLiteral("series"));
    // The counts are kept for one catalogue (the memo of its live list).
    if (m_countedFor != m_all.get()) {
        const CategoryMap liveByCategory = itemsByCategoryOf(m_live);
        m_sports = quickCount(*liveByCategory, sportsCountWords());
        m_kids = quickCount(*liveByCategory, kidsCountWords());
        m_countedFor = m_all.get();
    }
    // Kept as a member so that activateWatchNow indexes exactly the list the tiles show.
    m_watchNowShown = firstOf(watchNowItems(), kWatchNowMaxTiles);

    m_cards.clear();
    // 250 items read "250+".
    auto count = [](qsizetype n) { return QString::number(n) + QLatin1Char('+'); };
    // Each card carries its own section number, because a card left out moves the later ones up:
    // without films, the card at index 1 is series and still opens section 3.
    if (!m_live->empty())
        m_cards.push_back({ QStringLiteral("sec.liveTv"), count(m_live->size()), QStringLiteral("live_tv"),
            0xFF00D4FF, CategoryBackgroundType::live, 1 });
    if (!m_movies->empty())
        m_cards.push_back({ QStringLiteral("sec.movies"), count(m_movies->size()), QStringLiteral("movie"),
            0xFFF59E0B, CategoryBackgroundType::movies, 2 });
    if (!m_series->empty())
        m_cards.push_back({ QStringLiteral("sec.series"), count(m_series->size()), QStringLiteral("tv"),
            0xFF8B5CF6, CategoryBackgroundType::series, 3 });
    // Sports and kids are added even when nothing matches, and then read "0+".
    m_cards.push_back({ QStringLiteral("sec.sports"), count(m_sports), QStringLiteral("sports_soccer"),
        0xFF10B981, CategoryBackgroundType::sports, 4 });
    m_cards.push_back({ QStringLiteral("sec.kids"), count(m_kids), QStringLiteral("child_care"), 0xFFEC4899,
        CategoryBackgroundType::kids, 5 });

    // The models are filled before changed is emitted, so handlers find lists, cards and models in
    // step.
    m_watchNowModel.setItems(m_watchNowShown);
    m_movieRail.setItems(firstOf(m_movies, kRailItems));
    m_seriesRail.setItems(firstOf(m_series, kRailItems));
    m_liveRail.setItems(firstOf(m_live, kRailItems));
    emit changed();
}

QVariantList DashboardState::quickCards() const
{
    QVariantList out;
    for (const QuickCard& c : m_cards) {
        // The title goes out as a translation key, not as text, and the backdrop enum as its
        // number.
        out.append(QVariantMap {
            { QStringLiteral("titleKey"), c.titleKey },
            { QStringLiteral("countText"), c.countText },
            { QStringLiteral("icon"), c.icon },
            { QStringLiteral("accent"), QColor::fromRgba(c.accent) },
            { QStringLiteral("backdrop"), int(c.backdrop) },
            { QStringLiteral("section"), c.section },
        });
    }
    return out;
}

void DashboardState::activateHero()
{
    emit sectionRequested(1);
}

void DashboardState::activateQuickCard(int index)
{
    if (index >= 0 && index < int(m_cards.size()))
        emit sectionRequested(m_cards[size_t(index)].section);
}

void DashboardState::activateWatchNow(int index)
{
    // The copy shares ownership of the list, so the item and list passed on stay valid if a
    // handler causes a rebuild.
    const ItemList shown = m_watchNowShown;
    if (index >= 0 && index < int(shown->size()))
        emit openItemRequested((*shown)[size_t(index)], shown, index);
}

void DashboardState::activateRail(const QString& kind, int index)
{
    const ItemList list = items(kind);
    // The rail holds the first kRailItems of this list, so its index fits the full list, which is
    // what the receiver gets. An index beyond the rail is ignored even if the list is longer.
    if (index >= 0 && index < int(list->size()) && index < kRailItems)
        emit openItemRequested((*list)[size_t(index)], list, index);
}

} // namespace vexo
