#pragma once
// Opening the series page: SeriesDetailPage(item, siblings) makes the page's
// state and asks the root for the page over the current one, as the player
// opener does. The state lives as long as its page: it goes when the page is
// popped (back button, back keys) or otherwise destroyed.
//
//   if (!SeriesDetailPage(item, siblings).push())
//       ...; // no page stack follows the root: nothing was shown
#include "home/series_detail_page_state.h"

#include <QUrl>

namespace vexo {

class SeriesDetailPage {
public:
    // The page's QML component; it takes the state as `screenState`.
    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Home/qml/SeriesDetailPage.qml")); }

    // item: the activated series (for an M3U playlist, one entry of the
    // series' category); siblings: the list it was chosen from.
    SeriesDetailPage(ContentItem item, ItemList siblings)
        : m_item(std::move(item))
        , m_siblings(std::move(siblings))
    {
    }

    const ContentItem& item() const { return m_item; }
    const ItemList& siblings() const { return m_siblings; }

    // Makes the state (loading at once) and requests the page through
    // deps.root (default: RootState::instance()), which keeps the state
    // until its page goes. Null when no page stack follows the root's
    // requests (nothing is shown then).
    SeriesDetailPageState* push(SeriesDetailDeps deps = {}) const;

private:
    ContentItem m_item;
    ItemList m_siblings;
};

} // namespace vexo
