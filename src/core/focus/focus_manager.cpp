/*
 * Connects Qt's active focus and key events to focus nodes. A map ties items to nodes, and windows
 * holding bound items are watched for focus changes and keys. A key climbs from the active focus
 * item through its parents, offered first to each item and then to its node, and ends in traversal
 * by the nearest policy when nobody took it. One waiting slot also holds a callback until its
 * node's item is in a window.
 */
#include "core/focus/focus_manager.h"

#include "core/focus/focus_node.h"
#include "core/focus/keys.h"
#include "core/focus/traversal_policy.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace vexo {

FocusManager* FocusManager::instance()
{
    // Created on first use and never deleted, so the pointer stays valid until the process ends.
    static FocusManager* m = new FocusManager;
    return m;
}

FocusNode* FocusManager::nodeForItem(const QQuickItem* item) const
{
    // The nearest bound item wins, starting with item itself: focus on a plain text input inside a
    // bound tile yields the tile's node.
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (FocusNode* n = boundNode(p))
            return n;
    return nullptr;
}

FocusNode* FocusManager::primaryFocus(const QQuickWindow* window) const
{
    // A null window means the application's focused window; the answer is null when that is not a
    // Qt Quick window.
    if (!window)
        window = qobject_cast<const QQuickWindow*>(QGuiApplication::focusWindow());
    return window ? nodeForItem(window->activeFocusItem()) : nullptr;
}

void FocusManager::registerNode(FocusNode* n)
{
    m_nodes.append(n);
}

void FocusManager::unregisterNode(FocusNode* n)
{
    m_nodes.removeOne(n);
    // A callback waiting for this node must not outlive it.
    cancelWaiting(n);
}

void FocusManager::bindItem(QQuickItem* item, FocusNode* n)
{
    m_itemNodes.insert(item, n);
    connect(item, &QObject::destroyed, this, [this, item] {
        // By now the QQuickItem part is gone, so item serves only as a map key. A node that
        // already has another item is not told.
        FocusNode* bound = m_itemNodes.take(item);
        if (bound && !bound->item()) {
            emit bound->itemChanged();
            bound->notifyFocus();
        }
    });
    connect(item, &QQuickItem::windowChanged, this, [this, item](QQuickWindow* w) {
        watchWindow(w);
        // Looks the node up at signal time, so the notice goes to whichever node the item is bound
        // to then.
        if (FocusNode* bound = boundNode(item))
            bound->notifyFocus();
    });
    watchWindow(item->window());
}

void FocusManager::unbindItem(QQuickItem* item, FocusNode* n)
{
    // An item has one node. If another node took the item over, the earlier node's late unbind
    // must not remove the new binding.
    if (m_itemNodes.value(item) != n)
        return;
    m_itemNodes.remove(item);
    // Drops all connections from the item to the manager, including one armWaiting may have made;
    // that one is made again when the waiting node reports itemChanged.
    disconnect(item, nullptr, this, nullptr);
}

void FocusManager::watchWindow(QQuickWindow* w)
{
    // The set ensures a single event filter and a single focus connection per window, however many
    // items it holds.
    if (!w || m_windows.contains(w))
        return;
    m_windows.insert(w);
    w->installEventFilter(this);
    connect(w, &QQuickWindow::activeFocusItemChanged, this, [this, w] { notifyWindow(w); });
    connect(w, &QObject::destroyed, this, [this, w] { m_windows.remove(w); });
}

void FocusManager::notifyWindow(const QQuickWindow* w)
{
    // Works on a guarded copy, because listeners reached through notifyFocus may create or destroy
    // nodes during the loop.
    const QList<QPointer<FocusNode>> nodes(m_nodes.cbegin(), m_nodes.cend());
    for (const QPointer<FocusNode>& n : nodes)
        if (n && n->item() && n->item()->window() == w)
            n->notifyFocus();
}

bool FocusManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* w = qobject_cast<QQuickWindow*>(watched);
    if (!w || !m_windows.contains(w))
        return false;
    deliverKey(w, *static_cast<QKeyEvent*>(event));
    // Claims the key even when nothing handled it; otherwise the window would deliver it to the
    // focus item a second time.
    return true;
}

bool FocusManager::deliverKey(QQuickWindow* window, QKeyEvent& e)
{
    QQuickItem* start = window->activeFocusItem();
    if (!start)
        return false;
    // Whether a node answered SkipRemaining: it holds for this delivery only.
    bool skipNodes = false;
    for (QPointer<QQuickItem> item = start; item;) {
        // Reset at each step, so a refusal by the previous item does not count as this one's.
        e.accept();
        QCoreApplication::sendEvent(item, &e);
        if (e.isAccepted())
            return true;
        // Handlers may delete the item they run on; the guarded pointer then turns null and the
        // climb ends.
        if (!item)
            break;
        if (FocusNode* n = boundNode(item); n && !skipNodes) {
            switch (n->handleKey(e)) {
            case KeyResult::Handled:
                e.accept();
                return true;
            case KeyResult::SkipRemaining:
                // Items further up still receive the key; their nodes do not, and the default
                // traversal is off for this key too.
                skipNodes = true;
                break;
            case KeyResult::Ignored:
                break;
            }
        }
        item = item ? item->parentItem() : nullptr;
    }
    e.ignore();
    if (!skipNodes && defaultKeyAction(primaryFocus(window), e)) {
        e.accept();
        return true;
    }
    return false;
}

bool FocusManager::defaultKeyAction(FocusNode* from, QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return false;
    // from may be null when no bound item has focus; policyFor then falls back to the default
    // policy.
    RevealingTraversalPolicy* policy = policyFor(from);
    switch (e.key()) {
    case Qt::Key_Up:
        return policy->inDirection(from, TraversalDirection::Up);
    case Qt::Key_Down:
        return policy->inDirection(from, TraversalDirection::Down);
    case Qt::Key_Left:
        return policy->inDirection(from, TraversalDirection::Left);
    case Qt::Key_Right:
        return policy->inDirection(from, TraversalDirection::Right);
    case Qt::Key_Tab:
        if (e.modifiers() & Qt::ShiftModifier)
            return policy->previous(from);
        return policy->next(from);
    // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go backwards.
    case Qt::Key_Backtab:
        return policy->previous(from);
    default:
        return false;
    }
}

RevealingTraversalPolicy* FocusManager::policyFor(const FocusNode* node) const
{
    for (const FocusNode* p = node; p; p = p->parentNode())
        if (p->groupPolicy())
            return p->groupPolicy();
    return const_cast<FocusManager*>(this)->defaultPolicy();
}

RevealingTraversalPolicy* FocusManager::defaultPolicy()
{
    if (!m_defaultPolicy)
        m_defaultPolicy = new RevealingTraversalPolicy(this);
    return m_defaultPolicy;
}

void FocusManager::whenInWindow(FocusNode* node, std::function<void()> fn)
{
    // There is one slot, so a new request replaces the previous one, whichever node it was for; a
    // null node just cancels. Nothing runs from here: fn waits for the node's next item or window
    // change, even if it is already in a window.
    cancelWaiting();
    if (!node)
        return;
    m_waiting.node = node;
    m_waiting.fn = std::move(fn);
    armWaiting();
}

void FocusManager::cancelWaiting(const FocusNode* node)
{
    // A null node cancels whatever is waiting; otherwise a request for a different node is left
    // alone.
    if (node && m_waiting.node != node)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_waiting.connections))
        disconnect(c);
    m_waiting = {};
}

bool FocusManager::isWaiting(const FocusNode* node) const
{
    return node && m_waiting.node == node && m_waiting.fn;
}

void FocusManager::armWaiting()
{
    // Called again when the node changes item, so connections to the former item must go before
    // the new one is watched.
    for (const QMetaObject::Connection& c : std::as_const(m_waiting.connections))
        disconnect(c);
    m_waiting.connections.clear();
    FocusNode* n = m_waiting.node;
    if (!n)
        return;
    // Served on the next turn, once the item has finished joining its window.
    auto serveLater
        = [this] { QMetaObject::invokeMethod(this, &FocusManager::serveWaiting, Qt::QueuedConnection); };
    m_waiting.connections << connect(n, &FocusNode::itemChanged, this, [this, serveLater] {
        armWaiting();
        serveLater();
    });
    if (QQuickItem* item = n->item())
        m_waiting.connections << connect(item, &QQuickItem::windowChanged, this, serveLater);
}

void FocusManager::serveWaiting()
{
    FocusNode* n = m_waiting.node;
    // The node may have left the window since this was queued. The request then stays in place for
    // the next change.
    if (!n || !m_waiting.fn || !n->item() || !n->item()->window())
        return;
    // The slot is emptied before the call, so fn may itself call whenInWindow without its request
    // being wiped, and a second queued turn finds nothing to run.
    const std::function<void()> fn = std::move(m_waiting.fn);
    cancelWaiting();
    fn();
}

} // namespace vexo
