#pragma once
// Durations of the device portal. Services take them as a struct, so tests
// run the same code with short limits.
#include <chrono>

namespace vexo {

using namespace std::chrono_literals;

struct BackendTimings {
    // The device API client: connect, then receive.
    std::chrono::milliseconds connectTimeout = 8s;
    std::chrono::milliseconds receiveTimeout = 12s;
};

struct BootTimings {
    // Registration and portal sync together at start-up; after it the boot
    // goes on with the stored playlists.
    std::chrono::milliseconds portalLimit = 8s;
    // Before the first-run card shows when no playlist is stored.
    std::chrono::milliseconds firstRunDelay = 500ms;
    // The wait for the first load's answer.
    std::chrono::milliseconds loadLimit = 240s;
};

struct PortalTimings {
    // How long a copied value's caption says so.
    std::chrono::milliseconds copiedCaption = 2s;
};

} // namespace vexo
