#include "core/focus/focus_attached.h"

#include "core/focus/focus_manager.h"

#include <QTimer>

namespace vexo {

FocusAttached::FocusAttached(QObject* parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem*>(parent))
{
}

FocusAttached::~FocusAttached()
{
    if (m_node && m_item)
        m_node->unbindItem(m_item);
    delete m_own;
}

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
    if (m_scope)
        m_node->setScope(*m_scope);
    if (m_autofocus)
        m_node->setAutofocus(*m_autofocus);
    if (m_node->autofocus())
        scheduleAutofocus();
}

void FocusAttached::setLabel(const QString& v)
{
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

void FocusAttached::setScope(bool v)
{
    m_scope = v;
    node()->setScope(v);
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
    if (m_autofocusQueued)
        return;
    m_autofocusQueued = true;
    // After the item has joined its window and been laid out.
    QTimer::singleShot(0, this, [this] {
        m_autofocusQueued = false;
        if (m_node && m_node->autofocus())
            applyAutofocus(m_node);
    });
}

void applyAutofocus(FocusNode* node)
{
    if (!node || !node->isAttached() || !node->canFocusNow())
        return;
    FocusNode* primary = FocusManager::instance()->primaryFocus();
    FocusNode* scope = node->enclosingScope();
    if (!scope) {
        if (!primary)
            node->requestFocus();
        return;
    }
    if (!primary || primary == scope)
        node->requestFocus();
    else if (!scope->hasFocus() && !scope->focusedChild())
        scope->setFocusedChild(node);
}

} // namespace vexo
