#pragma once
#include "core/focus/focus_node.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace vexo {

inline constexpr QRgb kAccent = 0xFF00D4FF;

// Channel-wise interpolation of two ARGB colours.
QColor lerpColor(const QColor& a, const QColor& b, double t);
// `c` with its alpha multiplied by `factor` (rounded to the nearest integer).
QColor withAlphaFactor(const QColor& c, double factor);

// A value running between 0 and 1 toward a target. Proportional runs take
// the part of the duration that is left (an animation controller); others
// restart the full duration from where they are (an implicit animation).
class Progress : public QObject {
    Q_OBJECT
public:
    Progress(bool proportional, QObject* parent);
    double value() const { return m_value; }
    void runTo(double target, int durationMs, const QEasingCurve& curve = QEasingCurve());
signals:
    void valueChanged();

private:
    QVariantAnimation m_anim;
    double m_value = 0;
    bool m_proportional;
};

// The part every focusable block shares: an item, the node bound to it (the
// caller's focusNode, else one of its own), autofocus, and the focus state.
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
    bool focused() const { return m_focused; }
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
    bool m_focused = false;
};

// The common tappable surface. Activate keys run tap while focused; the glow
// shows while focused and key navigation is active, animated over 120 ms.
class FocusTileState : public FocusableState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool glowShown READ glowShown NOTIFY lookChanged)
    Q_PROPERTY(double glow READ glow NOTIFY lookChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY lookChanged)
    Q_PROPERTY(double borderWidth READ borderWidth CONSTANT)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY lookChanged)
    Q_PROPERTY(double shadowBlur READ shadowBlur NOTIFY lookChanged)
    Q_PROPERTY(double shadowSpread READ shadowSpread NOTIFY lookChanged)
public:
    explicit FocusTileState(QObject* parent = nullptr);
    bool glowShown() const { return m_glowShown; }
    double glow() const { return m_glow->value(); }
    QColor fillColor() const;
    QColor borderColor() const;
    double borderWidth() const { return 2; }
    QColor shadowColor() const;
    double shadowBlur() const { return 14 * glow(); }
    double shadowSpread() const { return 1 * glow(); }

    Q_INVOKABLE void tap() { emit tapped(); }
    // A long press: runs longPressed and answers true when the tile has a
    // long-press action; otherwise false, and the release counts as a tap.
    Q_INVOKABLE bool longPress();

signals:
    void tapped();
    void longPressed();
    void lookChanged();

protected:
    KeyResult onKey(FocusNode& n, QKeyEvent& e) override;
    void onFocusChanged() override { updateGlow(); }

private:
    void updateGlow();
    Progress* m_glow;
    bool m_glowShown = false;
};

// The animated glow box of cards: t runs to 1 on focus and back to 0 on
// blur over 300 ms, eased with (0, 0, 0.58, 1). Depends on focus only.
class FocusGlowState : public FocusableState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY lookChanged)
    Q_PROPERTY(double t READ t NOTIFY lookChanged)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY lookChanged)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY lookChanged)
    Q_PROPERTY(double shadowBlur READ shadowBlur NOTIFY lookChanged)
    Q_PROPERTY(double shadowSpread READ shadowSpread NOTIFY lookChanged)
public:
    explicit FocusGlowState(QObject* parent = nullptr);
    QColor glowColor() const { return m_color; }
    void setGlowColor(const QColor& c);
    double t() const;
    QColor fillColor() const { return withAlphaFactor(m_color, 0.18 * t()); }
    QColor borderColor() const { return withAlphaFactor(m_color, 0.7 * t() + 0.3); }
    double borderWidth() const { return 2 * t() + 1; }
    QColor shadowColor() const { return withAlphaFactor(m_color, 0.45 * t()); }
    double shadowBlur() const { return 16 * t() + 8; }
    double shadowSpread() const { return 3 * t() + 1; }
    Q_INVOKABLE void activate() { emit activated(); }

signals:
    void activated();
    void lookChanged();

protected:
    KeyResult onKey(FocusNode& n, QKeyEvent& e) override;
    void onFocusChanged() override;

private:
    Progress* m_controller;
    QColor m_color = QColor::fromRgba(kAccent);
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
