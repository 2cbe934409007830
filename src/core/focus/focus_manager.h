#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace vexo {

class FocusNode;
class RevealingTraversalPolicy;

// The process-wide focus state: every node, the primary focus, the items the
// nodes are bound to, and the windows whose Qt Quick focus is kept in step.
class FocusManager : public QObject {
    Q_OBJECT
public:
    static FocusManager* instance();

    FocusNode* primaryFocus() const { return m_primary; }
    const QList<FocusNode*>& nodes() const { return m_nodes; }

    // Node of the item, or of its nearest ancestor with one.
    FocusNode* nodeForItem(const QQuickItem* item) const;

    // Model-only delivery: handlers from the primary focus up, then the
    // default move. Returns whether the event was handled.
    bool dispatchKey(QKeyEvent& e);
    // The default action for an event no handler took: arrow keys move in
    // their direction and tab / shift-tab in reading order, through the
    // policy of the nearest traversal group.
    bool defaultKeyAction(QKeyEvent& e);

    // Policy of the nearest group above the node (the shared default when none).
    RevealingTraversalPolicy* policyFor(const FocusNode* node) const;
    RevealingTraversalPolicy* defaultPolicy();

    // Follow the window's active focus item and receive its unhandled keys.
    void watchWindow(QQuickWindow* w);

    // Marks an event whose remaining handlers are to be skipped.
    void markSkipped(const QKeyEvent* e);
    bool isSkipped(const QKeyEvent* e) const;

    // Drops the primary focus (tests use it between cases).
    void clearPrimary() { setPrimary(nullptr); }

signals:
    void primaryFocusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FocusNode;
    FocusManager() = default;
    void registerNode(FocusNode* n);
    void unregisterNode(FocusNode* n);
    void bindItem(QQuickItem* item, FocusNode* n);
    void unbindItem(QQuickItem* item, FocusNode* n);
    void setPrimary(FocusNode* n);
    void onActiveFocusItemChanged(QQuickWindow* w);

    QList<FocusNode*> m_nodes;
    QHash<const QQuickItem*, FocusNode*> m_itemNodes;
    QPointer<FocusNode> m_primary;
    QList<QPointer<FocusNode>> m_primaryChain; // primary and its ancestors
    QSet<QQuickWindow*> m_windows;
    QPointer<RevealingTraversalPolicy> m_defaultPolicy;
    const QKeyEvent* m_skipped = nullptr;
    bool m_syncingFromWindow = false;
};

} // namespace vexo
