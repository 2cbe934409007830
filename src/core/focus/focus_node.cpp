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
VEXO_FLAG_SETTER(setScope, m_scope)
VEXO_FLAG_SETTER(setAutofocus, m_autofocus)
#undef VEXO_FLAG_SETTER

bool FocusNode::hasFocus() const
{
    const FocusNode* p = FocusManager::instance()->primaryFocus();
    return p && (p == this || isAncestorOf(p));
}

bool FocusNode::hasPrimaryFocus() const
{
    return FocusManager::instance()->primaryFocus() == this;
}

void FocusNode::requestFocus()
{
    if (!isAttached())
        return;
    FocusNode* target = this;
    if (m_scope) {
        FocusNode* remembered = m_focusedChild;
        if (remembered && remembered != this && isAncestorOf(remembered) && remembered->isAttached()
            && remembered->canFocusNow()) {
            target = remembered;
        } else {
            FocusNode* autoNode = nullptr;
            for (FocusNode* n : FocusManager::instance()->nodes()) {
                if (n != this && n->autofocus() && isAncestorOf(n) && n->isAttached() && n->canFocusNow()) {
                    autoNode = n;
                    break;
                }
            }
            if (!autoNode)
                autoNode = FocusManager::instance()->policyFor(this)->firstInReadingOrder(this);
            if (autoNode)
                target = autoNode;
        }
    }
    if (target == this && !canFocusNow() && !m_scope)
        return;
    FocusManager::instance()->setPrimary(target);
    if (target->m_item && target->m_item->window() && !target->m_item->hasActiveFocus())
        target->m_item->forceActiveFocus(Qt::OtherFocusReason);
}

void FocusNode::unfocus()
{
    if (!hasFocus())
        return;
    FocusNode* scope = enclosingScope();
    FocusManager::instance()->setPrimary(scope);
    if (scope && scope->m_item)
        scope->m_item->forceActiveFocus(Qt::OtherFocusReason);
    else if (m_item)
        m_item->setFocus(false);
}

QRectF FocusNode::sceneRect() const
{
    if (m_item)
        return m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
    return m_rect;
}

void FocusNode::bindItem(QQuickItem* item)
{
    if (m_item == item)
        return;
    if (m_item)
        FocusManager::instance()->unbindItem(m_item, this);
    m_item = item;
    if (item)
        FocusManager::instance()->bindItem(item, this);
    emit itemChanged();
}

void FocusNode::unbindItem(QQuickItem* item)
{
    if (!item || m_item != item)
        return;
    FocusManager::instance()->unbindItem(item, this);
    m_item = nullptr;
    emit itemChanged();
}

FocusNode* FocusNode::parentNode() const
{
    if (m_item) {
        const FocusManager* m = FocusManager::instance();
        for (QQuickItem* p = m_item->parentItem(); p; p = p->parentItem()) {
            FocusNode* n = m->m_itemNodes.value(p, nullptr);
            if (n && n != this)
                return n;
        }
    }
    return m_explicitParent;
}

void FocusNode::setParentNode(FocusNode* p)
{
    if (m_explicitParent == p || p == this)
        return;
    m_explicitParent = p;
    emit parentNodeChanged();
}

bool FocusNode::isAttached() const
{
    if (m_item)
        return m_item->window() && m_item->isVisible() && m_item->isEnabled();
    return m_attached;
}

bool FocusNode::isAncestorOf(const FocusNode* other) const
{
    if (!other)
        return false;
    for (const FocusNode* p = other->parentNode(); p; p = p->parentNode())
        if (p == this)
            return true;
    return false;
}

FocusNode* FocusNode::enclosingScope() const
{
    for (FocusNode* p = parentNode(); p; p = p->parentNode())
        if (p->m_scope)
            return p;
    return nullptr;
}

bool FocusNode::canFocusNow() const
{
    if (!m_canRequestFocus)
        return false;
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
    m_handlers.push_back(Handler { QPointer<QObject>(owner), std::move(h) });
}

void FocusNode::removeKeyHandlers(QObject* owner)
{
    std::erase_if(
        m_handlers, [owner](const Handler& h) { return h.owner.data() == owner || h.owner.isNull(); });
}

KeyResult FocusNode::handleKey(QKeyEvent& e)
{
    const auto handlers = m_handlers; // a handler may change the list
    for (const Handler& h : handlers) {
        if (h.owner.isNull() || !h.fn)
            continue;
        const KeyResult r = h.fn(*this, e);
        if (r != KeyResult::Ignored)
            return r;
    }
    return KeyResult::Ignored;
}

} // namespace vexo
