#pragma once
// The panel's account record under a time limit, and the playlist link probe.
#include "catalogue/xtream/xtream_client.h"
#include "catalogue/xtream/xtream_timings.h"
#include "core/models/playlist_identity.h"
#include "core/models/xtream_account.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

struct AccountFetch {
    std::optional<XtreamAccountInfo> account;
    bool timedOut = false; // the limit ran out first
    bool cancelled = false; // token was cancelled by its owner
    QString lastError; // the client's reason when no account came back
};

// fetchAccountInfo within limit; token may be null (the background refresh).
QCoro::Task<AccountFetch> fetchAccountWithin(XtreamCredentials credentials, CancelTokenPtr token,
    std::chrono::milliseconds limit, XtreamTimings timings = {});

// ---- link probe ----------------------------------------------------------------

enum class ProbeVerdict { ok, dead, unknown };
// "ok", "dead", "unknown".
QString probeVerdictText(ProbeVerdict verdict);

// No status: unknown; a status below 400 with a text that is not blank and
// holds "#EXTM3U": ok; anything else: dead.
ProbeVerdict probeVerdict(std::optional<int> status, const QByteArray& text);

// The bytes that decide a probe.
inline constexpr qsizetype kProbeDecisionBytes = 2048;

struct ProbeOptions {
    XtreamTimings timings;
    // The playlist download client's headers; "Range" is added.
    net::HttpHeaders headers = { { "User-Agent", "VLC/3.0.18 LibVLC/3.0.18" }, { "Accept", "*/*" },
        { "Connection", "keep-alive" } };
};

// GET url with "Range: bytes=0-4095". The link counts as alive as soon as
// "#EXTM3U" arrives; otherwise the first 2048 bytes (or the whole body when
// shorter) decide. No response within the response limit, no body bytes
// within the body limit, any request error and a cancellation give unknown.
QCoro::Task<ProbeVerdict> probePlaylistUrl(QString url, CancelTokenPtr token, ProbeOptions options = {});

} // namespace vexo
