#pragma once
// Upper- and lower-case mappings of UTF-16 text unit by unit, exactly as
// QString::toUpper and QString::toLower give them, for the texts where
// every unit maps to one unit (Latin, Greek, Cyrillic, Arabic, Han and the
// other scripts, apart from the few characters whose full mapping has more
// units, such as "ß" -> "SS" or "İ" -> "i̇"). The mappings are taken from
// Qt's own per character, in blocks of 256 units made at first use; blocks
// without case share one table. Thread-safe.
#include <QStringView>
#include <atomic>
#include <cstdint>

namespace vexo::unit_case {

// A unit's mapping as the difference to add (modulo 2^16), or kNotOneUnit
// when the full mapping is not one unit (and for every surrogate).
inline constexpr std::uint16_t kNotOneUnit = 0x8000;

struct Deltas {
    std::uint16_t upper[256];
    std::uint16_t lower[256];
};

namespace detail {
extern std::atomic<const Deltas*> blocks[256];
const Deltas* makeBlock(unsigned index);
} // namespace detail

inline const Deltas& deltasOf(char16_t c)
{
    const Deltas* d = detail::blocks[c >> 8].load(std::memory_order_acquire);
    return d ? *d : *detail::makeBlock(c >> 8);
}

// The unit QString::toUpper / toLower makes of c, or -1 when its full
// mapping is not one unit or c is a surrogate.
inline int upperUnit(char16_t c)
{
    const std::uint16_t d = deltasOf(c).upper[c & 255];
    return d == kNotOneUnit ? -1 : char16_t(c + d);
}
inline int lowerUnit(char16_t c)
{
    const std::uint16_t d = deltasOf(c).lower[c & 255];
    return d == kNotOneUnit ? -1 : char16_t(c + d);
}

// Writes text.toUpper() (text.toLower()) into out, which has room for
// text.size() units, and returns true when the result has text's length
// unit for unit; returns false, with out undefined, when some unit's
// mapping has more units or a surrogate stands alone. Pairs of surrogates
// are mapped as their code point.
bool upperInto(QStringView text, char16_t* out);
bool lowerInto(QStringView text, char16_t* out);

} // namespace vexo::unit_case
