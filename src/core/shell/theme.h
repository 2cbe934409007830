/*
 * Holds the palette as plain constants for C++ and offers the same values to QML as a singleton.
 * The getters build a QColor from a constant on each call, and the two focus fills go through
 * withOpacity(), which lays a translucent alpha over the primary colour. Changing a constant
 * therefore changes both sides.
 */
#pragma once
// The dark theme's colours, for QML (`Theme`) and C++.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexo {

namespace theme {
// Written as 0xAARRGGBB; the leading FF is full opacity, which fromRgba() keeps.
inline constexpr QRgb kBackground = 0xFF020205;
inline constexpr QRgb kPrimary = 0xFF00D4FF;
inline constexpr QRgb kSecondary = 0xFF8B5CF6;
inline constexpr QRgb kSurface = 0xFF0D0D18;
inline constexpr QRgb kError = 0xFFCF6679;
inline constexpr double kFocusOpacity = 0.22;
inline constexpr double kFocusedButtonOpacity = 0.18;
inline constexpr int kFocusedButtonBorder = 2;
} // namespace theme

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    // Text on primary, secondary and error; text on surface and background.
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor focus READ focus CONSTANT)
    Q_PROPERTY(QColor focusedButtonFill READ focusedButtonFill CONSTANT)
    Q_PROPERTY(int focusedButtonBorder READ focusedButtonBorder CONSTANT)
public:
    using QObject::QObject;
    // Replaces the alpha in rgb instead of scaling it: kPrimary at 0.22 loses its FF and gets
    // about 56 of 255 (0.22 x 255 = 56.1).
    static QColor withOpacity(QRgb rgb, double opacity)
    {
        QColor c = QColor::fromRgba(rgb);
        c.setAlphaF(float(opacity));
        return c;
    }
    QColor background() const { return QColor::fromRgba(theme::kBackground); }
    QColor primary() const { return QColor::fromRgba(theme::kPrimary); }
    QColor secondary() const { return QColor::fromRgba(theme::kSecondary); }
    QColor surface() const { return QColor::fromRgba(theme::kSurface); }
    QColor error() const { return QColor::fromRgba(theme::kError); }
    QColor onAccent() const { return QColor(Qt::black); }
    QColor onSurface() const { return QColor(Qt::white); }
    QColor focus() const { return withOpacity(theme::kPrimary, theme::kFocusOpacity); }
    // Fainter than focus(): 0.18 x 255 = 45.9, an alpha of about 46.
    QColor focusedButtonFill() const { return withOpacity(theme::kPrimary, theme::kFocusedButtonOpacity); }
    int focusedButtonBorder() const { return theme::kFocusedButtonBorder; }
};

} // namespace vexo
