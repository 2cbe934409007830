// Any bytes as a panel answer, through every reader of one: the live, film
// and series list readers, the category list readers, the account record,
// and the film and episode link readers. No crash, no sanitizer report, no
// hang, and:
//   - a refused list has a reason and no items; an accepted one that the
//     tree reader reads is a JSON list of as many rows as it has items, every item of the list's
//     type with a link (streams), a category and the panel credentials
//     (series);
//   - a JSON list of objects without duplicate keys, whose names and titles
//     are text, numbers, booleans or null, is accepted by both list readers
//     (but for exponents of more than 18 digits, which simdjson refuses);
//   - the account read from the answer is stored and read back the same;
//   - the link parts found have an extension and an id, and a direct
//     source is an http(s) link.
#include "catalogue/classify/category_naming.h"
#include "catalogue/xtream/xtream_links.h"
#include "catalogue/xtream/xtream_rows.h"
#include "core/models/json_text.h"
#include "core/models/xtream_account.h"

#include <QByteArray>
#include <QSet>
#include <QTimeZone>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace vexo;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_xtream: %s\n", what);
    std::abort();
}

RowContext context(const char* type)
{
    RowContext ctx { QString::fromLatin1(type), QStringLiteral("http://panel.example:8080"),
        QStringLiteral("user"), QStringLiteral("pa ss"), {} };
    ctx.names.insert(QStringLiteral("1"), QStringLiteral("News"));
    ctx.names.insert(QStringLiteral("2"), QStringLiteral("FR| Sport"));
    return ctx;
}

// Whether any object of the text repeats a key (the tree keeps one of the
// values, the list readers see both).
struct DuplicateKeys : nlohmann::json_sax<OrderedJson> {
    std::vector<QSet<std::string>> open;
    bool found = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override
    {
        open.emplace_back();
        return true;
    }
    bool key(string_t& k) override
    {
        if (open.back().contains(k))
            found = true;
        open.back().insert(k);
        return true;
    }
    bool end_object() override
    {
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }
};

bool hasDuplicateKeys(std::string_view text)
{
    DuplicateKeys sax;
    (void)OrderedJson::sax_parse(text.begin(), text.end(), &sax);
    return sax.found;
}

// Whether a number has an exponent of more than 18 digits ("0e0000...1"):
// simdjson refuses those, the tree reader takes them.
bool hasLongExponent(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'e' && text[i] != 'E')
            continue;
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        size_t digits = 0;
        while (j + digits < text.size() && text[j + digits] >= '0' && text[j + digits] <= '9')
            ++digits;
        if (digits > 18)
            return true;
    }
    return false;
}

// A list both list readers must accept: rows that are objects whose name
// and title are not objects or lists.
bool acceptableList(const OrderedJson& json)
{
    if (!json.is_array())
        return false;
    for (const OrderedJson& row : json) {
        if (!row.is_object())
            return false;
        for (const char* key : { "name", "title" }) {
            const auto it = row.find(key);
            if (it != row.end() && (it->is_object() || it->is_array()))
                return false;
        }
    }
    return true;
}

void checkRows(const RowsResult& r, const std::optional<OrderedJson>& tree, const QString& type)
{
    if (!r.ok) {
        if (!r.items.empty() || r.error.isEmpty())
            fail("a refused list has items or no reason");
        return;
    }
    // (The list readers skip the values of keys they do not read, so a
    // number beyond the range of a double there passes them, not the tree.)
    if (r.rawCount != qsizetype(r.items.size())
        || (tree && (!tree->is_array() || tree->size() != r.items.size())))
        fail("an accepted list is not a JSON list of as many rows");
    for (const ContentItem& item : r.items) {
        if (item.type != type || item.category.isEmpty() || !item.categoryId)
            fail("an item without its type or category");
        if (type == QLatin1String("series")) {
            if (!item.extraData || !item.extraData->contains("_server"))
                fail("a series without the panel credentials");
        } else if (item.streamUrl.isEmpty()) {
            fail("a stream without a link");
        }
    }
}

void checkAccount(const OrderedJson& userInfo)
{
    const XtreamAccountInfo info = xtreamAccountFromPanel(userInfo);
    const std::optional<XtreamAccountInfo> back = xtreamAccountFromStoredJson(xtreamAccountToJson(info));
    if (!back || back->status != info.status || back->maxConnections != info.maxConnections
        || back->activeConnections != info.activeConnections || back->isTrial != info.isTrial
        || back->username != info.username || back->expiresAt.has_value() != info.expiresAt.has_value()
        || (info.expiresAt && back->expiresAt->toMSecsSinceEpoch() != info.expiresAt->toMSecsSinceEpoch()))
        fail("the stored account reads back otherwise");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, QTimeZone::utc());
    (void)usable(info, now);
    (void)isExpiringSoon(info, now);
    (void)expiryDateText(info);
    (void)toDebugText(info, now);
}

void checkLinks(const OrderedJson& answer)
{
    for (const std::optional<LinkParts>& parts : {
             movieLinkPartsFromVodInfo(answer, QStringLiteral("7")),
             findEpisodeInSeriesInfo(answer, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")),
             findEpisodeInSeriesInfo(answer, QStringLiteral("x"), QStringLiteral("2"), std::nullopt),
         }) {
        if (parts && (parts->extension.isEmpty() || parts->id.isEmpty()))
            fail("link parts without an extension or an id");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const RowContext live = context("live");
    static const RowContext movie = context("movie");
    static const RowContext series = context("series");
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string_view text(body.constData(), size);

    const std::optional<OrderedJson> tree = parseJson(text);
    const RowsResult liveRows = parseStreamRows(body, live);
    const RowsResult movieRows = parseStreamRows(body, movie);
    const RowsResult seriesRows = parseSeriesRows(body, series);
    checkRows(liveRows, tree, QStringLiteral("live"));
    checkRows(movieRows, tree, QStringLiteral("movie"));
    checkRows(seriesRows, tree, QStringLiteral("series"));
    if (tree && acceptableList(*tree) && !hasDuplicateKeys(text) && !hasLongExponent(text)
        && (!liveRows.ok || !movieRows.ok || !seriesRows.ok))
        fail("a list of rows was refused");
    if (!tree)
        return 0;

    (void)liveCategoriesFromRows(*tree);
    (void)xtreamCategoryNameMap(*tree);
    if (tree->is_array()) {
        for (const OrderedJson& row : *tree) {
            const std::optional<QString> direct = directSourceUrl(row);
            if (direct && !direct->startsWith(QLatin1String("http"), Qt::CaseInsensitive))
                fail("a direct source that is not an http link");
        }
    }
    if (tree->is_object()) {
        const auto userInfo = tree->find("user_info");
        checkAccount(userInfo != tree->end() ? *userInfo : *tree);
    }
    checkLinks(*tree);
    return 0;
}
