#pragma once
// Search over the catalogue in memory.
//
// An item matches a query q (already lower-cased and trimmed) when its
// lower-cased name, category or id, or the text of one of its extra-data
// values, contains q; or, for q of at most 4 characters, when its upper-cased
// name or category contains the upper-cased q. Extra keys that begin with "_"
// (the panel server and credentials of series) are not searched.
//
// The index keeps the lower-cased texts of all items in one contiguous
// string, so a query is a single scan instead of one case conversion per item
// and field. It is built on first use for one item list and answers for that
// list only. The index may be built and searched from any thread, also from
// several at once (the build runs once, under a lock).
#include "core/models/content_item.h"

#include <QString>
#include <mutex>
#include <vector>

namespace vexo {

class ContentSearchIndex {
public:
    explicit ContentSearchIndex(ItemList items);

    const ItemList& items() const { return m_items; }

    // Indexes of the matching items, in item order. q must be lower-cased and
    // trimmed; an empty q matches nothing.
    std::vector<size_t> matchIndexes(const QString& q) const;
    // The matching items, in item order. When every item matches, the
    // index's own list (no copy).
    ItemList search(const QString& q) const;
    // Builds the index now (for a worker to run ahead of the first query).
    void prepare() const;

    // The search text of one item's extra data ("_" keys left out), values
    // lower-cased, separated by a control character. Exposed for tests.
    static QString extraSearchText(const ContentItem& item);

private:
    void buildLower() const;
    void buildUpper() const;
    static void scan(const QString& hay, const std::vector<qsizetype>& starts, const QString& needle,
        std::vector<size_t>& out);
    std::vector<size_t> slowMatch(const QString& q) const;

    ItemList m_items;
    mutable std::mutex m_buildMutex;
    mutable bool m_lowerBuilt = false;
    mutable bool m_upperBuilt = false;
    mutable QString m_lower; // per item: name, id, category, extra values
    mutable std::vector<qsizetype> m_lowerStarts;
    mutable QString m_upper; // per item: name, category
    mutable std::vector<qsizetype> m_upperStarts;
};

} // namespace vexo
