#include "core/storage/channel_cache.h"

#include "core/base/durable_file.h"
#include "core/base/prefault.h"
#include "core/models/json_text.h"
#include "core/models/text_arena.h"
#include "core/storage/storage_error.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <simdjson.h>
#include <string_view>
#include <thread>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

namespace {

namespace od = simdjson::ondemand;

bool inPart(const ContentItem& item, CachePart part)
{
    switch (part) {
    case CachePart::Live:
        return item.type == QLatin1String("live");
    case CachePart::Rest:
        return item.type != QLatin1String("live");
    case CachePart::All:
        return true;
    }
    return true;
}

static_assert(std::string_view(channel_cache::kTmpSuffix) == std::string_view(kDurableTmpSuffix));

// The file's head, then the items as they come; the writer's steps make the
// replacement durable.
class TmpWriter {
public:
    explicit TmpWriter(const QString& path)
        : m_file(path)
    {
    }
    QString open(qint64 ts)
    {
        QString error = m_file.open();
        if (!error.isEmpty())
            return error;
        const QByteArray head
            = QByteArrayLiteral("{\"ts\":") + QByteArray::number(ts) + QByteArrayLiteral(",\"items\":[");
        return write(head.constData(), head.size());
    }
    QString write(const char* data, qint64 size) { return m_file.write(data, size); }
    QString flush() { return m_file.flush(); }
    QString flushAndStartSync() { return m_file.flushAndStartSync(); }
    QString commit() { return m_file.commit(); }
    void abandon() { m_file.abandon(); }

private:
    DurableFileWriter m_file;
};

// ---- decoding ---------------------------------------------------------------

[[noreturn]] void failDecode(const char* what)
{
    throw StorageError(QStringLiteral("Channel cache does not decode: ") + QLatin1String(what));
}

QString fromView(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool readHex4(const char*& p, char32_t& out)
{
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return false;
        out = (out << 4) | char32_t(h);
    }
    p += 4;
    return true;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Unescapes the string content at p (after its opening quote) up to its
// closing quote. The input has passed the parser's first stage, so the
// string is closed and valid UTF-8; escapes are checked here.
std::string unescapeJsonString(const char* p)
{
    std::string out;
    for (;;) {
        const char c = *p++;
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = *p++;
        switch (e) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            char32_t cp = 0;
            if (!readHex4(p, cp))
                failDecode("bad \\u escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                char32_t low = 0;
                if (p[0] != '\\' || p[1] != 'u')
                    failDecode("lone surrogate");
                p += 2;
                if (!readHex4(p, low) || low < 0xDC00 || low > 0xDFFF)
                    failDecode("lone surrogate");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                failDecode("lone surrogate");
            }
            appendUtf8(out, cp);
            break;
        }
        default:
            failDecode("bad escape");
        }
    }
}

// A string value without going through the parser's string buffer: most
// strings hold no escape and become a QString straight from the input.
struct StringView {
    const char* data;
    qsizetype size;
    bool escaped;
};

StringView rawString(od::value value)
{
    const char* p = od::raw_json_string(value.get_raw_json_string()).raw();
    const char* q = p;
#ifdef __SSE2__
    // Sixteen bytes at a time: the string is closed and the input padded
    // (SIMDJSON_PADDING bytes after its end), so the reads stay inside.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (;;) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const int mask
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (mask) {
            q += __builtin_ctz(unsigned(mask));
            break;
        }
        q += 16;
    }
#else
    while (*q != '"' && *q != '\\')
        ++q;
#endif
    return StringView { p, qsizetype(q - p), *q == '\\' };
}

// A member key; keys with escapes are unescaped into storage.
std::string_view fieldKey(od::field& field, std::string& storage)
{
    const char* p = field.key().raw();
    const char* q = p;
    while (*q != '"' && *q != '\\')
        ++q;
    if (*q == '"')
        return std::string_view(p, size_t(q - p));
    storage = unescapeJsonString(p);
    return storage;
}

// The input has passed simdjson's first stage, which checks that it is valid
// UTF-8, so the texts go straight into the arena.
QString readString(od::value value, TextArena& arena)
{
    const StringView v = rawString(value);
    if (!v.escaped)
        return arena.addUtf8(v.data, v.size);
    const std::string text = unescapeJsonString(v.data);
    return arena.addUtf8(text.data(), qsizetype(text.size()));
}

OrderedJson toOrderedJson(od::value value);

OrderedJson numberToJson(od::value value)
{
    od::number n;
    if (value.get_number().get(n) != simdjson::SUCCESS) {
        // Integers beyond 64 bits: keep their digits' value as a double.
        double d = 0;
        std::string_view raw = value.raw_json_token();
        const auto parsed = parseJson(raw);
        if (!parsed || !parsed->is_number())
            failDecode("bad number");
        d = parsed->get<double>();
        return OrderedJson(d);
    }
    switch (n.get_number_type()) {
    case od::number_type::signed_integer:
        return OrderedJson(n.get_int64());
    case od::number_type::unsigned_integer:
        return OrderedJson(n.get_uint64());
    default:
        return OrderedJson(n.get_double());
    }
}

OrderedJson toOrderedJson(od::value value)
{
    switch (value.type()) {
    case od::json_type::object: {
        OrderedJson out = OrderedJson::object();
        std::string storage;
        for (auto result : value.get_object()) {
            od::field field = std::move(result);
            const std::string_view key = fieldKey(field, storage);
            out[std::string(key)] = toOrderedJson(field.value());
        }
        return out;
    }
    case od::json_type::array: {
        OrderedJson out = OrderedJson::array();
        for (auto element : value.get_array())
            out.push_back(toOrderedJson(element.value()));
        return out;
    }
    case od::json_type::string: {
        const StringView v = rawString(value);
        return OrderedJson(v.escaped ? unescapeJsonString(v.data) : std::string(v.data, size_t(v.size)));
    }
    case od::json_type::number:
        return numberToJson(value);
    case od::json_type::boolean:
        return OrderedJson(bool(value.get_bool()));
    case od::json_type::null:
        if (!bool(value.is_null()))
            failDecode("bad null");
        return OrderedJson(nullptr);
    }
    failDecode("unknown value");
}

// Texts that repeat across items (category, its id, the type) come from the
// process-wide shared table; this per-decode table finds them without
// building a new QString for every item. One table serves one member, so
// its last texts are that member's.
class TextCache {
public:
    QString get(const char* data, qsizetype size)
    {
        // Items come grouped: most texts equal one of the last few.
        for (const Recent& r : m_recent)
            if (r.text && r.size == size && std::memcmp(r.data, data, size_t(size)) == 0)
                return *r.text;
        const std::string_view key(data, size_t(size));
        auto it = m_map.find(key);
        if (it == m_map.end()) {
            const std::string& stored = m_keys.emplace_back(key);
            it = m_map.emplace(std::string_view(stored), sharedText(QString::fromUtf8(data, size))).first;
        }
        m_recent[m_next] = Recent { it->first.data(), size, &it->second };
        m_next = (m_next + 1) % kRecent;
        return it->second;
    }
    QString get(const QString& text) { return sharedText(text); }

private:
    struct Recent {
        const char* data = nullptr; // the map's own key
        qsizetype size = 0;
        const QString* text = nullptr;
    };
    static constexpr int kRecent = 4;
    // The keys live in m_keys (a deque keeps them in place); the map's nodes
    // stay put, so the recent entries may point into them.
    std::deque<std::string> m_keys;
    std::unordered_map<std::string_view, QString> m_map;
    Recent m_recent[kRecent];
    int m_next = 0;
};

// The tables of the members whose texts repeat.
struct ItemTextCaches {
    TextCache category;
    TextCache categoryId;
    TextCache type;
};

// One member's value as the item reader sees it.
struct Slot {
    enum State { Missing, Null, Text, Wrong } state = Missing;
    QString text;
};

Slot textSlot(od::value value, TextArena& arena, TextCache* cache = nullptr)
{
    Slot s;
    switch (value.type()) {
    case od::json_type::string: {
        s.state = Slot::Text;
        if (cache) {
            const StringView v = rawString(value);
            if (!v.escaped) {
                s.text = cache->get(v.data, v.size);
            } else {
                const std::string text = unescapeJsonString(v.data);
                s.text = cache->get(QString::fromUtf8(text.data(), qsizetype(text.size())));
            }
        } else {
            s.text = readString(value, arena);
        }
        break;
    }
    case od::json_type::null:
        if (!bool(value.is_null()))
            failDecode("bad null");
        s.state = Slot::Null;
        break;
    default:
        // Left unread: the iteration skips it.
        s.state = Slot::Wrong;
        break;
    }
    return s;
}

// Any JSON value as text, as the id fields are read.
Slot anyTextSlot(od::value value, TextArena& arena, TextCache* cache = nullptr)
{
    Slot s;
    switch (value.type()) {
    case od::json_type::string:
        return textSlot(value, arena, cache);
    case od::json_type::null:
        if (!bool(value.is_null()))
            failDecode("bad null");
        s.state = Slot::Null;
        break;
    case od::json_type::number: {
        od::number n;
        if (value.get_number().get(n) != simdjson::SUCCESS) {
            // An integer beyond 64 bits keeps its digits as written; any
            // other number that does not read (beyond a double) fails.
            std::string_view raw = value.raw_json_token();
            while (!raw.empty()
                && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
                raw.remove_suffix(1);
            if (!isJsonIntegerToken(raw))
                failDecode("bad number");
            s.text = fromView(raw);
        } else if (n.get_number_type() == od::number_type::signed_integer) {
            s.text = QString::number(n.get_int64());
        } else if (n.get_number_type() == od::number_type::unsigned_integer) {
            s.text = QString::number(n.get_uint64());
        } else {
            s.text = jsonNumberText(n.get_double());
        }
        if (cache)
            s.text = cache->get(s.text);
        s.state = Slot::Text;
        break;
    }
    default:
        s.state = Slot::Text;
        s.text = jsonValueText(toOrderedJson(value));
        if (cache)
            s.text = cache->get(s.text);
        break;
    }
    return s;
}

// The first of the slots that is present and not null decides; a wrong type
// there fails the item.
std::optional<QString> pick(std::initializer_list<const Slot*> candidates)
{
    for (const Slot* s : candidates) {
        if (s->state == Slot::Missing || s->state == Slot::Null)
            continue;
        if (s->state == Slot::Wrong)
            failDecode("an item value has the wrong type");
        return s->text;
    }
    return std::nullopt;
}

void readExtra(od::value v, ExtraData& extra)
{
    const od::json_type t = v.type();
    if (t == od::json_type::object)
        extra = std::make_shared<const OrderedJson>(toOrderedJson(v));
    else if (t == od::json_type::null && bool(v.is_null()))
        extra.reset();
    else
        failDecode("extra_data is not an object");
}

// The members an item reader takes.
enum class Member {
    Other,
    Id,
    Name,
    StreamUrl,
    Url,
    LogoUrl,
    StreamIcon,
    Cover,
    Category,
    CategoryName,
    CategoryId,
    Type,
    ExtraData,
};

Member memberNamed(std::string_view key)
{
    // By length first: one comparison per member instead of a chain.
    switch (key.size()) {
    case 2:
        return key == "id" ? Member::Id : Member::Other;
    case 3:
        return key == "url" ? Member::Url : Member::Other;
    case 4:
        return key == "name" ? Member::Name : key == "type" ? Member::Type : Member::Other;
    case 5:
        return key == "cover" ? Member::Cover : Member::Other;
    case 8:
        return key == "logo_url" ? Member::LogoUrl : key == "category" ? Member::Category : Member::Other;
    case 10:
        return key == "stream_url" ? Member::StreamUrl
            : key == "extra_data"  ? Member::ExtraData
                                   : Member::Other;
    case 11:
        return key == "stream_icon" ? Member::StreamIcon
            : key == "category_id"  ? Member::CategoryId
                                    : Member::Other;
    case 13:
        return key == "category_name" ? Member::CategoryName : Member::Other;
    default:
        return Member::Other;
    }
}

// Whether the raw key text (after its opening quote) is exactly key: its
// bytes and then the closing quote (a quote after a letter is not escaped).
template <size_t N> bool rawKeyIs(const char* raw, const char (&key)[N])
{
    return std::memcmp(raw, key, N - 1) == 0 && raw[N - 1] == '"';
}

// The member a field is: the names as the writer writes them are matched on
// their raw bytes (the input is padded, so the reads stay inside); any other
// key is read in full (escapes included) and looked up.
Member memberOf(od::field& field, std::string& storage)
{
    const char* raw = field.key().raw();
    switch (raw[0]) {
    case 'i':
        if (rawKeyIs(raw, "id"))
            return Member::Id;
        break;
    case 'n':
        if (rawKeyIs(raw, "name"))
            return Member::Name;
        break;
    case 's':
        if (rawKeyIs(raw, "stream_url"))
            return Member::StreamUrl;
        break;
    case 'l':
        if (rawKeyIs(raw, "logo_url"))
            return Member::LogoUrl;
        break;
    case 'c':
        if (rawKeyIs(raw, "category"))
            return Member::Category;
        if (rawKeyIs(raw, "category_id"))
            return Member::CategoryId;
        break;
    case 't':
        if (rawKeyIs(raw, "type"))
            return Member::Type;
        break;
    case 'e':
        if (rawKeyIs(raw, "extra_data"))
            return Member::ExtraData;
        break;
    default:
        break;
    }
    return memberNamed(fieldKey(field, storage));
}

ContentItem readItem(od::value element, ItemTextCaches& caches, TextArena& arena)
{
    if (element.type() != od::json_type::object)
        failDecode("an element is not an object");
    Slot id, name, streamUrl, url, logoUrl, streamIcon, cover, category, categoryName, categoryId, type;
    ExtraData extra;
    std::string storage;
    for (auto result : element.get_object()) {
        od::field field = std::move(result);
        const Member member = memberOf(field, storage);
        od::value v = field.value();
        switch (member) {
        case Member::Id:
            id = anyTextSlot(v, arena);
            break;
        case Member::Url:
            url = textSlot(v, arena);
            break;
        case Member::Name:
            name = textSlot(v, arena);
            break;
        case Member::Type:
            type = textSlot(v, arena, &caches.type);
            break;
        case Member::Cover:
            cover = textSlot(v, arena);
            break;
        case Member::LogoUrl:
            logoUrl = textSlot(v, arena);
            break;
        case Member::Category:
            category = textSlot(v, arena, &caches.category);
            break;
        case Member::StreamUrl:
            streamUrl = textSlot(v, arena);
            break;
        case Member::ExtraData:
            readExtra(v, extra);
            break;
        case Member::StreamIcon:
            streamIcon = textSlot(v, arena);
            break;
        case Member::CategoryId:
            categoryId = anyTextSlot(v, arena, &caches.categoryId);
            break;
        case Member::CategoryName:
            categoryName = textSlot(v, arena, &caches.category);
            break;
        case Member::Other:
            break;
        }
    }
    ContentItem item;
    item.id = id.state == Slot::Text ? id.text : QString();
    item.name = pick({ &name }).value_or(QStringLiteral("Unknown"));
    item.streamUrl = pick({ &streamUrl, &url }).value_or(QString());
    item.logoUrl = pick({ &logoUrl, &streamIcon, &cover });
    // The category, its id and the type come from the shared text table
    // already (TextCache); only their defaults are looked up here. The rest
    // is compactCopy.
    static const QString kGeneral = sharedText(QStringLiteral("General"));
    static const QString kLive = sharedText(QStringLiteral("live"));
    const std::optional<QString> categoryText = pick({ &category, &categoryName });
    item.category = categoryText ? *categoryText : kGeneral;
    if (categoryId.state == Slot::Text)
        item.categoryId = categoryId.text;
    const std::optional<QString> typeText = pick({ &type });
    item.type = typeText ? *typeText : kLive;
    item.extraData = compactExtraData(extra, item.name, item.type);
    return item;
}

// ---- the writer's own item form, read directly ------------------------------
// An item as appendContentItemJson writes it has its members in one order,
// without blanks, each text a string and the extra data null or an object:
// such items are read straight from the bytes, with the same results as the
// general reader. Anything else (another order, a number, a blank, a raw
// control character) is left to the general reader, which decides.

struct RawString {
    const char* data; // after the opening quote
    size_t size; // up to the closing quote
    bool escaped;
    const char* next; // after the closing quote
};

// The string whose opening quote is at p, ending before end; false when it
// holds a raw control character (the parser refuses it) or does not end.
bool scanString(const char* p, const char* end, RawString& out)
{
    if (p >= end || *p != '"')
        return false;
    const char* const data = ++p;
    bool escaped = false;
    for (;;) {
#ifdef __SSE2__
        // Sixteen bytes at a time up to a quote, a backslash or a byte below
        // 0x20 (the input is padded past end, so a read from before end
        // stays inside).
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i below = _mm_set1_epi8(0x1F);
        while (p < end) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(b, below), _mm_setzero_si128());
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)), control));
            if (mask) {
                p += __builtin_ctz(unsigned(mask));
                break;
            }
            p += 16;
        }
#else
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
#endif
        if (p >= end)
            return false;
        if (*p == '"')
            break;
        if (*p != '\\')
            return false;
        escaped = true;
        p += 2; // the escaped byte; unescapeJsonString checks the escape
    }
    out = RawString { data, size_t(p - data), escaped, p + 1 };
    return true;
}

QString rawText(const RawString& v, TextArena& arena, TextCache* cache)
{
    if (!v.escaped)
        return cache ? cache->get(v.data, qsizetype(v.size)) : arena.addUtf8(v.data, qsizetype(v.size));
    const std::string text = unescapeJsonString(v.data);
    if (cache)
        return cache->get(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return arena.addUtf8(text.data(), qsizetype(text.size()));
}

template <size_t N> bool skipLiteral(const char*& p, const char (&literal)[N])
{
    if (std::memcmp(p, literal, N - 1) != 0)
        return false;
    p += N - 1;
    return true;
}

// The end of the object whose "{" is at p (before end), strings skipped;
// null when it does not close.
const char* objectEnd(const char* p, const char* end)
{
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            RawString skipped;
            if (!scanString(p, end, skipped))
                return nullptr;
            p = skipped.next;
            continue;
        }
        ++p;
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return p;
        }
    }
    return nullptr;
}

// Reads one item in the writer's form at p; false when it is not in that
// form (nothing is decided then).
bool readWriterItem(const char*& p, const char* end, const char* paddedEnd, ItemTextCaches& caches,
    TextArena& arena, od::parser& parser, ContentItem& item)
{
    RawString v;
    if (!skipLiteral(p, "{\"id\":") || !scanString(p, end, v))
        return false;
    item.id = rawText(v, arena, nullptr);
    p = v.next;
    if (!skipLiteral(p, ",\"name\":") || !scanString(p, end, v))
        return false;
    item.name = rawText(v, arena, nullptr);
    p = v.next;
    if (!skipLiteral(p, ",\"stream_url\":") || !scanString(p, end, v))
        return false;
    item.streamUrl = rawText(v, arena, nullptr);
    p = v.next;
    if (!skipLiteral(p, ",\"logo_url\":"))
        return false;
    if (skipLiteral(p, "null")) {
        item.logoUrl.reset();
    } else {
        if (!scanString(p, end, v))
            return false;
        item.logoUrl = rawText(v, arena, nullptr);
        p = v.next;
    }
    if (!skipLiteral(p, ",\"category\":") || !scanString(p, end, v))
        return false;
    item.category = rawText(v, arena, &caches.category);
    p = v.next;
    if (!skipLiteral(p, ",\"category_id\":"))
        return false;
    if (skipLiteral(p, "null")) {
        item.categoryId.reset();
    } else {
        if (!scanString(p, end, v))
            return false;
        item.categoryId = rawText(v, arena, &caches.categoryId);
        p = v.next;
    }
    if (!skipLiteral(p, ",\"type\":") || !scanString(p, end, v))
        return false;
    item.type = rawText(v, arena, &caches.type);
    p = v.next;
    if (!skipLiteral(p, ",\"extra_data\":"))
        return false;
    ExtraData extra;
    if (!skipLiteral(p, "null")) {
        if (p >= end || *p != '{')
            return false;
        const char* const objectStop = objectEnd(p, end);
        if (!objectStop)
            return false;
        const size_t size = size_t(objectStop - p);
        od::document doc = parser.iterate(simdjson::padded_string_view(p, size, size_t(paddedEnd - p)));
        OrderedJson json = toOrderedJson(doc.get_value());
        const char* location = nullptr;
        if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
            return false;
        extra = std::make_shared<const OrderedJson>(std::move(json));
        p = objectStop;
    }
    if (p >= end || *p != '}')
        return false;
    ++p;
    item.extraData = compactExtraData(extra, item.name, item.type);
    return true;
}

// Reads the items of [p, end) (items in the writer's form separated by ",")
// into out from done on, up to count; false when any of them is not in
// that form or there are more than count (the caller then reads them with
// the general reader).
bool readWriterItems(const char* p, const char* end, const char* paddedEnd, ItemTextCaches& caches,
    TextArena& arena, od::parser& parser, ContentItem* out, size_t& done, size_t count)
{
    if (!simdjson::validate_utf8(p, size_t(end - p)))
        return false;
    try {
        while (p < end) {
            if (done == count || !readWriterItem(p, end, paddedEnd, caches, arena, parser, out[done]))
                return false;
            ++done;
            if (p < end && *p++ != ',')
                return false;
            if (p == end && p[-1] == ',')
                return false;
        }
    } catch (...) {
        // A bad escape or a bad value: the general reader reports it.
        return false;
    }
    return true;
}

// Items are written separated by "},{"; counting those gives a close upper
// bound of the item count, so the list is allocated once.
size_t estimateItemCount(std::string_view json)
{
    size_t count = 1;
    for (size_t at = json.find("},{"); at != std::string_view::npos; at = json.find("},{", at + 3))
        ++count;
    return count;
}

void readItems(od::array array, ItemVector& out)
{
    ItemTextCaches caches;
    TextArena arena;
    for (auto element : array)
        out.push_back(readItem(element.value(), caches, arena));
}

// ---- the writer's own form, in parts ----------------------------------------
// A file as writeChannelCacheFile writes it ({"ts":N,"items":[...]} with no
// blanks, every item starting with {"id":) is read in parts, by several
// threads when it is big (one part in the calling thread when it is small),
// each over a part of the items, in windows of about a megabyte copied into a
// small buffer of its own with "[" and "]" around them: the parser's working
// memory stays small and warm instead of growing with the file. A split is
// put before a "},{"id":" text; inside a string such a text is impossible (a
// quote there is escaped), but nested extra data could hold one, so every
// part checks that it decoded as many items as its splits promise. Anything
// unexpected gives up (nullopt), and the caller reads the file as a whole,
// which reports whatever is wrong with it.

constexpr std::string_view kItemBoundary = "},{\"id\":";
constexpr size_t kWindowBytes = size_t(1) << 20;
constexpr size_t kParallelMinBytes = size_t(8) << 20;

// Where the next boundary at or after from begins (its "}"), or npos.
size_t nextBoundary(std::string_view text, size_t from, size_t end)
{
    if (from >= end)
        return std::string_view::npos;
    const size_t at = text.substr(0, end).find(kItemBoundary, from);
    return at;
}

size_t countBoundaries(std::string_view text, size_t from, size_t end)
{
    size_t n = 0;
    for (size_t at = nextBoundary(text, from, end); at != std::string_view::npos && at + 1 < end;
         at = nextBoundary(text, at + kItemBoundary.size(), end))
        ++n;
    return n;
}

// The items array of the writer's head and tail: [begin, end) of the text
// between "[" and "]"; false for any other form.
bool writerItemsRange(std::string_view text, size_t& begin, size_t& end)
{
    constexpr std::string_view head = "{\"ts\":";
    if (!text.starts_with(head) || !text.ends_with("]}"))
        return false;
    size_t p = head.size();
    if (p < text.size() && text[p] == '-')
        ++p;
    const size_t digits = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
        ++p;
    if (p == digits || p - digits > 19)
        return false;
    constexpr std::string_view items = ",\"items\":[";
    if (text.substr(p, items.size()) != items)
        return false;
    begin = p + items.size();
    end = text.size() - 2;
    return begin < end && text.substr(begin, 6) == "{\"id\":";
}

// Decodes the items of [from, to) (whole items, separated by ",") into
// out[0, count); false when they are not exactly count items of the
// expected form.
bool decodePart(std::string_view text, size_t from, size_t to, ContentItem* out, size_t count)
{
    od::parser parser;
    std::string buffer;
    ItemTextCaches caches;
    TextArena arena;
    size_t done = 0;
    size_t at = from;
    while (at < to) {
        // The window: whole items up to about kWindowBytes.
        size_t windowEnd = to;
        if (to - at > kWindowBytes) {
            const size_t split = nextBoundary(text, at + kWindowBytes, to);
            if (split != std::string_view::npos && split + 1 < to)
                windowEnd = split + 1; // after the item's "}"
        }
        const std::string_view window = text.substr(at, windowEnd - at);
        // The window lies inside the document object and its items list.
        if (jsonStructureError(window, 2))
            return false;
        buffer.clear();
        buffer.reserve(window.size() + 2 + simdjson::SIMDJSON_PADDING);
        buffer += '[';
        buffer.append(window);
        buffer += ']';
        const size_t size = buffer.size();
        buffer.resize(size + simdjson::SIMDJSON_PADDING, ' ');
        const size_t doneBefore = done;
        if (!readWriterItems(buffer.data() + 1, buffer.data() + size - 1, buffer.data() + buffer.size(),
                caches, arena, parser, out, done, count)) {
            done = doneBefore;
            od::document doc
                = parser.iterate(simdjson::padded_string_view(buffer.data(), size, buffer.size()));
            for (auto element : doc.get_array()) {
                if (done == count)
                    return false;
                out[done++] = readItem(element.value(), caches, arena);
            }
            const char* location = nullptr;
            if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
                return false;
        }
        // The next window starts after the "," that follows.
        at = windowEnd;
        if (at < to) {
            if (text[at] != ',')
                return false;
            ++at;
        }
    }
    return done == count;
}

// Runs work(k) for every part k, each part in a thread of its own (one part
// in the calling thread).
template <class Work> void forEachPart(size_t parts, const Work& work)
{
    if (parts == 1) {
        work(size_t(0));
        return;
    }
    std::vector<std::thread> pool;
    for (size_t k = 0; k < parts; ++k)
        pool.emplace_back([&work, k] { work(k); });
    for (std::thread& t : pool)
        t.join();
}

std::optional<ItemVector> decodeWriterFormat(std::string_view text)
{
    size_t begin = 0, end = 0;
    if (!writerItemsRange(text, begin, end))
        return std::nullopt;
    // A small file is one part, read in the calling thread.
    const int threads = text.size() < kParallelMinBytes ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    // Parts of about equal size, each starting at an item.
    std::vector<size_t> starts { begin };
    for (int k = 1; k < threads; ++k) {
        const size_t target = begin + (end - begin) * size_t(k) / size_t(threads);
        const size_t split = nextBoundary(text, std::max(target, starts.back()), end);
        if (split == std::string_view::npos || split + 2 >= end)
            break;
        if (split + 2 > starts.back())
            starts.push_back(split + 2); // the "{" after "},"
    }
    const size_t parts = starts.size();
    std::vector<size_t> ends(parts), counts(parts), offsets(parts + 1);
    for (size_t k = 0; k < parts; ++k)
        ends[k] = k + 1 < parts ? starts[k + 1] - 1 : end; // the "," or the "]"
    // Items per part: one more than the boundaries inside it, counted in
    // parallel.
    forEachPart(parts, [&](size_t k) { counts[k] = countBoundaries(text, starts[k], ends[k]) + 1; });
    for (size_t k = 0; k < parts; ++k)
        offsets[k + 1] = offsets[k] + counts[k];

    // The list's memory is new to the process: its first touch (the costly
    // part of filling it) is made by the part's threads, each over its own
    // part of the room, before the items are made in it.
    ItemVector items;
    items.reserve(offsets[parts]);
    auto* room = reinterpret_cast<unsigned char*>(items.data());
    forEachPart(parts, [&](size_t k) {
        unsigned char* from = room + offsets[k] * sizeof(ContentItem);
        const size_t bytes = counts[k] * sizeof(ContentItem);
        // Mapped pages are touched already; otherwise the first write is
        // made here.
        if (!prefaultMemory(from, bytes))
            std::memset(from, 0, bytes);
    });
    items.resize(offsets[parts]);
    std::atomic<bool> failed { false };
    forEachPart(parts, [&](size_t k) {
        try {
            if (!decodePart(text, starts[k], ends[k], items.data() + offsets[k], counts[k]))
                failed = true;
        } catch (...) {
            failed = true;
        }
    });
    if (failed)
        return std::nullopt;
    return items;
}

ItemVector decodePadded(const simdjson::padded_string_view& json)
{
    if (std::optional<ItemVector> items = decodeWriterFormat(std::string_view(json.data(), json.size())))
        return std::move(*items);
    const std::string_view text(json.data(), json.size());
    if (const std::optional<QString> refused = jsonStructureError(text))
        throw StorageError(QStringLiteral("Channel cache does not decode: ") + *refused);
    od::parser parser;
    ItemVector items;
    if (json.size() > (1u << 20))
        reserveItems(items, estimateItemCount(text));
    try {
        od::document doc = parser.iterate(json);
        const od::json_type top = doc.type();
        if (top == od::json_type::array) {
            readItems(doc.get_array(), items);
        } else if (top == od::json_type::object) {
            std::string storage;
            for (auto result : doc.get_object()) {
                od::field field = std::move(result);
                if (fieldKey(field, storage) != "items")
                    continue;
                items.clear();
                od::value v = field.value();
                if (v.type() == od::json_type::array)
                    readItems(v.get_array(), items);
            }
        } else {
            // A lone scalar holds no list; it must still be valid JSON.
            if (!parseJson(text))
                failDecode("not valid JSON");
            return {};
        }
        const char* location = nullptr;
        if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
            failDecode("trailing content");
    } catch (const simdjson::simdjson_error& e) {
        failDecode(e.what());
    }
    return items;
}

} // namespace

namespace {

// ---- writing ----------------------------------------------------------------
// A save encodes its items in chunks of kChunkItems items of a file; the
// chunks are encoded by several threads at once into a small ring of
// buffers (reused from chunk to chunk, so their memory is the process's own
// after the first round) and written by the calling thread in file order, one
// write per chunk. Memory holds at most the ring's texts besides the item
// list.

// Items [from, to) of the list, of which those in the file's part are the
// chunk's; first: the file's first chunk (the others begin with ",").
struct ChunkTask {
    int file;
    size_t from;
    size_t to;
    bool first;
};

// The chunks of each file in list order, the first file's chunks first.
std::vector<ChunkTask> planChunks(const ItemVector& items, const CachePart* parts, int files)
{
    std::vector<ChunkTask> perFile[2];
    size_t inChunk[2] = { 0, 0 };
    size_t start[2] = { 0, 0 };
    static const QString kLive = QStringLiteral("live");
    for (size_t i = 0; i < items.size(); ++i) {
        const QString& type = items[i].type;
        // Types are shared texts: the same instance as the last live item's
        // needs no comparison.
        const bool live = type == kLive;
        for (int f = 0; f < files; ++f) {
            const CachePart part = parts[f];
            if (part == CachePart::Live ? !live : part == CachePart::Rest ? live : false)
                continue;
            if (++inChunk[f] == size_t(channel_cache::kChunkItems)) {
                perFile[f].push_back(ChunkTask { f, start[f], i + 1, perFile[f].empty() });
                start[f] = i + 1;
                inChunk[f] = 0;
            }
        }
    }
    std::vector<ChunkTask> tasks;
    for (int f = 0; f < files; ++f) {
        if (inChunk[f])
            perFile[f].push_back(ChunkTask { f, start[f], items.size(), perFile[f].empty() });
        tasks.insert(tasks.end(), perFile[f].begin(), perFile[f].end());
    }
    return tasks;
}

void encodeChunk(std::string& out, const ItemVector& items, const ChunkTask& task, CachePart part)
{
    // The items are written through a cursor into the whole of out (its
    // room reused from chunk to chunk), which is cut to what was written at
    // the end: no append per member.
    out.resize(out.capacity());
    size_t used = 0;
    bool first = task.first;
    for (size_t i = task.from; i < task.to; ++i) {
        const ContentItem& item = items[i];
        if (!inPart(item, part))
            continue;
        const auto room = [&](size_t need) {
            if (out.size() - used < need)
                out.resize(std::max(out.size() * 2, used + need));
            return out.data() + used;
        };
        if (item.extraData) {
            // Its extra data through the JSON library, then copied in place.
            thread_local std::string one;
            one.clear();
            if (!first)
                one += ',';
            appendContentItemJson(one, item);
            std::memcpy(room(one.size()), one.data(), one.size());
            used += one.size();
            if (one.capacity() > (size_t(1) << 20))
                one = std::string();
        } else {
            char* o = room(1 + contentItemJsonBound(item));
            if (!first)
                *o++ = ',';
            used = size_t(writeContentItemJson(o, item) - out.data());
        }
        first = false;
    }
    out.resize(used);
}

// The chunks of a save and the ring of buffers they are encoded into,
// shared by the writer and the encoders (tasks of the global pool, which
// may start late or not at all: the writer then encodes the chunk it waits
// for itself). A task that starts after the save ended finds it stopped and
// touches nothing else.
struct EncodeRing {
    const ItemVector* items = nullptr;
    CachePart parts[2] = { CachePart::All, CachePart::All };
    std::vector<ChunkTask> tasks;
    std::vector<std::string> buffers;
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    std::vector<char> encoded; // per chunk: 0 not yet, 1 encoded, 2 failed
    bool fileFailed[2] = { false, false }; // its chunks need not be encoded
    size_t next = 0; // the first chunk no one has taken
    size_t written = 0; // chunks the writer is done with
    int active = 0; // encoders inside a chunk
    bool stop = false;

    // Encodes chunk j into its slot (with the lock released); true when it
    // went well or its file failed already.
    bool encode(size_t j, bool skip)
    {
        if (skip)
            return true;
        std::string& slot = buffers[j % buffers.size()];
        try {
            if (slot.capacity() == 0) {
                slot.reserve(size_t(channel_cache::kChunkItems) * 320);
                prefaultMemory(slot.data(), slot.capacity());
            }
            const ChunkTask& task = tasks[j];
            encodeChunk(slot, *items, task, parts[task.file]);
            return true;
        } catch (...) {
            return false;
        }
    }

    // An encoder: takes the chunks in order, each once its slot is free.
    static void run(const std::shared_ptr<EncodeRing>& ring)
    {
        EncodeRing& r = *ring;
        std::unique_lock lock(r.mutex);
        for (;;) {
            const size_t j = r.next;
            if (r.stop || j >= r.tasks.size())
                return;
            r.changed.wait(lock, [&] { return r.stop || r.next != j || j < r.written + r.buffers.size(); });
            if (r.stop || j >= r.tasks.size())
                return;
            if (r.next != j)
                continue;
            r.next = j + 1;
            ++r.active;
            const bool skip = r.fileFailed[r.tasks[j].file];
            lock.unlock();
            const bool ok = r.encode(j, skip);
            lock.lock();
            r.encoded[j] = ok ? 1 : 2;
            --r.active;
            r.changed.notify_all();
        }
    }
};

// Writes files (one or two) of items: every temporary is filled, then they
// replace their files in order, each only when the ones before it were
// replaced. A file whose temporary fails is abandoned (the ones before it
// are still replaced); the first error is returned.
QString writeFiles(
    const QString* paths, const CachePart* parts, int files, const ItemVector& items, qint64 ts)
{
    std::unique_ptr<TmpWriter> writers[2];
    QString errors[2];
    for (int f = 0; f < files; ++f) {
        writers[f] = std::make_unique<TmpWriter>(paths[f]);
        errors[f] = writers[f]->open(ts);
    }
    auto ring = std::make_shared<EncodeRing>();
    EncodeRing& r = *ring;
    r.items = &items;
    for (int f = 0; f < files; ++f) {
        r.parts[f] = parts[f];
        r.fileFailed[f] = !errors[f].isEmpty();
    }
    r.tasks = planChunks(items, parts, files);
    r.encoded.assign(r.tasks.size(), 0);

    // Chunk j goes to slot j % ring once the writer has written chunk
    // j - ring.
    const int threads
        = int(std::min<size_t>(r.tasks.size(), size_t(std::clamp(QThread::idealThreadCount(), 1, 4))));
    r.buffers.resize(std::min(size_t(std::max(threads, 1)) * 2, std::max<size_t>(r.tasks.size(), 1)));
    for (int t = 0; t < threads; ++t)
        QThreadPool::globalInstance()->start([ring] { EncodeRing::run(ring); });
    for (size_t j = 0; j < r.tasks.size(); ++j) {
        const ChunkTask& task = r.tasks[j];
        {
            std::unique_lock lock(r.mutex);
            // The writer is done with every chunk before j, so the slot of
            // a chunk no encoder took yet is free.
            r.changed.wait(lock, [&] { return r.encoded[j] != 0 || r.next == j; });
            if (r.encoded[j] == 0) {
                r.next = j + 1;
                const bool skip = r.fileFailed[task.file];
                lock.unlock();
                const bool ok = r.encode(j, skip);
                lock.lock();
                r.encoded[j] = ok ? 1 : 2;
                r.changed.notify_all();
            }
        }
        QString& error = errors[task.file];
        if (error.isEmpty() && r.encoded[j] == 2)
            error = QStringLiteral("Unable to write %1").arg(QFileInfo(paths[task.file]).fileName());
        if (error.isEmpty()) {
            const std::string& text = r.buffers[j % r.buffers.size()];
            error = writers[task.file]->write(text.data(), qint64(text.size()));
            if (error.isEmpty())
                error = writers[task.file]->flushAndStartSync();
        }
        std::lock_guard lock(r.mutex);
        r.written = j + 1;
        r.fileFailed[task.file] = !error.isEmpty();
        // The first file failed: nothing will be replaced, the rest need
        // not be encoded.
        r.stop = !errors[0].isEmpty();
        r.changed.notify_all();
        if (r.stop)
            break;
    }
    {
        // No encoder is inside a chunk once this returns; later ones stop.
        std::unique_lock lock(r.mutex);
        r.stop = true;
        r.changed.notify_all();
        r.changed.wait(lock, [&] { return r.active == 0; });
    }

    for (int f = 0; f < files; ++f)
        if (errors[f].isEmpty())
            errors[f] = writers[f]->write("]}", 2);
    for (int f = 0; f < files; ++f) {
        QString error = errors[f];
        if (error.isEmpty())
            error = writers[f]->commit();
        if (!error.isEmpty()) {
            for (int g = f; g < files; ++g)
                writers[g]->abandon();
            return error;
        }
    }
    return {};
}

} // namespace

QString writeChannelCacheFile(const QString& path, const ItemVector& items, CachePart part, qint64 ts)
{
    return writeFiles(&path, &part, 1, items, ts);
}

QString writeChannelCacheFiles(
    const QString& livePath, const QString& restPath, const ItemVector& items, qint64 ts)
{
    const QString paths[2] = { livePath, restPath };
    const CachePart parts[2] = { CachePart::Live, CachePart::Rest };
    return writeFiles(paths, parts, 2, items, ts);
}

QString writeChannelCacheFileFromTexts(const QString& path, const QList<QByteArray>& itemTexts, qint64 ts)
{
    TmpWriter writer(path);
    QString error = writer.open(ts);
    if (error.isEmpty()) {
        const QByteArray joined = itemTexts.isEmpty() ? QByteArray() : itemTexts.join(',');
        error = writer.write(joined.constData(), joined.size());
    }
    if (error.isEmpty())
        error = writer.write("]}", 2);
    if (!error.isEmpty()) {
        writer.abandon();
        return error;
    }
    return writer.commit();
}

ItemVector decodeChannelCacheBytes(const QByteArray& bytes)
{
    simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    return decodePadded(padded);
}

ItemVector decodeChannelCacheFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Channel cache file missing: ") + QFileInfo(path).fileName());
    const qint64 size = file.size();
    // A big file is read through a mapping of it: its pages come from the
    // file cache instead of a fresh copy. The parser reads up to
    // SIMDJSON_PADDING bytes past the end, which must lie in the mapping's
    // last page (the system fills the rest of that page with zeros).
    // Pages are 4 KiB or a multiple of it, so this is a lower bound of the
    // room left in the last one.
    constexpr qint64 page = 4096;
    const qint64 slack = (page - size % page) % page;
    if (size >= (qint64(1) << 20) && slack >= qint64(simdjson::SIMDJSON_PADDING)) {
        if (uchar* mapped = file.map(0, size)) {
            struct Unmap {
                QFile& f;
                uchar* p;
                ~Unmap() { f.unmap(p); }
            } unmap { file, mapped };
            return decodePadded(simdjson::padded_string_view(
                reinterpret_cast<const char*>(mapped), size_t(size), size_t(size + slack)));
        }
    }
    simdjson::padded_string padded { size_t(size) };
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(padded.data() + done, size - done);
        if (n <= 0)
            throw StorageError(QStringLiteral("Unable to read ") + QFileInfo(path).fileName());
        done += n;
    }
    return decodePadded(padded);
}

} // namespace vexo
