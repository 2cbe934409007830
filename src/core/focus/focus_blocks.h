#pragma once
#include "core/focus/focus_node.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vexo {

inline constexpr QRgb kAccent = 0xFF00D4FF;

// Channel-wise interpolation of two ARGB colours.
QColor lerpColor(const QColor& a, const QColor& b, double t);
// `c` with its alpha multiplied by `factor` (rounded to the nearest integer).
QColor withAlphaFactor(const QColor& c, double factor);

// The helpers of the QML focus looks: colours with an alpha factor rounded
// as above, channel-wise mixes, and the ease-out cubic of the card glow.
class FocusLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
public:
    explicit FocusLook(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    QColor accent() const { return QColor::fromRgba(kAccent); }
    Q_INVOKABLE QColor withAlpha(const QColor& c, double factor) const { return withAlphaFactor(c, factor); }
    Q_INVOKABLE QColor mix(const QColor& a, const QColor& b, double t) const { return lerpColor(a, b, t); }
    // The (0, 0, 0.58, 1) curve at progress p in 0..1.
    Q_INVOKABLE double easeOut(double p) const;
};

// The part every focusable block shares: an item, the node bound to it (the
// caller's focusNode, else one of its own), autofocus, and whether the node
// has focus (Qt's active focus is on the item or inside it).
class FocusableState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY nodeChanged)
    Q_PROPERTY(vexo::FocusNode* focusNode READ focusNode WRITE setFocusNode NOTIFY nodeChanged)
    Q_PROPERTY(vexo::FocusNode* node READ node NOTIFY nodeChanged)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
public:
    explicit FocusableState(QObject* parent = nullptr);
    ~FocusableState() override;
    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* t);
    FocusNode* focusNode() const { return m_external; }
    void setFocusNode(FocusNode* n);
    FocusNode* node() const { return m_external ? m_external.data() : m_own; }
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool v);
    bool focused() const { return node()->hasFocus(); }
    // A pointer press focuses the block.
    Q_INVOKABLE void press();

signals:
    void nodeChanged();
    void autofocusChanged();
    void focusedChanged();

protected:
    virtual KeyResult onKey(FocusNode& n, QKeyEvent& e) { return KeyResult::Ignored; }
    virtual void onFocusChanged() { }

private:
    void rebind(FocusNode* old);
    void updateFocused();
    QPointer<QQuickItem> m_target;
    QPointer<FocusNode> m_external;
    FocusNode* m_own;
    QPointer<FocusNode> m_bound;
    bool m_autofocus = false;
    bool m_toldFocused = false; // what focusedChanged said last
};

// The common tappable surface. Activate keys run tap while focused. The
// glow shows while focused and key navigation is active; FocusTile.qml
// animates it.
class FocusTileState : public FocusableState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool glowShown READ glowShown NOTIFY glowShownChanged)
public:
    explicit FocusTileState(QObject* parent = nullptr);
    bool glowShown() const { return m_glowShown; }

    Q_INVOKABLE void tap() { emit tapped(); }
    // A long press: runs longPressed and answers true when the tile has a
    // long-press action; otherwise false, and the release counts as a tap.
    Q_INVOKABLE bool longPress();

signals:
    void tapped();
    void longPressed();
    void glowShownChanged();

protected:
    KeyResult onKey(FocusNode& n, QKeyEvent& e) override;
    void onFocusChanged() override { updateGlow(); }

private:
    void updateGlow();
    bool m_glowShown = false;
};

// The card in a glow box: activate keys run activate while focused. Its
// glow depends on focus only; FocusGlow.qml animates it.
class FocusGlowState : public FocusableState {
    Q_OBJECT
    QML_ELEMENT
public:
    using FocusableState::FocusableState;
    Q_INVOKABLE void activate() { emit activated(); }

signals:
    void activated();

protected:
    KeyResult onKey(FocusNode& n, QKeyEvent& e) override;
};

// A non-focusable, untraversed node around a child that receives the keys
// the focused control inside leaves unhandled.
class KeyListenerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(vexo::FocusNode* listenerNode READ listenerNode CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY targetChanged)
public:
    explicit KeyListenerState(QObject* parent = nullptr);
    ~KeyListenerState() override;
    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* t);
    FocusNode* listenerNode() const { return m_listener; }
    bool rightToLeft() const { return m_rtl; }
    void setRightToLeft(bool v);

signals:
    void targetChanged();

protected:
    virtual KeyResult onKey(QKeyEvent& e) = 0;
    FocusNode* m_listener;
    QPointer<QQuickItem> m_target;
    bool m_rtl = false;
};

// Up and down (press and repeat) leave the child through the traversal
// policy; handled only when focus moved.
class UpDownFocusState : public KeyListenerState {
    Q_OBJECT
    QML_ELEMENT
public:
    using KeyListenerState::KeyListenerState;

protected:
    KeyResult onKey(QKeyEvent& e) override;
};

// A list or grid tile with a secondary control reached by keys only.
class KeyNavTileState : public KeyListenerState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vexo::FocusNode* secondaryNode READ secondaryNode CONSTANT)
    Q_PROPERTY(
        bool endArrowEntersAction READ endArrowEntersAction WRITE setEndArrowEntersAction NOTIFY changed)
public:
    explicit KeyNavTileState(QObject* parent = nullptr);
    FocusNode* secondaryNode() const { return m_secondary; }
    bool endArrowEntersAction() const { return m_endArrow; }
    void setEndArrowEntersAction(bool v);

signals:
    void menuKey();
    void changed();

protected:
    KeyResult onKey(QKeyEvent& e) override;

private:
    FocusNode* m_secondary;
    bool m_endArrow = false;
};

// An on/off row: left and right set the value (mirrored right to left),
// a tap or activate key toggles it.
class RemoteTapTargetState : public KeyListenerState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    using KeyListenerState::KeyListenerState;
    bool value() const { return m_value; }
    void setValue(bool v);
    Q_INVOKABLE void toggle() { emit changeRequested(!m_value); }

signals:
    void valueChanged();
    void changeRequested(bool value);

protected:
    KeyResult onKey(QKeyEvent& e) override;

private:
    bool m_value = false;
};

} // namespace vexo
