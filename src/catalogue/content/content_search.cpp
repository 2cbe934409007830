#include "catalogue/content/content_search.h"

#include "core/base/background_release.h"
#include "core/base/prefault.h"
#include "core/models/text_arena.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

namespace {

// Separates the fields and the items in the index. A query that contains it
// is matched field by field instead.
constexpr char16_t kSep = 0x0001;

bool isAscii(const QString& s)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(s.constData());
    for (qsizetype i = 0; i < s.size(); ++i)
        if (d[i] >= 128)
            return false;
    return true;
}

void appendLower(QString& out, const QString& s)
{
    if (isAscii(s)) {
        const qsizetype at = out.size();
        out.append(s);
        char16_t* d = reinterpret_cast<char16_t*>(out.data()) + at;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (d[i] >= u'A' && d[i] <= u'Z')
                d[i] = char16_t(d[i] + 32);
    } else {
        out.append(s.toLower());
    }
}

void appendUpper(QString& out, const QString& s)
{
    if (isAscii(s)) {
        const qsizetype at = out.size();
        out.append(s);
        char16_t* d = reinterpret_cast<char16_t*>(out.data()) + at;
        for (qsizetype i = 0; i < s.size(); ++i)
            if (d[i] >= u'a' && d[i] <= u'z')
                d[i] = char16_t(d[i] - 32);
    } else {
        out.append(s.toUpper());
    }
}

QString jsonValueText(const OrderedJson& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// The first place at or after from where needle occurs in hay, or -1. The
// first and the last unit of the needle are compared at eight places at a
// time; only places where both agree are compared in full.
qsizetype findText(const char16_t* hay, qsizetype n, qsizetype from, const char16_t* needle, qsizetype m)
{
    if (m == 0)
        return from <= n ? from : -1;
    const qsizetype last = n - m; // the last possible start
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(needle[m - 1]));
    for (; i + 7 <= last; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastUnit))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (std::memcmp(hay + at + 1, needle + 1, size_t(m - 1) * sizeof(char16_t)) == 0)
                return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= last; ++i)
        if (hay[i] == needle[0]
            && std::memcmp(hay + i + 1, needle + 1, size_t(m - 1) * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

// Result vectors kept per index (idle, being readied and out in results
// together), and the most room readied ahead for one of them.
constexpr size_t kKeptResults = 2;
constexpr size_t kMaxReadyBytes = size_t(48) << 20;
// A dropped result with fewer items is cleared on the spot.
constexpr size_t kClearInPlaceItems = 2048;

// Copies items with the references their texts take counted per text block
// and added in one step per run of texts in the same block: the texts of a
// big list sit in a few large blocks (TextArena) and a few hundred shared
// texts, so consecutive items' ids, names, addresses and groups mostly share
// their field's block with the item before. A result of 100,000 items would
// otherwise add about 600,000 references one atomic step at a time, mostly
// to the same few counters. The counts are added before the copies are
// handed on (flush(), or the end of the copier's life); until then the
// source items keep the texts alive.
class ItemCopier {
public:
    ItemCopier() = default;
    ItemCopier(const ItemCopier&) = delete;
    ItemCopier& operator=(const ItemCopier&) = delete;
    ~ItemCopier() { flush(); }

    void append(ItemVector& out, const ContentItem& it)
    {
        out.emplace_back(text(0, it.id), text(1, it.name), text(2, it.streamUrl), text(3, it.logoUrl),
            text(4, it.category), text(5, it.categoryId), text(6, it.type), it.extraData);
    }

    void flush()
    {
        for (Run& run : m_runs) {
            if (run.count)
                run.block->ref_.fetchAndAddRelaxed(run.count);
            run = {};
        }
    }

private:
    // The block of the last text copied for one field, and the references
    // taken on it since.
    struct Run {
        QArrayData* block = nullptr;
        int count = 0;
    };

    // The same text as a QString whose reference is counted in the field's
    // run.
    QString text(int field, const QString& s)
    {
        QString::DataPointer& d = const_cast<QString&>(s).data_ptr();
        if (QArrayData* block = d.d_ptr()) {
            Run& run = m_runs[field];
            if (run.block != block) {
                if (run.count)
                    run.block->ref_.fetchAndAddRelaxed(run.count);
                run.block = block;
                run.count = 0;
            }
            ++run.count;
        }
        return QString(QString::DataPointer(d.d_ptr(), d.data(), d.size));
    }
    std::optional<QString> text(int field, const std::optional<QString>& s)
    {
        if (!s)
            return std::nullopt;
        return text(field, *s);
    }

    Run m_runs[7];
};

} // namespace

// The hit lists of one query, kept for the next one.
struct ContentSearchIndex::Hits {
    std::vector<quint32> lower;
    std::vector<quint32> upper;
};

struct ContentSearchIndex::ResultStore : std::enable_shared_from_this<ResultStore> {
    explicit ResultStore(size_t listItems)
        : listItems(listItems)
        , readyItems(std::min(listItems, kMaxReadyBytes / sizeof(ContentItem)))
    {
    }

    // An idle vector (empty, its room kept) or a new one. Taking the last
    // idle one while fewer than kKeptResults exist sets readyNext: the
    // caller then calls readyInWorker() once its result is written.
    std::unique_ptr<ItemVector> take(bool& readyNext)
    {
        std::unique_ptr<ItemVector> v;
        readyNext = false;
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                v = std::move(idle.back());
                idle.pop_back();
            }
            ++out;
            if (idle.empty() && !readying && out < kKeptResults && readyItems > 0) {
                readying = true;
                readyNext = true;
            }
        }
        return v ? std::move(v) : std::make_unique<ItemVector>();
    }

    void readyInWorker()
    {
        runInWorker([self = shared_from_this()] { self->readyOne(); });
    }

    // A vector back from a result, already cleared: kept while fewer than
    // kKeptResults exist, else freed (after the lock is released).
    void giveBack(std::unique_ptr<ItemVector> v)
    {
        const std::lock_guard lock(mutex);
        --out;
        if (idle.size() + out + (readying ? 1 : 0) < kKeptResults)
            idle.push_back(std::move(v));
    }

    // Makes a vector with room for readyItems whose every page has been
    // written once, and keeps it. Its pages are not mapped in one step
    // (prefaultMemory): that holds the process's memory map while it runs,
    // and a query or the UI thread that maps memory meanwhile would wait.
    void readyOne()
    {
        auto v = std::make_unique<ItemVector>();
        v->reserve(readyItems);
        adviseHugePages(v->data(), readyItems * sizeof(ContentItem));
        v->resize(readyItems);
        v->clear();
        const std::lock_guard lock(mutex);
        readying = false;
        if (idle.size() + out < kKeptResults)
            idle.push_back(std::move(v));
    }

    // Readies kKeptResults vectors (the shown result and the next one take
    // one each) and the hit lists, as far as there are not that many yet.
    void prepare()
    {
        for (size_t k = 0; k < kKeptResults; ++k) {
            {
                const std::lock_guard lock(mutex);
                if (idle.size() + out >= kKeptResults || readying || readyItems == 0)
                    break;
                readying = true;
            }
            readyOne();
        }
        std::unique_ptr<Hits> h = takeHits();
        h->lower.resize(listItems);
        h->upper.resize(listItems);
        giveHits(std::move(h));
    }

    // The result over v: when its last copy is dropped, v comes back here
    // (cleared in a worker when it holds many items).
    ItemList wrap(std::unique_ptr<ItemVector> v)
    {
        std::weak_ptr<ResultStore> store = weak_from_this();
        return ItemList(v.release(), [store](const ItemVector* done) {
            // Made here as a mutable vector; only results see it as const.
            auto* mine = const_cast<ItemVector*>(done);
            auto finish = [store, mine] {
                std::unique_ptr<ItemVector> v(mine);
                v->clear();
                if (const std::shared_ptr<ResultStore> s = store.lock())
                    s->giveBack(std::move(v));
            };
            if (mine->size() < kClearInPlaceItems)
                finish();
            else
                runInWorker(finish);
        });
    }

    // Hit lists with room for every item.
    std::unique_ptr<Hits> takeHits()
    {
        std::unique_ptr<Hits> h;
        {
            const std::lock_guard lock(mutex);
            if (!idleHits.empty()) {
                h = std::move(idleHits.back());
                idleHits.pop_back();
            }
        }
        if (!h)
            h = std::make_unique<Hits>();
        h->lower.clear();
        h->upper.clear();
        h->lower.reserve(listItems);
        h->upper.reserve(listItems);
        return h;
    }

    void giveHits(std::unique_ptr<Hits> h)
    {
        const std::lock_guard lock(mutex);
        if (idleHits.size() < kKeptResults)
            idleHits.push_back(std::move(h));
    }

    size_t kept()
    {
        const std::lock_guard lock(mutex);
        return idle.size();
    }

    const size_t listItems;
    const size_t readyItems;
    std::mutex mutex;
    std::vector<std::unique_ptr<ItemVector>> idle;
    size_t out = 0; // vectors out in results or being filled
    bool readying = false;
    std::vector<std::unique_ptr<Hits>> idleHits;
};

ContentSearchIndex::ContentSearchIndex(ItemList items)
    : m_items(std::move(items))
{
    if (!m_items)
        m_items = std::make_shared<const ItemVector>();
    m_store = std::make_shared<ResultStore>(m_items->size());
}

ContentSearchIndex::~ContentSearchIndex() = default;

size_t ContentSearchIndex::keptResultBuffers() const
{
    return m_store->kept();
}

QString ContentSearchIndex::extraSearchText(const ContentItem& item)
{
    QString out;
    if (!item.extraData || !item.extraData->is_object())
        return out;
    for (auto it = item.extraData->begin(); it != item.extraData->end(); ++it) {
        if (!it.key().empty() && it.key()[0] == '_')
            continue;
        if (it.value().is_null())
            continue;
        out.append(QChar(kSep));
        appendLower(out, jsonValueText(it.value()));
    }
    return out;
}

void ContentSearchIndex::prepare() const
{
    buildLower();
    buildUpper();
    m_store->prepare();
}

void ContentSearchIndex::buildLower() const
{
    const std::lock_guard lock(m_buildMutex);
    if (m_lowerBuilt)
        return;
    const ItemVector& v = *m_items;
    qsizetype guess = 0;
    for (const ContentItem& it : v)
        guess += it.name.size() + it.category.size() + it.id.size() + 4;
    m_lower.reserve(guess + 16);
    // (A big list's text is filled from its start: 2 MiB at a fault.)
    adviseHugePages(m_lower.data(), size_t(m_lower.capacity()) * sizeof(QChar));
    m_lowerStarts.reserve(v.size() + 1);
    for (const ContentItem& it : v) {
        m_lowerStarts.push_back(m_lower.size());
        appendLower(m_lower, it.name);
        m_lower.append(QChar(kSep));
        appendLower(m_lower, it.category);
        m_lower.append(QChar(kSep));
        appendLower(m_lower, it.id);
        if (it.extraData)
            m_lower.append(extraSearchText(it));
        m_lower.append(QChar(kSep));
    }
    m_lowerStarts.push_back(m_lower.size());
    m_lowerBuilt = true;
}

void ContentSearchIndex::buildUpper() const
{
    const std::lock_guard lock(m_buildMutex);
    if (m_upperBuilt)
        return;
    // Only the items whose name or category is not plain ASCII: on an ASCII
    // text the upper-case rule is a plain case-blind search (see match), so
    // the upper-case texts of the others are never read.
    const ItemVector& v = *m_items;
    for (size_t i = 0; i < v.size(); ++i) {
        const ContentItem& it = v[i];
        if (isAscii(it.name) && isAscii(it.category))
            continue;
        m_upperNonAsciiStarts.push_back(m_upperNonAscii.size());
        appendUpper(m_upperNonAscii, it.name);
        m_upperNonAscii.append(QChar(kSep));
        appendUpper(m_upperNonAscii, it.category);
        m_upperNonAscii.append(QChar(kSep));
        m_upperNonAsciiItems.push_back(quint32(i));
    }
    m_upperNonAsciiStarts.push_back(m_upperNonAscii.size());
    m_upperBuilt = true;
}

namespace {

// Each item of hay (its texts from starts[i] to starts[i + 1]) whose text
// holds needle, in item order, where keep(item, hit) holds for its first hit
// (after which the item is done).
template <typename Keep>
void scanItems(const QString& hay, const std::vector<qsizetype>& starts, const QString& needle, Keep keep,
    std::vector<quint32>& out)
{
    qsizetype pos = 0;
    size_t item = 0;
    const auto* h = reinterpret_cast<const char16_t*>(hay.constData());
    const auto* q = reinterpret_cast<const char16_t*>(needle.constData());
    while (true) {
        const qsizetype hit = findText(h, hay.size(), pos, q, needle.size());
        if (hit < 0)
            break;
        // The item whose text holds the hit: hits come in order, so the
        // items are walked forward once over the whole scan. Then go on
        // after that item.
        while (starts[item + 1] <= hit)
            ++item;
        if (keep(item, hit))
            out.push_back(quint32(item));
        pos = starts[item + 1];
        ++item;
    }
}

} // namespace

void ContentSearchIndex::scan(const QString& hay, const std::vector<qsizetype>& starts, const QString& needle,
    std::vector<quint32>& out)
{
    scanItems(
        hay, starts, needle, [](size_t, qsizetype) { return true; }, out);
}

std::vector<size_t> ContentSearchIndex::slowMatch(const QString& q) const
{
    std::vector<size_t> out;
    const QString uq = q.toUpper();
    const ItemVector& v = *m_items;
    for (size_t i = 0; i < v.size(); ++i) {
        const ContentItem& it = v[i];
        bool hit = it.name.toLower().contains(q) || it.category.toLower().contains(q)
            || it.id.toLower().contains(q);
        if (!hit && it.extraData && it.extraData->is_object()) {
            for (auto e = it.extraData->begin(); !hit && e != it.extraData->end(); ++e) {
                if ((!e.key().empty() && e.key()[0] == '_') || e.value().is_null())
                    continue;
                hit = jsonValueText(e.value()).toLower().contains(q);
            }
        }
        if (!hit && q.size() <= 4)
            hit = it.name.toUpper().contains(uq) || it.category.toUpper().contains(uq);
        if (hit)
            out.push_back(i);
    }
    return out;
}

void ContentSearchIndex::match(const QString& q, Hits& hits) const
{
    buildLower();
    scan(m_lower, m_lowerStarts, q, hits.lower);
    // Every item matched already: the upper-case rule can add none.
    if (q.size() > 4 || hits.lower.size() == m_items->size())
        return;
    buildUpper();
    const QString uq = q.toUpper();
    if (!m_upperNonAsciiItems.empty()) {
        scan(m_upperNonAscii, m_upperNonAsciiStarts, uq, hits.upper);
        for (quint32& hit : hits.upper)
            hit = m_upperNonAsciiItems[hit];
    }
    // The upper-cased name or category of an item that is plain ASCII is
    // ASCII: it holds uq exactly where its lower-cased form holds uq in
    // lower case. For an ASCII q that is where it holds q, which the
    // lower-case rule found already. A q outside ASCII whose upper-case form
    // is ASCII ("ß" gives "SS", "ı" gives "I") can add such items: those
    // whose lower-cased texts hold it somewhere, kept where their name or
    // category does.
    if (isAscii(q) || !isAscii(uq))
        return;
    // An item's lower-cased text begins with its name and its category, each
    // ended by kSep; the needle holds no kSep, so a hit lies within them
    // when it begins before the second kSep. After a first hit past its
    // category, every later one lies past it too.
    const auto* h = reinterpret_cast<const char16_t*>(m_lower.constData());
    auto other = m_upperNonAsciiItems.begin();
    const auto inNameOrCategory = [&](size_t item, qsizetype hit) {
        const qsizetype start = m_lowerStarts[item];
        const char16_t* sep = std::char_traits<char16_t>::find(h + start, size_t(hit - start), kSep);
        if (sep && std::char_traits<char16_t>::find(sep + 1, size_t(h + hit - sep - 1), kSep))
            return false;
        // (An item that is not plain ASCII was matched above.)
        while (other != m_upperNonAsciiItems.end() && *other < item)
            ++other;
        return other == m_upperNonAsciiItems.end() || *other != item;
    };
    std::vector<quint32> added;
    scanItems(m_lower, m_lowerStarts, uq.toLower(), inNameOrCategory, added);
    if (added.empty())
        return;
    std::vector<quint32> merged;
    merged.reserve(hits.upper.size() + added.size());
    std::merge(hits.upper.begin(), hits.upper.end(), added.begin(), added.end(), std::back_inserter(merged));
    hits.upper.assign(merged.begin(), merged.end());
}

std::vector<size_t> ContentSearchIndex::matchIndexes(const QString& q) const
{
    if (q.isEmpty())
        return {};
    if (q.contains(QChar(kSep)))
        return slowMatch(q);
    std::unique_ptr<Hits> hits = m_store->takeHits();
    match(q, *hits);
    std::vector<size_t> merged;
    merged.reserve(hits->lower.size() + hits->upper.size());
    std::set_union(hits->lower.begin(), hits->lower.end(), hits->upper.begin(), hits->upper.end(),
        std::back_inserter(merged));
    m_store->giveHits(std::move(hits));
    return merged;
}

ItemList ContentSearchIndex::search(const QString& q) const
{
    const ItemVector& all = *m_items;
    if (q.isEmpty())
        return std::make_shared<const ItemVector>();
    if (q.contains(QChar(kSep))) {
        const std::vector<size_t> idx = slowMatch(q);
        if (!idx.empty() && idx.size() == all.size())
            return m_items;
        ItemVector out;
        reserveItems(out, idx.size());
        for (size_t i : idx)
            out.push_back(all[i]);
        return std::make_shared<const ItemVector>(std::move(out));
    }

    std::unique_ptr<Hits> hits = m_store->takeHits();
    match(q, *hits);
    const std::vector<quint32>& a = hits->lower;
    const std::vector<quint32>& b = hits->upper;
    if (a.size() == all.size() || (a.empty() && b.empty())) {
        // The hits are the whole list, in its order; or none.
        const bool whole = !a.empty();
        m_store->giveHits(std::move(hits));
        return whole ? m_items : std::make_shared<const ItemVector>();
    }

    // The union of both hit lists, in item order, written into a kept vector.
    bool readyNext = false;
    std::unique_ptr<ItemVector> out = m_store->take(readyNext);
    reserveItems(*out, std::min(all.size(), a.size() + b.size()));
    ItemCopier copier;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            copier.append(*out, all[a[i++]]);
        } else if (b[j] < a[i]) {
            copier.append(*out, all[b[j++]]);
        } else {
            copier.append(*out, all[a[i++]]);
            ++j;
        }
    }
    for (; i < a.size(); ++i)
        copier.append(*out, all[a[i]]);
    for (; j < b.size(); ++j)
        copier.append(*out, all[b[j]]);
    copier.flush();
    m_store->giveHits(std::move(hits));
    ItemList result = m_items;
    if (out->size() == all.size()) {
        out->clear();
        m_store->giveBack(std::move(out));
    } else {
        result = m_store->wrap(std::move(out));
    }
    if (readyNext)
        m_store->readyInWorker();
    return result;
}

} // namespace vexo
