/*
 * Runs the supplied hooks when the application becomes active, and the language hook also when the
 * locale changes. install() attaches both sources, and both lead to resync().
 */
#include "core/shell/lifecycle_observer.h"

#include <QEvent>
#include <QGuiApplication>

namespace vexo {

LifecycleObserver::LifecycleObserver(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void LifecycleObserver::install()
{
    // Without a QGuiApplication nothing is attached, so install() has to run after that object
    // exists.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this,
        &LifecycleObserver::onApplicationStateChanged, Qt::UniqueConnection);
    app->removeEventFilter(this);
    app->installEventFilter(this);
}

void LifecycleObserver::onApplicationStateChanged(Qt::ApplicationState state)
{
    // On the desktop this also fires on every window activation; both calls
    // are cheap and idempotent.
    if (state != Qt::ApplicationActive)
        return;
    if (m_hooks.enterImmersiveMode)
        m_hooks.enterImmersiveMode();
    resync();
}

bool LifecycleObserver::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of other objects too; the watched check
    // ignores locale changes delivered to those.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        resync();
    return QObject::eventFilter(watched, event);
}

void LifecycleObserver::resync()
{
    if (m_hooks.resyncLanguage)
        m_hooks.resyncLanguage();
}

} // namespace vexo
