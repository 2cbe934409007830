/*
 * Passes a cancellation down linked tokens: the parent's signal runs the child's cancel(), which
 * emits in turn.
 */
#include "core/net/cancel_token.h"

namespace vexo::net {

CancelToken::CancelToken(QObject* parent)
    : QObject(parent)
{
}

void CancelToken::cancel(const QString& reason)
{
    if (m_cancelled)
        return;
    // Set before the emit, so tokens linked in a ring do not recurse endlessly.
    m_cancelled = true;
    m_reason = reason;
    emit cancelled(m_reason);
}

void CancelToken::linkTo(CancelToken* parent)
{
    // Dropped before the null check, so linkTo(nullptr) just unlinks.
    if (m_parentLink)
        disconnect(m_parentLink);
    m_parent = parent;
    if (!parent || parent == this)
        return;
    if (parent->isCancelled()) {
        cancel(parent->reason());
        return;
    }
    m_parentLink
        = connect(parent, &CancelToken::cancelled, this, [this](const QString& why) { cancel(why); });
}

} // namespace vexo::net
