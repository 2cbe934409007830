#pragma once
// Short durations that tests hand to services in place of the product's
// limits. Each subsystem keeps its own timings struct next to its code; the
// helpers here build short variants of them, so no test waits for a real
// time-out.
#include "core/net/http_timings.h"

#include <chrono>

namespace vexo::test {

using namespace std::chrono_literals;

struct TestTimings {
    // A limit that a test expects to run out.
    static constexpr std::chrono::milliseconds kShortLimit = 150ms;
    // A delay the code under test must sit through without giving up
    // (comfortably below kLongLimit, above kShortLimit).
    static constexpr std::chrono::milliseconds kDelay = 400ms;
    // A limit that must not run out during a test.
    static constexpr std::chrono::milliseconds kLongLimit = 5000ms;
    // Step of a slow body or of a polling fake.
    static constexpr std::chrono::milliseconds kTick = 20ms;
    // Upper bound for QTRY_* waits on something that should happen "soon".
    static constexpr int kWaitMs = 5000;
};

// HttpClient timings for tests: every limit long enough not to fire on a
// loopback answer; pass a field kShortLimit to make that one fire.
inline vexo::net::HttpTimings testHttpTimings()
{
    vexo::net::HttpTimings t;
    t.connectTimeout = TestTimings::kLongLimit;
    t.sendTimeout = TestTimings::kLongLimit;
    t.receiveTimeout = TestTimings::kLongLimit;
    return t;
}

// Milliseconds of a duration as int, for QTimer and QTRY_*_WITH_TIMEOUT.
constexpr int ms(std::chrono::milliseconds d)
{
    return int(d.count());
}

} // namespace vexo::test
