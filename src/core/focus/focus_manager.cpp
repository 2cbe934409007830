#include "core/focus/focus_manager.h"

#include "core/focus/focus_node.h"
#include "core/focus/keys.h"
#include "core/focus/traversal_policy.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace vexo {

FocusManager* FocusManager::instance()
{
    static FocusManager* m = new FocusManager;
    return m;
}

FocusNode* FocusManager::nodeForItem(const QQuickItem* item) const
{
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (FocusNode* n = m_itemNodes.value(p, nullptr))
            return n;
    return nullptr;
}

void FocusManager::registerNode(FocusNode* n)
{
    m_nodes.append(n);
}

void FocusManager::unregisterNode(FocusNode* n)
{
    m_nodes.removeOne(n);
    if (m_primary == n)
        setPrimary(nullptr);
    m_primaryChain.removeAll(QPointer<FocusNode>(n));
}

void FocusManager::bindItem(QQuickItem* item, FocusNode* n)
{
    m_itemNodes.insert(item, n);
    item->installEventFilter(this);
    connect(item, &QObject::destroyed, this, [this, item, node = QPointer<FocusNode>(n)] {
        if (m_itemNodes.value(item) == node.data())
            m_itemNodes.remove(item);
    });
    // One policy decides every move: list and grid views above a bound item
    // give up their own arrow-key handling.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickItemView") && p->property("keyNavigationEnabled").toBool())
            p->setProperty("keyNavigationEnabled", false);
    watchWindow(item->window());
    connect(item, &QQuickItem::windowChanged, this, &FocusManager::watchWindow, Qt::UniqueConnection);
}

void FocusManager::unbindItem(QQuickItem* item, FocusNode* n)
{
    if (m_itemNodes.value(item) == n) {
        m_itemNodes.remove(item);
        item->removeEventFilter(this);
    }
}

void FocusManager::setPrimary(FocusNode* n)
{
    if (m_primary == n)
        return;
    QList<QPointer<FocusNode>> chain;
    for (FocusNode* p = n; p; p = p->parentNode())
        chain.append(p);
    const QList<QPointer<FocusNode>> old = m_primaryChain;
    m_primary = n;
    m_primaryChain = chain;
    for (const auto& p : chain)
        if (p && p != n && p->isScope())
            p->m_focusedChild = n;
    QSet<FocusNode*> notified;
    for (const auto& list : { old, chain })
        for (const auto& p : list)
            if (p && !notified.contains(p.data())) {
                notified.insert(p.data());
                emit p->focusChanged();
            }
    emit primaryFocusChanged();
}

void FocusManager::watchWindow(QQuickWindow* w)
{
    if (!w || m_windows.contains(w))
        return;
    m_windows.insert(w);
    w->contentItem()->installEventFilter(this);
    connect(w, &QQuickWindow::activeFocusItemChanged, this, [this, w] { onActiveFocusItemChanged(w); });
    connect(w, &QObject::destroyed, this, [this, w] { m_windows.remove(w); });
}

void FocusManager::onActiveFocusItemChanged(QQuickWindow* w)
{
    QQuickItem* afi = w->activeFocusItem();
    if (!afi)
        return; // the window lost activation; Qt restores the item when it comes back
    FocusNode* n = nodeForItem(afi);
    if (n) {
        setPrimary(n);
    } else if (m_primary && m_primary->item() && m_primary->item()->window() == w) {
        setPrimary(nullptr);
    }
}

bool FocusManager::dispatchKey(QKeyEvent& e)
{
    for (FocusNode* n = m_primary; n; n = n->parentNode()) {
        const KeyResult r = n->handleKey(e);
        if (r == KeyResult::Handled) {
            e.accept();
            return true;
        }
        if (r == KeyResult::SkipRemaining)
            return false;
    }
    return defaultKeyAction(e);
}

bool FocusManager::defaultKeyAction(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return false;
    FocusNode* from = m_primary;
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

void FocusManager::markSkipped(const QKeyEvent* e)
{
    m_skipped = e;
}

bool FocusManager::isSkipped(const QKeyEvent* e) const
{
    return e && m_skipped == e;
}

bool FocusManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // Qt Quick sends a key to the focused item and then to each parent item
    // until one accepts it; a bound item's node handles it before the item.
    if (FocusNode* n = m_itemNodes.value(static_cast<QQuickItem*>(watched), nullptr)) {
        if (isSkipped(ke))
            return false;
        switch (n->handleKey(*ke)) {
        case KeyResult::Handled:
            ke->accept();
            return true;
        case KeyResult::SkipRemaining:
            markSkipped(ke);
            return false;
        case KeyResult::Ignored:
            return false;
        }
    }
    // The window's content item is the last stop of the propagation, so what
    // arrives here was left by every handler.
    if (isSkipped(ke)) {
        m_skipped = nullptr;
        return false;
    }
    if (defaultKeyAction(*ke)) {
        ke->accept();
        return true;
    }
    return false;
}

} // namespace vexo
