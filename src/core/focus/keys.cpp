/*
 * Classifies keys by Qt key code alone, without regard to modifiers or to press and release, and
 * builds the easing curve that reveal scrolls use by default.
 */
#include "core/focus/keys.h"

#include "core/focus/focus_timings.h"

namespace vexo {

QEasingCurve easeOutCubicBezier()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The start (0, 0) is implied, and the last of the three points must be (1, 1) for the curve
    // to end at full progress.
    c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return c;
}

const QList<Qt::Key>& navigationKeys()
{
    static const QList<Qt::Key> keys = {
        Qt::Key_Up,
        Qt::Key_Down,
        Qt::Key_Left,
        Qt::Key_Right,
        Qt::Key_Select,
        Qt::Key_Return,
        Qt::Key_Enter,
        Qt::Key_Tab,
        Qt::Key_Backtab,
        Qt::Key_ChannelUp,
        Qt::Key_ChannelDown,
        Qt::Key_MediaTogglePlayPause,
    };
    return keys;
}

bool isNavigationKey(int qtKey)
{
    return navigationKeys().contains(Qt::Key(qtKey));
}

bool isActivateKey(int qtKey)
{
    // Space activates but is not in navigationKeys, so pressing it does not switch the key mode
    // on.
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

bool isEscapeOrBackKey(int qtKey)
{
    return qtKey == Qt::Key_Escape || qtKey == Qt::Key_Back;
}

} // namespace vexo
