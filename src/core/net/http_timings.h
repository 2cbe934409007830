#pragma once
// Durations of one HttpClient. Services hand in their own values; tests hand
// in short ones.
#include <QtGlobal>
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
    // The whole exchange, from the start of the request to the last body
    // byte; zero means no limit.
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout { 0 };
    // The slow-body rule: once this long has passed since the first body
    // bytes, the body must keep an average of at least minBodyBytesPerSecond
    // (counted on the wire, from those first bytes on); zero means no rule.
    static constexpr std::chrono::milliseconds kDefaultSlowBodyGrace { 0 };
    static constexpr qint64 kDefaultMinBodyBytesPerSecond = 0;

    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds sendTimeout = kDefaultSendTimeout;
    std::chrono::milliseconds receiveTimeout = kDefaultReceiveTimeout;
    std::chrono::milliseconds totalTimeout = kDefaultTotalTimeout;
    std::chrono::milliseconds slowBodyGrace = kDefaultSlowBodyGrace;
    qint64 minBodyBytesPerSecond = kDefaultMinBodyBytesPerSecond;
};

} // namespace vexo::net
