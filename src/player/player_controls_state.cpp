/*
 * Turns arrow keys, pointer input and two single-shot timers into focus moves, visibility changes
 * and seek requests for the player's controls. Playback values come in through setInputs, and
 * seeks leave only as seekRequested. Key steps on the seek bar gather in one pending target, which
 * the debounce timer, an activate key or the loss of the bar's focus commits. Each seek request
 * also wakes the controls, which restarts the hide countdown. Focus moves that follow a change of
 * visibility go through later, whose guard drops them once dispose has run.
 */
#include "player/player_controls_state.h"

#include "core/focus/focus_manager.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"
#include "player/player_keys.h"
#include "player/player_progress.h"

#include <algorithm>
#include <cmath>

namespace vexo {

QString formatOverlayTime(qint64 microseconds)
{
    // Integer division drops the started second: 59,999,999 µs shows as 59 seconds.
    return formatResumeTime(microseconds / 1000000);
}

PlayerControlsOverlayState::PlayerControlsOverlayState(PlayerTimings timings, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_timings(timings)
    , m_hooks(std::move(hooks))
{
    // The nodes are children of this object but held as QPointers, so the null checks before use
    // also cover a node destroyed early.
    m_scope = new FocusNode(QStringLiteral("playerControlsScope"), this);
    m_topFirst = new FocusNode(QStringLiteral("overlayTopFirst"), this);
    m_bottomFirst = new FocusNode(QStringLiteral("overlayBottomFirst"), this);
    m_seekBar = new FocusNode(QStringLiteral("overlaySeekBar"), this);
    m_centre = new FocusNode(QStringLiteral("overlayCentrePlay"), this);
    m_topRow = new FocusNode(QStringLiteral("overlayTopRow"), this);
    m_bottomRow = new FocusNode(QStringLiteral("overlayBottomRow"), this);
    // The row nodes only group their controls: they take no focus themselves, and handleKey asks
    // them whether focus lies somewhere in the row.
    for (FocusNode* row : { m_topRow.data(), m_bottomRow.data() }) {
        row->setCanRequestFocus(false);
        row->setSkipTraversal(true);
    }
    m_scope->setKeyHandler([this](FocusNode&, QKeyEvent& e) { return handleKey(e); });

    m_hideTimer.setSingleShot(true);
    m_debounceTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &PlayerControlsOverlayState::hideCheck);
    connect(&m_debounceTimer, &QTimer::timeout, this, &PlayerControlsOverlayState::commitPendingSeek);

    RemoteNavigation* nav = RemoteNavigation::instance();
    m_keyNavigation = nav->isKeyNavigationActive();
    connect(nav, &RemoteNavigation::keyNavigationActiveChanged, this, [this, nav]() {
        const bool active = nav->isKeyNavigationActive();
        if (active != m_keyNavigation) {
            m_keyNavigation = active;
            emit changed();
        }
    });
    nav->installKeyModeListener();
    // The overlay starts visible, so the countdown starts here; until playback is reported,
    // hideCheck only rearms it.
    restartHideTimer();
}

PlayerControlsOverlayState::~PlayerControlsOverlayState()
{
    dispose();
}

// Runs once; the destructor's call after an explicit dispose returns at the flag. A pending seek
// is dropped here, not sent.
void PlayerControlsOverlayState::dispose()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_hideTimer.stop();
    m_debounceTimer.stop();
    m_pendingSeekUs.reset();
    disconnect(RemoteNavigation::instance(), nullptr, this, nullptr);
}

void PlayerControlsOverlayState::later(std::function<void()> fn)
{
    // The hook may keep the closure longer than this object lives, so the pointer is tested before
    // m_shown is read.
    QPointer<PlayerControlsOverlayState> self(this);
    auto guarded = [self, fn = std::move(fn)]() {
        if (self && self->m_shown)
            fn();
    };
    if (m_hooks.afterNextFrame)
        m_hooks.afterNextFrame(std::move(guarded));
    else
        QTimer::singleShot(0, this, std::move(guarded));
}

void PlayerControlsOverlayState::setInputs(
    bool playing, qint64 positionUs, qint64 durationUs, bool vod, bool suspended, bool dialogOver)
{
    // Taken before the fields are overwritten, because hasSeekBar computes its answer from m_vod
    // and m_durationUs.
    const bool hadSeekBar = hasSeekBar();
    const bool playingChanged = playing != m_playing;
    const bool differs = playingChanged || positionUs != m_positionUs || durationUs != m_durationUs
        || vod != m_vod || suspended != m_suspended || dialogOver != m_dialogOver;
    m_playing = playing;
    m_positionUs = positionUs;
    m_durationUs = durationUs;
    m_vod = vod;
    m_suspended = suspended;
    m_dialogOver = dialogOver;
    // A pause brings the controls back, and a resume grants a full hide delay. The signal for
    // either follows at the end, once all values are stored.
    if (playingChanged) {
        if (!playing)
            m_visible = true;
        restartHideTimer();
    }
    // The focused seek bar may have just disappeared. After the next frame, focus goes to the
    // bottom row unless some control inside the scope holds it.
    if (hadSeekBar && !hasSeekBar() && m_scope && m_scope->hasFocus()) {
        later([this]() {
            if (m_visible && !focusStrictlyInside() && m_bottomFirst)
                focusAndReveal(m_bottomFirst);
        });
    }
    if (differs)
        emit changed();
}

// A pending key seek wins over a drag, and a drag over the real position. At 30 s of 120 s this
// gives 0.25; with a pending target of 60 s it gives 0.5.
double PlayerControlsOverlayState::displayFraction() const
{
    if (m_pendingSeekUs && m_durationUs > 0)
        return std::clamp(double(*m_pendingSeekUs) / double(m_durationUs), 0.0, 1.0);
    if (m_dragging)
        return m_dragFraction;
    // Also keeps a zero duration out of the division below.
    if (m_durationUs < 1000)
        return 0;
    return std::clamp(double(m_positionUs) / double(m_durationUs), 0.0, 1.0);
}

double PlayerControlsOverlayState::bubbleFraction() const
{
    if (m_pendingSeekUs && m_durationUs > 0)
        return std::clamp(double(*m_pendingSeekUs) / double(m_durationUs), 0.0, 1.0);
    if (m_dragging)
        return m_dragFraction;
    return m_hoverFraction;
}

QString PlayerControlsOverlayState::bubbleText() const
{
    // The duration is cut to whole seconds first: the middle of 125.9 s is 0.5 × 125 = 62.5,
    // rounded to 63 and shown as 01:03.
    const qint64 seconds = std::llround(bubbleFraction() * double(m_durationUs / 1000000));
    return formatResumeTime(seconds);
}

bool PlayerControlsOverlayState::focusStrictlyInside() const
{
    if (!m_scope)
        return false;
    FocusNode* primary
        = FocusManager::instance()->primaryFocus(m_scope->item() ? m_scope->item()->window() : nullptr);
    // Focus on the scope node itself does not count, only focus on a node below it.
    return primary && primary != m_scope && m_scope->isAncestorOf(primary);
}

void PlayerControlsOverlayState::restartHideTimer()
{
    // Stopping comes first, so a call while hidden, dragging or disposed cancels a running
    // countdown.
    m_hideTimer.stop();
    if (m_shown && m_visible && !m_dragging)
        m_hideTimer.start(m_timings.controlsHide);
}

void PlayerControlsOverlayState::wakeControls()
{
    if (!m_shown)
        return;
    if (!m_visible) {
        m_visible = true;
        emit changed();
    }
    restartHideTimer();
}

void PlayerControlsOverlayState::showControls(bool focusTopRow)
{
    if (!m_shown)
        return;
    if (!m_visible) {
        m_visible = true;
        emit changed();
    }
    restartHideTimer();
    // Waits a frame so that the view can react to the change of visibility before a control is
    // focused.
    later([this, focusTopRow]() {
        FocusNode* target = focusTopRow ? m_topFirst : m_bottomFirst;
        if (target)
            focusAndReveal(target);
    });
}

void PlayerControlsOverlayState::returnFocusToVideo()
{
    // Focus that lies outside the controls is left where it is.
    if (!m_scope || !m_scope->hasFocus())
        return;
    if (m_hooks.focusVideo && m_hooks.focusVideo())
        return;
    // Without a hook, or when it refuses, focus is released from the control first and then from
    // the scope.
    if (FocusNode* primary = FocusManager::instance()->primaryFocus())
        if (m_scope->isAncestorOf(primary))
            primary->unfocus();
    m_scope->unfocus();
}

void PlayerControlsOverlayState::hideControlsNow()
{
    // An explicit hide forgets the control, so restoreControlsFocus returns false afterwards; the
    // hide by timer remembers it.
    m_savedFocus = nullptr;
    returnFocusToVideo();
    // Stopped after the focus move, since a focus report through scopeFocusChanged can restart the
    // timer.
    m_hideTimer.stop();
    if (m_shown && m_visible) {
        m_visible = false;
        emit changed();
    }
}

bool PlayerControlsOverlayState::restoreControlsFocus()
{
    // The saved control is used up by this call, even when it returns false. True means that the
    // controls show again and the focus move is scheduled, not yet done.
    QPointer<FocusNode> saved = std::exchange(m_savedFocus, nullptr);
    if (!m_shown || m_visible || !saved || !m_scope || !m_scope->isAncestorOf(saved))
        return false;
    m_visible = true;
    emit changed();
    restartHideTimer();
    later([this, saved]() {
        if (m_visible && saved)
            focusAndReveal(saved);
    });
    return true;
}

void PlayerControlsOverlayState::hideCheck()
{
    if (!m_shown)
        return;
    // The timer is single-shot, so it must be rearmed here, or the overlay would not be checked
    // again once the pause, dialog or suspension ends.
    if (m_suspended || m_dialogOver || !m_playing) {
        restartHideTimer();
        return;
    }
    m_savedFocus = nullptr;
    // The control must be read before returnFocusToVideo takes the focus away from it.
    if (focusStrictlyInside())
        m_savedFocus
            = FocusManager::instance()->primaryFocus(m_scope->item() ? m_scope->item()->window() : nullptr);
    returnFocusToVideo();
    m_visible = false;
    emit changed();
}

void PlayerControlsOverlayState::jumpBy(int seconds)
{
    if (m_durationUs <= 0)
        return;
    // Widened before multiplying, as an int would overflow beyond 2147 seconds. The target stays
    // within the media: −10 at 4 s asks for 0.
    const qint64 target = std::clamp<qint64>(m_positionUs + qint64(seconds) * 1000000, 0, m_durationUs);
    emit seekRequested(target);
    wakeControls();
}

void PlayerControlsOverlayState::stepPendingSeek(int seconds)
{
    if (m_durationUs <= 0)
        return;
    // Steps add up on the pending target: from 100 s, three steps of 10 give 110, 120 and 130.
    // Each one restarts the debounce, so a quick series ends in a single seek to 130.
    const qint64 base = m_pendingSeekUs.value_or(m_positionUs);
    m_pendingSeekUs = std::clamp<qint64>(base + qint64(seconds) * 1000000, 0, m_durationUs);
    emit changed();
    wakeControls();
    m_debounceTimer.start(m_timings.seekDebounce);
}

void PlayerControlsOverlayState::commitPendingSeek()
{
    m_debounceTimer.stop();
    if (!m_pendingSeekUs)
        return;
    // Cleared before the signals go out, so a nested call from a listener finds nothing to commit
    // and the seek is sent once.
    const qint64 target = *std::exchange(m_pendingSeekUs, std::nullopt);
    emit changed();
    emit seekRequested(target);
    wakeControls();
}

void PlayerControlsOverlayState::pressAt(double fraction)
{
    if (m_durationUs <= 0)
        return;
    const double f = std::clamp(fraction, 0.0, 1.0);
    // The target is rounded to whole milliseconds and then turned back into microseconds.
    emit seekRequested(std::llround(f * double(m_durationUs / 1000)) * 1000);
    wakeControls();
}

void PlayerControlsOverlayState::startDrag()
{
    m_dragging = true;
    // The drag starts at the playing position, since moveDrag adds relative distances to it.
    m_dragFraction
        = m_durationUs > 0 ? std::clamp(double(m_positionUs) / double(m_durationUs), 0.0, 1.0) : 0.0;
    emit changed();
}

void PlayerControlsOverlayState::moveDrag(double deltaFraction)
{
    if (!m_dragging)
        return;
    m_dragFraction = std::clamp(m_dragFraction + deltaFraction, 0.0, 1.0);
    emit changed();
}

void PlayerControlsOverlayState::endDrag()
{
    if (!m_dragging)
        return;
    emit seekRequested(std::llround(m_dragFraction * double(m_durationUs / 1000)) * 1000);
    // Must be cleared before wakeControls, because restartHideTimer does not start the countdown
    // during a drag.
    m_dragging = false;
    emit changed();
    wakeControls();
}

void PlayerControlsOverlayState::setHover(bool hovering, double fraction)
{
    m_hovering = hovering;
    m_hoverFraction = std::clamp(fraction, 0.0, 1.0);
    emit changed();
}

void PlayerControlsOverlayState::scopeFocusChanged()
{
    const bool has = m_scope && m_scope->hasFocus();
    if (has != m_scopeHasFocus) {
        m_scopeHasFocus = has;
        if (has && !m_visible) {
            m_visible = true;
            emit changed();
        }
        restartHideTimer();
    }
    // Sent on every report, as focus can pass between the scope node and a control without
    // changing hasFocus.
    emit focusInsideChanged(focusStrictlyInside());
}

void PlayerControlsOverlayState::setSeekBarFocused(bool focused)
{
    if (focused == m_seekBarFocused)
        return;
    m_seekBarFocused = focused;
    emit changed();
    // Leaving the bar sends the pending target at once instead of waiting for the debounce.
    if (!focused && m_pendingSeekUs)
        commitPendingSeek();
}

void PlayerControlsOverlayState::moveTo(FocusNode* node)
{
    wakeControls();
    if (node)
        focusAndReveal(node);
}

// Returns false only when no control of the row has focus. At either end the key still counts as
// used and focus stays: with three controls, Right on index 2 gives target 3, which is out of
// range.
bool PlayerControlsOverlayState::moveAlongRow(FocusNode* row, int direction)
{
    if (!row)
        return false;
    QList<FocusNode*> controls;
    for (FocusNode* n : FocusManager::instance()->nodes()) {
        if (n != row && row->isAncestorOf(n) && n->isAttached() && n->canFocusNow() && !n->isScope()
            && n->canRequestFocus())
            controls.append(n);
    }
    // Left and Right follow the positions on screen, not the order in which the nodes are listed.
    std::stable_sort(controls.begin(), controls.end(),
        [](FocusNode* a, FocusNode* b) { return a->sceneRect().center().x() < b->sceneRect().center().x(); });
    qsizetype at = -1;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (controls[i]->hasFocus())
            at = i;
    }
    if (at < 0)
        return false;
    const qsizetype target = at + direction;
    wakeControls();
    if (target >= 0 && target < controls.size())
        focusAndReveal(controls[target]);
    return true;
}

KeyResult PlayerControlsOverlayState::handleKey(QKeyEvent& e)
{
    if (!m_shown || e.type() != QEvent::KeyPress)
        return KeyResult::Ignored;
    const int key = e.key();
    const bool onSeekBar = m_seekBar && m_seekBar->hasFocus();
    // The seek bar comes first because it alone handles activate keys here; elsewhere they are
    // ignored, which leaves them to the focused control.
    if (onSeekBar) {
        switch (key) {
        case Qt::Key_Up:
            moveTo(m_centre);
            return KeyResult::Handled;
        case Qt::Key_Down:
            moveTo(m_bottomFirst);
            return KeyResult::Handled;
        case Qt::Key_Left:
            stepPendingSeek(-10);
            return KeyResult::Handled;
        case Qt::Key_Right:
            stepPendingSeek(10);
            return KeyResult::Handled;
        default:
            break;
        }
        if (isActivateKey(key)) {
            // With a target pending, activation confirms the seek; otherwise it toggles playback.
            if (m_pendingSeekUs) {
                commitPendingSeek();
            } else {
                emit playPauseRequested();
                wakeControls();
            }
            return KeyResult::Handled;
        }
        return KeyResult::Ignored;
    }
    if (!isArrowKey(key))
        return KeyResult::Ignored;
    if (m_centre && m_centre->hasFocus()) {
        switch (key) {
        case Qt::Key_Up:
            moveTo(m_topFirst);
            break;
        case Qt::Key_Down:
            // Without a seek bar (no VOD or no known duration), Down skips straight to the bottom
            // row; Up from the bottom row skips it likewise.
            moveTo(hasSeekBar() ? m_seekBar : m_bottomFirst);
            break;
        default:
            // Left and Right have no neighbour here, so they are consumed and only keep the
            // controls awake.
            wakeControls();
            break;
        }
        return KeyResult::Handled;
    }
    if (m_topRow && m_topRow->hasFocus()) {
        // Nothing lies above the top row, so the key is passed on; Down in the bottom row does the
        // same.
        if (key == Qt::Key_Up)
            return KeyResult::Ignored;
        if (key == Qt::Key_Down) {
            moveTo(m_centre);
            return KeyResult::Handled;
        }
        return moveAlongRow(m_topRow, key == Qt::Key_Right ? 1 : -1) ? KeyResult::Handled
                                                                     : KeyResult::Ignored;
    }
    if (m_bottomRow && m_bottomRow->hasFocus()) {
        if (key == Qt::Key_Down)
            return KeyResult::Ignored;
        if (key == Qt::Key_Up) {
            moveTo(hasSeekBar() ? m_seekBar : m_centre);
            return KeyResult::Handled;
        }
        return moveAlongRow(m_bottomRow, key == Qt::Key_Right ? 1 : -1) ? KeyResult::Handled
                                                                        : KeyResult::Ignored;
    }
    return KeyResult::Ignored;
}

} // namespace vexo
