#include "catalogue/content/m3u_parser.h"

#include "catalogue/content/m3u_naming.h"
#include "catalogue/content/m3u_parser_paths.h"
#include "core/base/prefault.h"
#include "core/base/prefix_parity.h"
#include "core/models/text_arena.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <simdjson.h>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
// The masks of the #EXTINF: lines are also made thirty-two bytes at a time
// where the processor can (chosen once, at run time).
#define VEXO_AVX2_MASKS 1
#include <immintrin.h>
#endif

// A function or lambda the compiler is asked to inline (its body runs for
// many places of each line).
#if defined(__GNUC__)
#define VEXO_INLINE __attribute__((always_inline))
#else
#define VEXO_INLINE
#endif
// A function whose calls are all inlined into it (the checks of its callees
// then fold with its own).
#if defined(__GNUC__)
#define VEXO_FLATTEN __attribute__((flatten))
#else
#define VEXO_FLATTEN
#endif

// p as a pointer the compiler cannot follow: a table of constants read
// through it is loaded from memory, where the compiler would otherwise make
// each constant in registers again.
template <class T> VEXO_INLINE inline const T* opaquePointer(const T* p)
{
    asm("" : "+r"(p));
    return p;
}

namespace vexo {

namespace {

// The three kinds as shared strings: every item of a kind points at one.
const QString& kindLive()
{
    static const QString s = QStringLiteral("live");
    return s;
}
const QString& kindMovie()
{
    static const QString s = QStringLiteral("movie");
    return s;
}
const QString& kindSeries()
{
    static const QString s = QStringLiteral("series");
    return s;
}

inline bool isSpaceChar(char16_t c)
{
    if (c < 128)
        return c == u' ' || (c >= 9 && c <= 13);
    return QChar(c).isSpace();
}

inline QStringView trimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    const char16_t* d = s.utf16();
    while (b < e && isSpaceChar(d[b]))
        ++b;
    while (e > b && isSpaceChar(d[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// ---- UTF-8 text ---------------------------------------------------------------------
// The parser works on the UTF-8 bytes: every rule it applies is about ASCII
// characters, which are the same bytes in UTF-8, and a UTF-8 sequence never
// contains an ASCII byte. Only the trimming looks at other characters (the
// Unicode white space), by decoding the one sequence at each end.

using Utf8View = std::string_view;

inline bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The code point of the valid sequence at p (lead byte >= 0x80) and its length.
inline char32_t decodeAt(const unsigned char* p, int& len)
{
    const unsigned c = p[0];
    if (c < 0xE0) {
        len = 2;
        return char32_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
    }
    if (c < 0xF0) {
        len = 3;
        return char32_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    len = 4;
    return char32_t(((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
}

// Whether a sequence with lead byte c can be white space: the white space
// outside ASCII is U+0085 and U+00A0 (lead C2), U+1680 (E1), U+2000 to
// U+200A, U+2028, U+2029, U+202F and U+205F (E2) and U+3000 (E3).
inline bool mayBeSpace(unsigned char c)
{
    return c == 0xC2 || (c >= 0xE1 && c <= 0xE3);
}

// The white space of QStringView::trimmed at both ends (ASCII and Unicode).
Utf8View trimUtf8Ends(Utf8View s)
{
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    size_t b = 0, e = s.size();
    while (b < e) {
        if (d[b] < 0x80) {
            if (!isAsciiSpace(d[b]))
                break;
            ++b;
            continue;
        }
        int len = 0;
        if (!mayBeSpace(d[b]) || !QChar::isSpace(decodeAt(d + b, len)))
            break;
        b += size_t(len);
    }
    while (e > b) {
        if (d[e - 1] < 0x80) {
            if (!isAsciiSpace(d[e - 1]))
                break;
            --e;
            continue;
        }
        size_t start = e - 1;
        while (start > b && (d[start] & 0xC0) == 0x80)
            --start;
        int len = 0;
        if (!mayBeSpace(d[start]) || !QChar::isSpace(decodeAt(d + start, len)))
            break;
        e = start;
    }
    return Utf8View(s.data() + b, e - b);
}
// Whether the valid UTF-8 s (not empty) begins and ends with a character
// that is no white space, told by the bytes at its ends: printable ASCII, or
// a sequence whose lead byte begins no white space (mayBeSpace). The last
// sequence is told by a lead byte among the last three bytes (a sequence of
// two or three bytes; one of four goes to the full trim).
inline bool hasVisibleEnds(Utf8View s)
{
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    const unsigned first = d[0], last = d[n - 1];
    if (first <= ' ' || (first >= 0x80 && mayBeSpace(static_cast<unsigned char>(first))))
        return false;
    if (last < 0x80)
        return last > ' ';
    // A continuation byte: the lead byte before it, or before the one
    // before it.
    if (n < 2)
        return false;
    const unsigned before = d[n - 2];
    if (before >= 0xC0)
        return before < 0xE0 && before != 0xC2;
    return n >= 3 && d[n - 3] >= 0xE0 && d[n - 3] < 0xF0 && !mayBeSpace(d[n - 3]);
}

VEXO_INLINE inline Utf8View trimUtf8(Utf8View s)
{
    // Mostly both ends are printable ASCII, or letters outside ASCII that
    // are no white space: nothing to trim.
    if (!s.empty()) {
        const auto first = static_cast<unsigned char>(s.front());
        const auto last = static_cast<unsigned char>(s.back());
        if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80)
            return s;
        if (hasVisibleEnds(s))
            return s;
    }
    return trimUtf8Ends(s);
}

// trimUtf8 of a text whose end is no white space (the rest of a trimmed
// line): mostly its first byte tells that there is nothing to trim.
VEXO_INLINE inline Utf8View trimUtf8Start(Utf8View s)
{
    if (!s.empty()) {
        const auto first = static_cast<unsigned char>(s.front());
        if (first > ' ' && (first < 0x80 || !mayBeSpace(first)))
            return s;
    }
    return trimUtf8Ends(s);
}

// The first c in [p, end), or end. Most searches here end within a few
// dozen bytes: the first 64 are looked at in place, sixteen at a time while
// they lie before readEnd (the end of the whole text, which may be read past
// end), the rest by memchr.
inline const char* findByte(const char* p, const char* end, char c, const char* readEnd)
{
    if (p >= end)
        return end;
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(c);
    const char* const inPlaceEnd = p + std::min<qsizetype>(std::min(end, readEnd - 15) - p, 64);
    for (; p < inPlaceEnd; p += 16) {
        const int m
            = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle));
        if (m) {
            const char* hit = p + __builtin_ctz(unsigned(m));
            return hit < end ? hit : end;
        }
    }
    if (p >= end)
        return end;
#endif
    const void* hit = std::memchr(p, c, size_t(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

// The first '=' or ',' in [p, end), or end (as findByte).
inline const char* findEqualsOrComma(const char* p, const char* end, const char* readEnd)
{
#ifdef __SSE2__
    while (p < end && readEnd - p >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int m = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('=')), _mm_cmpeq_epi8(b, _mm_set1_epi8(','))));
        if (m) {
            const char* hit = p + __builtin_ctz(unsigned(m));
            return hit < end ? hit : end;
        }
        p += 16;
    }
    if (p >= end)
        return end;
#endif
    while (p < end && *p != '=' && *p != ',')
        ++p;
    return p;
}

// Decodes the valid UTF-8 [p, p + size) at out as TextArena::decodeUtf8
// does, reading sixteen bytes at a time up to readEnd. It may write up to 15
// units past the end it returns (the caller's room).
inline char16_t* decodeText(const char* p, qsizetype size, char16_t* out, const char* readEnd)
{
#ifdef __SSE2__
    // A text of up to sixteen ASCII bytes (an id, a short name): widened in
    // one step.
    if (size_t(size - 1) < 16 && readEnd - p >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (!(unsigned(_mm_movemask_epi8(b)) & ((1u << size) - 1))) {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(b, zero));
            return out + size;
        }
    }
#endif
    return TextArena::decodeUtf8Reading(p, p + size, out, readEnd);
}

// decodeText out of line: for the texts the wide forms leave to it (long
// ones, those near the end of what can be read, addresses outside ASCII),
// kept out of the loop that inlines the wide forms.
[[gnu::noinline]] char16_t* decodeTextApart(const char* p, qsizetype size, char16_t* out, const char* readEnd)
{
    return decodeText(p, size, out, readEnd);
}

// The room decodeText may write past a text.
constexpr qsizetype kDecodeSlack = 16;

// Valid UTF-8 as a text of the arena (see decodeText).
QString addText(TextArena& arena, std::string_view s, const char* readEnd)
{
    if (s.empty())
        return QString();
    char16_t* out = arena.begin(qsizetype(s.size()) + kDecodeSlack);
    return arena.finish(decodeText(s.data(), qsizetype(s.size()), out, readEnd) - out);
}

// The bytes of an attribute key: [a-zA-Z0-9_-].
constexpr auto kKeyByte = [] {
    std::array<bool, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
    return t;
}();

template <typename Ch> inline bool isKeyChar(Ch c)
{
    if constexpr (sizeof(Ch) == 1)
        return kKeyByte[static_cast<unsigned char>(c)];
    else
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
}

template <typename Ch> inline Ch asciiLower(Ch c)
{
    return (c >= 'A' && c <= 'Z') ? Ch(c + 32) : c;
}

enum class WordKind { none, movie, series };

// Lower-case ASCII word at position i of d (length n), ignoring the case of
// ASCII letters only. For the ASCII words used here this is what "lower-case
// the text, then look for the word" gives, without making the copy. The
// first character has been tested by the caller.
template <typename Ch> inline bool wordAt(const Ch* d, qsizetype n, qsizetype i, std::string_view w)
{
    if (i + qsizetype(w.size()) > n)
        return false;
    for (size_t k = 1; k < w.size(); ++k)
        if (asciiLower(d[i + qsizetype(k)]) != Ch(w[k]))
            return false;
    return true;
}

// The Arabic block (U+0600 to U+06FF) that all Arabic kind words come from.
inline bool isArabicUnit(char16_t c)
{
    return c >= 0x0600 && c <= 0x06FF;
}

// The film words ("movie", "movies", "film", "films", "cinema", "vod" and four
// Arabic words) and the series words ("series", "serie", "season", "seasons",
// "show", "shows" and three Arabic words), in one pass over the text. A word
// that contains another word of its list ("movies", "seasons", ...) needs no
// test of its own; the Arabic words are looked for only in a text that has
// Arabic letters.
template <typename Ch> WordKind wordKindIn(const Ch* d, qsizetype n)
{
    bool series = false;
    bool arabic = false;
    for (qsizetype i = 0; i < n; ++i) {
        const Ch c = asciiLower(d[i]);
        switch (c) {
        case 'm':
            if (wordAt(d, n, i, "movie"))
                return WordKind::movie;
            break;
        case 'f':
            if (wordAt(d, n, i, "film"))
                return WordKind::movie;
            break;
        case 'c':
            if (wordAt(d, n, i, "cinema"))
                return WordKind::movie;
            break;
        case 'v':
            if (wordAt(d, n, i, "vod"))
                return WordKind::movie;
            break;
        case 's':
            if (!series && (wordAt(d, n, i, "serie") || wordAt(d, n, i, "season") || wordAt(d, n, i, "show")))
                series = true;
            break;
        default:
            if (isArabicUnit(c))
                arabic = true;
            break;
        }
    }
    if (arabic) {
        static constexpr std::u16string_view kFilmArabic[]
            = { u"\u0627\u0641\u0644\u0627\u0645", u"\u0641\u064a\u0644\u0645",
                  u"\u0623\u0641\u0644\u0627\u0645", u"\u0633\u064a\u0646\u0645\u0627" };
        static constexpr std::u16string_view kSeriesArabic = u"\u0645\u0633\u0644\u0633\u0644";
        const QStringView text(d, n);
        for (const std::u16string_view w : kFilmArabic)
            if (text.contains(QStringView(w.data(), qsizetype(w.size()))))
                return WordKind::movie;
        if (!series && text.contains(QStringView(kSeriesArabic.data(), qsizetype(kSeriesArabic.size()))))
            series = true;
    }
    return series ? WordKind::series : WordKind::none;
}

// What the word starting at d[i] (a byte that can begin one) tells: movie,
// series or nothing. The UTF-8 forms of the Arabic words all begin with a
// two-byte sequence, and a valid sequence only matches at its lead byte, so
// looking at every lead byte finds them where a search of the text would.
// The bytes of w at d[i] (within n).
VEXO_INLINE inline bool bytesAt(const char* d, qsizetype n, qsizetype i, std::string_view w)
{
    return n - i >= qsizetype(w.size()) && std::memcmp(d + i, w.data(), w.size()) == 0;
}

VEXO_INLINE inline WordKind wordKindAtByte(const char* d, qsizetype n, qsizetype i)
{
    switch (asciiLower(d[i])) {
    case 'm':
        return wordAt(d, n, i, "movie") ? WordKind::movie : WordKind::none;
    case 'f':
        return wordAt(d, n, i, "film") ? WordKind::movie : WordKind::none;
    case 'c':
        return wordAt(d, n, i, "cinema") ? WordKind::movie : WordKind::none;
    case 'v':
        return wordAt(d, n, i, "vod") ? WordKind::movie : WordKind::none;
    case 's':
        return wordAt(d, n, i, "serie") || wordAt(d, n, i, "season") || wordAt(d, n, i, "show")
            ? WordKind::series
            : WordKind::none;
    case '\xD8':
        switch (static_cast<unsigned char>(d[i + 1])) {
        case 0xA7: // alef
            return bytesAt(d, n, i, "\u0627\u0641\u0644\u0627\u0645") ? WordKind::movie : WordKind::none;
        case 0xA3: // alef with hamza
            return bytesAt(d, n, i, "\u0623\u0641\u0644\u0627\u0645") ? WordKind::movie : WordKind::none;
        case 0xB3: // seen
            return bytesAt(d, n, i, "\u0633\u064a\u0646\u0645\u0627") ? WordKind::movie : WordKind::none;
        default:
            return WordKind::none;
        }
    case '\xD9':
        switch (static_cast<unsigned char>(d[i + 1])) {
        case 0x81: // feh
            return bytesAt(d, n, i, "\u0641\u064a\u0644\u0645") ? WordKind::movie : WordKind::none;
        case 0x85: // meem
            return bytesAt(d, n, i, "\u0645\u0633\u0644\u0633\u0644") ? WordKind::series : WordKind::none;
        default:
            return WordKind::none;
        }
    default:
        return WordKind::none;
    }
}

// The bytes that can begin a kind word (either case) or one of the Arabic
// words (the lead bytes of U+0600 to U+067F).
constexpr auto kWordStart = [] {
    std::array<bool, 256> t {};
    for (unsigned char c : std::string_view("mfcvsMFCVS"))
        t[c] = true;
    t[0xD8] = t[0xD9] = true;
    return t;
}();

#ifdef __SSE2__
// The places in the sixteen bytes at p (which may be read up to p + 19)
// where a kind word can begin, as bits: a film word or a series word by its
// first three bytes (ASCII, either case: a letter ORed with 0x20 is its
// lower-case form, and no other byte becomes one) or by its first two
// letters (Arabic, four bytes). Every place where a word stands is among
// them; a place is a word only where wordKindAtByte says so. No branch
// depends on the bytes.
struct KindPlaces {
    unsigned movie = 0;
    unsigned series = 0;
};

inline KindPlaces kindPlacesAt(const char* p)
{
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
    const __m128i x20 = _mm_set1_epi8(0x20);
    const __m128i l0 = _mm_or_si128(r0, x20), l1 = _mm_or_si128(r1, x20), l2 = _mm_or_si128(r2, x20);
    const auto is = [](__m128i v, unsigned char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(c))); };
    const auto both = [](__m128i a, __m128i b) { return _mm_and_si128(a, b); };
    const auto either = [](__m128i a, __m128i b) { return _mm_or_si128(a, b); };
    const __m128i o1 = is(l1, 'o'), i1 = is(l1, 'i');
    // "mov", "fil", "cin", "vod"
    __m128i movie
        = either(either(both(both(is(l0, 'm'), o1), is(l2, 'v')), both(both(is(l0, 'f'), i1), is(l2, 'l'))),
            either(both(both(is(l0, 'c'), i1), is(l2, 'n')), both(both(is(l0, 'v'), o1), is(l2, 'd'))));
    // "ser", "sea", "sho"
    __m128i series = both(is(l0, 's'),
        either(both(is(l1, 'e'), either(is(l2, 'r'), is(l2, 'a'))), both(is(l1, 'h'), is(l2, 'o'))));
    // Alef feh, alef with hamza feh, seen yeh, feh yeh; meem seen.
    const __m128i d8 = is(r0, 0xD8), d9 = is(r0, 0xD9), d9Next = is(r2, 0xD9);
    const __m128i yehNext = both(d9Next, is(r3, 0x8A));
    movie = either(movie,
        either(both(both(d8, either(is(r1, 0xA7), is(r1, 0xA3))), both(d9Next, is(r3, 0x81))),
            either(both(both(d8, is(r1, 0xB3)), yehNext), both(both(d9, is(r1, 0x81)), yehNext))));
    series = either(series, both(both(d9, is(r1, 0x85)), both(is(r2, 0xD8), is(r3, 0xB3))));
    return { unsigned(_mm_movemask_epi8(movie)), unsigned(_mm_movemask_epi8(series)) };
}
#endif

#ifdef VEXO_AVX2_MASKS
extern bool g_wideMasks; // whether the wide forms are used (below)

// The same places, as one set of bits, in fewer steps where the processor
// can shuffle bytes (every processor of the wide masks can). The first
// three bytes of the words, each ORed with 0x20, make eight sets, one bit
// of a byte each, and the fourth byte of each word of four bytes or more
// is that of its set (a set of a shorter word, "vod", has every byte
// there); a byte stands for a set at a place by its two halves, each looked
// up in a table of sixteen (the sets whose byte at that place has that
// half). A place is kept where some set has all four bytes there by halves:
// a superset of the places where some word's bytes are (the fourth rules
// out most places of the Arabic article before a letter other than feh).
// Here for the thirty-two bytes at p, which may be read up to p + 34. The
// fifth and sixth bytes of the words make the tables of places 4 and 5 (a
// word of fewer bytes has every byte there): where they can be read, they
// rule out most places of the first two letters of an Arabic word that are
// not those of a kind word (as alef, feh within feh, teh, alef, feh, yeh, teh).
constexpr size_t kKindStartBytes = 6;
struct KindStartTables {
    std::array<std::uint8_t, 16> low[kKindStartBytes] {};
    std::array<std::uint8_t, 16> high[kKindStartBytes] {};
};

constexpr KindStartTables kKindStarts = [] {
    // The sets, by the first six bytes of their words: "movie", "film",
    // "cinema", "vod", "serie" and "season", "show"; alef or alef with
    // hamza, then feh, lam; seen, then yeh, noon; feh, then yeh, lam, and
    // meem, then seen, lam.
    constexpr std::string_view kSets[8][2] = { { "movie", "" }, { "film", "" }, { "cinema", "" },
        { "vod", "" }, { "serie", "season" }, { "show", "" },
        { "\xD8\xA7\xD9\x81\xD9\x84", "\xD8\xA3\xD9\x81\xD9\x84" }, { "\xD8\xB3\xD9\x8A\xD9\x86", "" } };
    constexpr std::string_view kLastSet[] = { "\xD9\x81\xD9\x8A\xD9\x84", "\xD9\x85\xD8\xB3\xD9\x84" };
    KindStartTables t;
    const auto add = [&](std::string_view w, unsigned set) {
        for (size_t k = 0; k < w.size(); ++k) {
            const auto b = static_cast<unsigned char>(static_cast<unsigned char>(w[k]) | 0x20);
            t.low[k][b & 15] |= std::uint8_t(1u << set);
            t.high[k][b >> 4] |= std::uint8_t(1u << set);
        }
        for (size_t k = w.size(); k < kKindStartBytes; ++k)
            for (size_t h = 0; h < 16; ++h) {
                t.low[k][h] |= std::uint8_t(1u << set);
                t.high[k][h] |= std::uint8_t(1u << set);
            }
    };
    for (unsigned set = 0; set < 8; ++set)
        for (std::string_view w : kSets[set])
            if (!w.empty())
                add(w, set);
    for (std::string_view w : kLastSet)
        add(w, 7);
    return t;
}();

// The tables of kKindStarts as rows of thirty-two bytes (each twice over,
// for both halves of a step): the low halves' of places 0 to 3, the high
// halves', then the masks of a half (0x0F) and of the case bit (0x20), then
// the low halves' of places 4 and 5 and their high halves'. Each row is
// read from memory in one load; made in registers, the masks take three
// instructions each.
struct KindStartRows {
    alignas(32) std::array<std::uint8_t, 32> rows[14];
};
constexpr KindStartRows kKindStartRows = [] {
    KindStartRows r {};
    for (size_t j = 0; j < 32; ++j) {
        for (size_t k = 0; k < 4; ++k) {
            r.rows[k][j] = kKindStarts.low[k][j % 16];
            r.rows[4 + k][j] = kKindStarts.high[k][j % 16];
        }
        for (size_t k = 4; k < kKindStartBytes; ++k) {
            r.rows[6 + k][j] = kKindStarts.low[k][j % 16];
            r.rows[8 + k][j] = kKindStarts.high[k][j % 16];
        }
        r.rows[8][j] = 0x0F;
        r.rows[9][j] = 0x20;
    }
    return r;
}();

// kKindStartRows, read through a pointer the compiler cannot follow (it
// would make the masks in registers again).
__attribute__((always_inline)) inline const std::uint8_t* kindStartRows()
{
    return opaquePointer(kKindStartRows.rows[0].data());
}

// Row r of kKindStartRows; t is kindStartRows().
__attribute__((target("avx2"), always_inline)) inline __m256i kindStartRow(const std::uint8_t* t, int r)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t + 32 * r));
}

// The sets whose byte at place k of their words the byte at p + k has, for
// each of the thirty-two places at p; t is kindStartRows().
__attribute__((target("avx2"), always_inline)) inline __m256i kindSetsAt(
    const std::uint8_t* t, const char* p, int k)
{
    const __m256i x0f = kindStartRow(t, 8);
    const __m256i b
        = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)), kindStartRow(t, 9));
    const __m256i low = _mm256_shuffle_epi8(kindStartRow(t, k < 4 ? k : 6 + k), _mm256_and_si256(b, x0f));
    const __m256i high = _mm256_shuffle_epi8(
        kindStartRow(t, k < 4 ? 4 + k : 8 + k), _mm256_and_si256(_mm256_srli_epi16(b, 4), x0f));
    return _mm256_and_si256(low, high);
}

// The places of sets (as kindSetsAt), as bits.
__attribute__((target("avx2"), always_inline)) inline unsigned placesOfSets(__m256i sets)
{
    return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sets, _mm256_setzero_si256())));
}

// What the words at the places of the bits of at (places i on) tell: movie
// if one is a film word, else series if one is a series word.
[[gnu::noinline]] WordKind wordKindAtPlaces(const char* d, qsizetype n, qsizetype i, unsigned at)
{
    bool series = false;
    for (; at; at &= at - 1) {
        const WordKind k = wordKindAtByte(d, n, i + __builtin_ctz(at));
        if (k == WordKind::movie)
            return k;
        series |= k == WordKind::series;
    }
    return series ? WordKind::series : WordKind::none;
}

// wordKindIn from place i on, one byte at a time.
[[gnu::noinline]] WordKind wordKindFrom(const char* d, qsizetype n, qsizetype i)
{
    bool series = false;
    for (; i < n; ++i) {
        if (!kWordStart[static_cast<unsigned char>(d[i])])
            continue;
        const WordKind k = wordKindAtByte(d, n, i);
        if (k == WordKind::movie)
            return k;
        series |= k == WordKind::series;
    }
    return series ? WordKind::series : WordKind::none;
}

// wordKindIn of text that can be read thirty-two bytes at a time up to
// readEnd, with kindSetsAt (most texts have no place to look at).
__attribute__((target("avx2"), noinline)) WordKind wordKindInSteps(
    const char* d, qsizetype n, const char* readEnd)
{
    const std::uint8_t* const t = kindStartRows();
    bool series = false;
    qsizetype i = 0;
    const qsizetype inPlaceEnd = std::min<qsizetype>(n, readEnd - d - 34);
    for (; i < inPlaceEnd; i += 32) {
        // The first three bytes; the fourth only where they leave places
        // (in most texts none).
        const __m256i sets = _mm256_and_si256(
            _mm256_and_si256(kindSetsAt(t, d + i, 0), kindSetsAt(t, d + i, 1)), kindSetsAt(t, d + i, 2));
        unsigned at = placesOfSets(sets);
        if (n - i < 32)
            at &= (1u << (n - i)) - 1;
        if (at) [[unlikely]]
            at &= placesOfSets(_mm256_and_si256(sets, kindSetsAt(t, d + i, 3)));
        if (at) [[unlikely]] {
            const WordKind k = wordKindAtPlaces(d, n, i, at);
            if (k == WordKind::movie)
                return k;
            series |= k == WordKind::series;
        }
    }
    if (i < n) [[unlikely]] {
        const WordKind k = wordKindFrom(d, n, i);
        if (k == WordKind::movie)
            return k;
        series |= k == WordKind::series;
    }
    return series ? WordKind::series : WordKind::none;
}

// The same; a text of one to thirty-two bytes (most titles) in its one
// step, with no frame and no constants set up for a loop. (An empty text
// may have no data at all.)
__attribute__((target("avx2"), noinline)) WordKind wordKindInWide(
    const char* d, qsizetype n, const char* readEnd)
{
    if (size_t(n - 1) >= 32 || readEnd - d <= 34) [[unlikely]]
        return wordKindInSteps(d, n, readEnd);
    const std::uint8_t* const t = kindStartRows();
    const __m256i sets
        = _mm256_and_si256(_mm256_and_si256(kindSetsAt(t, d, 0), kindSetsAt(t, d, 1)), kindSetsAt(t, d, 2));
    unsigned at = placesOfSets(sets) & (n < 32 ? (1u << n) - 1 : ~0u);
    if (!at) [[likely]]
        return WordKind::none;
    at &= placesOfSets(_mm256_and_si256(sets, kindSetsAt(t, d, 3)));
    return at ? wordKindAtPlaces(d, n, 0, at) : WordKind::none;
}
#endif

// The same over valid UTF-8: one pass, sixteen bytes at a time where the
// text can be read that far (to readEnd), the places where a word can begin
// found for all sixteen at once and only those looked at.
WordKind wordKindIn(const char* d, qsizetype n, const char* readEnd)
{
    bool series = false;
    qsizetype i = 0;
#ifdef __SSE2__
    if (readEnd) {
        const qsizetype inPlaceEnd = std::min<qsizetype>(n, readEnd - d - 18);
        for (; i < inPlaceEnd; i += 16) {
            KindPlaces at = kindPlacesAt(d + i);
            const unsigned inText = n - i < 16 ? (1u << (n - i)) - 1 : 0xFFFFu;
            at.movie &= inText;
            at.series &= inText;
            if (!(at.movie | at.series)) [[likely]]
                continue;
            for (unsigned m = at.movie; m; m &= m - 1)
                if (wordKindAtByte(d, n, i + __builtin_ctz(m)) == WordKind::movie)
                    return WordKind::movie;
            for (unsigned m = series ? 0 : at.series; m; m &= m - 1)
                series |= wordKindAtByte(d, n, i + __builtin_ctz(m)) == WordKind::series;
        }
    }
#endif
    for (; i < n; ++i) {
        if (!kWordStart[static_cast<unsigned char>(d[i])])
            continue;
        const WordKind k = wordKindAtByte(d, n, i);
        if (k == WordKind::movie)
            return k;
        series |= k == WordKind::series;
    }
    return series ? WordKind::series : WordKind::none;
}

WordKind wordKindOf(QStringView text)
{
    return wordKindIn(text.utf16(), text.size());
}
WordKind wordKindOf(Utf8View text, const char* readEnd = nullptr)
{
#ifdef VEXO_AVX2_MASKS
    if (readEnd && g_wideMasks)
        return wordKindInWide(text.data(), qsizetype(text.size()), readEnd);
#endif
    return wordKindIn(text.data(), qsizetype(text.size()), readEnd);
}

// The path word after the '/' at i of d (length n): true for a film path
// ("movie/", "vod/", "film/"); a series path ("series/", "serie/", "show/")
// sets series.
template <typename Ch> inline bool pathWordAt(const Ch* d, qsizetype n, qsizetype i, bool& series)
{
    const qsizetype j = i + 1;
    switch (asciiLower(d[j])) {
    case 'm':
        return wordAt(d, n, j, "movie/");
    case 'v':
        return wordAt(d, n, j, "vod/");
    case 'f':
        return wordAt(d, n, j, "film/");
    case 's':
        if (!series && (wordAt(d, n, j, "series/") || wordAt(d, n, j, "serie/") || wordAt(d, n, j, "show/")))
            series = true;
        return false;
    default:
        return false;
    }
}

// The bytes that can begin a path word (m, v, f or s in either case).
constexpr auto kPathWordStart = [] {
    std::array<bool, 256> t {};
    for (unsigned char c : std::string_view("mvfsMVFS"))
        t[c] = true;
    return t;
}();

#ifdef __SSE2__
// The places of the sixteen bytes at p that can begin a path word (m, v, f
// or s in either case).
inline __m128i pathWordStarts(const char* p)
{
    const __m128i next
        = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
    return _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('m')), _mm_cmpeq_epi8(next, _mm_set1_epi8('v'))),
        _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('f')), _mm_cmpeq_epi8(next, _mm_set1_epi8('s'))));
}
#endif

// "/movie/", "/vod/", "/film/" (films) and "/series/", "/serie/", "/show/"
// (series) in the address; film paths win.
template <typename Ch> WordKind urlKindIn(const Ch* d, qsizetype n, const Ch* readEnd = nullptr)
{
    bool series = false;
    qsizetype i = 0;
#ifdef __SSE2__
    if constexpr (sizeof(Ch) == 1) {
        // Sixteen places at a time: a '/' followed by a letter that can
        // begin a path word (either case).
        const qsizetype inPlaceEnd = readEnd ? std::min<qsizetype>(n - 1, readEnd - d - 16) : 0;
        for (; i < inPlaceEnd; i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            unsigned m = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('/')), pathWordStarts(d + i + 1))));
            if (n - 1 - i < 16)
                m &= (1u << (n - 1 - i)) - 1; // a '/' must have a byte after it
            for (; m; m &= m - 1)
                if (pathWordAt(d, n, i + __builtin_ctz(m), series))
                    return WordKind::movie;
        }
    }
#endif
    for (; i + 1 < n; ++i)
        if (d[i] == '/' && pathWordAt(d, n, i, series))
            return WordKind::movie;
    return series ? WordKind::series : WordKind::none;
}

WordKind urlKindOf(QStringView url)
{
    return urlKindIn(url.utf16(), url.size());
}
WordKind urlKindOf(Utf8View url, const char* readEnd)
{
    return urlKindIn(url.data(), qsizetype(url.size()), readEnd);
}

// The kind's text ("live" for none), made from a table of literals (as
// QStringLiteral makes one: no reference count), so a copy is three words
// and no static is looked at.
VEXO_INLINE inline QString kindText(WordKind k)
{
    struct Literal {
        const char16_t* text;
        qsizetype size;
    };
    static constexpr Literal kKinds[] = { { u"live", 4 }, { u"movie", 5 }, { u"series", 6 } };
    const Literal& l = kKinds[size_t(k)];
    return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(l.text), l.size));
}

// One pass over the attribute part of an #EXTINF: line: the attributes as
// the pattern ([a-zA-Z0-9_-]+)="([^"]*)" finds them (leftmost,
// non-overlapping), and the first comma that lies outside the attribute
// values. onAttribute gets the offsets and lengths of key and value.
template <typename Ch, typename OnAttribute>
qsizetype scanExtinf(const Ch* d, qsizetype n, OnAttribute&& onAttribute)
{
    qsizetype comma = -1;
    qsizetype p = 0;
    while (p < n) {
        if (!isKeyChar(d[p])) {
            if (d[p] == ',' && comma < 0)
                comma = p;
            ++p;
            continue;
        }
        const qsizetype keyStart = p;
        while (p < n && isKeyChar(d[p]))
            ++p;
        if (p + 1 < n && d[p] == '=' && d[p + 1] == '"') {
            const qsizetype valueStart = p + 2;
            qsizetype q = valueStart;
            if constexpr (sizeof(Ch) == 1) {
                const void* close = std::memchr(d + valueStart, '"', size_t(n - valueStart));
                q = close ? qsizetype(static_cast<const Ch*>(close) - d) : n;
            } else {
                while (q < n && d[q] != '"')
                    ++q;
            }
            if (q >= n) {
                // No closing quote: no further attribute can match, but the
                // title comma may still follow.
                for (qsizetype r = p; r < n && comma < 0; ++r)
                    if (d[r] == ',')
                        comma = r;
                break;
            }
            onAttribute(keyStart, p - keyStart, valueStart, q - valueStart);
            p = q + 1;
        }
    }
    return comma;
}

// The same over UTF-8 bytes, attribute by attribute: a match ends in `="`,
// so the scan goes from one `="` to the next. The key run that ends right at
// the `="` is the leftmost match: no earlier key run reaches a `="`, and the
// run cannot start any later (a greedy key takes the whole run). So there is
// an attribute exactly where the byte before the '=' is a key byte, and its
// key is the run of key bytes before the '=', which never reaches back past
// the previous value's closing quote or the ':' before d. Commas are looked
// for only in the bytes between the values. onAttribute gets the offset of
// the '=' (the key ends there) and the offset and length of the value; the
// caller tells the key by the bytes before it.
#ifdef __SSE2__
#ifdef VEXO_AVX2_MASKS
// The wide form also finds bits and takes the parity of the quotes with
// the processor's own instructions (every processor with AVX2 has them).
const bool kWideMasksSupported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt")
        && __builtin_cpu_supports("pclmul");
}();
bool g_wideMasks = kWideMasksSupported;
#endif

// The bits of a word of 64 bytes up to its first '\n' (all when it has
// none; the '\n' itself is no byte looked for).
VEXO_INLINE inline uint64_t upToNewline(uint64_t newline)
{
    return newline ^ (newline - 1);
}

// The places of '"' and of '=' or ',' in a line of at most kBytes bytes, as
// bit masks of 64 bytes each, all classified at once (the loads do not wait
// for one another, unlike searches that each start where the last ended).
//
// toLineEnd classifies the line up to its '\n' another way, for the
// attributes to be read in pairs of quotes: the quotes of each word, each
// quote taken as opening or closing by the parity of the quotes before it,
// and the first comma outside the pairs. That reading is the attribute
// walk's (scanExtinfMasks) whenever every opening quote of a pair follows a
// key byte and '=' (the other quotes of a line are stray: the walk passes
// over them, the pairing does not) and the last pair is closed. paired()
// tells the last; the caller checks the '=' and key byte of each pair.
class LineMasks {
public:
    static constexpr qsizetype kBytes = 512;

    LineMasks() = default;
    // The masks of the walk: d may be read up to n rounded up to 64 bytes.
    LineMasks(const char* d, qsizetype n)
    {
        m_words = size_t(n + 63) / 64;
        for (size_t w = 0; w < m_words; ++w)
            classify(d, w);
    }

    // The pairing of the line that begins at d, read up to the word of 64
    // bytes that holds its '\n', while that lies before readEnd and within
    // kBytes: the offset of the '\n', or -1 when it lies further (nothing
    // is of use then). It gives no masks for the walk.
    template <bool Wide = false> qsizetype toLineEnd(const char* d, const char* readEnd)
    {
#ifdef VEXO_AVX2_MASKS
        if (Wide || g_wideMasks)
            return toLineEndWide(d, readEnd);
#endif
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i newline = _mm_set1_epi8('\n');
        Pairing pairing;
        for (size_t w = 0; w < kBytes / 64; ++w) {
            if (readEnd - (d + 64 * w) < 64)
                return -1;
            uint64_t q = 0, c = 0, nl = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 64 * w + 16 * k));
                q |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, quote)))) << (16 * k);
                c |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, comma)))) << (16 * k);
                nl |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, newline)))) << (16 * k);
            }
            const uint64_t upTo = upToNewline(nl);
            pair(pairing, w, q & upTo, c & upTo, prefixParity(q & upTo));
            if (nl) {
                done(pairing, w + 1);
                return qsizetype(w * 64 + size_t(__builtin_ctzll(nl)));
            }
        }
        return -1;
    }

    // The first '"' in [from, limit), or limit.
    qsizetype quote(qsizetype from, qsizetype limit) const
    {
        return find(m_quote, from, limit);
    }
    // The words of 64 bytes classified, and the '=' or ',' places in word w.
    size_t words() const
    {
        return m_words;
    }
    uint64_t equalsOrCommaWord(size_t w) const
    {
        return m_equalsOrComma[w];
    }

    // After toLineEnd: whether the last pair of quotes is closed, the
    // quotes of word w (up to the '\n'), their count in all words and the
    // first comma outside the pairs (-1 when none).
    bool paired() const
    {
        return !m_inside;
    }
    uint64_t quoteWord(size_t w) const
    {
        return m_quote[w];
    }
    int quoteCount() const
    {
        return m_quoteCount;
    }
    qsizetype pairedComma() const
    {
        return m_comma == kNoComma ? -1 : qsizetype(m_comma);
    }

private:
    // The pairing of the words read so far (kept while the words are read,
    // and taken by done once the line end is found).
    struct Pairing {
        uint64_t inside = 0;
        unsigned comma = kNoComma;
        int quoteCount = 0;
    };
#ifdef VEXO_AVX2_MASKS
    // toLineEnd with each word classified in two steps of thirty-two bytes.
    // The first two words (where most lines end) are read here, with no
    // frame; the words after them by toLineEndAfter.
    __attribute__((target("avx2,bmi,popcnt,pclmul"))) qsizetype toLineEndWide(
        const char* d, const char* readEnd)
    {
        if (readEnd - d < 64)
            return -1;
        const char* const k = wideBytes();
        Pairing pairing;
        if (const uint64_t nl = wideWord(k, pairing, 0, d)) {
            done(pairing, 1);
            return qsizetype(__builtin_ctzll(nl));
        }
        if (readEnd - d < 128)
            return -1;
        if (const uint64_t nl = wideWord(k, pairing, 1, d + 64)) {
            done(pairing, 2);
            return qsizetype(64 + __builtin_ctzll(nl));
        }
        return toLineEndAfter(d, readEnd, pairing);
    }
    // toLineEndWide from word 2 on, after the pairing of words 0 and 1.
    __attribute__((target("avx2,bmi,popcnt,pclmul"), noinline)) qsizetype toLineEndAfter(
        const char* d, const char* readEnd, Pairing pairing)
    {
        const char* const k = wideBytes();
        for (size_t w = 2; w < kBytes / 64; ++w) {
            const char* const at = d + 64 * w;
            if (readEnd - at < 64)
                return -1;
            if (const uint64_t nl = wideWord(k, pairing, w, at)) {
                done(pairing, w + 1);
                return qsizetype(w * 64 + size_t(__builtin_ctzll(nl)));
            }
        }
        return -1;
    }
    // Word w, at at, paired after the words before it: its '\n' places. k
    // is wideBytes().
    __attribute__((target("avx2,bmi,popcnt,pclmul"), always_inline)) uint64_t wideWord(
        const char* k, Pairing& pairing, size_t w, const char* at)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const uint64_t nl = wideBits(lo, hi, k, 0);
        const uint64_t upTo = upToNewline(nl);
        const uint64_t q = wideBits(lo, hi, k, 1) & upTo;
        const uint64_t parity = uint64_t(_mm_cvtsi128_si64(
            _mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(q)), _mm_set1_epi8(char(0xFF)), 0)));
        pair(pairing, w, q, wideBits(lo, hi, k, 2) & upTo, parity);
        return nl;
    }

    // The places in the sixty-four bytes lo, hi of the byte of row `row` of
    // kWideBytes (at k), compared where it lies in memory.
    __attribute__((target("avx2"), always_inline)) static uint64_t wideBits(
        __m256i lo, __m256i hi, const char* k, int row)
    {
        const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(k + 32 * row));
        return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c))))
            | uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c)))) << 32;
    }
    // The bytes a word is compared with, thirty-two of each: '\n', '"',
    // ','. Made in registers, each takes three instructions per line.
    alignas(32) static constexpr auto kWideBytes = [] {
        std::array<char, 96> a {};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = "\n\","[i / 32];
        return a;
    }();
    // kWideBytes, read through a pointer the compiler cannot follow (it
    // would make the bytes in registers again).
    __attribute__((always_inline)) static const char* wideBytes()
    {
        return opaquePointer(kWideBytes.data());
    }
#endif

    // The masks of the walk in word w.
    void classify(const char* d, size_t w)
    {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i equals = _mm_set1_epi8('=');
        const __m128i comma = _mm_set1_epi8(',');
        uint64_t q = 0, ec = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 64 * w + 16 * k));
            q |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, quote)))) << (16 * k);
            ec |= uint64_t(uint32_t(
                      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, equals), _mm_cmpeq_epi8(b, comma)))))
                << (16 * k);
        }
        m_quote[w] = q;
        m_equalsOrComma[w] = ec;
    }

    // The pairing of word w after that of the words before it, from its
    // quotes, its commas and the parity of its quotes (prefixParity).
    VEXO_INLINE void pair(Pairing& p, size_t w, uint64_t quote, uint64_t comma, uint64_t parity)
    {
        m_quote[w] = quote;
        p.quoteCount += __builtin_popcountll(quote);
        const uint64_t inside = parity ^ p.inside;
        p.inside = uint64_t(int64_t(inside) >> 63);
        const uint64_t outside = comma & ~inside;
        const auto at = unsigned(w * 64 + size_t(__builtin_ctzll(outside | uint64_t(1) << 63)));
        p.comma = std::min(p.comma, at | (0u - unsigned(outside == 0))); // kNoComma when none
    }
    VEXO_INLINE void done(const Pairing& p, size_t words)
    {
        m_words = words;
        m_inside = p.inside;
        m_comma = p.comma;
        m_quoteCount = p.quoteCount;
    }

    qsizetype find(const uint64_t* masks, qsizetype from, qsizetype limit) const
    {
        if (from >= limit)
            return limit;
        size_t w = size_t(from) >> 6;
        uint64_t m = masks[w] & (~uint64_t(0) << (size_t(from) & 63));
        while (!m) {
            if (++w >= m_words)
                return limit;
            m = masks[w];
        }
        const auto hit = qsizetype(w * 64 + size_t(__builtin_ctzll(m)));
        return hit < limit ? hit : limit;
    }

    static constexpr unsigned kNoComma = ~0u;
    size_t m_words = 0;
    uint64_t m_quote[kBytes / 64];
    uint64_t m_equalsOrComma[kBytes / 64];
    uint64_t m_inside = 0; // all bits when the words so far end inside a pair
    unsigned m_comma = kNoComma;
    int m_quoteCount = 0;
};

// The walk of scanExtinfBytes over the masks of the whole line.
template <typename OnAttribute>
VEXO_INLINE inline qsizetype scanExtinfMasks(
    const char* d, qsizetype n, const char* readEnd, const LineMasks& masks, OnAttribute&& onAttribute)
{
    qsizetype comma = -1;
    qsizetype p = 0;
    // The '=' and ',' places in order, word by word; after a value the walk
    // goes on past its closing quote. An '=' needs a byte after it.
    const size_t words = masks.words();
    size_t w = 0;
    uint64_t m = words ? masks.equalsOrCommaWord(0) : 0;
    for (;;) {
        while (!m && ++w < words)
            m = masks.equalsOrCommaWord(w);
        if (!m)
            break;
        const auto e = qsizetype(w * 64 + size_t(__builtin_ctzll(m)));
        if (e >= n - 1)
            break;
        m &= m - 1;
        if (d[e] == ',') {
            if (comma < 0)
                comma = e;
            continue;
        }
        if (d[e + 1] != '"' || !isKeyChar(d[e - 1]))
            continue;
        const qsizetype valueStart = e + 2;
        const qsizetype q = masks.quote(valueStart, n);
        if (q == n)
            break; // no closing quote: no further attribute can match
        onAttribute(e, valueStart, q - valueStart);
        p = q + 1;
        w = size_t(p) >> 6;
        if (w >= words)
            break;
        m = masks.equalsOrCommaWord(w) & (~uint64_t(0) << (size_t(p) & 63));
    }
    if (comma < 0 && n > p)
        if (const char* c = findByte(d + p, d + n, ',', readEnd); c != d + n)
            comma = qsizetype(c - d);
    return comma;
}
#endif

// (Out of line: most lines are read by readPairs.)
template <typename OnAttribute>
[[gnu::noinline]] qsizetype scanExtinfBytes(
    const char* d, qsizetype n, const char* readEnd, OnAttribute&& onAttribute)
{
    qsizetype comma = -1;
    qsizetype p = 0;
#ifdef __SSE2__
    if (n <= LineMasks::kBytes && readEnd - d >= (n + 63) / 64 * 64) {
        const LineMasks masks(d, n);
        return scanExtinfMasks(d, n, readEnd, masks, onAttribute);
    }
#endif
    const auto findComma = [&](qsizetype from, qsizetype to) {
        if (comma < 0 && to > from)
            if (const char* c = findByte(d + from, d + to, ',', readEnd); c != d + to)
                comma = qsizetype(c - d);
    };
    qsizetype search = 0; // where the next '=' is looked for
    while (search + 1 < n) {
        // Until the first comma outside the values is known, it is looked
        // for together with the '=': every byte passed over on the way to
        // a key lies outside the values (and a key holds no comma).
        const char* eq = comma < 0 ? findEqualsOrComma(d + search, d + n - 1, readEnd)
                                   : findByte(d + search, d + n - 1, '=', readEnd);
        if (eq == d + n - 1)
            break;
        if (*eq == ',') {
            comma = qsizetype(eq - d);
            search = comma + 1;
            continue;
        }
        const qsizetype e = qsizetype(eq - d);
        if (d[e + 1] != '"' || !isKeyChar(d[e - 1])) {
            search = e + 1;
            continue;
        }
        const qsizetype valueStart = e + 2;
        const char* close = findByte(d + valueStart, d + n, '"', readEnd);
        if (close == d + n) {
            // No closing quote: no further attribute can match, but the
            // title comma may still follow.
            findComma(p, n);
            return comma;
        }
        const qsizetype q = qsizetype(close - d);
        onAttribute(e, valueStart, q - valueStart);
        p = q + 1;
        search = p;
    }
    findComma(p, n);
    return comma;
}

// The N bytes at a are those of the literal b, compared as whole words.
template <size_t N> inline bool sameBytes(const char* a, const char (&b)[N + 1])
{
    if constexpr (N >= 8) {
        uint64_t x, y, u, v;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        std::memcpy(&u, a + N - 8, 8);
        std::memcpy(&v, b + N - 8, 8);
        return x == y && u == v;
    } else if constexpr (N >= 4) {
        uint32_t x, y, u, v;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&u, a + N - 4, 4);
        std::memcpy(&v, b + N - 4, 4);
        return x == y && u == v;
    } else {
        return std::memcmp(a, b, N) == 0;
    }
}

// A value of an #EXTINF: line, absent until set. A value that is there,
// even an empty one, points into the line, so the view alone tells.
class LineValue {
public:
    LineValue& operator=(Utf8View value)
    {
        m_view = value;
        return *this;
    }
    void reset() { m_view = Utf8View(); }
    explicit operator bool() const { return m_view.data() != nullptr; }
    const Utf8View& operator*() const { return m_view; }
    const Utf8View* operator->() const { return &m_view; }
    operator std::optional<Utf8View>() const
    {
        return m_view.data() ? std::optional<Utf8View>(m_view) : std::nullopt;
    }

private:
    Utf8View m_view;
};

// What one #EXTINF: line says: views into the UTF-8 text.
struct ExtinfFields {
    LineValue tvgId, tvgLogo, logo, groupTitle;
    Utf8View title; // empty when there is none ("Unknown")
    LineValue other; // the values of the other keys, read and left
};

// Where in ExtinfFields the field of each slot of keySlot lies.
constexpr size_t kFieldAt[] = { offsetof(ExtinfFields, other), offsetof(ExtinfFields, tvgId),
    offsetof(ExtinfFields, tvgLogo), offsetof(ExtinfFields, logo), offsetof(ExtinfFields, groupTitle) };
VEXO_INLINE inline LineValue& fieldAt(ExtinfFields& f, size_t at)
{
    return *reinterpret_cast<LineValue*>(reinterpret_cast<char*>(&f) + at);
}

#ifdef __SSE2__
static_assert(std::endian::native == std::endian::little);

// The eight bytes at p as one word.
VEXO_INLINE inline uint64_t word8(const char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
// The word of the eight bytes of s, as word8 reads them.
constexpr uint64_t wordOf(const char (&s)[9])
{
    uint64_t w = 0;
    for (size_t i = 0; i < 8; ++i)
        w |= uint64_t(static_cast<unsigned char>(s[i])) << (8 * i);
    return w;
}

// How a key that ends at '=' is told: the bytes of the eight before the '='
// that the key's own bytes take (last, under lastMask), its first bytes in
// the eight that begin twelve before the '=' (before, under beforeMask),
// the place of the byte before the key (back bytes before the '='; it must
// be no key byte) and the field the value goes to (see keySlot).
struct KeyCheck {
    uint64_t lastMask = 0, last = 0, beforeMask = 0, before = 0;
    int back = 1;
    unsigned slot = 0;
};
// By the last three bits of the fourth byte before the '=' and whether the
// fifth is '-': the only key that can be kept there.
constexpr auto kKeyChecks = [] {
    std::array<KeyCheck, 16> t {};
    const uint64_t all = ~uint64_t(0);
    t['g' & 7] = { all << 16, wordOf("\0\0tvg-id"), 0, 0, 7, 1 }; // "g-id"
    t[('l' & 7) | 8] = { all, wordOf("tvg-logo"), 0, 0, 9, 2 }; // "-logo"
    t['l' & 7] = { all << 32, wordOf("\0\0\0\0logo"), 0, 0, 5, 3 }; // "logo" after another byte
    t['i' & 7] = { all, wordOf("up-title"), wordOf("\0\xff\xff\xff\0\0\0\0"), wordOf("\0gro\0\0\0\0"), 12,
        4 }; // "itle"
    return t;
}();

// The field a key that ends at eq (the '=' of an attribute, with at least
// twelve bytes of the line before it) is kept in: 1 tvg-id, 2 tvg-logo,
// 3 logo, 4 group-title, 0 any other key. One table step and one check,
// whatever the key (no decision per key).
VEXO_INLINE inline unsigned keySlot(const char* eq)
{
    const KeyCheck& k = kKeyChecks[(static_cast<unsigned char>(eq[-4]) & 7) | (eq[-5] == '-' ? 8 : 0)];
    const bool kept = ((word8(eq - 8) & k.lastMask) == k.last) & ((word8(eq - 12) & k.beforeMask) == k.before)
        & !kKeyByte[static_cast<unsigned char>(eq[-k.back])];
    return k.slot & -unsigned(kept);
}

// The keys of the attributes of the lines read so far. A key is kept as the
// sixteen bytes that end at its '=' under a mask of the key, the byte before
// it (no key byte) and the '=': sixteen bytes there that match are that key
// (and an attribute). Most lists give every entry the same attributes in the
// same order, so the key of a pair is mostly the one of the pair at that
// place in the line before; where the attributes of the lines differ, it is
// looked for by its last bytes.
struct KeyMemo {
    struct Known {
        __m128i mask;
        __m128i bytes;
        size_t field; // where in ExtinfFields the value goes

        // A key that matches nothing (all bytes set, under no mask).
        static Known none() { return { _mm_setzero_si128(), _mm_set1_epi8(char(0xFF)), kFieldAt[0] }; }

        VEXO_INLINE bool matches(__m128i before) const
        {
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(before, mask), bytes)) == 0xFFFF;
        }
    };
    static constexpr int kPlaces = 16;
    static constexpr int kLastBytes = 64;
    Known byPlace[kPlaces]; // by the pair's place in the line
    // By lastBytesOf; only the slots whose bit is set in lastKnown are
    // written (a parse of a few lines then sets up no more than it uses).
    Known byLastBytes[kLastBytes];
    uint64_t lastKnown = 0;
    static_assert(kLastBytes <= 64);

    // Each place set to a key that matches nothing (its field is read only
    // after a match), in stores the compiler lays out one after another.
    KeyMemo()
    {
        const Known none = Known::none();
#pragma GCC unroll 16
        for (Known& k : byPlace) {
            k.mask = none.mask;
            k.bytes = none.bytes;
        }
    }

    // Where the key that ends at the '=' that ends before is kept by its
    // last five bytes (with the byte before a shorter key).
    static VEXO_INLINE unsigned lastBytesOf(__m128i before)
    {
        const auto last = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(before, before))); // eq[-7] to eq[0]
        return unsigned(((last << 8) >> 24) * 0xD6E8FEB86659FD93ull >> 58);
    }

    // The key that ends at the '=' that ends before (the sixteen bytes there,
    // an attribute's) with its field, as known; empty for a key too long.
    static Known knownOf(__m128i before, size_t field)
    {
        // The key bytes among the fifteen before the '=' ([a-zA-Z0-9_-]).
        const auto in = [](__m128i v, char from, char to) {
            return _mm_cmpeq_epi8(
                _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(from)), _mm_set1_epi8(char(to - from))),
                _mm_setzero_si128());
        };
        const __m128i keyBytes = _mm_or_si128(
            _mm_or_si128(in(_mm_or_si128(before, _mm_set1_epi8(0x20)), 'a', 'z'), in(before, '0', '9')),
            _mm_or_si128(
                _mm_cmpeq_epi8(before, _mm_set1_epi8('_')), _mm_cmpeq_epi8(before, _mm_set1_epi8('-'))));
        const unsigned others = ~unsigned(_mm_movemask_epi8(keyBytes)) & 0x7FFFu;
        if (!others)
            return Known::none();
        // The byte before the key, the key and the '='.
        const int from = 31 - __builtin_clz(others);
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFromOn + 16 - from));
        return { mask, _mm_and_si128(before, mask), field };
    }

    // The field of the key of the pair at place, whose key ends at eq (the
    // '=' that ends before) where it is not the one known at that place:
    // known by its last bytes, or told and kept; attributes is cleared when
    // the pair is no attribute.
    [[gnu::noinline]] size_t fieldOf(int place, const char* eq, __m128i before, bool& attributes)
    {
        const unsigned slot = lastBytesOf(before);
        Known& byLast = byLastBytes[slot];
        if (!((lastKnown >> slot) & 1) || !byLast.matches(before)) {
            // A common key after a blank is known before any line is read:
            // a short list tells none of its keys itself.
            if (((kCommonKeys.known >> slot) & 1) && kCommonKeys.keys[slot].matches(before)) {
                byLast = kCommonKeys.keys[slot];
                lastKnown |= uint64_t(1) << slot;
                byPlace[place] = byLast;
                return byLast.field;
            }
            const bool attribute = (eq[0] == '=') & kKeyByte[static_cast<unsigned char>(eq[-1])];
            attributes &= attribute;
            const size_t field = kFieldAt[keySlot(eq)];
            if (attribute) {
                byLast = knownOf(before, field);
                lastKnown |= uint64_t(1) << slot;
                byPlace[place] = byLast;
            }
            return field;
        }
        byPlace[place] = byLast;
        return byLast.field;
    }

private:
    // The keys most lists give their entries, each after a blank, as
    // fieldOf would keep them (by knownOf and keySlot on the same bytes),
    // each at its place by its last bytes (where two share one, the first).
    struct CommonKeys {
        Known keys[kLastBytes];
        uint64_t known = 0;
    };
    // (Made as the program starts: no parse runs before.)
    static const CommonKeys kCommonKeys;
    static CommonKeys makeCommonKeys()
    {
        CommonKeys c {};
        for (const char* key : { "tvg-id", "tvg-name", "tvg-logo", "group-title", "tvg-chno", "tvg-country",
                 "tvg-language", "logo", "tvg-shift", "tvg-type", "catchup", "catchup-days", "catchup-source",
                 "tvg-rec", "timeshift", "radio" }) {
            // Blanks, the key and its '=' at the end (twelve bytes or more
            // before the '=', as keySlot reads).
            char line[32];
            std::memset(line, ' ', sizeof line);
            const size_t size = std::strlen(key);
            std::memcpy(line + 31 - size, key, size);
            line[31] = '=';
            const char* const eq = line + 31;
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eq - 15));
            const unsigned slot = lastBytesOf(before);
            if ((c.known >> slot) & 1)
                continue;
            c.keys[slot] = knownOf(before, kFieldAt[keySlot(eq)]);
            c.known |= uint64_t(1) << slot;
        }
        return c;
    }

    static constexpr unsigned char kFromOn[32] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
};
const KeyMemo::CommonKeys KeyMemo::kCommonKeys = KeyMemo::makeCommonKeys();

// The attributes of a line whose quotes pair (LineMasks::paired), d being
// the bytes after "#EXTINF:", into f, one step per pair of quotes: each
// value goes to its key's field (the values of other keys to none). False
// when the pairs are not the attributes after all (an opening quote after
// no '=' and key byte) or the first key is too near the start to be read
// as a word; f must be read again then.
VEXO_INLINE inline bool readPairs(const char* d, const LineMasks& masks, ExtinfFields& f, KeyMemo& memo)
{
    size_t w = 0;
    uint64_t m = masks.quoteWord(0);
    // The next quote (there is one).
    const auto next = [&]() VEXO_INLINE {
        while (!m)
            m = masks.quoteWord(++w);
        const auto at = qsizetype(w * 64 + size_t(__builtin_ctzll(m)));
        m &= m - 1;
        return at;
    };
    bool attributes = true;
    const int pairs = int(unsigned(masks.quoteCount()) / 2); // (a count: no sign to round toward)
    if (pairs == 0)
        return true;
    // Most lines: the first quote in the first word, eight bytes or more
    // from the start (so every quote is), and no more pairs than places of
    // the memo. Each pair then takes the memo's step with no check of its
    // place.
    if (m && __builtin_ctzll(m) >= 8 && pairs <= KeyMemo::kPlaces) [[likely]] {
        for (int pair = 0; pair < pairs; ++pair) {
            const qsizetype open = next();
            const qsizetype close = next();
            const char* const eq = d + open - 1;
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eq - 15));
            const KeyMemo::Known& atPlace = memo.byPlace[pair];
            const size_t field
                = atPlace.matches(before) ? atPlace.field : memo.fieldOf(pair, eq, before, attributes);
            fieldAt(f, field) = Utf8View(eq + 2, size_t(close - open - 1));
        }
        return attributes;
    }
    for (int pair = 0; pair < pairs; ++pair) {
        const qsizetype open = next();
        if (open < 5) [[unlikely]]
            return false;
        const qsizetype close = next();
        const char* const eq = d + open - 1;
        size_t field;
        // The sixteen bytes that end at the '=' lie within the line from
        // "#EXTINF:" on.
        if (open >= 8 && pair < KeyMemo::kPlaces) [[likely]] {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eq - 15));
            const KeyMemo::Known& atPlace = memo.byPlace[pair];
            field = atPlace.matches(before) ? atPlace.field : memo.fieldOf(pair, eq, before, attributes);
        } else {
            attributes &= (eq[0] == '=') & kKeyByte[static_cast<unsigned char>(eq[-1])];
            field = kFieldAt[keySlot(eq)];
        }
        fieldAt(f, field) = Utf8View(eq + 2, size_t(close - open - 1));
    }
    return attributes;
}
#endif

// Reads the line into f (in place: the fields are not copied on). masks,
// when given, are those of the bytes after "#EXTINF:" (LineMasks::toLineEnd).
#ifndef __SSE2__
class LineMasks;
#endif
#ifndef __SSE2__
struct KeyMemo;
#endif
inline void readExtinf(Utf8View line, const char* readEnd, ExtinfFields& f, const LineMasks* masks = nullptr,
    KeyMemo* memo = nullptr)
{
    // (The four values and the title together: a few wide stores, not one
    // per member.)
    static_assert(std::is_trivially_copyable_v<ExtinfFields> && offsetof(ExtinfFields, tvgId) == 0
        && offsetof(ExtinfFields, title) == 4 * sizeof(LineValue)
        && offsetof(ExtinfFields, other) == offsetof(ExtinfFields, title) + sizeof(Utf8View));
    const auto clear = [&] {
        f.tvgId.reset();
        f.tvgLogo.reset();
        f.logo.reset();
        f.groupTitle.reset();
    };
    std::memset(static_cast<void*>(&f), 0, offsetof(ExtinfFields, other)); // all empty (as reset())
    const Utf8View rest(line.data() + 8, line.size() - 8); // after "#EXTINF:"
    const char* d = rest.data();
    // The key that ends at e is `key` when the bytes before e are those of
    // key and the byte before them is no key byte (d[-1] is the ':').
    const auto keyIs = [&]<size_t N>(qsizetype e, const char(&key)[N]) {
        constexpr qsizetype size = qsizetype(N) - 1;
        return e >= size && sameBytes<size_t(size)>(d + e - size, key) && !isKeyChar(d[e - size - 1]);
    };
    const auto onAttribute = [&](qsizetype e, qsizetype valueAt, qsizetype valueSize) VEXO_INLINE {
        const Utf8View value(d + valueAt, size_t(valueSize));
        switch (d[e - 1]) {
        case 'o':
            if (keyIs(e, "tvg-logo"))
                f.tvgLogo = value;
            else if (keyIs(e, "logo"))
                f.logo = value;
            break;
        case 'd':
            if (keyIs(e, "tvg-id"))
                f.tvgId = value;
            break;
        case 'e':
            if (keyIs(e, "group-title"))
                f.groupTitle = value;
            break;
        default:
            break;
        }
    };
#ifdef __SSE2__
    qsizetype comma;
    if (masks && masks->paired() && readPairs(d, *masks, f, *memo)) {
        comma = masks->pairedComma();
    } else {
        clear();
        comma = scanExtinfBytes(d, qsizetype(rest.size()), readEnd, onAttribute);
    }
#else
    const qsizetype comma = scanExtinfBytes(d, qsizetype(rest.size()), readEnd, onAttribute);
#endif
    if (comma >= 0)
        f.title = trimUtf8(Utf8View(rest.data() + comma + 1, rest.size() - size_t(comma) - 1));
}

// The memo of a group's category group (GroupFacts::categoryGroup) before
// its first item is told: whether its category is known to be usable (no
// generic group's: the group text itself) or not.
constexpr int kUntoldGroup = -1;
constexpr int kUntoldUsableGroup = -2;

// Facts about one group text, computed once per distinct group.
//
// Every item of a usable group gets its category and category id as copies
// of the group's texts, parts set in place that count no reference one by
// one: the group counts its copies, and takeCopyReferences takes the
// references of them all at once (before the items are handed out or
// dropped). The group's own reference keeps the texts' storage alive until
// then.
struct GroupFacts {
    GroupFacts() = default;
    // The facts of a group text whose words are of kind.
    GroupFacts(QString text, WordKind kind)
        : group(std::move(text))
        , words(kind)
    {
        setCategory();
    }

    // The category and the category id of an item of the group (a usable
    // one), both empty as QString() is.
    VEXO_INLINE void copyInto(QString& category, QString& categoryId) const
    {
        placeParts(category, m_category);
        const QString::DataPointer& d = group.data_ptr();
        placeParts(categoryId, { d.d, d.ptr, d.size });
        ++m_copies;
    }
    // The references of the copies made since the last call, taken at once:
    // from those arena took ahead when its current block holds the text,
    // else counted on the text in one step.
    void takeCopyReferences(TextArena& arena) const
    {
        const int copies = std::exchange(m_copies, 0);
        if (copies == 0)
            return;
        if (m_categoryIsGroup) {
            refer(arena, group, 2 * copies);
        } else {
            refer(arena, group, copies);
            refer(arena, m_name, copies);
        }
    }

    // The end of the facts in place of their destructor (they are not
    // destroyed after): the references of the copies not taken yet taken,
    // the group's own reference given back to arena when it holds the text
    // (as TextArena::release does, with no handle cleared), else dropped,
    // and the category name dropped.
    void end(TextArena& arena)
    {
        takeCopyReferences(arena);
        if (arena.holds(group))
            arena.takeBackReferences(1);
        else
            std::destroy_at(&group);
        std::destroy_at(&m_name);
    }

    QString group; // the raw group text (the items' categoryId)
    bool usable = false;
    // Its items' group in CategoryGroups once told, kUntoldGroup or
    // kUntoldUsableGroup before.
    mutable int categoryGroup = kUntoldGroup;
    WordKind words = WordKind::none;

private:
    struct Parts {
        QTypedArrayData<char16_t>* d = nullptr;
        char16_t* ptr = nullptr;
        qsizetype size = 0;
    };
    static void placeParts(QString& text, const Parts& parts)
    {
        QString::DataPointer& to = text.data_ptr();
        Q_ASSERT(!to.d_ptr() && !to.data());
        to.d = parts.d;
        to.ptr = parts.ptr;
        to.size = parts.size;
    }
    static void refer(TextArena& arena, const QString& text, int count)
    {
        QTypedArrayData<char16_t>* const d = text.data_ptr().d;
        if (!d) // static or empty: copies count nothing
            return;
        if (count <= kLentAtMost && arena.holds(text))
            arena.lendReferences(count);
        else
            d->ref_.fetchAndAddRelaxed(count);
    }
    // The category of the group, usable set when it has one; a category
    // that is the group text itself shares its storage (and is known to be
    // usable: told to categoryGroup).
    void setCategory()
    {
        switch (m3u_naming::categoryOfGroup(group, m_name)) {
        case m3u_naming::GroupCategory::unusable:
            return;
        case m3u_naming::GroupCategory::group: {
            usable = true;
            categoryGroup = kUntoldUsableGroup;
            m_categoryIsGroup = true;
            const QString::DataPointer& d = group.data_ptr();
            m_category = { d.d, d.ptr, d.size };
            return;
        }
        case m3u_naming::GroupCategory::other:
            break;
        }
        usable = true;
        const QString::DataPointer& d = m_name.data_ptr();
        m_category = { d.d, d.ptr, d.size };
    }

    // The most references lent by the arena at once (it takes more ahead
    // a batch at a time).
    static constexpr int kLentAtMost = 1 << 12;
    QString m_name; // the category when it is another text than the group's
    Parts m_category; // the category's storage (group's or m_name's)
    mutable int m_copies = 0; // copies whose references are not taken yet
    bool m_categoryIsGroup = false;
};

bool sameText(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

std::vector<ContentCategory> categoriesOf(const ItemVector& items)
{
    std::vector<ContentCategory> out;
    QHash<QString, bool> seen;
    const QString* last = nullptr;
    for (const ContentItem& it : items) {
        if (last && sameText(*last, it.category))
            continue;
        last = &it.category;
        if (seen.contains(it.category))
            continue;
        seen.insert(it.category, true);
        out.push_back(ContentCategory { it.categoryId.value_or(it.category), it.category, it.type });
    }
    return out;
}

// Two decimal digits of each number below 100.
constexpr char kDigitPairs[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

char16_t* writeLargeNumber(char16_t* out, qint64 v);

// A short list (the most of them) is looked at directly before any plan is
// made.
constexpr size_t kFewItems = 16;

// The group of each item of a list (its category text: groups numbered in
// the order of their first items) and what regrouping needs of them. (A
// list of a few hundred items and a few dozen groups keeps them in place:
// no allocation.)
struct ItemGroups {
    struct Group {
        uint32_t size = 0; // its items
        uint32_t first = 0; // its first item
        // Its category is known to be usable (no generic group's: not to be
        // named from its items), else it is looked at.
        bool usable = false;
    };
    QVarLengthArray<uint32_t, 256> groupOf; // per item
    QVarLengthArray<Group, 32> groups;
    bool scattered = false; // a group comes back after another one began
};

// What regroupGenericCategories makes of items whose groups are known: the
// items in the order of their groups, each group's items in their order, and
// the name of each generic group of two or more items made from all its
// items' names.
ItemVector regroupByGroups(ItemVector items, const ItemGroups& groups);

// The group of each item of a parse, told as the items are made: groups
// are the distinct category texts, numbered in the order of their first
// item. Regrouping then needs no look at the items' texts to order them.
class CategoryGroups {
public:
    CategoryGroups()
    {
        // Every slot free: its bytes all set, in a few wide stores.
        static_assert(kFree == uint32_t(-1));
        m_slots.resize(2 * kFirstGroups);
        std::memset(m_slots.data(), 0xFF, sizeof(uint32_t) * size_t(2 * kFirstGroups));
    }

    // Room for count items.
    void reserve(size_t count) { m_groups.groupOf.reserve(qsizetype(count)); }

    // The next item's category, the text of a group of the parse that every
    // item of it shares; known is that group's memo of its category group
    // (kUntoldGroup or kUntoldUsableGroup until its first item is told).
    void addShared(const QString& category, int& known)
    {
        if (known < 0) [[unlikely]]
            known = int(groupOfText(category, known == kUntoldUsableGroup));
        push(uint32_t(known));
    }
    // The next item's category, a text made for that item or one of the
    // naming rules' own texts (the same storage every time they are used).
    void addOwn(const QString& category)
    {
        // Storage seen before holds the same text: every text told stays
        // alive in its item while the parse runs.
        const QChar* data = category.constData();
        Seen& seen = m_seen[(uintptr_t(data) >> 4) % kSeen];
        if (seen.data != data || seen.size != category.size()) {
            seen.data = data;
            seen.size = category.size();
            seen.group = groupOfText(category, false);
        }
        push(seen.group);
    }

    // The items told, in their order, regrouped (regroupByGroups).
    ItemVector regroup(ItemVector items) const
    {
        Q_ASSERT(items.size() == size_t(m_groups.groupOf.size()));
        return regroupByGroups(std::move(items), m_groups);
    }

private:
    // Open addressing over the texts' units: the groups are few, and most
    // texts are told once per group (an own text once per item).
    static size_t hashOf(QStringView text)
    {
        const auto* d = reinterpret_cast<const unsigned char*>(text.constData());
        const size_t bytes = size_t(text.size()) * sizeof(QChar);
        uint64_t h = bytes * 0x9E3779B97F4A7C15ull;
        if (bytes >= 8) {
            uint64_t a, b;
            std::memcpy(&a, d, 8);
            std::memcpy(&b, d + bytes - 8, 8);
            h ^= a * 0xBF58476D1CE4E5B9ull;
            h ^= (b ^ (b >> 31)) * 0x94D049BB133111EBull;
        } else {
            for (size_t i = 0; i < bytes; ++i)
                h = (h ^ d[i]) * 0x100000001B3ull;
        }
        return size_t(h ^ (h >> 29));
    }
    // The group of the category text, a new one when none has it (usable:
    // the text is known to be usable).
    uint32_t groupOfText(const QString& category, bool usable)
    {
        if (2 * (m_texts.size() + 1) > m_slots.size()) [[unlikely]]
            grow();
        const size_t mask = size_t(m_slots.size()) - 1;
        for (size_t i = hashOf(category) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_slots[qsizetype(i)];
            if (slot == kFree) {
                const auto group = uint32_t(m_texts.size());
                m_slots[qsizetype(i)] = group;
                m_texts.push_back(category);
                m_groups.groups.push_back({ 0, uint32_t(m_groups.groupOf.size()), usable });
                return group;
            }
            const QStringView text = m_texts[slot];
            if (text.size() == category.size()
                && std::memcmp(text.constData(), category.constData(), size_t(text.size()) * sizeof(QChar))
                    == 0)
                return slot;
        }
    }
    [[gnu::noinline]] void grow()
    {
        m_slots.resize(m_slots.size() * 2);
        std::fill_n(m_slots.data(), m_slots.size(), kFree);
        const size_t mask = size_t(m_slots.size()) - 1;
        for (uint32_t g = 0; g < uint32_t(m_texts.size()); ++g) {
            size_t i = hashOf(m_texts[g]) & mask;
            while (m_slots[qsizetype(i)] != kFree)
                i = (i + 1) & mask;
            m_slots[qsizetype(i)] = g;
        }
    }
    VEXO_INLINE void push(uint32_t group)
    {
        // A group that comes back after another one began: the items must move.
        if (group != m_lastGroup) {
            m_groups.scattered |= group + 1 < uint32_t(m_groups.groups.size());
            m_lastGroup = group;
        }
        ++m_groups.groups[group].size;
        m_groups.groupOf.push_back(group);
    }

    static constexpr uint32_t kFree = uint32_t(-1);
    // (All zeros at first, set up in a few wide stores: no text's storage
    // is null, QString::constData being never null in this form of Qt.)
    static_assert(QT5_NULL_STRINGS == 1);
    struct Seen {
        const QChar* data = nullptr;
        qsizetype size = 0;
        uint32_t group = 0;
    };
    static constexpr size_t kSeen = 16;
    static constexpr qsizetype kFirstGroups = 32;
    std::array<Seen, kSeen> m_seen {}; // storage of own texts -> group
    ItemGroups m_groups;
    // Per group: its category text (alive in the items while the parse runs).
    QVarLengthArray<QStringView, kFirstGroups> m_texts;
    QVarLengthArray<uint32_t, 2 * kFirstGroups> m_slots; // text hash -> group
    uint32_t m_lastGroup = kFree;
};

// Writes v in decimal at out; returns the end.
inline char16_t* writeNumber(char16_t* out, qint64 v)
{
    if (quint64(v) >= 100000000u)
        return writeLargeNumber(out, v);
    // Up to eight digits (every line number): written from the right in
    // place, two digits at a time.
    auto u = quint32(v);
    const int digits = u < 10000 ? (u < 100 ? (u < 10 ? 1 : 2) : (u < 1000 ? 3 : 4))
                                 : (u < 1000000 ? (u < 100000 ? 5 : 6) : (u < 10000000 ? 7 : 8));
    char16_t* const end = out + digits;
    char16_t* at = end;
    while (u >= 100) {
        const quint32 pair = u % 100;
        u /= 100;
        at -= 2;
        at[0] = char16_t(kDigitPairs[2 * pair]);
        at[1] = char16_t(kDigitPairs[2 * pair + 1]);
    }
    if (u >= 10) {
        out[0] = char16_t(kDigitPairs[2 * u]);
        out[1] = char16_t(kDigitPairs[2 * u + 1]);
    } else {
        *out = char16_t(u'0' + u);
    }
    return end;
}

// writeNumber of a negative number or one of nine digits or more.
char16_t* writeLargeNumber(char16_t* out, qint64 v)
{
    char16_t buf[24];
    if (v < 0) { // not a line number or time: the sign is left out, as it always was
        int len = 0;
        do {
            buf[len++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (len > 0)
            *out++ = buf[--len];
        return out;
    }
    int at = 24;
    const auto putPair = [&](quint32 pair) {
        buf[--at] = char16_t(kDigitPairs[2 * pair + 1]);
        buf[--at] = char16_t(kDigitPairs[2 * pair]);
    };
    auto u = quint64(v);
    // Eight digits at a time from the right in 32-bit steps while the rest
    // does not fit 32 bits (a time in milliseconds has thirteen).
    while (u > 0xFFFFFFFFu) {
        auto low = quint32(u % 100000000u);
        u /= 100000000u;
        for (int k = 0; k < 4; ++k) {
            putPair(low % 100);
            low /= 100;
        }
    }
    auto u32 = quint32(u);
    while (u32 >= 100) {
        putPair(u32 % 100);
        u32 /= 100;
    }
    if (u32 >= 10)
        putPair(u32);
    else
        buf[--at] = char16_t(u'0' + u32);
    return std::copy(buf + at, buf + 24, out);
}

// Upper bound of the entry count: the "#EXTINF:" texts anywhere.
size_t countExtinf(Utf8View text);

// Whether the bytes of a and b of size (more than sixteen) between their
// first and last eight are the same: up to thirty-two bytes by two words of
// each (which may overlap), with no call; more by memcmp.
VEXO_INLINE inline bool sameMiddles(const char* a, const char* b, size_t size)
{
    if (size > 32)
        return std::memcmp(a + 8, b + 8, size - 16) == 0;
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a + 8, 8);
    std::memcpy(&b0, b + 8, 8);
    std::memcpy(&a1, a + size - 16, 8);
    std::memcpy(&b1, b + size - 16, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// A group text (a view into the parsed text) with its first and last
// eight bytes as words (a text of up to eight: its bytes in the low
// bits of the first, the last zero), so that most texts are told apart
// or found the same by their words alone.
struct GroupKey {
    Utf8View text;
    uint64_t first = 0, last = 0;

    VEXO_INLINE bool same(const GroupKey& o) const
    {
        if (((first ^ o.first) | (last ^ o.last)) != 0 || text.size() != o.text.size())
            return false;
        return text.size() <= 16 || sameMiddles(text.data(), o.text.data(), text.size());
    }
    // The places of the key among the 64 recent ones of GroupTable: the
    // first one in the top six bits, the other one in the six below them.
    VEXO_INLINE uint64_t recentSlots() const { return (first ^ last) * 0x9E3779B97F4A7C15ull; }
    VEXO_INLINE size_t hash() const
    {
        uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
        h ^= first * 0xBF58476D1CE4E5B9ull;
        h ^= (last ^ (last >> 31)) * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 29));
    }
};

// The room decodeEntryText may write past a text's start or end.
constexpr qsizetype kEntryTextSlack = 128 + kDecodeSlack;

#ifdef VEXO_AVX2_MASKS
__attribute__((target("avx2"))) char16_t* decodeTitleWide(
    const char* p, qsizetype size, char16_t* out, const char* readEnd, WordKind& kind);
#endif

// Per-parse cache of the facts of each distinct group text. The first few
// groups are looked up in a short list (a small playlist needs no map).
class GroupTable {
    // A group looked up lately: its key's words and text, and its facts.
    // (No member is set up when made: only those that are looked up are
    // written.)
    struct Recent {
        uint64_t first, last;
        const char* data;
        size_t size;
        const GroupFacts* facts;

        VEXO_INLINE bool holds(const GroupKey& key) const
        {
            if (((first ^ key.first) | (last ^ key.last)) != 0 || size != key.text.size())
                return false;
            return size <= 16 || sameMiddles(data, key.text.data(), size);
        }
    };

public:
    explicit GroupTable(TextArena& arena)
        : m_arena(arena)
    {
    }
    // (The arena outlives the table, and the items it gave texts to outlive
    // it: the references of their copies are taken here if they were not
    // yet, and the groups' own ones go back to the arena.)
    ~GroupTable()
    {
        for (KnownGroup& known : m_known)
            known.facts().end(m_arena);
    }
    GroupTable(const GroupTable&) = delete;
    GroupTable& operator=(const GroupTable&) = delete;

    // The references of the copies of the groups' texts given to items so
    // far (GroupFacts::copyInto), taken before the items go anywhere else.
    void takeCopyReferences()
    {
        for (const KnownGroup& known : m_known)
            known.facts().takeCopyReferences(m_arena);
    }

    // The text the keys mostly point into: a short key within it is read in
    // one word, others byte by byte.
    void readWithin(const char* begin, const char* end)
    {
        m_begin = begin;
        m_end = end;
    }

    const GroupFacts& factsFor(Utf8View group)
    {
        const GroupKey key = keyOf(group);
        const auto slot = unsigned(key.recentSlots() >> 58);
        const Recent& recent = m_recent[slot];
        if (((m_recentKnown >> slot) & 1) && recent.holds(key)) [[likely]]
            return *recent.facts;
        return factsApart(key, group, slot);
    }

private:
    // factsFor of a group not at its first place among the recent ones
    // (out of line: the lookup is inlined where each item is made), kept
    // there after. A group whose first place another one held is kept at
    // its other place (a few groups of a list share a first place), looked
    // at here (most groups that come here are new: the lookup where each
    // item is made stays as short as it was). A place once held stays held
    // until all are forgotten: a group whose first place is free is at
    // neither.
    [[gnu::noinline]] const GroupFacts& factsApart(const GroupKey& key, Utf8View group, unsigned first)
    {
        unsigned slot = first;
        if ((m_recentKnown >> first) & 1) {
            slot = unsigned(key.recentSlots() >> 52) & (kRecent - 1);
            if (const Recent& other = m_recent[slot]; ((m_recentKnown >> slot) & 1) && other.holds(key))
                return *other.facts;
        }
        uint32_t found = kFree;
        uint32_t* place = nullptr;
        if (m_slotCount == 0) {
            for (uint32_t i = 0; i < uint32_t(m_known.size()); ++i)
                if (key.same(m_known[i].key)) {
                    found = i;
                    break;
                }
        } else {
            found = find(key, place);
        }
        if (found == kFree)
            found = add(key, group, place);
        const GroupFacts& facts = m_known[found].facts();
        m_recent[slot] = { key.first, key.last, key.text.data(), key.text.size(), &facts };
        m_recentKnown |= uint64_t(1) << slot;
        return facts;
    }

public:
    // factsFor of a group that is mostly the very text of the last such
    // lookup (an #EXTGRP group, looked up for each of its entries): then
    // found by its place alone, with no key made or compared.
    const GroupFacts& factsForView(Utf8View group)
    {
        if (m_viewFacts && group.data() == m_viewData && group.size() == m_viewSize) [[likely]]
            return *m_viewFacts;
        const GroupFacts& facts = factsFor(group);
        m_viewData = group.data();
        m_viewSize = group.size();
        m_viewFacts = &facts;
        return facts;
    }

private:
    // A group text's key and facts, made in place where they are kept. The
    // facts are ended by the table (GroupFacts::end), not destroyed: a group
    // is trivially destroyed, and the list of them ends with no pass of its
    // own over the groups. (Its bytes move as they are when the list grows:
    // a QString may be moved so.)
    struct KnownGroup {
        KnownGroup() = default; // (for the list's code that resizes; never used)
        KnownGroup(const GroupKey& k, Utf8View group, TextArena& arena, const char* readEnd)
            : key(k)
        {
            ::new (static_cast<void*>(m_facts)) GroupFacts(factsOf(group, arena, readEnd));
        }
        GroupFacts& facts() { return *std::launder(reinterpret_cast<GroupFacts*>(m_facts)); }
        const GroupFacts& facts() const
        {
            return *std::launder(reinterpret_cast<const GroupFacts*>(m_facts));
        }
        // (Made in place: no text is moved on the way.)
        static GroupFacts factsOf(Utf8View group, TextArena& arena, const char* readEnd)
        {
            WordKind kind;
            QString text = textOf(group, arena, readEnd, kind);
            return GroupFacts(std::move(text), kind);
        }
        // The group text in the arena and the kind its words tell. One
        // within the parsed text (readEnd its end) is read in wide steps
        // with what follows it, in room for the units that may be written
        // past its end: a short ASCII text is one step, its words looked
        // for in the same bytes (as a title's are).
        static QString textOf(Utf8View group, TextArena& arena, const char* readEnd, WordKind& kind)
        {
            const auto size = qsizetype(group.size());
            if (!readEnd || size == 0) {
                kind = wordKindOf(group, readEnd);
                return arena.addUtf8(group.data(), size);
            }
#ifdef VEXO_AVX2_MASKS
            if (g_wideMasks) {
                char16_t* const out = arena.begin(size + kEntryTextSlack);
                return arena.finish(decodeTitleWide(group.data(), size, out, readEnd, kind) - out);
            }
#endif
            kind = wordKindOf(group, readEnd);
            char16_t* const out = arena.begin(size + 15);
            return arena.finish(
                TextArena::decodeUtf8Reading(group.data(), group.data() + size, out, readEnd) - out);
        }
        GroupKey key;

    private:
        alignas(GroupFacts) unsigned char m_facts[sizeof(GroupFacts)];
    };
    static_assert(std::is_trivially_destructible_v<KnownGroup>);

    // The facts of a group text not seen before, kept after the others
    // (their place returned); once there are more than the short list's,
    // every group is in the map, this one at the free slot where its lookup
    // ended (place: null while there is no map).
    uint32_t add(const GroupKey& key, Utf8View group, uint32_t* place)
    {
        // A text within the parsed text is read in wide steps.
        const char* readEnd
            = group.data() >= m_begin && group.data() + group.size() <= m_end ? m_end : nullptr;
        const auto index = uint32_t(m_known.size());
        // (The facts move when the list grows: the recent ones are
        // forgotten.)
        if (m_known.size() == m_known.capacity()) {
            m_recentKnown = 0;
            m_viewFacts = nullptr;
        }
        m_known.emplace_back(key, group, m_arena, readEnd);
        if (index < kFew)
            return index;
        if (!place || 2 * (index + 1) > m_slotCount)
            placeAll();
        else
            *place = index;
        return index;
    }

    // The place of the group of key in m_known, kFree when none (place
    // then the free slot where it would be).
    uint32_t find(const GroupKey& key, uint32_t*& place)
    {
        const size_t mask = size_t(m_slotCount) - 1;
        for (size_t i = key.hash() & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_slots[i];
            if (slot == kFree) {
                place = &m_slots[i];
                return kFree;
            }
            if (key.same(m_known[slot].key))
                return slot;
        }
    }
    void place(const GroupKey& key, uint32_t index)
    {
        const size_t mask = size_t(m_slotCount) - 1;
        size_t i = key.hash() & mask;
        while (m_slots[i] != kFree)
            i = (i + 1) & mask;
        m_slots[i] = index;
    }
    // The map made (at first, in place) or made larger, with every group
    // in it.
    void placeAll()
    {
        if (m_slotCount == 0) {
            std::fill_n(m_firstSlots, kFirstSlots, kFree);
            m_slots = m_firstSlots;
            m_slotCount = kFirstSlots;
        } else {
            m_slotCount *= 2;
            m_moreSlots = std::make_unique_for_overwrite<uint32_t[]>(m_slotCount);
            m_slots = m_moreSlots.get();
            std::fill_n(m_slots, m_slotCount, kFree);
        }
        for (uint32_t i = 0; i < uint32_t(m_known.size()); ++i)
            place(m_known[i].key, i);
    }

    VEXO_INLINE GroupKey keyOf(Utf8View text) const
    {
        GroupKey k { text };
        const size_t n = text.size();
        if (n > 8) {
            std::memcpy(&k.first, text.data(), 8);
            std::memcpy(&k.last, text.data() + n - 8, 8);
            return k;
        }
        static constexpr uint64_t kLowBytes[9] = { 0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFF'FFFFFFFF,
            0xFFFF'FFFFFFFF, 0xFFFFFF'FFFFFFFF, ~uint64_t(0) };
        if (std::endian::native == std::endian::little && text.data() >= m_begin
            && m_end - text.data() >= 8) {
            std::memcpy(&k.first, text.data(), 8);
            k.first &= kLowBytes[n];
        } else {
            for (size_t i = 0; i < n; ++i)
                k.first |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        }
        return k;
    }

    TextArena& m_arena; // holds the group texts
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    // The first groups are looked for one by one, more in the map (a list
    // of one or two groups makes none; the map is cheaper for any more).
    static constexpr uint32_t kFew = 2;
    static constexpr qsizetype kFirstKnown = 32;
    static constexpr uint32_t kFirstSlots = 64;
    static constexpr uint32_t kFree = uint32_t(-1);
    // Keys are views into the parsed text. The facts move when the list
    // grows past the room it has in place (a group's facts are looked at
    // only until the next group is looked up).
    QVarLengthArray<KnownGroup, kFirstKnown> m_known;
    // Group text -> its place, open addressing over all groups once there
    // are more than kFew (none before): m_firstSlots, then m_moreSlots.
    uint32_t* m_slots = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_firstSlots[kFirstSlots];
    std::unique_ptr<uint32_t[]> m_moreSlots;
    // The groups looked up lately, each at one of the two places
    // recentSlots tells (one that is in neither is looked up in the list or
    // the map and takes one of them). A list mostly goes back and forth among
    // a few dozen groups: most lookups end here. Only the places whose bit
    // is set in m_recentKnown are written.
    static constexpr unsigned kRecent = 64;
    static_assert(kRecent == 64); // recentSlots's six bits, m_recentKnown's
    Recent m_recent[kRecent];
    uint64_t m_recentKnown = 0;
    // The last group of factsForView, by its place.
    const char* m_viewData = nullptr;
    size_t m_viewSize = 0;
    const GroupFacts* m_viewFacts = nullptr;
};

#ifdef VEXO_AVX2_MASKS
#define VEXO_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The 32 bytes at p widened at out; the places of those outside ASCII.
VEXO_AVX2_INLINE uint64_t widen32(const char* p, char16_t* out)
{
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
    return uint32_t(_mm256_movemask_epi8(b));
}

// The low n bits (n <= 64).
inline uint64_t lowBits(qsizetype n)
{
    return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}
#endif

#ifdef __SSE2__
// One pass over an address line (beginning with visible ASCII) of at most
// kMostBytes bytes: its end, its path words, whether it is all ASCII, and
// its text widened at out (room for kMostBytes + 16 units) as it is read.
struct AddressScan {
    static constexpr qsizetype kMostBytes = 512;

    qsizetype size = -1; // of the line up to its '\n'; -1 when that lies too far
    bool high = false; // a byte outside ASCII
    bool movie = false;
    bool series = false;

    // p may be read up to readable bytes.
    void read(const char* p, qsizetype readable, char16_t* out)
    {
        const __m128i zero = _mm_setzero_si128();
        // Each step reads one byte past its bytes (the one after a '/').
        for (qsizetype i = 0; i < kMostBytes && readable - i > 16; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
            const auto newline = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))));
            const auto slashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('/'))));
            if (step(p, readable, i, newline, slashes, unsigned(_mm_movemask_epi8(b))))
                return;
        }
    }

#ifdef VEXO_AVX2_MASKS
    // The same, thirty-two bytes at a time, the first 64 bytes (where most
    // addresses end) in one pair of steps, the bytes after them one step at
    // a time (an address a little longer than 64 bytes takes one step more,
    // not two). Only the '/' followed by the first two letters of a path
    // word are looked at.
    __attribute__((target("avx2"))) void readWide(const char* p, qsizetype readable, char16_t* out)
    {
        // (Read through a pointer the compiler cannot follow: it would make
        // each constant in a register again.)
        const char* const k = opaquePointer(kComparedBytes.data());
        qsizetype i = 0;
        // Each step reads two bytes past its bytes (the two after a '/').
        if (readable > 64 + 2) {
            uint32_t newline[2], starts[2];
            const uint32_t low = wideStep(k, p, out, newline[0], starts[0]);
            const uint32_t highs = wideStep(k, p + 32, out + 32, newline[1], starts[1]);
            const uint64_t newlines = newline[0] | uint64_t(newline[1]) << 32;
            const uint64_t places = starts[0] | uint64_t(starts[1]) << 32;
            const uint64_t high64 = low | uint64_t(highs) << 32;
            if (newlines) {
                const int end = __builtin_ctzll(newlines);
                const uint64_t before = (uint64_t(1) << end) - 1;
                high |= (high64 & before) != 0;
                pathWords(p, readable, 0, places & before);
                size = end;
                return;
            }
            high |= high64 != 0;
            pathWords(p, readable, 0, places);
            i = 64;
        }
        for (; i < kMostBytes && readable - i > 32 + 2; i += 32) {
            uint32_t newline, starts;
            const uint32_t highs = wideStep(k, p + i, out + i, newline, starts);
            if (step(p, readable, i, newline, starts, highs))
                return;
        }
    }

    // The 32 bytes at p widened at out: the places of '\n', of the '/'
    // followed by two bytes that can begin a path word, and of the bytes
    // outside ASCII. Reads two bytes past them; k is kComparedBytes.
    __attribute__((target("avx2"), always_inline)) static uint32_t wideStep(
        const char* k, const char* p, char16_t* out, uint32_t& newline, uint32_t& starts)
    {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
        const __m256i caseBit = bytes32<0x20>(k);
        const __m256i first
            = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), caseBit);
        const __m256i second
            = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), caseBit);
        // m(ovie), v(od), f(ilm), s(erie(s)), s(how)
        const __m256i firsts = _mm256_or_si256(_mm256_or_si256(is<'m'>(k, first), is<'v'>(k, first)),
            _mm256_or_si256(is<'f'>(k, first), is<'s'>(k, first)));
        const __m256i seconds = _mm256_or_si256(_mm256_or_si256(is<'o'>(k, second), is<'i'>(k, second)),
            _mm256_or_si256(is<'e'>(k, second), is<'h'>(k, second)));
        newline = uint32_t(_mm256_movemask_epi8(is<'\n'>(k, b)));
        starts = uint32_t(
            _mm256_movemask_epi8(_mm256_and_si256(is<'/'>(k, b), _mm256_and_si256(firsts, seconds))));
        return uint32_t(_mm256_movemask_epi8(b));
    }
    // The bytes a step compares with, thirty-two of each, read from memory
    // in place: made in registers, each takes three instructions per
    // address, and they are too many to stay in registers anyway.
    static constexpr char kCompared[] = "\x20\n/mvfsoieh";
    alignas(32) static constexpr auto kComparedBytes = [] {
        std::array<char, 32 * (sizeof kCompared - 1)> a {};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = kCompared[i / 32];
        return a;
    }();
    // The bytes C as compared with, the table at k (kComparedBytes, read
    // where the compiler cannot tell its contents).
    template <char C> __attribute__((target("avx2"), always_inline)) static __m256i bytes32(const char* k)
    {
        constexpr size_t at = std::string_view(kCompared).find(C);
        static_assert(at != std::string_view::npos);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(k + 32 * at));
    }
    // The places of the bytes C in v.
    template <char C>
    __attribute__((target("avx2"), always_inline)) static __m256i is(const char* k, __m256i v)
    {
        return _mm256_cmpeq_epi8(v, bytes32<C>(k));
    }

    // The path words at the places of starts (bits from at on), until a
    // film path is found.
    void pathWords(const char* p, qsizetype readable, qsizetype at, uint64_t starts)
    {
        for (; starts && !movie; starts &= starts - 1)
            movie = pathWordAt(p, readable, at + __builtin_ctzll(starts), series);
    }
#endif

private:
    // The places of '\n', '/' and of the bytes outside ASCII of the step
    // at i; true when the line ends in it.
    bool step(
        const char* p, qsizetype readable, qsizetype i, unsigned newline, unsigned slashes, unsigned highs)
    {
        if (newline) {
            const unsigned before = (1u << __builtin_ctz(newline)) - 1;
            slashes &= before;
            highs &= before;
        }
        high |= highs != 0;
        // An address has a few '/': the byte after each is looked at by
        // table. A path word holds no white space: it ends within the line
        // when it matches within the text.
        for (; slashes && !movie; slashes &= slashes - 1) {
            const qsizetype at = i + __builtin_ctz(slashes);
            if (kPathWordStart[static_cast<unsigned char>(p[at + 1])])
                movie = pathWordAt(p, readable, at, series);
        }
        if (!newline)
            return false;
        size = i + __builtin_ctz(newline);
        return true;
    }
};
#endif

#ifdef VEXO_AVX2_MASKS
// For each set of eight kept 16-bit lanes (a bit per lane), the shuffle that
// moves the kept lanes to the front in order (the rest zero).
constexpr auto kKeptLanes = [] {
    std::array<std::array<std::uint8_t, 16>, 256> t {};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned j = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if (m & (1u << lane)) {
                t[m][2 * j] = std::uint8_t(2 * lane);
                t[m][2 * j + 1] = std::uint8_t(2 * lane + 1);
                ++j;
            }
        for (; j < 8; ++j)
            t[m][2 * j] = t[m][2 * j + 1] = 0x80;
    }
    return t;
}();

// The shuffle of a step's two halves of eight 16-bit lanes each (kKeptLanes
// of each half's kept lanes, low half first).
VEXO_AVX2_INLINE __m256i keptLanesOfHalves(unsigned low, unsigned high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeptLanes[low].data()))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeptLanes[high].data())), 1);
}

// The masks of decodeStepAt as rows of thirty-two bytes: 0xC0 (the top two
// bits of each byte), then 0xF0 (the top four). Read from memory in one load
// each; made in registers, each took three instructions (and 0xC0 was made
// twice over, once per form the compiler chose for it).
struct DecodeMaskRows {
    alignas(32) std::array<std::uint8_t, 32> rows[2];
};
constexpr DecodeMaskRows kDecodeMaskRows = [] {
    DecodeMaskRows r {};
    for (size_t j = 0; j < 32; ++j) {
        r.rows[0][j] = 0xC0;
        r.rows[1][j] = 0xF0;
    }
    return r;
}();

// Row r of kDecodeMaskRows, read through a pointer the compiler cannot follow
// (it would make the masks in registers again).
__attribute__((target("avx2"), always_inline)) inline __m256i decodeMaskRow(int r)
{
    const std::uint8_t* const t = opaquePointer(kDecodeMaskRows.rows[0].data());
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t + 32 * r));
}

// One step of decodeSequencesWide: the units of the bytes b read at p (that
// may be read up to p + 34) whose places are in inText, high the places of
// those outside ASCII (not none), written at out. Returns their end, or null
// at a sequence of four bytes (nothing is written then).
__attribute__((target("avx2,popcnt"), always_inline)) inline char16_t* decodeStepAt(
    const char* p, __m256i b, unsigned high, unsigned inText, char16_t* out)
{
    // (One constant: ~top2 keeps the low six bits of a byte.)
    const __m256i top2 = decodeMaskRow(0);
    // Bits 6 and 5 of each byte at its top (a 16-bit shift moves each
    // byte's bits up, those of the byte below coming in at bit 0): a
    // byte outside ASCII with bit 6 clear continues a sequence, one with
    // both set leads a sequence of three or four bytes.
    const __m256i bit6 = _mm256_slli_epi16(b, 1);
    const __m256i bit5 = _mm256_slli_epi16(b, 2);
    const unsigned lead = unsigned(_mm256_movemask_epi8(bit6));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    // The unit of a lead byte c of two bytes, (c & 0x1F) << 6 | (next &
    // 0x3F): its low byte c << 6 | (next & 0x3F), its high byte
    // (c - 0xC0) >> 2. An ASCII byte's unit is the byte (its top bit
    // clear, and c - 0xC0 saturated at zero).
    __m256i low = _mm256_blendv_epi8(b,
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b, 6), top2), _mm256_andnot_si256(top2, next)), b);
    __m256i high8 = _mm256_andnot_si256(top2, _mm256_srli_epi16(_mm256_subs_epu8(b, top2), 2));
    if (const unsigned wide = high & lead & unsigned(_mm256_movemask_epi8(bit5))) {
        if (unsigned(_mm256_movemask_epi8(_mm256_slli_epi16(b, 3))) & wide)
            return nullptr; // a sequence of four bytes
        // A lead byte c of three: (c & 0x0F) << 12 | (next & 0x3F) << 6 |
        // (after & 0x3F), its low byte next << 6 | (after & 0x3F), its
        // high byte c << 4 | ((next >> 2) & 0x0F).
        const __m256i lead3 = _mm256_and_si256(_mm256_and_si256(b, bit6), bit5);
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const __m256i topNibble = decodeMaskRow(1);
        low = _mm256_blendv_epi8(low,
            _mm256_or_si256(
                _mm256_and_si256(_mm256_slli_epi16(next, 6), top2), _mm256_andnot_si256(top2, after)),
            lead3);
        high8 = _mm256_blendv_epi8(high8,
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b, 4), topNibble),
                _mm256_andnot_si256(topNibble, _mm256_srli_epi16(next, 2))),
            lead3);
    }
    const unsigned kept = inText & ~(high & ~lead);
    // The units of bytes 0 to 7 and 16 to 23, and of 8 to 15 and 24 to 31.
    const __m256i units0 = _mm256_shuffle_epi8(
        _mm256_unpacklo_epi8(low, high8), keptLanesOfHalves(kept & 0xFF, (kept >> 16) & 0xFF));
    const __m256i units1 = _mm256_shuffle_epi8(
        _mm256_unpackhi_epi8(low, high8), keptLanesOfHalves((kept >> 8) & 0xFF, kept >> 24));
    // Each eight at the count of the units before them (no store waits for
    // the one before it).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(units0));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + __builtin_popcount(kept & 0xFF)), _mm256_castsi256_si128(units1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + __builtin_popcount(kept & 0xFFFF)),
        _mm256_extracti128_si256(units0, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + __builtin_popcount(kept & 0xFFFFFF)),
        _mm256_extracti128_si256(units1, 1));
    return out + __builtin_popcount(kept);
}

// Decodes the valid UTF-8 [p, end) at out as TextArena::decodeUtf8Reading
// does (p at the start of a sequence), thirty-two bytes a step while they
// hold ASCII and sequences of two and three bytes (the scripts of two-byte
// letters: Arabic, Cyrillic, Greek, Hebrew, ...; and of three: CJK, Thai,
// Devanagari, ...): a step of ASCII widened as it is, any other with the
// low and the high byte of each byte's unit made at its place (a lead byte's
// from the bytes after it, read past the step where its sequence goes on),
// then the continuation bytes' units dropped by a shuffle per eight. A step
// that begins within the sequence the last one ended in drops its
// continuation bytes as any other. At the first sequence of four bytes, or
// where thirty-four bytes cannot be read, the rest is decoded by
// decodeUtf8Reading. Writes up to thirty-one units past the end it returns.
// (Out of line: inlined in the line loop, it left that loop's own values
// fewer registers.)
__attribute__((target("avx2,popcnt"), noinline)) char16_t* decodeSequencesWide(
    const char* p, const char* end, char16_t* out, const char* readEnd)
{
    while (p < end && readEnd - p >= 34) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const qsizetype left = end - p;
        const unsigned inText = left >= 32 ? ~0u : (1u << left) - 1;
        const qsizetype step = left >= 32 ? 32 : left;
        const unsigned high = unsigned(_mm256_movemask_epi8(b)) & inText;
        if (!high) {
            // ASCII only: widened as it is.
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(out + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
            p += step;
            out += step;
            continue;
        }
        char16_t* const stepEnd = decodeStepAt(p, b, high, inText, out);
        if (!stepEnd)
            break;
        out = stepEnd;
        p += step;
    }
    // (A step may have ended within a sequence whose unit it made.)
    while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        ++p;
    return p < end ? TextArena::decodeUtf8Reading(p, end, out, readEnd) : out;
}

// decodeSequencesWide of a text of one to sixty-four bytes at p that can be
// read up to p + 34 (one step, up to thirty-two bytes) or p + 66 (two),
// highs the places of its bytes outside ASCII (not none), inText its places
// (lowBits(size), from the caller, which has it) and its first thirty-two
// units already widened at out: its one or two steps from p, with no loop
// and no checks of how far they may read (most titles).
__attribute__((target("avx2,popcnt"), noinline)) char16_t* decodeShortWide(
    const char* p, qsizetype size, uint64_t highs, uint64_t inText, char16_t* out, const char* readEnd)
{
    const unsigned first = unsigned(highs);
    char16_t* at = out + 32;
    if (first) {
        at = decodeStepAt(
            p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first, unsigned(inText), out);
        if (!at) [[unlikely]]
            return decodeSequencesWide(p, p + size, out, readEnd);
    }
    if (size <= 32)
        return at;
    // The second step; it drops the continuation bytes at its start of a
    // sequence the first one ended in.
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (const unsigned second = unsigned(highs >> 32)) {
        char16_t* const end = decodeStepAt(p + 32, b, second, unsigned(inText >> 32), at);
        return end ? end : decodeSequencesWide(p + 32, p + size, at, readEnd);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(at + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
    return at + (size - 32);
}

// decodeText with the texts of up to 128 bytes widened in one, two or four
// steps of 32 bytes whatever their length (no loop whose end depends on the
// text): writes up to 128 units past out, or 31 past the end it returns.
// A text with bytes outside ASCII is decoded by decodeShortWide in its one or
// two steps where they can be read, else the ASCII before its first such
// byte is kept and the rest decoded by decodeSequencesWide.
__attribute__((target("avx2"))) char16_t* decodeTextWide(
    const char* p, qsizetype size, char16_t* out, const char* readEnd)
{
    const qsizetype readable = readEnd - p;
    qsizetype ascii;
    if (size <= 32 && readable >= 32) {
        const uint64_t inText = lowBits(size);
        const uint64_t highs = widen32(p, out) & inText;
        if (!highs)
            return out + size;
        if (readable >= 34)
            return decodeShortWide(p, size, highs, inText, out, readEnd);
        ascii = __builtin_ctzll(highs);
    } else if (size <= 64 && readable >= 64) {
        const uint64_t inText = lowBits(size);
        const uint64_t highs = (widen32(p, out) | widen32(p + 32, out + 32) << 32) & inText;
        if (!highs)
            return out + size;
        if (readable >= 66)
            return decodeShortWide(p, size, highs, inText, out, readEnd);
        ascii = __builtin_ctzll(highs);
    } else if (size <= 128 && readable >= 128) {
        const uint64_t first = widen32(p, out) | widen32(p + 32, out + 32) << 32;
        const uint64_t second
            = (widen32(p + 64, out + 64) | widen32(p + 96, out + 96) << 32) & lowBits(size - 64);
        if (!(first | second))
            return out + size;
        ascii = first ? __builtin_ctzll(first) : 64 + __builtin_ctzll(second);
    } else {
        return decodeTextApart(p, size, out, readEnd);
    }
    return decodeSequencesWide(p + ascii, p + size, out + ascii, readEnd);
}

// The places of the kind words of the thirty-two bytes at p (as
// wordKindInSteps finds them in a step, or fewer); t is kindStartRows().
// Reads up to p + 34, or where further, up to p + 37: then places left by
// the first four bytes are looked at by the fifth and the sixth too (most
// places left in Arabic titles are no kind word's).
__attribute__((target("avx2"), always_inline)) inline unsigned kindPlacesOfStep(
    const std::uint8_t* t, const char* p, unsigned inText, bool further)
{
    const __m256i sets
        = _mm256_and_si256(_mm256_and_si256(kindSetsAt(t, p, 0), kindSetsAt(t, p, 1)), kindSetsAt(t, p, 2));
    const unsigned at = placesOfSets(sets) & inText;
    if (!at) [[likely]]
        return 0;
    const __m256i four = _mm256_and_si256(sets, kindSetsAt(t, p, 3));
    const unsigned kept = at & placesOfSets(four);
    if (!kept || !further)
        return kept;
    return kept
        & placesOfSets(_mm256_and_si256(four, _mm256_and_si256(kindSetsAt(t, p, 4), kindSetsAt(t, p, 5))));
}

// decodeTextWide of a title together with its kind words (wordKindInWide),
// a title of one to sixty-four bytes (most) read in one or two steps for
// both.
__attribute__((target("avx2"))) char16_t* decodeTitleWide(
    const char* p, qsizetype size, char16_t* out, const char* readEnd, WordKind& kind)
{
    const qsizetype readable = readEnd - p;
    const std::uint8_t* const t = kindStartRows();
    const uint64_t inText = lowBits(size);
    uint64_t highs;
    if (size_t(size - 1) < 32 && readable > 34) [[likely]] {
        const unsigned at = kindPlacesOfStep(t, p, unsigned(inText), readable > 37);
        kind = at ? wordKindAtPlaces(p, size, 0, at) : WordKind::none;
        highs = widen32(p, out) & inText;
    } else if (size_t(size - 1) < 64 && readable > 66) {
        // Both halves, the first's words first: a film word there ends the
        // look, as wordKindInSteps's steps do.
        const unsigned first = kindPlacesOfStep(t, p, ~0u, true);
        const unsigned second = kindPlacesOfStep(t, p + 32, unsigned(inText >> 32), readable > 69);
        kind = first ? wordKindAtPlaces(p, size, 0, first) : WordKind::none;
        if (second && kind != WordKind::movie) {
            const WordKind later = wordKindAtPlaces(p, size, 32, second);
            if (later != WordKind::none)
                kind = later;
        }
        highs = (widen32(p, out) | widen32(p + 32, out + 32) << 32) & inText;
    } else {
        kind = wordKindInWide(p, size, readEnd);
        return decodeTextWide(p, size, out, readEnd);
    }
    return highs ? decodeShortWide(p, size, highs, inText, out, readEnd) : out + size;
}

#endif

// The valid UTF-8 [p, p + size) decoded at out, as decodeText does; it may
// write up to kEntryTextSlack units past out or past the end it returns.
// Wide: in the wide form of the line loop (decodeTextWide, inlined there).
template <bool Wide = false>
inline char16_t* decodeEntryText(const char* p, qsizetype size, char16_t* out, const char* readEnd)
{
#ifdef VEXO_AVX2_MASKS
    if (Wide || g_wideMasks)
        return decodeTextWide(p, size, out, readEnd);
#endif
    return decodeText(p, size, out, readEnd);
}

// The line loop of the parse, over valid UTF-8 that outlives it (the group
// keys and the pending #EXTINF: line are views into it). A whole text is one
// run of lines; a text that arrives in pieces is parsed in segments that
// begin at an #EXTINF: line, each by a parser of its own that starts with
// the line index and the #EXTGRP group the lines before it left.
class EntryParser {
public:
    // nowMs is the time of the ids made for entries without a tvg-id; without
    // it the clock is read when the first such entry needs it (a list whose
    // entries all have one never reads it).
    explicit EntryParser(
        std::optional<qint64> nowMs, qsizetype firstLine = 0, std::optional<Utf8View> group = std::nullopt)
        : m_groups(m_arena)
        , m_nowMs(nowMs)
        , m_currentGroup(group)
        , m_lineIndex(firstLine)
    {
    }

    ~EntryParser() { waitForPrefault(m_itemsMapping); }
    EntryParser(const EntryParser&) = delete;
    EntryParser& operator=(const EntryParser&) = delete;

    // Room for count items, mapped in the background as they are made.
    void reserve(size_t count)
    {
        waitForPrefault(std::exchange(m_itemsMapping, 0));
        m_itemsMapping = reserveItemsMappedInBackground(m_items, count);
    }
    // Room for a whole text of bytes bytes holding at most count entries:
    // the items, their texts (each byte gives at most one unit, and each
    // item at most an id made of the time and a line number, and the ends
    // of its texts) and, for a list longer than a few items, the group of
    // each item told as it is made, for takeRegrouped. (A short list is
    // regrouped from its texts: mostly it is looked at and left as it is.)
    // The texts of a text of up to 1 KiB go to one small first block: with
    // its header it stays within the sizes the allocator hands out from its
    // per-thread lists.
    void reserveWhole(size_t count, size_t bytes)
    {
        reserve(count);
        m_arena.mapBlocksInBackground();
        constexpr size_t kSmallText = 1024;
        constexpr qsizetype kSmallBlockUnits = 480;
        if (bytes <= kSmallText)
            m_arena.expectFewUnits(kSmallBlockUnits);
        else
            m_arena.reserve(qsizetype(bytes + count * kIdAndEndsUnits));
        if (count > kFewItems) {
            m_categoryGroups.emplace();
            m_categoryGroups->reserve(count);
        }
    }

    // The lines of [data, data + n), each up to its '\n', and the line after
    // the last '\n' (empty when the text ends with one).
    void lines(const char* data, size_t n)
    {
#ifdef VEXO_AVX2_MASKS
        // (A text of at most kTailBytes, read whole from the copy in m_tail,
        // takes the loop that calls the wide readers one by one: for so few
        // lines it measures faster than the one loop.)
        if (g_wideMasks && n > size_t(kTailBytes)) {
            linesWide(data, n);
            return;
        }
#endif
        linesOf<false>(data, n);
    }

private:
#ifdef VEXO_AVX2_MASKS
    // lines() with the wide masks: the readers of the #EXTINF: lines and of
    // the addresses, the item's making and the decodes of its texts compiled
    // into the one loop (no call and no frame of their own per line or text,
    // and their constants set up once).
    __attribute__((target("avx2,bmi,popcnt,pclmul"), noinline, flatten)) void linesWide(
        const char* data, size_t n)
    {
        linesOf<true>(data, n);
    }
#endif

    // lines() with the wide readers (Wide) or the others.
    template <bool Wide> inline void linesOf(const char* data, size_t n)
    {
        m_textEnd = data + n; // reads of the line's texts may go up to here
        m_groups.readWithin(data, data + n);
        const char* p = data;
        const char* end = data + n;
#ifdef __SSE2__
        // The one-pass readers of the #EXTINF: lines and the addresses read
        // a step of 64 bytes from the start of the step that holds a line's
        // end: in the last bytes of a text they would read past it. The lines
        // that begin in the last kTailBytes are read from a copy with a '\n'
        // and zeros after it instead (in a short text, all of them). The last
        // line ends at that '\n' as it would at the end of the text, and the
        // empty line after it adds nothing, as the one after a last '\n'. A
        // text that ends with a '\n' (most do) is copied with zeros after it
        // alone: the empty line after its '\n' adds nothing either, and is
        // not read. (The copy ends with a '\n' in either case.)
        const char* tailFrom = p + (n > size_t(kTailBytes) ? n - size_t(kTailBytes) : 0);
        bool inTail = false;
        for (;;) {
            if (p >= tailFrom) [[unlikely]] {
                if (inTail)
                    return;
                const size_t rest = size_t(end - p);
                if (rest) // (an empty text may have no data at all)
                    std::memcpy(m_tail, p, rest);
                const bool ended = rest != 0 && m_tail[rest - 1] == '\n';
                m_tail[rest] = ended ? '\0' : '\n';
                std::memset(m_tail + rest + 1, 0, kTailPadding);
                p = m_tail;
                end = m_tail + rest + (ended ? 0 : 1);
                tailFrom = end;
                inTail = true;
                m_textEnd = end + kTailPadding;
                m_groups.readWithin(m_tail, m_textEnd);
            }
            // The end of a line that extinfLine and addressLine leave: in its
            // first 32 bytes for most lines (the directives, the blank lines),
            // read in place, else found by memchr; null for a long last line
            // without a '\n'. (A '\n' among them lies before end.)
            const auto lineEnd = [&]() VEXO_INLINE {
                const __m128i newline = _mm_set1_epi8('\n');
                const unsigned near = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), newline)))
                    | unsigned(_mm_movemask_epi8(
                          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), newline)))
                        << 16;
                return near ? p + __builtin_ctz(near)
                            : static_cast<const char*>(std::memchr(p + 32, '\n', size_t(end - p - 32)));
            };
            // The #EXTINF: lines and the addresses are read with their line
            // end found on the way; the end of other lines, and of those
            // whose end lies too far, is looked for below. (Sixty-four bytes
            // or more lie before m_textEnd.)
            const auto first = static_cast<unsigned char>(*p);
            if (first == '#') {
                if (sameBytes<8>(p, "#EXTINF:")) {
                    if (const char* nl = extinfLine<Wide>(p)) {
                        p = nl + 1;
                        continue;
                    }
                } else if (const char* nl = lineEnd()) {
                    // Another directive (#EXTVLCOPT:, #EXTM3U, ...) is only
                    // counted: line() would read no more of it. An #EXTGRP:
                    // line names the group of the entries after it.
                    if (sameBytes<8>(p, "#EXTGRP:")) [[unlikely]]
                        m_currentGroup = groupOfExtgrp(trimUtf8(Utf8View(p, size_t(nl - p))));
                    ++m_lineIndex;
                    p = nl + 1;
                    continue;
                }
            } else if (m_pending && first > ' ' && first < 0x80) {
                if (const char* nl = addressLine<Wide>(p)) {
                    p = nl + 1;
                    continue;
                }
            }
            const char* const nl = lineEnd();
            if (!nl)
                break;
            line(Utf8View(p, size_t(nl - p)));
            p = nl + 1;
        }
#else
        for (;;) {
            if (p == end) // (an empty text may have no data at all)
                break;
            const void* nl = std::memchr(p, '\n', size_t(end - p));
            if (!nl)
                break;
            line(Utf8View(p, size_t(static_cast<const char*>(nl) - p)));
            p = static_cast<const char*>(nl) + 1;
        }
#endif
        line(Utf8View(p, size_t(end - p)));
    }

public:
    // The items in the order of their entries.
    ItemVector takeItems()
    {
        waitForPrefault(std::exchange(m_itemsMapping, 0));
        m_groups.takeCopyReferences();
        return std::move(m_items);
    }
    // The items regrouped (regroupGenericCategories). A single item is its
    // own group of one, as it is: it goes out with no call and no list of
    // its own on the way.
    ItemVector takeRegrouped()
    {
        waitForPrefault(std::exchange(m_itemsMapping, 0));
        m_groups.takeCopyReferences();
        if (m_items.size() <= 1)
            return std::move(m_items);
        return m_categoryGroups ? m_categoryGroups->regroup(std::move(m_items))
                                : regroupGenericCategories(std::move(m_items));
    }

private:
    // The group an #EXTGRP: line (trimmed) names: the text after the
    // directive, trimmed.
    static Utf8View groupOfExtgrp(Utf8View line)
    {
        return trimUtf8Start(Utf8View(line.data() + 8, line.size() - 8));
    }
    // (Out of the loop: most lines are read by extinfLine and addressLine.)
    [[gnu::noinline]] void line(Utf8View raw)
    {
        const qsizetype i = m_lineIndex++;
        if (raw.empty()) // a blank line's '\n' alone: nothing to trim
            return;
        const Utf8View line = trimUtf8(raw);
        if (line.empty())
            return;
        if (line[0] == '#') {
            if (line.size() >= 8 && sameBytes<8>(line.data(), "#EXTINF:")) {
                readExtinf(line, m_textEnd, m_entry);
                m_entryEnd = m_textEnd;
                m_entryLine = i;
                m_pending = true;
            } else if (line.size() >= 8 && sameBytes<8>(line.data(), "#EXTGRP:")) {
                m_currentGroup = groupOfExtgrp(line);
            }
            return;
        }
        if (!m_pending)
            return;
        m_pending = false;
        const WordKind urlKind = urlKindOf(line, m_textEnd);
        ContentItem& item = newItem();
        item.streamUrl = addText(m_arena, line, m_textEnd);
        address(urlKind, item);
    }

#ifdef __SSE2__
    // The #EXTINF: line at p as line() reads it, its end found by the masks
    // the attribute walk reads: the '\n' that ends it, or null when that
    // lies too far (nothing is read then).
    template <bool Wide> const char* extinfLine(const char* p)
    {
        LineMasks masks;
        const qsizetype newline = masks.toLineEnd<Wide>(p + 8, m_textEnd);
        if (newline < 0)
            return nullptr;
        // It begins with '#', and the white space at its end is not cut off:
        // it holds no quote, '=' or comma, and the title is trimmed of it.
        readExtinf(Utf8View(p, size_t(newline) + 8), m_textEnd, m_entry, &masks, &m_keys);
        m_entryEnd = m_textEnd;
        m_entryLine = m_lineIndex++;
        m_pending = true;
        return p + 8 + newline;
    }

    // The address line at p (after an #EXTINF: line, beginning with visible
    // ASCII other than '#') as line() reads it, in one pass: its end, its
    // path words and its text (widened into the arena as it is read; decoded
    // again when it is not ASCII). Returns the '\n' that ends it, or null
    // when that lies too far (nothing is kept then).
    template <bool Wide> const char* addressLine(const char* p)
    {
        // The scan writes no more units than there are bytes to read: near
        // the end of a short text the room asked for stays within the
        // arena's small first block.
        const qsizetype readable = m_textEnd - p;
        char16_t* const out = m_arena.begin(std::min(AddressScan::kMostBytes, readable) + kDecodeSlack);
        AddressScan scan;
#ifdef VEXO_AVX2_MASKS
        if (Wide || g_wideMasks)
            scan.readWide(p, readable, out);
        else
#endif
            scan.read(p, readable, out);
        if (scan.size < 0)
            return nullptr;
        const qsizetype rawSize = scan.size;
        const bool movie = scan.movie;
        const bool series = scan.series;
        const bool high = scan.high;
        const auto last = static_cast<unsigned char>(p[rawSize - 1]);
        const Utf8View line = last > ' ' && last < 0x80 ? Utf8View(p, size_t(rawSize))
                                                        : trimUtf8Ends(Utf8View(p, size_t(rawSize)));
        const qsizetype units = high ? decodeTextApart(p, qsizetype(line.size()), out, m_textEnd) - out
                                     : qsizetype(line.size());
        ContentItem& item = newItem();
        m_arena.finishFilledInto(item.streamUrl, units); // (the line is not empty)
        ++m_lineIndex;
        m_pending = false;
        address<Wide>(movie ? WordKind::movie : series ? WordKind::series : WordKind::none, item);
        return p + rawSize;
    }
#endif

    // A new item at the end of the list, its members empty, each set up on
    // its own (an item made as ContentItem() is zeroed whole first, and then
    // its members are set up all the same). The list mostly has room for
    // every entry (reserve): its growth is out of line, and the item is made
    // in the room left without a check of its own (a few stores, and no
    // registers to save).
    VEXO_FLATTEN ContentItem& newItem()
    {
        if (m_items.size() == m_items.capacity()) [[unlikely]]
            growItems();
#if defined(__GNUC__)
        if (m_items.size() == m_items.capacity())
            __builtin_unreachable();
#endif
#if defined(__cpp_aggregate_paren_init)
        // A text member is made by the conversion, in place.
        struct EmptyText {
            operator QString() const noexcept { return QString(); }
        };
        const EmptyText e;
        return m_items.emplace_back(e, e, e, std::nullopt, e, std::nullopt, e, nullptr);
#else
        return m_items.emplace_back();
#endif
    }
    [[gnu::noinline]] void growItems()
    {
        waitForPrefault(std::exchange(m_itemsMapping, 0));
        reserveItems(m_items, std::max<size_t>(16, 2 * m_items.size()));
    }

    // The rest of the item of the pending entry, whose address (the first
    // line after #EXTINF: that is neither empty nor a directive) is in item
    // and has the path words urlKind. The other members of item are empty:
    // each is written once, in place.
    template <bool Wide = false> void address(WordKind urlKind, ContentItem& item)
    {
        const ExtinfFields& entry = m_entry;

        const GroupFacts* facts = entry.groupTitle ? &m_groups.factsFor(*entry.groupTitle)
            : m_currentGroup                       ? &m_groups.factsForView(*m_currentGroup)
                                                   : nullptr;

        // The entry's own texts (name, id, logo) one after another in room
        // taken at once; a text may write up to kEntryTextSlack units past
        // its end, over the room of those after it or the slack at the end.
        const Utf8View logoText = entry.tvgLogo ? *entry.tvgLogo : entry.logo ? *entry.logo : Utf8View();
        const qsizetype headSize = entry.tvgId ? qsizetype(entry.tvgId->size()) : nowSize();
        m_arena.beginTexts(
            qsizetype(entry.title.size() + logoText.size()) + headSize + kIdUnits + 2 + kEntryTextSlack, 3);

        // The kind: that of the path words, else of the group's words, else
        // of the title's (told as the title is decoded).
        WordKind kind = urlKind;
        if (kind == WordKind::none && facts)
            kind = facts->words;
        if (entry.title.empty())
            item.name = QStringLiteral("Unknown");
        else if (kind == WordKind::none)
            kind = titleText<Wide>(item.name, entry.title);
        else
            entryText<Wide>(item.name, entry.title);
        // (A literal: its copy counts no reference.)
        std::construct_at(&item.type, kindText(kind));

        if (facts && facts->usable) {
            facts->copyInto(item.category, item.categoryId.emplace());
            if (m_categoryGroups)
                m_categoryGroups->addShared(item.category, facts->categoryGroup);
        } else {
            // (Made in place: the empty text there is not moved out and
            // dropped.)
            ::new (&item.category) QString(categoryOfTitle(item));
            if (m_categoryGroups)
                m_categoryGroups->addOwn(item.category);
        }

        {
            char16_t* const out = m_arena.next();
            // (An empty tvg-id or logo decodes to nothing: it is not read.)
            char16_t* at = !entry.tvgId ? copyNow(out)
                : headSize != 0 ? decodeEntryText<Wide>(entry.tvgId->data(), headSize, out, m_entryEnd)
                                : out;
            *at++ = u'_';
            at = writeLineIndex(at, m_entryLine);
            m_arena.finishTakenFilledInto(item.id, at - out);
        }

        if (entry.tvgLogo || entry.logo) {
            QString& logo = item.logoUrl.emplace();
            if (!logoText.empty())
                entryText<Wide>(logo, logoText);
        }
    }

    // The category of the last item (item), named from its title and kind
    // (categoryOfUngroupedTitle, a function of those two texts). A list
    // sorted by title holds its repeated titles ("Al (720p)" under several
    // addresses) one after another: a title and kind the same as those of
    // the item last named this way take that item's category instead of
    // being scanned again.
    QString categoryOfTitle(const ContentItem& item)
    {
        const size_t at = m_items.size() - 1;
        Q_ASSERT(&item == &m_items[at]);
        if (m_titleNamed < at) {
            const ContentItem& named = m_items[m_titleNamed];
            const qsizetype n = item.name.size();
            // (The kinds' texts differ in length.)
            if (named.name.size() == n && named.type.size() == item.type.size()
                && std::memcmp(named.name.constData(), item.name.constData(), size_t(n) * sizeof(QChar)) == 0)
                return named.category;
        }
        m_titleNamed = at;
        return m3u_naming::categoryOfUngroupedTitle(item.type, item.name);
    }

    // The length of the time text of the ids (m_nowText), written at its
    // first use.
    qsizetype nowSize()
    {
        if (m_nowSize == 0) [[unlikely]]
            writeNow();
        return m_nowSize;
    }
    [[gnu::noinline]] void writeNow()
    {
        const qint64 now = m_nowMs ? *m_nowMs : QDateTime::currentMSecsSinceEpoch();
        m_nowSize = writeTime(m_nowText, now) - m_nowText;
    }
    // writeNumber of a time in milliseconds (thirteen digits), written at
    // out (room for 24 units). With SSE2 its sixteen digits (leading zeros
    // included) are made at once, four numbers of four digits split in
    // pairs and those in digits in the lanes of one register, and moved
    // down over the leading zeros in one fixed copy; else the digits above
    // the last eight, then those eight, each part made as eight digits at
    // once (the leading zeros of the first left out).
    static char16_t* writeTime(char16_t* out, qint64 v)
    {
        constexpr qint64 kLow = 100000000;
        if (v < kLow || v >= kLow * kLow)
            return writeNumber(out, v);
#ifdef __SSE2__
        const auto high = quint32(v / kLow); // not 0: a digit other than '0'
        const auto low = quint32(v % kLow);
        // The four parts of four digits, the first in lane 0.
        const __m128i parts = _mm_set_epi16(
            0, 0, 0, 0, short(low % 10000), short(low / 10000), short(high % 10000), short(high / 10000));
        // Each part / 100 (exact below 43699) and the rest, then each pair
        // / 10 (exact below 16384) and the rest: the digits in order.
        const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(parts, _mm_set1_epi16(5243)), 3);
        const __m128i pairs = _mm_unpacklo_epi16(
            hundreds, _mm_sub_epi16(parts, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))));
        const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
        const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
        const __m128i zero = _mm_set1_epi16('0');
        const __m128i first = _mm_add_epi16(_mm_unpacklo_epi16(tens, ones), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 8), _mm_add_epi16(_mm_unpackhi_epi16(tens, ones), zero));
        // The leading zeros, among the first eight digits (high is not 0):
        // at most seven, so the copy reads within the 24 units.
        const unsigned zeros
            = unsigned(__builtin_ctz(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(first, zero))))) / 2;
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + zeros));
        const __m128i rest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + zeros + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), from);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), rest);
        return out + 16 - zeros;
#else
        const uint64_t high = eightDigits(quint32(v / kLow)); // not 0: a digit other than '0'
        const int zeros = __builtin_ctzll(high ^ 0x3030303030303030ull) / 8;
        putEightDigits(out, high >> (8 * zeros));
        out += 8 - zeros;
        putEightDigits(out, eightDigits(quint32(v % kLow)));
        return out + 8;
#endif
    }
    // writeNumber of a line index: one of up to four digits (the lines of a
    // list of up to some five thousand entries) made at once, two pairs of
    // digits in the halves of a word, and written in one store with the
    // leading zeros shifted out (no test per digit or per length). Writes
    // four units.
    static char16_t* writeLineIndex(char16_t* out, qsizetype v)
    {
        if (quint64(v) >= 10000u) [[unlikely]]
            return writeNumber(out, v);
        const auto u = uint32_t(v);
        const uint32_t pairs = u / 100 | (u % 100) << 16;
        const uint32_t tens = (pairs * 103 >> 10) & 0x000F000Fu; // each pair / 10
        const uint32_t digits = (tens | (pairs - tens * 10) << 8) | 0x30303030u;
        // The zeros before the first digit other than '0' (three for 0,
        // which is written as "0").
        const int zeros = __builtin_ctz((digits ^ 0x30303030u) | 1u << 24) / 8;
#ifdef __SSE2__
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(digits >> (8 * zeros))), _mm_setzero_si128()));
#else
        for (int k = 0; k < 4; ++k)
            out[k] = char16_t((uint64_t(digits) >> (8 * (k + zeros))) & 0xFF);
#endif
        return out + 4 - zeros;
    }
    // The eight decimal digits of v (below 10^8, with leading zeros) as
    // ASCII, the first in the lowest byte: v split in halves of four digits,
    // those in pairs of two and those in digits, each lane divided by a
    // multiply and a shift (exact for the values a lane holds).
    static uint64_t eightDigits(quint32 v)
    {
        const uint64_t halves = v / 10000 | uint64_t(v % 10000) << 32;
        const uint64_t pairsHigh = (halves * 10486 >> 20) & 0x0000007F0000007Full;
        const uint64_t pairs = pairsHigh | (halves - pairsHigh * 100) << 16;
        const uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000Full;
        return (tens | (pairs - tens * 10) << 8) | 0x3030303030303030ull;
    }
    // The eight bytes of digits as eight units at out.
    static void putEightDigits(char16_t* out, uint64_t digits)
    {
#ifdef __SSE2__
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
            _mm_unpacklo_epi8(_mm_cvtsi64_si128(qint64(digits)), _mm_setzero_si128()));
#else
        for (int k = 0; k < 8; ++k)
            out[k] = char16_t((digits >> (8 * k)) & 0xFF);
#endif
    }
    // The time text at out (which has room for all of m_nowText): copied
    // whole, in a few fixed moves; returns its end.
    char16_t* copyNow(char16_t* out) const
    {
        static_assert(sizeof m_nowText < 22 * sizeof(char16_t) + kDecodeSlack * sizeof(char16_t));
        std::memcpy(out, m_nowText, sizeof m_nowText);
        return out + m_nowSize;
    }
    // The valid UTF-8 s (not empty) as the next text of the room taken by
    // address(), given to text (empty).
    template <bool Wide> void entryText(QString& text, Utf8View s)
    {
        char16_t* const out = m_arena.next();
        m_arena.finishTakenFilledInto(
            text, decodeEntryText<Wide>(s.data(), qsizetype(s.size()), out, m_entryEnd) - out);
    }
    // entryText of a title (not empty); returns the kind its words tell
    // (wordKindOf).
    template <bool Wide> WordKind titleText(QString& text, Utf8View s)
    {
#ifdef VEXO_AVX2_MASKS
        if (Wide || g_wideMasks) {
            WordKind kind;
            char16_t* const out = m_arena.next();
            m_arena.finishTakenFilledInto(
                text, decodeTitleWide(s.data(), qsizetype(s.size()), out, m_entryEnd, kind) - out);
            return kind;
        }
#endif
        entryText<Wide>(text, s);
        return wordKindOf(s, m_entryEnd);
    }

    // The '_' and the line number after an id's head.
    static constexpr qsizetype kIdUnits = 22;
    static constexpr size_t kIdAndEndsUnits = 48;
    ItemVector m_items;
    std::uint64_t m_itemsMapping = 0; // the ticket of the items' room's background mapping, 0 for none
    std::optional<CategoryGroups> m_categoryGroups; // the group of each item, for the regroup
    // The place in m_items of the item last named from its title, past the
    // end before the first.
    size_t m_titleNamed = SIZE_MAX;
    TextArena m_arena;
    GroupTable m_groups;
    std::optional<qint64> m_nowMs;
    char16_t m_nowText[24] {};
    qsizetype m_nowSize = 0; // 0 until m_nowText is written

    std::optional<Utf8View> m_currentGroup;
    bool m_pending = false;
    ExtinfFields m_entry;
#ifdef __SSE2__
    KeyMemo m_keys; // the keys of the attributes of the lines so far
#endif
    qsizetype m_entryLine = 0;
    qsizetype m_lineIndex = 0;
    const char* m_textEnd = nullptr;
    const char* m_entryEnd = nullptr; // m_textEnd when the pending #EXTINF: line was read
#ifdef __SSE2__
    static constexpr ptrdiff_t kTailBytes = 512;
    static constexpr size_t kTailPadding = 128;
    char m_tail[kTailBytes + 1 + kTailPadding]; // the last lines, with a '\n' and zeros after them
#endif
};

// The parse of valid UTF-8 holding at most entries "#EXTINF:" texts.
ItemVector parseValidUtf8(Utf8View text, std::optional<qint64> nowMs, size_t entries)
{
    // Every item is made after an "#EXTINF:" line: a text without one has
    // none (a list of directives and comments only, or an empty one).
    if (entries == 0)
        return ItemVector();
    EntryParser parser(nowMs);
    parser.reserveWhole(entries, text.size());
    parser.lines(text.data(), text.size());
    return parser.takeRegrouped();
}

// The length of the valid UTF-8 sequence that begins with the byte outside
// ASCII at p (before end), 0 when none does: a lead byte with the
// continuation bytes its range allows (no overlong form, no surrogate,
// nothing past U+10FFFF).
inline size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = p[0];
    const auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return p + k < end && p[k] >= lo && p[k] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// What one look at a short text tells: whether it is valid UTF-8 (without
// asking the validator, whose set-up costs more than the look at a small
// text; the sequences outside ASCII checked one by one) and then its
// "#EXTINF:" count. The look ends at the first byte that begins no valid
// sequence.
struct ShortText {
    bool valid = false;
    size_t extinf = 0;
};
constexpr size_t kShortText = 4096;

#ifdef __SSE2__
// Counts the "#EXTINF:" texts that begin at the '#'s of a block: bit k of
// hashes for the byte b[k], with eight bytes readable after each (past the
// text's end a copy holds zeros, so no "#EXTINF:" runs over it).
VEXO_INLINE inline void countDirectivesAt(size_t& count, const char* b, uint64_t hashes)
{
    uint64_t directive;
    std::memcpy(&directive, "#EXTINF:", 8);
    for (; hashes; hashes &= hashes - 1) {
        uint64_t w;
        std::memcpy(&w, b + __builtin_ctzll(hashes), 8);
        count += w == directive;
    }
}

// The look at one step of 64 bytes of a short text: the bytes outside ASCII
// (outside, bit k for the byte at i + k) and its '#'s (hashes), whose bytes
// are read at b (the text, or a copy of its last bytes with zeros after
// them; at least 72 bytes readable). False when a byte begins no valid
// sequence.
struct ShortLook {
    const unsigned char* bytes;
    size_t n;
    size_t count = 0;
    size_t checkedTo = 0; // the bytes before this are a checked sequence's

    VEXO_INLINE bool step(size_t i, const char* b, uint64_t outside, uint64_t hashes)
    {
        while (outside) {
            const size_t at = i + size_t(__builtin_ctzll(outside));
            outside &= outside - 1;
            if (at < checkedTo)
                continue; // a continuation byte of the last sequence
            const size_t len = utf8SequenceAt(bytes + at, bytes + n);
            if (len == 0)
                return false; // not valid: the validator and the repair look at it
            checkedTo = at + len;
        }
        countDirectivesAt(count, b, hashes);
        return true;
    }
};

// The last bytes of a short text (fewer than 72, from i on) copied with
// zeros after them, for the steps that would read past its end.
struct ShortTail {
    explicit ShortTail(const char* p, size_t n, size_t i) { std::memcpy(bytes, p + i, n - i); }
    char bytes[144] = {};
};
#endif

ShortText lookAtShortText(Utf8View text)
{
    const char* const p = text.data();
    const size_t n = text.size();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(p);
#ifdef __SSE2__
    // Sixty-four places at a time, a '#' and a byte outside ASCII looked at
    // closer.
    ShortLook look { bytes, n };
    const __m128i hash = _mm_set1_epi8('#');
    const auto step = [&](size_t i, const char* b) {
        uint64_t outside = 0, hashes = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
            outside |= uint64_t(unsigned(_mm_movemask_epi8(v))) << (16 * k);
            hashes |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, hash)))) << (16 * k);
        }
        return look.step(i, b, outside, hashes);
    };
    size_t i = 0;
    for (; n - i >= 72; i += 64)
        if (!step(i, p + i))
            return {};
    if (i < n) {
        const ShortTail tail(p, n, i);
        for (size_t j = 0; i + j < n; j += 64)
            if (!step(i + j, tail.bytes + j))
                return {};
    }
    return { true, look.count };
#else
    uint64_t directive;
    std::memcpy(&directive, "#EXTINF:", 8);
    size_t count = 0;
    size_t checkedTo = 0; // the bytes before this are a checked sequence's
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] >= 0x80) {
            if (i < checkedTo)
                continue;
            const size_t len = utf8SequenceAt(bytes + i, bytes + n);
            if (len == 0)
                return {};
            checkedTo = i + len;
            continue;
        }
        uint64_t w;
        if (p[i] == '#' && n - i >= 8 && (std::memcpy(&w, p + i, 8), w == directive))
            ++count;
    }
    return { true, count };
#endif
}

#ifdef VEXO_AVX2_MASKS
// ---- The look at a whole text, sixty-four bytes a step --------------------------
// Whether a text is valid UTF-8 and how many "#EXTINF:" texts it holds, in
// one pass over its bytes (the validator's pass and a count's pass each read
// them all). A byte is right or wrong by its own high four bits and by the
// byte before it (its high and low four bits): each of the three picks, by
// table, the ways of being wrong it allows, and the ways all three allow are
// the ones that hold (the lookup method of Keiser and Lemire). A byte that
// must be a sequence's third or fourth (after a three- or four-byte lead two
// or three bytes before it) is a continuation after a continuation, and
// nothing else; any other byte must be that in no way.
namespace utf8_steps {

// The ways a byte can be wrong after the one before it, one bit each.
enum : uint8_t {
    kShort = 1 << 0, // a lead byte, then no continuation
    kLong = 1 << 1, // an ASCII byte, then a continuation
    kOverlong3 = 1 << 2, // E0, then 80..9F
    kTooLarge = 1 << 3, // F4..FF, then 90..BF
    kSurrogate = 1 << 4, // ED, then A0..BF
    kOverlong2 = 1 << 5, // C0 or C1, then a continuation
    kFourBytes = 1 << 6, // F0 (overlong) or F5..FF (too large), then 80..8F
    kContinued = 1 << 7, // a continuation, then another
};

// The nibbles from..to as bits.
constexpr uint16_t nibbles(int from, int to)
{
    return uint16_t(((1u << (to + 1)) - 1) & ~((1u << from) - 1));
}

// Each way by the nibbles it needs: the high and low four bits of the byte
// before, and the high four bits of the byte.
struct Way {
    uint8_t bit;
    uint16_t beforeHigh, beforeLow, high;
};
constexpr uint16_t kAny = 0xFFFF;
constexpr Way kWays[] = {
    { kShort, nibbles(0xC, 0xF), kAny, uint16_t(nibbles(0, 7) | nibbles(0xC, 0xF)) },
    { kLong, nibbles(0, 7), kAny, nibbles(8, 0xB) },
    { kOverlong3, nibbles(0xE, 0xE), nibbles(0, 0), nibbles(8, 9) },
    { kTooLarge, nibbles(0xF, 0xF), nibbles(4, 0xF), nibbles(9, 0xB) },
    { kSurrogate, nibbles(0xE, 0xE), nibbles(0xD, 0xD), nibbles(0xA, 0xB) },
    { kOverlong2, nibbles(0xC, 0xC), nibbles(0, 1), nibbles(8, 0xB) },
    { kFourBytes, nibbles(0xF, 0xF), uint16_t(nibbles(0, 0) | nibbles(5, 0xF)), nibbles(8, 8) },
    { kContinued, nibbles(8, 0xB), kAny, nibbles(8, 0xB) },
};

// The table of one of the three nibbles: the ways each value allows.
template <uint16_t Way::*Nibble> constexpr std::array<uint8_t, 16> tableOf()
{
    std::array<uint8_t, 16> t {};
    for (const Way& w : kWays)
        for (int v = 0; v < 16; ++v)
            if ((w.*Nibble >> v) & 1)
                t[size_t(v)] |= w.bit;
    return t;
}
constexpr auto kBeforeHigh = tableOf<&Way::beforeHigh>();
constexpr auto kBeforeLow = tableOf<&Way::beforeLow>();
constexpr auto kHigh = tableOf<&Way::high>();

// The largest last three bytes of a text that end no sequence early
// (anything but a lead byte last, a lead of three or four second to last,
// a lead of four third to last).
constexpr auto kLastBytes = [] {
    std::array<uint8_t, 32> t {};
    for (auto& b : t)
        b = 0xFF;
    t[29] = 0xEF;
    t[30] = 0xDF;
    t[31] = 0xBF;
    return t;
}();

#define VEXO_AVX2_STEP __attribute__((target("avx2,bmi"), always_inline)) inline

// The 32 bytes at b.
VEXO_AVX2_STEP __m256i load(const char* b)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
}

// The constants of the steps, read from memory where they are used (built
// from their bytes at each use, or held in registers the steps need, they
// would cost more).
struct alignas(32) Constants {
    using Bytes = std::array<uint8_t, 32>;
    Bytes bytes[12];

    VEXO_AVX2_STEP __m256i at(int k) const
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(&bytes[k]));
    }
    VEXO_AVX2_STEP __m256i low4() const { return at(0); }
    VEXO_AVX2_STEP __m256i beforeHigh() const { return at(1); }
    VEXO_AVX2_STEP __m256i beforeLow() const { return at(2); }
    VEXO_AVX2_STEP __m256i high4() const { return at(3); }
    VEXO_AVX2_STEP __m256i third() const { return at(4); } // a lead of three or four, less 0x80
    VEXO_AVX2_STEP __m256i fourth() const { return at(5); } // a lead of four, less 0x80
    VEXO_AVX2_STEP __m256i top() const { return at(6); }
    VEXO_AVX2_STEP __m256i lastBytes() const { return at(7); }
    VEXO_AVX2_STEP __m256i hash() const { return at(8); }
    VEXO_AVX2_STEP __m256i continuations() const { return at(9); } // 0xC0: bytes below it, signed, are 80..BF
    VEXO_AVX2_STEP __m256i leadShift() const { return at(10); } // takes C2..DF to the lowest signed bytes
    VEXO_AVX2_STEP __m256i leadLimit() const { return at(11); } // the shifted C2..DF lie below it
};
constexpr Constants kConstants = [] {
    const auto all = [](uint8_t b) {
        Constants::Bytes t {};
        for (auto& x : t)
            x = b;
        return t;
    };
    const auto twice = [](const std::array<uint8_t, 16>& h) {
        Constants::Bytes t {};
        for (size_t k = 0; k < 32; ++k)
            t[k] = h[k % 16];
        return t;
    };
    Constants::Bytes last {};
    for (size_t k = 0; k < 32; ++k)
        last[k] = kLastBytes[k];
    return Constants { { all(0x0F), twice(kBeforeHigh), twice(kBeforeLow), twice(kHigh), all(0x60), all(0x70),
        all(0x80), last, all('#'), all(0xC0), all(0x80 - 0xC2), all(0x80 + (0xDF - 0xC2) + 1) } };
}();

// The constants as the compiler cannot know them (it would build each from
// its bytes again at each use).
VEXO_AVX2_STEP const Constants& constants()
{
    const Constants* k = &kConstants;
    __asm__("" : "+r"(k));
    return *k;
}

// How the bytes before a step end.
enum Open : uint64_t {
    kClosed = 0, // every sequence
    kTwoByteLead = 1, // with the lead of a sequence of two bytes, every sequence before it ended
    kOpen = 2, // with a sequence that needs bytes after them, of any length
};

// The state of the look between steps.
struct Look {
    __m256i wrong; // any bit: not valid
    uint64_t open; // an Open, told by the last step; not kClosed at the end of the text: not valid
    uint64_t cut; // not zero: a sequence cut short by a step of ASCII (not valid)
    size_t count; // the "#EXTINF:" texts so far
};

// The 32 bytes at cur, with the 16 before them and the first 16 of cur as
// across: the ways of being wrong that hold (any bit: not valid).
VEXO_AVX2_STEP __m256i wrongIn(const Constants& k, __m256i cur, __m256i across)
{
    const __m256i before1 = _mm256_alignr_epi8(cur, across, 15);
    const __m256i before2 = _mm256_alignr_epi8(cur, across, 14);
    const __m256i before3 = _mm256_alignr_epi8(cur, across, 13);
    const __m256i ways = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(k.beforeHigh(), _mm256_and_si256(_mm256_srli_epi16(before1, 4), k.low4())),
            _mm256_shuffle_epi8(k.beforeLow(), _mm256_and_si256(before1, k.low4()))),
        _mm256_shuffle_epi8(k.high4(), _mm256_and_si256(_mm256_srli_epi16(cur, 4), k.low4())));
    // 0x80 where the byte must continue a sequence of three or four.
    const __m256i later = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(before2, k.third()), _mm256_subs_epu8(before3, k.fourth())),
        k.top());
    return _mm256_xor_si256(ways, later);
}

// Nonzero bytes where the last three of the 32 bytes v begin a sequence
// that needs bytes after them.
VEXO_AVX2_STEP __m256i openAtEnd(const Constants& k, __m256i v)
{
    return _mm256_subs_epu8(v, k.lastBytes());
}

// The high bits of 64 bytes (lo, hi), bit k for byte k.
VEXO_AVX2_STEP uint64_t highBitsOf(__m256i lo, __m256i hi)
{
    return uint64_t(uint32_t(_mm256_movemask_epi8(lo))) | uint64_t(uint32_t(_mm256_movemask_epi8(hi))) << 32;
}

// The '#'s of 64 bytes, from their comparisons with '#' (eqLo, eqHi) or
// from the bytes (lo, hi).
VEXO_AVX2_STEP uint64_t hashesOf(__m256i eqLo, __m256i eqHi)
{
    return highBitsOf(eqLo, eqHi);
}
VEXO_AVX2_STEP uint64_t hashesOf(const Constants& k, __m256i lo, __m256i hi)
{
    return hashesOf(_mm256_cmpeq_epi8(lo, k.hash()), _mm256_cmpeq_epi8(hi, k.hash()));
}

// What a step knows of the bytes before it: none are (the first step), they
// end every sequence (s.open is kClosed), or either.
enum class Before { None, Closed, Any };

// Whether the 64 bytes (lo, hi), whose bytes outside ASCII are high, hold
// ASCII and whole sequences of two bytes only (the letters of Arabic,
// Cyrillic, Greek, Hebrew, accented Latin), lead telling whether the bytes
// before them end with the lead of a sequence of two bytes (which their
// first byte then continues); lead then tells the same of their last byte.
// They do when a byte is a continuation exactly where the byte before it is
// a lead of C2..DF (none of which begins an overlong form), and every other
// byte outside ASCII is such a lead.
VEXO_AVX2_STEP bool twoByteSequencesOnly(
    const Constants& k, __m256i lo, __m256i hi, uint64_t high, uint64_t& lead)
{
    const uint64_t cont
        = highBitsOf(_mm256_cmpgt_epi8(k.continuations(), lo), _mm256_cmpgt_epi8(k.continuations(), hi));
    const uint64_t leads = highBitsOf(_mm256_cmpgt_epi8(k.leadLimit(), _mm256_add_epi8(lo, k.leadShift())),
        _mm256_cmpgt_epi8(k.leadLimit(), _mm256_add_epi8(hi, k.leadShift())));
    const uint64_t continued = leads << 1 | lead;
    lead = leads >> 63;
    return ((cont ^ continued) | (high ^ (cont | leads))) == 0;
}

// One step of 64 bytes (lo, hi) read at b: the "#EXTINF:" texts that begin
// at the '#'s of hashes (eight bytes readable after each) and the check, a
// step in ASCII ending the sequence before it, one of ASCII and sequences of
// two bytes told by its own bits (when the bytes before end with nothing
// longer open), any other against the three bytes before it (read at
// b - 16). (Halves of 32 bytes in ASCII passed over alone would save
// instructions, not time: their branches are mispredicted too often.) True
// when the step leaves a sequence open.
template <Before before = Before::Any>
VEXO_AVX2_STEP bool lookAt(
    const Constants& k, Look& s, const char* b, __m256i lo, __m256i hi, uint64_t hashes)
{
    countDirectivesAt(s.count, b, hashes);
    const uint64_t high = highBitsOf(lo, hi);
    if (!high) {
        if (before == Before::Any) {
            s.cut |= s.open;
            s.open = kClosed;
        }
        return false;
    }
    if (before != Before::Any || s.open != kOpen) {
        uint64_t lead = before == Before::Any ? s.open : kClosed;
        if (twoByteSequencesOnly(k, lo, hi, high, lead)) [[likely]] {
            s.open = lead;
            return lead != kClosed;
        }
    }
    s.wrong = _mm256_or_si256(s.wrong,
        _mm256_or_si256(
            wrongIn(k, lo, before == Before::None ? _mm256_permute2x128_si256(lo, lo, 0x08) : load(b - 16)),
            wrongIn(k, hi, load(b + 16))));
    const __m256i open = openAtEnd(k, hi);
    s.open = _mm256_testz_si256(open, open) ? kClosed : kOpen;
    return s.open != kClosed;
}

// The last bytes of a text too short for its last step to be read in place
// (fewer than 96 bytes), from i on, with the (up to 16) bytes before them
// first and zeros after them.
struct WideTail {
    explicit WideTail(const char* p, size_t n, size_t i)
    {
        const size_t back = i < 16 ? i : 16;
        std::memcpy(bytes + 16 - back, p + i - back, n - i + back);
    }
    const char* at(size_t j) const { return bytes + 16 + j; }
    char bytes[160] = {};
};

} // namespace utf8_steps

// What lookAtShortText tells, of a text of any size, in steps of 64 bytes:
// a step of nothing but ASCII without a '#' is passed over after one test.
// The last step is the last 64 bytes of the text, read again in part (its
// '#'s before the ones already counted and in its last seven bytes left
// out, its check begun from the bytes before it), or for a text of fewer
// than 96 bytes a copy with zeros after them, which end any sequence left
// open as the end of the text does.
__attribute__((target("avx2,bmi"), noinline)) ShortText lookAtTextWide(Utf8View text)
{
    using namespace utf8_steps;
    const char* const p = text.data();
    const size_t n = text.size();
    const Constants& k = constants();
    Look s { _mm256_setzero_si256(), kClosed, 0, 0 };
    size_t i = 0;
    if (n >= 72) {
        const char* const last = p + n - 72; // the last step read in place starts at or before it
        bool open = lookAt<Before::None>(k, s, p, load(p), load(p + 32), hashesOf(k, load(p), load(p + 32)));
        const char* b = p + 64;
        for (;;) {
            // A step that leaves a sequence open is followed by one looked at
            // whatever it holds.
            while (open) {
                if (b > last)
                    goto passed;
                open = lookAt(k, s, b, load(b), load(b + 32), hashesOf(k, load(b), load(b + 32)));
                b += 64;
            }
            // Steps of nothing but ASCII without a '#' need no more.
            __m256i lo, hi, eqLo, eqHi;
            for (;; b += 64) {
                if (b > last)
                    goto passed;
                lo = load(b);
                hi = load(b + 32);
                eqLo = _mm256_cmpeq_epi8(lo, k.hash());
                eqHi = _mm256_cmpeq_epi8(hi, k.hash());
                if (_mm256_movemask_epi8(
                        _mm256_or_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(eqLo, eqHi))))
                    break;
            }
            open = lookAt<Before::Closed>(k, s, b, lo, hi, hashesOf(eqLo, eqHi));
            b += 64;
        }
    passed:
        i = size_t(b - p);
    }
    if (n >= 96) {
        const size_t tail = n - i; // 8 to 71 bytes
        if (tail > 64) {
            // The bytes before the last 64: a step whose '#'s are the ones before them.
            const char* b = p + i;
            lookAt(k, s, b, load(b), load(b + 32),
                hashesOf(k, load(b), load(b + 32)) & ((uint64_t(1) << (tail - 64)) - 1));
        }
        const char* b = p + n - 64;
        const uint64_t ahead = (uint64_t(1) << 57) - 1; // eight bytes from each
        // The step begins before the end of the last one: what is open before
        // it is told by its own bytes before (a sequence left open at the end
        // of the last step goes on in bytes this step checks).
        const __m256i open = openAtEnd(k, load(b - 32));
        s.open = _mm256_testz_si256(open, open) ? kClosed : kOpen;
        lookAt(k, s, b, load(b), load(b + 32),
            hashesOf(k, load(b), load(b + 32))
                & (tail < 64 ? ahead & ~((uint64_t(1) << (64 - tail)) - 1) : ahead));
    } else if (i < n) {
        const WideTail copy(p, n, i);
        for (size_t j = 0; i + j < n; j += 64) {
            const char* b = copy.at(j);
            lookAt(k, s, b, load(b), load(b + 32), hashesOf(k, load(b), load(b + 32)));
        }
    }
    return { _mm256_testz_si256(s.wrong, s.wrong) && (s.open | s.cut) == 0, s.count };
}

// countExtinf in steps of 64 bytes.
__attribute__((target("avx2,bmi"), noinline)) size_t countExtinfWide(Utf8View text)
{
    const char* const p = text.data();
    const size_t n = text.size();
    const __m256i hash = _mm256_set1_epi8('#');
    size_t count = 0;
    const auto step = [&](const char* b) __attribute__((target("avx2,bmi"), always_inline))
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
        countDirectivesAt(count, b,
            uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, hash))))
                | uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, hash)))) << 32);
    };
    size_t i = 0;
    for (; n - i >= 72; i += 64)
        step(p + i);
    if (i < n) {
        const ShortTail tail(p, n, i);
        for (size_t j = 0; i + j < n; j += 64)
            step(tail.bytes + j);
    }
    return count;
}
#endif

size_t countExtinf(Utf8View text)
{
#ifdef VEXO_AVX2_MASKS
    if (g_wideMasks)
        return countExtinfWide(text);
#endif
#ifdef __SSE2__
    // Sixteen places at a time, each '#' looked at closer.
    const char* const p = text.data();
    const size_t n = text.size();
    const __m128i hash = _mm_set1_epi8('#');
    size_t count = 0;
    const auto step = [&](const char* b) {
        countDirectivesAt(count, b,
            unsigned(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), hash))));
    };
    size_t i = 0;
    for (; n - i >= 24; i += 16)
        step(p + i);
    if (i < n) {
        const ShortTail tail(p, n, i);
        for (size_t j = 0; i + j < n; j += 16)
            step(tail.bytes + j);
    }
    return count;
#else
    size_t count = 0;
    for (size_t at = text.find("#EXTINF:"); at != Utf8View::npos; at = text.find("#EXTINF:", at + 8))
        ++count;
    return count;
#endif
}

// The text without a byte-order mark at its start: QString::fromUtf8 drops
// it, and the bytes are parsed as the text it decodes.
Utf8View withoutLeadingMark(Utf8View text)
{
    return text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0 ? text.substr(3) : text;
}

ItemVector parseUtf8(Utf8View text, std::optional<qint64> nowMs)
{
#ifdef VEXO_AVX2_MASKS
    if (g_wideMasks) {
        // One pass tells both, whatever the size of the text.
        if (const ShortText look = lookAtTextWide(text); look.valid)
            return parseValidUtf8(text, nowMs, look.extinf);
    } else
#endif
    {
        if (text.size() <= kShortText) {
            if (const ShortText look = lookAtShortText(text); look.valid)
                return parseValidUtf8(text, nowMs, look.extinf);
        }
        if (simdjson::validate_utf8(text.data(), text.size()))
            return parseValidUtf8(text, nowMs, countExtinf(text));
    }
    // Undecodable bytes read as QString::fromUtf8 reads them (replaced).
    // The text's own mark at the start is already gone: a mark that still
    // stands there is text, which fromUtf8 would drop as well.
    QByteArray repaired = QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8();
    if (withoutLeadingMark(text).size() != text.size())
        repaired.prepend("\xEF\xBB\xBF", 3);
    const Utf8View valid(repaired.constData(), size_t(repaired.size()));
    return parseValidUtf8(valid, nowMs, countExtinf(valid));
}

M3uParseResult resultOf(ItemVector items)
{
    M3uParseResult r;
    r.items = std::move(items);
    r.categories = categoriesOf(r.items);
    for (const ContentItem& it : r.items) {
        if (it.type == kindLive())
            ++r.liveCount;
        else if (it.type == kindMovie())
            ++r.movieCount;
        else if (it.type == kindSeries())
            ++r.seriesCount;
    }
    return r;
}

} // namespace

namespace {

// The text's room has pages of its own: growing it moves the pages (no byte
// is copied, and none is mapped twice), and a size the system refuses to
// reserve gives a null room instead of an exception.
char* mapRoom(qsizetype bytes)
{
#ifdef __linux__
    void* p = mmap(
        nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // The whole room at once: advice on a part of it (prefaultMemory gives
    // it to the parts it maps) would cut it into several mappings, which
    // cannot be moved as one.
    madvise(p, size_t(bytes), MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
#else
    return static_cast<char*>(std::malloc(size_t(bytes)));
#endif
}

void unmapRoom(char* room, qsizetype bytes);

// The room of from bytes (used of them in use) grown to to bytes; null when
// no room is left. *moved tells whether its pages moved with it (otherwise
// the used bytes were copied into fresh ones).
char* remapRoom(char* room, qsizetype from, qsizetype used, qsizetype to, bool* moved)
{
    *moved = true;
#ifdef __linux__
    if (!room)
        return mapRoom(to);
    void* p = mremap(room, size_t(from), size_t(to), MREMAP_MAYMOVE);
    if (p != MAP_FAILED)
        return static_cast<char*>(p);
    // (Where the room cannot be moved.)
    char* fresh = mapRoom(to);
    if (fresh) {
        std::memcpy(fresh, room, size_t(used));
        unmapRoom(room, from);
        *moved = false;
    }
    return fresh;
#else
    (void)from;
    (void)used;
    return static_cast<char*>(std::realloc(room, size_t(to)));
#endif
}

void unmapRoom(char* room, qsizetype bytes)
{
    if (!room)
        return;
#ifdef __linux__
    munmap(room, size_t(bytes));
#else
    (void)bytes;
    std::free(room);
#endif
}

// bytes rounded up to whole pages (0 when that does not fit).
qsizetype roomBytesFor(qint64 bytes)
{
    constexpr qint64 kPage = 64 * 1024;
    if (bytes <= 0 || bytes > std::numeric_limits<qsizetype>::max() - kPage)
        return 0;
    return qsizetype((bytes + kPage - 1) & ~(kPage - 1));
}

} // namespace

M3uStreamParser::M3uStreamParser(std::optional<qint64> nowMs, qint64 mostReservedBytes)
    : m_nowMs(nowMs ? *nowMs : QDateTime::currentMSecsSinceEpoch())
    , m_mostReservedBytes(mostReservedBytes)
{
}

M3uStreamParser::~M3uStreamParser()
{
    waitForPrefault(m_roomMapping);
    unmapRoom(m_room, m_capacity);
}

void M3uStreamParser::expectBytes(qint64 bytes)
{
    // Unknown: as much as the text may be (address space only until the
    // bytes come).
    const qint64 want = std::min(bytes < 0 ? m_mostReservedBytes : bytes, m_mostReservedBytes);
    if (want <= m_capacity || m_size > 0)
        return;
    const qsizetype room = roomBytesFor(want);
    if (room == 0)
        return;
    // Refused: the room grows with the text instead.
    if (char* made = mapRoom(room)) {
        waitForPrefault(std::exchange(m_roomMapping, 0));
        unmapRoom(m_room, m_capacity);
        m_room = made;
        m_capacity = room;
        m_mappedTo = 0;
        // An announced size: the room's pages are mapped in the background,
        // a window ahead, while the pieces fill it.
        m_backgroundTo = bytes >= 0 ? qsizetype(std::min<qint64>(want, room)) : 0;
        if (m_backgroundTo > 0)
            mapWindowAhead(0);
    }
}

void M3uStreamParser::mapWindowAhead(qsizetype end)
{
    const qsizetype from = m_mappedTo;
    const qsizetype to = std::min(m_backgroundTo, std::max(from, end) + kBackgroundWindow);
    if (to <= from)
        return;
    // (The windows are mapped in the order asked: the last ticket stands for
    // all of them. A window too small for the thread is mapped at once.)
    if (const std::uint64_t ticket = prefaultInBackground(m_room + from, size_t(to - from)))
        m_roomMapping = ticket;
    m_mappedTo = to;
}

void M3uStreamParser::feed(QByteArrayView piece)
{
    if (piece.isEmpty())
        return;
    const qsizetype end = m_size + piece.size();
    if (end > m_capacity) {
        // Beyond the room (none was made, or too little): it grows to twice
        // its size. Its pages move with it, those mapped included.
        const qsizetype room
            = roomBytesFor(std::max({ qint64(end), 2 * qint64(m_capacity), qint64(1) << 16 }));
        bool moved = true;
        waitForPrefault(std::exchange(m_roomMapping, 0));
        char* grown = room > 0 ? remapRoom(m_room, m_capacity, m_size, room, &moved) : nullptr;
        if (!grown)
            throw std::bad_alloc();
        m_room = grown;
        m_capacity = room;
        if (!moved)
            m_mappedTo = m_size;
        m_backgroundTo = 0;
    }
    if (m_mappedTo < m_backgroundTo && end + kBackgroundWindow / 2 > m_mappedTo)
        mapWindowAhead(end);
    if (end > m_mappedTo) {
        // A step ahead, but no further ahead than the text is long (a short
        // text in a big room maps little).
        const qsizetype step = std::min(kMapStep, std::max<qsizetype>(end, qsizetype(kPrefaultMinBytes)));
        const qsizetype to = std::min(m_capacity, end + step);
        prefaultMemory(m_room + m_mappedTo, size_t(to - m_mappedTo));
        m_mappedTo = to;
    }
    std::memcpy(m_room + m_size, piece.data(), size_t(piece.size()));
    m_size = end;
}

ItemVector M3uStreamParser::finish()
{
    waitForPrefault(std::exchange(m_roomMapping, 0));
    ItemVector items = parseM3uUtf8(QByteArrayView(m_room, m_size), m_nowMs);
    unmapRoom(m_room, m_capacity);
    m_room = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_mappedTo = 0;
    return items;
}

M3uParseResult M3uStreamParser::finishResult()
{
    return resultOf(finish());
}

QHash<QString, QString> parseExtinfAttributes(QStringView line)
{
    QHash<QString, QString> out;
    scanExtinf(line.utf16(), line.size(),
        [&](qsizetype keyAt, qsizetype keySize, qsizetype valueAt, qsizetype valueSize) {
            out.insert(line.sliced(keyAt, keySize).toString(), line.sliced(valueAt, valueSize).toString());
        });
    return out;
}

QString inferItemType(QStringView url, QStringView title, std::optional<QStringView> group)
{
    WordKind k = urlKindOf(url);
    if (k == WordKind::none && group)
        k = wordKindOf(*group);
    if (k == WordKind::none)
        k = wordKindOf(title);
    return kindText(k);
}

namespace {

// Text address and length -> group, open addressing: the lookup of every
// run of a list whose groups are scattered.
class AddressIndex {
public:
    // The group of the text at data (size units), -1 when there is none yet;
    // the reference stays good until the next call.
    int& slot(const QChar* data, qsizetype size)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(data, size) & mask;; i = (i + 1) & mask) {
            Slot& s = m_slots[i];
            if (s.data == data && s.size == size)
                return s.group;
            if (s.size < 0) {
                ++m_used;
                s.data = data;
                s.size = size;
                return s.group;
            }
        }
    }

private:
    struct Slot {
        const QChar* data = nullptr;
        qsizetype size = -1; // -1: free
        int group = -1;
    };
    static size_t hashOf(const QChar* data, qsizetype size)
    {
        return size_t(
            ((uintptr_t(data) >> 1) ^ size_t(size) * 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull >> 20);
    }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, m_slots.size() * 2));
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.size < 0)
                continue;
            size_t i = hashOf(s.data, s.size) & mask;
            while (m_slots[i].size >= 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// How regrouping orders a list: the runs of items with one category text,
// the group of each run (groups in order of their first item), and the new
// name of each generic group of two or more items.
struct RegroupPlan {
    struct Run {
        size_t start;
        int group;
    };
    static constexpr qsizetype kFew = 16;
    size_t n = 0;
    QVarLengthArray<Run, kFew> runs;
    QVarLengthArray<size_t, kFew> groupSize;
    QVarLengthArray<size_t, kFew> groupFirst;
    std::vector<std::optional<QString>> rename; // by group; empty when none is renamed

    size_t runEnd(qsizetype r) const { return r + 1 < runs.size() ? runs[r + 1].start : n; }
    bool contiguous() const { return runs.size() == groupFirst.size(); }
    const std::optional<QString>* renameOf(int group) const
    {
        return rename.empty() || !rename[size_t(group)] ? nullptr : &rename[size_t(group)];
    }
};

// The plan over n items; at(i) is the item i. Without nameGeneric the
// generic groups are left unnamed.
template <typename At> RegroupPlan planRegroup(size_t n, const At& at, bool nameGeneric = true)
{
    RegroupPlan plan;
    plan.n = n;
    auto& runs = plan.runs;
    auto& groupSize = plan.groupSize;
    auto& groupFirst = plan.groupFirst;
    // A run mostly shares one category string; the first few groups are
    // told apart by comparing texts, more by hashing.
    QHash<QString, int> index;
    // Items of one group mostly share one category string: its address finds
    // the group without hashing the text again.
    AddressIndex byAddress;
    const QString* lastCategory = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const QString& c = at(i).category;
        if (lastCategory && sameText(*lastCategory, c))
            continue;
        lastCategory = &c;
        int group = -1;
        if (index.isEmpty()) {
            for (qsizetype g = 0; g < groupFirst.size(); ++g)
                if (sameText(at(groupFirst[g]).category, c)) {
                    group = int(g);
                    break;
                }
            if (group < 0 && groupFirst.size() == RegroupPlan::kFew)
                for (qsizetype g = 0; g < groupFirst.size(); ++g)
                    index.insert(at(groupFirst[g]).category, int(g));
        }
        if (group < 0 && !index.isEmpty()) {
            int& known = byAddress.slot(c.constData(), c.size());
            if (known >= 0) {
                group = known;
            } else {
                auto it = index.constFind(c);
                if (it != index.constEnd()) {
                    group = it.value();
                } else {
                    index.insert(c, int(groupFirst.size()));
                    known = int(groupFirst.size());
                }
                if (group >= 0)
                    known = group;
            }
        }
        if (group < 0) {
            group = int(groupFirst.size());
            groupFirst.push_back(i);
            groupSize.push_back(0);
        }
        runs.push_back({ i, group });
    }
    for (qsizetype r = 0; r < runs.size(); ++r)
        groupSize[runs[r].group] += plan.runEnd(r) - runs[r].start;

    // Generic groups of two or more items get one name from all their items.
    for (qsizetype g = 0; nameGeneric && g < groupFirst.size(); ++g) {
        const ContentItem& first = at(groupFirst[g]);
        if (groupSize[g] < 2 || !m3u_naming::isUnusableGroup(QStringView(first.category)))
            continue;
        QStringList names;
        names.reserve(qsizetype(groupSize[g]));
        for (qsizetype r = 0; r < runs.size(); ++r)
            if (runs[r].group == int(g))
                for (size_t i = runs[r].start; i < plan.runEnd(r); ++i)
                    names.append(at(i).name);
        plan.rename.resize(size_t(groupFirst.size()));
        plan.rename[size_t(g)] = m3u_naming::categoryOfGenericGroup(first.type, names);
    }
    return plan;
}

// The items are moved as their bytes: every item ends up in exactly one
// place, none is copied or dropped, so this is a relocation of each, which
// its members allow (QString is relocatable, as are std::optional of it and
// std::shared_ptr); no move and no destructor runs on the way.
static_assert(QTypeInfo<QString>::isRelocatable);

// The bytes of the item at from put at to (another item's place).
inline void placeItem(void* to, const void* from)
{
    std::memcpy(to, from, sizeof(ContentItem));
}

// Puts the item source[p] at every place p of items (n of them; source is a
// permutation, and it is spent), moving the items along the cycles of the
// permutation in place, each by place. A place whose item is put is marked
// as its own source (a cycle is met first at its first place, and the
// places after it that it fills are passed over later as fixed ones).
template <typename Index, typename Place>
[[gnu::always_inline]] inline void moveIntoOrderBy(ContentItem* items, size_t n, Index* source, Place place)
{
    alignas(ContentItem) unsigned char held[sizeof(ContentItem)];
    // An item's place is its index times the item size held in a register:
    // one multiplication, where the compiler's shifts and adds by the
    // constant take four instructions per item.
    auto* const bytes = reinterpret_cast<unsigned char*>(items);
    size_t stride = sizeof(ContentItem);
    asm("" : "+r"(stride));
    for (size_t start = 0; start < n; ++start) {
        if (source[start] == start)
            continue;
        unsigned char* to = bytes + start * stride;
        place(held, to);
        size_t at = start;
        for (;;) {
            const size_t from = source[at];
            source[at] = Index(at);
            if (from == start)
                break;
            unsigned char* const item = bytes + from * stride;
            place(to, item);
            at = from;
            to = item;
        }
        place(to, held);
    }
}

#ifdef VEXO_AVX2_MASKS
// placeItem in steps of 32 bytes (the compiler's own copy takes 16).
VEXO_AVX2_INLINE void placeItemWide(void* to, const void* from)
{
    constexpr size_t kSteps = sizeof(ContentItem) / 32;
    constexpr size_t kRest = sizeof(ContentItem) % 32;
    auto* d = static_cast<char*>(to);
    const auto* s = static_cast<const char*>(from);
#pragma GCC unroll 8
    for (size_t k = 0; k < kSteps; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * k),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k)));
    std::memcpy(d + 32 * kSteps, s + 32 * kSteps, kRest);
}
struct PlaceItemWide {
    __attribute__((target("avx2"))) void operator()(void* to, const void* from) const
    {
        placeItemWide(to, from);
    }
};
template <typename Index>
__attribute__((target("avx2"), flatten)) void moveIntoOrderWide(ContentItem* items, size_t n, Index* source)
{
    moveIntoOrderBy(items, n, source, PlaceItemWide());
}
#endif

// moveIntoOrderBy with the widest copy at hand.
template <typename Index> void moveIntoOrder(ItemVector& items, Index* source)
{
#ifdef VEXO_AVX2_MASKS
    if (g_wideMasks) {
        moveIntoOrderWide(items.data(), items.size(), source);
        return;
    }
#endif
    moveIntoOrderBy(items.data(), items.size(), source, placeItem);
}

ItemVector regroupByGroups(ItemVector items, const ItemGroups& groups)
{
    const size_t n = items.size();
    if (n <= 1) // one item is its own group of one: nothing to rename or move
        return items;
    const auto& group = groups.groups;
    const size_t count = size_t(group.size());

    // Generic groups of two or more items get one name from all their
    // items' names.
    std::vector<uint32_t> generic; // the groups to name
    for (uint32_t g = 0; g < count; ++g)
        if (group[g].size >= 2 && !group[g].usable
            && m3u_naming::isUnusableGroup(QStringView(items[group[g].first].category)))
            generic.push_back(g);
    if (!generic.empty()) {
        std::vector<int> slot(count, -1);
        std::vector<QStringList> names(generic.size());
        for (size_t k = 0; k < generic.size(); ++k) {
            slot[generic[k]] = int(k);
            names[k].reserve(qsizetype(group[generic[k]].size));
        }
        for (size_t i = group[generic.front()].first; i < n; ++i)
            if (const int k = slot[groups.groupOf[qsizetype(i)]]; k >= 0)
                names[size_t(k)].append(items[i].name);
        std::vector<QString> to(generic.size());
        for (size_t k = 0; k < generic.size(); ++k)
            to[k] = m3u_naming::categoryOfGenericGroup(items[group[generic[k]].first].type, names[k]);
        for (size_t i = group[generic.front()].first; i < n; ++i)
            if (const int k = slot[groups.groupOf[qsizetype(i)]]; k >= 0)
                items[i].category = to[size_t(k)];
    }

    // Every group's items together already, groups in the order of their
    // first items (the usual case): move nothing.
    if (!groups.scattered)
        return items;
    // (A short list's places on the stack: no allocation. The places are
    // written here, not set up by the array: its filling constructor is a
    // call out of line.)
    QVarLengthArray<uint32_t, 256> next(static_cast<qsizetype>(count));
    next[0] = 0;
    for (size_t g = 1; g < count; ++g)
        next[qsizetype(g)] = next[qsizetype(g - 1)] + group[g - 1].size;
    QVarLengthArray<uint32_t, 1024> source(static_cast<qsizetype>(n)); // position -> the item that goes there
    for (size_t i = 0; i < n; ++i)
        source[next[groups.groupOf[qsizetype(i)]]++] = uint32_t(i);
    moveIntoOrder(items, source.data());
    return items;
}

// Whether regrouping leaves the list as it is: every category's items lie
// together, and no group of two or more items has an unusable category
// (which would be named again from its items' names).
bool isSettled(const ItemVector& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const QString& c = items[i].category;
        if (i > 0 && sameText(items[i - 1].category, c)) {
            // A run of two or more: a group of two or more.
            if ((i == 1 || !sameText(items[i - 2].category, c))
                && m3u_naming::isUnusableGroup(QStringView(c)))
                return false;
            continue;
        }
        // A new run: its category must not have come before.
        for (size_t j = 0; j + 1 < i; ++j)
            if (sameText(items[j].category, c))
                return false;
    }
    return true;
}

} // namespace

ItemVector regroupGenericCategories(ItemVector items)
{
    const size_t n = items.size();
    if (n <= 1) // one item is its own group of one: nothing to rename or move
        return items;
    if (n <= kFewItems && isSettled(items))
        return items;
    const RegroupPlan plan = planRegroup(
        n, [&](size_t i) -> const ContentItem& { return items[i]; }, /*nameGeneric=*/false);
    ItemGroups groups;
    groups.groupOf.resize(qsizetype(n));
    for (qsizetype r = 0; r < plan.runs.size(); ++r)
        std::fill(groups.groupOf.begin() + qsizetype(plan.runs[r].start),
            groups.groupOf.begin() + qsizetype(plan.runEnd(r)), uint32_t(plan.runs[r].group));
    groups.groups.reserve(plan.groupFirst.size());
    for (qsizetype g = 0; g < plan.groupFirst.size(); ++g)
        groups.groups.push_back({ uint32_t(plan.groupSize[g]), uint32_t(plan.groupFirst[g]), false });
    groups.scattered = !plan.contiguous();
    return regroupByGroups(std::move(items), groups);
}

ItemVector parseM3u(QStringView text, std::optional<qint64> nowMs)
{
    const QByteArray utf8 = text.toUtf8();
    return parseUtf8(Utf8View(utf8.constData(), size_t(utf8.size())), nowMs);
}

ItemVector parseM3uUtf8(QByteArrayView text, std::optional<qint64> nowMs)
{
    return parseUtf8(withoutLeadingMark(Utf8View(text.data(), size_t(text.size()))), nowMs);
}

M3uParseResult buildM3uParseResult(QStringView text)
{
    return resultOf(parseM3u(text));
}

M3uParseResult buildM3uParseResult(QByteArrayView utf8)
{
    return resultOf(parseM3uUtf8(utf8));
}

QFuture<M3uParseResult> parseM3uInBackground(QString text)
{
    return QtConcurrent::run([t = std::move(text)] { return buildM3uParseResult(QStringView(t)); });
}

QFuture<M3uParseResult> parseM3uInBackground(QByteArray utf8)
{
    return QtConcurrent::run([t = std::move(utf8)] { return buildM3uParseResult(QByteArrayView(t)); });
}

namespace m3u_parser_paths {

bool wideMasks()
{
#ifdef VEXO_AVX2_MASKS
    return g_wideMasks;
#else
    return false;
#endif
}

void setWideMasks(bool on)
{
#ifdef VEXO_AVX2_MASKS
    g_wideMasks = on && kWideMasksSupported;
#else
    (void)on;
#endif
}

} // namespace m3u_parser_paths

} // namespace vexo
