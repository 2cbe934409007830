#pragma once
// One channel, film, series or episode of the catalogue, and one category.
// Plain values; big lists are shared as ItemList (a shared pointer to an
// immutable vector) so that copies keep the list's identity.

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexo {

using OrderedJson = nlohmann::ordered_json;
// Source data kept for later lookups; null means none. Shared and immutable,
// so copying an item never copies its extra data.
using ExtraData = std::shared_ptr<const OrderedJson>;

struct ContentItem {
    QString id;
    QString name;
    QString streamUrl;
    std::optional<QString> logoUrl;
    QString category;
    std::optional<QString> categoryId;
    QString type;  // "live", "movie", "series" or "series_episode"
    ExtraData extraData;
};

struct ContentCategory {
    QString id;
    QString name;
    QString type;
};

using ItemVector = std::vector<ContentItem>;
using ItemList = std::shared_ptr<const ItemVector>;

}  // namespace vexo
