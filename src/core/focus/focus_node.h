#pragma once
#include "core/focus/traversal_policy.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

class QKeyEvent;

namespace vexo {

// What a key handler did with an event. SkipRemaining stops the event from
// reaching the handlers of ancestor nodes and the default arrow/tab move, but
// lets the item itself and the application's shortcuts still see it.
enum class KeyResult { Ignored, Handled, SkipRemaining };

class FocusNode;
using KeyHandler = std::function<KeyResult(FocusNode& node, QKeyEvent& event)>;

// One node of the focus tree. A node is bound to at most one Qt Quick item
// (through the Focus attached type); its parent is then the node of the
// nearest ancestor item that has one. A node without an item can be given an
// explicit parent and rectangle, which is how the model is driven without a
// window.
class FocusNode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool canRequestFocus READ canRequestFocus WRITE setCanRequestFocus NOTIFY flagsChanged)
    Q_PROPERTY(bool skipTraversal READ skipTraversal WRITE setSkipTraversal NOTIFY flagsChanged)
    Q_PROPERTY(bool descendantsAreFocusable READ descendantsAreFocusable WRITE setDescendantsAreFocusable
            NOTIFY flagsChanged)
    Q_PROPERTY(bool descendantsAreTraversable READ descendantsAreTraversable WRITE
            setDescendantsAreTraversable NOTIFY flagsChanged)
    Q_PROPERTY(bool scope READ isScope WRITE setScope NOTIFY flagsChanged)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY flagsChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY focusChanged)
    Q_PROPERTY(bool hasPrimaryFocus READ hasPrimaryFocus NOTIFY focusChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)
    Q_PROPERTY(vexo::FocusNode* parentNode READ parentNode WRITE setParentNode NOTIFY parentNodeChanged)

public:
    explicit FocusNode(QObject* parent = nullptr);
    FocusNode(const QString& label, QObject* parent = nullptr);
    ~FocusNode() override;

    QString label() const { return m_label; }
    void setLabel(const QString& l);
    bool canRequestFocus() const { return m_canRequestFocus; }
    void setCanRequestFocus(bool v);
    bool skipTraversal() const { return m_skipTraversal; }
    void setSkipTraversal(bool v);
    bool descendantsAreFocusable() const { return m_descendantsAreFocusable; }
    void setDescendantsAreFocusable(bool v);
    bool descendantsAreTraversable() const { return m_descendantsAreTraversable; }
    void setDescendantsAreTraversable(bool v);
    bool isScope() const { return m_scope; }
    void setScope(bool v);
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool v);

    // This node or one below it holds the primary focus.
    bool hasFocus() const;
    bool hasPrimaryFocus() const;

    // Focus this node (a scope passes it on to the descendant that had it
    // last, or to its first control). Does nothing while detached.
    Q_INVOKABLE void requestFocus();
    Q_INVOKABLE void unfocus();

    // The node's rectangle in scene coordinates (after the shell's scaling):
    // the bound item's, else the one given with setRect().
    Q_INVOKABLE QRectF sceneRect() const;
    void setRect(const QRectF& r) { m_rect = r; }

    QQuickItem* item() const { return m_item; }
    void bindItem(QQuickItem* item);
    void unbindItem(QQuickItem* item);

    // The parent: from the item tree when bound, else the explicit one.
    FocusNode* parentNode() const;
    void setParentNode(FocusNode* p);

    // Bound: item in a window, visible and enabled. Unbound: the explicit
    // flag (true by default, so model-only nodes take part).
    bool isAttached() const;
    void setAttached(bool v) { m_attached = v; }

    bool isAncestorOf(const FocusNode* other) const;
    // Nearest scope above this node (never the node itself); null at the root.
    FocusNode* enclosingScope() const;
    // canRequestFocus, and no ancestor forbids focus to its descendants.
    bool canFocusNow() const;
    // Not skipped, and no ancestor keeps its descendants out of traversal.
    bool isTraversable() const;
    // Scopes remember which node below them was focused last.
    FocusNode* focusedChild() const { return m_focusedChild; }
    void setFocusedChild(FocusNode* n) { m_focusedChild = n; }
    // Layout direction of the bound item (LayoutMirroring), else the application's.
    bool isRightToLeft() const;

    // Key handlers are called in the order added until one does not answer Ignored.
    void addKeyHandler(QObject* owner, KeyHandler h);
    void removeKeyHandlers(QObject* owner);
    void setKeyHandler(KeyHandler h)
    {
        removeKeyHandlers(this);
        addKeyHandler(this, std::move(h));
    }
    KeyResult handleKey(QKeyEvent& e);

    // The traversal policy of the group this node opens (null for plain nodes).
    RevealingTraversalPolicy* groupPolicy() const { return m_groupPolicy; }
    void setGroupPolicy(RevealingTraversalPolicy* p) { m_groupPolicy = p; }

signals:
    void labelChanged();
    void flagsChanged();
    void focusChanged();
    void itemChanged();
    void parentNodeChanged();

private:
    friend class FocusManager;
    struct Handler {
        QPointer<QObject> owner;
        KeyHandler fn;
    };
    QString m_label;
    bool m_canRequestFocus = true;
    bool m_skipTraversal = false;
    bool m_descendantsAreFocusable = true;
    bool m_descendantsAreTraversable = true;
    bool m_scope = false;
    bool m_autofocus = false;
    bool m_attached = true;
    QRectF m_rect;
    QPointer<QQuickItem> m_item;
    QPointer<FocusNode> m_explicitParent;
    QPointer<FocusNode> m_focusedChild;
    QPointer<RevealingTraversalPolicy> m_groupPolicy;
    std::vector<Handler> m_handlers;
};

} // namespace vexo
