/*
 * Filters a window's events so that a back key press ends the visit through a callback, while
 * other events go on to their usual receiver.
 */
#include "home/player_back_keys.h"

#include "core/focus/keys.h"
#include "platform/window_manager.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

namespace vexo {

PlayerBackKeys::PlayerBackKeys(std::function<void()> onBack, QObject* parent, QWindow* window)
    : QObject(parent)
    , m_onBack(std::move(onBack))
    , m_window(window ? window : WindowManager::instance().window())
{
    if (m_window)
        m_window->installEventFilter(this);
}

PlayerBackKeys::~PlayerBackKeys()
{
    // A window destroyed earlier reads as null through the QPointer, so it is not touched here.
    if (m_window)
        m_window->removeEventFilter(this);
}

bool PlayerBackKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEscapeOrBackKey(*key))
        return QObject::eventFilter(watched, event);
    // Leaving destroys the page, so it happens after this event.
    if (!m_closing) {
        m_closing = true;
        // With this object as context, the call is dropped if the filter is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (m_onBack)
                m_onBack();
        });
    }
    return true;
}

} // namespace vexo
