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
// reaching the handlers of the nodes above and the traversal policy; the
// items above still see it with their own Qt Quick key handling, and so do
// the application's shortcuts. It lasts for that one delivery of the event.
enum class KeyResult { Ignored, Handled, SkipRemaining };

class FocusNode;
using KeyHandler = std::function<KeyResult(FocusNode& node, QKeyEvent& event)>;

// Focus metadata and key handlers on a Qt Quick item (bound through the
// Focus attached type or by a block). Focus itself is Qt's: the node has
// focus while the window's active focus item is its item or lies inside it,
// and a node whose item is a FocusScope is a scope whose memory is the
// FocusScope's. The node's parent is the node of the nearest ancestor item
// that has one. A node without an item never has focus.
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
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY flagsChanged)
    Q_PROPERTY(bool scope READ isScope NOTIFY itemChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY focusChanged)
    Q_PROPERTY(bool hasPrimaryFocus READ hasPrimaryFocus NOTIFY focusChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)
    Q_PROPERTY(vexo::FocusNode* parentNode READ parentNode NOTIFY itemChanged)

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
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool v);

    // The bound item is a FocusScope.
    bool isScope() const;

    // The window's active focus item is the item or lies inside it.
    bool hasFocus() const;
    // ... and this is the nearest node above the active focus item.
    bool hasPrimaryFocus() const;

    // Gives the item active focus. A scope passes it on to the item its
    // FocusScope remembers, else to its autofocus node, else to its first
    // control in reading order. A node whose item is not in a window yet
    // waits until it is (a later request replaces the wait); a hidden or
    // disabled item, or a node that cannot take focus, is left alone.
    Q_INVOKABLE void requestFocus();
    // Takes focus out of the node, to its enclosing scope.
    Q_INVOKABLE void unfocus();

    // The item's rectangle in scene coordinates (after the shell's
    // scaling); empty without an item.
    Q_INVOKABLE QRectF sceneRect() const;

    QQuickItem* item() const { return m_item; }
    void bindItem(QQuickItem* item);
    void unbindItem(QQuickItem* item);

    // The node of the nearest ancestor item that has one.
    FocusNode* parentNode() const;

    // The item is in a window, visible and enabled.
    bool isAttached() const;

    bool isAncestorOf(const FocusNode* other) const;
    // Nearest scope above this node (never the node itself); null at the root.
    FocusNode* enclosingScope() const;
    // canRequestFocus, and no ancestor forbids focus to its descendants.
    bool canFocusNow() const;
    // Not skipped, and no ancestor keeps its descendants out of traversal.
    bool isTraversable() const;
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

private:
    friend class FocusManager;
    struct Handler {
        QPointer<QObject> owner;
        KeyHandler fn;
    };
    void focusScope();
    // Emits focusChanged when hasFocus or hasPrimaryFocus differ from what
    // the last emission said.
    void notifyFocus();

    QString m_label;
    bool m_canRequestFocus = true;
    bool m_skipTraversal = false;
    bool m_descendantsAreFocusable = true;
    bool m_descendantsAreTraversable = true;
    bool m_autofocus = false;
    bool m_toldFocus = false;
    bool m_toldPrimary = false;
    QPointer<QQuickItem> m_item;
    QPointer<RevealingTraversalPolicy> m_groupPolicy;
    std::vector<Handler> m_handlers;
};

} // namespace vexo
