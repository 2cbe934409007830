#include "catalogue/classify/unit_case.h"

#include <QString>

namespace vexo::unit_case {

namespace detail {

std::atomic<const Deltas*> blocks[256];

namespace {

// Blocks where no unit changes under either mapping.
constexpr Deltas kCaseless {};

constexpr Deltas surrogateDeltas()
{
    Deltas d {};
    for (int i = 0; i < 256; ++i)
        d.upper[i] = d.lower[i] = kNotOneUnit;
    return d;
}
constexpr Deltas kSurrogates = surrogateDeltas();

// The difference of the one unit the full mapping gives, or kNotOneUnit.
std::uint16_t deltaTo(const QString& mapped, char16_t c)
{
    if (mapped.size() != 1)
        return kNotOneUnit;
    // A real difference of 0x8000 reads as the marker: such a unit goes
    // through the full mapping instead.
    return std::uint16_t(mapped[0].unicode() - c);
}

} // namespace

const Deltas* makeBlock(unsigned index)
{
    if (index >= 0xD8 && index <= 0xDF) {
        blocks[index].store(&kSurrogates, std::memory_order_release);
        return &kSurrogates;
    }
    auto* made = new Deltas;
    bool caseless = true;
    // The block as one text first: where its mapping keeps the length,
    // every unit maps to one unit (a longer mapping of one unit would make
    // it longer); else unit by unit.
    QString block(256, Qt::Uninitialized);
    for (unsigned i = 0; i < 256; ++i)
        block[i] = QChar(char16_t(index << 8 | i));
    for (bool upper : { true, false }) {
        const QString mapped = upper ? block.toUpper() : block.toLower();
        std::uint16_t* deltas = upper ? made->upper : made->lower;
        for (unsigned i = 0; i < 256; ++i) {
            const char16_t c = char16_t(index << 8 | i);
            if (mapped.size() == 256) {
                // (A real difference of 0x8000 reads as the marker.)
                deltas[i] = std::uint16_t(mapped[i].unicode() - c);
            } else {
                const QString one(QChar { c });
                deltas[i] = deltaTo(upper ? one.toUpper() : one.toLower(), c);
            }
            caseless = caseless && deltas[i] == 0;
        }
    }
    const Deltas* keep = made;
    if (caseless) {
        delete made;
        keep = &kCaseless;
    }
    const Deltas* expected = nullptr;
    if (!blocks[index].compare_exchange_strong(expected, keep, std::memory_order_acq_rel)) {
        // Another thread made it first: use that one.
        if (keep != &kCaseless)
            delete keep;
        return expected;
    }
    return keep;
}

} // namespace detail

namespace {

template <bool Upper> bool mapInto(QStringView text, char16_t* out)
{
    const auto* d = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            if constexpr (Upper)
                out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            else
                out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            continue;
        }
        const Deltas& b = deltasOf(c);
        const std::uint16_t delta = Upper ? b.upper[c & 255] : b.lower[c & 255];
        if (delta != kNotOneUnit) {
            out[i] = char16_t(c + delta);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            // The string mappings keep a pair's first unit and map its
            // code point within the same 1,024 (no mapping outside the
            // first 65,536 has more than one character).
            const char32_t cp = QChar::surrogateToUcs4(c, d[i + 1]);
            const char32_t m = Upper ? QChar::toUpper(cp) : QChar::toLower(cp);
            if (!QChar::requiresSurrogates(m) || QChar::highSurrogate(m) != c)
                return false;
            out[i] = c;
            out[i + 1] = QChar::lowSurrogate(m);
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

bool upperInto(QStringView text, char16_t* out)
{
    return mapInto<true>(text, out);
}

bool lowerInto(QStringView text, char16_t* out)
{
    return mapInto<false>(text, out);
}

} // namespace vexo::unit_case
