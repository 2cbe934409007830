#pragma once
// The motion choice: auto, full and still, the current one selected.
// Choosing another row ends the dialog with that value; Cancel, a tap
// outside or the back key end it with none.
#include "core/base/motion_setting.h"
#include "library/settings_dialogs.h"

#include <QVariantList>
#include <optional>

namespace vexo {

class MotionChoiceDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // [{value: "auto"|"full"|"still", title, hint, selected}] in that order.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
public:
    MotionChoiceDialogState(MotionSetting current, bool autoMotionStill, RootState* root = nullptr);
    QUrl view() const override;
    QVariantList rows() const;
    // The chosen value; none unless a row was chosen.
    std::optional<MotionSetting> choice() const { return m_choice; }
    Q_INVOKABLE void choose(int row);

private:
    MotionSetting m_current;
    bool m_autoMotionStill;
    std::optional<MotionSetting> m_choice;
};

} // namespace vexo
