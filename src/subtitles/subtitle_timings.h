#pragma once
// Durations of the subtitle services. Services take a SubtitleTimings;
// tests hand in short ones.
#include <chrono>

namespace vexo::subs {

struct SubtitleTimings {
    using ms = std::chrono::milliseconds;

    // Relay requests: connect, then receive (search and download; vote).
    static constexpr ms kRelayConnectTimeout { 12000 };
    static constexpr ms kRelayReceiveTimeout { 60000 };
    static constexpr ms kVoteReceiveTimeout { 15000 };
    // The panel's film record asked while a query is built.
    static constexpr ms kPanelInfoLimit { 12000 };

    ms relayConnectTimeout = kRelayConnectTimeout;
    ms relayReceiveTimeout = kRelayReceiveTimeout;
    ms voteReceiveTimeout = kVoteReceiveTimeout;
    ms panelInfoLimit = kPanelInfoLimit;
};

} // namespace vexo::subs
