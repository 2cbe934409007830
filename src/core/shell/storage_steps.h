#pragma once
// Start-up steps 9 to 11: the store and its one-time migrations, the hardware
// id handed to the device identity, and the stored motion setting.
#include "core/base/motion_setting.h"
#include "core/shell/startup.h"

namespace vexo {

class HardwareIdSource;
class StorageService;

// Step 9: StorageService::init. A failing one-time step fails the step with
// the store's message (the store stays uninitialised).
StepFailure storageInitStep(StorageService& storage);

// Step 10: the hardware id from the source (sanitised; none when the machine
// has none) is kept by the store, which writes "device_id" and "device_key"
// only when it knows an id and no "device_id" is stored yet.
StepFailure deviceIdentityStep(StorageService& storage, HardwareIdSource& source);

// Step 11: the stored "motion_effects" becomes the current motion setting.
MotionSetting loadMotionSetting(const StorageService& storage);
StepFailure motionSettingStep(const StorageService& storage);

// The motion setting for the run: set by step 11 (auto until then), then
// by the user's choices (MotionState, which holds it).
MotionSetting currentMotionSetting();
void setCurrentMotionSetting(MotionSetting setting);

} // namespace vexo
