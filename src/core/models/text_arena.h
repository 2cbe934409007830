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
#include <utility>

namespace vexo {

// Reserves room for count items and maps that memory at once.
void reserveItems(ItemVector& items, size_t count);

class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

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
        if (m_end - m_at <= maxUnits || m_at + maxUnits >= m_mappedTo) [[unlikely]]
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

    // Appends the UTF-8 (valid) at out, returns the end of what was written.
    // At most size units are written.
    static char16_t* decodeUtf8(const char* data, qsizetype size, char16_t* out);

private:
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
};

// A text handed out many times (the group name of every item of a group):
// its references are taken a batch at a time, so a copy costs no atomic
// operation. The batches grow with the copies made (a text copied twice
// takes a few, one copied a million times takes large ones), and the
// references not handed out are given back when it goes.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(QString text)
        : m_text(std::move(text))
    {
    }
    ~SharedText() { giveBack(); }
    SharedText(const SharedText& other)
        : m_text(other.m_text)
    {
    }
    SharedText& operator=(const SharedText& other)
    {
        if (this != &other) {
            giveBack();
            m_text = other.m_text;
        }
        return *this;
    }
    SharedText(SharedText&& other) noexcept
        : m_text(std::move(other.m_text))
        , m_spare(std::exchange(other.m_spare, 0))
        , m_batch(std::exchange(other.m_batch, kFirstBatch))
    {
    }
    SharedText& operator=(SharedText&& other) noexcept
    {
        if (this != &other) {
            giveBack();
            m_text = std::move(other.m_text);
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

private:
    static constexpr int kFirstBatch = 8;
    static constexpr int kLastBatch = 1 << 16;
    void takeBatch();
    void giveBack();

    QString m_text;
    int m_spare = 0; // references taken ahead, not yet handed out
    int m_batch = kFirstBatch;
};

} // namespace vexo
