#include "core/models/json_text.h"

#include "core/base/prefix_parity.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

std::string dumpJson(const OrderedJson& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void appendJson(std::string& out, const OrderedJson& value)
{
    // What dump() does for a compact text, with out as its output.
    nlohmann::detail::serializer<OrderedJson> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ',
        nlohmann::ordered_json::error_handler_t::replace);
    serializer.dump(value, false, false, 0);
}

QString dumpJsonText(const OrderedJson& value)
{
    return toQString(dumpJson(value));
}

namespace {

#ifdef __SSE2__
// The bits of the bytes of a 64-byte block that equal c (bit i: byte i).
inline uint64_t blockMask(const __m128i (&b)[4], __m128i c)
{
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k)
        m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b[k], c)))) << (16 * k);
    return m;
}

#endif

} // namespace

std::optional<QString> jsonStructureError(std::string_view text, int outerDepth)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = outerDepth;
    bool inString = false;
    const auto opened = [&]() -> std::optional<QString> {
        if (++depth > kMaxJsonDepth)
            return QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth);
        return std::nullopt;
    };
    const auto closed = [&]() -> std::optional<QString> {
        if (--depth < outerDepth)
            return QStringLiteral("a closing bracket with nothing open");
        return std::nullopt;
    };
    const auto nulOutside = [] { return QStringLiteral("a NUL byte outside a string"); };
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nul = _mm_setzero_si128();
    // '{' and '}' are '[' and ']' with bit 0x20 set: with that bit cleared,
    // the four brackets (and no other byte) read as '[' or ']'.
    const __m128i notCase = _mm_set1_epi8(char(~0x20));
    const __m128i open = _mm_set1_epi8('[');
    const __m128i close = _mm_set1_epi8(']');
#endif
    while (p < end) {
#ifdef __SSE2__
        // Blocks of 64 bytes without a backslash, at once: a byte lies in a
        // string when an odd number of quotes come before it (or at it)
        // since the block began, counted from the state at its start; the
        // brackets and NULs outside strings are then taken in order.
        while (end - p >= 64) {
            __m128i b[4];
            for (int k = 0; k < 4; ++k)
                b[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            if (blockMask(b, backslash))
                break;
            const uint64_t quotes = blockMask(b, quote);
            const uint64_t inside = prefixParity(quotes) ^ (inString ? ~uint64_t(0) : 0);
            __m128i folded[4];
            for (int k = 0; k < 4; ++k)
                folded[k] = _mm_and_si128(b[k], notCase);
            const uint64_t opens = blockMask(folded, open);
            const uint64_t closes = blockMask(folded, close);
            const uint64_t nuls = blockMask(b, nul);
            for (uint64_t marks = (opens | closes | nuls) & ~inside & ~quotes; marks; marks &= marks - 1) {
                const uint64_t bit = marks & (~marks + 1);
                std::optional<QString> error;
                if (nuls & bit)
                    return nulOutside();
                error = (opens & bit) ? opened() : closed();
                if (error)
                    return error;
            }
            inString = (inside >> 63) & 1;
            p += 64;
        }
        if (p == end)
            break;
        // Sixteen bytes at a time up to the next byte that matters: in a
        // string a quote or a backslash, outside one a quote, a bracket or
        // a NUL.
        if (end - p >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hits;
            if (inString) {
                hits = _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash));
            } else {
                const __m128i folded = _mm_and_si128(b, notCase);
                hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, nul)),
                    _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
            }
            const int mask = _mm_movemask_epi8(hits);
            if (mask == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(unsigned(mask));
        }
#endif
        const char c = *p++;
        if (inString) {
            // A backslash escapes the byte after it (so the closing quote
            // is the first one after an even run of backslashes).
            if (c == '"')
                inString = false;
            else if (c == '\\' && p < end)
                ++p;
            continue;
        }
        std::optional<QString> error;
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            error = opened();
            break;
        case ']':
        case '}':
            error = closed();
            break;
        case '\0':
            return nulOutside();
        default:
            break;
        }
        if (error)
            return error;
    }
    // An open string at the end: the parser reports it.
    return std::nullopt;
}

namespace {

// Builds the document of a JSON text as the library's own reader does (a
// repeated key keeps its first place and takes the last value), except that
// an object of more than a few members finds a key among them through an
// index: the library looks through all the members before it for every key,
// so one object of tens of thousands of members took seconds.
class TreeBuilder {
public:
    using number_integer_t = OrderedJson::number_integer_t;
    using number_unsigned_t = OrderedJson::number_unsigned_t;
    using number_float_t = OrderedJson::number_float_t;
    using string_t = OrderedJson::string_t;
    using binary_t = OrderedJson::binary_t;

    OrderedJson root;

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(number_integer_t v) { return add(v); }
    bool number_unsigned(number_unsigned_t v) { return add(v); }
    bool number_float(number_float_t v, const string_t&) { return add(v); }
    bool string(string_t& v) { return add(std::move(v)); }
    bool binary(binary_t& v) { return add(std::move(v)); }
    bool start_object(std::size_t)
    {
        m_open.push_back({ place(OrderedJson::object()), {} });
        return true;
    }
    bool key(string_t& key)
    {
        Open& open = m_open.back();
        // (As a list: the map's own operator[] looks a key up.)
        Members& members = open.value->get_ref<OrderedJson::object_t&>();
        if (members.size() < kLinearMembers) {
            for (auto& member : members) {
                if (member.first == key) {
                    m_slot = &member.second;
                    return true;
                }
            }
            if (members.size() + 1 == kLinearMembers) {
                for (size_t i = 0; i < members.size(); ++i)
                    open.index.emplace(members[i].first, i);
                open.index.emplace(key, members.size());
            }
        } else {
            const auto [at, added] = open.index.try_emplace(key, members.size());
            if (!added) {
                m_slot = &members[at->second].second;
                return true;
            }
        }
        members.emplace_back(std::move(key), nullptr);
        m_slot = &members.back().second;
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        m_open.push_back({ place(OrderedJson::array()), {} });
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    using Members = OrderedJson::object_t::Container;
    // Below this many members a key is looked for among them one by one.
    static constexpr size_t kLinearMembers = 32;

    struct Open {
        OrderedJson* value;
        std::unordered_map<std::string, size_t> index; // key -> member, for a big object
    };

    template <typename V> bool add(V&& v)
    {
        place(OrderedJson(std::forward<V>(v)));
        return true;
    }
    // The new value's place: the whole document, the end of the open array,
    // or the member of the open object that the last key named. (Nothing is
    // added to an open array or object while a value inside it is open, so
    // the pointers stay good.)
    OrderedJson* place(OrderedJson&& v)
    {
        if (m_open.empty()) {
            root = std::move(v);
            return &root;
        }
        OrderedJson& top = *m_open.back().value;
        if (top.is_array()) {
            OrderedJson::array_t& items = top.get_ref<OrderedJson::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *m_slot = std::move(v);
        return m_slot;
    }

    std::vector<Open> m_open;
    OrderedJson* m_slot = nullptr;
};

} // namespace

std::optional<OrderedJson> parseJson(std::string_view text, QString* error)
{
    if (std::optional<QString> refused = jsonStructureError(text)) {
        if (error)
            *error = std::move(*refused);
        return std::nullopt;
    }
    TreeBuilder builder;
    if (!OrderedJson::sax_parse(text.begin(), text.end(), &builder)) {
        if (error)
            *error = QStringLiteral("not valid JSON");
        return std::nullopt;
    }
    return std::move(builder.root);
}

std::optional<OrderedJson> parseJson(const QString& text, QString* error)
{
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())), error);
}

std::optional<qint64> jsonInteger(const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::value_t::number_integer:
        return value.get<qint64>();
    case OrderedJson::value_t::number_unsigned: {
        const quint64 u = value.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case OrderedJson::value_t::number_float: {
        // 2^63 is exact as a double; NaN fails both comparisons.
        const double d = value.get<double>();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

bool isJsonIntegerToken(std::string_view token)
{
    if (!token.empty() && token.front() == '-')
        token.remove_prefix(1);
    if (token.empty())
        return false;
    for (char c : token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QString jsonNumberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.007199254740992e15)
        return QString::number(qint64(value));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString jsonValueText(const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::value_t::string:
        return toQString(value.get_ref<const std::string&>());
    case OrderedJson::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case OrderedJson::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case OrderedJson::value_t::number_float:
        return jsonNumberText(value.get<double>());
    case OrderedJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case OrderedJson::value_t::null:
        return QStringLiteral("null");
    default:
        return dumpJsonText(value);
    }
}

std::optional<QString> optionalTextMember(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonTypeError { key };
    return toQString(it->get_ref<const std::string&>());
}

} // namespace vexo
