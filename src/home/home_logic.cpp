/*
 * Answers the home screen's questions from plain values: which step a back press takes, which
 * rectangle lies in a direction or reads first, and which categories a section shows. Nothing is
 * remembered between calls except two constant word lists. The picking functions return an index
 * into the caller's list, so a caller must keep its own objects parallel to the rectangles or
 * centres it passes. The category filters leave their input unchanged and return a map that can be
 * shared.
 */
#include "home/home_logic.h"

#include <algorithm>

namespace vexo {

QString homeBackName(HomeBack value)
{
    switch (value) {
    case HomeBack::leaveApp:
        return QStringLiteral("HomeBack.leaveApp");
    case HomeBack::clearSearch:
        return QStringLiteral("HomeBack.clearSearch");
    case HomeBack::toCategories:
        return QStringLiteral("HomeBack.toCategories");
    case HomeBack::toCountries:
        return QStringLiteral("HomeBack.toCountries");
    case HomeBack::toDashboard:
        return QStringLiteral("HomeBack.toDashboard");
    case HomeBack::notOurs:
        return QStringLiteral("HomeBack.notOurs");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

HomeBack homeBackDecision(const HomeBrowsing& state)
{
    // Tested before the search text, so while the favourites page is inside a level the press is
    // left to it even if a search text is set.
    if (state.sectionIndex == int(HomeSection::favorites) && state.favoritesDepth > 0)
        return HomeBack::notOurs;
    if (!state.searchText.isEmpty())
        return HomeBack::clearSearch;
    // A category is opened inside a country, so with both set the category has to close first; the
    // next press then closes the country.
    if (state.openCategory)
        return HomeBack::toCategories;
    if (state.openCountry)
        return HomeBack::toCountries;
    if (state.sectionIndex != int(HomeSection::dashboard))
        return HomeBack::toDashboard;
    return HomeBack::leaveApp;
}

namespace {

bool isEmptyRect(const QRectF& r)
{
    // A negative width or height counts as empty too, not just zero.
    return r.left() >= r.right() || r.top() >= r.bottom();
}

} // namespace

bool hasFocusTargetVertically(const QRectF& focused, const QList<QRectF>& candidates, bool down)
{
    for (const QRectF& c : candidates) {
        // The equality test drops the focused entry itself when the caller left it in the list.
        if (isEmptyRect(c) || c == focused)
            continue;
        const double centre = c.top() + (c.bottom() - c.top()) / 2;
        // With the focused bottom at 100, a candidate from 90 to 130 has its centre at 110 and
        // counts for down, although it overlaps; one from 60 to 120 has its centre at 90 and does
        // not.
        if (down ? centre >= focused.bottom() : centre <= focused.top())
            return true;
    }
    return false;
}

bool hasFocusTargetHorizontally(const QRectF& focused, const QList<QRectF>& candidates, bool towardsRight)
{
    for (const QRectF& c : candidates) {
        if (isEmptyRect(c) || c == focused)
            continue;
        const double centre = c.left() + (c.right() - c.left()) / 2;
        if (towardsRight ? centre >= focused.right() : centre <= focused.left())
            return true;
    }
    return false;
}

int firstInReadingOrder(const QList<QRectF>& rects, bool rightToLeft)
{
    int best = -1;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        if (isEmptyRect(r))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const QRectF& b = rects[best];
        // With the best top at 100, a top of 91 takes over at once, tops from 92 to 108 compete by
        // their side edge, and 109 loses. The tolerance is measured from the current best, which
        // moves as the loop goes on.
        if (r.top() < b.top() - kReadingRowTolerance)
            best = i;
        else if (r.top() <= b.top() + kReadingRowTolerance) {
            if (rightToLeft ? r.right() > b.right() : r.left() < b.left())
                best = i;
        }
    }
    return best;
}

bool hasCandidateInDirection(const QRectF& focused, const QList<QRectF>& candidates, HomeDirection direction)
{
    for (const QRectF& c : candidates) {
        // Stricter than the two focus target tests, since any overlap rules a candidate out. Edges
        // that only touch are no overlap, so a neighbour flush against the focused rectangle still
        // counts.
        if (c.width() <= 0 || c.height() <= 0 || c.intersects(focused))
            continue;
        const QPointF centre = c.center();
        switch (direction) {
        case HomeDirection::down:
            if (centre.y() >= focused.bottom())
                return true;
            break;
        case HomeDirection::up:
            if (centre.y() <= focused.top())
                return true;
            break;
        case HomeDirection::right:
            if (centre.x() >= focused.right())
                return true;
            break;
        case HomeDirection::left:
            if (centre.x() <= focused.left())
                return true;
            break;
        }
    }
    return false;
}

int nearestCentreAcross(double x, const QList<double>& centres, bool towardsRight)
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < centres.size(); ++i) {
        // The distance is signed, so centres behind x turn negative and fall to the test below.
        // For x 200 and centres 150, 260 and 230 towards the right, the distances are -50, 60 and
        // 30, and index 2 wins.
        const double d = towardsRight ? centres[i] - x : x - centres[i];
        if (d <= 1.0)
            continue;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

StartScreen parseStartScreen(const QString& value)
{
    StartScreen out;
    if (value.isEmpty())
        return out;
    bool ok = false;
    // The number is not held to the range of sections: 42 is passed on as 42, and HomeScreenState
    // shows the dashboard for it.
    const int n = value.toInt(&ok);
    if (ok) {
        out.section = n;
        return out;
    }
    if (value == QLatin1String("notifications") || value == QLatin1String("messages")
        || value == QLatin1String("account"))
        out.panel = value;
    return out;
}

const QStringList& sportsKeywords()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QStringList words = { QStringLiteral("sport"), QStringLiteral("sports"),
        QStringLiteral("football"), QStringLiteral("soccer"), QStringLiteral("futbol"),
        QStringLiteral("fussball"), QStringLiteral("fußball"), QStringLiteral("bundesliga"),
        QStringLiteral("dazn"), QStringLiteral("bein"), QStringLiteral("sky sport"), QStringLiteral("espn"),
        QStringLiteral("nba"), QStringLiteral("formula"), QStringLiteral("f1"), QStringLiteral("calcio"),
        QStringLiteral("formule"), QStringLiteral("nfl"), QStringLiteral("ufc"), QStringLiteral("boxing"),
        QStringLiteral("tennis"), QStringLiteral("golf"), QStringLiteral("cricket"), QStringLiteral("رياضة"),
        QStringLiteral("كرة"), QStringLiteral("القدم") };
    return words;
}

const QStringList& kidsKeywords()
{
    static const QStringList words = { QStringLiteral("kids"), QStringLiteral("children"),
        QStringLiteral("child"), QStringLiteral("cartoon"), QStringLiteral("cartoons"),
        QStringLiteral("disney"), QStringLiteral("nickelodeon"), QStringLiteral("nick"),
        QStringLiteral("baby"), QStringLiteral("junior"), QStringLiteral("minimax"),
        QStringLiteral("boomerang"), QStringLiteral("pbs"), QStringLiteral("animated"),
        QStringLiteral("animation"), QStringLiteral("anime"), QStringLiteral("dessin"),
        QStringLiteral("cocuk"), QStringLiteral("kinder"), QStringLiteral("enfant"),
        QStringLiteral("infantil"), QStringLiteral("أطفال"), QStringLiteral("اطفال"), QStringLiteral("كرتون"),
        QStringLiteral("رسوم"), QStringLiteral("متحركة") };
    return words;
}

CategoryMap filterCategoriesByKeywords(const CategoryMap& categories, const QStringList& words)
{
    auto out = std::make_shared<ItemsByCategory>();
    // A null map gives an empty map, not null, so callers can dereference the result unchecked.
    if (!categories)
        return out;
    for (const auto& entry : *categories) {
        // Locale-independent lower case: the words are plain lower case.
        const QString lower = entry.first.toLower();
        // A word matches anywhere in the name, even inside a longer word: "sport" also hits
        // "Transport".
        const bool hit = std::any_of(
            words.begin(), words.end(), [&lower](const QString& w) { return lower.contains(w); });
        if (hit)
            out->push_back(entry);
    }
    return out;
}

CategoryMap dropHiddenCategories(const CategoryMap& categories, const QStringList& hiddenNames)
{
    if (!categories || hiddenNames.isEmpty())
        return categories;
    // A first pass looks for a hit, so the usual rebuild with nothing to hide makes no new map.
    const bool any = std::any_of(categories->begin(), categories->end(),
        [&hiddenNames](const auto& entry) { return hiddenNames.contains(entry.first); });
    if (!any)
        return categories;
    auto out = std::make_shared<ItemsByCategory>();
    for (const auto& entry : *categories)
        if (!hiddenNames.contains(entry.first))
            out->push_back(entry);
    return out;
}

QStringList sortedCategoryNames(const ItemsByCategory& categories)
{
    QStringList names;
    names.reserve(qsizetype(categories.size()));
    for (const auto& entry : categories)
        names << entry.first;
    // The comparison is case-sensitive by character code, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

// Scans from the front, so the first entry wins if a name occurs twice. The pointer leads into the
// map and is valid only while the map lives unchanged.
const ItemRun* categoryItems(const ItemsByCategory& categories, const QString& name)
{
    for (const auto& entry : categories)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

int categoryItemCount(const ItemsByCategory& categories, const QString& name)
{
    const auto* items = categoryItems(categories, name);
    return items ? int(items->size()) : 0;
}

} // namespace vexo
