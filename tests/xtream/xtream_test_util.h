#pragma once
// Shared helpers of the panel tests.
#include "catalogue/xtream/xtream_timings.h"
#include "support/test_timings.h"

namespace vexo::test {

// Every limit long enough for a loopback answer.
inline XtreamTimings longXtreamTimings()
{
    XtreamTimings t;
    t.connectTimeout = TestTimings::kLongLimit;
    t.receiveTimeout = TestTimings::kLongLimit;
    t.askReceiveTimeout = TestTimings::kLongLimit;
    t.loadAccountLimit = TestTimings::kLongLimit;
    t.accountCheckLimit = TestTimings::kLongLimit;
    t.listLimit = TestTimings::kLongLimit;
    t.categoriesLimit = TestTimings::kLongLimit;
    t.probeResponseLimit = TestTimings::kLongLimit;
    t.probeBodyLimit = TestTimings::kLongLimit;
    t.probeReceiveTimeout = TestTimings::kLongLimit;
    return t;
}

} // namespace vexo::test
