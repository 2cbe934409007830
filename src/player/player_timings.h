#pragma once
// Durations of the player screen. Tests hand in short ones.

#include <chrono>

namespace vexo {

struct PlayerTimings {
    // Gap between two passes of the playback diagnostics.
    std::chrono::milliseconds diagnosticsInterval { 2000 };
    // How long an open waits for the video output before it goes on anyway
    // (the output appears on the first frame the window draws).
    std::chrono::milliseconds videoOutputWait { 3000 };
};

} // namespace vexo
