/*
 * Computes the canvas placement as a pure function and wraps it in an object that QML can bind to.
 * Each changed input of ShellLayout runs a full recompute(), which can also pass the canvas size
 * on to ShellState.
 */
#include "core/shell/shell_geometry.h"

#include "core/shell/shell_state.h"

#include <algorithm>
#include <cmath>

namespace vexo {
namespace {
constexpr double kCanvasFactor = 1.2;
constexpr double kMinCanvasWidth = 1200;
constexpr double kMaxCanvasWidth = 1920;

bool usable(double v)
{
    return std::isfinite(v) && v > 0;
}

ShellGeometry passthrough(double w, double h)
{
    // Keeps scale 1 and zero offsets; a negative or non-finite side becomes 0.
    ShellGeometry g;
    g.canvasWidth = std::isfinite(w) ? std::max(0.0, w) : 0.0;
    g.canvasHeight = std::isfinite(h) ? std::max(0.0, h) : 0.0;
    return g;
}
} // namespace

ShellGeometry shellGeometry(double W, double H, double marginPercent, bool videoMode)
{
    if (videoMode || !usable(W) || !usable(H))
        return passthrough(W, H);
    const double m = std::isfinite(marginPercent) ? marginPercent : 0.0;
    const double mx = W * m / 100.0;
    const double my = H * m / 100.0;
    const double w = W - 2 * mx;
    const double h = H - 2 * my;
    if (!usable(w) || !usable(h))
        return passthrough(W, H);

    ShellGeometry g;
    g.scaled = true;
    g.marginX = mx;
    g.marginY = my;
    // A 1920x1080 window with 5 percent margin leaves 1728x972. 1728 * 1.2 = 2073.6 is clamped to
    // 1920, the height becomes 1080 and the scale 0.9, drawn at (96, 54). Only the width is
    // clamped; the height follows the aspect ratio.
    g.canvasWidth = std::clamp(w * kCanvasFactor, kMinCanvasWidth, kMaxCanvasWidth);
    g.canvasHeight = h * g.canvasWidth / w;
    g.scale = w / g.canvasWidth;
    // The canvas fills the inner area exactly; centring leaves only the margin.
    g.x = mx + (w - g.canvasWidth * g.scale) / 2;
    g.y = my + (h - g.canvasHeight * g.scale) / 2;
    return g;
}

void ShellLayout::setWindowWidth(double v)
{
    if (m_windowWidth == v)
        return;
    m_windowWidth = v;
    recompute();
}

void ShellLayout::setWindowHeight(double v)
{
    if (m_windowHeight == v)
        return;
    m_windowHeight = v;
    recompute();
}

void ShellLayout::setMarginPercent(double v)
{
    if (m_marginPercent == v)
        return;
    m_marginPercent = v;
    recompute();
}

void ShellLayout::setVideoMode(bool v)
{
    if (m_videoMode == v)
        return;
    m_videoMode = v;
    recompute();
}

void ShellLayout::setPublishToShell(bool v)
{
    if (m_publish == v)
        return;
    m_publish = v;
    recompute();
}

void ShellLayout::recompute()
{
    // Sent before the new geometry exists, so a handler reading the outputs here still gets the
    // old ones; geometryChanged marks the new values, after ShellState has them.
    emit inputsChanged();
    m_geo = shellGeometry(m_windowWidth, m_windowHeight, m_marginPercent, m_videoMode);
    if (m_publish)
        ShellState::instance()->setVirtualSize(m_geo.canvasWidth, m_geo.canvasHeight);
    emit geometryChanged();
}

} // namespace vexo
