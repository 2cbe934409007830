/*
 * Turns content events into list states on the controller's event loop: add() queues each event
 * with a ticket, dispatch() hands it to the handler for its type, and results reach the listeners
 * through publish(). The ticket carries the load generation and cancel token of the moment it was
 * added, so the results of an overtaken load are recognised as stale and dropped. Source loads run
 * in two nested frames: the inner one checks the shown list and keeps the busy flag, the outer one
 * falls back to the saved list after a start-up refresh. A watchdog cancels a start-up refresh
 * that stops making progress. Searches run in a worker and publish only if their query and
 * catalogue are still current.
 */
#include "catalogue/content/content_controller.h"

#include "catalogue/content/content_observables.h"
#include "core/base/background_release.h"
#include "core/base/log.h"
#include "core/base/memory_monitor.h"
#include "core/base/redact.h"
#include "core/shell/shell_state.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace vexo {

namespace {
const QString kSuperseded = QStringLiteral("superseded");

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

// Options left empty fall back to the application's shared objects and the real clock. m_items and
// m_cancelToken start non-null, and setCatalogue() and add() keep them so; the code below uses
// both without a check.
ContentController::ContentController(Options o, QObject* parent)
    : QObject(parent)
    , m_storage(o.storage ? o.storage : &StorageService::instance())
    , m_observables(o.observables ? o.observables : &ContentObservables::instance())
    , m_stageHook(o.stageHook ? std::move(o.stageHook)
                              : std::function<void(const QString&)>(
                                  [](const QString& label) { MemoryMonitor::instance().setStage(label); }))
    , m_timings(o.timings)
    , m_nowMs(o.nowMs ? std::move(o.nowMs)
                      : std::function<qint64()>([] { return QDateTime::currentMSecsSinceEpoch(); }))
    , m_videoModeActive(o.videoModeActive ? std::move(o.videoModeActive) : std::function<bool()>([] {
        return ShellState::instance()->videoModeActive();
    }))
    , m_items(std::make_shared<const ItemVector>())
    , m_cancelToken(std::make_shared<net::CancelToken>())
{
    m_lastProgressAt = nowMs();
}

ContentController::~ContentController()
{
    // Set before the cancel, so that whatever the cancel runs at once finds the controller closed
    // and publishes nothing. The QPointers held by suspended handlers become null only later, in
    // ~QObject.
    m_closed = true;
    stopWatchdog();
    if (m_cancelToken)
        m_cancelToken->cancel(QStringLiteral("closed"));
}

// The thread of the first call becomes the controller's thread, where the queued events, the
// watchdog and the search results are handled.
ContentController& ContentController::instance()
{
    static ContentController* controller = new ContentController(Options {}); // kept for the run
    return *controller;
}

qint64 ContentController::nowMs() const
{
    return m_nowMs();
}

// ---- events ---------------------------------------------------------------------

void ContentController::add(ContentEvent event)
{
    if (m_closed)
        return;
    // A load event ends the load before it: the new generation makes every older ticket stale, as
    // when a ticket of generation 4 meets a counter of 5. The busy flag is cleared here because
    // the overtaken load finds its ticket stale in finishSourceLoad() and leaves the flag alone.
    if (isLoadEvent(event)) {
        m_cancelToken->cancel(kSuperseded);
        m_cancelToken = std::make_shared<net::CancelToken>();
        ++m_loadGeneration;
        m_observables->setContentLoadBusy(false);
    }
    // Taken now and not at delivery, so a second load added before the first is dispatched already
    // makes the first one stale.
    const LoadTicket ticket { m_loadGeneration, m_cancelToken };
    // Delivered on the next event-loop turn: a handler that submits a
    // follow-up event has returned before the follow-up starts.
    QPointer<ContentController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, event, ticket]() {
            if (self && !self->m_closed)
                self->dispatch(event, ticket);
        },
        Qt::QueuedConnection);
}

// The event and ticket are taken by value, because the handlers suspend and the caller's copies
// are gone by then. Nobody awaits this task, so exceptions end here: they are logged and passed on
// through handlerFailed.
QCoro::Task<void> ContentController::dispatch(ContentEvent event, LoadTicket ticket)
{
    QPointer<ContentController> self(this);
    try {
        if (auto* e = std::get_if<LoadM3uPlaylist>(&event)) {
            co_await handleM3u(*e, ticket);
        } else if (auto* e = std::get_if<LoadXtreamPlaylist>(&event)) {
            co_await handleXtream(*e, ticket);
        } else if (auto* e = std::get_if<LoadStoredPlaylist>(&event)) {
            co_await storedLoad(*e, ticket);
        } else if (std::holds_alternative<ReloadCurrentPlaylist>(event)) {
            co_await handleReload(ticket);
        } else if (std::holds_alternative<SkipStartupRefresh>(event)) {
            handleSkipStartupRefresh();
        } else if (auto* e = std::get_if<SearchQueryChanged>(&event)) {
            handleSearch(*e);
        }
    } catch (const std::exception& ex) {
        debugLog(QStringLiteral("[CONTENT] %1 failed: %2")
                     .arg(describeContentEvent(event), redactStreamUrl(errorText(ex))));
        // The controller may have been destroyed while a handler was suspended, so members are
        // reached only through self from here on.
        if (self)
            emit self->handlerFailed(errorText(ex));
    } catch (...) {
        debugLog(QStringLiteral("[CONTENT] %1 failed").arg(describeContentEvent(event)));
        if (self)
            emit self->handlerFailed(QStringLiteral("unknown error"));
    }
}

// Closes the controller while the object lives on: afterwards add() and publish() do nothing and
// every ticket counts as stale. A second call has no effect.
void ContentController::close()
{
    if (m_closed)
        return;
    stopWatchdog();
    m_closed = true;
    m_cancelToken->cancel(QStringLiteral("closed"));
}

// ---- states ---------------------------------------------------------------------

void ContentController::publish(ContentState state)
{
    if (m_closed)
        return;
    // An equal state is dropped without a signal. m_published lets the very first state through
    // even if it equals the initial value of m_state.
    if (m_published && state == m_state)
        return;
    m_state = std::move(state);
    m_published = true;
    // The stage label is set before the signal, so whatever the listeners do runs under the new
    // label.
    if (auto* loaded = std::get_if<ContentLoaded>(&m_state)) {
        const size_t n = loaded->allItems ? loaded->allItems->size() : 0;
        m_stageHook(QStringLiteral("list loaded: %1 items").arg(n));
    } else {
        m_stageHook(QStringLiteral("list: ") + contentStateName(m_state));
    }
    emit stateChanged();
}

// For work that has been suspended: the state of an overtaken load is dropped, so it cannot
// replace that of the newer one.
void ContentController::publishFor(const LoadTicket& ticket, ContentState state)
{
    if (isStale(ticket))
        return;
    publish(std::move(state));
}

namespace {
// The index of items; that of a big catalogue (whose index holds a few
// hundred megabytes) is freed in a worker.
std::shared_ptr<const ContentSearchIndex> makeSearchIndex(const ItemList& items)
{
    if (items->size() < kReleaseInBackgroundItems)
        return std::make_shared<const ContentSearchIndex>(items);
    return inBackgroundRelease(new ContentSearchIndex(items));
}
} // namespace

// Null items give an empty list, and a null playlist leaves m_currentPlaylist as it was. No state
// is published here; that is left to the caller.
void ContentController::setCatalogue(ItemList items, const PlaylistEntry* playlist, CatalogueViews views)
{
    m_items = items ? std::move(items) : std::make_shared<const ItemVector>();
    m_views = std::move(views);
    if (playlist)
        m_currentPlaylist = *playlist;
    // The index of the new catalogue is built ahead, so that the first query
    // finds it ready.
    m_searchIndex = makeSearchIndex(m_items);
    // The live list belongs to the former catalogue. A search still running on that catalogue
    // cannot refill it, since its result is dropped when m_items has changed.
    m_liveItems.reset();
    if (!m_items->empty())
        (void)QtConcurrent::run([index = m_searchIndex] { index->prepare(); });
}

// ---- tickets ----------------------------------------------------------------------

bool ContentController::isStale(const LoadTicket& ticket) const
{
    // Looks at the generation and not at the token. A load cancelled by the watchdog or by the
    // user's skip is therefore still current, which lets recoverAfterRefresh() go on with the same
    // ticket.
    return m_closed || ticket.generation != m_loadGeneration;
}

// Any type other than "xtream" loads as M3U. accountOk is passed on only in the M3U event.
void ContentController::loadPlaylistEntry(
    const PlaylistEntry& e, bool skipAccountCheck, bool accountOk, bool isStartupRefresh)
{
    if (e.type == u"xtream") {
        add(LoadXtreamPlaylist { e.url, e.username.value_or(QString()), e.password.value_or(QString()),
            e.name, e.id, skipAccountCheck, isStartupRefresh });
    } else {
        add(LoadM3uPlaylist { e.url, e.name, e.id, skipAccountCheck, accountOk, isStartupRefresh });
    }
}

// ---- the frame of a source load -----------------------------------------------------

void ContentController::reportLoadFailure(const SourceLoad& load, const ContentError& error)
{
    if (isStale(load.ticket))
        return;
    if (load.sameSourceShown) {
        debugLog(QStringLiteral("[CONTENT] Refresh of the shown list failed (%1); the list stays")
                     .arg(error.message));
        return;
    }
    // The error is held back until recoverAfterRefresh() knows whether the saved list can be shown
    // instead. The first error wins: after a watchdog timeout, the failure of the cancelled
    // request does not replace err.timeout.
    if (load.isStartupRefresh) {
        if (!m_pendingError)
            m_pendingError = error;
        return;
    }
    publish(error);
}

// Returns false when the work must not run: the ticket is stale, or the refresh of the shown list
// is put off. sameSourceShown has to be settled before ContentLoading is published, as that
// replaces the state it is read from.
bool ContentController::beginSourceLoad(SourceLoad& load)
{
    if (isStale(load.ticket))
        return false;
    const ContentLoaded* shown = std::get_if<ContentLoaded>(&m_state);
    load.sameSourceShown
        = shown && shown->playlist && isSameSourceShown(&*shown->playlist, load.provisional, load.playlistId);
    // The policy holds back only a refresh of the list on show; a different source loads whatever
    // the size of the current list.
    if (load.sameSourceShown && refreshPolicy() != RefreshInSession::inPlace) {
        requestRefreshAtNextStart();
        return false;
    }
    if (load.isStartupRefresh)
        startStartupWatchdog(load.ticket.generation, load.ticket.cancelToken);
    // During a refresh in place no loading state is published, so the list stays visible until its
    // successor is ready.
    if (!load.sameSourceShown)
        publish(ContentLoading {});
    m_observables->setContentLoadBusy(true);
    return true;
}

void ContentController::finishSourceLoad(const SourceLoad& load)
{
    if (!isStale(load.ticket))
        m_observables->setContentLoadBusy(false);
}

// finishSourceLoad() runs whether or not the work throws, and the exception goes on to the caller
// afterwards. load is held by value because the work is given a reference to it, which must stay
// valid while the work is suspended.
QCoro::Task<void> ContentController::runSourceLoad(
    SourceLoad load, std::function<QCoro::Task<void>(SourceLoad&)> work)
{
    if (!beginSourceLoad(load))
        co_return;
    QPointer<ContentController> self(this);
    std::exception_ptr failure;
    try {
        co_await work(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        finishSourceLoad(load);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ContentController::handleM3u(LoadM3uPlaylist event, LoadTicket ticket)
{
    SourceLoad load;
    load.ticket = ticket;
    // Carries only the link and the type; beginSourceLoad() compares it with the shown playlist to
    // tell a refresh from a change of source.
    load.provisional = PlaylistEntry(QString(), QString(), event.url, QStringLiteral("m3u"));
    load.playlistId = event.playlistId;
    load.name = event.name;
    load.isStartupRefresh = event.isStartupRefresh;
    std::function<QCoro::Task<void>(SourceLoad&)> work
        = [this, event](SourceLoad& l) { return m3uSourceWork(event, l); };
    co_await runWrappedSourceLoad(std::move(load), std::move(work));
}

// A source load inside the start-up wrapper: a start-up refresh recovers after
// it ends, also after an unexpected error, which is raised again afterwards.
QCoro::Task<void> ContentController::runWrappedSourceLoad(
    SourceLoad load, std::function<QCoro::Task<void>(SourceLoad&)> work)
{
    const LoadTicket ticket = load.ticket;
    const bool startupRefresh = load.isStartupRefresh;
    QPointer<ContentController> self(this);
    std::exception_ptr failure;
    try {
        // Arguments of an awaited call are named values, never temporaries:
        // g++ 12 mishandles the lifetime of temporaries in co_await expressions.
        co_await runSourceLoad(load, std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success too, since it also stops the watchdog. It stands outside the catch block
    // because C++ allows no co_await inside a handler.
    if (self && startupRefresh)
        co_await recoverAfterRefresh(ticket);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ContentController::handleXtream(LoadXtreamPlaylist event, LoadTicket ticket)
{
    PlaylistEntry provisional(
        QString(), QString(), event.server, QStringLiteral("xtream"), event.username, event.password);
    // An entry that is gone but has a get.php twin loads as that M3U link.
    const PlaylistList stored = m_storage->playlists();
    // The twin is looked for only when the event has no id or its id is no longer stored; an entry
    // still in storage goes straight to the Xtream load.
    if (!event.playlistId || !hasStoredPlaylist(stored, *event.playlistId)) {
        const std::optional<PlaylistEntry> twin
            = findGetPhpEntryFor(stored, XtreamCredentials { event.server, event.username, event.password });
        if (twin) {
            debugLog(QStringLiteral("[LOAD XTREAM] Entry %1 is gone; loading its get.php twin %2 (%3)")
                         .arg(event.playlistId.value_or(QString()), twin->name, twin->id));
            // The twin loads as an event of its own, with accountOk set to true. isStartupRefresh
            // goes along, so the M3U load does the start-up recovery and none is needed here.
            add(LoadM3uPlaylist {
                twin->url, twin->name, twin->id, event.skipAccountCheck, true, event.isStartupRefresh });
            co_return;
        }
    }
    SourceLoad load;
    load.ticket = ticket;
    load.provisional = provisional;
    load.playlistId = event.playlistId;
    load.name = event.name;
    load.isStartupRefresh = event.isStartupRefresh;
    std::function<QCoro::Task<void>(SourceLoad&)> work
        = [this, event](SourceLoad& l) { return xtreamSourceWork(event, l); };
    co_await runWrappedSourceLoad(std::move(load), std::move(work));
}

// The Xtream work, the panel read and the account checks: xtream_load.cpp.
// The stored load and the cache readers: stored_load.cpp.

// ---- reload, refresh policy, start-up refresh -----------------------------------------

QCoro::Task<void> ContentController::handleReload(LoadTicket ticket)
{
    const std::optional<PlaylistEntry> active = m_storage->activePlaylist();
    // The source is fetched again only if the current playlist is a network source and still the
    // active one in storage. Otherwise, as after a switch of the active playlist, the stored load
    // takes over.
    if (m_currentPlaylist && active && active->id == m_currentPlaylist->id
        && isNetworkSource(*m_currentPlaylist)) {
        loadPlaylistEntry(*m_currentPlaylist);
        co_return;
    }
    // The stored load runs within this event, with its ticket.
    const LoadStoredPlaylist stored { false };
    co_await storedLoad(stored, ticket);
}

// Video mode is tested first and refuses at any size. A list of exactly kInPlaceRefreshLimit items
// already waits for the next start. beginSourceLoad() treats refuse and atNextStart alike.
RefreshInSession ContentController::refreshPolicy() const
{
    if (m_videoModeActive())
        return RefreshInSession::refuse;
    if (m_items->size() < size_t(kInPlaceRefreshLimit))
        return RefreshInSession::inPlace;
    debugLog(
        QStringLiteral("[REFRESH] %1 items are in memory — the list will be refreshed at the next start.")
            .arg(m_items->size()));
    return RefreshInSession::atNextStart;
}

void ContentController::requestRefreshAtNextStart()
{
    m_observables->setContentNotice(QStringLiteral("content.restartToRefresh"));
    try {
        m_storage->setRefreshOnNextStart(true);
    } catch (const std::exception& ex) {
        debugLog(QStringLiteral("[REFRESH] Could not store the refresh request: ") + errorText(ex));
    }
}

void ContentController::beginStartupRefresh()
{
    m_observables->setStartupRefreshRunning(true);
    m_observables->setContentNotice(QString());
    // Later errors are kept only when none is pending, so one left from before would hide the
    // error of this refresh.
    m_pendingError.reset();
}

void ContentController::stopWatchdog()
{
    if (m_watchdog) {
        m_watchdog->stop();
        m_watchdog.reset();
    }
}

// The generation and token are bound to the timer, so each tick judges the load it was started for
// and not a newer one. The progress time is reset first, or idle time before the load would count
// towards the deadline.
void ContentController::startStartupWatchdog(quint64 generation, const CancelTokenPtr& token)
{
    stopWatchdog();
    m_lastProgressAt = nowMs();
    m_observables->setStartupRefreshRunning(true);
    m_watchdog = std::make_unique<QTimer>();
    m_watchdog->setInterval(m_timings.startupWatchdogTick);
    CancelTokenPtr t = token;
    connect(m_watchdog.get(), &QTimer::timeout, this, [this, generation, t] { watchdogTick(generation, t); });
    m_watchdog->start();
}

void ContentController::watchdogTick(quint64 generation, const CancelTokenPtr& token)
{
    if (!m_watchdog)
        return;
    // The timer is only stopped here, not released through stopWatchdog(), which would delete the
    // QTimer while it is emitting timeout.
    if (generation != m_loadGeneration || token->isCancelled()) {
        m_watchdog->stop();
        return;
    }
    // The deadline is in milliseconds and counts from the last progress, not from the start. With
    // a deadline of 20000 and progress at 5000, a tick at 24900 lets the load go on and one at
    // 25000 cancels it.
    if (nowMs() - m_lastProgressAt >= qint64(m_timings.startupDeadline.count())) {
        m_watchdog->stop();
        // Set before the cancel, so that the error the cancelled request reports finds this one in
        // place.
        if (!m_pendingError)
            m_pendingError = ContentError { QStringLiteral("err.timeout") };
        debugLog(QStringLiteral("[REFRESH] No progress for %1 s — the start-up refresh is cancelled.")
                     .arg(m_timings.startupDeadline.count() / 1000));
        token->cancel(QStringLiteral("startup refresh deadline"));
    }
}

// Pushes the deadline back. Without a watchdog there is none, and startStartupWatchdog() sets its
// own starting time.
void ContentController::markProgress()
{
    if (m_watchdog)
        m_lastProgressAt = nowMs();
}

// Does by hand what the deadline does: the cancelled load ends, and recoverAfterRefresh() then
// clears the running flag and loads the saved list. A second skip finds no watchdog and returns.
void ContentController::handleSkipStartupRefresh()
{
    if (!m_watchdog || !m_observables->startupRefreshRunning())
        return;
    stopWatchdog();
    if (!m_pendingError)
        m_pendingError = ContentError { QStringLiteral("err.timeout") };
    m_cancelToken->cancel(QStringLiteral("the user skipped the start-up refresh"));
}

QCoro::Task<void> ContentController::recoverAfterRefresh(LoadTicket ticket)
{
    // Only the watchdog of this load's generation is ours to stop.
    if (ticket.generation == m_loadGeneration) {
        stopWatchdog();
        m_observables->setStartupRefreshRunning(false);
    }
    if (isStale(ticket))
        co_return;
    // A list is on show, either refreshed or kept from before, so an error of the refresh no
    // longer matters.
    if (std::holds_alternative<ContentLoaded>(m_state)) {
        m_pendingError.reset();
        co_return;
    }
    // Moved into a local before the wait, because a newer start-up refresh may use m_pendingError
    // for itself in the meantime.
    const std::optional<ContentError> kept = m_pendingError;
    m_pendingError.reset();
    m_observables->setContentNotice(QStringLiteral("content.refreshFailedSaved"));
    QPointer<ContentController> self(this);
    // The saved list is loaded within this event, with the same ticket.
    const LoadStoredPlaylist savedOnly { true };
    co_await storedLoad(savedOnly, ticket);
    if (!self)
        co_return;
    // The notice stays only if the saved list is now shown. When a newer load has taken over it is
    // just withdrawn; when the saved list failed as well, the refresh's first error is published,
    // or err.playlist if there was none.
    if (ticket.generation != m_loadGeneration) {
        m_observables->setContentNotice(QString());
    } else if (!std::holds_alternative<ContentLoaded>(m_state)) {
        m_observables->setContentNotice(QString());
        publish(kept ? *kept : ContentError { QStringLiteral("err.playlist") });
    }
}

// ---- search -----------------------------------------------------------------------------

void ContentController::handleSearch(const SearchQueryChanged& event)
{
    const ContentLoaded* loaded = std::get_if<ContentLoaded>(&m_state);
    if (!loaded)
        return;
    // Only the search uses this form; the state keeps the query as typed. " News " searches for
    // "news" but is published as " News ", while a query of blanks alone counts as no query and is
    // published as empty.
    const QString q = event.query.toLower().trimmed();
    debugLog(
        QStringLiteral("[SEARCH] Query: \"%1\" in live (%2 items)").arg(event.query).arg(m_items->size()));
    // Compares the shared lists by identity, so an index made for another catalogue is replaced
    // even if the contents are equal.
    if (!m_searchIndex || m_searchIndex->items() != m_items)
        m_searchIndex = makeSearchIndex(m_items);
    // The search runs in a worker, off the UI thread; its result is published
    // when no newer query or catalogue came meanwhile.
    const quint64 serial = ++m_searchSerial;
    // The worker gets shared pointers and never this, so its data stays alive if the catalogue is
    // replaced or the controller destroyed while it runs.
    const std::shared_ptr<const ContentSearchIndex> index = m_searchIndex;
    const ItemList items = m_items;
    // The state shows this catalogue unfiltered, so its visible list is kept; clearing the query
    // later brings it back without another pass of liveItemsOf().
    if (loaded->query.isEmpty() && loaded->allItems == m_items && loaded->visibleItems)
        m_liveItems = loaded->visibleItems;
    const ItemList shownLive = m_liveItems;
    const QString query = q.isEmpty() ? QString() : event.query;
    const QString rawQuery = event.query;
    QFuture<ItemList> searching = QtConcurrent::run([index, items, shownLive, q]() -> ItemList {
        if (!q.isEmpty())
            return index->search(q);
        // The live items: the list last shown without a query, when there
        // is one.
        return shownLive ? shownLive : liveItemsOf(items);
    });
    QPointer<ContentController> self(this);
    searching.then(this, [self, serial, items, query, rawQuery](ItemList visible) {
        if (!self || self->m_closed || self->m_items != items)
            return;
        // Kept even when a newer query has overtaken this one, since the live list depends only on
        // the catalogue, which was checked above.
        if (query.isEmpty())
            self->m_liveItems = visible;
        // Workers may finish out of order. If "a" has serial 1 and "ab" serial 2, a late result
        // for "a" is dropped because 1 is no longer the latest.
        if (serial != self->m_searchSerial)
            return;
        // Read afresh, because other states may have been published while the worker ran.
        const ContentLoaded* now = std::get_if<ContentLoaded>(&self->m_state);
        if (!now)
            return;
        debugLog(QStringLiteral("[SEARCH] Found %1 matches for \"%2\"").arg(visible->size()).arg(rawQuery));
        self->publish(now->copyWith(std::nullopt, visible, std::nullopt, query));
    });
}

} // namespace vexo
