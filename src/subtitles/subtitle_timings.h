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
    // The player's subtitle messages: the floating line while the sheet is
    // closed, the sheet's line (cleared after the last message) while open.
    static constexpr ms kPlayerMessage { 2000 };
    static constexpr ms kSheetMessage { 6000 };
    // The sync prompt answers "later" by itself.
    static constexpr ms kSyncPromptAnswer { 20000 };
    // Watched time before the first and before any later sync question.
    static constexpr ms kSyncFirstAfter { 180000 };
    static constexpr ms kSyncNextAfter { 600000 };

    ms relayConnectTimeout = kRelayConnectTimeout;
    ms relayReceiveTimeout = kRelayReceiveTimeout;
    ms voteReceiveTimeout = kVoteReceiveTimeout;
    ms panelInfoLimit = kPanelInfoLimit;
    ms playerMessage = kPlayerMessage;
    ms sheetMessage = kSheetMessage;
    ms syncPromptAnswer = kSyncPromptAnswer;
    ms syncFirstAfter = kSyncFirstAfter;
    ms syncNextAfter = kSyncNextAfter;
};

} // namespace vexo::subs
