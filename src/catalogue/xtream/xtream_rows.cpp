/*
 * Turns the raw bodies of a panel's list answers into content items, and holds small readers for
 * answers parsed as a JSON tree. The two row parsers work alike: pad the body, refuse bad
 * structure, walk the array once with simdjson's on-demand reader into PanelRow values, normalize
 * the categories of the whole list, then convert each row to a ContentItem. A parse is all or
 * nothing: items are filled and ok is set only after the last row and the end of the document have
 * been checked, and an earlier problem returns with just an error text. No state is kept between
 * calls.
 */
#include "catalogue/xtream/xtream_rows.h"

#include "catalogue/xtream/xtream_urls.h"
#include "core/base/log.h"
#include "core/models/json_text.h"

#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <simdjson.h>
#include <string>

namespace vexo {

namespace od = simdjson::ondemand;

namespace {

// Only the first rows of a list are written to the debug log, as read from the panel and before
// their categories are normalized.
constexpr int kStreamSamples = 10;
constexpr int kSeriesSamples = 5;
// Bytes of a typical row, to size the row list once instead of growing it.
constexpr size_t kTypicalStreamRowBytes = 300;
constexpr size_t kTypicalSeriesRowBytes = 800;

// A first guess for reserve(), not a limit on the rows: a body of 300,000 bytes at 300 bytes a row
// gives 1,016. The 16 covers tiny bodies, and the cap keeps a huge body from reserving memory for
// more than two million rows up front.
size_t estimatedRows(size_t bodyBytes, size_t rowBytes)
{
    return std::min<size_t>(bodyBytes / rowBytes + 16, 2'000'000);
}

// A JSON value read as text: strings as they are, numbers and booleans as
// their text (panels send either), null as absent; objects and arrays are
// not text.
struct ScalarText {
    // Absent and NotText are kept apart because a null name falls back to a default, while a name
    // that is an object or array fails the whole list.
    enum Kind { Absent, Text, NotText } kind = Absent;
    QString text;
};

// simdjson's raw token of a number can include the white space that follows it, which must go
// before the integer test and from_chars look at the text.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// A number as text: integers as their digits (exact at any length), other
// numbers in jsonNumberText form. A number beyond the range of a double, or
// one that is not a number at all, throws as the parser does.
QString numberText(od::value v)
{
    const std::string_view raw = trimmed(v.raw_json_token());
    // Integers skip the double on purpose: 9007199254740993 would come back as 9007199254740992,
    // which is another id.
    if (isJsonIntegerToken(raw))
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return jsonNumberText(double(v.get_double()));
}

// The text is copied into a QString here because the view from get_string() points into the
// parser's own buffer and must not outlive the parser. Objects and arrays are left unread; the
// field loop of the caller skips over them.
ScalarText scalarText(od::value v)
{
    switch (v.type()) {
    case od::json_type::string: {
        std::string_view s = v.get_string();
        return { ScalarText::Text, QString::fromUtf8(s.data(), qsizetype(s.size())) };
    }
    case od::json_type::number:
        return { ScalarText::Text, numberText(v) };
    case od::json_type::boolean:
        return { ScalarText::Text, v.get_bool() ? QStringLiteral("true") : QStringLiteral("false") };
    case od::json_type::null:
        (void)v.is_null();
        return { ScalarText::Absent, {} };
    default:
        return { ScalarText::NotText, {} };
    }
}

// Null, objects and arrays all become "no value", so an odd icon, id or category costs the row
// that one field and does not fail the list.
std::optional<QString> optionalText(od::value v)
{
    ScalarText t = scalarText(v);
    if (t.kind == ScalarText::Text)
        return std::move(t.text);
    return std::nullopt;
}

// Scalars of a series row as JSON, for its extra data. Nested lists and
// objects (backdrops, genres lists) are not kept by the compacting copy and
// are left out.
bool scalarJson(od::value v, OrderedJson& out)
{
    switch (v.type()) {
    case od::json_type::string: {
        std::string_view s = v.get_string();
        out = std::string(s);
        return true;
    }
    case od::json_type::number: {
        std::string_view raw = trimmed(v.raw_json_token());
        if (isJsonIntegerToken(raw)) {
            long long i = 0;
            // Signed is tried first, then unsigned, then double. 9223372036854775808 is one too
            // large for the signed type and is kept as unsigned; 18446744073709551616 fits neither
            // and becomes a double. A negative number below the signed range also ends as a
            // double, since the unsigned parse does not accept a minus sign.
            if (std::from_chars(raw.data(), raw.data() + raw.size(), i).ec == std::errc()) {
                out = static_cast<std::int64_t>(i);
                return true;
            }
            unsigned long long u = 0;
            if (std::from_chars(raw.data(), raw.data() + raw.size(), u).ec == std::errc()) {
                out = static_cast<std::uint64_t>(u);
                return true;
            }
        }
        // Integers beyond 64 bits and fractions; a number beyond the range
        // of a double throws.
        out = double(v.get_double());
        return true;
    }
    case od::json_type::boolean:
        out = bool(v.get_bool());
        return true;
    case od::json_type::null:
        (void)v.is_null();
        out = nullptr;
        return true;
    default:
        // The output is left untouched here, so the caller must drop the member when it gets
        // false.
        return false;
    }
}

// The body with simdjson's padding appended (no copy when the array has room),
// without a UTF-8 byte-order mark at its start: some panels send one, and
// their other answers (read by the JSON tree reader) are taken with it.
struct PaddedBody {
    // The view points into the caller's array, which must outlive this object and must not be
    // changed after it is built.
    explicit PaddedBody(QByteArray& body)
    {
        const size_t mark = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        // Taken before the padding is appended, so it counts only the JSON text. A body of 103
        // bytes that starts with the mark has length 100, and the view's capacity is 100 plus the
        // padding.
        length = size_t(body.size()) - mark;
        body.append(QByteArray(simdjson::SIMDJSON_PADDING, '\0'));
        // Must come after append(), which may move the bytes to a new block.
        view = simdjson::padded_string_view(body.constData() + mark, length, size_t(body.size()) - mark);
    }
    size_t length = 0;
    simdjson::padded_string_view view;
};

// The on-demand reader looks at the text only as far as it is asked to, so leftover content after
// the closing bracket would go unnoticed. At the true end current_location() reports
// OUT_OF_BOUNDS; anything else is thrown as a parse error and reaches the same catch block as the
// others.
void checkEnd(od::document& doc)
{
    const char* location = nullptr;
    if (doc.current_location().get(location) != simdjson::OUT_OF_BOUNDS)
        throw simdjson::simdjson_error(simdjson::TAPE_ERROR);
}

// The reason a body is refused before simdjson reads it, as a row error.
std::optional<QString> refusedBody(const PaddedBody& padded)
{
    const std::optional<QString> refused
        = jsonStructureError(std::string_view(padded.view.data(), padded.length));
    if (!refused)
        return std::nullopt;
    return QStringLiteral("not valid JSON (%1)").arg(*refused);
}

QString errorOf(const simdjson::simdjson_error& e)
{
    return QStringLiteral("not valid JSON (%1)").arg(QString::fromUtf8(e.what()));
}

// Empties the row it is given. The extra data is not carried over, so a caller that needs it must
// take it out of the row first.
ContentItem itemOf(PanelRow&& row)
{
    ContentItem item;
    item.id = std::move(row.id);
    item.name = std::move(row.name);
    item.streamUrl = std::move(row.url);
    item.logoUrl = std::move(row.logo);
    item.category = row.categoryName.value_or(QString());
    item.categoryId = std::move(row.categoryId);
    item.type = std::move(row.type);
    return item;
}

QString sampleLine(const char* tag, int index, const PanelRow& row)
{
    // The row's link is not part of the line, because it can contain the user name and password.
    // The three texts are filled in by a single arg() call, so a "%5" inside a channel name stays
    // as it is instead of being taken for a place marker.
    return QStringLiteral("[XTREAM API] %1 sample[%2]: name=%3 categoryId=%4 categoryName=%5")
        .arg(QLatin1String(tag))
        .arg(index)
        .arg(row.name, row.categoryId.value_or(QStringLiteral("?")),
            row.categoryName.value_or(QStringLiteral("?")));
}

} // namespace

// Accepts only an absolute http or https address with a host, and returns it trimmed but otherwise
// as the panel wrote it. Empty text, a bare path or another scheme such as rtmp gives nothing, and
// parseStreamRows then builds the panel's own link.
std::optional<QString> usableDirectSource(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return t;
}

// The same question for a row already parsed into a JSON tree. Values that are not strings are
// refused at once; in parseStreamRows a number is read as text first but fails the address test,
// so both agree.
std::optional<QString> directSourceUrl(const OrderedJson& row)
{
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find("direct_source");
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return usableDirectSource(toQString(it->get<std::string>()));
}

// The body is taken by value because the padding is appended to it. The context supplies the
// account for the links, the content type and the known category names.
RowsResult parseStreamRows(QByteArray body, const RowContext& ctx)
{
    RowsResult result;
    PaddedBody padded(body);
    // Every type other than "movie" gets the live path. The prefix is the same for the whole list
    // and is built once; with id 42 and no extension, "42.ts" is appended to it.
    const bool movie = ctx.type == QLatin1String("movie");
    const QString linkPrefix = ctx.base + (movie ? QLatin1String("/movie/") : QLatin1String("/live/"))
        + encodeUrlPart(ctx.username) + QLatin1Char('/') + encodeUrlPart(ctx.password) + QLatin1Char('/');
    const QString defaultExtension = QStringLiteral("ts");
    const QString unknownName = QStringLiteral("Unknown");
    const QString type = ctx.type;
    std::vector<PanelRow> rows;
    // Has to run before the parser reads anything; a refused body ends here with no rows.
    if (std::optional<QString> refused = refusedBody(padded)) {
        result.error = std::move(*refused);
        return result;
    }
    rows.reserve(estimatedRows(padded.length, kTypicalStreamRowBytes));
    try {
        od::parser parser;
        od::document doc = parser.iterate(padded.view);
        if (doc.type() != od::json_type::array) {
            result.error = QStringLiteral("the answer is not a list");
            return result;
        }
        for (auto element : doc.get_array()) {
            od::value value = element.value();
            if (value.type() != od::json_type::object) {
                // Earlier rows have all been stored by now, so rows.size() is the zero-based
                // position of the bad one: the third row is reported as row 2.
                result.error = QStringLiteral("row %1 is not an object").arg(rows.size());
                return result;
            }
            // Declared inside the loop so that no value carries over from the row before. When a
            // key appears twice in a row, the later value replaces the earlier one, even if it is
            // null.
            std::optional<QString> streamId, num, name, logo, categoryId, categoryName, extension, direct;
            for (auto f : value.get_object()) {
                // Taking the field out of simdjson's result throws if the text is broken at this
                // point, and the catch below turns that into the error text.
                od::field field = std::move(f);
                const std::string_view key = field.unescaped_key();
                od::value v = field.value();
                if (key == "name") {
                    ScalarText t = scalarText(v);
                    if (t.kind == ScalarText::NotText) {
                        result.error = QStringLiteral("row %1 has a name that is not text").arg(rows.size());
                        return result;
                    }
                    name = t.kind == ScalarText::Text ? std::optional<QString>(std::move(t.text))
                                                      : std::nullopt;
                } else if (key == "stream_id") {
                    streamId = optionalText(v);
                } else if (key == "num") {
                    num = optionalText(v);
                } else if (key == "stream_icon") {
                    logo = optionalText(v);
                } else if (key == "category_id") {
                    categoryId = optionalText(v);
                } else if (key == "category_name") {
                    categoryName = optionalText(v);
                } else if (key == "container_extension") {
                    extension = optionalText(v);
                } else if (key == "direct_source") {
                    direct = optionalText(v);
                }
            }
            PanelRow row;
            // The panel's running number stands in for a missing stream id: a row with only "num":
            // 7 gets the id 7, and one with neither gets 0.
            row.id = streamId ? *streamId : num ? *num : QStringLiteral("0");
            // An empty extension counts as missing, since the link would otherwise end in a bare
            // dot.
            const QString& ext = extension && !extension->isEmpty() ? *extension : defaultExtension;
            std::optional<QString> directLink = direct ? usableDirectSource(*direct) : std::nullopt;
            row.url = directLink ? *directLink : linkPrefix + row.id + QLatin1Char('.') + ext;
            row.name = name ? std::move(*name) : unknownName;
            row.logo = std::move(logo);
            row.categoryId = std::move(categoryId);
            row.categoryName = std::move(categoryName);
            row.type = type;
            if (rows.size() < size_t(kStreamSamples))
                debugLog(sampleLine("_fetchStreams", int(rows.size()), row));
            rows.push_back(std::move(row));
        }
        // Needed before the rows are used, as the loop above stops at the end of the array.
        checkEnd(doc);
    } catch (const simdjson::simdjson_error& e) {
        result.error = errorOf(e);
        return result;
    }
    // Counted before the rows are handed to normalizeRowCategories, so it is the number of rows
    // the panel sent.
    result.rawCount = qsizetype(rows.size());
    debugLog(QStringLiteral("[XTREAM API] _fetchStreams raw count: %1").arg(result.rawCount));
    rows = normalizeRowCategories(ctx.type, &ctx.names, std::move(rows));
    result.items.reserve(rows.size());
    for (PanelRow& row : rows)
        result.items.push_back(itemOf(std::move(row)));
    result.ok = true;
    return result;
}

// Follows the same steps as parseStreamRows, but sets no play link. Each row instead collects a
// JSON object of selected scalar members plus the server and login, which is compacted once the
// categories are settled.
RowsResult parseSeriesRows(QByteArray body, const RowContext& ctx)
{
    RowsResult result;
    PaddedBody padded(body);
    const QString unknownName = QStringLiteral("Unknown");
    const QString type = QStringLiteral("series");
    // Converted once for the whole list, because the JSON tree stores std::string and every row
    // gets these three values.
    const std::string server = toStdString(ctx.base);
    const std::string username = toStdString(ctx.username);
    const std::string password = toStdString(ctx.password);
    std::vector<PanelRow> rows;
    if (std::optional<QString> refused = refusedBody(padded)) {
        result.error = std::move(*refused);
        return result;
    }
    rows.reserve(estimatedRows(padded.length, kTypicalSeriesRowBytes));
    try {
        od::parser parser;
        od::document doc = parser.iterate(padded.view);
        if (doc.type() != od::json_type::array) {
            result.error = QStringLiteral("the answer is not a list");
            return result;
        }
        for (auto element : doc.get_array()) {
            od::value value = element.value();
            if (value.type() != od::json_type::object) {
                result.error = QStringLiteral("row %1 is not an object").arg(rows.size());
                return result;
            }
            std::optional<QString> seriesId, name, title, cover, coverBig, categoryId, categoryName;
            OrderedJson extra = OrderedJson::object();
            for (auto f : value.get_object()) {
                od::field field = std::move(f);
                const std::string_view keyView = field.unescaped_key();
                const std::string key(keyView);
                od::value v = field.value();
                if (key == "name" || key == "title") {
                    ScalarText t = scalarText(v);
                    if (t.kind == ScalarText::NotText) {
                        result.error = QStringLiteral("row %1 has a %2 that is not text")
                                           .arg(rows.size())
                                           .arg(QString::fromStdString(key));
                        return result;
                    }
                    if (t.kind == ScalarText::Text) {
                        // Kept as text even when the panel sent a number, so a series named 24 is
                        // stored as "24". Other members keep their JSON type.
                        extra[key] = toStdString(t.text);
                        (key == "name" ? name : title) = std::move(t.text);
                    } else {
                        extra[key] = nullptr;
                    }
                    continue;
                }
                OrderedJson j;
                // Objects and arrays are dropped here, so a series_id or cover of that kind counts
                // as missing.
                if (!scalarJson(v, j))
                    continue;
                // These members serve twice: as text for the row, and possibly as extra data. The
                // text has to be made here, before the value is moved into the extra object below.
                if (key == "series_id" || key == "cover" || key == "cover_big" || key == "category_id"
                    || key == "category_name") {
                    std::optional<QString> text;
                    if (!j.is_null())
                        text = jsonValueText(j);
                    if (key == "series_id")
                        seriesId = text;
                    else if (key == "cover")
                        cover = text;
                    else if (key == "cover_big")
                        coverBig = text;
                    else if (key == "category_id")
                        categoryId = text;
                    else
                        categoryName = text;
                }
                // Only what the compacting copy below reads: each member
                // added is looked up among those before it, so a row of
                // tens of thousands of other keys took seconds.
                if (compactExtraDataReads(key))
                    extra[key] = std::move(j);
            }
            // Written after the row's own members, so a member of the same name sent by the panel
            // cannot replace the client's values.
            extra["_server"] = server;
            extra["_username"] = username;
            extra["_password"] = password;
            PanelRow row;
            row.id = seriesId ? *seriesId : QStringLiteral("0");
            // "name" wins over "title" whatever their order in the row; the title is used only
            // when no name with text was found.
            row.name = name ? std::move(*name) : title ? std::move(*title) : unknownName;
            // The large cover is used only when "cover" is missing, null or not a scalar.
            row.logo = cover ? cover : coverBig;
            row.categoryId = std::move(categoryId);
            row.categoryName = std::move(categoryName);
            row.type = type;
            row.extra = std::make_shared<const OrderedJson>(std::move(extra));
            if (rows.size() < size_t(kSeriesSamples))
                debugLog(sampleLine("_fetchSeries", int(rows.size()), row));
            rows.push_back(std::move(row));
        }
        checkEnd(doc);
    } catch (const simdjson::simdjson_error& e) {
        result.error = errorOf(e);
        return result;
    }
    result.rawCount = qsizetype(rows.size());
    debugLog(QStringLiteral("[XTREAM API] _fetchSeries raw count: %1").arg(result.rawCount));
    rows = normalizeRowCategories(type, &ctx.names, std::move(rows));
    result.items.reserve(rows.size());
    for (PanelRow& row : rows) {
        // Taken out first because itemOf() consumes the row without passing the extra data on. The
        // compacting step then runs on the finished item, as it needs the item's name and type.
        ExtraData extra = std::move(row.extra);
        ContentItem item = itemOf(std::move(row));
        item.extraData = compactExtraData(extra, item.name, item.type);
        result.items.push_back(std::move(item));
    }
    result.ok = true;
    return result;
}

// Returns nothing both for text that does not parse and for JSON of another kind; an empty list is
// a valid result. The error pointer may be null, so it is tested before the kind error is written.
std::optional<OrderedJson> parseJsonList(const QByteArray& body, QString* error)
{
    std::optional<OrderedJson> json
        = parseJson(std::string_view(body.constData(), size_t(body.size())), error);
    if (json && !json->is_array()) {
        if (error)
            *error = QStringLiteral("the answer is not a list");
        return std::nullopt;
    }
    return json;
}

// The counterpart for answers that must be an object, with the same handling of failures and of a
// null error pointer.
std::optional<OrderedJson> parseJsonObject(const QByteArray& body, QString* error)
{
    std::optional<OrderedJson> json
        = parseJson(std::string_view(body.constData(), size_t(body.size())), error);
    if (json && !json->is_object()) {
        if (error)
            *error = QStringLiteral("the answer is not an object");
        return std::nullopt;
    }
    return json;
}

// Gives one category per row in the panel's order, without merging duplicates. A row that is not
// an object still yields an entry, with id 0 and an empty raw name, so the counts stay equal.
// Input that is not a list gives an empty result.
std::vector<ContentCategory> liveCategoriesFromRows(const OrderedJson& rows)
{
    std::vector<ContentCategory> categories;
    if (!rows.is_array())
        return categories;
    const QString live = QStringLiteral("live");
    for (const OrderedJson& row : rows) {
        QString id = QStringLiteral("0");
        QString rawName;
        if (row.is_object()) {
            const auto idIt = row.find("category_id");
            // A null counts as missing, so the default id stays in place.
            if (idIt != row.end() && !idIt->is_null())
                id = jsonValueText(*idIt);
            const auto nameIt = row.find("category_name");
            if (nameIt != row.end() && !nameIt->is_null())
                rawName = jsonValueText(*nameIt);
        }
        debugLog(QStringLiteral("[XTREAM API] _fetchCategories raw item: id=%1 name=%2").arg(id, rawName));
        // The shown name is chosen by categoryNameForItem from the raw name and id, while the
        // category keeps the id as the panel sent it.
        CategoryNameSources sources;
        sources.rawName = rawName;
        sources.rawId = id;
        categories.push_back(ContentCategory { id, categoryNameForItem(live, sources), live });
    }
    return categories;
}

} // namespace vexo
