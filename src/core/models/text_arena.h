#pragma once
// Bulk storage for the many short texts of a big item list.
//
// A list of 600,000 items holds about 2.4 million short texts (ids, names,
// addresses, logos). Allocated one by one they cost an allocation each and,
// worse, the heap grows a page at a time: every new page is a separate fault
// on first touch, and on a virtual machine such a fault costs tens of
// microseconds, so the time per item grows with the list. TextArena writes
// the texts one after the other into a few large blocks whose pages are
// mapped a few megabytes at a time, and hands out QStrings that share their block (one
// reference count per block): copying an item then touches no memory of its
// own, and a list's texts sit together in memory.
//
// A block lives as long as any text in it; a text that is changed detaches
// into its own storage as any shared QString does. One arena is used by one
// thread at a time; the strings it hands out are ordinary QStrings, free to
// cross threads.
#include "core/base/prefault.h"
#include "core/models/content_item.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>

namespace vexo {

// Reserves room for count items and maps that memory at once (a room below
// 1 MiB is left to its first writes).
void reserveItems(ItemVector& items, size_t count);
// The same with the new room mapped in the background while the items are
// made (prefaultInBackground): the room must not be given back (the vector
// grown, moved from or freed) before waitForPrefault of the ticket returned
// has returned.
std::uint64_t reserveItemsMappedInBackground(ItemVector& items, size_t count);

class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Room for about units UTF-16 units of texts ahead: the first block is
    // made that big (within the largest block size), so a list whose text
    // volume is known takes one block instead of a chain of growing ones.
    // Only the pages that texts are written to are mapped.
    void reserve(qsizetype units);

    // The text as a QString in the arena; an empty text is a plain empty
    // QString.
    QString add(QStringView text);
    // UTF-8 that is known to be valid (checked by the caller), decoded as
    // QString::fromUtf8 does.
    QString addUtf8(const char* data, qsizetype size);

    // Writing a text in parts: begin(maxUnits) gives room for up to maxUnits
    // UTF-16 units, finish(used) ends the text after used of them.
    char16_t* begin(qsizetype maxUnits)
    {
        // One more for the terminating NUL that QString keeps after its text.
        // (The mapped part ends at the block's end or before it: room up to
        // there is room in the block. Without a block all three are null, so
        // the room is measured as a difference: no offset is added to null.)
        if (m_mappedTo - m_at <= maxUnits) [[unlikely]]
            makeRoom(maxUnits);
        return m_at;
    }
    QString finish(qsizetype used)
    {
        if (used == 0)
            return QString();
        char16_t* const text = m_at;
        text[used] = 0;
        m_at = text + used + 1;
        if (m_spareReferences == 0) [[unlikely]]
            takeReferences();
        --m_spareReferences;
        return QString(QString::DataPointer(m_block, text, used));
    }

    // Several texts written one after another: beginTexts(maxUnits, count)
    // gives room for up to count texts of maxUnits units in all (their NULs
    // included), next() is where the next of them begins, and
    // finishTaken(used) ends it there. One room check and one reference
    // check for all of them.
    char16_t* beginTexts(qsizetype maxUnits, int count)
    {
        char16_t* const at = begin(maxUnits);
        if (m_spareReferences < count) [[unlikely]]
            takeReferences();
        return at;
    }
    char16_t* next() const { return m_at; }
    // (An empty text is a plain empty QString, chosen without a branch.)
    QString finishTaken(qsizetype used)
    {
        char16_t* const text = m_at;
        text[used] = 0;
        const bool some = used != 0;
        m_at = some ? text + used + 1 : text;
        m_spareReferences -= int(some);
        return QString(QString::DataPointer(some ? m_block : nullptr, some ? text : nullptr, used));
    }

    // finish and finishTaken giving the text to text, which must be empty as
    // QString() is: its parts are set in place, with no QString in between
    // to set up, move and drop. An empty text leaves it as it is.
    void finishInto(QString& text, qsizetype used)
    {
        if (used != 0)
            finishFilledInto(text, used);
    }
    void finishTakenInto(QString& text, qsizetype used)
    {
        char16_t* const at = m_at;
        at[used] = 0;
        const bool some = used != 0;
        m_at = some ? at + used + 1 : at;
        m_spareReferences -= int(some);
        place(text, some ? m_block : nullptr, some ? at : nullptr, used);
    }
    // finishInto and finishTakenInto of a text known not to be empty
    // (used > 0): no test of its size.
    void finishFilledInto(QString& text, qsizetype used)
    {
        char16_t* const at = m_at;
        at[used] = 0;
        m_at = at + used + 1;
        if (m_spareReferences == 0) [[unlikely]]
            takeReferences();
        --m_spareReferences;
        place(text, m_block, at, used);
    }
    void finishTakenFilledInto(QString& text, qsizetype used)
    {
        char16_t* const at = m_at;
        at[used] = 0;
        m_at = at + used + 1;
        --m_spareReferences;
        place(text, m_block, at, used);
    }

    // Appends the UTF-8 (valid) at out, returns the end of what was written.
    // At most size units are written.
    static char16_t* decodeUtf8(const char* data, qsizetype size, char16_t* out)
    {
        return decodeUtf8Reading(data, data + size, out, data + size);
    }
    // The same, reading the bytes up to readEnd (>= end) sixteen at a time:
    // it may write up to 15 units past the end it returns when readEnd lies
    // past end, none past size units when it is end.
    static char16_t* decodeUtf8Reading(const char* p, const char* end, char16_t* out, const char* readEnd);

    // Whether text lies in the current block (its references can come from
    // the ones taken ahead).
    bool holds(const QString& text) const
    {
        return m_block && const_cast<QString&>(text).data_ptr().d_ptr() == m_block;
    }
    // Hands count (at most a batch) of the references taken ahead of the
    // current block to the caller, or takes back count it was handed: no
    // atomic operation (while none is left, a batch more is taken).
    void lendReferences(int count)
    {
        if (m_spareReferences < count) [[unlikely]]
            takeReferences();
        m_spareReferences -= count;
    }
    void takeBackReferences(int count) { m_spareReferences += count; }
    // Empties text; when the arena holds it, its reference is kept as one
    // taken ahead instead of being dropped (no atomic operation).
    void release(QString& text)
    {
        if (!holds(text)) {
            text = QString();
            return;
        }
        ++m_spareReferences;
        // The reference now counts among the spare ones: the string's
        // handle is moved into storage that is never destroyed, leaving
        // the string empty without dropping it.
        alignas(QString::DataPointer) unsigned char kept[sizeof(QString::DataPointer)];
        new (kept) QString::DataPointer(std::move(text.data_ptr()));
    }

    // A first block of about units (at least 64) instead of the usual size,
    // for a small text whose block fits the allocator's quick sizes; no
    // effect once a block is in use or for more units than the usual size.
    void expectFewUnits(qsizetype units)
    {
        if (!m_block && units < m_nextBlockUnits)
            m_nextBlockUnits = units < 64 ? 64 : units;
    }
    // The pages of each large block from now on are mapped in the
    // background as texts are written to it (prefaultInBackground), instead
    // of a step at a time by the writer: for a parse of a big list, which
    // fills fresh blocks faster than one thread maps them.
    void mapBlocksInBackground() { m_mapInBackground = true; }

private:
    // The parts of the empty text set to those of a text of block.
    static void place(QString& text, QTypedArrayData<char16_t>* block, char16_t* at, qsizetype used)
    {
        QString::DataPointer& d = text.data_ptr();
        Q_ASSERT(!d.d_ptr() && !d.data());
        d.d = block;
        d.ptr = at;
        d.size = used;
    }
    void makeRoom(qsizetype maxUnits);
    void takeReferences();
    void newBlock(qsizetype minUnits);
    void releaseBlock();
    // Maps the block's pages from m_mappedTo to a step past need.
    void mapAhead(char16_t* need);

    QTypedArrayData<char16_t>* m_block = nullptr; // holds one reference while current
    int m_spareReferences = 0; // references to m_block taken ahead, not yet handed out
    char16_t* m_at = nullptr;
    char16_t* m_end = nullptr;
    char16_t* m_mappedTo = nullptr; // the block's pages before this are mapped
    qsizetype m_nextBlockUnits = 2048;
    bool m_mapInBackground = false;
    std::uint64_t m_blockMapping = 0; // the ticket of m_block's background mapping, 0 for none
};

// A text handed out many times (the group name of every item of a group):
// its references are taken a batch at a time, so a copy costs no atomic
// operation. The batches grow with the copies made (a text copied twice
// takes a few, one copied a million times takes large ones), and the
// references not handed out are given back when it goes. A text of an
// arena's current block (with the arena given, which must outlive it) takes
// its batches from the references the arena took ahead, and gives back to
// them what is left and its own reference when it goes: no atomic operation
// at all while the arena stays in that block.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(QString text)
        : m_text(std::move(text))
    {
    }
    SharedText(QString text, TextArena& arena)
        : m_text(std::move(text))
        , m_arena(&arena)
    {
        // A text of the arena's current block takes its first batch at
        // once, a large one: the arena lends it with no atomic operation
        // and takes back what is left the same way, and the copies of a
        // text handed out a few dozen times then take no batch of their own.
        if (arena.holds(m_text)) {
            arena.lendReferences(kArenaBatch);
            m_spare = kArenaBatch;
            m_batch = 2 * kArenaBatch;
        }
    }
    ~SharedText()
    {
        giveBack();
        if (m_arena)
            m_arena->release(m_text);
    }
    SharedText(const SharedText& other)
        : m_text(other.m_text)
        , m_arena(other.m_arena)
    {
    }
    SharedText& operator=(const SharedText& other)
    {
        if (this != &other) {
            giveBack();
            m_text = other.m_text;
            m_arena = other.m_arena;
        }
        return *this;
    }
    SharedText(SharedText&& other) noexcept
        : m_text(std::move(other.m_text))
        , m_arena(std::exchange(other.m_arena, nullptr))
        , m_spare(std::exchange(other.m_spare, 0))
        , m_batch(std::exchange(other.m_batch, kFirstBatch))
    {
    }
    SharedText& operator=(SharedText&& other) noexcept
    {
        if (this != &other) {
            giveBack();
            m_text = std::move(other.m_text);
            m_arena = std::exchange(other.m_arena, nullptr);
            m_spare = std::exchange(other.m_spare, 0);
            m_batch = std::exchange(other.m_batch, kFirstBatch);
        }
        return *this;
    }

    const QString& text() const { return m_text; }
    // A copy of the text, equal to QString(text()).
    QString copy()
    {
        QString::DataPointer& d = m_text.data_ptr();
        if (!d.d_ptr()) // static or empty: copies count nothing
            return m_text;
        if (m_spare == 0) [[unlikely]]
            takeBatch();
        --m_spare;
        return QString(QString::DataPointer(d.d_ptr(), d.data(), d.size));
    }
    // The same given to text, which must be empty as QString() is: its parts
    // are set in place (no QString in between).
    void copyInto(QString& text)
    {
        const QString::DataPointer& d = m_text.data_ptr();
        if (d.d) {
            if (m_spare == 0) [[unlikely]]
                takeBatch();
            --m_spare;
        }
        QString::DataPointer& to = text.data_ptr();
        Q_ASSERT(!to.d_ptr() && !to.data());
        to.d = d.d;
        to.ptr = d.ptr;
        to.size = d.size;
    }

private:
    // One reference first: a text copied once (the group of a single item)
    // then costs one atomic operation and gives nothing back.
    static constexpr int kFirstBatch = 1;
    static constexpr int kLastBatch = 1 << 16;
    // The first batch of a text of the arena's current block.
    static constexpr int kArenaBatch = 64;
    void takeBatch();
    // (Inline: every text of an arena's block has references left to give
    // back to it when it goes.)
    void giveBack()
    {
        if (m_spare > 0) {
            // The text itself still holds a reference, so this never frees.
            if (m_arena && m_arena->holds(m_text))
                m_arena->takeBackReferences(m_spare);
            else
                m_text.data_ptr().d_ptr()->ref_.fetchAndSubRelaxed(m_spare);
            m_spare = 0;
        }
        m_batch = kFirstBatch;
    }

    QString m_text;
    TextArena* m_arena = nullptr; // the arena whose references a text of its own takes
    int m_spare = 0; // references taken ahead, not yet handed out
    int m_batch = kFirstBatch;
};

inline char16_t* TextArena::decodeUtf8Reading(
    const char* p, const char* end, char16_t* out, const char* readEnd)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const auto put = [&](__m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    };
#endif
    while (p < end) {
#ifdef __SSE2__
        // Sixteen bytes widened at once; where a sequence begins among them,
        // the ASCII before it is kept and the sequences are decoded below.
        // The units written past what is kept are written again later (they
        // lie within the bytes left, or within the caller's room).
        unsigned m = 0;
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            put(bytes);
            m = unsigned(_mm_movemask_epi8(bytes));
            if (m)
                break;
            p += 16;
            out += 16;
        }
        if (!m) {
            if (p >= end)
                break;
            if (readEnd - p >= 16) {
                // The last bytes, read with what follows them.
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                put(bytes);
                m = unsigned(_mm_movemask_epi8(bytes)) & ((1u << (end - p)) - 1);
                if (!m)
                    return out + (end - p);
            } else if (const qsizetype left = end - p; left >= 4) {
                // Four to fifteen last bytes with nothing readable after
                // them: when all are ASCII, widened as two words that
                // overlap (of eight bytes, or of four), each written within
                // the units of the bytes.
                if (left >= 8) {
                    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 8));
                    if (!_mm_movemask_epi8(_mm_or_si128(first, last))) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(first, zero));
                        _mm_storeu_si128(
                            reinterpret_cast<__m128i*>(out + left - 8), _mm_unpacklo_epi8(last, zero));
                        return out + left;
                    }
                } else {
                    int first, last;
                    std::memcpy(&first, p, 4);
                    std::memcpy(&last, end - 4, 4);
                    const __m128i both = _mm_cvtsi32_si128(first | last);
                    if (!_mm_movemask_epi8(both)) {
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(first), zero));
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + left - 4),
                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero));
                        return out + left;
                    }
                }
            }
        }
        if (m) {
            const int ascii = __builtin_ctz(m);
            p += ascii;
            out += ascii;
        } else
#endif
            if (static_cast<unsigned char>(*p) < 0x80) {
            *out++ = char16_t(static_cast<unsigned char>(*p++));
            continue;
        }
        // A run of sequences.
        do {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            const unsigned c = u[0];
            if (c < 0xE0) {
                *out++ = char16_t(((c & 0x1F) << 6) | (u[1] & 0x3F));
                p += 2;
            } else if (c < 0xF0) {
                *out++ = char16_t(((c & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
                p += 3;
            } else {
                const char32_t cp
                    = ((c & 0x07) << 18) | ((u[1] & 0x3F) << 12) | ((u[2] & 0x3F) << 6) | (u[3] & 0x3F);
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
                p += 4;
            }
        } while (p < end && static_cast<unsigned char>(*p) >= 0x80);
    }
    return out;
}

} // namespace vexo
