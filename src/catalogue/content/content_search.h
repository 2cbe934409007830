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
//
// Results that are not the whole list are written into item storage the
// index keeps: a result's vector goes back to the index when the last copy
// of the result is dropped (its items are destroyed in a worker, not on the
// thread that dropped it), and a later query writes into it again. Two such
// vectors are kept (the shown result's and the next one's), sized for the
// whole list (at most 48 MiB each); prepare() readies both, and one that
// went (the bound was reached meanwhile) is readied again in a worker when
// a query takes the last idle one. Memory that the process has written once
// is cheap to write again, while memory new to it costs a page fault per
// page: this is what keeps the first queries of a load as fast as the later
// ones.
#include "core/models/content_item.h"

#include <QString>
#include <mutex>
#include <vector>

namespace vexo {

class ContentSearchIndex {
public:
    explicit ContentSearchIndex(ItemList items);
    ~ContentSearchIndex();
    ContentSearchIndex(const ContentSearchIndex&) = delete;
    ContentSearchIndex& operator=(const ContentSearchIndex&) = delete;

    const ItemList& items() const { return m_items; }

    // Indexes of the matching items, in item order. q must be lower-cased and
    // trimmed; an empty q matches nothing.
    std::vector<size_t> matchIndexes(const QString& q) const;
    // The matching items, in item order. When every item matches, the
    // index's own list (no copy).
    ItemList search(const QString& q) const;
    // Builds the index now and readies the result storage (for a worker to
    // run ahead of the first query).
    void prepare() const;

    // Result vectors the index holds for reuse, not counting those out in
    // results (for tests and benchmarks).
    size_t keptResultBuffers() const;

    // The search text of one item's extra data ("_" keys left out), values
    // lower-cased, separated by a control character. Exposed for tests.
    static QString extraSearchText(const ContentItem& item);

    struct ResultStore;
    struct Hits;

private:
    void buildLower() const;
    void buildUpper() const;
    // The hits of the lower-case rule and, for a short q, of the upper-case
    // rule, each in item order (they may overlap).
    void match(const QString& q, Hits& hits) const;
    static void scan(const QString& hay, const std::vector<qsizetype>& starts, const QString& needle,
        std::vector<quint32>& out);
    std::vector<size_t> slowMatch(const QString& q) const;

    ItemList m_items;
    mutable std::mutex m_buildMutex;
    mutable bool m_lowerBuilt = false;
    mutable bool m_upperBuilt = false;
    mutable QString m_lower; // per item: name, id, category, extra values
    mutable std::vector<qsizetype> m_lowerStarts;
    // Per item whose name or category is not plain ASCII: the upper-cased
    // name and category; and those items' indexes. (On the other items the
    // upper-case rule is a case-blind search of their lower-cased texts.)
    mutable QString m_upperNonAscii;
    mutable std::vector<qsizetype> m_upperNonAsciiStarts;
    mutable std::vector<quint32> m_upperNonAsciiItems;
    std::shared_ptr<ResultStore> m_store;
};

} // namespace vexo
