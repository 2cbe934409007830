#include "app/app_wiring.h"

#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "home/start_page_state.h"
#include "library/parental_dialogs.h"
#include "library/settings_page_state.h"

namespace vexo {

void wireApplication()
{
    RootState::instance()->setHomePage(StartPageState::pageUrl());
    // The home's settings section shows this page (RootState.screenUrl("settings")).
    RootState::instance()->setScreenUrl(QStringLiteral("settings"), SettingsPageState::pageUrl());
    // The adult gate asks its questions through the parental dialogs.
    static ParentalDialogs* parentalDialogs = new ParentalDialogs;
    ParentalGate::instance()->setPrompts(parentalDialogs);
}

} // namespace vexo
