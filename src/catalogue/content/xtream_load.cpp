// The load of an Xtream playlist, the panel snapshot of the controller, and
// the account checks before a refresh.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/xtream/account_fetch.h"
#include "catalogue/xtream/panel_snapshot.h"
#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/storage/storage_service.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace vexo {

namespace {

// Used for the log lines only; an account without an expiry date reads as "never".
QString expiryText(const XtreamAccountInfo& account)
{
    return expiryDateText(account).value_or(QStringLiteral("never"));
}

// "err.subExpired:<date>" or "err.subInactive:<status>".
ContentError blockedAccountError(const XtreamAccountInfo& account)
{
    // Expiry is tested before the status, so an account that is both expired and inactive is
    // reported as expired. Any other unusable account carries its status as the panel gave it.
    if (isAccountExpired(account))
        return ContentError { QStringLiteral("err.subExpired:")
            + expiryDateText(account).value_or(QString()) };
    return ContentError { QStringLiteral("err.subInactive:") + account.status };
}

} // namespace

// Ties a panel read to this controller and one load. The hooks may be called after the controller
// has ended, so they hold a QPointer and not a bare this.
QCoro::Task<PanelSnapshotResult> ContentController::readPanel(
    XtreamCredentials credentials, LoadTicket ticket)
{
    QPointer<ContentController> self(this);
    PanelSnapshotHooks hooks;
    hooks.markProgress = [self] {
        if (self)
            self->markProgress();
    };
    // A controller that is gone counts as stale, so the read has no reason to go on for it.
    hooks.isStale = [self, ticket] { return !self || self->isStale(ticket); };
    // A copy in the coroutine's frame, which stays valid during the read even if the controller
    // and its m_timings go away.
    const XtreamTimings timings = m_timings.xtream;
    // The leading :: is needed: inside the class the plain name would find the member
    // fetchPanelSnapshot and not the free function.
    PanelSnapshotResult result
        = co_await ::vexo::fetchPanelSnapshot(credentials, ticket.cancelToken, hooks, timings);
    co_return result;
}

// A stale read, a timeout and a failure all come back as nullopt, so a caller that must tell them
// apart has to use readPanel.
QCoro::Task<std::optional<PanelSnapshot>> ContentController::fetchPanelSnapshot(
    XtreamCredentials credentials, CancelTokenPtr token, quint64 generation)
{
    const LoadTicket ticket { generation, token };
    PanelSnapshotResult r = co_await readPanel(credentials, ticket);
    if (r.outcome != PanelSnapshotResult::Outcome::ok)
        co_return std::nullopt;
    co_return std::move(r.snapshot);
}

// Checks the account, reads the panel, saves the list and then shows it. The event is copied into
// the coroutine, but load is a reference, so the caller must keep it alive until the task ends.
// Failures go through reportLoadFailure, except a blocked account, which is published directly; a
// load that was stopped or cancelled ends without a word.
QCoro::Task<void> ContentController::xtreamSourceWork(LoadXtreamPlaylist event, SourceLoad& load)
{
    QPointer<ContentController> self(this);
    const LoadTicket ticket = load.ticket;
    auto stopped = [&] { return !self || isStale(ticket); };
    // The account's credentials are masked in every diagnostic from here on.
    addLogSecret(event.username);
    addLogSecret(event.password);
    addLogSecretsOfLink(event.server);
    debugLog(QStringLiteral("[LOAD XTREAM] Server: ") + redactStreamUrl(event.server));
    debugLog(QStringLiteral("[LOAD XTREAM] Time: ")
        + QDateTime::fromMSecsSinceEpoch(nowMs()).toString(Qt::ISODateWithMs));
    const XtreamCredentials credentials { event.server, event.username, event.password };
    const XtreamTimings timings = m_timings.xtream;

    try {
        if (!event.skipAccountCheck) {
            AccountFetch fetched = co_await fetchAccountWithin(
                credentials, ticket.cancelToken, timings.loadAccountLimit, timings);
            // Tested before the other outcomes, so that a cancelled fetch is not reported as a
            // timeout or a panel error.
            if (stopped() || fetched.cancelled)
                co_return;
            if (fetched.timedOut) {
                debugLog(QStringLiteral("[LOAD XTREAM] TIMEOUT: the account did not answer in time"));
                reportLoadFailure(load, ContentError { QStringLiteral("err.timeout") });
                co_return;
            }
            if (!fetched.account) {
                debugLog(QStringLiteral("[LOAD XTREAM] ERROR: ") + fetched.lastError);
                reportLoadFailure(load, ContentError { QStringLiteral("err.xtream") });
                co_return;
            }
            const XtreamAccountInfo account = *fetched.account;
            // Saved before its state is judged, so an unusable account is stored too.
            // checkAccountBeforeCache falls back on this copy when the panel does not answer.
            m_storage->saveXtreamAccount(account);
            if (stopped())
                co_return;
            if (usable(account)) {
                debugLog(QStringLiteral("[LOAD XTREAM] Subscription OK (expires ") + expiryText(account)
                    + QLatin1Char(')'));
            } else {
                debugLog(QStringLiteral("[LOAD XTREAM] Subscription unusable: ") + account.status
                    + QStringLiteral(" / ") + expiryText(account));
                // Published at once, also during a start-up refresh and a
                // refresh of the shown list.
                publishFor(ticket, blockedAccountError(account));
                co_return;
            }
        }

        PanelSnapshotResult read = co_await readPanel(credentials, ticket);
        if (stopped() || read.outcome == PanelSnapshotResult::Outcome::stale)
            co_return;
        if (read.outcome == PanelSnapshotResult::Outcome::timeout) {
            debugLog(QStringLiteral("[LOAD XTREAM] TIMEOUT: ") + read.error);
            reportLoadFailure(load, ContentError { QStringLiteral("err.timeout") });
            co_return;
        }
        // The second half of the test guards the dereference below: an ok outcome without a
        // snapshot is handled as a failure.
        if (read.outcome != PanelSnapshotResult::Outcome::ok || !read.snapshot) {
            // A failed list never replaces what is saved or shown.
            debugLog(QStringLiteral("[LOAD XTREAM] Error: ") + read.error);
            reportLoadFailure(load, ContentError { QStringLiteral("err.xtream") });
            co_return;
        }
        PanelSnapshot& snapshot = *read.snapshot;
        debugLog(QStringLiteral("[LOAD XTREAM] Total items: %1").arg(snapshot.allItems.size()));
        // An empty panel is a failure only where it would take the place of a list, that is, when
        // the same source is on show or during a start-up refresh. Otherwise the empty list is
        // accepted, and is saved and shown like any other.
        if (snapshot.allItems.empty() && (load.sameSourceShown || load.isStartupRefresh)) {
            reportLoadFailure(load, ContentError { QStringLiteral("err.noChannels") });
            co_return;
        }

        // The snapshot's lists are emptied from here on; read their sizes before this point, as
        // the log line above does.
        ItemList all = makeItemList(std::move(snapshot.allItems));
        ItemList live = makeItemList(std::move(snapshot.liveItems));
        CategoryList categories = makeCategoryList(std::move(snapshot.liveCategories));
        // Made in a worker while the list is saved. The panel's live list is
        // exactly the live items of the whole, in order: the views take it
        // rather than a second copy.
        keepItemsOfType(all, QStringLiteral("live"), live);
        // The worker holds its own share of the list, so an early return below does not take the
        // items away from it. keepItemsOfType has to be called before this starts, since the views
        // are prepared here.
        QFuture<CatalogueViews> views = QtConcurrent::run([all] { return prepareCatalogueViews(all); });

        // The stored entry is looked up only now because it may have been removed while the panel
        // was read.
        const std::optional<PlaylistEntry> stored
            = findStoredBySource(m_storage->playlists(), load.provisional);
        const QString trimmedName = event.name.trimmed();
        // A stored entry keeps its id, address and creation time, while the user name and password
        // come from the event. The id matters most: the channel cache is saved under it, and
        // storedLoad asks by it whether the cache belongs to the playlist. An event name of "  "
        // trims to nothing, so a stored name "Home" stays; with no stored entry either, the name
        // is "Xtream Account".
        PlaylistEntry entry(stored ? stored->id : QString::number(nowMs()),
            !trimmedName.isEmpty() ? trimmedName
                : stored           ? stored->name
                                   : QStringLiteral("Xtream Account"),
            stored ? stored->url : event.server, QStringLiteral("xtream"), event.username, event.password,
            stored ? std::optional<QDateTime>(stored->createdAt)
                   : std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(nowMs())));
        // Without a stored entry neither the playlist nor its channels are written, so a removed
        // playlist does not come back; the list is still shown.
        if (!stored) {
            debugLog(QStringLiteral("[LOAD XTREAM] Stored entry %1 is gone — loaded without saving")
                         .arg(event.playlistId.value_or(QString())));
        } else {
            debugLog(QStringLiteral("saving"));
            m_storage->addPlaylist(entry);
            if (stopped())
                co_return;
            QFuture<void> saved = m_storage->saveChannelCache(all, entry.id);
            // Waiting here keeps the thread free during the write, so waitForFinished below has
            // nothing left to wait for. A write error goes to the catch at the end, and the list
            // is then not shown.
            co_await saved;
            if (stopped())
                co_return;
            saved.waitForFinished(); // raises the write's error
            debugLog(QStringLiteral("saved"));
            debugLog(
                QStringLiteral("[LOAD XTREAM] Saved playlist and %1 channels to storage").arg(all->size()));
        }
        if (stopped())
            co_return;
        // The views were started before the save and may be ready already; both have to be done
        // before the list is shown.
        CatalogueViews made = co_await views;
        if (stopped())
            co_return;
        // Must stay ahead of the publish, which moves all away.
        setCatalogue(all, &entry, std::move(made));
        publish(ContentLoaded { std::move(all), std::move(live), std::move(categories), ContentTab::live,
            QStringLiteral("All"), QString(), entry });
        debugLog(QStringLiteral("emitted ContentLoaded"));
    } catch (const std::exception& ex) {
        // Asked first here as well: the exception may arrive after the controller has ended or a
        // newer load has begun, and reportLoadFailure must then not be called.
        if (stopped())
            co_return;
        // The text of an exception may contain the request's address with the credentials in it,
        // so it is redacted before it is logged.
        debugLog(QStringLiteral("[LOAD XTREAM] Error: ") + redactStreamUrl(QString::fromUtf8(ex.what())));
        reportLoadFailure(load, ContentError { QStringLiteral("err.xtream") });
    }
}

// The result tells the caller how to go on: ok and unknown let it continue, superseded means to
// stop silently, and blocked means that the error has already been published. Unknown covers a
// panel that did not answer, after which storedLoad probes the link.
QCoro::Task<AccountCheck> ContentController::checkAccountBeforeCache(
    XtreamCredentials credentials, CancelTokenPtr token, quint64 generation, bool useStoredFallback)
{
    QPointer<ContentController> self(this);
    const LoadTicket ticket { generation, token };
    auto stopped = [&] { return !self || isStale(ticket); };
    // Read before the fetch, so that the fallback judges the account as an earlier check left it.
    // Without useStoredFallback this is empty and the fallback can only answer unknown.
    const std::optional<XtreamAccountInfo> stored
        = useStoredFallback ? m_storage->readStoredXtreamAccount() : std::nullopt;
    // Only the expiry date of the stored account can block, since it can be judged without asking
    // the panel; a stored inactive status gives unknown. The lambda uses members, so it may be
    // called only after stopped() has been asked.
    auto fallback = [&]() -> AccountCheck {
        if (stored && isAccountExpired(*stored)) {
            debugLog(QStringLiteral("[LOAD STORED] Panel unreachable; the stored account says expired ")
                + expiryDateText(*stored).value_or(QString()));
            // One more attempt apart from this load: if the account has been renewed, the new date
            // is stored and the next check no longer falls back on the old one.
            refreshAccountInBackground(credentials);
            publishFor(ticket, blockedAccountError(*stored));
            return AccountCheck::blocked;
        }
        return AccountCheck::unknown;
    };

    const XtreamTimings timings = m_timings.xtream;
    AccountFetch fetched
        = co_await fetchAccountWithin(credentials, token, timings.accountCheckLimit, timings);
    if (stopped() || fetched.cancelled)
        co_return AccountCheck::superseded;
    // A timeout and an answer without an account lead to the same fallback; only the second has an
    // error worth logging.
    if (fetched.timedOut)
        co_return fallback();
    if (!fetched.account) {
        debugLog(QStringLiteral("[LOAD STORED] No account info (") + fetched.lastError
            + QStringLiteral(") — will probe the URL."));
        co_return fallback();
    }
    const XtreamAccountInfo account = *fetched.account;
    try {
        m_storage->saveXtreamAccount(account);
    } catch (const std::exception& ex) {
        debugLog(QStringLiteral("[LOAD STORED] Account check failed (") + QString::fromUtf8(ex.what())
            + QStringLiteral(") — will probe the URL."));
        co_return fallback();
    }
    if (stopped())
        co_return AccountCheck::superseded;
    if (usable(account)) {
        debugLog(QStringLiteral("[LOAD STORED] Subscription OK (expires ") + expiryText(account)
            + QLatin1Char(')'));
        co_return AccountCheck::ok;
    }
    debugLog(QStringLiteral("[LOAD STORED] BLOCKED: ") + account.status + QStringLiteral(" / ")
        + expiryText(account));
    publishFor(ticket, blockedAccountError(account));
    co_return AccountCheck::blocked;
}

// Starts the fetch and returns at once; nobody awaits the task. It publishes nothing, and its only
// lasting effect is the stored account.
void ContentController::refreshAccountInBackground(XtreamCredentials credentials)
{
    QPointer<ContentController> self(this);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in run itself, which is gone once this
    // method returns and the fetch is still under way.
    auto run = [](QPointer<ContentController> self, XtreamCredentials credentials,
                   XtreamTimings timings) -> QCoro::Task<void> {
        // No cancel token is passed, so a newer load does not stop this fetch; accountCheckLimit
        // bounds it.
        AccountFetch fetched
            = co_await fetchAccountWithin(credentials, nullptr, timings.accountCheckLimit, timings);
        // The controller may have ended during the fetch, so self is tested before its storage is
        // used. Without an account nothing is written.
        if (!self || !fetched.account)
            co_return;
        // An error of the save is dropped because no load is waiting for the result; it must not
        // leave a task that nobody awaits.
        try {
            self->m_storage->saveXtreamAccount(*fetched.account);
            debugLog(QStringLiteral("[ACCOUNT] Background refresh: ") + fetched.account->status
                + QStringLiteral(" / ") + expiryText(*fetched.account));
        } catch (const std::exception&) {
        }
    };
    run(self, credentials, m_timings.xtream);
}

} // namespace vexo
