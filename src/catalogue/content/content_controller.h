#pragma once
// ContentController: the single owner of the loaded catalogue.
//
// Screens send typed events through add(); each event is delivered to its
// handler on the next event-loop turn, and handlers of several events run
// interleaved on the UI thread. Every load event cancels the running load's
// token with "superseded", raises the load generation and takes a ticket
// (that generation and the new token), which is handed to its handler with
// the event; a load compares its ticket's generation after every awaited
// step and, once stale, publishes nothing more. States are published through
// publish(): a state equal to the current one is dropped, nothing is
// published after close().
#include "catalogue/content/content_events.h"
#include "catalogue/content/content_search.h"
#include "catalogue/content/content_states.h"
#include "catalogue/content/content_timings.h"
#include "catalogue/content/m3u_parser.h"
#include "catalogue/xtream/panel_snapshot.h"
#include "core/models/playlist_identity.h"
#include "core/net/cancel_token.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

class StorageService;
class ContentObservables;

using CancelTokenPtr = std::shared_ptr<net::CancelToken>;

struct LoadTicket {
    quint64 generation = 0;
    CancelTokenPtr cancelToken;
};

enum class RefreshInSession { refuse, atNextStart, inPlace };

// Outcome of the account check of a playlist with panel credentials.
enum class AccountCheck { ok, blocked, unknown, superseded };

// What one source load (M3U or Xtream) carries through its frame.
struct SourceLoad {
    LoadTicket ticket;
    PlaylistEntry provisional; // type "m3u" (url) or "xtream" (server, user, password)
    std::optional<QString> playlistId;
    QString name;
    bool isStartupRefresh = false;
    bool sameSourceShown = false;
};

class ContentController : public QObject {
    Q_OBJECT
public:
    struct Options {
        StorageService* storage = nullptr; // default: StorageService::instance()
        ContentObservables* observables = nullptr; // default: ContentObservables::instance()
        // Receives the stage label of every state change; default:
        // MemoryMonitor::instance().setStage.
        std::function<void(const QString&)> stageHook;
        ContentTimings timings;
        // Milliseconds since the epoch; default: the system clock.
        std::function<qint64()> nowMs;
        // Whether the player shows (no refresh in place then); default: the
        // shell's video mode.
        std::function<bool()> videoModeActive;
    };

    static constexpr int kInPlaceRefreshLimit = 20000;

    explicit ContentController(Options options, QObject* parent = nullptr);
    ContentController()
        : ContentController(Options {})
    {
    }
    ~ContentController() override;

    // The application's controller, created on first use and kept for the
    // run; tests build their own.
    static ContentController& instance();

    // ---- events and states -----------------------------------------------------
    void add(ContentEvent event);
    void submitContentEvent(ContentEvent event) { add(std::move(event)); }
    const ContentState& state() const { return m_state; }
    // Ends the controller: the start-up watchdog stops, the running load is
    // cancelled and nothing is published afterwards.
    void close();
    bool isClosed() const { return m_closed; }

    // ---- fields ----------------------------------------------------------------
    const ItemList& items() const { return m_items; }
    const std::optional<PlaylistEntry>& currentPlaylist() const { return m_currentPlaylist; }
    quint64 loadGeneration() const { return m_loadGeneration; }
    const CancelTokenPtr& cancelToken() const { return m_cancelToken; }
    const std::optional<ContentError>& pendingError() const { return m_pendingError; }
    bool hasStartupWatchdog() const { return m_watchdog != nullptr; }
    StorageService& storage() const { return *m_storage; }
    ContentObservables& observables() const { return *m_observables; }
    const ContentTimings& timings() const { return m_timings; }
    qint64 nowMs() const;

    // ---- operations used by the loads --------------------------------------------
    void loadPlaylistEntry(const PlaylistEntry& entry, bool skipAccountCheck = false, bool accountOk = true,
        bool isStartupRefresh = false);
    bool isStale(const LoadTicket& ticket) const;
    void reportLoadFailure(const SourceLoad& load, const ContentError& error);
    // Publishes unless the load is stale.
    void publishFor(const LoadTicket& ticket, ContentState state);

    RefreshInSession refreshPolicy() const;
    void requestRefreshAtNextStart();
    void startStartupWatchdog(quint64 generation, const CancelTokenPtr& token);
    void markProgress();
    QCoro::Task<void> recoverAfterRefresh(LoadTicket ticket);
    // Begins a start-up refresh: startupRefreshRunning, no notice, no kept error.
    void beginStartupRefresh();

signals:
    // After every published state.
    void stateChanged();
    // An error escaped an event's handler; the controller stays usable.
    void handlerFailed(const QString& what);

protected:
    void publish(ContentState state);

    // The source work of the loads, inside the frame. Tests replace them to
    // drive the controller with loads they control.
    virtual QCoro::Task<void> m3uSourceWork(LoadM3uPlaylist event, SourceLoad& load);
    virtual QCoro::Task<void> xtreamSourceWork(LoadXtreamPlaylist event, SourceLoad& load);
    // The stored load runs with the ticket of the event that asked for it.
    virtual QCoro::Task<void> storedLoad(LoadStoredPlaylist event, LoadTicket ticket);

    // The panel read of the get.php path: the snapshot, or none when it did
    // not come (the M3U load then downloads the link).
    virtual QCoro::Task<std::optional<PanelSnapshot>> fetchPanelSnapshot(
        XtreamCredentials credentials, CancelTokenPtr token, quint64 generation);
    // The whole panel read for a load's ticket, with the progress marks of
    // the start-up deadline; the outcome tells a time-out from a failure.
    virtual QCoro::Task<PanelSnapshotResult> readPanel(XtreamCredentials credentials, LoadTicket ticket);
    // The account check before a refresh (ok, blocked, unknown, superseded).
    // A blocked account's error is published at once.
    virtual QCoro::Task<AccountCheck> checkAccountBeforeCache(
        XtreamCredentials credentials, CancelTokenPtr token, quint64 generation, bool useStoredFallback);
    // Asks the panel for the account without a token and stores the answer.
    void refreshAccountInBackground(XtreamCredentials credentials);

    // The saved channel lists (errors read as absent or empty).
    std::optional<qint64> channelCacheAgeMs() const;
    QCoro::Task<std::optional<ItemVector>> readLiveChannelCache();
    QCoro::Task<ItemVector> readRestChannelCache();
    QCoro::Task<ItemVector> readChannelCache();

    // Save and publish, shared by the download and the panel path. False when
    // the load became stale on the way. The visible list may still be picked
    // out in a worker while the save runs.
    // views: the catalogue's views, made in a worker while the list is
    // saved; visible: the live items to show (null: those of the views).
    QCoro::Task<bool> saveAndPublishM3u(const LoadM3uPlaylist& event, SourceLoad& load, ItemList items,
        QFuture<CatalogueViews> views, ItemList visible, CategoryList categories, bool viaPanel);
    QCoro::Task<bool> loadM3uThroughPanel(
        const LoadM3uPlaylist& event, SourceLoad& load, XtreamCredentials credentials);

private:
    // The ticket is the load's own for a load event, else the current one.
    QCoro::Task<void> dispatch(ContentEvent event, LoadTicket ticket);
    QCoro::Task<void> handleM3u(LoadM3uPlaylist event, LoadTicket ticket);
    QCoro::Task<void> handleXtream(LoadXtreamPlaylist event, LoadTicket ticket);
    QCoro::Task<void> handleReload(LoadTicket ticket);
    void handleSkipStartupRefresh();
    void handleSearch(const SearchQueryChanged& event);
    // Frame steps 2 to 7; false when the load ends there.
    bool beginSourceLoad(SourceLoad& load);
    void finishSourceLoad(const SourceLoad& load);
    QCoro::Task<void> runSourceLoad(SourceLoad load, std::function<QCoro::Task<void>(SourceLoad&)> work);
    QCoro::Task<void> runWrappedSourceLoad(
        SourceLoad load, std::function<QCoro::Task<void>(SourceLoad&)> work);
    // views: those made ahead for items (see CatalogueViews), held while
    // items is the catalogue.
    void setCatalogue(ItemList items, const PlaylistEntry* playlist, CatalogueViews views = {});
    void stopWatchdog();
    void watchdogTick(quint64 generation, const CancelTokenPtr& token);

    StorageService* m_storage;
    ContentObservables* m_observables;
    std::function<void(const QString&)> m_stageHook;
    ContentTimings m_timings;
    std::function<qint64()> m_nowMs;
    std::function<bool()> m_videoModeActive;

    ContentState m_state = ContentInitial {};
    bool m_published = false;
    bool m_closed = false;

    ItemList m_items;
    CatalogueViews m_views;
    std::optional<PlaylistEntry> m_currentPlaylist;
    quint64 m_loadGeneration = 0;
    CancelTokenPtr m_cancelToken;
    std::unique_ptr<QTimer> m_watchdog;
    qint64 m_lastProgressAt = 0;
    std::optional<ContentError> m_pendingError;

    // The index of m_items, built in a worker as soon as a catalogue is set;
    // searches run in workers too, and only the newest one publishes.
    std::shared_ptr<const ContentSearchIndex> m_searchIndex;
    quint64 m_searchSerial = 0;
    // The live items of m_items as last shown without a query: clearing a
    // query shows this same list again instead of picking it anew.
    ItemList m_liveItems;
};

} // namespace vexo
