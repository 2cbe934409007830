/*
 * Builds the series page's state, asks the root to show the page with it, and lets pageGone
 * schedule the state's deletion.
 */
#include "home/series_detail_page.h"

#include "core/base/log.h"
#include "core/shell/root_state.h"

namespace vexo {

SeriesDetailPageState* SeriesDetailPage::push(SeriesDetailDeps deps) const
{
    RootState* root = deps.root ? deps.root : RootState::instance();
    deps.root = root;
    auto* state = new SeriesDetailPageState(m_item, m_siblings, std::move(deps), root);
    if (!root->requestPush(pageUrl(), state)) {
        debugLog(QStringLiteral("[SERIES_DETAIL] Could not push the series page"));
        // No page will report its end, so the state goes here.
        delete state;
        return nullptr;
    }
    QObject::connect(state, &SeriesDetailPageState::pageGone, state, &QObject::deleteLater);
    return state;
}

} // namespace vexo
