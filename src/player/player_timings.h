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

    // ---- opening and recovery ------------------------------------------------
    // An open that shows no playback within this long has failed.
    std::chrono::milliseconds watchdog { 12000 };
    // Failures reported this long after the previous stream was stopped for
    // another open belong to the old stream and are ignored.
    std::chrono::milliseconds settleWindow { 600 };
    // Fast retry n waits n units: the long unit for the engine's network
    // error codes, the short one for everything else.
    std::chrono::milliseconds ioRetryUnit { 3000 };
    std::chrono::milliseconds retryUnit { 350 };
    // The panel's answer to a fresh-link question.
    std::chrono::milliseconds panelLimit { 15000 };
    // Connect and receive limits of the link probe.
    std::chrono::milliseconds probeLimit { 5000 };

    // ---- screen layers ---------------------------------------------------------
    // The picture-mode badge and the "link copied" message.
    std::chrono::milliseconds badge { 2000 };
    std::chrono::milliseconds copiedMessage { 3000 };
    // The subtitle delay toast of the G and H keys.
    std::chrono::milliseconds delayToast { 900 };

    // ---- controls overlay --------------------------------------------------------
    std::chrono::milliseconds controlsHide { 5000 };
    std::chrono::milliseconds seekDebounce { 450 };

    // ---- channel panel -------------------------------------------------------------
    // A second activation of the same row within this long is ignored.
    std::chrono::milliseconds doubleActivation { 600 };
};

} // namespace vexo
