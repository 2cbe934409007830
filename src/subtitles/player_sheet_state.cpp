/*
 * Puts a sheet over the player page, takes it down again and decides what its keys do. A key
 * enters at onKey, goes through the overridable handleSheetKey, and ends in dismiss for a back key
 * or in traverse for the rest. The page is held weakly and checked before use, since it may end
 * before the sheet does.
 */
#include "subtitles/player_sheet_state.h"

#include "core/focus/focus_manager.h"
#include "core/focus/keys.h"
#include "player/player_keys.h"

#include <QKeyEvent>

namespace vexo::subs {

PlayerSheetState::PlayerSheetState(PlayerScreenState* page)
    : QObject(page)
    , m_page(page)
    , m_sheetNode(new FocusNode(QStringLiteral("playerSheet"), this))
{
    m_sheetNode->setSkipTraversal(true);
    m_sheetNode->setKeyHandler([this](FocusNode&, QKeyEvent& e) { return onKey(e); });
    if (page)
        connect(page, &PlayerScreenState::stateChanged, this, &PlayerSheetState::changed);
}

PlayerSheetState::~PlayerSheetState()
{
    // A sheet deleted without dismiss still leaves the page, but closed is not emitted then.
    if (m_page)
        m_page->closeSheet(this);
}

void PlayerSheetState::show(const QUrl& view)
{
    if (!m_page || m_page->isDisposed())
        return;
    m_open = true;
    m_page->showSheet(this, view);
}

void PlayerSheetState::dismiss()
{
    if (!m_open)
        return;
    // Cleared before the page is told, so a nested dismiss stops at the check above and closed is
    // emitted once.
    m_open = false;
    if (m_page)
        m_page->closeSheet(this);
    emit closed();
}

FocusNode* PlayerSheetState::pageNode(const QString& label) const
{
    return m_page ? m_page->subtitleFocusNode(label) : nullptr;
}

KeyResult PlayerSheetState::onKey(QKeyEvent& e)
{
    const KeyResult r = handleSheetKey(e);
    // Nothing of the sheet reaches the player's own keys under it.
    return r == KeyResult::Ignored ? KeyResult::SkipRemaining : r;
}

KeyResult PlayerSheetState::handleSheetKey(QKeyEvent& e)
{
    if (isBackKey(e.key())) {
        if (isKeyDown(e))
            dismiss();
        return KeyResult::SkipRemaining;
    }
    return traverse(e);
}

KeyResult PlayerSheetState::traverse(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return KeyResult::SkipRemaining;
    FocusNode* primary = m_sheetNode->item()
        ? FocusManager::instance()->primaryFocus(m_sheetNode->item()->window())
        : nullptr;
    // Traversal runs when focus is inside the sheet; otherwise the key is swallowed without moving
    // anything on the page below.
    if (primary && m_sheetNode->isAncestorOf(primary))
        FocusManager::instance()->defaultKeyAction(primary, e);
    return KeyResult::SkipRemaining;
}

} // namespace vexo::subs
