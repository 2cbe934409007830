/*
 * Binds a QML item to a focus node and carries the flags set on the item over to whichever node is
 * bound. Property reads and writes go through node(), which makes a node on first need, while
 * setNode swaps in one made elsewhere; both end in bind, which ties the item, forwards the node's
 * signals and applies the stored flags. Autofocus is put off to a later event-loop turn and ends
 * in applyAutofocus. A second attached type switches a view's own arrow keys off while it takes
 * part in traversal.
 */
#include "core/focus/focus_attached.h"

#include "core/focus/focus_manager.h"

#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqml.h>

namespace vexo {

FocusAttached::FocusAttached(QObject* parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem*>(parent))
{
}

FocusAttached::~FocusAttached()
{
    // Both are guarded pointers. When the item itself is being destroyed, m_item is already null
    // by the time this child object is deleted, so the unbind is skipped.
    if (m_node && m_item)
        m_node->unbindItem(m_item);
    delete m_own;
}

// Creates and binds an own node when none is bound, also after an external node has been
// destroyed. A mere property read can therefore emit nodeChanged and focusChanged through bind.
// hasFocus and hasPrimaryFocus do not come through here and create nothing.
FocusNode* FocusAttached::node()
{
    if (!m_node) {
        m_own = new FocusNode();
        bind(m_own);
    }
    return m_node;
}

void FocusAttached::setNode(FocusNode* n)
{
    if (m_node == n && n)
        return;
    if (!n) {
        if (m_node && m_node != m_own && m_item)
            m_node->unbindItem(m_item);
        m_node = nullptr;
        node();
        emit nodeChanged();
        return;
    }
    if (m_node && m_item)
        m_node->unbindItem(m_item);
    // The item's own node is of no use once another is bound. Deleting it also clears the guarded
    // m_node, so bind finds no old node to disconnect, and nulling m_own keeps the destructor from
    // deleting it twice.
    if (m_own && m_own != n) {
        delete m_own;
        m_own = nullptr;
    }
    bind(n);
}

void FocusAttached::bind(FocusNode* n)
{
    if (m_node)
        disconnect(m_node, nullptr, this, nullptr);
    m_node = n;
    if (m_item)
        n->bindItem(m_item);
    connect(n, &FocusNode::focusChanged, this, &FocusAttached::focusChanged);
    connect(n, &FocusNode::flagsChanged, this, &FocusAttached::nodeChanged);
    connect(n, &FocusNode::labelChanged, this, &FocusAttached::nodeChanged);
    applyFlags();
    emit nodeChanged();
    emit focusChanged();
}

// A flag that was never set through the attached properties is empty and leaves the node's value
// alone: a node that arrives with skipTraversal true keeps it unless the item set skipTraversal,
// even to false.
void FocusAttached::applyFlags()
{
    if (!m_node)
        return;
    if (m_label)
        m_node->setLabel(*m_label);
    if (m_canRequestFocus)
        m_node->setCanRequestFocus(*m_canRequestFocus);
    if (m_skipTraversal)
        m_node->setSkipTraversal(*m_skipTraversal);
    if (m_descendantsFocusable)
        m_node->setDescendantsAreFocusable(*m_descendantsFocusable);
    if (m_descendantsTraversable)
        m_node->setDescendantsAreTraversable(*m_descendantsTraversable);
    if (m_autofocus)
        m_node->setAutofocus(*m_autofocus);
    // Asks the node, not m_autofocus, so a node that came with autofocus already on is scheduled
    // as well.
    if (m_node->autofocus())
        scheduleAutofocus();
}

void FocusAttached::setLabel(const QString& v)
{
    // Stored before node() is called, since that call may create a node and apply the stored
    // flags. The stored value also reaches a node bound later. The other setters follow the same
    // order.
    m_label = v;
    node()->setLabel(v);
}

void FocusAttached::setCanRequestFocus(bool v)
{
    m_canRequestFocus = v;
    node()->setCanRequestFocus(v);
}

void FocusAttached::setSkipTraversal(bool v)
{
    m_skipTraversal = v;
    node()->setSkipTraversal(v);
}

void FocusAttached::setDescendantsAreFocusable(bool v)
{
    m_descendantsFocusable = v;
    node()->setDescendantsAreFocusable(v);
}

void FocusAttached::setDescendantsAreTraversable(bool v)
{
    m_descendantsTraversable = v;
    node()->setDescendantsAreTraversable(v);
}

void FocusAttached::setAutofocus(bool v)
{
    m_autofocus = v;
    node()->setAutofocus(v);
    if (v)
        scheduleAutofocus();
}

void FocusAttached::scheduleAutofocus()
{
    // setAutofocus can get here twice in one call, through bind and then directly; one timer
    // serves both.
    if (m_autofocusQueued)
        return;
    m_autofocusQueued = true;
    // After the item has joined its window and been laid out.
    QTimer::singleShot(0, this, [this] {
        m_autofocusQueued = false;
        // Looks at the node bound now, so a swap or a cleared autofocus since scheduling is
        // respected.
        if (m_node && m_node->autofocus())
            applyAutofocus(m_node);
    });
}

// ---------------------------------------------------------------- FocusViewAttached

FocusViewAttached::FocusViewAttached(QObject* parent)
    : QObject(parent)
{
}

void FocusViewAttached::setEnabled(bool v)
{
    if (m_enabled == v)
        return;
    m_enabled = v;
    if (QObject* view = parent(); view && view->inherits("QQuickItemView")) {
        if (v) {
            // Remembers the view's setting for when this is turned off: a view that had false
            // before gets false back, not true.
            m_viewKeyNavigation = view->property("keyNavigationEnabled").toBool();
            view->setProperty("keyNavigationEnabled", false);
        } else {
            view->setProperty("keyNavigationEnabled", m_viewKeyNavigation);
        }
    }
    emit enabledChanged();
}

bool FocusViewAttached::takesPart(const QQuickItem* view)
{
    // The false argument keeps the lookup from creating an attached object, so a view that never
    // used FocusView answers null and counts as not taking part.
    auto* a
        = qobject_cast<FocusViewAttached*>(qmlAttachedPropertiesObject<FocusViewAttachedType>(view, false));
    return a && a->isEnabled();
}

// ---------------------------------------------------------------- autofocus

namespace {

// Focus for `item` inside `scope` without moving the window's active focus:
// the item becomes the focus of each FocusScope on the way up to `scope`.
void focusWithin(QQuickItem* item, const QQuickItem* scope)
{
    // The walk stops below scope, because focusing scope itself could pull the window's active
    // focus along.
    item->setFocus(true, Qt::OtherFocusReason);
    for (QQuickItem* p = item->parentItem(); p && p != scope; p = p->parentItem())
        if (p->isFocusScope())
            p->setFocus(true, Qt::OtherFocusReason);
}

} // namespace

void applyAutofocus(FocusNode* node)
{
    if (!node || !node->isAttached() || !node->canFocusNow())
        return;
    FocusNode* primary = FocusManager::instance()->primaryFocus(node->item()->window());
    FocusNode* scope = node->enclosingScope();
    // Focus resting on the scope itself counts as nothing inside being focused, so the node may
    // still take it.
    if (!primary || primary == scope) {
        node->requestFocus();
        return;
    }
    // Focus is on another control: only become what the scope returns to,
    // when it remembers nothing yet.
    if (scope && !scope->hasFocus() && !scope->item()->scopedFocusItem())
        focusWithin(node->item(), scope->item());
}

} // namespace vexo
