#pragma once
// Durations of one HttpClient. Services hand in their own values; tests hand
// in short ones.
#include <chrono>

namespace vexo::net {

struct HttpTimings {
    // From the start of the request (name look-up and connection included)
    // until the request has been sent.
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout { 10000 };
    // A request body that makes no progress for this long.
    static constexpr std::chrono::milliseconds kDefaultSendTimeout { 10000 };
    // No response data (headers or body) for this long after the request was sent.
    static constexpr std::chrono::milliseconds kDefaultReceiveTimeout { 30000 };

    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds sendTimeout = kDefaultSendTimeout;
    std::chrono::milliseconds receiveTimeout = kDefaultReceiveTimeout;
};

} // namespace vexo::net
