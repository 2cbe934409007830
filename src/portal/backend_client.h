#pragma once
// BackendClient: the one client of the device part of the maker's backend.
// It registers the device, reads the device's portal playlist list into the
// store (with the locked placeholders), reveals a locked playlist with its
// PIN, and builds the portal page links.
//
//   BackendClient& backend = BackendClient::instance();
//   co_await backend.registerDevice();
//   PortalSyncResult r = co_await backend.syncRemotePlaylists();
//   if (r.success && r.changed) controller.add(LoadStoredPlaylist {});
//
// Nothing here raises: registration answers false, the sync its failure
// value, the reveal a translation key. The device key, the list answer (it
// holds passwords) and PINs are never logged. A base address that would
// carry them in the clear (plain http to another machine) is refused: every
// request then fails at once, with one diagnostic.
#include "core/models/playlist_entry.h"
#include "core/net/http_client.h"
#include "portal/portal_list.h"
#include "portal/portal_timings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vexo {

class StorageService;

struct PortalSyncResult {
    int count = 0; // portal entries that carried an address
    bool success = false;
    bool changed = false; // the active playlist differs from before the sync
    std::optional<QString> activeId; // the active playlist after the sync
    bool operator==(const PortalSyncResult&) const = default;

    static PortalSyncResult failure() { return {}; }
};

// "PortalSyncResult(count=…, success=…, changed=…, activeId=…)".
QString toDebugText(const PortalSyncResult& result);

struct BackendOptions {
    StorageService* storage = nullptr; // default: StorageService::instance()
    // Default: configuredBackendBaseUrl().
    std::optional<QString> baseUrl;
    BackendTimings timings;
    // Creation time of the stored entries; default: the store's clock.
    std::function<QDateTime()> now;
};

class BackendClient : public QObject {
    Q_OBJECT
public:
    // The application's client, created on first use and kept for the run.
    static BackendClient& instance();

    explicit BackendClient(BackendOptions options = {}, QObject* parent = nullptr);
    ~BackendClient() override;

    QString backendBaseUrl() const { return m_baseUrl; }
    // False for a base address on this machine ("localhost", "127.0.0.1").
    bool isBackendRemote() const;
    // Why the base address is refused; none when it may be used.
    const std::optional<QString>& baseUrlProblem() const { return m_baseUrlProblem; }
    // base (trailing "/" removed) + "/portal": the visible link text.
    QString portalBaseUrl() const;
    // portalBaseUrl + "#id=" + id + "&key=" + key, both percent-encoded.
    QString portalUrl() const;
    // The store's device identity (throws before the store is initialised).
    QString deviceId() const;
    QString deviceKey() const;
    // base + "/api/devices/" + the percent-encoded device id.
    QString deviceApiUrl() const;

    // POST /api/devices/register; true on a 2xx answer.
    QCoro::Task<bool> registerDevice();
    // Reads the portal list into the store; see the .cpp for the steps.
    QCoro::Task<PortalSyncResult> syncRemotePlaylists();
    // Asks the backend for a locked playlist's address. None on success (the
    // playlist is stored and active); else "dev.tooManyTries",
    // "dev.pinWrong" or "dev.syncFailed". A PIN of blanks sends nothing and
    // answers "dev.pinWrong".
    QCoro::Task<std::optional<QString>> revealPlaylist(qint64 id, QString pin, QString name);

    // The placeholders of the last sync that read the list.
    const std::vector<LockedPlaylist>& lockedPlaylists() const { return m_lockedPlaylists; }
    // After an unlock: drops every placeholder with that id.
    void removeLockedPlaylist(qint64 id);

    // Sync steps, public for tests. Removes the stored local Xtream copies
    // of get.php links that the remote list delivers; answers them.
    std::vector<PlaylistEntry> dropShadowPlaylists(const std::vector<PlaylistEntry>& remote);
    // Makes the get.php link of a removed active copy the active playlist.
    void switchFromDroppedShadow(const PlaylistEntry& previousActive);

    net::HttpClient& http() { return *m_http; }

signals:
    void lockedPlaylistsChanged();

private:
    StorageService& storage() const;
    QDateTime now() const;
    bool refuseBaseUrl(const char* what) const;

    BackendOptions m_options;
    QString m_baseUrl;
    std::optional<QString> m_baseUrlProblem;
    net::HttpClient* m_http;
    std::vector<LockedPlaylist> m_lockedPlaylists;
};

// A revealed address reduced to what the store keeps for its type: for
// "xtream", the server part only (scheme, authority and the path before
// "/player_api.php" or "/get.php", without query or fragment), since the
// panel client appends "/player_api.php" itself. Other types unchanged.
QString revealedServerAddress(const QString& url, const QString& type);

} // namespace vexo
