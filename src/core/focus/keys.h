#pragma once
#include <QKeyEvent>
#include <QList>
#include <QtGlobal>

namespace vexo {

// Keys are matched as Qt::Key values. Qt has one key for go-back and browser
// back (Key_Back), delivers shift-tab as Key_Backtab and numpad enter as
// Key_Enter; game button A has no key event in Qt 6.4 (no gamepad module).

// The twelve keys whose first event switches the key mode on: the arrows,
// select, return, numpad enter, tab, shift-tab, channel up and down, and
// media play/pause.
const QList<Qt::Key>& navigationKeys();
bool isNavigationKey(int qtKey);
inline bool isNavigationKey(const QKeyEvent& e)
{
    return isNavigationKey(e.key());
}

// Return, numpad enter, space, select.
bool isActivateKey(int qtKey);
inline bool isActivateKey(const QKeyEvent& e)
{
    return isActivateKey(e.key());
}
// Escape, go back / browser back.
bool isEscapeOrBackKey(int qtKey);
inline bool isEscapeOrBackKey(const QKeyEvent& e)
{
    return isEscapeOrBackKey(e.key());
}

inline bool isKeyDown(const QKeyEvent& e)
{
    return e.type() == QEvent::KeyPress && !e.isAutoRepeat();
}
inline bool isKeyDownOrRepeat(const QKeyEvent& e)
{
    return e.type() == QEvent::KeyPress;
}

} // namespace vexo
