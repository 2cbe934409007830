#pragma once
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

class FocusNode;
class RevealingTraversalPolicy;

// An Item whose subtree moves focus with `policy` (its own
// RevealingTraversalPolicy unless one is given). Its node takes no focus and
// is skipped by traversal.
class FocusTraversalGroup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vexo::RevealingTraversalPolicy* policy READ policy WRITE setPolicy NOTIFY policyChanged)
    Q_PROPERTY(vexo::FocusNode* node READ node CONSTANT)
public:
    explicit FocusTraversalGroup(QQuickItem* parent = nullptr);
    RevealingTraversalPolicy* policy() const;
    void setPolicy(RevealingTraversalPolicy* p);
    FocusNode* node() const { return m_node; }

signals:
    void policyChanged();

protected:
    FocusNode* m_node;
    RevealingTraversalPolicy* m_ownPolicy;
    QPointer<RevealingTraversalPolicy> m_policy;
};

// The root of the application's focus: one traversal group with one
// RevealingTraversalPolicy around everything, which is also the outermost
// scope (a focused FocusScope). When it is complete it installs the key mode listener and forces
// the traditional highlight, in this order.
class FocusRoot : public FocusTraversalGroup {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FocusRoot(QQuickItem* parent = nullptr);

protected:
    void componentComplete() override;
};

} // namespace vexo
