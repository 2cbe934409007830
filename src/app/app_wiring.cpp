#include "app/app_wiring.h"

#include "core/base/log.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "home/home_screen_state.h"
#include "home/player_opener.h"
#include "home/series_detail_page.h"
#include "library/favorite_toggle.h"
#include "library/favorites_page_state.h"
#include "library/parental_dialogs.h"
#include "library/settings_page_state.h"
#include "portal/playlists_page_state.h"
#include "portal/splash_state.h"
#include "subtitles/player_subtitles.h"

#include <memory>

namespace vexo {

void wireApplication()
{
    // The splash runs the boot sequence, then gives way to the home screen
    // for good.
    RootState::instance()->setHomePage(SplashState::pageUrl());
    SplashState::setHomePage(HomeScreenState::pageUrl());
    // The home's sections 6 to 8 show these pages (RootState.screenUrl(name)).
    RootState::instance()->setScreenUrl(QStringLiteral("favorites"), FavoritesPageState::pageUrl());
    RootState::instance()->setScreenUrl(QStringLiteral("playlists"), PlaylistsPageState::pageUrl());
    RootState::instance()->setScreenUrl(QStringLiteral("settings"), SettingsPageState::pageUrl());
    // The favourites toggle's dialogs, over every page of the window.
    RootState::instance()->setScreenUrl(QStringLiteral("favoriteDialogs"), FavoriteToggle::dialogHostUrl());
    // A series favourite opens the series page over the current one.
    FavoritesPageState::setSeriesPageOpener([](const ContentItem& item, const ItemVector& siblings) {
        if (!SeriesDetailPage(item, std::make_shared<const ItemVector>(siblings)).push())
            debugLog(QStringLiteral("[FAVORITES] no page stack shows the series page"));
    });
    // The adult gate asks its questions through the parental dialogs.
    static ParentalDialogs* parentalDialogs = new ParentalDialogs;
    ParentalGate::instance()->setPrompts(parentalDialogs);

    // The player's favourite button is the favourites toggle.
    static LibraryPlayerHost playerHost;
    PlayerOpener::instance().setHost(&playerHost);

    // The player's subtitle hooks act on the page of the current visit.
    // The state is kept for the run: its views bind to it while a visit shows.
    static subs::PlayerSubtitles* subtitles = new subs::PlayerSubtitles(subs::SubtitleStore::instance());
    static std::unique_ptr<subs::PlayerStateTarget> target;
    PlayerOpener::instance().setSubtitles(subtitles, [](PlayerScreenState* state) {
        target = std::make_unique<subs::PlayerStateTarget>(state);
        subtitles->attach(target.get());
    });
}

} // namespace vexo
