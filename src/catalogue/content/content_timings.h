#pragma once
// Durations of the catalogue loads. The controller takes a ContentTimings;
// tests hand in short ones.
#include "catalogue/xtream/xtream_timings.h"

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
    // The start-up refresh deadline: checked every tick, fires after this long
    // without progress.
    static constexpr ms kStartupWatchdogTick { 1000 };
    static constexpr ms kStartupDeadline { 60000 };

    ms m3uConnectTimeout = kM3uConnectTimeout;
    ms m3uSendTimeout = kM3uSendTimeout;
    ms m3uDefaultReceiveTimeout = kM3uDefaultReceiveTimeout;
    ms m3uLoadReceiveTimeout = kM3uLoadReceiveTimeout;
    ms startupWatchdogTick = kStartupWatchdogTick;
    ms startupDeadline = kStartupDeadline;
    // The panel client, the panel snapshot, the account checks and the probe.
    XtreamTimings xtream;
};

} // namespace vexo
