/*
 * Keeps the shared shell values in one instance that C++ and QML both use. Setters signal only
 * real changes, so writing the same value again does not wake the bindings.
 */
#include "core/shell/shell_state.h"

#include <QJSEngine>

namespace vexo {

ShellState* ShellState::instance()
{
    static ShellState* state = new ShellState(); // lives for the run
    return state;
}

ShellState* ShellState::create(QQmlEngine*, QJSEngine*)
{
    ShellState* s = instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void ShellState::setVideoModeActive(bool on)
{
    if (m_videoModeActive == on)
        return;
    m_videoModeActive = on;
    emit videoModeActiveChanged();
}

void ShellState::setScreenMarginPercent(double percent)
{
    if (m_screenMarginPercent == percent)
        return;
    m_screenMarginPercent = percent;
    emit screenMarginPercentChanged();
}

void ShellState::setVirtualSize(double width, double height)
{
    if (m_width == width && m_height == height)
        return;
    // Both sides are stored before the one signal, so no listener sees a new width with an old
    // height.
    m_width = width;
    m_height = height;
    emit sizeChanged();
}

} // namespace vexo
