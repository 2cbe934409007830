#pragma once
// The dashboard's data: the items of each kind, the watch-now list, the
// quick-category cards with their counts and the three rails, built from a
// catalogue and the recently watched list. Activations come back as
// requests that the home screen acts on: a section to show, or an item to
// open within a list (through the home screen's openItem, which holds the
// parental gate).
#include "catalogue/content/content_qml.h"
#include "core/models/content_item.h"
#include "home/tiles/tile_logic.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vexo {

// The items of one kind ("live", "movie", "series"), in catalogue order
// (the catalogue's shared list of that kind: see itemsOfType).
ItemList itemsOfKind(const ItemList& items, const QString& kind);
// The number of live items in the categories whose lower-cased name
// contains one of the words (a category counts once, with all its items).
int quickCount(const ItemsByCategory& liveByCategory, const QStringList& words);
const QStringList& sportsCountWords(); // "sport", "sports", "football", "fussball"
const QStringList& kidsCountWords(); // "kids", "children", "cartoon"

struct QuickCard {
    QString titleKey;
    QString countText; // "120+"
    QString icon;
    QRgb accent;
    CategoryBackgroundType backdrop;
    int section; // the home section it opens
};

class ContentController;
class StorageService;

class DashboardState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Read the content controller's catalogue and the stored recently
    // watched list (on by default; tests hand in their own).
    Q_PROPERTY(bool followApp READ followApp WRITE setFollowApp NOTIFY followAppChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(QVariantList quickCards READ quickCards NOTIFY changed)
    Q_PROPERTY(vexo::ContentItemsModel* watchNow READ watchNow CONSTANT)
    Q_PROPERTY(vexo::ContentItemsModel* movieRail READ movieRail CONSTANT)
    Q_PROPERTY(vexo::ContentItemsModel* seriesRail READ seriesRail CONSTANT)
    Q_PROPERTY(vexo::ContentItemsModel* liveRail READ liveRail CONSTANT)
    Q_PROPERTY(int sportsCount READ sportsCount NOTIFY changed)
    Q_PROPERTY(int kidsCount READ kidsCount NOTIFY changed)
public:
    static constexpr int kRailItems = 12;
    explicit DashboardState(QObject* parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    bool followApp() const { return m_followApp; }
    void setFollowApp(bool v);

    // The inputs; each rebuilds.
    void setCatalogue(ItemList allItems);
    void setRecentlyWatched(ItemVector items);
    // Reads the app's inputs again (when following it) and rebuilds.
    Q_INVOKABLE void rebuild();
    // The controller and store followed while followApp is on (the home
    // screen hands in its own); nullptr: the process instances.
    void follow(ContentController* controller, StorageService* storage);

    bool hasItems() const { return m_all && !m_all->empty(); }
    QVariantList quickCards() const;
    const std::vector<QuickCard>& cards() const { return m_cards; }
    ContentItemsModel* watchNow() { return &m_watchNowModel; }
    ContentItemsModel* movieRail() { return &m_movieRail; }
    ContentItemsModel* seriesRail() { return &m_seriesRail; }
    ContentItemsModel* liveRail() { return &m_liveRail; }
    int sportsCount() const { return m_sports; }
    int kidsCount() const { return m_kids; }

    // recentlyWatched when not empty, else the live items.
    ItemList watchNowItems() const;
    // The strip's shown list (at most 4 of watchNowItems).
    const ItemList& watchNowShown() const { return m_watchNowShown; }
    const ItemList& items(const QString& kind) const;

    Q_INVOKABLE void activateHero();
    Q_INVOKABLE void activateQuickCard(int index);
    Q_INVOKABLE void activateWatchNow(int index);
    // kind "movie", "series" or "live": the index-th of that rail, opened
    // within the whole list of its kind.
    Q_INVOKABLE void activateRail(const QString& kind, int index);

signals:
    void changed();
    void followAppChanged();
    void sectionRequested(int section);
    void openItemRequested(const vexo::ContentItem& item, const vexo::ItemList& list, int index);

private:
    void readApp();
    void build();
    bool m_followApp = true;
    bool m_complete = false;
    ItemList m_all;
    ItemList m_recent;
    ItemList m_live, m_movies, m_series;
    ItemList m_watchNowShown;
    const ItemVector* m_countedFor = nullptr; // the live list the counts were made for
    int m_sports = 0, m_kids = 0;
    std::vector<QuickCard> m_cards;
    ContentItemsModel m_watchNowModel, m_movieRail, m_seriesRail, m_liveRail;
    ContentController* m_controller = nullptr;
    StorageService* m_storage = nullptr;
    QMetaObject::Connection m_controllerWatch;
};

} // namespace vexo
