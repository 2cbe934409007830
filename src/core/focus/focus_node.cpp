/*
 * Answers focus questions from Qt Quick's live state rather than from stored state: the window's
 * active focus item and the item tree are read on each call, so reparenting, hiding or focus moves
 * need no bookkeeping here. Binding an item makes the node findable through the manager, and
 * parent, scope and permission checks then walk up the bound items. Requests go through the
 * manager's single waiting slot until the item has a window, and end in forceActiveFocus. The two
 * told flags only serve to detect changes for the signal.
 */
#include "core/focus/focus_node.h"

#include "core/focus/focus_manager.h"
#include "core/focus/item_geometry.h"
#include "core/focus/traversal_policy.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace vexo {

FocusNode::FocusNode(QObject* parent)
    : QObject(parent)
{
    FocusManager::instance()->registerNode(this);
}

FocusNode::FocusNode(const QString& label, QObject* parent)
    : FocusNode(parent)
{
    m_label = label;
}

FocusNode::~FocusNode()
{
    // The pointer is null when the item was destroyed first, and then there is no binding to undo
    // from here.
    if (m_item)
        FocusManager::instance()->unbindItem(m_item, this);
    FocusManager::instance()->unregisterNode(this);
}

void FocusNode::setLabel(const QString& l)
{
    if (m_label == l)
        return;
    m_label = l;
    emit labelChanged();
}

// The generated setters only store the flag and signal. They move no focus themselves: a node that
// has focus keeps it when canRequestFocus turns false, as the flag is read at the next request.
#define VEXO_FLAG_SETTER(name, member)                                                                       \
    void FocusNode::name(bool v)                                                                             \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        emit flagsChanged();                                                                                 \
    }
VEXO_FLAG_SETTER(setCanRequestFocus, m_canRequestFocus)
VEXO_FLAG_SETTER(setSkipTraversal, m_skipTraversal)
VEXO_FLAG_SETTER(setDescendantsAreFocusable, m_descendantsAreFocusable)
VEXO_FLAG_SETTER(setDescendantsAreTraversable, m_descendantsAreTraversable)
VEXO_FLAG_SETTER(setAutofocus, m_autofocus)
#undef VEXO_FLAG_SETTER

bool FocusNode::isScope() const
{
    return m_item && m_item->isFocusScope();
}

bool FocusNode::hasFocus() const
{
    const QQuickWindow* w = m_item ? m_item->window() : nullptr;
    const QQuickItem* afi = w ? w->activeFocusItem() : nullptr;
    // QQuickItem::isAncestorOf is strict, so the item itself needs its own comparison.
    return afi && (afi == m_item || m_item->isAncestorOf(afi));
}

bool FocusNode::hasPrimaryFocus() const
{
    const QQuickWindow* w = m_item ? m_item->window() : nullptr;
    const QQuickItem* afi = w ? w->activeFocusItem() : nullptr;
    // With an outer and an inner node around the active item, both have focus, but the lookup
    // stops at the inner one, which alone is primary.
    return afi && FocusManager::instance()->nodeForItem(afi) == this;
}

void FocusNode::notifyFocus()
{
    const bool f = hasFocus();
    const bool p = hasPrimaryFocus();
    if (f == m_toldFocus && p == m_toldPrimary)
        return;
    // Stored before the signal, so a slot that leads back here compares with the new values and
    // does not emit again.
    m_toldFocus = f;
    m_toldPrimary = p;
    emit focusChanged();
}

void FocusNode::requestFocus()
{
    FocusManager* m = FocusManager::instance();
    if (!m_item || !m_item->window()) {
        m->whenInWindow(this, [this] { requestFocus(); });
        return;
    }
    // From here the request counts as served, so an older waiting one, of whichever node, must not
    // take focus later, even when the checks below leave focus alone.
    m->cancelWaiting();
    if (!isAttached())
        return;
    if (isScope()) {
        focusScope();
        return;
    }
    if (canFocusNow())
        m_item->forceActiveFocus(Qt::OtherFocusReason);
}

void FocusNode::focusScope()
{
    // What the FocusScope remembers, when it can still show focus.
    const QQuickItem* remembered = m_item->scopedFocusItem();
    // Forcing focus on the scope's item lets Qt hand it down to the remembered one. A hidden or
    // disabled memory would leave the user without a visible focus, so the search below picks
    // another target.
    if (remembered && remembered->isVisible() && remembered->isEnabled()) {
        m_item->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    FocusNode* target = nullptr;
    for (FocusNode* n : FocusManager::instance()->nodes()) {
        if (n != this && n->autofocus() && isAncestorOf(n) && n->isAttached() && n->canFocusNow()) {
            target = n;
            break;
        }
    }
    // The policy may find nothing; the scope's own item then takes focus.
    if (!target)
        target = FocusManager::instance()->policyFor(this)->firstInReadingOrder(this);
    (target ? target : this)->m_item->forceActiveFocus(Qt::OtherFocusReason);
}

void FocusNode::unfocus()
{
    // Otherwise a request still waiting for a window would bring focus back after this call.
    FocusManager::instance()->cancelWaiting(this);
    if (!hasFocus())
        return;
    QQuickWindow* w = m_item->window();
    const FocusNode* scope = enclosingScope();
    const QQuickItem* stop = scope ? scope->item() : nullptr;
    // Clearing an item's focus hands active focus to its FocusScope; go on
    // until it has left this node.
    while (hasFocus()) {
        QQuickItem* afi = w->activeFocusItem();
        if (!afi || afi == stop)
            break;
        afi->setFocus(false, Qt::OtherFocusReason);
        // No progress means another round would do the same, so this keeps the loop from running
        // forever.
        if (w->activeFocusItem() == afi)
            break;
    }
}

QRectF FocusNode::sceneRect() const
{
    if (m_item)
        return m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
    return {};
}

void FocusNode::bindItem(QQuickItem* item)
{
    if (m_item == item)
        return;
    // The old item must be unbound before m_item is overwritten, and focus is compared last
    // because the new item may have it already. Binding null just releases the old item.
    if (m_item)
        FocusManager::instance()->unbindItem(m_item, this);
    m_item = item;
    if (item)
        FocusManager::instance()->bindItem(item, this);
    emit itemChanged();
    notifyFocus();
}

void FocusNode::unbindItem(QQuickItem* item)
{
    // A late call for an item that has since been replaced must not drop the newer binding.
    if (!item || m_item != item)
        return;
    FocusManager::instance()->unbindItem(item, this);
    m_item = nullptr;
    emit itemChanged();
    notifyFocus();
}

FocusNode* FocusNode::parentNode() const
{
    if (!m_item)
        return nullptr;
    const FocusManager* m = FocusManager::instance();
    for (QQuickItem* p = m_item->parentItem(); p; p = p->parentItem())
        if (FocusNode* n = m->boundNode(p); n && n != this)
            return n;
    return nullptr;
}

bool FocusNode::isAttached() const
{
    // Qt reports effective values here, so a hidden or disabled ancestor also detaches the node.
    return m_item && m_item->window() && m_item->isVisible() && m_item->isEnabled();
}

bool FocusNode::isAncestorOf(const FocusNode* other) const
{
    if (!other || !m_item || !other->m_item || other == this)
        return false;
    return m_item->isAncestorOf(other->m_item);
}

FocusNode* FocusNode::enclosingScope() const
{
    for (FocusNode* p = parentNode(); p; p = p->parentNode())
        if (p->isScope())
            return p;
    return nullptr;
}

bool FocusNode::canFocusNow() const
{
    if (!m_canRequestFocus)
        return false;
    // The walk starts at the parent: a node's own descendantsAreFocusable does not keep the node
    // itself from taking focus.
    for (const FocusNode* p = parentNode(); p; p = p->parentNode())
        if (!p->m_descendantsAreFocusable)
            return false;
    return true;
}

bool FocusNode::isTraversable() const
{
    if (m_skipTraversal)
        return false;
    for (const FocusNode* p = parentNode(); p; p = p->parentNode())
        if (!p->m_descendantsAreTraversable)
            return false;
    return true;
}

bool FocusNode::isRightToLeft() const
{
    return itemIsMirrored(m_item);
}

void FocusNode::addKeyHandler(QObject* owner, KeyHandler h)
{
    // The handler lives as long as its owner. A null owner looks the same as a destroyed one, so
    // such a handler is never called.
    m_handlers.push_back(Handler { QPointer<QObject>(owner), std::move(h) });
}

void FocusNode::removeKeyHandlers(QObject* owner)
{
    // Handlers whose owner is gone are swept out along the way.
    std::erase_if(
        m_handlers, [owner](const Handler& h) { return h.owner.data() == owner || h.owner.isNull(); });
}

KeyResult FocusNode::handleKey(QKeyEvent& e)
{
    const auto handlers = m_handlers; // a handler may change the list
    for (const Handler& h : handlers) {
        // Checked right before each call, since an earlier handler may have destroyed this owner.
        if (h.owner.isNull() || !h.fn)
            continue;
        const KeyResult r = h.fn(*this, e);
        if (r != KeyResult::Ignored)
            return r;
    }
    return KeyResult::Ignored;
}

} // namespace vexo
