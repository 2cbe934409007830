#include "app/app_wiring.h"

#include "core/shell/root_state.h"
#include "home/player_opener.h"
#include "home/start_page_state.h"
#include "library/favorite_toggle.h"
#include "subtitles/player_subtitles.h"

#include <memory>

namespace vexo {

void wireApplication()
{
    RootState::instance()->setHomePage(StartPageState::pageUrl());

    // The player's favourite button is the favourites toggle.
    static LibraryPlayerHost playerHost;
    PlayerOpener::instance().setHost(&playerHost);

    // The player's subtitle hooks act on the page of the current visit.
    static subs::PlayerSubtitles subtitles(subs::SubtitleStore::instance());
    static std::unique_ptr<subs::PlayerStateTarget> target;
    PlayerOpener::instance().setSubtitles(&subtitles, [](PlayerScreenState* state) {
        target = std::make_unique<subs::PlayerStateTarget>(state);
        subtitles.attach(target.get());
    });
}

} // namespace vexo
