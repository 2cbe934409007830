#pragma once
// Every duration of the home screens, in milliseconds. Tests hand in short
// ones through the home state's dependencies.
namespace vexo {

struct HomeTimings {
    int searchDebounceMs = 400; // top bar: a search goes out this long after the last edit
    int startScreenDelayMs = 6000; // VEXO_START_SCREEN panels open this long after start
    int clockTickMs = 1000; // side rail clock
};

} // namespace vexo
