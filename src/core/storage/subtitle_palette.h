#pragma once
// The subtitle colours whose index "subtitle_color" stores.
#include <QRgb>
#include <algorithm>
#include <array>

namespace vexo {

// White, yellow, cyan, green, red, orange.
inline constexpr std::array<QRgb, 6> subtitlePalette { 0xFFFFFFFF, 0xFFFFEB3B, 0xFF00E5FF, 0xFF69F0AE,
    0xFFFF5252, 0xFFFFA726 };

// The entry at index, the index held to the palette's range.
inline QRgb subtitleColourAt(int index)
{
    return subtitlePalette[std::size_t(std::clamp(index, 0, int(subtitlePalette.size()) - 1))];
}

} // namespace vexo
