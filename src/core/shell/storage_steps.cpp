/*
 * Adapts the store and the motion setting to start-up steps. Store calls go through storeStep(),
 * which turns a StorageError into a failure text, while the motion setting passes from the store
 * into MotionState and is read back from there for the log.
 */
#include "core/shell/storage_steps.h"

#include "core/base/hardware_id.h"
#include "core/base/log.h"
#include "core/shell/motion_state.h"
#include "core/storage/storage_service.h"

namespace vexo {
namespace {
// Catches StorageError alone; any other exception passes on, and under Startup::run() it ends the
// run there.
template <typename Fn> StepFailure storeStep(Fn&& fn)
{
    try {
        fn();
    } catch (const StorageError& e) {
        return e.message();
    }
    return std::nullopt;
}
} // namespace

StepFailure storageInitStep(StorageService& storage)
{
    return storeStep([&storage] { storage.init(); });
}

StepFailure deviceIdentityStep(StorageService& storage, HardwareIdSource& source)
{
    const std::optional<QString> id = readHardwareId(source);
    return storeStep([&storage, &id] { storage.initDeviceIdentity(id); });
}

MotionSetting loadMotionSetting(const StorageService& storage)
{
    return motionSettingFromStored(storage.motionEffects());
}

StepFailure motionSettingStep(const StorageService& storage)
{
    setCurrentMotionSetting(loadMotionSetting(storage));
    debugLog(QStringLiteral("[STARTUP] motion setting ") + motionSettingName(currentMotionSetting()));
    return std::nullopt;
}

MotionSetting currentMotionSetting()
{
    return MotionState::instance()->setting();
}

void setCurrentMotionSetting(MotionSetting setting)
{
    MotionState::instance()->setInitial(setting);
}

} // namespace vexo
