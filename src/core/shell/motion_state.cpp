#include "core/shell/motion_state.h"

#include "core/storage/storage_service.h"

#include <QJSEngine>

namespace vexo {

MotionState::MotionState(QObject* parent)
    : QObject(parent)
{
}

MotionState* MotionState::instance()
{
    static MotionState* state = new MotionState;
    return state;
}

MotionState* MotionState::create(QQmlEngine*, QJSEngine*)
{
    MotionState* state = instance();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void MotionState::setInitial(MotionSetting setting)
{
    if (setting == m_setting)
        return;
    m_setting = setting;
    emit settingChanged();
}

void MotionState::apply(MotionSetting setting, StorageService& storage)
{
    const MotionSetting old = m_setting;
    setInitial(setting);
    try {
        storage.setMotionEffects(motionSettingStoredName(setting));
    } catch (const StorageError&) {
        setInitial(old);
        throw;
    }
    ++m_changeCounter;
    emit changeCounterChanged();
}

} // namespace vexo
