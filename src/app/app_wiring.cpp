#include "app/app_wiring.h"

#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "home/start_page_state.h"
#include "library/parental_dialogs.h"

namespace vexo {

void wireApplication()
{
    RootState::instance()->setHomePage(StartPageState::pageUrl());
    // The adult gate asks its questions through the parental dialogs.
    static ParentalDialogs* parentalDialogs = new ParentalDialogs;
    ParentalGate::instance()->setPrompts(parentalDialogs);
}

} // namespace vexo
