#pragma once
#include <QKeyEvent>
#include <QtGlobal>

namespace vexo {

// Logical key ids of the published keyboard key table the interface follows.
// Qt key events are mapped onto them by logicalKeyOf().
enum class LogicalKey : quint64 {
    Unknown = 0,
    ArrowUp = 0x100000304ULL,
    ArrowDown = 0x100000301ULL,
    ArrowLeft = 0x100000302ULL,
    ArrowRight = 0x100000303ULL,
    Select = 0x10000050CULL,
    Enter = 0x10000000DULL,
    NumpadEnter = 0x20000020DULL,
    GameButtonA = 0x200000311ULL,
    Tab = 0x100000009ULL,
    ChannelUp = 0x100000D0BULL,
    ChannelDown = 0x100000D0AULL,
    MediaPlayPause = 0x100000A05ULL,
    Escape = 0x10000001BULL,
    GoBack = 0x100001005ULL,
    BrowserBack = 0x100000C01ULL,
    ContextMenu = 0x100000505ULL,
    Space = 0x00000020ULL,
};

// Maps a Qt key (and its modifiers) to the logical key. Key_Back stands for
// both go-back and browser back and maps to GoBack. Shift-tab arrives from Qt
// as Key_Backtab and maps to Tab. Game button A has no Qt key event in Qt 6.4
// (no gamepad module), so nothing maps to GameButtonA.
LogicalKey logicalKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
inline LogicalKey logicalKeyOf(const QKeyEvent& e)
{
    return logicalKeyOf(e.key(), e.modifiers());
}

// The twelve keys whose first event switches the key mode on.
bool isNavigationKey(LogicalKey k);
inline bool isNavigationKey(const QKeyEvent& e)
{
    return isNavigationKey(logicalKeyOf(e));
}

// Enter, numpad enter, space, select, game button A.
bool isActivateKey(const QKeyEvent& e);
// Escape, go back, browser back.
bool isEscapeOrBackKey(const QKeyEvent& e);

inline bool isKeyDown(const QKeyEvent& e)
{
    return e.type() == QEvent::KeyPress && !e.isAutoRepeat();
}
inline bool isKeyDownOrRepeat(const QKeyEvent& e)
{
    return e.type() == QEvent::KeyPress;
}

} // namespace vexo
