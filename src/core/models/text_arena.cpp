#include "core/models/text_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

namespace {

// Blocks grow from small (a short list wastes little) to this size.
constexpr qsizetype kMaxBlockUnits = qsizetype(4) << 20; // 8 MiB of UTF-16
constexpr qsizetype kHugePageBytes = qsizetype(2) << 20;
// Blocks of two huge pages or more are made of whole huge pages, which
// prefaultMemory maps as such.
constexpr qsizetype kHugeBlockUnits = 2 * kHugePageBytes / qsizetype(sizeof(char16_t));
// A block or an item list's room below this is not mapped ahead: it mostly
// reuses heap pages that are mapped already, where asking which pages are
// there is a system call that buys nothing (about a tenth of the parse of a
// list of a few hundred entries), and fresh, its first writes cost well
// under a millisecond.
constexpr size_t kMapAheadMinBytes = size_t(1) << 20;

} // namespace

void reserveItems(ItemVector& items, size_t count)
{
    if (count <= items.capacity())
        return;
    items.reserve(count);
    const size_t bytes = (items.capacity() - items.size()) * sizeof(ContentItem);
    if (bytes >= kMapAheadMinBytes)
        prefaultMemory(items.data() + items.size(), bytes);
}

std::uint64_t reserveItemsMappedInBackground(ItemVector& items, size_t count)
{
    if (count <= items.capacity())
        return 0;
    items.reserve(count);
    const size_t bytes = (items.capacity() - items.size()) * sizeof(ContentItem);
    return bytes >= kMapAheadMinBytes ? prefaultInBackground(items.data() + items.size(), bytes) : 0;
}

// References to a block are taken this many at a time: a text handed out
// then costs no atomic operation of its own.
constexpr int kReferenceBatch = 1 << 16;

TextArena::~TextArena()
{
    releaseBlock();
}

void TextArena::releaseBlock()
{
    // The block may go with the references below: its mapping is done first.
    waitForPrefault(m_blockMapping);
    m_blockMapping = 0;
    // The arena's own reference and the ones taken ahead but not handed out.
    const int held = 1 + m_spareReferences;
    if (m_block && m_block->ref_.fetchAndSubOrdered(held) == held)
        QTypedArrayData<char16_t>::deallocate(m_block);
    m_block = nullptr;
    m_spareReferences = 0;
}

void TextArena::newBlock(qsizetype minUnits)
{
    releaseBlock();
    const qsizetype units = std::max(m_nextBlockUnits, minUnits);
    m_nextBlockUnits = std::min(m_nextBlockUnits * 2, kMaxBlockUnits);
    QTypedArrayData<char16_t>* header = nullptr;
    char16_t* data = nullptr;
    if (units >= kHugeBlockUnits) {
        // Whole 2 MiB pages from the start to the end: all of it is mapped as
        // huge pages, one step of the mapping ahead (or one fault) per 2 MiB
        // instead of one per 4 KiB. A string takes its block to start right
        // after the header, so the block's capacity is counted from there,
        // over the units before the aligned start too: a text left alone in
        // the block sees the block as it is.
        constexpr qsizetype kPageUnits = kHugePageBytes / qsizetype(sizeof(char16_t));
        const qsizetype pages = (units + kPageUnits - 1) / kPageUnits;
        QArrayData* d = nullptr;
        data = static_cast<char16_t*>(
            QArrayData::allocate(&d, sizeof(char16_t), kHugePageBytes, pages * kPageUnits));
        header = static_cast<QTypedArrayData<char16_t>*>(d);
        Q_CHECK_PTR(header);
        const auto* start = QTypedArrayData<char16_t>::dataStart(
            header, alignof(QTypedArrayData<char16_t>::AlignmentDummy));
        header->alloc += qsizetype(data - start);
    } else {
        std::tie(header, data) = QTypedArrayData<char16_t>::allocate(units);
        Q_CHECK_PTR(header);
    }
    // No other thread sees the new block yet.
    header->ref_.storeRelaxed(1 + kReferenceBatch);
    m_spareReferences = kReferenceBatch;
    m_block = header;
    m_at = data;
    m_end = QTypedArrayData<char16_t>::dataStart(header, alignof(QTypedArrayData<char16_t>::AlignmentDummy))
        + header->allocatedCapacity();
    // A small block is not mapped ahead.
    m_mappedTo = size_t(m_end - m_at) * sizeof(char16_t) < kMapAheadMinBytes ? m_end : m_at;
    if (m_mapInBackground && units >= kHugeBlockUnits) {
        m_blockMapping = prefaultInBackground(m_at, size_t(m_end - m_at) * sizeof(char16_t));
        m_mappedTo = m_end;
    }
}

void TextArena::reserve(qsizetype units)
{
    if (!m_block)
        m_nextBlockUnits = std::clamp(units, m_nextBlockUnits, kMaxBlockUnits);
}

void TextArena::makeRoom(qsizetype maxUnits)
{
    if (!m_block || m_end - m_at < maxUnits + 1)
        newBlock(maxUnits + 1);
    if (m_at + maxUnits + 1 > m_mappedTo)
        mapAhead(m_at + maxUnits + 1);
}

void TextArena::takeReferences()
{
    m_block->ref_.fetchAndAddRelaxed(kReferenceBatch);
    m_spareReferences += kReferenceBatch;
}

void TextArena::mapAhead(char16_t* need)
{
    // A step past the 2 MiB boundary after what is needed: the steps meet
    // at huge-page boundaries, and a block is mapped only as far as it is
    // used.
    constexpr uintptr_t step = uintptr_t(2) << 20;
    const uintptr_t to = ((uintptr_t(need) + step - 1) & ~(step - 1)) + step;
    char16_t* const end = std::min(m_end, reinterpret_cast<char16_t*>(to));
    prefaultMemory(m_mappedTo, size_t(end - m_mappedTo) * sizeof(char16_t));
    m_mappedTo = end;
}

QString TextArena::add(QStringView text)
{
    if (text.isEmpty())
        return QString();
    char16_t* out = begin(text.size());
    std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return finish(text.size());
}

QString TextArena::addUtf8(const char* data, qsizetype size)
{
    if (size <= 0)
        return QString();
    char16_t* out = begin(size);
    return finish(decodeUtf8(data, size, out) - out);
}

void SharedText::takeBatch()
{
    if (m_arena && m_arena->holds(m_text))
        m_arena->lendReferences(m_batch);
    else
        m_text.data_ptr().d_ptr()->ref_.fetchAndAddRelaxed(m_batch);
    m_spare = m_batch;
    m_batch = std::min(m_batch * 2, kLastBatch);
}

} // namespace vexo
