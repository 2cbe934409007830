#pragma once
// Whether the lists by kind and by category of a published catalogue are
// held already (made ahead in a worker and kept with the catalogue), not
// made by this call: a list made here would be held by nothing else.
#include "catalogue/content/content_states.h"

namespace vexo::test {

inline bool catalogueViewsAreHeld(const ContentLoaded& loaded)
{
    for (const char* type : { "live", "movie", "series" }) {
        const ItemList list = itemsOfType(loaded.allItems, QString::fromLatin1(type));
        if (list.use_count() < 2)
            return false;
        if (!list->empty() && itemsByCategoryOf(list).use_count() < 2)
            return false;
    }
    return true;
}

} // namespace vexo::test
