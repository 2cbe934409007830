/*
 * Puts null checks around the single attached window, so requests made without one do nothing or
 * answer false or an empty rectangle. attach() ties the window's state changes to
 * fullScreenChanged, which therefore also fires for changes that did not come through
 * setFullScreen().
 */
#include "platform/window_manager.h"

#include <QQuickWindow>

namespace vexo {

WindowManager& WindowManager::instance()
{
    static WindowManager* manager = new WindowManager(); // lives for the run
    return *manager;
}

QQuickWindow* WindowManager::window() const
{
    return m_window.data();
}

void WindowManager::initialize()
{
    m_initialized = true;
}

void WindowManager::attach(QQuickWindow* window)
{
    if (m_window == window)
        return;
    // Without this the previous window would go on emitting fullScreenChanged.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window) {
        connect(window, &QWindow::windowStateChanged, this,
            [this](Qt::WindowState state) { emit fullScreenChanged(state == Qt::WindowFullScreen); });
    }
}

bool WindowManager::isFullScreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void WindowManager::setFullScreen(bool on)
{
    if (!m_window || isFullScreen() == on)
        return;
    if (on)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

QRect WindowManager::bounds() const
{
    return m_window ? m_window->geometry() : QRect();
}

void WindowManager::setBounds(const QRect& rect)
{
    // Ignores the empty rectangle that bounds() gives without a window.
    if (m_window && rect.isValid())
        m_window->setGeometry(rect);
}

} // namespace vexo
