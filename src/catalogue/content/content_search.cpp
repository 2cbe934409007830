#include "catalogue/content/content_search.h"

#include "core/models/text_arena.h"

#include <algorithm>
#include <cstring>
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

} // namespace

ContentSearchIndex::ContentSearchIndex(ItemList items)
    : m_items(std::move(items))
{
    if (!m_items)
        m_items = std::make_shared<const ItemVector>();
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
    const ItemVector& v = *m_items;
    qsizetype guess = 0;
    for (const ContentItem& it : v)
        guess += it.name.size() + it.category.size() + 2;
    m_upper.reserve(guess + 16);
    m_upperStarts.reserve(v.size() + 1);
    for (const ContentItem& it : v) {
        m_upperStarts.push_back(m_upper.size());
        appendUpper(m_upper, it.name);
        m_upper.append(QChar(kSep));
        appendUpper(m_upper, it.category);
        m_upper.append(QChar(kSep));
    }
    m_upperStarts.push_back(m_upper.size());
    m_upperBuilt = true;
}

void ContentSearchIndex::scan(
    const QString& hay, const std::vector<qsizetype>& starts, const QString& needle, std::vector<size_t>& out)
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
        out.push_back(item);
        pos = starts[item + 1];
        ++item;
    }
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

std::vector<size_t> ContentSearchIndex::matchIndexes(const QString& q) const
{
    if (q.isEmpty())
        return {};
    if (q.contains(QChar(kSep)))
        return slowMatch(q);
    buildLower();
    std::vector<size_t> hits;
    scan(m_lower, m_lowerStarts, q, hits);
    // Every item matched already: the upper-case rule can add none.
    if (q.size() > 4 || hits.size() == m_items->size())
        return hits;

    buildUpper();
    std::vector<size_t> upperHits;
    scan(m_upper, m_upperStarts, q.toUpper(), upperHits);
    if (upperHits.empty())
        return hits;
    std::vector<size_t> merged;
    merged.reserve(hits.size() + upperHits.size());
    std::set_union(hits.begin(), hits.end(), upperHits.begin(), upperHits.end(), std::back_inserter(merged));
    return merged;
}

ItemList ContentSearchIndex::search(const QString& q) const
{
    const std::vector<size_t> idx = matchIndexes(q);
    if (!idx.empty() && idx.size() == m_items->size())
        return m_items; // the hits are the whole list, in its order
    ItemVector out;
    reserveItems(out, idx.size());
    for (size_t i : idx)
        out.push_back((*m_items)[i]);
    return std::make_shared<const ItemVector>(std::move(out));
}

} // namespace vexo
