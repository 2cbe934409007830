#pragma once
#include "core/focus/focus_blocks.h"

#include <QSet>

namespace vexo {

// The remote-friendly text field. The field as a whole (navNode, "tvNav"
// unless the caller gives one) takes part in traversal and shows a ring;
// the editor inside (editNode, "tvEdit") is never reached by traversal and
// is entered with an activate key or a click. Escape and the back keys leave
// editing; the on-screen keyboard is hidden whenever no field is editing.
// The ring (TvTextField.qml) shows while navFocused.
class TvTextFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY nodesChanged)
    Q_PROPERTY(QQuickItem* editor READ editor WRITE setEditor NOTIFY nodesChanged)
    Q_PROPERTY(vexo::FocusNode* navFocusNode READ navFocusNode WRITE setNavFocusNode NOTIFY nodesChanged)
    Q_PROPERTY(vexo::FocusNode* navNode READ navNode NOTIFY nodesChanged)
    Q_PROPERTY(vexo::FocusNode* editNode READ editNode CONSTANT)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY nodesChanged)
    Q_PROPERTY(bool navFocused READ navFocused NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
public:
    static constexpr double kKeyboardMargin = 16; // in the field's own pixels

    explicit TvTextFieldState(QObject* parent = nullptr);
    ~TvTextFieldState() override;

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* t);
    QQuickItem* editor() const { return m_editor; }
    void setEditor(QQuickItem* e);
    FocusNode* navFocusNode() const { return m_externalNav; }
    void setNavFocusNode(FocusNode* n);
    FocusNode* navNode();
    FocusNode* editNode() const { return m_edit; }
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool v);
    bool navFocused() const { return m_navFocused; }
    bool editing() const { return m_edit->hasPrimaryFocus(); }

    Q_INVOKABLE void startEditing();
    // The editor's action key: submitted(text), then back to the field as a whole.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void keepAboveKeyboard();

    // Edit nodes of all fields that have focus now.
    static const QSet<FocusNode*>& editingFields();
    // Sends the hide request when no field is editing.
    static void hideKeyboardIfIdle();
    // hideKeyboardIfIdle after the current event (requests in one turn are
    // merged).
    static void scheduleHideKeyboardIfIdle();

signals:
    void nodesChanged();
    void stateChanged();
    void submitted(const QString& text);

private:
    KeyResult onNavKey(QKeyEvent& e);
    void bindNav(FocusNode* old);
    void onEditFocus();
    void onNavFocus();
    void onMetrics();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_editor;
    QPointer<FocusNode> m_externalNav;
    FocusNode* m_ownNav = nullptr;
    QPointer<FocusNode> m_boundNav;
    FocusNode* m_edit;
    bool m_autofocus = false;
    bool m_navFocused = false;
    bool m_wasEditing = false;
    bool m_swallowActivate = false;
};

} // namespace vexo
