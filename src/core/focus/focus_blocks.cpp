/*
 * Holds the key and focus behaviour behind the focusable QML blocks, plus their colour helpers. A
 * focusable state keeps a key handler on one node, its own or one given to it, and rebind moves
 * that handler, the signals and the item whenever node or target changes. Listener states instead
 * bind a node that cannot take focus around a child, and so see keys that the focused control
 * inside left unhandled. A handler's Ignored answer lets the key travel further up; Handled ends
 * its journey.
 */
#include "core/focus/focus_blocks.h"

#include "core/focus/focus_attached.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_timings.h"
#include "core/focus/keys.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QTimer>
#include <cmath>

namespace vexo {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest integer, halves away from zero: red 10 to 20 at t 0.25 is 12.5 and
    // gives 13. t is expected within 0..1, as it is not clamped here.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(
        mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

QColor withAlphaFactor(const QColor& c, double factor)
{
    QColor out = c;
    // The clamp keeps a factor above 1 or below 0 valid: alpha 200 times 2 gives 255, and 255
    // times 0.5 is 127.5, rounded to 128.
    out.setAlpha(std::clamp(int(std::lround(c.alpha() * factor)), 0, 255));
    return out;
}

double FocusLook::easeOut(double p) const
{
    // Built once and shared by later calls; progress outside 0..1 is held at the nearer end.
    static const QEasingCurve curve = easeOutCubicBezier();
    return curve.valueForProgress(std::clamp(p, 0.0, 1.0));
}

// ---------------------------------------------------------------- FocusableState

FocusableState::FocusableState(QObject* parent)
    : QObject(parent)
    , m_own(new FocusNode(this))
{
    rebind(nullptr);
}

FocusableState::~FocusableState()
{
    // An external node can outlive this object, and its key handler captures this, so the handler
    // must go. The own node is a child and still exists at this point.
    if (m_bound) {
        m_bound->removeKeyHandlers(this);
        if (m_target)
            m_bound->unbindItem(m_target);
    }
}

void FocusableState::setTarget(QQuickItem* t)
{
    if (m_target == t)
        return;
    if (m_bound && m_target)
        m_bound->unbindItem(m_target);
    m_target = t;
    // Passes the same node as old and new, so its handler and connections are removed before they
    // are added again and do not double up.
    rebind(m_bound);
}

void FocusableState::setFocusNode(FocusNode* n)
{
    if (m_external == n)
        return;
    // Must be read before m_external changes, since node() derives its answer from it. A null n
    // falls back to the own node.
    FocusNode* old = node();
    if (old && m_target)
        old->unbindItem(m_target);
    m_external = n;
    rebind(old);
}

void FocusableState::rebind(FocusNode* old)
{
    if (old) {
        old->removeKeyHandlers(this);
        disconnect(old, nullptr, this, nullptr);
    }
    FocusNode* n = node();
    // Remembers which node holds the handler, so the destructor and setTarget clean up the right
    // one.
    m_bound = n;
    n->addKeyHandler(this, [this](FocusNode& node, QKeyEvent& e) { return onKey(node, e); });
    connect(n, &FocusNode::focusChanged, this, &FocusableState::updateFocused);
    if (m_target)
        n->bindItem(m_target);
    // The value is unchanged, so no autofocusChanged is sent, but with autofocus on this queues an
    // attempt for the new node or target.
    setAutofocus(m_autofocus);
    updateFocused();
    emit nodeChanged();
}

void FocusableState::setAutofocus(bool v)
{
    const bool changed = m_autofocus != v;
    m_autofocus = v;
    if (v && m_target) {
        // The attempt belongs to the node current now and is dropped if that node dies first. It
        // waits one turn so that the item can join its window. Without a target nothing is queued;
        // rebind repeats the call once there is one.
        QPointer<FocusNode> n(node());
        QTimer::singleShot(0, this, [n] {
            if (n)
                applyAutofocus(n);
        });
    }
    if (changed)
        emit autofocusChanged();
}

void FocusableState::updateFocused()
{
    const bool f = focused();
    // The node may report a change that leaves hasFocus as it was, and rebind calls here
    // unconditionally; comparing with the last announced value keeps the signal to real changes.
    if (f == m_toldFocused)
        return;
    m_toldFocused = f;
    emit focusedChanged();
    onFocusChanged();
}

void FocusableState::press()
{
    node()->requestFocus();
}

// ---------------------------------------------------------------- FocusTileState

FocusTileState::FocusTileState(QObject* parent)
    : FocusableState(parent)
{
    RemoteNavigation::instance()->installKeyModeListener();
    // The glow has two inputs: focus changes reach updateGlow through onFocusChanged, key
    // navigation changes through this connection.
    connect(RemoteNavigation::instance(), &RemoteNavigation::keyNavigationActiveChanged, this,
        &FocusTileState::updateGlow);
}

void FocusTileState::updateGlow()
{
    const bool shown = focused() && RemoteNavigation::instance()->isKeyNavigationActive();
    if (shown == m_glowShown)
        return;
    m_glowShown = shown;
    emit glowShownChanged();
}

namespace {
// Whether QML code handles the signal (QObject::isSignalConnected is
// protected; a pointer to it taken through a derived class is allowed).
struct SignalPeek : QObject {
    static bool connected(const QObject* o, const QMetaMethod& m)
    {
        // The member pointer has type QObject::*, as QObject declares the function, so it can be
        // called on an object that is not a SignalPeek.
        bool (QObject::*fn)(const QMetaMethod&) const = &SignalPeek::isSignalConnected;
        return (o->*fn)(m);
    }
};
} // namespace

bool FocusTileState::longPress()
{
    QQuickItem* t = target();
    if (t) {
        // Answers false only when the target declares a longPress() signal that nobody handles.
        // Without a target, or with a target lacking that signal, longPressed is emitted and the
        // answer is true.
        const int idx = t->metaObject()->indexOfSignal("longPress()");
        if (idx >= 0 && !SignalPeek::connected(t, t->metaObject()->method(idx)))
            return false;
    }
    emit longPressed();
    return true;
}

KeyResult FocusTileState::onKey(FocusNode&, QKeyEvent& e)
{
    // Acts on the press alone; the matching release is answered Ignored and travels on to the
    // parents.
    if (e.type() == QEvent::KeyPress && isActivateKey(e)) {
        emit tapped();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

// ---------------------------------------------------------------- FocusGlowState

KeyResult FocusGlowState::onKey(FocusNode&, QKeyEvent& e)
{
    if (e.type() == QEvent::KeyPress && isActivateKey(e)) {
        emit activated();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

// ---------------------------------------------------------------- KeyListenerState

KeyListenerState::KeyListenerState(QObject* parent)
    : QObject(parent)
    , m_listener(new FocusNode(this))
{
    // The node must not become a stop for focus or traversal. It still gets keys, because delivery
    // climbs through the parent items and asks the node bound to each.
    m_listener->setCanRequestFocus(false);
    m_listener->setSkipTraversal(true);
    m_listener->addKeyHandler(this, [this](FocusNode&, QKeyEvent& e) { return onKey(e); });
}

KeyListenerState::~KeyListenerState()
{
    if (m_target)
        m_listener->unbindItem(m_target);
}

void KeyListenerState::setTarget(QQuickItem* t)
{
    if (m_target == t)
        return;
    if (m_target)
        m_listener->unbindItem(m_target);
    m_target = t;
    if (t)
        m_listener->bindItem(t);
    emit targetChanged();
}

void KeyListenerState::setRightToLeft(bool v)
{
    if (m_rtl == v)
        return;
    m_rtl = v;
    // rightToLeft shares targetChanged as its notify signal, so bindings on it update from here.
    emit targetChanged();
}

KeyResult UpDownFocusState::onKey(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress || (e.key() != Qt::Key_Up && e.key() != Qt::Key_Down))
        return KeyResult::Ignored;
    QQuickWindow* w = m_target ? m_target->window() : nullptr;
    // The move starts from the focused control inside the child, not from the listener node. When
    // the policy finds nowhere to go, Ignored lets an outer handler try.
    FocusNode* primary = w ? FocusManager::instance()->primaryFocus(w) : nullptr;
    if (!primary || !primary->isAttached())
        return KeyResult::Ignored;
    const auto d = e.key() == Qt::Key_Down ? TraversalDirection::Down : TraversalDirection::Up;
    return FocusManager::instance()->policyFor(primary)->inDirection(primary, d) ? KeyResult::Handled
                                                                                 : KeyResult::Ignored;
}

KeyNavTileState::KeyNavTileState(QObject* parent)
    : KeyListenerState(parent)
    , m_secondary(new FocusNode(QStringLiteral("secondaryAction"), this))
{
    // Ordinary traversal passes the secondary control by; the keys handled in onKey lead to it.
    m_secondary->setSkipTraversal(true);
}

void KeyNavTileState::setEndArrowEntersAction(bool v)
{
    if (m_endArrow == v)
        return;
    m_endArrow = v;
    emit changed();
}

KeyResult KeyNavTileState::onKey(QKeyEvent& e)
{
    if (!isKeyDown(e))
        return KeyResult::Ignored;
    // End and start follow the reading direction: right to left, the Left key enters the action
    // and the Right key leaves it.
    const int endKey = m_rtl ? Qt::Key_Left : Qt::Key_Right;
    const int startKey = m_rtl ? Qt::Key_Right : Qt::Key_Left;
    const bool secondaryFocused = m_secondary->hasFocus();
    if (e.key() == Qt::Key_Menu) {
        emit menuKey();
        return KeyResult::Handled;
    }
    if (e.key() == endKey && m_endArrow && !secondaryFocused) {
        // With no secondary control on screen the arrow stays unhandled, so it can still move
        // focus the normal way.
        if (!m_secondary->isAttached())
            return KeyResult::Ignored;
        focusAndReveal(m_secondary);
        return KeyResult::Handled;
    }
    if (e.key() == startKey && secondaryFocused) {
        const FocusNode* scope = m_secondary->enclosingScope();
        // Climbs from the secondary control to the nearest parent that traversal may stop at,
        // passing over the listener node itself, and ends before the enclosing scope. With no such
        // parent the arrow is left to others.
        for (FocusNode* p = m_secondary->parentNode(); p && p != scope; p = p->parentNode()) {
            if (p->isTraversable() && p->canFocusNow()) {
                focusAndReveal(p);
                return KeyResult::Handled;
            }
        }
        return KeyResult::Ignored;
    }
    // Shift+Tab, and Tab while the secondary control has focus, fall through to ordinary
    // traversal.
    if (e.key() == Qt::Key_Tab && !(e.modifiers() & Qt::ShiftModifier) && !secondaryFocused) {
        m_secondary->requestFocus();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

void RemoteTapTargetState::setValue(bool v)
{
    if (m_value == v)
        return;
    m_value = v;
    emit valueChanged();
}

KeyResult RemoteTapTargetState::onKey(QKeyEvent& e)
{
    if (e.key() != Qt::Key_Left && e.key() != Qt::Key_Right)
        return KeyResult::Ignored;
    if (e.type() != QEvent::KeyPress)
        return KeyResult::Ignored;
    if (e.isAutoRepeat())
        return KeyResult::Handled; // a held arrow neither toggles again nor leaves the row
    // Left to right, Right means on; mirrored, Left means on, since false != true gives true.
    const bool wanted = (e.key() == Qt::Key_Right) != m_rtl;
    // Only asks for the change; m_value moves when the owner calls setValue. An arrow towards the
    // current value asks for nothing, yet is still handled, so it does not leave the row.
    if (wanted != m_value)
        emit changeRequested(wanted);
    return KeyResult::Handled;
}

} // namespace vexo
