/*
 * Turns the controller's state into values QML can bind to, and calls from QML into controller
 * events. Each stateChanged runs sync(), which refreshes the row model and then emits the one
 * signal the adapter's changing properties share. The getters keep no copy but read the
 * controller's state when asked. The event calls only hand an event to add(), which delivers it on
 * a later event-loop turn, so a getter read straight after still gives the old state.
 */
#include "catalogue/content/content_qml.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace vexo {

ContentItemsModel::ContentItemsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ContentItemsModel::setItems(ItemList items)
{
    // Compares pointers, not contents: setting the same shared list again spares the views a
    // reset, while an equal copy still causes one.
    if (items == m_items)
        return;
    // Taken before the swap because count() reads m_items; replacing 3 rows with 3 others resets
    // the model but emits no countChanged.
    const int before = count();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int ContentItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ContentItemsModel::data(const QModelIndex& index, int role) const
{
    if (!m_items || index.row() < 0 || index.row() >= count())
        return {};
    const ContentItem& it = (*m_items)[size_t(index.row())];
    switch (role) {
    case IdRole:
        return it.id;
    case NameRole:
        return it.name;
    case StreamUrlRole:
        return it.streamUrl;
    case LogoUrlRole:
        // An absent value becomes an empty text, so QML gets a string here and not undefined.
        return it.logoUrl.value_or(QString());
    case CategoryRole:
        return it.category;
    case CategoryIdRole:
        return it.categoryId.value_or(QString());
    case TypeRole:
        return it.type;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContentItemsModel::roleNames() const
{
    return { { IdRole, "itemId" }, { NameRole, "name" }, { StreamUrlRole, "streamUrl" },
        { LogoUrlRole, "logoUrl" }, { CategoryRole, "category" }, { CategoryIdRole, "categoryId" },
        { TypeRole, "type" } };
}

ContentStateAdapter::ContentStateAdapter(ContentController* controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{
    connect(controller, &ContentController::stateChanged, this, &ContentStateAdapter::sync);
    // The controller may already hold a published state whose signal went out before this
    // connection.
    sync();
}

ContentStateAdapter* ContentStateAdapter::instance()
{
    static ContentStateAdapter* adapter = new ContentStateAdapter(&ContentController::instance());
    return adapter;
}

ContentStateAdapter* ContentStateAdapter::create(QQmlEngine*, QJSEngine*)
{
    ContentStateAdapter* adapter = instance();
    QJSEngine::setObjectOwnership(adapter, QJSEngine::CppOwnership);
    return adapter;
}

void ContentStateAdapter::sync()
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    // The rows change before changed() goes out, so its handlers find the model in step with the
    // other properties. Outside the loaded state a null list empties the model and drops its share
    // of the items.
    m_visible.setItems(l ? l->visibleItems : ItemList());
    emit changed();
}

QString ContentStateAdapter::kind() const
{
    if (!m_controller)
        return QStringLiteral("initial");
    // The cases are positions in the ContentState variant, so reordering its alternatives changes
    // what QML reads with no compile error.
    switch (m_controller->state().index()) {
    case 1:
        return QStringLiteral("loading");
    case 2:
        return QStringLiteral("loaded");
    case 3:
        return QStringLiteral("error");
    default:
        return QStringLiteral("initial");
    }
}

QString ContentStateAdapter::errorMessage() const
{
    const ContentError* e = m_controller ? std::get_if<ContentError>(&m_controller->state()) : nullptr;
    return e ? e->message : QString();
}

QString ContentStateAdapter::query() const
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    return l ? l->query : QString();
}

int ContentStateAdapter::itemCount() const
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    return l && l->allItems ? int(l->allItems->size()) : 0;
}

int ContentStateAdapter::categoryCount() const
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    return l && l->categories ? int(l->categories->size()) : 0;
}

QString ContentStateAdapter::playlistId() const
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    return l && l->playlist ? l->playlist->id : QString();
}

QString ContentStateAdapter::playlistName() const
{
    const ContentLoaded* l = m_controller ? std::get_if<ContentLoaded>(&m_controller->state()) : nullptr;
    return l && l->playlist ? l->playlist->name : QString();
}

void ContentStateAdapter::loadStoredPlaylist(bool savedOnly)
{
    if (m_controller)
        m_controller->add(LoadStoredPlaylist { savedOnly });
}

void ContentStateAdapter::reloadCurrentPlaylist()
{
    if (m_controller)
        m_controller->add(ReloadCurrentPlaylist {});
}

void ContentStateAdapter::skipStartupRefresh()
{
    if (m_controller)
        m_controller->add(SkipStartupRefresh {});
}

void ContentStateAdapter::search(const QString& query)
{
    if (m_controller)
        m_controller->add(SearchQueryChanged { query });
}

} // namespace vexo
