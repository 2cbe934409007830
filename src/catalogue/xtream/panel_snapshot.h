#pragma once
// One complete read of an Xtream panel: live streams, films and series, one
// list after the other, each under its own limit, then the live categories.
#include "catalogue/xtream/xtream_client.h"
#include "catalogue/xtream/xtream_timings.h"
#include "core/models/content_item.h"
#include "core/models/playlist_identity.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vexo {

struct PanelSnapshot {
    ItemVector liveItems;
    ItemVector allItems; // live, then films, then series
    std::vector<ContentCategory> liveCategories; // empty when allItems is empty
};

struct PanelSnapshotHooks {
    // Called after each of the three lists (the start-up refresh deadline).
    std::function<void()> markProgress;
    // True when a newer load has started; the snapshot then ends as stale.
    std::function<bool()> isStale;
};

struct PanelSnapshotResult {
    enum class Outcome {
        ok,
        stale, // superseded: a newer load, or the outer token was cancelled
        timeout, // a list or the live categories ran over their limit, or a request timed out
        failed, // a list request failed (HTTP error, refused status, not the expected JSON)
    };
    Outcome outcome = Outcome::failed;
    std::optional<PanelSnapshot> snapshot; // set for ok
    QString error; // for the debug log
};

// Reads the panel with an inner token linked to token (cancelling token
// cancels the snapshot's requests; a limit cancels only the inner token).
// A failed list is a failure, never an empty list: the caller keeps whatever
// it shows.
QCoro::Task<PanelSnapshotResult> fetchPanelSnapshot(XtreamCredentials credentials, CancelTokenPtr token,
    PanelSnapshotHooks hooks = {}, XtreamTimings timings = {});

} // namespace vexo
