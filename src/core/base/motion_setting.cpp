#include "core/base/motion_setting.h"

namespace vexo {

MotionSetting motionSettingFromStored(const std::optional<QString>& stored)
{
    if (!stored)
        return MotionSetting::Auto;
    if (*stored == QLatin1String("full"))
        return MotionSetting::Full;
    if (*stored == QLatin1String("still"))
        return MotionSetting::Still;
    return MotionSetting::Auto;
}

QString motionSettingName(MotionSetting setting)
{
    switch (setting) {
    case MotionSetting::Full:
        return QStringLiteral("MotionSetting.full");
    case MotionSetting::Still:
        return QStringLiteral("MotionSetting.still");
    case MotionSetting::Auto:
        break;
    }
    return QStringLiteral("MotionSetting.auto");
}

QString motionSettingStoredName(MotionSetting setting)
{
    switch (setting) {
    case MotionSetting::Full:
        return QStringLiteral("full");
    case MotionSetting::Still:
        return QStringLiteral("still");
    case MotionSetting::Auto:
        break;
    }
    return QStringLiteral("auto");
}

bool motionIsStill(MotionSetting setting, bool autoMotionStill)
{
    return setting == MotionSetting::Still || (setting == MotionSetting::Auto && autoMotionStill);
}

} // namespace vexo
