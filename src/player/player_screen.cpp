/*
 * Builds the page's view around a newly made state, hands the state over to the view as its child,
 * and starts the visit last, once the view has its parent and size and the caller's hook has run.
 */
#include "player/player_screen.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace vexo {

QQuickItem* PlayerScreen::build(QQmlEngine& engine, QQuickItem* parent, PlayerScreenDeps deps, QString* error,
    const std::function<void(PlayerScreenState*)>& beforeStart) const
{
    auto* state = new PlayerScreenState(m_items, m_initialIndex, std::move(deps));
    QQmlComponent component(&engine);
    component.setData("import Vexo.Player\nPlayerScreen {}", QUrl());
    QObject* object = component.createWithInitialProperties(
        { { QStringLiteral("screenState"), QVariant::fromValue(state) } });
    auto* view = qobject_cast<QQuickItem*>(object);
    if (!view) {
        if (error)
            *error = component.errorString();
        // The component may have made an object that is no QQuickItem, so it is freed along with
        // the state, which has no parent yet.
        delete object;
        delete state;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    state->setParent(view);
    view->setParentItem(parent);
    if (parent) {
        view->setSize(parent->size());
        QObject::connect(
            parent, &QQuickItem::widthChanged, view, [view, parent]() { view->setWidth(parent->width()); });
        QObject::connect(parent, &QQuickItem::heightChanged, view,
            [view, parent]() { view->setHeight(parent->height()); });
    }
    if (beforeStart)
        beforeStart(state);
    state->start();
    return view;
}

PlayerScreenState* PlayerScreen::stateOf(QQuickItem* view)
{
    if (!view)
        return nullptr;
    // The property serves pages that were given their state; the search among direct children
    // works because build() parents the state to the view.
    if (auto* given = view->property("screenState").value<PlayerScreenState*>())
        return given;
    return view->findChild<PlayerScreenState*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace vexo
