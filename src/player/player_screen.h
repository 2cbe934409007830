#pragma once
// Opening the player page: PlayerScreen(items, initialIndex) makes the
// visit's state and its QML view. The view owns the state; destroying the
// view ends the visit.

#include "player/player_screen_state.h"

class QQmlEngine;
class QQuickItem;

namespace vexo {

class PlayerScreen {
public:
    PlayerScreen(ItemList items, int initialIndex)
        : m_items(std::move(items))
        , m_initialIndex(initialIndex)
    {
    }

    const ItemList& items() const { return m_items; }
    int initialIndex() const { return m_initialIndex; }

    // Builds the view under parent and starts the visit. Null, with the
    // reason in *error, when the view cannot be built.
    QQuickItem* build(
        QQmlEngine& engine, QQuickItem* parent, PlayerScreenDeps deps, QString* error = nullptr) const;

    // The state of a view made by build().
    static PlayerScreenState* stateOf(QQuickItem* view);

private:
    ItemList m_items;
    int m_initialIndex;
};

} // namespace vexo
