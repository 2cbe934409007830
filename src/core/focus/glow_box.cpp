/*
 * Produces the soft shadow of a rounded box as a picture and paints it. Painting asks for a
 * picture by pixel size and shadow values; a cache shared by the process answers, or the shadow is
 * made by blurring an alpha mask and tinting it. The mutex guards both the cache and the blur
 * count, as paint() may run on several render threads.
 */
#include "core/focus/glow_box.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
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
    // Holds the unblurred line, because the results are written over the pixels the window still
    // has to read.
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

QImage blurShadow(
    QSize pixels, double dpr, double margin, double radius, QColor color, double blur, double spread)
{
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(dpr, dpr);
        mp.setPen(Qt::NoPen);
        mp.setBrush(QColor(0, 0, 0, 255));
        const QSizeF logical = QSizeF(pixels) / dpr;
        const QRectF box = QRectF(QPointF(0, 0), logical).adjusted(margin, margin, -margin, -margin);
        const QRectF s = box.adjusted(-spread, -spread, spread, spread);
        // A negative spread may shrink the radius below zero, which is clamped to square corners.
        const double rr = std::max(0.0, radius + spread);
        mp.drawRoundedRect(s, rr, rr);
    }
    // The usual box-shadow conversion: sigma = blur * 0.57735 + 0.5,
    // approximated by three box blurs.
    const double sigma = blur > 0 ? (blur * 0.57735 + 0.5) * dpr : 0;
    // Three boxes of width w have variance (w * w - 1) / 4, so w = sqrt(4 * sigma * sigma + 1) and
    // the radius is about half of it. Blur 20 at dpr 1 gives sigma 12.05 and radius 12. Blur 0
    // gives 0, which leaves the edge sharp.
    const int boxR = sigma > 0 ? int(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)) : 0;
    for (int i = 0; i < 3; ++i)
        boxBlur(mask, boxR);
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    {
        QPainter sp(&shadow);
        // Keeps the colour only as far as the mask is opaque.
        sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        sp.drawImage(0, 0, mask);
    }
    // Set after the mask is drawn, so that both images match pixel for pixel above.
    shadow.setDevicePixelRatio(dpr);
    return shadow;
}

// Boxes of several windows may paint at once on their render threads.
struct Cache {
    QMutex mutex;
    QCache<QString, QImage> images { 32 * 1024 * 1024 }; // bytes
    int blurs = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

GlowBox::GlowBox(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

int GlowBox::blurs()
{
    QMutexLocker lock(&cache().mutex);
    return cache().blurs;
}

QImage GlowBox::shadowImage(
    QSizeF size, double dpr, double margin, double radius, QColor color, double blur, double spread)
{
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (pixels.isEmpty())
        return {};
    // Must name every value that changes the picture, or boxes would get each other's shadows.
    const QString key = QStringLiteral("%1x%2@%3 m%4 r%5 b%6 s%7 c%8")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr)
                            .arg(margin)
                            .arg(radius)
                            .arg(blur)
                            .arg(spread)
                            .arg(color.rgba(), 8, 16);
    Cache& c = cache();
    // Held during the blur too, so two threads wanting the same new shadow blur it once.
    QMutexLocker lock(&c.mutex);
    if (const QImage* hit = c.images.object(key))
        return *hit;
    ++c.blurs;
    auto* img = new QImage(blurShadow(pixels, dpr, margin, radius, color, blur, spread));
    // Copied before the insert, which takes ownership and deletes an image at once if it exceeds
    // the whole budget.
    const QImage out = *img;
    c.images.insert(key, img, std::max<qsizetype>(1, img->sizeInBytes()));
    return out;
}

void GlowBox::paint(QPainter* p)
{
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (box.width() <= 0 || box.height() <= 0 || m_shadow.alpha() == 0 || (m_blur <= 0 && m_spread <= 0))
        return;
    ++m_paints;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage img
        = shadowImage(QSizeF(width(), height()), dpr, m_margin, m_radius, m_shadow, m_blur, m_spread);
    p->drawImage(QPointF(0, 0), img);
}

} // namespace vexo
