/*
 * Offers the motion settings as rows and turns a tapped row index back into a value. rows() and
 * choose() both go through kRows, so the index QML sends matches the row it drew.
 */
#include "library/settings_motion.h"

#include "core/i18n/translations.h"

#include <QVariantMap>
#include <array>

namespace vexo {

namespace {
// The order here is the order on screen; row 2, for example, is Still.
constexpr std::array<MotionSetting, 3> kRows { MotionSetting::Auto, MotionSetting::Full,
    MotionSetting::Still };
} // namespace

MotionChoiceDialogState::MotionChoiceDialogState(MotionSetting current, bool autoMotionStill, RootState* root)
    : DialogState(root)
    , m_current(current)
    , m_autoMotionStill(autoMotionStill)
{
}

QUrl MotionChoiceDialogState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/MotionDialog.qml"));
}

QVariantList MotionChoiceDialogState::rows() const
{
    QVariantList out;
    for (MotionSetting value : kRows) {
        QString title;
        QString hint;
        switch (value) {
        case MotionSetting::Auto:
            title = vexo::tr(u"motion.auto");
            // The hint of the automatic row tells what it currently amounts to, from the flag
            // given at construction.
            hint = vexo::tr(m_autoMotionStill ? u"motion.autoStill" : u"motion.autoFull");
            break;
        case MotionSetting::Full:
            title = vexo::tr(u"motion.full");
            hint = vexo::tr(u"motion.fullBody");
            break;
        case MotionSetting::Still:
            title = vexo::tr(u"motion.still");
            hint = vexo::tr(u"motion.stillBody");
            break;
        }
        out << QVariantMap { { QStringLiteral("value"), motionSettingStoredName(value) },
            { QStringLiteral("title"), title }, { QStringLiteral("hint"), hint },
            { QStringLiteral("selected"), value == m_current } };
    }
    return out;
}

void MotionChoiceDialogState::choose(int row)
{
    // A tap that arrives after the dialog has ended must not change the choice already given.
    if (!isOpen() || row < 0 || row >= int(kRows.size()))
        return;
    // Stored before finish(), because a listener of its finished signal may read choice() at once.
    m_choice = kRows[std::size_t(row)];
    finish(true);
}

} // namespace vexo
