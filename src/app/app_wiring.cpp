#include "app/app_wiring.h"

#include "core/shell/root_state.h"
#include "home/start_page_state.h"
#include "portal/splash_state.h"

namespace vexo {

void wireApplication()
{
    // The splash runs the boot sequence, then gives way to the start page
    // for good.
    RootState::instance()->setHomePage(SplashState::pageUrl());
    SplashState::setHomePage(StartPageState::pageUrl());
}

} // namespace vexo
