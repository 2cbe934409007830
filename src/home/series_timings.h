#pragma once
// Durations of the series page. The page takes a SeriesTimings; tests hand in
// short ones.
#include <chrono>

namespace vexo {

struct SeriesTimings {
    using ms = std::chrono::milliseconds;

    // The whole episode request, from the first byte sent to the parsed
    // answer; the request is ended when it runs out.
    static constexpr ms kLoadLimit { 20000 };

    ms loadLimit = kLoadLimit;
};

} // namespace vexo
