#pragma once
#include "core/focus/focus_node.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

// Focus.* on an Item: binds the item to a focus node. Give `node` to bind a
// node made elsewhere (usually by a C++ screen state); otherwise the first use
// of any Focus property makes a node of the item's own. The flags set here are
// applied to whichever node is bound. The node's primary focus and the item's
// active focus follow each other.
class FocusAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vexo::FocusNode* node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY nodeChanged)
    Q_PROPERTY(bool canRequestFocus READ canRequestFocus WRITE setCanRequestFocus NOTIFY nodeChanged)
    Q_PROPERTY(bool skipTraversal READ skipTraversal WRITE setSkipTraversal NOTIFY nodeChanged)
    Q_PROPERTY(bool scope READ scope WRITE setScope NOTIFY nodeChanged)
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
    bool scope() { return node()->isScope(); }
    void setScope(bool v);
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
    std::optional<bool> m_canRequestFocus, m_skipTraversal, m_scope, m_autofocus;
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

// Requests focus for `node` when it takes its first focus in its scope: at
// once when nothing in the scope has focus, else it becomes the node the
// scope returns to.
void applyAutofocus(FocusNode* node);

} // namespace vexo
