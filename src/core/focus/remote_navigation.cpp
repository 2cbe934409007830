/*
 * Decides whether the user is steering by keys, the answer isKeyNavigationActive gives to QML and
 * to scheduled reveals. An application event filter passes key events to observeKey, which latches
 * the key mode at the first navigation key; until then the answer rests on the recorded or
 * detected highlight mode. The filter hears nothing before installKeyModeListener has run with an
 * application object in place. The focus calls turn a QML object into its node and hand it to the
 * free functions of the same names.
 */
#include "core/focus/remote_navigation.h"

#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/traversal_policy.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QJSEngine>
#include <QKeyEvent>
#include <QQuickItem>

namespace vexo {

RemoteNavigation* RemoteNavigation::instance()
{
    static RemoteNavigation* r = new RemoteNavigation;
    return r;
}

RemoteNavigation* RemoteNavigation::create(QQmlEngine*, QJSEngine*)
{
    RemoteNavigation* r = instance();
    // C++ callers share this instance, so the QML engine must not delete it when the engine goes
    // away.
    QJSEngine::setObjectOwnership(r, QJSEngine::CppOwnership);
    return r;
}

void RemoteNavigation::installKeyModeListener()
{
    // Without an application object m_installed stays false, so a later call can still install the
    // filter.
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
    emit listenerInstalledChanged();
}

RemoteNavigation::HighlightMode RemoteNavigation::detectedMode() const
{
    if (m_detectedOverride)
        return *m_detectedOverride;
    bool touch = false, pointer = false;
    for (const QInputDevice* d : QInputDevice::devices()) {
        if (d->type() == QInputDevice::DeviceType::TouchScreen)
            touch = true;
        else if (d->type() == QInputDevice::DeviceType::Mouse
            || d->type() == QInputDevice::DeviceType::TouchPad)
            pointer = true;
    }
    // A touchscreen beside a mouse counts as Traditional, and so does an empty device list.
    return touch && !pointer ? HighlightMode::Touch : HighlightMode::Traditional;
}

RemoteNavigation::HighlightMode RemoteNavigation::currentHighlightMode() const
{
    return m_forced ? HighlightMode::Traditional : detectedMode();
}

void RemoteNavigation::forceTraditionalHighlight()
{
    const bool before = isKeyNavigationActive();
    // This has to be recorded before m_forced is set, because currentHighlightMode reports
    // Traditional from then on.
    if (!m_highlightWasTraditional)
        m_highlightWasTraditional = currentHighlightMode() == HighlightMode::Traditional;
    m_forced = true;
    if (before != isKeyNavigationActive())
        emit keyNavigationActiveChanged();
}

bool RemoteNavigation::isKeyNavigationActive() const
{
    if (m_keyMode)
        return true;
    // On a touch-only device the recorded value is false, so forcing the highlight does not make
    // key navigation active; only a navigation key does.
    if (m_highlightWasTraditional)
        return *m_highlightWasTraditional;
    return currentHighlightMode() == HighlightMode::Traditional;
}

void RemoteNavigation::setKeyMode()
{
    const bool before = isKeyNavigationActive();
    m_keyMode = true;
    emit keyModeChanged();
    if (!before)
        emit keyNavigationActiveChanged();
}

void RemoteNavigation::observeKey(const QKeyEvent& e)
{
    if (m_keyMode)
        return;
    if (isNavigationKey(e))
        setKeyMode();
}

bool RemoteNavigation::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        observeKey(*static_cast<QKeyEvent*>(event));
    return false;
}

FocusNode* RemoteNavigation::nodeOf(QObject* target)
{
    if (auto* n = qobject_cast<FocusNode*>(target))
        return n;
    if (auto* item = qobject_cast<QQuickItem*>(target))
        return FocusManager::instance()->nodeForItem(item);
    return nullptr;
}

void RemoteNavigation::focusAndReveal(QObject* target)
{
    vexo::focusAndReveal(nodeOf(target));
}

void RemoteNavigation::scheduleFocusReveal(QObject* owner, QObject* target)
{
    vexo::scheduleFocusReveal(owner, nodeOf(target));
}

bool RemoteNavigation::focusViewIndex(QQuickItem* view, int index)
{
    return vexo::focusViewIndex(view, index);
}

void RemoteNavigation::resetForTesting(HighlightMode detected)
{
    // m_installed is left alone because the filter stays on the application.
    m_keyMode = false;
    m_forced = false;
    m_highlightWasTraditional.reset();
    m_detectedOverride = detected;
    m_timings = FocusTimings {};
    emit timingsChanged();
    emit keyModeChanged();
    emit keyNavigationActiveChanged();
}

} // namespace vexo
