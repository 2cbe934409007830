#pragma once
// Catalogue items for the tile tests and the gallery, from the shared
// corpus: the channels of the M3U playlists and of the Xtream answers, and
// the films named there, padded with numbered films and series.
#include "core/models/content_item.h"

#include <QString>
#include <QVariantList>

namespace vexo::test {

// The corpus channels (type "live"), films and series; logos of the first
// `logoCount` items of each kind point at `logoBase` + "/logo<n>.png" when
// it is set, the others keep the corpus links (not reachable here).
ItemVector sampleCatalogue(int films = 13, int series = 6, const QString& logoBase = {}, int logoCount = 0);
// An item as QML tiles take it (role names of ContentItemsModel).
QVariantMap tileItem(const ContentItem& item);
QVariantList tileItems(const ItemVector& items);
ContentItem makeItem(
    const QString& name, const QString& category, const QString& type, const QString& logo = {});

} // namespace vexo::test
