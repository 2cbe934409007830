#pragma once
// The user's choice of decorative motion.
#include <QString>
#include <optional>

namespace vexo {

enum class MotionSetting { Auto, Full, Still };

// The stored "motion_effects" text: "full" -> full, "still" -> still,
// anything else or nothing stored -> auto (exact, case-sensitive match).
MotionSetting motionSettingFromStored(const std::optional<QString>& stored);

// "MotionSetting.auto" and so on, for diagnostics.
QString motionSettingName(MotionSetting setting);
// "auto", "full" or "still": the stored form.
QString motionSettingStoredName(MotionSetting setting);
// Whether decorative motion stands still: still, or auto while auto means
// still on this device.
bool motionIsStill(MotionSetting setting, bool autoMotionStill);

} // namespace vexo
