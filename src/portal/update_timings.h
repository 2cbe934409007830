#pragma once
// Durations of the update service and the changelog. Services take them as
// a struct, so tests run the same code with short limits.
#include <chrono>

namespace vexo {

struct UpdateTimings {
    using ms = std::chrono::milliseconds;
    // The manifest and installer client: connect, then receive (the receive
    // limit is inactivity, so a large installer is not cut short).
    ms connectTimeout { 12000 };
    ms receiveTimeout { 25000 };
    // From the installer's start to the end of the application.
    ms quitDelay { 1500 };
};

struct ChangelogTimings {
    using ms = std::chrono::milliseconds;
    ms connectTimeout { 8000 };
    ms receiveTimeout { 8000 };
};

// The top bar's panels.
struct PanelTimings {
    using ms = std::chrono::milliseconds;
    // "{label} copied" stays this long after the last copy.
    ms copyConfirmation { 2000 };
    // One arrow key's scroll of a panel's body, and its length in pixels.
    ms scrollDuration { 150 };
    double scrollStep = 150.0;
};

} // namespace vexo
