/*
 * Picks the node that an arrow or tab move leads to, focuses it and scrolls the Flickables around
 * it. Arrow moves first try a list or grid row that is not built yet, then search the scene
 * rectangles; tab moves step through the reading order and wrap around. A node found by either
 * search goes through requestFocus to focusAndReveal, while an unbuilt row gets there through
 * focusViewIndex and its retries. Work put off to a later frame holds QPointers, since the node or
 * view may be gone by then.
 */
#include "core/focus/traversal_policy.h"

#include "core/focus/focus_attached.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/focus_timings.h"
#include "core/focus/item_geometry.h"
#include "core/focus/remote_navigation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vexo {

namespace {

QQuickWindow* windowOf(const FocusNode* n)
{
    return n && n->item() ? n->item()->window() : nullptr;
}

const QQuickWindow* focusWindow()
{
    return qobject_cast<const QQuickWindow*>(QGuiApplication::focusWindow());
}

// The scope a move from `from` stays inside.
const FocusNode* scopeOf(const FocusNode* from)
{
    if (!from)
        return nullptr;
    // A scope is its own boundary: a move that starts at it goes to the nodes inside. Without a
    // starting node there is no scope limit.
    return from->isScope() ? from : from->enclosingScope();
}

bool isOrdered(const QRectF& a, const QRectF& b, bool rtl)
{
    // The start edge is the right one when rtl is set. The comparison is strict, as the stable
    // sort requires, so equal edges keep their previous order.
    return rtl ? a.right() > b.right() : a.left() < b.left();
}

} // namespace

void RevealingTraversalPolicy::setAlignment(double a)
{
    if (m_alignment == a)
        return;
    m_alignment = a;
    emit changed();
}

void RevealingTraversalPolicy::setDuration(int ms)
{
    if (m_duration == ms)
        return;
    m_duration = ms;
    emit changed();
}

int chooseInDirection(const QRectF& f, const QList<QRectF>& candidates, TraversalDirection d)
{
    const bool vertical = d == TraversalDirection::Up || d == TraversalDirection::Down;
    // Half a pixel of slack keeps rounding in the scene coordinates from deciding whether edges
    // touch or gaps are equal.
    constexpr double eps = 0.5;
    struct Ranked {
        int index;
        bool inBand;
        double gap;
        double cross;
        double dist;
    };
    std::vector<Ranked> ranked;
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF& c = candidates[i];
        const QPointF cc = c.center();
        double gap = 0;
        switch (d) {
        case TraversalDirection::Down:
            // Testing the centre admits candidates that overlap the edge a little. With f.bottom()
            // at 100, one spanning 90 to 150 has its centre at 120 and stays, with a gap of -10;
            // one spanning 60 to 120 has its centre at 90 and drops out.
            if (cc.y() < f.bottom() - eps)
                continue;
            gap = c.top() - f.bottom();
            break;
        case TraversalDirection::Up:
            if (cc.y() > f.top() + eps)
                continue;
            gap = f.top() - c.bottom();
            break;
        case TraversalDirection::Right:
            if (cc.x() < f.right() - eps)
                continue;
            gap = c.left() - f.right();
            break;
        case TraversalDirection::Left:
            if (cc.x() > f.left() + eps)
                continue;
            gap = f.left() - c.right();
            break;
        }
        // The overlap is negative when the two are apart across the axis and 0 when their sides
        // just touch; neither counts as in the band.
        const double overlap = vertical ? std::min(c.right(), f.right()) - std::max(c.left(), f.left())
                                        : std::min(c.bottom(), f.bottom()) - std::max(c.top(), f.top());
        const double cross = vertical ? std::abs(cc.x() - f.center().x()) : std::abs(cc.y() - f.center().y());
        const QPointF dv = cc - f.center();
        ranked.push_back({ i, overlap > eps, gap, cross, std::hypot(dv.x(), dv.y()) });
    }
    if (ranked.empty())
        return -1;
    // One candidate in the band shuts out all those outside it, even if their centres are nearer.
    // A move down thus keeps to its column while the column has anything left.
    const bool anyInBand
        = std::any_of(ranked.begin(), ranked.end(), [](const Ranked& r) { return r.inBand; });
    const Ranked* best = nullptr;
    for (const Ranked& r : ranked) {
        if (anyInBand && !r.inBand)
            continue;
        if (!best) {
            best = &r;
            continue;
        }
        if (anyInBand) {
            // Gaps within eps count as equal, and then the centre across the axis decides: with
            // gaps of 10 and 10.3 and cross distances of 40 and 5, the second wins. If both
            // measures tie, the earlier candidate stays.
            if (r.gap < best->gap - eps
                || (std::abs(r.gap - best->gap) <= eps && r.cross < best->cross - eps))
                best = &r;
        } else if (r.dist < best->dist - eps) {
            best = &r;
        }
    }
    return best->index;
}

QList<int> readingOrderOf(const QList<QRectF>& rects, bool rtl, double rowTolerance)
{
    QList<int> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(
        order.begin(), order.end(), [&](int a, int b) { return rects[a].top() < rects[b].top(); });
    qsizetype i = 0;
    while (i < order.size()) {
        // The row is measured from its first top, not from the previous item, so small offsets
        // cannot add up. With a tolerance of 8, tops of 0, 6 and 12 give one row of 0 and 6 and a
        // new row at 12.
        const double rowTop = rects[order[i]].top();
        qsizetype j = i;
        while (j < order.size() && rects[order[j]].top() <= rowTop + rowTolerance)
            ++j;
        std::stable_sort(order.begin() + i, order.begin() + j,
            [&](int a, int b) { return isOrdered(rects[a], rects[b], rtl); });
        i = j;
    }
    return order;
}

QList<FocusNode*> RevealingTraversalPolicy::candidates(
    const FocusNode* from, const FocusNode* scope, const QQuickWindow* window) const
{
    QList<FocusNode*> out;
    for (FocusNode* n : FocusManager::instance()->nodes()) {
        if (n == from || n->isScope() || !n->isAttached() || !n->canFocusNow() || !n->isTraversable())
            continue;
        if (windowOf(n) != window)
            continue;
        if (scope && !scope->isAncestorOf(n))
            continue;
        // Nodes that enclose the starting node are left out, so a move leads to another control
        // and not to a container around the current one.
        if (from && n->isAncestorOf(from))
            continue;
        out.append(n);
    }
    return out;
}

FocusNode* RevealingTraversalPolicy::findInDirection(const FocusNode* from, TraversalDirection d) const
{
    if (!from || !windowOf(from))
        return nullptr;
    const QList<FocusNode*> nodes = candidates(from, scopeOf(from), windowOf(from));
    QList<QRectF> rects;
    rects.reserve(nodes.size());
    for (const FocusNode* n : nodes)
        rects.append(n->sceneRect());
    const int i = chooseInDirection(from->sceneRect(), rects, d);
    return i < 0 ? nullptr : nodes[i];
}

QList<FocusNode*> RevealingTraversalPolicy::readingOrder(
    const FocusNode* scope, const FocusNode* include) const
{
    // The window comes from the included node, else from the scope, and only without both from the
    // application's focus window.
    const QQuickWindow* w = include ? windowOf(include) : (scope ? windowOf(scope) : focusWindow());
    QList<FocusNode*> items = candidates(nullptr, scope, w);
    // The included node may fail the candidate tests, for instance when it is not traversable, but
    // step needs its place in the order to count from.
    if (include && !items.contains(include))
        items.append(const_cast<FocusNode*>(include));
    // One direction applies to the whole order, even where single nodes differ in theirs.
    const bool rtl = include
        ? include->isRightToLeft()
        : (scope ? scope->isRightToLeft() : (!items.isEmpty() && items.first()->isRightToLeft()));
    QList<QRectF> rects;
    rects.reserve(items.size());
    for (const FocusNode* n : items)
        rects.append(n->sceneRect());
    QList<FocusNode*> out;
    out.reserve(items.size());
    for (int i : readingOrderOf(rects, rtl, rowTolerance))
        out.append(items[i]);
    return out;
}

FocusNode* RevealingTraversalPolicy::firstInReadingOrder(const FocusNode* scope) const
{
    const QList<FocusNode*> order = readingOrder(scope);
    return order.isEmpty() ? nullptr : order.first();
}

FocusNode* RevealingTraversalPolicy::resolveTarget(FocusNode* chosen) const
{
    if (!chosen || (chosen->isTraversable() && chosen->canFocusNow()))
        return chosen;
    const FocusNode* scope = chosen->enclosingScope();
    // The search for a usable ancestor stops below the enclosing scope, so the scope itself is not
    // picked. If no ancestor qualifies, the chosen node is returned as it is.
    for (FocusNode* p = chosen->parentNode(); p && p != scope; p = p->parentNode())
        if (p->isTraversable() && p->canFocusNow())
            return p;
    return chosen;
}

bool RevealingTraversalPolicy::inDirection(FocusNode* from, TraversalDirection d)
{
    if (!from || from->isScope()) {
        // Nothing inside the scope has focus yet: enter it at its first or last control.
        const bool forward = d == TraversalDirection::Down || d == TraversalDirection::Right;
        return step(from, forward ? 1 : -1);
    }
    // This must come before the geometric search, which could find a control beyond the list and
    // leave it while rows remain unbuilt.
    if (stepIntoUnbuiltRow(from, d))
        return true;
    FocusNode* target = findInDirection(from, d);
    if (!target)
        return false;
    requestFocus(target);
    return true;
}

namespace {

// The delegate of a list or grid view that holds the item, and the view.
std::pair<QQuickItem*, QQuickItem*> delegateOf(QQuickItem* item)
{
    // Climbs until the parent is the content item of an item view; the item just below that is the
    // delegate. With nested views the innermost one is found.
    for (QQuickItem* d = item; d && d->parentItem(); d = d->parentItem()) {
        QQuickItem* content = d->parentItem();
        QQuickItem* view = content->parentItem();
        if (view && view->inherits("QQuickItemView")
            && view->property("contentItem").value<QQuickItem*>() == content)
            return { view, d };
    }
    return { nullptr, nullptr };
}

QQuickItem* itemAtIndex(QQuickItem* view, int index)
{
    QQuickItem* out = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, out), Q_ARG(int, index));
    return out;
}

int indexOfDelegate(QQuickItem* view, QQuickItem* delegate)
{
    auto* content = view->property("contentItem").value<QQuickItem*>();
    // indexAt expects content coordinates, so the delegate's centre is mapped there. The result
    // stays -1 when no row lies at that point.
    const QPointF c = delegate->mapToItem(content, QPointF(delegate->width() / 2, delegate->height() / 2));
    int index = -1;
    QMetaObject::invokeMethod(
        view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, c.x()), Q_ARG(qreal, c.y()));
    return index;
}

FocusNode* firstNodeInside(QQuickItem* container)
{
    FocusNode* best = nullptr;
    QPointF bestPos;
    for (FocusNode* n : FocusManager::instance()->nodes()) {
        QQuickItem* i = n->item();
        if (!i || !n->isAttached() || !n->canFocusNow() || !n->isTraversable() || n->isScope())
            continue;
        if (i != container && !container->isAncestorOf(i))
            continue;
        const QPointF p = n->sceneRect().topLeft();
        // Takes the topmost node, then the leftmost, by exact comparison: neither the row
        // tolerance nor the layout direction applies here.
        if (!best || p.y() < bestPos.y() || (p.y() == bestPos.y() && p.x() < bestPos.x())) {
            best = n;
            bestPos = p;
        }
    }
    return best;
}

void focusBuiltRow(QPointer<QQuickItem> view, int index, int triesLeft)
{
    if (!view)
        return;
    // Makes the view build its delegates for the new position now, so that the row can often be
    // found without waiting for a frame.
    QMetaObject::invokeMethod(view, "forceLayout");
    if (QQuickItem* row = itemAtIndex(view, index)) {
        if (FocusNode* n = firstNodeInside(row)) {
            focusAndReveal(n);
            return;
        }
    }
    // A row without a focusable control is retried just like a missing row. Starting with 3 tries
    // left gives four attempts in all, after which focus stays where it was.
    if (triesLeft > 0)
        runAfterFrame(view, view, [view, index, triesLeft] { focusBuiltRow(view, index, triesLeft - 1); });
}

} // namespace

bool focusViewIndex(QQuickItem* view, int index)
{
    // A true result means that the index lies in the model and the row was asked for; focus itself
    // may arrive some frames later.
    if (!view || index < 0 || index >= view->property("count").toInt())
        return false;
    constexpr int kContain = 4; // ListView.Contain / GridView.Contain
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, kContain));
    focusBuiltRow(view, index, 3);
    return true;
}

// A move along a list (or down a grid) toward a row that the view has not
// built yet: the geometric search cannot see it, so position the view there.
bool RevealingTraversalPolicy::stepIntoUnbuiltRow(const FocusNode* from, TraversalDirection d)
{
    auto [view, delegate] = delegateOf(from->item());
    if (!view || !FocusViewAttached::takesPart(view))
        return false;
    const int index = indexOfDelegate(view, delegate);
    if (index < 0)
        return false;
    const bool vertical = d == TraversalDirection::Up || d == TraversalDirection::Down;
    const bool forward = d == TraversalDirection::Down || d == TraversalDirection::Right;
    int step = 0;
    if (view->inherits("QQuickListView")) {
        const bool horizontalList = view->property("orientation").toInt() == Qt::Horizontal;
        // A list only has further rows along its own axis, so a move across it is left to the
        // geometric search.
        if (horizontalList == vertical)
            return false;
        const bool mirrored
            = horizontalList && view->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
        // In a mirrored horizontal list the next index lies to the left, so a move right gives -1
        // and a move left gives 1.
        step = (forward != mirrored) ? 1 : -1;
    } else {
        // GridView flowing left to right: a row down is a column count further.
        const double cell = view->property("cellWidth").toDouble();
        if (!vertical || cell <= 0 || view->property("flow").toInt() != 0)
            return false;
        // A width of 500 with cells of 120 gives 4 columns, so down from index 5 leads to 9 and up
        // to 1. The lower bound of 1 covers a cell wider than the view.
        const int columns = std::max(1, int(view->width() / cell));
        step = forward ? columns : -columns;
    }
    const int target = index + step;
    // Rows that exist are left to the geometric search. An index outside the model also returns
    // false, which lets focus leave the view at its ends.
    if (target < 0 || target >= view->property("count").toInt() || itemAtIndex(view, target))
        return false;
    return focusViewIndex(view, target);
}

bool RevealingTraversalPolicy::next(FocusNode* from)
{
    return step(from, 1);
}

bool RevealingTraversalPolicy::previous(FocusNode* from)
{
    return step(from, -1);
}

bool RevealingTraversalPolicy::step(FocusNode* from, int delta)
{
    const bool fromScope = !from || from->isScope();
    const FocusNode* scope = scopeOf(from);
    const QList<FocusNode*> order = readingOrder(scope, fromScope ? nullptr : from);
    if (order.isEmpty())
        return false;
    FocusNode* target = nullptr;
    if (fromScope) {
        target = delta > 0 ? order.first() : order.last();
    } else {
        const int i = order.indexOf(from);
        const int n = int(order.size());
        // The remainder of a negative number is negative in C++, hence the added n: from index 0
        // of 5, a step of -1 gives -1, then 4, the last node.
        target = order.at(((i + delta) % n + n) % n);
    }
    // A starting node that is alone in the order wraps onto itself, which does not count as a
    // move.
    if (!target || target == from)
        return false;
    requestFocus(target);
    return true;
}

bool RevealingTraversalPolicy::moveFromPrimary(TraversalDirection d)
{
    return inDirection(FocusManager::instance()->primaryFocus(), d);
}

void RevealingTraversalPolicy::requestFocus(FocusNode* chosen)
{
    // Nodes from the policy's own searches already pass the tests in resolveTarget and come back
    // unchanged; the step matters for nodes that other callers pass in.
    FocusNode* target = resolveTarget(chosen);
    if (!target)
        return;
    focusAndReveal(target, m_alignment, m_duration, easeOutCubicBezier());
}

void animateScroll(
    QQuickItem* f, Qt::Orientation axis, double target, int durationMs, const QEasingCurve& curve)
{
    const bool v = axis == Qt::Vertical;
    const char* prop = v ? "contentY" : "contentX";
    const QString name = QString::fromLatin1(v ? kRevealAnimationY : kRevealAnimationX);
    // Each Flickable keeps one animation per axis, found again by its name. A new scroll therefore
    // replaces the running one, and both axes can move at the same time.
    auto* anim = f->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly);
    if (!anim) {
        anim = new QPropertyAnimation(f, prop, f);
        anim->setObjectName(name);
    }
    // Stopping first makes the value read next the place the content has reached, so a scroll that
    // is redirected midway goes on from there without a jump.
    anim->stop();
    const double current = f->property(prop).toDouble();
    anim->setStartValue(current);
    anim->setEndValue(target);
    if (durationMs <= 0 || std::abs(target - current) < 0.01) {
        if (current != target)
            f->setProperty(prop, target);
        return;
    }
    anim->setDuration(durationMs);
    anim->setEasingCurve(curve);
    anim->start();
}

void revealItem(QQuickItem* item, double alignment, int durationMs, const QEasingCurve& curve)
{
    if (!item || !item->window())
        return;
    const QRectF own(0, 0, item->width(), item->height());
    double shiftX = 0, shiftY = 0; // how far inner scrolls move the item
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!isFlickable(p))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        QRectF r = item->mapRectToItem(content, own);
        // The mapping sees the inner Flickables where they are now, not where their animations
        // will end. If an inner one is about to scroll from 100 to 160, the item will sit 60
        // higher in this content, so 60 is taken off.
        r.translate(-shiftX, -shiftY);
        for (Qt::Orientation axis : { Qt::Vertical, Qt::Horizontal }) {
            const ScrollExtent e = flickableExtent(p, axis);
            // Content that fits its viewport is still handled when it is away from its minimum, so
            // that it gets scrolled back.
            if (e.max - e.min < 0.5 && std::abs(e.position - e.min) < 0.5)
                continue; // nothing to scroll along this axis
            const bool v = axis == Qt::Vertical;
            const double start = v ? r.top() : r.left();
            const double size = v ? r.height() : r.width();
            // For an item of 100 starting at 1000 in a viewport of 600, alignment 0.5 gives 1000 -
            // 250 = 750; with a maximum of 700 the result is 700. Alignment 0 puts the item at the
            // start of the viewport and 1 at its end.
            const double target = std::clamp(start - (e.viewport - size) * alignment, e.min, e.max);
            animateScroll(p, axis, target, durationMs, curve);
            (v ? shiftY : shiftX) += target - e.position;
        }
    }
}

void focusAndReveal(FocusNode* node, double alignment, int durationMs, const QEasingCurve& curve)
{
    if (!node)
        return;
    if (!node->item() || !node->item()->window()) {
        QPointer<FocusNode> later(node);
        FocusManager::instance()->whenInWindow(node, [later, alignment, durationMs, curve] {
            if (later)
                focusAndReveal(later, alignment, durationMs, curve);
        });
        return;
    }
    node->requestFocus();
    // Focus may land on a node inside the requested one, so the window is asked which node has it.
    // That node is revealed if it lies within the requested one; otherwise the requested node is.
    FocusNode* shown = FocusManager::instance()->primaryFocus(node->item()->window());
    if (!shown || (shown != node && !node->isAncestorOf(shown)))
        shown = node;
    QQuickItem* item = shown->item();
    if (!item || !item->window())
        return;
    // A duration of 0 is kept and scrolls at once; only a negative one takes the shared value.
    const int ms = durationMs >= 0 ? durationMs : RemoteNavigation::instance()->timings().revealMs;
    // A default-constructed curve stands for "not given". It equals a plain linear curve, so
    // passing that one also selects the ease-out curve.
    revealItem(item, alignment, ms, curve == QEasingCurve() ? easeOutCubicBezier() : curve);
}

void runAfterFrame(QQuickItem* item, QObject* context, std::function<void()> fn)
{
    QQuickWindow* w = item ? item->window() : nullptr;
    // A window that is not exposed may render no frame, and the signal would then not come, so the
    // event loop serves instead. Either way fn is dropped if the context is destroyed first.
    if (w && w->isExposed()) {
        QObject::connect(w, &QQuickWindow::afterAnimating, context, std::move(fn), Qt::SingleShotConnection);
        // An idle scene draws nothing by itself, so a frame is requested to make the signal fire.
        w->update();
    } else {
        QTimer::singleShot(0, context, std::move(fn));
    }
}

void scheduleFocusReveal(QObject* owner, FocusNode* node)
{
    // Key navigation is checked when the reveal is scheduled and not again after the frame.
    if (!node || !RemoteNavigation::instance()->isKeyNavigationActive())
        return;
    QPointer<QObject> o(owner);
    QPointer<FocusNode> n(node);
    runAfterFrame(node->item(), node, [o, n] {
        // Attachment is tested only now because it can change during the wait. A null owner also
        // fails here, so a reveal without an owner does nothing.
        if (o && n && n->isAttached())
            focusAndReveal(n);
    });
}

} // namespace vexo
