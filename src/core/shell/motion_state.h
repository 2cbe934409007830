#pragma once
// The process-wide motion setting: the current value, what auto means on
// this device, and the change counter that animated views follow. QML sees
// the process instance as the singleton `Motion`.
#include "core/base/motion_setting.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

class StorageService;

class MotionState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Motion)
    QML_SINGLETON
    // "auto", "full" or "still".
    Q_PROPERTY(QString setting READ settingName NOTIFY settingChanged)
    // Decorative motion stands still (the effective motion).
    Q_PROPERTY(bool still READ still NOTIFY settingChanged)
    Q_PROPERTY(bool autoMotionStill READ autoMotionStill CONSTANT)
    // Raised by one after every applied change has been stored.
    Q_PROPERTY(int changeCounter READ changeCounter NOTIFY changeCounterChanged)
public:
    // A free-standing state (tests); the run uses instance(). (Not
    // default-constructible: QML would make an instance of its own instead
    // of calling create().)
    explicit MotionState(QObject* parent);
    static MotionState* instance();
    static MotionState* create(QQmlEngine*, QJSEngine*);

    MotionSetting setting() const { return m_setting; }
    QString settingName() const { return motionSettingStoredName(m_setting); }
    // Nothing measures the device, so auto always means animated.
    bool autoMotionStill() const { return false; }
    bool still() const { return motionIsStill(m_setting, autoMotionStill()); }
    int changeCounter() const { return m_changeCounter; }

    // The start-up value read from the store; no counter change.
    void setInitial(MotionSetting setting);
    // The user's choice: the current value changes at once, then the store
    // is written, then the counter rises (so its listeners read the new
    // value). A failing write (StorageError) puts the old value back, leaves
    // the counter alone and is rethrown.
    void apply(MotionSetting setting, StorageService& storage);

signals:
    void settingChanged();
    void changeCounterChanged();

private:
    MotionSetting m_setting = MotionSetting::Auto;
    int m_changeCounter = 0;
};

} // namespace vexo
