#pragma once
// One complete read of an Xtream panel: its live streams, all items (live,
// then films, then series) and its live categories.
#include "catalogue/models/content_item.h"

#include <vector>

namespace vexo {

struct PanelSnapshot {
    ItemVector liveItems;
    ItemVector allItems;
    std::vector<ContentCategory> liveCategories;  // empty when allItems is empty
};

}  // namespace vexo
