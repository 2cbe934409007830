#include "core/focus/glow_box.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vexo {

namespace {

// One pass of a box blur of the given radius over an 8-bit alpha image,
// horizontally then vertically.
void boxBlur(QImage& img, int r)
{
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto px = [&](int i) -> uchar& { return horizontal ? img.scanLine(l)[i] : img.scanLine(i)[l]; };
            for (int i = 0; i < n; ++i)
                line[i] = px(i);
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < n) ? line[i] : 0;
            const int span = 2 * r + 1;
            for (int i = 0; i < n; ++i) {
                px(i) = uchar(sum / span);
                const int out = i - r, in = i + r + 1;
                sum += (in < n ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    pass(true);
    pass(false);
}

} // namespace

GlowBox::GlowBox(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GlowBox::paint(QPainter* p)
{
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    if (m_shadow.alpha() > 0 && (m_blur > 0 || m_spread > 0)) {
        // The usual box-shadow conversion: sigma = blur * 0.57735 + 0.5,
        // approximated by three box blurs.
        const double sigma = m_blur > 0 ? m_blur * 0.57735 + 0.5 : 0;
        const int boxR = sigma > 0 ? int(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)) : 0;
        QImage mask(int(std::ceil(width())), int(std::ceil(height())), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.setPen(Qt::NoPen);
            mp.setBrush(QColor(0, 0, 0, 255));
            const QRectF s = box.adjusted(-m_spread, -m_spread, m_spread, m_spread);
            const double rr = std::max(0.0, m_radius + m_spread);
            mp.drawRoundedRect(s, rr, rr);
        }
        for (int i = 0; i < 3; ++i)
            boxBlur(mask, boxR);
        QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(m_shadow);
        {
            QPainter sp(&shadow);
            sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            sp.drawImage(0, 0, mask);
        }
        p->drawImage(0, 0, shadow);
    }
    QPainterPath path;
    const double bw = m_borderWidth;
    path.addRoundedRect(box, m_radius, m_radius);
    p->fillPath(path, m_fill);
    if (bw > 0 && m_border.alpha() > 0) {
        const QRectF inner = box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        const double r = std::max(0.0, m_radius - bw / 2);
        p->setPen(QPen(m_border, bw));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(inner, r, r);
    }
}

} // namespace vexo
