/*
 * Reads live streams, films, series and live categories one after the other through one client and
 * joins them into a single snapshot. A time limit around each step cancels the shared inner token,
 * which is why the first step that ends badly also ends the whole read. The judge lambda turns
 * each list's result into an outcome, and nothing partial is returned. The live categories are the
 * exception: if they fail for a reason other than time, they are derived from the live items.
 */
#include "catalogue/xtream/panel_snapshot.h"

#include "catalogue/xtream/step_limit.h"
#include "core/base/log.h"

namespace vexo {

namespace {

using Outcome = PanelSnapshotResult::Outcome;

PanelSnapshotResult ended(Outcome outcome, QString error = {})
{
    PanelSnapshotResult r;
    r.outcome = outcome;
    r.error = std::move(error);
    return r;
}

} // namespace

QCoro::Task<PanelSnapshotResult> fetchPanelSnapshot(
    XtreamCredentials credentials, CancelTokenPtr token, PanelSnapshotHooks hooks, XtreamTimings timings)
{
    auto inner = std::make_shared<net::CancelToken>();
    if (token)
        inner->linkTo(token.get());
    XtreamClient client(credentials.server, credentials.username, credentials.password, inner, timings);

    // Either sign is enough, and both the hook and the token may be missing. With neither given, a
    // snapshot can't become stale.
    auto superseded = [&] { return (hooks.isStale && hooks.isStale()) || (token && token->isCancelled()); };
    auto progress = [&] {
        if (hooks.markProgress)
            hooks.markProgress();
    };

    // One list under its limit; an outcome other than ok ends the snapshot.
    auto judge
        = [&](const PanelResult<ItemVector>& list, const StepLimit& limit, const char* what) -> Outcome {
        // The order of these tests matters. Cancelling the outer token or running out of time also
        // makes the request fail, so testing the list first would report a stale or late read as a
        // plain failure.
        if (superseded())
            return Outcome::stale;
        if (limit.fired()) {
            debugLog(QStringLiteral("[PANEL API] %1 did not arrive in time").arg(QLatin1String(what)));
            return Outcome::timeout;
        }
        if (!list.ok()) {
            debugLog(
                QStringLiteral("[PANEL API] %1 failed: %2").arg(QLatin1String(what), list.failure->detail));
            return list.failure->kind == PanelFailure::Kind::timeout ? Outcome::timeout : Outcome::failed;
        }
        return Outcome::ok;
    };

    PanelResult<ItemVector> live;
    {
        // The client fetches the category names before the streams, so this one limit covers both
        // requests. The block ends the timer's life before the next step starts its own.
        StepLimit limit(inner.get(), timings.listLimit);
        live = co_await client.getLiveStreams();
        limit.stop();
        if (const Outcome o = judge(live, limit, "live streams"); o != Outcome::ok)
            co_return ended(o, QStringLiteral("live streams"));
    }
    progress();
    PanelResult<ItemVector> films;
    {
        StepLimit limit(inner.get(), timings.listLimit);
        films = co_await client.getVodStreams();
        limit.stop();
        if (const Outcome o = judge(films, limit, "films"); o != Outcome::ok)
            co_return ended(o, QStringLiteral("films"));
    }
    progress();
    PanelResult<ItemVector> series;
    {
        StepLimit limit(inner.get(), timings.listLimit);
        series = co_await client.getSeries();
        limit.stop();
        // Progress is marked before the verdict here, so the hook also runs when the series list
        // has failed; for the other two lists it runs after an ok verdict.
        progress();
        if (const Outcome o = judge(series, limit, "series"); o != Outcome::ok)
            co_return ended(o, QStringLiteral("series"));
    }

    debugLog(QStringLiteral("[PANEL API] live=%1 vod=%2 series=%3")
                 .arg(live.value.size())
                 .arg(films.value.size())
                 .arg(series.value.size()));

    PanelSnapshot snapshot;
    snapshot.allItems.reserve(live.value.size() + films.value.size() + series.value.size());
    // The live items are copied because they are needed twice, in allItems and in liveItems. Films
    // and series are moved, since nothing reads them afterwards. Their sizes therefore have to be
    // logged and reserved before this point.
    snapshot.allItems.insert(snapshot.allItems.end(), live.value.begin(), live.value.end());
    snapshot.allItems.insert(snapshot.allItems.end(), std::make_move_iterator(films.value.begin()),
        std::make_move_iterator(films.value.end()));
    snapshot.allItems.insert(snapshot.allItems.end(), std::make_move_iterator(series.value.begin()),
        std::make_move_iterator(series.value.end()));
    snapshot.liveItems = std::move(live.value);
    films = {};
    series = {};

    // A panel with three empty lists is still an ok result; it skips the categories request and
    // leaves liveCategories empty.
    if (!snapshot.allItems.empty()) {
        StepLimit limit(inner.get(), timings.categoriesLimit);
        PanelResult<std::vector<ContentCategory>> categories = co_await client.getLiveCategories();
        limit.stop();
        if (superseded())
            co_return ended(Outcome::stale);
        // A time-out ends the snapshot whether this limit or the HTTP client noticed it first;
        // other failures go on to the fallback below.
        if (limit.fired() || (!categories.ok() && categories.failure->kind == PanelFailure::Kind::timeout))
            co_return ended(Outcome::timeout, QStringLiteral("live categories"));
        if (categories.ok()) {
            snapshot.liveCategories = std::move(categories.value);
        } else {
            // The lists arrived; categories from the live items keep the
            // catalogue usable.
            debugLog(QStringLiteral("[PANEL API] live categories failed: ") + categories.failure->detail);
            snapshot.liveCategories = categoriesOfItems(snapshot.liveItems);
        }
    }
    if (superseded())
        co_return ended(Outcome::stale);
    PanelSnapshotResult result;
    result.outcome = Outcome::ok;
    result.snapshot = std::move(snapshot);
    co_return result;
}

} // namespace vexo
