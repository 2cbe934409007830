/*
 * Draws the home screen's backdrops, hero layers, wordmark and icons as Qt Quick painted items.
 * Property setters store a new value, emit a change signal and schedule a repaint; paint() later
 * draws from the stored values at the item's current size. Setters filter out values that change
 * nothing, either by plain comparison or by asking a painter object whether the picture would
 * differ. That filter matters for animated phases, which would otherwise repaint without need.
 */
#include "home/tiles/painted_items.h"

#include "home/tiles/hero_assets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace vexo {

namespace {
QSizeF sizeOf(const QQuickItem* item)
{
    return { item->width(), item->height() };
}
} // namespace

// ---- SectionBackdrop -----------------------------------------------------------

SectionBackdrop::SectionBackdrop(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SectionBackdrop::paint(QPainter* p)
{
    // Counts calls, including those that end early because the item is empty.
    ++m_paints;
    if (m_radius <= 0) {
        m_painter.paint(*p, sizeOf(this));
    } else {
        // Rounded corners are made by drawing off screen and using the result as a brush for a
        // rounded path. Sizes round up, so an item 100.5 wide gets 101 pixels and its last partial
        // column is covered.
        const QSize pixels(int(std::ceil(width())), int(std::ceil(height())));
        if (pixels.isEmpty())
            return;
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The inner painter must end before the picture is used as a brush, hence the scope.
            QPainter ip(&picture);
            m_painter.paint(ip, sizeOf(this));
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
        p->setRenderHint(QPainter::Antialiasing);
        p->fillPath(path, QBrush(picture));
    }
}

void SectionBackdrop::setRadius(double r)
{
    // An exact comparison is enough, as it only has to catch the same value being set again.
    if (r == m_radius)
        return;
    m_radius = r;
    emit changed();
    update();
}

void SectionBackdrop::setType(CategoryBackgroundType t)
{
    // The accent follows the type until setAccent() has been called; from then on the chosen
    // colour survives type changes.
    const SectionBackdropPainter next(t, m_accentSet ? m_accent : sectionAccent(t));
    // Compared before m_painter is replaced, as the old painter is the reference.
    const bool repaint = next.needsRepaint(m_painter);
    m_painter = next;
    if (!m_accentSet)
        m_accent = sectionAccent(t);
    if (repaint) {
        emit changed();
        update();
    }
}

void SectionBackdrop::setAccent(const QColor& c)
{
    // Marked even when the colour equals the current one, so a later type change won't replace it.
    m_accentSet = true;
    if (c == m_accent)
        return;
    m_accent = c;
    m_painter = SectionBackdropPainter(m_painter.type(), c);
    emit changed();
    update();
}

// ---- PlaceholderCanvas -----------------------------------------------------------

PlaceholderCanvas::PlaceholderCanvas(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PlaceholderCanvas::paint(QPainter* p)
{
    // Without a radius the art goes straight to the item, which saves the off-screen picture.
    if (m_radius <= 0) {
        PlaceholderArtPainter(m_name).paint(*p, sizeOf(this));
        return;
    }
    const QSize pixels(int(std::ceil(width())), int(std::ceil(height())));
    if (pixels.isEmpty())
        return;
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter ip(&picture);
        PlaceholderArtPainter(m_name).paint(ip, sizeOf(this));
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, QBrush(picture));
}

void PlaceholderCanvas::setRadius(double r)
{
    if (r == m_radius)
        return;
    m_radius = r;
    // Radius changes are announced through nameChanged as well.
    emit nameChanged();
    update();
}

DiagonalGradient::DiagonalGradient(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DiagonalGradient::paint(QPainter* p)
{
    // Runs from the top left to the bottom right corner, so the even mix of both colours passes
    // through the centre whatever the item's proportions.
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, g);
}

void DiagonalGradient::setFrom(const QColor& c)
{
    if (c == m_from)
        return;
    m_from = c;
    emit changed();
    update();
}

void DiagonalGradient::setTo(const QColor& c)
{
    if (c == m_to)
        return;
    m_to = c;
    emit changed();
    update();
}

void DiagonalGradient::setRadius(double r)
{
    if (r == m_radius)
        return;
    m_radius = r;
    emit changed();
    update();
}

void PlaceholderCanvas::setName(const QString& n)
{
    // The painter decides whether the new name would look different. If not, m_name keeps the
    // earlier name and no signal is sent.
    if (!PlaceholderArtPainter(n).needsRepaint(PlaceholderArtPainter(m_name)))
        return;
    m_name = n;
    emit nameChanged();
    update();
}

// ---- SatelliteOrbits -------------------------------------------------------------

SatelliteOrbits::SatelliteOrbits(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SatelliteOrbits::paint(QPainter* p)
{
    m_painter.paint(*p, sizeOf(this));
}

void SatelliteOrbits::apply(const SatelliteOrbitPainter& next)
{
    // The old painter has to be asked about before it is overwritten. The new one is stored even
    // when nothing needs repainting.
    const bool repaint = next.needsRepaint(m_painter);
    m_painter = next;
    if (repaint) {
        emit changed();
        update();
    }
}

void SatelliteOrbits::setPhase(int k, double v)
{
    // k is used as an index without a check, so callers must pass a valid orbit index, counted
    // from 0.
    m_phases[size_t(k)] = v;
    apply(SatelliteOrbitPainter(m_phases, pictures(), m_front));
}

void SatelliteOrbits::setFront(bool v)
{
    m_front = v;
    apply(SatelliteOrbitPainter(m_phases, pictures(), m_front));
}

void SatelliteOrbits::setSatellites(SatelliteImages* images)
{
    // The object is neither copied nor given a new parent here.
    m_images = images;
    apply(SatelliteOrbitPainter(m_phases, pictures(), m_front));
}

// ---- CornerBracket ---------------------------------------------------------------

CornerBracket::CornerBracket(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CornerBracket::paint(QPainter* p)
{
    CornerBracketPainter(m_color).paint(*p, sizeOf(this));
}

void CornerBracket::setColor(const QColor& c)
{
    // Comparing painters rather than colours leaves the decision about what is visible to the
    // painter class.
    if (!CornerBracketPainter(c).needsRepaint(CornerBracketPainter(m_color)))
        return;
    m_color = c;
    emit colorChanged();
    update();
}

// ---- Starfield -------------------------------------------------------------------

Starfield::Starfield(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Starfield::paint(QPainter* p)
{
    // The clip must be set before the stars are drawn. A radius of zero leaves the drawing
    // unclipped.
    if (m_clipRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, width(), height()), m_clipRadius, m_clipRadius);
        p->setClipPath(clip);
    }
    StarfieldPainter(m_phase).paint(*p, sizeOf(this));
}

void Starfield::setPhase(double v)
{
    if (!StarfieldPainter(v).needsRepaint(StarfieldPainter(m_phase)))
        return;
    m_phase = v;
    emit phaseChanged();
    update();
}

void Starfield::setClipRadius(double v)
{
    if (v == m_clipRadius)
        return;
    m_clipRadius = v;
    emit phaseChanged();
    update();
}

// ---- HeroBackdrop ----------------------------------------------------------------

HeroBackdrop::HeroBackdrop(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void HeroBackdrop::paint(QPainter* p)
{
    const QRectF r(0, 0, width(), height());
    if (r.isEmpty())
        return;
    p->setRenderHint(QPainter::Antialiasing);
    // The radius follows the shorter side. An 800 x 400 item gets 440, so the middle stop lies 264
    // from the centre, and the corners, about 447 away, take the last colour.
    QRadialGradient g(r.center(), 1.1 * std::min(r.width(), r.height()));
    g.setColorAt(0, QColor::fromRgba(0xFF0A1428));
    g.setColorAt(0.6, QColor::fromRgba(0xFF03060F));
    g.setColorAt(1, QColor::fromRgba(0xFF010206));
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p->fillPath(path, g);
}

void HeroBackdrop::setRadius(double v)
{
    if (v == m_radius)
        return;
    m_radius = v;
    emit radiusChanged();
    update();
}

// ---- CircleImage -----------------------------------------------------------------

CircleImage::CircleImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircleImage::paint(QPainter* p)
{
    // Also keeps the divisions below from meeting an image of zero size.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    // Cover fit: the image scaled to fill the box, centred.
    const double scale = std::max(box.width() / m_image.width(), box.height() / m_image.height());
    // A 200 x 100 image in a 50 x 50 box has scale 0.5 and is drawn at 100 x 50, shifted left by
    // 25 so that its middle shows.
    const QSizeF drawn(m_image.width() * scale, m_image.height() * scale);
    QBrush brush(m_image);
    QTransform t;
    // The shift comes first because it is in item units; placed after the scale, it would itself
    // be scaled.
    t.translate((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2);
    t.scale(scale, scale);
    brush.setTransform(t);
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    // The box is used as it is, so unequal sides give an ellipse.
    p->drawEllipse(box);
}

void CircleImage::setAsset(const QString& a)
{
    if (a == m_asset)
        return;
    m_asset = a;
    // Loaded here so that paint() never reads files. A picture not yet cached is decoded while the
    // caller waits. If that fails the image is null and nothing is drawn, and setting the same
    // name again doesn't retry.
    m_image = a.isEmpty() ? QImage() : HeroImageCache::instance().image(a);
    emit assetChanged();
    update();
}

// ---- GoldWordmark ----------------------------------------------------------------

GoldWordmark::GoldWordmark(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QFont GoldWordmark::wordmarkFont()
{
    // Used for both measuring and drawing, so the implicit size fits the painted text.
    QFont f;
    f.setPixelSize(42);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    return f;
}

void GoldWordmark::setText(const QString& t)
{
    if (t == m_text)
        return;
    m_text = t;
    const QFontMetricsF m(wordmarkFont());
    // Rounded up to whole pixels so that fractional text sizes aren't cut off. The advance
    // includes the letter spacing.
    setImplicitSize(std::ceil(m.horizontalAdvance(t)), std::ceil(m.height()));
    emit textChanged();
    update();
}

void GoldWordmark::paint(QPainter* p)
{
    const QFont f = wordmarkFont();
    const QFontMetricsF m(f);
    QPainterPath path;
    // addText() places the baseline, so the ascent moves the top of the text to the item's top
    // edge.
    path.addText(QPointF(0, m.ascent()), f, m_text);
    // The gold spans the item's width, not the text's, so a wider item shows only the first part
    // of the gradient on its letters.
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor::fromRgba(0xFFFFE9A8));
    g.setColorAt(0.5, QColor::fromRgba(0xFFD4A93C));
    g.setColorAt(1, QColor::fromRgba(0xFF8A5E12));
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, g);
}

// ---- TileIcon --------------------------------------------------------------------

TileIcon::TileIcon(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TileIcon::setName(const QString& n)
{
    if (n == m_name)
        return;
    m_name = n;
    emit changed();
    update();
}

void TileIcon::setColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit changed();
    update();
}

void TileIcon::paint(QPainter* p)
{
    const double side = std::min(width(), height());
    // The largest centred square: an item of 40 x 24 gives a 24 square starting at x = 8.
    drawIcon(*p, m_name, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_color);
}

void TileIcon::drawIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& colour)
{
    if (box.isEmpty())
        return;
    // Saved here and restored at the end, because the painter belongs to the caller and its
    // transform, pen and brush are changed below.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Shapes are given on a 24 x 24 grid. The pen scales too, so its width of 2 becomes 4 pixels
    // in a box of 48.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Both names share the set and its aerial; "live_tv" adds a filled play triangle, "tv" a foot
    // line.
    if (name == QLatin1String("live_tv") || name == QLatin1String("tv")) {
        p.drawRoundedRect(QRectF(2.5, 6.5, 19, 13), 2, 2);
        p.drawLine(QPointF(8, 2.5), QPointF(12, 6.5));
        p.drawLine(QPointF(16, 2.5), QPointF(12, 6.5));
        if (name == QLatin1String("live_tv")) {
            QPainterPath play;
            play.moveTo(10, 10);
            play.lineTo(15, 13);
            play.lineTo(10, 16);
            play.closeSubpath();
            p.fillPath(play, colour);
        } else {
            p.drawLine(QPointF(8, 22), QPointF(16, 22));
        }
    } else if (name == QLatin1String("movie")) {
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        // Two uprights split off side strips, which the short lines below divide into film
        // perforations.
        for (const double x : { 7.0, 17.0 }) {
            p.drawLine(QPointF(x, 4), QPointF(x, 20));
        }
        for (const double y : { 8.0, 12.0, 16.0 }) {
            p.drawLine(QPointF(3, y), QPointF(7, y));
            p.drawLine(QPointF(17, y), QPointF(21, y));
        }
    } else if (name == QLatin1String("sports_soccer")) {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath pent;
        for (int k = 0; k < 5; ++k) {
            // Corners are 72 degrees apart, starting at the top because y grows downwards: k = 0
            // gives -90 degrees and the point (12, 8), with a seam up to the ball's edge at (12,
            // 2.5).
            const double a = (k * 72.0 - 90.0) * M_PI / 180.0;
            const QPointF pt(12 + 4 * std::cos(a), 12 + 4 * std::sin(a));
            k == 0 ? pent.moveTo(pt) : pent.lineTo(pt);
            p.drawLine(pt, QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
        }
        pent.closeSubpath();
        p.fillPath(pent, colour);
    } else if (name == QLatin1String("child_care")) {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setBrush(colour);
        // The eyes are filled without an outline, which would more than double their radius of
        // 1.3. The pen is put back for the arcs.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8.8, 10.5), 1.3, 1.3);
        p.drawEllipse(QPointF(15.2, 10.5), 1.3, 1.3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // runs clockwise from -20 to -160 degrees, through the bottom, and makes the smile.
        p.drawArc(QRectF(8, 11, 8, 6), -20 * 16, -140 * 16);
        // Runs from 200 to 340 degrees, also through the bottom, and hangs as a curl inside the
        // top of the head.
        p.drawArc(QRectF(9, 1.5, 6, 5), 200 * 16, 140 * 16);
    } else if (name == QLatin1String("play_arrow")) {
        QPainterPath play;
        play.moveTo(8, 5);
        play.lineTo(19, 12);
        play.lineTo(8, 19);
        play.closeSubpath();
        // The wide round-joined outline softens the triangle's corners and enlarges it by 1.25
        // units on its sides.
        QPen round(colour, 2.5);
        round.setJoinStyle(Qt::RoundJoin);
        p.setPen(round);
        p.setBrush(colour);
        p.drawPath(play);
    } else if (name == QLatin1String("arrow_back") || name == QLatin1String("arrow_forward")) {
        const bool back = name == QLatin1String("arrow_back");
        // The two arrows mirror each other about x = 12: 4 pairs with 20 and 11 with 13.
        const double tip = back ? 4 : 20, tail = back ? 20 : 4, wing = back ? 11 : 13;
        p.drawLine(QPointF(tail, 12), QPointF(tip, 12));
        p.drawLine(QPointF(tip, 12), QPointF(wing, 5));
        p.drawLine(QPointF(tip, 12), QPointF(wing, 19));
    } else if (name == QLatin1String("search_off")) {
        // A lens with its handle, and a cross inside the lens.
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.drawLine(QPointF(7.5, 7.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 7.5), QPointF(7.5, 12.5));
    } else {
        // An unknown or empty name still draws something, a plain circle.
        p.drawEllipse(QPointF(12, 12), 8, 8);
    }
    p.restore();
}

} // namespace vexo
