#include "app/app_wiring.h"

#include "core/shell/root_state.h"
#include "home/start_page_state.h"

namespace vexo {

void wireApplication()
{
    RootState::instance()->setHomePage(StartPageState::pageUrl());
}

} // namespace vexo
