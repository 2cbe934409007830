#pragma once
// The home screen's pure decisions: the back decision, the geometric tests
// of the content key handler, the reading-order pick, and the category
// filters of the browsing sections. No Qt Quick here, so tests reach every
// rule with plain values.
#include "catalogue/classify/category_classification.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vexo {

// The home sections by index.
enum class HomeSection {
    dashboard = 0,
    live = 1,
    movies = 2,
    series = 3,
    sports = 4,
    kids = 5,
    favorites = 6,
    playlists = 7,
    settings = 8
};

// What a back press does on the home screen, in declaration order.
enum class HomeBack { leaveApp, clearSearch, toCategories, toCountries, toDashboard, notOurs };

// "HomeBack.toCountries" and so on.
QString homeBackName(HomeBack value);

// The fields the back decision reads.
struct HomeBrowsing {
    int sectionIndex = 0;
    QString searchText;
    std::optional<QString> openCountry;
    std::optional<QString> openCategory;
    int favoritesDepth = 0;
};

// First rule that holds: the favourites page's inner levels, the search
// text, the open category, the open country, any section but the dashboard,
// else leaving the application.
HomeBack homeBackDecision(const HomeBrowsing& state);

// A candidate at or beyond the focused rectangle's bottom (down) or top
// edge, by its vertical centre; empty candidates and ones equal to the
// focused rectangle do not count.
bool hasFocusTargetVertically(const QRectF& focused, const QList<QRectF>& candidates, bool down);
// The same across, by horizontal centres against the right or left edge.
bool hasFocusTargetHorizontally(const QRectF& focused, const QList<QRectF>& candidates, bool towardsRight);

// The index of the rectangle that comes first in reading order: the highest
// row (tops within 8 px of the best so far count as one row), then the
// start-most (left, or right in a right-to-left layout); on a tie the
// earlier one. Empty rectangles are skipped; -1 when none is left.
int firstInReadingOrder(const QList<QRectF>& rects, bool rightToLeft);
inline constexpr double kReadingRowTolerance = 8.0;

// The content key handler's candidate test: a candidate counts when it is
// not empty, does not overlap the focused rectangle, and its centre lies at
// or beyond the focused rectangle's edge in the direction (right/left by the
// horizontal centre, down/up by the vertical centre).
enum class HomeDirection { up, down, left, right };
bool hasCandidateInDirection(const QRectF& focused, const QList<QRectF>& candidates, HomeDirection direction);

// The region entry's pick: the same rule as firstInReadingOrder.
inline int readingOrderFirst(const QList<QRectF>& rects, bool rightToLeft)
{
    return firstInReadingOrder(rects, rightToLeft);
}

// The top bar's left and right: of the candidates' horizontal centres, the
// one nearest to x that lies more than 1 px to the right (or left); on equal
// distance the earlier. -1 when none.
int nearestCentreAcross(double x, const QList<double>& centres, bool towardsRight);

// VEXO_START_SCREEN, compared exactly: a number selects that section before
// the first build; "notifications", "messages" or "account" opens that panel
// after the start delay; anything else does nothing.
struct StartScreen {
    std::optional<int> section;
    QString panel;
};
StartScreen parseStartScreen(const QString& value);

// ---- browsing sections ---------------------------------------------------------

// The 26 words of each keyword section, lower case, in match order.
const QStringList& sportsKeywords();
const QStringList& kidsKeywords();

// The categories whose lower-cased name contains one of words, in the map's
// order, each once with all its items.
CategoryMap filterCategoriesByKeywords(const CategoryMap& categories, const QStringList& words);

// The map without the hidden names, order kept; the same map object when
// nothing of it is hidden.
CategoryMap dropHiddenCategories(const CategoryMap& categories, const QStringList& hiddenNames);

// The category names of a map, sorted by plain text comparison.
QStringList sortedCategoryNames(const ItemsByCategory& categories);

// Item count of a category of the map; 0 when it has none.
int categoryItemCount(const ItemsByCategory& categories, const QString& name);
const ItemRun* categoryItems(const ItemsByCategory& categories, const QString& name);

} // namespace vexo
