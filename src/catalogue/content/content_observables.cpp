/*
 * Holds three process-wide values whose setters store first and signal afterwards, so a handler
 * that reads back sees the new value, and which stay silent when the value is unchanged.
 */
#include "catalogue/content/content_observables.h"

#include <QJSEngine>

namespace vexo {

ContentObservables::ContentObservables(QObject* parent)
    : QObject(parent)
{
}

ContentObservables& ContentObservables::instance()
{
    static ContentObservables* values = new ContentObservables(nullptr); // kept for the run
    return *values;
}

ContentObservables* ContentObservables::create(QQmlEngine*, QJSEngine*)
{
    ContentObservables* values = &instance();
    // Without this the QML engine would own the singleton and delete it, while C++ code still uses
    // it through instance().
    QJSEngine::setObjectOwnership(values, QJSEngine::CppOwnership);
    return values;
}

void ContentObservables::setContentLoadBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit contentLoadBusyChanged(busy);
}

void ContentObservables::setStartupRefreshRunning(bool running)
{
    if (m_startupRefresh == running)
        return;
    m_startupRefresh = running;
    emit startupRefreshRunningChanged(running);
}

void ContentObservables::setContentNotice(const QString& key)
{
    if (m_notice == key)
        return;
    m_notice = key;
    emit contentNoticeChanged(key);
}

} // namespace vexo
