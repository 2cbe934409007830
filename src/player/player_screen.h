#pragma once
// Opening the player page: PlayerScreen(items, initialIndex) makes the
// visit's state and its QML view. The view owns the state; destroying the
// view ends the visit.

#include "player/player_screen_state.h"

#include <QUrl>
#include <functional>

class QQmlEngine;
class QQuickItem;

namespace vexo {

class PlayerScreen {
public:
    // The page's QML component; it takes the visit's state as `screenState`.
    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Player/qml/PlayerScreen.qml")); }

    PlayerScreen(ItemList items, int initialIndex)
        : m_items(std::move(items))
        , m_initialIndex(initialIndex)
    {
    }

    const ItemList& items() const { return m_items; }
    int initialIndex() const { return m_initialIndex; }

    // Builds the view under parent and starts the visit. Null, with the
    // reason in *error, when the view cannot be built. beforeStart, when
    // given, gets the page's state before the visit starts (as the opener
    // attaches the subtitle hooks' target first).
    QQuickItem* build(QQmlEngine& engine, QQuickItem* parent, PlayerScreenDeps deps, QString* error = nullptr,
        const std::function<void(PlayerScreenState*)>& beforeStart = {}) const;

    // The state of a player page: one made by build() or one given its
    // `screenState` by the page stack.
    static PlayerScreenState* stateOf(QQuickItem* view);

private:
    ItemList m_items;
    int m_initialIndex;
};

} // namespace vexo
