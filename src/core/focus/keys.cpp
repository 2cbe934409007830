#include "core/focus/keys.h"

#include "core/focus/focus_timings.h"

namespace vexo {

QEasingCurve easeOutCubicBezier()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return c;
}

LogicalKey logicalKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    switch (qtKey) {
    case Qt::Key_Up:
        return LogicalKey::ArrowUp;
    case Qt::Key_Down:
        return LogicalKey::ArrowDown;
    case Qt::Key_Left:
        return LogicalKey::ArrowLeft;
    case Qt::Key_Right:
        return LogicalKey::ArrowRight;
    case Qt::Key_Select:
        return LogicalKey::Select;
    case Qt::Key_Return:
        return LogicalKey::Enter;
    case Qt::Key_Enter:
        return LogicalKey::NumpadEnter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return LogicalKey::Tab;
    case Qt::Key_ChannelUp:
        return LogicalKey::ChannelUp;
    case Qt::Key_ChannelDown:
        return LogicalKey::ChannelDown;
    case Qt::Key_MediaTogglePlayPause:
        return LogicalKey::MediaPlayPause;
    case Qt::Key_Escape:
        return LogicalKey::Escape;
    case Qt::Key_Back:
        return LogicalKey::GoBack;
    case Qt::Key_Menu:
        return LogicalKey::ContextMenu;
    case Qt::Key_Space:
        return LogicalKey::Space;
    default:
        return LogicalKey::Unknown;
    }
}

bool isNavigationKey(LogicalKey k)
{
    switch (k) {
    case LogicalKey::ArrowUp:
    case LogicalKey::ArrowDown:
    case LogicalKey::ArrowLeft:
    case LogicalKey::ArrowRight:
    case LogicalKey::Select:
    case LogicalKey::Enter:
    case LogicalKey::NumpadEnter:
    case LogicalKey::GameButtonA:
    case LogicalKey::Tab:
    case LogicalKey::ChannelUp:
    case LogicalKey::ChannelDown:
    case LogicalKey::MediaPlayPause:
        return true;
    default:
        return false;
    }
}

bool isActivateKey(const QKeyEvent& e)
{
    switch (logicalKeyOf(e)) {
    case LogicalKey::Enter:
    case LogicalKey::NumpadEnter:
    case LogicalKey::Space:
    case LogicalKey::Select:
    case LogicalKey::GameButtonA:
        return true;
    default:
        return false;
    }
}

bool isEscapeOrBackKey(const QKeyEvent& e)
{
    const LogicalKey k = logicalKeyOf(e);
    return k == LogicalKey::Escape || k == LogicalKey::GoBack || k == LogicalKey::BrowserBack;
}

} // namespace vexo
