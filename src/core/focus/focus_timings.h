#pragma once
#include <QEasingCurve>

namespace vexo {

// Every duration of the focus layer, in milliseconds. Tests hand in short
// ones through RemoteNavigation::setTimings().
struct FocusTimings {
    int revealMs = 150; // focusAndReveal scroll
    int tileGlowMs = 120; // FocusTile decoration
    int cardGlowMs = 300; // FocusGlow controller
    int ringMs = 150; // TvTextField focus ring
    int keyboardScrollMs = 180; // TvTextField keepAboveKeyboard
    int longPressMs = 800; // FocusTile long press (the toolkit's usual delay)
};

// The ease-out cubic (0, 0, 0.58, 1). Qt's OutCubic is a different curve.
QEasingCurve easeOutCubicBezier();

} // namespace vexo
