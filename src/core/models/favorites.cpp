/*
 * Converts favourite folders and items to JSON text and back, and maps content kinds to favourites
 * sections. Writing goes from struct to ordered JSON tree to compact text; reading parses the
 * text, then fills a struct from the tree. The readers give either a complete struct or none:
 * missing and null members get defaults, while a bad "created_at" or "extra_data" drops the entry.
 * The section helpers work on plain key strings and share no state with the codec.
 */
#include "core/models/favorites.h"

namespace vexo {

namespace {

// Thrown by createdAtOf and caught in both readers, which turn it into an empty result, so it
// never leaves this file.
struct BadValue { };

// Converts instead of checking the type: 42 reads as "42" and true as "true". An empty string
// counts as present, so callers' value_or defaults don't replace it.
std::optional<QString> anyText(const OrderedJson& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

qint64 createdAtOf(const OrderedJson& j, qint64 nowMs)
{
    const auto it = j.find("created_at");
    if (it == j.end() || it->is_null())
        return nowMs;
    // True for signed and unsigned integers but not for floats, so 5 passes while 5.0 is refused,
    // although jsonInteger alone would take both.
    if (!it->is_number_integer())
        throw BadValue {};
    const std::optional<qint64> value = jsonInteger(*it);
    // An unsigned value above the qint64 maximum, such as 9223372036854775808, has no result here
    // and fails the entry instead of wrapping negative.
    if (!value)
        throw BadValue {};
    return *value;
}

} // namespace

// The tree keeps insertion order, so the order of these assignments is the key order in the stored
// text.
OrderedJson favoriteFolderToJson(const FavoriteFolder& f)
{
    OrderedJson j = OrderedJson::object();
    j["id"] = toStdString(f.id);
    j["section_type"] = toStdString(f.sectionType);
    j["name"] = toStdString(f.name);
    j["created_at"] = f.createdAt;
    return j;
}

OrderedJson favoriteItemToJson(const FavoriteItem& f)
{
    OrderedJson j = OrderedJson::object();
    j["id"] = toStdString(f.id);
    j["item_id"] = toStdString(f.itemId);
    j["item_type"] = toStdString(f.itemType);
    j["title"] = toStdString(f.title);
    j["stream_url"] = optionalTextJson(f.streamUrl);
    j["logo_url"] = optionalTextJson(f.logoUrl);
    j["category"] = optionalTextJson(f.category);
    j["country_code"] = optionalTextJson(f.countryCode);
    j["folder_id"] = toStdString(f.folderId);
    j["section_type"] = toStdString(f.sectionType);
    j["created_at"] = f.createdAt;
    // A null pointer is written as null and an empty object as {}, so the reader can tell the two
    // apart.
    j["extra_data"] = f.extraData ? *f.extraData : OrderedJson(nullptr);
    return j;
}

QString encodeFavoriteFolder(const FavoriteFolder& folder)
{
    return dumpJsonText(favoriteFolderToJson(folder));
}

QString encodeFavoriteItem(const FavoriteItem& item)
{
    return dumpJsonText(favoriteItemToJson(item));
}

std::optional<FavoriteFolder> favoriteFolderFromJson(const OrderedJson& j, qint64 nowMs)
{
    if (!j.is_object())
        return std::nullopt;
    try {
        FavoriteFolder f;
        f.id = anyText(j, "id").value_or(QString());
        f.sectionType = anyText(j, "section_type").value_or(QStringLiteral("live"));
        f.name = anyText(j, "name").value_or(QStringLiteral("Unnamed"));
        f.createdAt = createdAtOf(j, nowMs);
        return f;
    } catch (const BadValue&) {
        return std::nullopt;
    }
}

std::optional<FavoriteItem> favoriteItemFromJson(const OrderedJson& j, qint64 nowMs)
{
    if (!j.is_object())
        return std::nullopt;
    try {
        FavoriteItem f;
        f.id = anyText(j, "id").value_or(QString());
        f.itemId = anyText(j, "item_id").value_or(QString());
        f.itemType = anyText(j, "item_type").value_or(QStringLiteral("live"));
        f.title = anyText(j, "title").value_or(QStringLiteral("Unknown"));
        f.streamUrl = anyText(j, "stream_url");
        f.logoUrl = anyText(j, "logo_url");
        f.category = anyText(j, "category");
        f.countryCode = anyText(j, "country_code");
        f.folderId = anyText(j, "folder_id").value_or(QString());
        f.sectionType = anyText(j, "section_type").value_or(QStringLiteral("live"));
        f.createdAt = createdAtOf(j, nowMs);
        const auto extra = j.find("extra_data");
        if (extra != j.end() && !extra->is_null()) {
            // Unlike the text fields, this isn't converted: an array, string or number here
            // rejects the whole item.
            if (!extra->is_object())
                return std::nullopt;
            f.extraData = std::make_shared<const OrderedJson>(*extra);
        }
        return f;
    } catch (const BadValue&) {
        return std::nullopt;
    }
}

std::optional<FavoriteFolder> decodeFavoriteFolder(const QString& text, qint64 nowMs)
{
    const auto parsed = parseJson(text);
    return parsed ? favoriteFolderFromJson(*parsed, nowMs) : std::nullopt;
}

std::optional<FavoriteItem> decodeFavoriteItem(const QString& text, qint64 nowMs)
{
    const auto parsed = parseJson(text);
    return parsed ? favoriteItemFromJson(*parsed, nowMs) : std::nullopt;
}

const QStringList& favoriteSections()
{
    static const QStringList sections { QStringLiteral("live"), QStringLiteral("movie"),
        QStringLiteral("series") };
    return sections;
}

// Gives only keys that favoriteSections lists, so an episode lands in the same section as its
// series.
QString favoriteKindOf(const QString& kind)
{
    if (kind == QLatin1String("movie"))
        return QStringLiteral("movie");
    if (kind == QLatin1String("series") || kind == QLatin1String("series_episode"))
        return QStringLiteral("series");
    return QStringLiteral("live");
}

QString favoriteSectionTitle(const QString& section)
{
    if (section == QLatin1String("movie"))
        return QStringLiteral("Movies Favorites");
    if (section == QLatin1String("series"))
        return QStringLiteral("Series Favorites");
    return QStringLiteral("Live TV Favorites");
}

// Compares the content's id within one section, not the entry's own id, so the same itemId under
// "live" and "movie" counts as two favourites.
bool sameFavorite(const FavoriteItem& entry, const QString& itemId, const QString& section)
{
    return entry.itemId == itemId && entry.sectionType == section;
}

} // namespace vexo
