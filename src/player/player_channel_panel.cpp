/*
 * Decides what a tap on a channel row does and keeps keyboard focus inside the drawer while the
 * channel changes. Taps pass through handleRowTap, which feeds the times of the last selection and
 * the last index change to decideRowTap and then runs the matching hook. After an index change, a
 * deferred check restores focus if it was lost. Once dispose has cleared m_shown, taps, focus
 * requests and pending checks do nothing.
 */
#include "player/player_channel_panel.h"

#include "core/focus/focus_manager.h"
#include "core/focus/traversal_policy.h"
#include "player/player_keys.h"

#include <QQuickItem>
#include <QTimer>
#include <algorithm>

namespace vexo {

// With a 300 ms window and row 4 current, tapping row 7 selects it; a second tap 200 ms later is
// ignored. If the index became 7 at 100 ms, a tap at 350 ms is still ignored, and one at 450 ms
// closes the drawer.
DrawerRowAction decideRowTap(int currentIndex, std::optional<int> lastActivatedIndex, int activatedIndex,
    std::optional<std::chrono::microseconds> sinceIndexChange,
    std::optional<std::chrono::microseconds> sinceLastActivation, std::chrono::microseconds window)
{
    // Must come first: the current index may not have followed the selection yet, and the repeat
    // would then select the row again.
    if (lastActivatedIndex == activatedIndex && sinceLastActivation && *sinceLastActivation < window)
        return DrawerRowAction::ignore;
    if (activatedIndex != currentIndex)
        return DrawerRowAction::select;
    if (sinceIndexChange && *sinceIndexChange < window)
        return DrawerRowAction::ignore;
    return DrawerRowAction::close;
}

double channelPanelOpeningOffset(int anchorIndex, double maxOffset)
{
    const double offset = double(anchorIndex) * kChannelRowExtent - 120.0;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    return std::clamp(offset, 0.0, std::max(0.0, maxOffset));
}

PlayerChannelPanelState::PlayerChannelPanelState(
    int anchorIndex, std::chrono::milliseconds window, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_anchorIndex(anchorIndex)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    m_clock.start();
    m_currentRow = new FocusNode(QStringLiteral("drawerCurrentRow"), this);
    m_close = new FocusNode(QStringLiteral("drawerClose"), this);
    m_panel = new FocusNode(QStringLiteral("drawer"), this);
    m_panel->setCanRequestFocus(false);
    m_panel->setSkipTraversal(true);
    m_panel->setKeyHandler([this](FocusNode&, QKeyEvent& e) { return filterKey(e); });
}

PlayerChannelPanelState::~PlayerChannelPanelState()
{
    dispose();
}

void PlayerChannelPanelState::dispose()
{
    m_shown = false;
}

void PlayerChannelPanelState::handleRowTap(int index, FocusNode* rowNode)
{
    if (!m_shown)
        return;
    const qint64 now = m_clock.nsecsElapsed() / 1000;
    if (rowNode) {
        if (!rowNode->hasFocus())
            rowNode->requestFocus();
        // Recorded even if the tap is then ignored, because refocusPanel returns to this row
        // first.
        m_lastActivatedRow = rowNode;
    }
    auto since = [now](const std::optional<qint64>& at) -> std::optional<std::chrono::microseconds> {
        if (!at)
            return std::nullopt;
        return std::chrono::microseconds(now - *at);
    };
    // Without the hook, -1 matches no real row, so a tap can select but not close.
    const int current = m_hooks.currentIndex ? m_hooks.currentIndex() : -1;
    const DrawerRowAction decision = decideRowTap(current, m_lastActivatedIndex, index,
        since(m_lastIndexChangeUs), since(m_lastActivationUs), m_window);
    emit action(decision, index);
    switch (decision) {
    case DrawerRowAction::ignore:
        return;
    case DrawerRowAction::close:
        if (m_hooks.close)
            m_hooks.close();
        return;
    case DrawerRowAction::select:
        // Stored before the hook runs, so a tap arriving from within it already counts as a
        // repeat. Ignored taps leave the time alone, so the window runs from the accepted one.
        m_lastActivatedIndex = index;
        m_lastActivationUs = now;
        if (m_hooks.select)
            m_hooks.select(index);
        return;
    }
}

void PlayerChannelPanelState::focusCurrentRow()
{
    if (!m_shown)
        return;
    if (m_currentRow && m_currentRow->isAttached()) {
        focusAndReveal(m_currentRow);
        return;
    }
    if (m_close)
        m_close->requestFocus();
}

void PlayerChannelPanelState::refocusPanel()
{
    if (!m_shown)
        return;
    if (m_lastActivatedRow && m_lastActivatedRow->isAttached()) {
        m_lastActivatedRow->requestFocus();
        return;
    }
    focusCurrentRow();
}

void PlayerChannelPanelState::noteIndexChanged()
{
    if (!m_shown)
        return;
    m_lastIndexChangeUs = m_clock.nsecsElapsed() / 1000;
    // The hook may run the check after the panel is gone; the guarded pointer turns that into a
    // no-op.
    QPointer<PlayerChannelPanelState> self(this);
    auto check = [self]() {
        if (!self || !self->m_shown)
            return;
        QQuickItem* item = self->m_panel && self->m_panel->item() ? self->m_panel->item() : nullptr;
        FocusNode* primary = FocusManager::instance()->primaryFocus(item ? item->window() : nullptr);
        // A focused scope counts as lost focus, as no actual row or button holds it; focus on any
        // other node is left where it is.
        if (!primary || primary->isScope())
            self->refocusPanel();
    };
    if (m_hooks.afterNextFrame)
        m_hooks.afterNextFrame(std::move(check));
    else
        QTimer::singleShot(0, this, std::move(check));
}

KeyResult PlayerChannelPanelState::filterKey(QKeyEvent& e)
{
    // Holding the key down must not activate rows over and over; the first press and the release
    // pass through.
    if (e.type() == QEvent::KeyPress && e.isAutoRepeat() && isActivateKey(e.key()))
        return KeyResult::Handled;
    return KeyResult::Ignored;
}

} // namespace vexo

namespace vexo {

// The same rule as filterKey without the event type, so the two must change together.
bool PlayerChannelPanelState::swallowsKey(int key, bool autoRepeat) const
{
    return autoRepeat && isActivateKey(key);
}

} // namespace vexo
