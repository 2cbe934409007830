#pragma once
// The side rail's clock: the local time, taken when the clock is made and
// again every second, shown as two-digit hours and minutes with a colon
// that dims in odd seconds, and the long date in the current language.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vexo {

class SidebarClockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hours READ hours NOTIFY tick)
    Q_PROPERTY(QString minutes READ minutes NOTIFY tick)
    Q_PROPERTY(double colonOpacity READ colonOpacity NOTIFY tick)
    Q_PROPERTY(QString date READ date NOTIFY tick)
public:
    using Clock = std::function<QDateTime()>;

    explicit SidebarClockState(QObject* parent = nullptr);
    SidebarClockState(Clock clock, int tickMs, QObject* parent = nullptr);

    // What clocks made by QML use from now on (tests).
    static void setDefaultClock(Clock clock, int tickMs = 1000);

    QDateTime now() const { return m_now; }
    QString hours() const;
    QString minutes() const;
    double colonOpacity() const;
    QString date() const;

    // One tick now (the timer's step).
    void refresh();

signals:
    void tick();

private:
    Clock m_clock;
    QDateTime m_now;
    QTimer m_timer;
};

} // namespace vexo
