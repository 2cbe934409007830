#pragma once
// The state of the dashboard's hero scene: nine endless animation clocks,
// the decoded satellite pictures and whether motion is reduced.
//
// The clocks start when the state is complete (QML) or initialise() is
// called, unless the effective motion is still: the motion setting is
// "still", or "auto" while autoMotionStill is set. Motion that turns still
// stops and resets every clock at once; motion turned back on does not
// restart them while this state lives (a new hero reads the setting anew).
#include "core/base/motion_setting.h"
#include "home/tiles/painted_items.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <qcoro/qcorotask.h>

namespace vexo {

class HologramHeroState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double earth READ earth NOTIFY earthChanged)
    Q_PROPERTY(double orbit1 READ orbit1 NOTIFY orbitsChanged)
    Q_PROPERTY(double orbit2 READ orbit2 NOTIFY orbitsChanged)
    Q_PROPERTY(double orbit3 READ orbit3 NOTIFY orbitsChanged)
    Q_PROPERTY(double orbit4 READ orbit4 NOTIFY orbitsChanged)
    Q_PROPERTY(double moonPulse READ moonPulse NOTIFY moonPulseChanged)
    Q_PROPERTY(double logoPulse READ logoPulse NOTIFY logoPulseChanged)
    Q_PROPERTY(double panels READ panels NOTIFY panelsChanged)
    Q_PROPERTY(double stars READ stars NOTIFY starsChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool motionReduced READ motionReduced NOTIFY motionReducedChanged)
    // The effective motion: 0 auto, 1 full, 2 still. Read from the run's
    // motion setting when the state is made; a binding may feed it.
    Q_PROPERTY(int motionSetting READ motionSetting WRITE setMotionSetting NOTIFY motionSettingChanged)
    Q_PROPERTY(bool autoMotionStill READ autoMotionStill WRITE setAutoMotionStill NOTIFY motionSettingChanged)
    Q_PROPERTY(vexo::SatelliteImages* satellites READ satellites NOTIFY satellitesChanged)
    // The telemetry opacity and the earth cross-fade of the current values.
    Q_PROPERTY(double telemetryOpacity READ telemetryOpacity NOTIFY panelsChanged)
    Q_PROPERTY(int earthFrameA READ earthFrameA NOTIFY earthChanged)
    Q_PROPERTY(int earthFrameB READ earthFrameB NOTIFY earthChanged)
    Q_PROPERTY(double earthFade READ earthFade NOTIFY earthChanged)
public:
    static constexpr int kClocks = 9;
    // Periods in milliseconds, in clock order; clocks 6 and 7 (indexes 5 and
    // 6) run forward and back, each way taking the period.
    static constexpr std::array<int, kClocks> kPeriodsMs
        = { 80000, 14000, 20000, 28000, 36000, 4000, 3000, 8000, 3000 };
    static const QStringList& satelliteAssets();

    explicit HologramHeroState(QObject* parent = nullptr);
    ~HologramHeroState() override;

    void classBegin() override { }
    void componentComplete() override { initialise(); }
    // Decides motionReduced, starts the clocks unless reduced, preloads the
    // pictures and starts loading the satellites. Runs once.
    Q_INVOKABLE void initialise();

    double earth() const { return value(0); }
    double orbit1() const { return value(1); }
    double orbit2() const { return value(2); }
    double orbit3() const { return value(3); }
    double orbit4() const { return value(4); }
    double moonPulse() const { return value(5); }
    double logoPulse() const { return value(6); }
    double panels() const { return value(7); }
    double stars() const { return value(8); }
    bool running() const;
    // Before initialise(), what it would decide from the current setting.
    bool motionReduced() const { return m_initialised ? m_motionReduced : effectiveStill(); }
    int motionSetting() const { return int(m_motion); }
    void setMotionSetting(int v);
    bool autoMotionStill() const { return m_autoStill; }
    void setAutoMotionStill(bool v);
    SatelliteImages* satellites() const { return m_satellites; }
    double telemetryOpacity() const;
    int earthFrameA() const;
    int earthFrameB() const;
    double earthFade() const;

    Q_INVOKABLE int clockCount() const { return kClocks; }
    Q_INVOKABLE bool clockRunning(int i) const;
    Q_INVOKABLE double clockValue(int i) const { return value(i); }
    Q_INVOKABLE int clockPeriod(int i) const;
    // Satellite k (0..3) on a canvas of w x h in one layer, at the given
    // orbit phases: {shown, x, y, rotation (degrees), scale, picture}. The
    // rotation is the full heading for a drawn satellite and a quarter of
    // its sine for a picture, as SatelliteOrbitPainter draws them.
    Q_INVOKABLE QVariantMap satelliteAt(int k, bool front, double w, double h, double o1, double o2,
        double o3, double o4, bool pictures) const;
    // The listener of the motion-change notifier.
    Q_INVOKABLE void onMotionChanged();
    // The pictures asked for ahead of use, in order.
    QStringList preloadNames() const;
    // Ends when the satellite load has ended (tests).
    bool satellitesSettled() const { return m_satellitesSettled; }

signals:
    void earthChanged();
    void orbitsChanged();
    void moonPulseChanged();
    void logoPulseChanged();
    void panelsChanged();
    void starsChanged();
    void runningChanged();
    void motionReducedChanged();
    void motionSettingChanged();
    void satellitesChanged();
    void satellitesSettledChanged();

private:
    double value(int i) const;
    bool effectiveStill() const;
    void stopAll();
    QCoro::Task<> loadSatellites();
    std::array<QVariantAnimation*, kClocks> m_clocks {};
    std::array<double, kClocks> m_values {};
    MotionSetting m_motion;
    bool m_autoStill = false;
    bool m_motionReduced = false;
    bool m_initialised = false;
    bool m_satellitesSettled = false;
    SatelliteImages* m_satellites = nullptr;
};

} // namespace vexo
