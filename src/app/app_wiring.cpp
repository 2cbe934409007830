#include "app/app_wiring.h"

#include "core/shell/root_state.h"
#include "home/home_screen_state.h"

namespace vexo {

void wireApplication()
{
    RootState::instance()->setHomePage(HomeScreenState::pageUrl());
}

} // namespace vexo
