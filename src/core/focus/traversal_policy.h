#pragma once
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace vexo {

class FocusNode;

enum class TraversalDirection { Up, Down, Left, Right };

// The two pure choices of the policy, over scene rectangles.
//
// Directional: candidates count when their centre lies at or beyond the
// edge of `from` in the direction. Those overlapping from's column
// (up/down) or row (left/right) come first, nearest edge gap first, then the
// nearest centre across the axis; without such a candidate the nearest
// centre wins. Returns the index of the chosen rectangle, or -1.
int chooseInDirection(const QRectF& from, const QList<QRectF>& candidates, TraversalDirection d);
// Reading order: rows top to bottom (tops within rowTolerance of a row's
// first top form that row), then start to end (right to left when rtl).
// Returns the indices of `rects` in that order.
QList<int> readingOrderOf(const QList<QRectF>& rects, bool rtl, double rowTolerance = 8.0);

// Moves focus by the nodes' scene rectangles (arrow keys) and in reading
// order (tab), inside the nearest enclosing scope, and reveals every newly
// focused node through focusAndReveal. The candidates are the attached,
// focusable, traversable nodes of the scope in the same window, scopes
// excepted.
class RevealingTraversalPolicy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double alignment READ alignment WRITE setAlignment NOTIFY changed)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY changed)
public:
    static constexpr double rowTolerance = 8.0;

    explicit RevealingTraversalPolicy(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    double alignment() const { return m_alignment; }
    void setAlignment(double a);
    // Milliseconds; below 0 means the shared timings' reveal duration.
    int duration() const { return m_duration; }
    void setDuration(int ms);

    // Pure queries.
    FocusNode* findInDirection(const FocusNode* from, TraversalDirection d) const;
    QList<FocusNode*> readingOrder(const FocusNode* scope, const FocusNode* include = nullptr) const;
    FocusNode* firstInReadingOrder(const FocusNode* scope) const;
    // The node focus really goes to when the policy chose `chosen`.
    FocusNode* resolveTarget(FocusNode* chosen) const;

    // Moves; each returns whether focus moved.
    bool inDirection(FocusNode* from, TraversalDirection d);
    bool next(FocusNode* from);
    bool previous(FocusNode* from);
    // From the node that has focus in the application's focus window.
    Q_INVOKABLE bool moveUp() { return moveFromPrimary(TraversalDirection::Up); }
    Q_INVOKABLE bool moveDown() { return moveFromPrimary(TraversalDirection::Down); }

    // The request-focus step: resolve the target, then focusAndReveal it.
    Q_INVOKABLE void requestFocus(vexo::FocusNode* chosen);

signals:
    void changed();

private:
    bool moveFromPrimary(TraversalDirection d);
    QList<FocusNode*> candidates(
        const FocusNode* from, const FocusNode* scope, const QQuickWindow* window) const;
    bool step(FocusNode* from, int delta);
    bool stepIntoUnbuiltRow(const FocusNode* from, TraversalDirection d);
    double m_alignment = 0.5;
    int m_duration = -1;
};

// Focus the node, then scroll every enclosing Flickable so that the node's
// item (or the focused item inside it) sits at `alignment` of each viewport
// (always, also when visible). durationMs below 0 takes the shared timings'
// reveal duration. A node whose item is not in a window yet is focused and
// revealed once it is.
void focusAndReveal(
    FocusNode* node, double alignment = 0.5, int durationMs = -1, const QEasingCurve& curve = QEasingCurve());
// Only the scroll part of focusAndReveal.
void revealItem(QQuickItem* item, double alignment, int durationMs, const QEasingCurve& curve);
// Scroll a Flickable to `target` along the axis, animated (0 ms sets it).
void animateScroll(
    QQuickItem* flickable, Qt::Orientation axis, double target, int durationMs, const QEasingCurve& curve);
// After the current frame, focusAndReveal(node) when key navigation is active
// now and, then, the owner and the node still live and the node is attached.
void scheduleFocusReveal(QObject* owner, FocusNode* node);
// Runs fn after the next frame of the item's window (next event-loop turn
// when there is no shown window).
void runAfterFrame(QQuickItem* item, QObject* context, std::function<void()> fn);

// Positions a ListView or GridView at `index`, then focuses and reveals the
// first control of the row there once it exists (rows are built lazily).
// Returns false when the index is outside the model.
//
// Arrow moves of the policy also reach rows a view has not built yet, but
// only in views that take part in the policy (FocusView.enabled).
bool focusViewIndex(QQuickItem* view, int index);

// Names of the scroll animations a Flickable gets as children.
inline constexpr const char* kRevealAnimationY = "vexoScrollY";
inline constexpr const char* kRevealAnimationX = "vexoScrollX";

} // namespace vexo
