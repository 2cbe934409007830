#include "core/shell/motion_state.h"

#include "core/storage/storage_service.h"

#include <QJSEngine>
#include <type_traits>

namespace vexo {

// The engine constructs a default-constructible singleton itself and never
// calls create(): the screens would follow a motion setting of their own.
static_assert(!std::is_default_constructible_v<MotionState>);

MotionState::MotionState(QObject* parent)
    : QObject(parent)
{
}

MotionState* MotionState::instance()
{
    static MotionState* state = new MotionState(nullptr);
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
