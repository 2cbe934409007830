// The stored load: the active playlist from its saved list or after a fresh
// download, with the account check and the link probe before a refresh.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/xtream/account_fetch.h"
#include "core/base/background_release.h"
#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/models/text_arena.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace vexo {

namespace {

// These two types decide how a load that showed nothing ends: storedLoad publishes ContentInitial
// for them, while the other types may start a refresh instead.
bool isLocalType(const QString& type)
{
    return type == u"m3u_local" || type == u"direct";
}

// A decoding failure becomes nullopt, so a caller can tell an unreadable file from one that holds
// an empty list. The path is taken by value because the coroutine's frame must own it while the
// worker runs.
QCoro::Task<std::optional<ItemVector>> decodeInWorker(QString path)
{
    try {
        QFuture<ItemVector> decoding = StorageService::decodeChannelCacheFileAsync(path);
        ItemVector items = co_await decoding;
        co_return items;
    } catch (const std::exception& ex) {
        debugLog(QStringLiteral("[LOAD STORED] Saved list unreadable: ") + QString::fromUtf8(ex.what()));
        co_return std::nullopt;
    }
}

} // namespace

// The age comes from the first file that exists, the live one before the legacy one. A file
// written at 1,000,000 ms and read at 1,300,000 ms gives 300,000, five minutes; a file time ahead
// of the clock gives a negative age. No file, or a path that cannot be had, gives nullopt.
std::optional<qint64> ContentController::channelCacheAgeMs() const
{
    try {
        for (const QString& path :
            { m_storage->channelCacheFile(QStringLiteral("live")), m_storage->legacyChannelCacheFile() }) {
            const QFileInfo info(path);
            if (info.exists())
                return nowMs() - info.lastModified().toMSecsSinceEpoch();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Only the live file is decoded, but the rest file must exist too: a lone half of the pair counts
// as no list, and readChannelCache then turns to the legacy file. No member is used after the
// co_await, so no QPointer is needed here.
QCoro::Task<std::optional<ItemVector>> ContentController::readLiveChannelCache()
{
    QString live, rest;
    try {
        live = m_storage->channelCacheFile(QStringLiteral("live"));
        rest = m_storage->channelCacheFile(QStringLiteral("rest"));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (!QFileInfo::exists(live) || !QFileInfo::exists(rest))
        co_return std::nullopt;
    std::optional<ItemVector> items = co_await decodeInWorker(live);
    co_return items;
}

// A missing, an unreadable and an empty rest file all give an empty vector, so the callers go on
// with the live part alone.
QCoro::Task<ItemVector> ContentController::readRestChannelCache()
{
    QString rest;
    try {
        rest = m_storage->channelCacheFile(QStringLiteral("rest"));
    } catch (const std::exception&) {
        co_return ItemVector {};
    }
    if (!QFileInfo::exists(rest))
        co_return ItemVector {};
    std::optional<ItemVector> items = co_await decodeInWorker(rest);
    co_return items.value_or(ItemVector {});
}

// The whole saved list in one vector: the live and rest pair first, the legacy file only when the
// live part gives nullopt. A live part that decodes to zero items still counts as read, so the
// result is then just the rest.
QCoro::Task<ItemVector> ContentController::readChannelCache()
{
    QPointer<ContentController> self(this);
    std::optional<ItemVector> live = co_await readLiveChannelCache();
    // The controller may have ended while the live part was decoded.
    if (!self)
        co_return ItemVector {};
    if (live) {
        ItemVector rest = co_await readRestChannelCache();
        // Room for both parts is made first, so that the insert does not have to move the live
        // items a second time. The live items stay in front.
        reserveItems(*live, live->size() + rest.size());
        live->insert(live->end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        co_return std::move(*live);
    }
    QString legacy;
    try {
        legacy = m_storage->legacyChannelCacheFile();
    } catch (const std::exception&) {
        co_return ItemVector {};
    }
    if (!QFileInfo::exists(legacy))
        co_return ItemVector {};
    std::optional<ItemVector> items = co_await decodeInWorker(legacy);
    co_return items.value_or(ItemVector {});
}

// The load runs in stages: settle what needs no cache, choose between a refresh and the saved
// list, check the account and the link, then show the live part and merge the rest into it. The
// controller may end or a newer load may start during each co_await, so stopped() must be asked
// after it, before a member is touched or anything is published.
QCoro::Task<void> ContentController::storedLoad(LoadStoredPlaylist event, LoadTicket ticket)
{
    QPointer<ContentController> self(this);
    // The test of self has to come first: isStale is a member call, and the short circuit keeps it
    // from running on a controller that has ended.
    auto stopped = [&] { return !self || isStale(ticket); };
    publishFor(ticket, ContentLoading {});
    const std::optional<PlaylistEntry> activeEntry = m_storage->activePlaylist();
    if (!activeEntry) {
        publishFor(ticket, ContentInitial {});
        co_return;
    }
    const PlaylistEntry active = *activeEntry;
    // The entry's credentials are masked in every diagnostic from here on.
    addLogSecret(active.username.value_or(QString()));
    addLogSecret(active.password.value_or(QString()));
    addLogSecretsOfLink(active.url);
    debugLog(QStringLiteral("[LOAD STORED] Found playlist: ") + active.name);
    debugLog(QStringLiteral("[LOAD STORED] Type: ") + active.type);
    debugLog(QStringLiteral("[LOAD STORED] URL: ") + redactStreamUrl(active.url));

    // The demo list is built in the program, so this branch needs no cache, account check or
    // probe.
    if (active.type == u"demo") {
        ItemList items = makeItemList(demoChannelItems());
        if (stopped())
            co_return;
        setCatalogue(items, &active);
        publish(ContentLoaded { items, liveItemsOf(items), makeCategoryList(categoriesOfItems(*items)),
            ContentTab::live, QStringLiteral("All"), QString(), active });
        co_return;
    }

    // A list saved for another playlist must not appear under this one. Without ownership the age
    // stays empty, which for a network source leads to a refresh below, unless only the saved list
    // was asked for.
    const bool owned = m_storage->cacheOwnedBy(active.id);
    const std::optional<qint64> age = owned ? channelCacheAgeMs() : std::nullopt;
    if (stopped())
        co_return;
    // A refresh request, a list owned by another playlist or a missing file is each enough to put
    // the refresh first. savedOnly overrules all of them, and a source that is not a network one
    // is not refreshed first.
    const bool refreshRequested = m_storage->refreshOnNextStart();
    const bool network = isNetworkSource(active);
    // A saved list counts as fresh only while its file time lies in the future.
    const bool refreshFirst = !event.savedOnly && network && !(!refreshRequested && owned && age && *age < 0);

    // The live file is decoded while the account check and the probe run.
    std::optional<QCoro::Task<std::optional<ItemVector>>> earlyLive;
    // The task starts as soon as it is made and is awaited only after the checks. It is not
    // started when a refresh comes first, as its result would go unused, nor when the saved list
    // belongs to another playlist.
    if (!refreshFirst && owned)
        earlyLive.emplace(readLiveChannelCache());

    const std::optional<XtreamCredentials> credentials = xtreamCredentials(active);
    bool accountGood = false;
    if (!event.savedOnly && credentials) {
        const AccountCheck outcome
            = co_await checkAccountBeforeCache(*credentials, ticket.cancelToken, ticket.generation, true);
        // A blocked account has already had its error published by the check, so nothing is added
        // here. An unknown outcome goes on to the probe.
        if (stopped() || outcome == AccountCheck::superseded || outcome == AccountCheck::blocked)
            co_return;
        accountGood = outcome == AccountCheck::ok;
    }

    // An account that answered well makes the probe needless. The prefix "http" also matches
    // "https".
    if (!event.savedOnly && !accountGood && network && active.url.startsWith(QLatin1String("http"))) {
        ProbeOptions probe;
        probe.timings = m_timings.xtream;
        const ProbeVerdict verdict = co_await probePlaylistUrl(active.url, ticket.cancelToken, probe);
        if (stopped())
            co_return;
        // A dead link ends the load even where a saved list exists; any other verdict lets it go
        // on.
        if (verdict == ProbeVerdict::dead) {
            publish(ContentError { QStringLiteral("err.playlist") });
            co_return;
        }
    }

    if (refreshFirst) {
        // The order of the cases matters: age is read only once it is known to be set. The
        // division drops the remainder, so 7,550,000 ms is logged as 125 minutes.
        const QString why = refreshRequested ? QStringLiteral("A refresh was asked for")
            : !age                           ? QStringLiteral("No usable cache")
                                             : QStringLiteral("Cache is %1 min old").arg(*age / 60000);
        debugLog(QStringLiteral("[LOAD STORED] ") + why
            + QStringLiteral(" — refreshing before the list is shown."));
        // The request is cleared before the refresh begins. A failure to clear it is only logged,
        // and the refresh goes ahead.
        if (refreshRequested) {
            try {
                m_storage->setRefreshOnNextStart(false);
            } catch (const std::exception& ex) {
                debugLog(QStringLiteral("[LOAD STORED] Could not clear the refresh request: ")
                    + QString::fromUtf8(ex.what()));
            }
        }
        beginStartupRefresh();
        loadPlaylistEntry(active, credentials.has_value(), accountGood, true);
        co_return;
    }

    // Cache first.
    std::optional<ItemVector> live;
    if (earlyLive)
        live = co_await std::move(*earlyLive);
    if (stopped())
        co_return;
    // An empty live part is treated as none, so that readChannelCache runs below and can still
    // bring the rest: with 0 live items and 200 films, the list shown is the 200 films.
    if (live && live->empty())
        live.reset();
    // The live part, kept for the merge with the rest below (freed in a
    // worker where no rest takes it over).
    std::shared_ptr<ItemVector> livePart;
    if (live)
        livePart = std::shared_ptr<ItemVector>(
            new ItemVector(std::move(*live)), [](const ItemVector* v) { deleteInBackground(v); });
    ItemVector list;
    if (!livePart && owned)
        list = co_await readChannelCache();
    if (stopped())
        co_return;
    // The shared lists of a catalogue, its categories and its views are
    // made in a worker: at hundreds of thousands of items each takes a
    // while.
    struct Shown {
        ItemList items;
        CategoryList categories;
        CatalogueViews views;
    };
    // The categories and the views are both worked out from items, so items may be moved into the
    // result only after them.
    const auto show = [](ItemList items) {
        Shown s;
        s.categories = makeCategoryList(categoriesOfItems(*items));
        s.views = prepareCatalogueViews(items);
        s.items = std::move(items);
        return s;
    };
    bool shownEmpty = !livePart && list.empty();
    ItemList shownLive;
    if (!shownEmpty) {
        debugLog(QStringLiteral("[LOAD STORED] Showing %1 saved channels.")
                     .arg(livePart ? livePart->size() : list.size()));
        // (A future of its own: not a temporary of the co_await.)
        QFuture<Shown> making = QtConcurrent::run([livePart, list = std::move(list), show]() mutable {
            // (The live part is copied: the merge takes it over.)
            return show(makeItemList(livePart ? *livePart : std::move(list)));
        });
        Shown shown = co_await making;
        if (stopped())
            co_return;
        // Taken before the views are moved into setCatalogue; the merge below reuses this list.
        shownLive = shown.views.live;
        setCatalogue(shown.items, &active, std::move(shown.views));
        publish(ContentLoaded { shown.items, shownLive, std::move(shown.categories), ContentTab::live,
            QStringLiteral("All"), QString(), active });
    }
    // Second stage: the live part is already on show, and the rest is added to it. Where the rest
    // is empty, the live catalogue stays as it is.
    if (livePart) {
        ItemVector rest = co_await readRestChannelCache();
        if (stopped())
            co_return;
        if (!rest.empty()) {
            QFuture<Shown> merging
                = QtConcurrent::run([livePart, rest = std::move(rest), shownLive, show]() mutable {
                      // The whole catalogue is the live part followed by
                      // the rest: where the rest holds no live item, its
                      // live items are those shown.
                      const bool restHasLive = std::any_of(
                          rest.begin(), rest.end(), [](const ContentItem& it) { return it.type == u"live"; });
                      // The worker that showed the live part has finished by now, so this one may
                      // empty the shared vector.
                      ItemVector all = std::move(*livePart);
                      reserveItems(all, all.size() + rest.size());
                      all.insert(all.end(), std::make_move_iterator(rest.begin()),
                          std::make_move_iterator(rest.end()));
                      ItemList items = makeItemList(std::move(all));
                      // This must come before show, which prepares the views. With 300 live items
                      // shown and 5,000 films in the rest, the live view is the same list of 300
                      // and not a new copy.
                      if (!restHasLive)
                          keepItemsOfType(items, QStringLiteral("live"), shownLive);
                      return show(std::move(items));
                  });
            Shown merged = co_await merging;
            if (stopped())
                co_return;
            setCatalogue(merged.items, nullptr, std::move(merged.views));
            // The state is read only now because it may have changed during the merge. If it is no
            // longer ContentLoaded, the catalogue is replaced but nothing is published.
            if (const ContentLoaded* shown = std::get_if<ContentLoaded>(&m_state))
                publish(shown->copyWith(merged.items, std::nullopt, std::move(merged.categories)));
            shownEmpty = false;
        }
    }
    if (!isLocalType(active.type)) {
        // Reached with nothing shown when the saved list looked fresh but decoded to no items; the
        // list is then downloaded after all.
        if (!event.savedOnly && shownEmpty && network) {
            beginStartupRefresh();
            loadPlaylistEntry(active, credentials.has_value(), accountGood, true);
        }
        co_return;
    }
    if (shownEmpty)
        publish(ContentInitial {});
}

} // namespace vexo
