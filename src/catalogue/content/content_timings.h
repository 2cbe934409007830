#pragma once
// Durations of the catalogue loads. The controller takes a ContentTimings;
// tests hand in short ones.
#include "catalogue/xtream/xtream_timings.h"

#include <QtGlobal>
#include <chrono>

namespace vexo {

struct ContentTimings {
    using ms = std::chrono::milliseconds;
    // The playlist download client.
    static constexpr ms kM3uConnectTimeout { 10000 };
    static constexpr ms kM3uSendTimeout { 10000 };
    static constexpr ms kM3uDefaultReceiveTimeout { 30000 };
    // Large playlists arrive slowly.
    static constexpr ms kM3uLoadReceiveTimeout { 120000 };
    // A playlist body must average at least kM3uMinBodyBytesPerSecond (on
    // the wire) once kM3uSlowBodyGrace has passed since its first bytes, and
    // the whole download ends within kM3uDownloadTimeLimit: a server that
    // trickles bytes keeps the receive time-out and the start-up deadline
    // from ever running out, but not these. 600,000 entries (about 120 MB)
    // take about 16 minutes at 1 Mbit/s.
    static constexpr ms kM3uSlowBodyGrace { 30000 };
    static constexpr qint64 kM3uMinBodyBytesPerSecond = 4096;
    static constexpr ms kM3uDownloadTimeLimit { 30 * 60 * 1000 };
    // Most bytes of a playlist body, on the wire and after decoding: about
    // twice the largest real lists.
    static constexpr qint64 kM3uBodySizeLimit = qint64(256) * 1024 * 1024;
    // The start-up refresh deadline: checked every tick, fires after this long
    // without progress.
    static constexpr ms kStartupWatchdogTick { 1000 };
    static constexpr ms kStartupDeadline { 60000 };

    ms m3uConnectTimeout = kM3uConnectTimeout;
    ms m3uSendTimeout = kM3uSendTimeout;
    ms m3uDefaultReceiveTimeout = kM3uDefaultReceiveTimeout;
    ms m3uLoadReceiveTimeout = kM3uLoadReceiveTimeout;
    ms m3uSlowBodyGrace = kM3uSlowBodyGrace;
    qint64 m3uMinBodyBytesPerSecond = kM3uMinBodyBytesPerSecond;
    ms m3uDownloadTimeLimit = kM3uDownloadTimeLimit;
    qint64 m3uBodySizeLimit = kM3uBodySizeLimit;
    ms startupWatchdogTick = kStartupWatchdogTick;
    ms startupDeadline = kStartupDeadline;
    // The panel client, the panel snapshot, the account checks and the probe.
    XtreamTimings xtream;
};

} // namespace vexo
