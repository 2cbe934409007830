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
#include "portal/home_updates.h"
#include "portal/playlists_page_state.h"
#include "portal/splash_state.h"
#include "portal/update_service.h"
#include "subtitles/player_subtitles.h"

#include <QCoreApplication>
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
    // The home's top bar: the update check and the changelog at its start,
    // the sweep of old downloads, the panels and the update dialog behind its
    // buttons, and its badges.
    QCoreApplication::setApplicationVersion(builtInAppInfo().version);
    HomeScreenDeps home = HomeScreenState::defaultDeps();
    home.refreshUpdateAndChangelog = [] { HomeUpdates::instance().refreshUpdateAndChangelog(); };
    home.sweepOldDownloads = [] { HomeUpdates::instance().sweepOldDownloads(); };
    home.openPanel = [](const QString& panel) { HomeUpdates::instance().openPanel(panel); };
    home.followTopBarCounts = [](HomeScreenState& state) {
        HomeUpdates& updates = HomeUpdates::instance();
        const auto show = [&updates, target = &state] {
            const TopBarCounts counts = updates.counts();
            target->setTopBarCounts(counts.notifications, counts.messages, updates.updateAvailable());
        };
        show();
        QObject::connect(&updates, &HomeUpdates::countsChanged, &state, show);
    };
    HomeScreenState::setDefaultDeps(std::move(home));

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
