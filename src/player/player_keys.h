#pragma once
// The key sets of the player (also used by the subtitle tools): back keys
// are Escape, Backspace and go back / browser back (one Qt key); activate
// keys are Return, numpad Enter, Select and Space (a game pad's A button has
// no Qt key); arrow keys are the four arrows.

#include <QKeyEvent>

namespace vexo {

inline bool isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Back;
}
inline bool isActivateKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select || key == Qt::Key_Space;
}
inline bool isArrowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}
// Key up, and the repeats of a held key (their releases included).
inline bool isRepeatOrRelease(const QKeyEvent& e)
{
    return e.type() != QEvent::KeyPress || e.isAutoRepeat();
}

} // namespace vexo
