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
    char16_t* begin(qsizetype maxUnits);
    QString finish(qsizetype used);

    // Appends the UTF-8 (valid) at out, returns the end of what was written.
    // At most size units are written.
    static char16_t* decodeUtf8(const char* data, qsizetype size, char16_t* out);

private:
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

} // namespace vexo
