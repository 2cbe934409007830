#pragma once
// Player timings for tests: the recovery chain runs in milliseconds. The
// watchdog is left long, so that a stall of a busy machine never reads as a
// stream that stopped answering; tests of the watchdog set their own.
#include "player/player_timings.h"

namespace vexo::test {

inline PlayerTimings fastPlayerTimings()
{
    using namespace std::chrono_literals;
    PlayerTimings t;
    t.diagnosticsInterval = 5ms;
    t.videoOutputWait = 50ms;
    t.watchdog = 60s;
    t.settleWindow = 0ms;
    t.ioRetryUnit = 4ms;
    t.retryUnit = 1ms;
    t.panelLimit = 300ms;
    t.probeLimit = 1000ms;
    t.badge = 80ms;
    t.copiedMessage = 80ms;
    t.delayToast = 80ms;
    t.controlsHide = 80ms;
    t.seekDebounce = 60ms;
    t.doubleActivation = 100ms;
    return t;
}

} // namespace vexo::test
