#pragma once
// Favourite items and folders as the store keeps them ("favorite_items_v2",
// "favorite_folders_v2": string lists of their JSON texts), and the mapping
// of content kinds to the three favourites sections "live", "movie" and
// "series".
#include "core/models/content_item.h"
#include "core/models/json_text.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vexo {

struct FavoriteFolder {
    QString id;
    QString sectionType = QStringLiteral("live"); // "live", "movie" or "series"
    QString name = QStringLiteral("Unnamed");
    qint64 createdAt = 0; // ms since the Unix epoch

    FavoriteFolder copyWithName(const QString& newName) const
    {
        FavoriteFolder f = *this;
        f.name = newName;
        return f;
    }
};

struct FavoriteItem {
    QString id;
    QString itemId;
    QString itemType = QStringLiteral("live");
    QString title = QStringLiteral("Unknown");
    std::optional<QString> streamUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> category;
    std::optional<QString> countryCode;
    QString folderId;
    QString sectionType = QStringLiteral("live");
    qint64 createdAt = 0; // ms since the Unix epoch
    ExtraData extraData;
};

// {"id","section_type","name","created_at"}
OrderedJson favoriteFolderToJson(const FavoriteFolder& folder);
// {"id","item_id","item_type","title","stream_url","logo_url","category",
//  "country_code","folder_id","section_type","created_at","extra_data"}
OrderedJson favoriteItemToJson(const FavoriteItem& item);
QString encodeFavoriteFolder(const FavoriteFolder& folder);
QString encodeFavoriteItem(const FavoriteItem& item);

// Readers: text fields take the text of any stored value; "created_at" must be
// an integer (nowMs when missing or null); "extra_data" an object or null.
// None when the text is not a JSON object or a value has the wrong type.
std::optional<FavoriteFolder> favoriteFolderFromJson(const OrderedJson& json, qint64 nowMs);
std::optional<FavoriteItem> favoriteItemFromJson(const OrderedJson& json, qint64 nowMs);
std::optional<FavoriteFolder> decodeFavoriteFolder(const QString& text, qint64 nowMs);
std::optional<FavoriteItem> decodeFavoriteItem(const QString& text, qint64 nowMs);

// The section keys, in the order sections are listed.
const QStringList& favoriteSections();
// "movie" for "movie"; "series" for "series" and "series_episode"; "live"
// for every other kind.
QString favoriteKindOf(const QString& kind);
// "Movies Favorites", "Series Favorites", else "Live TV Favorites".
QString favoriteSectionTitle(const QString& section);
bool sameFavorite(const FavoriteItem& entry, const QString& itemId, const QString& section);

} // namespace vexo
