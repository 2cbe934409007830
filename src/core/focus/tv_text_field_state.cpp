/*
 * Runs one text field from a pair of focus nodes: a nav node bound to the target item and an edit
 * node bound to the editor. Keys reach onNavKey through the handler that bindNav puts on the nav
 * node; it moves focus between the two nodes or consumes the key. The resulting focus changes come
 * back through onEditFocus and onNavFocus, which update the state flags, the keyboard and the
 * scroll position. The fields share one set of editing nodes and one pending flag, so a field that
 * loses focus can't hide the keyboard under another that is being edited.
 */
#include "core/focus/tv_text_field_state.h"

#include "core/focus/focus_attached.h"
#include "core/focus/focus_manager.h"
#include "core/focus/item_geometry.h"
#include "core/focus/keys.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/text_input_service.h"
#include "core/focus/traversal_policy.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

namespace vexo {

namespace {
// Holds raw pointers, so a node must leave the set before it dies: the destructor removes m_edit
// in its body, ahead of QObject deleting it as a child.
QSet<FocusNode*>& editingSet()
{
    static QSet<FocusNode*> s;
    return s;
}
// True from the moment a hide is queued until its lambda runs.
bool g_hidePending = false;
} // namespace

const QSet<FocusNode*>& TvTextFieldState::editingFields()
{
    return editingSet();
}

void TvTextFieldState::hideKeyboardIfIdle()
{
    if (editingSet().isEmpty())
        TextInputService::instance()->requestHide();
}

void TvTextFieldState::scheduleHideKeyboardIfIdle()
{
    if (g_hidePending)
        return;
    g_hidePending = true;
    // Queued because focus moves in two steps. When it goes from field A to field B, the set can
    // be empty between A's removal and B's insertion; by the time the lambda runs, B is in the set
    // and no hide is sent.
    QMetaObject::invokeMethod(
        TextInputService::instance(),
        [] {
            // Cleared before the check, so that a request raised during the hide can queue a new
            // one.
            g_hidePending = false;
            hideKeyboardIfIdle();
        },
        Qt::QueuedConnection);
}

TvTextFieldState::TvTextFieldState(QObject* parent)
    : QObject(parent)
    , m_edit(new FocusNode(QStringLiteral("tvEdit"), this))
{
    m_edit->setSkipTraversal(true);
    connect(m_edit, &FocusNode::focusChanged, this, &TvTextFieldState::onEditFocus);
    connect(
        TextInputService::instance(), &TextInputService::metricsChanged, this, &TvTextFieldState::onMetrics);
    // No old node to detach here. This creates the own nav node and sets m_boundNav, which the
    // setters rely on.
    bindNav(nullptr);
}

TvTextFieldState::~TvTextFieldState()
{
    // A field that goes away while editing must not leave the keyboard up:
    // hide it unless another field takes over in the same turn.
    if (editingSet().remove(m_edit))
        scheduleHideKeyboardIfIdle();
    // An external nav node can outlive this field, so the handler that captures this and the item
    // binding have to come off it. The pointer is null if that node went first.
    if (m_boundNav) {
        m_boundNav->removeKeyHandlers(this);
        if (m_target)
            m_boundNav->unbindItem(m_target);
    }
    if (m_editor)
        m_edit->unbindItem(m_editor);
}

// The own node is kept while an external one stands in, so clearing navFocusNode returns to the
// same object.
FocusNode* TvTextFieldState::navNode()
{
    if (m_externalNav)
        return m_externalNav;
    if (!m_ownNav)
        m_ownNav = new FocusNode(QStringLiteral("tvNav"), this);
    return m_ownNav;
}

// Moves the key handler, the focus connection and the item binding from old to whatever navNode()
// returns now. The caller therefore changes m_externalNav first and passes the node that was
// current before.
void TvTextFieldState::bindNav(FocusNode* old)
{
    if (old) {
        old->removeKeyHandlers(this);
        disconnect(old, nullptr, this, nullptr);
        if (m_target)
            old->unbindItem(m_target);
    }
    FocusNode* n = navNode();
    m_boundNav = n;
    n->addKeyHandler(this, [this](FocusNode&, QKeyEvent& e) { return onNavKey(e); });
    connect(n, &FocusNode::focusChanged, this, &TvTextFieldState::onNavFocus);
    if (m_target)
        n->bindItem(m_target);
    n->setAutofocus(m_autofocus);
    // The new node may already have focus, or lack the focus the old one had, and emits no signal
    // for that; the direct call brings m_navFocused in line.
    onNavFocus();
    emit nodesChanged();
}

void TvTextFieldState::setTarget(QQuickItem* t)
{
    if (m_target == t)
        return;
    if (m_target && m_boundNav)
        m_boundNav->unbindItem(m_target);
    m_target = t;
    if (t && m_boundNav)
        m_boundNav->bindItem(t);
    // Looks redundant, but setAutofocus queues an attempt only when there is a target. If
    // autofocus was set first, this call makes that attempt.
    setAutofocus(m_autofocus);
    emit nodesChanged();
}

void TvTextFieldState::setEditor(QQuickItem* e)
{
    if (m_editor == e)
        return;
    if (m_editor)
        m_edit->unbindItem(m_editor);
    m_editor = e;
    if (e)
        m_edit->bindItem(e);
    emit nodesChanged();
}

void TvTextFieldState::setNavFocusNode(FocusNode* n)
{
    if (m_externalNav == n)
        return;
    // Read before the assignment, because navNode() depends on m_externalNav.
    FocusNode* old = navNode();
    m_externalNav = n;
    if (old != navNode())
        bindNav(old);
}

void TvTextFieldState::setAutofocus(bool v)
{
    m_autofocus = v;
    FocusNode* n = navNode();
    n->setAutofocus(v);
    if (v && m_target) {
        // The node can be destroyed before the timer fires, hence the guarded pointer; the timer
        // itself is dropped if this field goes away.
        QPointer<FocusNode> p(n);
        QTimer::singleShot(0, this, [p] {
            if (p)
                applyAutofocus(p);
        });
    }
    emit nodesChanged();
}

void TvTextFieldState::startEditing()
{
    m_edit->requestFocus();
}

void TvTextFieldState::submit(const QString& text)
{
    emit submitted(text);
    // The same enter key goes on to the field as a whole, which must not
    // start editing again.
    m_swallowActivate = true;
    // Limits the flag to this turn of the event loop. If the enter key never reaches onNavKey, the
    // next real press still starts editing.
    QTimer::singleShot(0, this, [this] { m_swallowActivate = false; });
    navNode()->requestFocus();
}

KeyResult TvTextFieldState::onNavKey(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return KeyResult::Ignored;
    // Has to come before the startEditing branch: submit has already requested focus for the nav
    // node, so that branch could match the same press.
    if (isActivateKey(e) && m_swallowActivate) {
        m_swallowActivate = false;
        return KeyResult::Handled;
    }
    // A held activate or back key acts only once. Repeated left and right stay consumed while
    // editing, so holding the key at the end of the text doesn't move focus out of the field.
    if (e.isAutoRepeat())
        return (e.key() == Qt::Key_Left || e.key() == Qt::Key_Right) && m_edit->hasPrimaryFocus()
            ? KeyResult::Handled
            : KeyResult::Ignored;
    if (isActivateKey(e) && navNode()->hasPrimaryFocus()) {
        startEditing();
        return KeyResult::Handled;
    }
    // The editor leaves left and right alone at the ends of its text; while
    // editing they still only move the text cursor.
    if ((e.key() == Qt::Key_Left || e.key() == Qt::Key_Right) && m_edit->hasPrimaryFocus())
        return KeyResult::Handled;
    if (isEscapeOrBackKey(e) && m_edit->hasPrimaryFocus()) {
        navNode()->requestFocus();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

void TvTextFieldState::onEditFocus()
{
    const bool now = m_edit->hasFocus();
    // focusChanged may arrive without a change in hasFocus; m_wasEditing lets only real
    // transitions touch the set and the keyboard.
    if (now == m_wasEditing)
        return;
    m_wasEditing = now;
    if (now) {
        editingSet().insert(m_edit);
        TextInputService::instance()->requestShow();
        runAfterFrame(m_target, this, [this] { keepAboveKeyboard(); });
    } else if (editingSet().remove(m_edit)) {
        scheduleHideKeyboardIfIdle();
    }
    emit stateChanged();
}

void TvTextFieldState::onNavFocus()
{
    FocusNode* n = navNode();
    const bool f = n->hasFocus();
    if (f != m_navFocused) {
        m_navFocused = f;
        emit stateChanged();
    }
    if (n->hasPrimaryFocus())
        scheduleHideKeyboardIfIdle();
}

// The keyboard may grow or appear after editing began, so an editing field scrolls again. A field
// whose nav node has primary focus while the keyboard still covers part of the window asks again
// for it to be hidden, unless some field is editing.
void TvTextFieldState::onMetrics()
{
    if (m_edit->hasPrimaryFocus()) {
        runAfterFrame(m_target, this, [this] { keepAboveKeyboard(); });
        return;
    }
    if (m_target && m_target->window() && navNode()->hasPrimaryFocus()
        && TextInputService::instance()->bottomInset(m_target->window()) > 0)
        hideKeyboardIfIdle();
}

void TvTextFieldState::keepAboveKeyboard()
{
    if (!m_target || !m_edit->hasPrimaryFocus())
        return;
    QQuickWindow* w = m_target->window();
    QQuickItem* flick = enclosingFlickable(m_target);
    if (!w || !flick || m_target->height() <= 0 || w->devicePixelRatio() <= 0)
        return;
    const double inset = TextInputService::instance()->bottomInset(w);
    if (inset <= 0)
        return;
    const double keyboardTop = w->height() - inset;
    const QRectF field = m_target->mapRectToScene(QRectF(0, 0, m_target->width(), m_target->height()));
    // Scene pixels per field pixel. The height was checked above to be positive, so the division
    // is defined.
    const double scale = field.height() / m_target->height();
    if (scale <= 0)
        return;
    // Measured in scene pixels. With a window height of 1080 and an inset of 400 the keyboard top
    // is 680; a field at scale 2 with its bottom at 700 overlaps by 700 + 32 - 680 = 52.
    const double overlap = field.bottom() + kKeyboardMargin * scale - keyboardTop;
    if (overlap <= 0)
        return;
    const ScrollExtent e = flickableExtent(flick, Qt::Vertical);
    // The scroll position is in unscaled units, so the 52 above becomes a move of 26, held within
    // the flickable's range.
    const double target = std::clamp(e.position + overlap / scale, e.min, e.max);
    // Skips moves under one unit, which also covers a flickable already at the end of its range.
    if (std::abs(target - e.position) < 1.0)
        return;
    animateScroll(flick, Qt::Vertical, target, RemoteNavigation::instance()->timings().keyboardScrollMs,
        easeOutCubicBezier());
}

} // namespace vexo
