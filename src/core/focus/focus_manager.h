#pragma once
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace vexo {

class FocusNode;
class RevealingTraversalPolicy;

// The registry of focus nodes and the items they are bound to, and the key
// delivery of the windows those items are in. It keeps no focus of its own:
// which node has focus is read from the window's active focus item.
//
// Key delivery follows Qt Quick's order and adds the nodes to it: the event
// goes to the active focus item, then to each parent item in turn until one
// accepts it; at every item the item's own handling (Keys, keyPressEvent)
// comes first and the handlers of the node bound to it second. When nobody
// accepted a key press, the traversal policy moves focus for arrows and tab.
class FocusManager : public QObject {
    Q_OBJECT
public:
    static FocusManager* instance();

    const QList<FocusNode*>& nodes() const { return m_nodes; }

    // The node bound to this very item.
    FocusNode* boundNode(const QQuickItem* item) const { return m_itemNodes.value(item, nullptr); }
    // Node of the item, or of its nearest ancestor with one.
    FocusNode* nodeForItem(const QQuickItem* item) const;
    // The node of the window's active focus item (the application's focus
    // window when none is given); null when that item has no node.
    FocusNode* primaryFocus(const QQuickWindow* window = nullptr) const;

    // One delivery of a key event to the window (see above). Returns whether
    // the event was accepted.
    bool deliverKey(QQuickWindow* window, QKeyEvent& e);
    // The traversal policy's move for a key press no handler took: arrows
    // move in their direction, tab and shift-tab in reading order, through
    // the policy of the nearest traversal group of `from`.
    bool defaultKeyAction(FocusNode* from, QKeyEvent& e);

    // Policy of the nearest group above the node (the shared default when none).
    RevealingTraversalPolicy* policyFor(const FocusNode* node) const;
    RevealingTraversalPolicy* defaultPolicy();

    // Runs fn once the node's item is in a window. There is one waiting
    // request at a time: a new one, or any request that could be served at
    // once, replaces it.
    void whenInWindow(FocusNode* node, std::function<void()> fn);
    // Drops the waiting request (only when it is for `node`, when given).
    void cancelWaiting(const FocusNode* node = nullptr);
    bool isWaiting(const FocusNode* node) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FocusNode;
    FocusManager() = default;
    void registerNode(FocusNode* n);
    void unregisterNode(FocusNode* n);
    void bindItem(QQuickItem* item, FocusNode* n);
    void unbindItem(QQuickItem* item, FocusNode* n);
    void watchWindow(QQuickWindow* w);
    void notifyWindow(const QQuickWindow* w);
    void armWaiting();
    void serveWaiting();

    QList<FocusNode*> m_nodes;
    QHash<const QQuickItem*, FocusNode*> m_itemNodes;
    QSet<QQuickWindow*> m_windows;
    QPointer<RevealingTraversalPolicy> m_defaultPolicy;
    struct Waiting {
        QPointer<FocusNode> node;
        std::function<void()> fn;
        QList<QMetaObject::Connection> connections;
    } m_waiting;
};

} // namespace vexo
