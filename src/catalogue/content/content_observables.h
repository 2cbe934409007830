#pragma once
// The catalogue's process-wide observable values: contentLoadBusy (the top
// bar's "updating" spinner), startupRefreshRunning and contentNotice (a
// notice key, empty when there is none).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

class ContentObservables : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContentStatus)
    QML_SINGLETON
    Q_PROPERTY(bool contentLoadBusy READ contentLoadBusy NOTIFY contentLoadBusyChanged)
    Q_PROPERTY(bool startupRefreshRunning READ startupRefreshRunning NOTIFY startupRefreshRunningChanged)
    Q_PROPERTY(QString contentNotice READ contentNotice NOTIFY contentNoticeChanged)
public:
    // Tests make their own; the app uses instance().
    explicit ContentObservables(QObject* parent);
    // The values of the run, created on first use.
    static ContentObservables& instance();
    // QML sees the values of the run.
    static ContentObservables* create(QQmlEngine*, QJSEngine*);

    bool contentLoadBusy() const { return m_busy; }
    bool startupRefreshRunning() const { return m_startupRefresh; }
    QString contentNotice() const { return m_notice; }

    void setContentLoadBusy(bool busy);
    void setStartupRefreshRunning(bool running);
    // An empty key clears the notice.
    void setContentNotice(const QString& key);

signals:
    void contentLoadBusyChanged(bool busy);
    void startupRefreshRunningChanged(bool running);
    void contentNoticeChanged(const QString& key);

private:
    bool m_busy = false;
    bool m_startupRefresh = false;
    QString m_notice;
};

} // namespace vexo
