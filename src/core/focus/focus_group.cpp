/*
 * Gives a subtree of items its own traversal policy by binding a node that carries the policy but
 * takes no focus. A policy lookup climbing from a focused node finds the nearest such group. The
 * root variant adds the outermost focus scope and sets up key mode handling once QML has finished
 * building it.
 */
#include "core/focus/focus_group.h"

#include "core/focus/focus_node.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"

namespace vexo {

FocusTraversalGroup::FocusTraversalGroup(QQuickItem* parent)
    : QQuickItem(parent)
    , m_node(new FocusNode(QStringLiteral("traversalGroup"), this))
    , m_ownPolicy(new RevealingTraversalPolicy(this))
    , m_policy(m_ownPolicy)
{
    m_node->setCanRequestFocus(false);
    m_node->setSkipTraversal(true);
    m_node->setGroupPolicy(m_ownPolicy);
    m_node->bindItem(this);
}

RevealingTraversalPolicy* FocusTraversalGroup::policy() const
{
    return m_policy ? m_policy.data() : m_ownPolicy;
}

void FocusTraversalGroup::setPolicy(RevealingTraversalPolicy* p)
{
    if (m_policy == p)
        return;
    m_policy = p;
    // Passes policy() rather than p, so setting null returns the group to its own policy.
    m_node->setGroupPolicy(policy());
    emit policyChanged();
}

FocusRoot::FocusRoot(QQuickItem* parent)
    : FocusTraversalGroup(parent)
{
    m_node->setLabel(QStringLiteral("focusRoot"));
    // The outermost scope, focused in its window: what it remembers is where
    // focus returns when the window is active again.
    setFlag(ItemIsFocusScope);
    setFocus(true);
}

void FocusRoot::componentComplete()
{
    // The base class completes first; the listener is then installed before the highlight is
    // forced.
    FocusTraversalGroup::componentComplete();
    RemoteNavigation::instance()->installKeyModeListener();
    RemoteNavigation::instance()->forceTraditionalHighlight();
}

} // namespace vexo
