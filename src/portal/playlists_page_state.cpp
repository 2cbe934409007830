/*
 * Backs the playlists page: it turns the stored playlists and the content controller's state into
 * card data, and makes a chosen playlist active. Nothing is cached; the getters read storage and
 * controller on each call, and changed tells the page to read again. The order of the stored list
 * carries meaning, as its last entry is treated as the active playlist. selectPlaylist therefore
 * writes the storage first and only then sends the load event that selectEventFor picks.
 */
#include "portal/playlists_page_state.h"

#include "catalogue/content/content_controller.h"
#include "core/base/log.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/models/playlist_identity.h"
#include "core/shell/account_card.h"
#include "core/shell/dialog_service.h"
#include "core/storage/storage_service.h"
#include "portal/backend_client.h"
#include "portal/device_screen_state.h"
#include "portal/portal_panel_state.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>

#ifndef VEXO_APP_VERSION
// With no version from the build this is empty, and appVersion() returns empty text if the
// application has none set either.
#define VEXO_APP_VERSION ""
#endif

namespace vexo {

bool isDemoPlaylist(const PlaylistEntry& entry)
{
    return entry.type == QLatin1String("demo");
}

QString playlistSubtitle(const PlaylistEntry& entry)
{
    if (isDemoPlaylist(entry))
        return QString();
    const QUrl url(entry.url);
    // Text without a host, such as the path /media/list.m3u, is no web address to shorten and is
    // shown as stored.
    if (!url.isValid() || url.host().isEmpty())
        return entry.url;
    // Playlist addresses often carry a login as user info or in the query, so those parts and the
    // fragment are left out of the card. Scheme, host, port and path remain.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The type picks the event. An unknown type falls through to the M3U load by address, so a new
// type without an address needs its own case here.
ContentEvent selectEventFor(const PlaylistEntry& e)
{
    if (e.type == QLatin1String("xtream"))
        return LoadXtreamPlaylist { e.url, e.username.value_or(QString()), e.password.value_or(QString()),
            e.name, e.id, false, false };
    // This event carries neither id nor address, so the playlist must already be the active one in
    // storage when it is sent; selectPlaylist sees to that.
    if (e.type == QLatin1String("demo") || e.type == QLatin1String("m3u_local")
        || e.type == QLatin1String("direct"))
        return LoadStoredPlaylist { false };
    return LoadM3uPlaylist { e.url, e.name, e.id, false, true, false };
}

PlaylistsPageState::PlaylistsPageState(QObject* parent)
    : PlaylistsPageState(Options {}, parent)
{
}

PlaylistsPageState::PlaylistsPageState(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    // Loading and error marks are derived from the controller's state, so each change of it makes
    // the page read the cards again.
    connect(&controller(), &ContentController::stateChanged, this, &PlaylistsPageState::changed);
    if (AppLanguage* language = AppLanguage::instance())
        connect(language, &AppLanguage::codeChanged, this, &PlaylistsPageState::changed);
}

QUrl PlaylistsPageState::pageUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/PlaylistsPage.qml"));
}

StorageService& PlaylistsPageState::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

BackendClient& PlaylistsPageState::backend() const
{
    return m_options.backend ? *m_options.backend : BackendClient::instance();
}

ContentController& PlaylistsPageState::controller() const
{
    return m_options.controller ? *m_options.controller : ContentController::instance();
}

QVariantList PlaylistsPageState::cards() const
{
    QVariantList out;
    std::vector<PlaylistEntry> stored;
    try {
        stored = storage().playlists();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PLAYLISTS] Playlists unavailable: ") + QString::fromUtf8(e.what()));
        return out;
    }
    // The last stored entry is the active one, and the loop below walks backwards so that its card
    // comes first: stored A, B, C gives the cards C, B, A with C active.
    const QString activeId = stored.empty() ? QString() : stored.back().id;
    const ContentState& state = controller().state();
    // The state is read here without any playlist id, so loading and failure are shown on the
    // active card alone.
    const bool loading = std::holds_alternative<ContentLoading>(state);
    const bool failed = std::holds_alternative<ContentError>(state);
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        const bool active = it->id == activeId;
        const bool isError = failed && active;
        // Failure is tested first: an active playlist that failed gets the error colour, not the
        // active one.
        const QString accent = isError ? QStringLiteral("#EF4444")
            : active                   ? QStringLiteral("#00D4FF")
                                       : QStringLiteral("#8B5CF6");
        out.append(QVariantMap {
            { QStringLiteral("id"), it->id },
            { QStringLiteral("name"), it->name },
            { QStringLiteral("subtitle"), playlistSubtitle(*it) },
            { QStringLiteral("type"), it->type },
            { QStringLiteral("kind"),
                it->type == QLatin1String("xtream") ? vexo::tr(u"pl.xtream") : QStringLiteral("M3U") },
            { QStringLiteral("isActive"), active },
            { QStringLiteral("isLoading"), loading && active },
            { QStringLiteral("isError"), isError },
            { QStringLiteral("accent"), accent },
            { QStringLiteral("loadingText"),
                trArgs(u"pl.loading", { { QStringLiteral("name"), it->name } }) },
        });
    }
    return out;
}

QString PlaylistsPageState::countText() const
{
    int n = 0;
    try {
        // If storage throws, n keeps its 0 and the text reports zero playlists instead of failing
        // the page.
        n = int(storage().playlists().size());
    } catch (const std::exception&) {
    }
    return trArgs(u"pl.count", { { QStringLiteral("n"), QString::number(n) } });
}

QString PlaylistsPageState::errorText() const
{
    if (const auto* e = std::get_if<ContentError>(&controller().state()))
        return translateErrorText(e->message);
    return QString();
}

bool PlaylistsPageState::hasAccount() const
{
    // The active playlist is asked for only once storage is initialised; before that the page
    // simply has no account. A stored account alone is not enough, as the active playlist must
    // also have Xtream credentials.
    const std::optional<PlaylistEntry> active
        = storage().isInitialized() ? storage().activePlaylist() : std::nullopt;
    return active && hasXtreamCredentials(*active) && storage().readStoredXtreamAccount().has_value();
}

QVariantMap PlaylistsPageState::account() const
{
    // This check is what allows the stored account to be dereferenced below, since hasAccount() is
    // true only when it has a value.
    if (!hasAccount())
        return {};
    return accountCardData(accountCardView(*storage().readStoredXtreamAccount(), storage().now()));
}

QString PlaylistsPageState::appVersion() const
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(VEXO_APP_VERSION) : version;
}

void PlaylistsPageState::selectPlaylist(const QString& id)
{
    std::optional<PlaylistEntry> entry;
    try {
        // The entry is copied out because the load event is built from it after the stored list
        // has been rewritten.
        for (const PlaylistEntry& e : storage().playlists())
            if (e.id == id)
                entry = e;
        // An id that is not stored, for example from a card that is out of date, changes nothing
        // and sends no signal.
        if (!entry)
            return;
        // The move is written before the load is sent, so a stored load
        // picks up this playlist and not the one before.
        storage().setActivePlaylist(id);
    } catch (const std::exception& e) {
        debugLog(
            QStringLiteral("[PLAYLISTS] Could not make the playlist active: ") + QString::fromUtf8(e.what()));
        // When the write fails no load is sent, so the content shown does not move to a playlist
        // that storage has not made active.
        return;
    }
    // Choosing the playlist that is already active is not filtered out: it is submitted again,
    // which serves as a reload.
    controller().submitContentEvent(selectEventFor(*entry));
    emit changed();
    emit playlistChanged();
}

void PlaylistsPageState::openDeviceScreen()
{
    emit deviceScreenRequested(DeviceScreenState::pageUrl());
}

void PlaylistsPageState::refresh()
{
    emit changed();
}

void PlaylistsPageState::openPortal()
{
    QString link;
    try {
        link = backend().portalUrl();
    } catch (const std::exception&) {
        return;
    }
    if (openPortalLink(QUrl(link)))
        return;
    // Reached only when the link did not open. The link goes to the clipboard first, so the user
    // can paste it elsewhere once the notice appears.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(link);
    DialogService::instance()->showNotice(vexo::tr(u"dev.noBrowser"), QString());
}

} // namespace vexo
