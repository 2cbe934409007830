#include "core/models/content_item.h"

#include "core/base/background_release.h"
#include "core/models/json_text.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

ItemList shareItems(ItemVector items)
{
    if (items.size() < kReleaseInBackgroundItems)
        return std::make_shared<const ItemVector>(std::move(items));
    return inBackgroundRelease(new ItemVector(std::move(items)));
}

namespace {

// A text member with fallbacks: the first key that is present and not null
// decides; a present value that is not a string fails the reader.
bool readTextWithFallback(
    const OrderedJson& m, std::initializer_list<const char*> keys, std::optional<QString>& out)
{
    for (const char* key : keys) {
        const auto it = m.find(key);
        if (it == m.end() || it->is_null())
            continue;
        if (!it->is_string())
            return false;
        out = toQString(it->get_ref<const std::string&>());
        return true;
    }
    out.reset();
    return true;
}

struct SharedTextTable {
    QMutex mutex;
    QSet<QString> texts;
};

SharedTextTable& sharedTable()
{
    static SharedTextTable table;
    return table;
}

const char* const kKeptExtraKeys[] = {
    "series_id",
    "episode_id",
    "_series_name",
    "season",
    "season_number",
    "episode_num",
    "episode_number",
    "episode",
    "imdb_id",
    "_imdb_id",
    "tmdb_id",
    "_tmdb_id",
    "_server",
    "_username",
    "_password",
};

bool isCredentialKey(std::string_view key)
{
    return key == "_server" || key == "_username" || key == "_password";
}

} // namespace

OrderedJson contentItemToJson(const ContentItem& item)
{
    OrderedJson j = OrderedJson::object();
    j["id"] = toStdString(item.id);
    j["name"] = toStdString(item.name);
    j["stream_url"] = toStdString(item.streamUrl);
    j["logo_url"] = optionalTextJson(item.logoUrl);
    j["category"] = toStdString(item.category);
    j["category_id"] = optionalTextJson(item.categoryId);
    j["type"] = toStdString(item.type);
    j["extra_data"] = item.extraData ? *item.extraData : OrderedJson(nullptr);
    return j;
}

std::string contentItemJsonText(const ContentItem& item)
{
    return dumpJson(contentItemToJson(item));
}

namespace {

// Writes units [d + i, d + n) at o as the inside of a JSON string, escaped
// as the JSON library's compact dump escapes their UTF-8 form (two-letter
// escapes, other control characters as \u00xx, everything else as it is;
// the UTF-8 of QString::toUtf8, which writes a lone surrogate as "?"), and
// returns the end. At most six bytes per unit (a control character's
// \u00xx; UTF-8 takes at most three per unit).
char* writeUnitsSlow(char* o, const char16_t* d, size_t i, size_t n)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *o++ = char(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case u'"':
                *o++ = '"';
                break;
            case u'\\':
                *o++ = '\\';
                break;
            case u'\b':
                *o++ = 'b';
                break;
            case u'\f':
                *o++ = 'f';
                break;
            case u'\n':
                *o++ = 'n';
                break;
            case u'\r':
                *o++ = 'r';
                break;
            case u'\t':
                *o++ = 't';
                break;
            default:
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = kHex[c >> 4];
                *o++ = kHex[c & 15];
                break;
            }
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && i + 1 < n && d[i + 1] >= 0xDC00 && d[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(d[i + 1]) - 0xDC00);
            ++i;
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else {
            *o++ = '?';
        }
    }
    return o;
}

#ifdef __SSE2__
// Of eight UTF-16 units, the bits (two per unit, as movemask gives them) of
// those that a JSON string cannot hold as they are in ASCII: below 0x20,
// from 0x80 on, a quote or a backslash.
inline int unplainMask(__m128i units)
{
    // units - 0x20 < 0x60 (unsigned), compared signed with the sign bit
    // flipped.
    const __m128i shifted = _mm_add_epi16(units, _mm_set1_epi16(0x7FE0));
    const __m128i printable = _mm_cmplt_epi16(shifted, _mm_set1_epi16(short(0x8060)));
    const __m128i special = _mm_or_si128(
        _mm_cmpeq_epi16(units, _mm_set1_epi16('"')), _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
    return _mm_movemask_epi8(_mm_andnot_si128(special, printable)) ^ 0xFFFF;
}
#endif

// The JSON string of s at o (room for textBound(s) bytes); returns the end.
// Plain ASCII (the usual text) is narrowed straight into place; from the
// first other unit on, the rest takes the general path.
char* writeText(char* o, const QString& s)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(s.constData());
    const size_t n = size_t(s.size());
    *o++ = '"';
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen units a step, the last sixteen last (some of them again); a
    // text of 8 to 15 units as its first eight and its last eight, one of 4
    // to 7 as its first four and its last four.
    if (n >= 16) {
        for (;; i += 16) {
            const size_t at = std::min(i, n - 16);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + 8));
            if (unplainMask(a) | unplainMask(b)) {
                i = at;
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), _mm_packus_epi16(a, b));
            if (at == n - 16) {
                i = n;
                break;
            }
        }
    } else if (n >= 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + n - 8));
        if (!(unplainMask(a) | unplainMask(b))) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, a));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + n - 8), _mm_packus_epi16(b, b));
            i = n;
        }
    } else if (n >= 4) {
        // The same with four units (the eight lanes' upper half unused).
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + n - 4));
        if (!((unplainMask(a) | unplainMask(b)) & 0xFF)) {
            const int first = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
            const int last = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
            std::memcpy(o, &first, 4);
            std::memcpy(o + n - 4, &last, 4);
            i = n;
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'\\')
            break;
        o[i] = char(c);
    }
    o = i == n ? o + n : writeUnitsSlow(o + i, d, i, n);
    *o++ = '"';
    return o;
}

inline size_t textBound(const QString& s)
{
    return 6 * size_t(s.size()) + 2;
}

char* writeOptionalText(char* o, const std::optional<QString>& s)
{
    if (s)
        return writeText(o, *s);
    std::memcpy(o, "null", 4);
    return o + 4;
}

template <size_t N> inline char* put(char* o, const char (&text)[N])
{
    std::memcpy(o, text, N - 1);
    return o + N - 1;
}

// The item's JSON up to its extra data's value (so ending in
// "\"extra_data\":"); room: contentItemJsonBound(item).
char* writeItemHead(char* o, const ContentItem& item)
{
    o = put(o, "{\"id\":");
    o = writeText(o, item.id);
    o = put(o, ",\"name\":");
    o = writeText(o, item.name);
    o = put(o, ",\"stream_url\":");
    o = writeText(o, item.streamUrl);
    o = put(o, ",\"logo_url\":");
    o = writeOptionalText(o, item.logoUrl);
    o = put(o, ",\"category\":");
    o = writeText(o, item.category);
    o = put(o, ",\"category_id\":");
    o = writeOptionalText(o, item.categoryId);
    o = put(o, ",\"type\":");
    o = writeText(o, item.type);
    return put(o, ",\"extra_data\":");
}

} // namespace

size_t contentItemJsonBound(const ContentItem& item)
{
    // The keys, punctuation and nulls take less than 128 bytes.
    return 128 + textBound(item.id) + textBound(item.name) + textBound(item.streamUrl)
        + (item.logoUrl ? textBound(*item.logoUrl) : 0) + textBound(item.category)
        + (item.categoryId ? textBound(*item.categoryId) : 0) + textBound(item.type);
}

char* writeContentItemJson(char* o, const ContentItem& item)
{
    Q_ASSERT(!item.extraData);
    o = writeItemHead(o, item);
    o = put(o, "null}");
    return o;
}

void appendContentItemJson(std::string& out, const ContentItem& item)
{
    const size_t at = out.size();
    out.resize(at + contentItemJsonBound(item));
    char* const begin = out.data();
    if (!item.extraData) {
        out.resize(size_t(writeContentItemJson(begin + at, item) - begin));
        return;
    }
    out.resize(size_t(writeItemHead(begin + at, item) - begin));
    appendJson(out, *item.extraData);
    out += '}';
}

QString contentItemJsonQString(const ContentItem& item)
{
    return toQString(contentItemJsonText(item));
}

std::optional<ContentItem> contentItemFromJson(const OrderedJson& m)
{
    if (!m.is_object())
        return std::nullopt;
    ContentItem item;
    {
        const auto it = m.find("id");
        item.id = (it == m.end() || it->is_null()) ? QString() : jsonValueText(*it);
    }
    std::optional<QString> text;
    if (!readTextWithFallback(m, { "name" }, text))
        return std::nullopt;
    item.name = text.value_or(QStringLiteral("Unknown"));
    if (!readTextWithFallback(m, { "stream_url", "url" }, text))
        return std::nullopt;
    item.streamUrl = text.value_or(QString());
    if (!readTextWithFallback(m, { "logo_url", "stream_icon", "cover" }, item.logoUrl))
        return std::nullopt;
    if (!readTextWithFallback(m, { "category", "category_name" }, text))
        return std::nullopt;
    item.category = text.value_or(QStringLiteral("General"));
    {
        const auto it = m.find("category_id");
        if (it != m.end() && !it->is_null())
            item.categoryId = jsonValueText(*it);
    }
    if (!readTextWithFallback(m, { "type" }, text))
        return std::nullopt;
    item.type = text.value_or(QStringLiteral("live"));
    {
        const auto it = m.find("extra_data");
        if (it != m.end() && !it->is_null()) {
            if (!it->is_object())
                return std::nullopt;
            item.extraData = std::make_shared<const OrderedJson>(*it);
        }
    }
    return item;
}

std::optional<ContentItem> contentItemFromJsonText(const QString& text)
{
    const auto parsed = parseJson(text);
    if (!parsed)
        return std::nullopt;
    return contentItemFromJson(*parsed);
}

OrderedJson compactExtraDataJson(
    const OrderedJson& extra, const QString& itemName, const QString& itemType, bool* empty)
{
    OrderedJson result = OrderedJson::object();
    if (extra.is_object()) {
        for (const char* key : { "name", "title", "stream_display_name" }) {
            const auto it = extra.find(key);
            if (it == extra.end() || it->is_null())
                continue;
            if (jsonValueText(*it) != itemName)
                result["name"] = *it;
            break;
        }
        const bool keepCredentials = itemType == QLatin1String("series");
        for (const char* key : kKeptExtraKeys) {
            if (!keepCredentials && isCredentialKey(key))
                continue;
            const auto it = extra.find(key);
            if (it == extra.end() || it->is_null())
                continue;
            result[key] = *it;
        }
    }
    if (empty)
        *empty = result.empty();
    return result;
}

namespace {

// The place of key in kKeptExtraKeys, or -1.
int keptKeyIndex(std::string_view key)
{
    for (int i = 0; i < int(std::size(kKeptExtraKeys)); ++i) {
        const char* kept = kKeptExtraKeys[i];
        if (key.size() == std::char_traits<char>::length(kept) && key == kept)
            return i;
    }
    return -1;
}

} // namespace

bool compactExtraDataReads(std::string_view key)
{
    return key == "name" || key == "title" || key == "stream_display_name" || keptKeyIndex(key) >= 0;
}

namespace {

// Whether the compact form of extra would hold the same members in the same
// order (the usual case for data that was stored compact): then extra
// itself is its compact form, and no copy is made. In one pass over its
// members: the compact form starts with "name" when the first present name
// ("name", "title", "stream_display_name") differs from the item's name and
// is "name" itself, then holds the kept keys that are present and not null,
// in their order. So extra is compact exactly when its first member may be
// such a "name" and every other member is a kept key (credentials only for
// series), not null, after the one before it.
bool isCompactAlready(const OrderedJson& extra, const QString& itemName, const QString& itemType)
{
    const bool keepCredentials = itemType == QLatin1String("series");
    int last = -1;
    bool first = true;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it->is_null())
            return false;
        const std::string& key = it.key();
        if (first && key == "name") {
            first = false;
            if (jsonValueText(*it) == itemName)
                return false;
            continue;
        }
        first = false;
        const int index = keptKeyIndex(key);
        if (index <= last || (!keepCredentials && isCredentialKey(key)))
            return false;
        last = index;
    }
    return true;
}

} // namespace

ExtraData compactExtraData(const ExtraData& extra, const QString& itemName, const QString& itemType)
{
    if (!extra || !extra->is_object() || extra->empty())
        return extra;
    if (isCompactAlready(*extra, itemName, itemType))
        return extra;
    bool empty = false;
    OrderedJson result = compactExtraDataJson(*extra, itemName, itemType, &empty);
    if (empty)
        return nullptr;
    return std::make_shared<const OrderedJson>(std::move(result));
}

QString sharedText(const QString& text)
{
    if (text.isEmpty())
        return text;
    SharedTextTable& table = sharedTable();
    QMutexLocker lock(&table.mutex);
    const auto it = table.texts.constFind(text);
    if (it != table.texts.constEnd())
        return *it;
    table.texts.insert(text);
    return text;
}

qsizetype sharedTextCount()
{
    SharedTextTable& table = sharedTable();
    QMutexLocker lock(&table.mutex);
    return table.texts.size();
}

ContentItem compactCopy(ContentItem item)
{
    item.extraData = compactExtraData(item.extraData, item.name, item.type);
    item.category = sharedText(item.category);
    if (item.categoryId)
        item.categoryId = sharedText(*item.categoryId);
    item.type = sharedText(item.type);
    return item;
}

std::vector<ContentCategory> categoriesOfItems(const ItemVector& items)
{
    std::vector<ContentCategory> result;
    QSet<QString> seen;
    const QString* last = nullptr;
    for (const ContentItem& item : items) {
        // Items come grouped and share their category text: the same text as
        // the item before needs no lookup.
        if (last && last->constData() == item.category.constData() && last->size() == item.category.size())
            continue;
        last = &item.category;
        if (seen.contains(item.category))
            continue;
        seen.insert(item.category);
        result.push_back(
            ContentCategory { item.categoryId.value_or(item.category), item.category, item.type });
    }
    return result;
}

OrderedJson contentCategoryToJson(const ContentCategory& category)
{
    OrderedJson j = OrderedJson::object();
    j["id"] = toStdString(category.id);
    j["name"] = toStdString(category.name);
    j["type"] = toStdString(category.type);
    return j;
}

} // namespace vexo
