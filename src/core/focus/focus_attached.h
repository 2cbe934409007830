#pragma once
#include "core/focus/focus_node.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vexo {

// Focus.* on an Item: binds the item to a focus node. Give `node` to bind a
// node made elsewhere (usually by a C++ screen state); otherwise the first use
// of any Focus property makes a node of the item's own. The flags set here are
// applied to whichever node is bound. hasFocus and hasPrimaryFocus are the
// node's, read from Qt's active focus. An item that is a FocusScope makes its
// node a scope.
class FocusAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vexo::FocusNode* node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY nodeChanged)
    Q_PROPERTY(bool canRequestFocus READ canRequestFocus WRITE setCanRequestFocus NOTIFY nodeChanged)
    Q_PROPERTY(bool skipTraversal READ skipTraversal WRITE setSkipTraversal NOTIFY nodeChanged)
    Q_PROPERTY(bool descendantsAreFocusable READ descendantsAreFocusable WRITE setDescendantsAreFocusable
            NOTIFY nodeChanged)
    Q_PROPERTY(bool descendantsAreTraversable READ descendantsAreTraversable WRITE
            setDescendantsAreTraversable NOTIFY nodeChanged)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY nodeChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY focusChanged)
    Q_PROPERTY(bool hasPrimaryFocus READ hasPrimaryFocus NOTIFY focusChanged)
public:
    explicit FocusAttached(QObject* parent);
    ~FocusAttached() override;

    FocusNode* node();
    void setNode(FocusNode* n);
    QString label() { return node()->label(); }
    void setLabel(const QString& v);
    bool canRequestFocus() { return node()->canRequestFocus(); }
    void setCanRequestFocus(bool v);
    bool skipTraversal() { return node()->skipTraversal(); }
    void setSkipTraversal(bool v);
    bool descendantsAreFocusable() { return node()->descendantsAreFocusable(); }
    void setDescendantsAreFocusable(bool v);
    bool descendantsAreTraversable() { return node()->descendantsAreTraversable(); }
    void setDescendantsAreTraversable(bool v);
    bool autofocus() { return node()->autofocus(); }
    void setAutofocus(bool v);
    bool hasFocus() const { return m_node && m_node->hasFocus(); }
    bool hasPrimaryFocus() const { return m_node && m_node->hasPrimaryFocus(); }

signals:
    void nodeChanged();
    void focusChanged();

private:
    void bind(FocusNode* n);
    void applyFlags();
    void scheduleAutofocus();

    QPointer<QQuickItem> m_item;
    QPointer<FocusNode> m_node;
    FocusNode* m_own = nullptr;
    // Flags set through the attached properties, applied to the bound node.
    std::optional<QString> m_label;
    std::optional<bool> m_canRequestFocus, m_skipTraversal, m_descendantsFocusable, m_descendantsTraversable,
        m_autofocus;
    bool m_autofocusQueued = false;
};

class FocusAttachedType : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Focus)
    QML_UNCREATABLE("Focus is an attached property")
    QML_ATTACHED(FocusAttached)
public:
    static FocusAttached* qmlAttachedProperties(QObject* object) { return new FocusAttached(object); }
};

// FocusView.enabled on a ListView or GridView: the view takes part in the
// traversal policy. It gives up its own arrow-key navigation
// (keyNavigationEnabled) to the policy, whose arrow moves then also reach
// rows the view has not built yet. Views without it keep their own keys.
class FocusViewAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit FocusViewAttached(QObject* parent);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool v);
    // The view has FocusView.enabled set.
    static bool takesPart(const QQuickItem* view);

signals:
    void enabledChanged();

private:
    bool m_enabled = false;
    bool m_viewKeyNavigation = true;
};

class FocusViewAttachedType : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FocusView)
    QML_UNCREATABLE("FocusView is an attached property")
    QML_ATTACHED(FocusViewAttached)
public:
    static FocusViewAttached* qmlAttachedProperties(QObject* object) { return new FocusViewAttached(object); }
};

// Autofocus in Qt's terms: when nothing inside the item's FocusScope has
// focus yet, the node takes focus at once (and becomes what the scope
// remembers); otherwise nothing changes. Only for an attached node that can
// take focus.
void applyAutofocus(FocusNode* node);

} // namespace vexo
