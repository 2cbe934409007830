#pragma once
// Durations of the panel client, the panel snapshot, the account checks and
// the playlist link probe. Services take an XtreamTimings; tests hand in
// short ones.
#include <chrono>

namespace vexo {

struct XtreamTimings {
    using ms = std::chrono::milliseconds;

    // HTTP time-outs of every panel request.
    static constexpr ms kConnectTimeout { 10000 };
    static constexpr ms kReceiveTimeout { 90000 };
    // Receive time-out of a single-item question (askPanel).
    static constexpr ms kAskReceiveTimeout { 12000 };
    // Account request of the Xtream load.
    static constexpr ms kLoadAccountLimit { 15000 };
    // Account check before a refresh and the background account refresh.
    static constexpr ms kAccountCheckLimit { 12000 };
    // Each of the three panel lists of a snapshot (category names included).
    static constexpr ms kListLimit { 90000 };
    // The live categories at the end of a snapshot.
    static constexpr ms kCategoriesLimit { 15000 };
    // Link probe: the response must start within this, then the body has
    // this long to show what it is.
    static constexpr ms kProbeResponseLimit { 12000 };
    static constexpr ms kProbeBodyLimit { 8000 };
    // Receive time-out of the probe's download client.
    static constexpr ms kProbeReceiveTimeout { 30000 };

    ms connectTimeout = kConnectTimeout;
    ms receiveTimeout = kReceiveTimeout;
    ms askReceiveTimeout = kAskReceiveTimeout;
    ms loadAccountLimit = kLoadAccountLimit;
    ms accountCheckLimit = kAccountCheckLimit;
    ms listLimit = kListLimit;
    ms categoriesLimit = kCategoriesLimit;
    ms probeResponseLimit = kProbeResponseLimit;
    ms probeBodyLimit = kProbeBodyLimit;
    ms probeReceiveTimeout = kProbeReceiveTimeout;
};

} // namespace vexo
