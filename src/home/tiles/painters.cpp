/*
 * Draws the home tiles' scenes, placeholder art, satellites, corner bracket and stars with
 * QPainter, at whatever size the caller passes. Positions are mostly fractions of that size, while
 * many details keep fixed pixel sizes. Scattered elements take their values from a SeededRandom
 * with a constant seed or a name's hash, so the call order of next() is part of a picture.
 * Satellites and stars are first computed as plain records from phase and size, then drawn by the
 * paint methods. The helpers change the painter's pen and brush freely, so each step sets what it
 * needs, and outer save and restore pairs contain the changes. The star seeds and the nebula cache
 * are the state shared between painters.
 */
#include "home/tiles/painters.h"

#include <QCache>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace vexo {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Replaces the colour's own alpha instead of multiplying it. The clamp lets callers pass computed
// values without checking their range.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// The alpha byte of v is overwritten, so the leading 0xFF in the callers' constants has no effect
// on the result.
QColor argb(QRgb v, double alpha)
{
    return withAlpha(QColor::fromRgba(v), alpha);
}

QPen pen(const QColor& c, double width)
{
    QPen p(c, width);
    return p;
}

// An arc of the circle around `centre`, angles clockwise from +x (y down),
// built point by point so the direction is the one written.
QPainterPath arcPath(QPointF centre, double radius, double startDeg, double sweepDeg)
{
    QPainterPath path;
    // One segment per 3 degrees, but at least 8 so that short arcs still look curved: a sweep of
    // 270 gives 90 segments.
    const int steps = std::max(8, int(std::abs(sweepDeg) / 3));
    for (int i = 0; i <= steps; ++i) {
        const double a = (startDeg + sweepDeg * i / steps) * kPi / 180.0;
        const QPointF pt(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

// The upper half of the ellipse of this size around `centre`, left to right.
QPainterPath upperHalfEllipse(QPointF centre, double width, double height)
{
    QPainterPath path;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double a = kPi + kPi * i / steps; // 180 .. 360 degrees: the upper half
        const QPointF pt(centre.x() + width / 2 * std::cos(a), centre.y() + height / 2 * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

// Unlike upperHalfEllipse this runs from right to left, since angle 0 is the right end and y grows
// downwards. Width and height are the full axes of the ellipse.
QPainterPath lowerHalfEllipse(QPointF centre, double width, double height)
{
    QPainterPath path;
    const int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        const double a = kPi * i / steps; // 0 .. 180 degrees: the lower half
        const QPointF pt(centre.x() + width / 2 * std::cos(a), centre.y() + height / 2 * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

// A disc of radius r blurred with sigma s, as a radial gradient that fades
// over about two sigmas on both sides of the edge.
void blurredDisc(QPainter& p, QPointF c, double r, double sigma, const QColor& colour)
{
    // Practically no blur: a plain disc is drawn, which also keeps the divisions by `outer` below
    // away from zero when the radius is 0 too.
    if (sigma <= 0.01) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(c, r, r);
        return;
    }
    const double outer = r + 2 * sigma;
    QRadialGradient g(c, outer);
    // Gradient stops are fractions of `outer`. When the blur reaches past the centre the solid
    // part shrinks to nothing, so inner is held at 0.
    const double inner = std::max(0.0, r - 2 * sigma) / outer;
    QColor clear = colour;
    clear.setAlpha(0);
    QColor half = colour;
    // A disc small against its blur never reaches full strength, so its peak is lowered. For r = 6
    // and sigma = 10, outer is 26 and core is 6 / 20 + 0.15 = 0.45. A colour alpha of 0.15 then
    // gives about 0.068 at the centre and half of that at the disc's edge, 6 / 26 of the way out.
    const double core = r >= 2 * sigma ? 1.0 : std::min(1.0, r / (2 * sigma) + 0.15);
    half.setAlphaF(colour.alphaF() * float(0.5 * core));
    QColor full = colour;
    full.setAlphaF(colour.alphaF() * float(core));
    g.setColorAt(0, full);
    g.setColorAt(inner, full);
    g.setColorAt(r / outer, half);
    g.setColorAt(1, clear);
    // The pen and the gradient brush stay set after the call, so callers must choose their own
    // again before drawing more shapes.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, outer, outer);
}

QPointF alignment(double w, double h, double x, double y)
{
    return { w / 2 + x * w / 2, h / 2 + y * h / 2 };
}

// Fills through fillPath, which uses neither the painter's pen nor its brush, so both are
// unchanged for the caller's next shape.
void fillTriangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QBrush& brush)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, brush);
}

} // namespace

// Walks ten corners 36 degrees apart, tips at even k and notches at 0.4 of the radius at odd k.
// The -90 degrees put the first tip straight up.
void drawFivePointStar(QPainter& p, QPointF centre, const QColor& colour, double outerRadius)
{
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const double r = (k % 2 == 0) ? outerRadius : 0.4 * outerRadius;
        const double a = (k * 36.0 - 90.0) * kPi / 180.0;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (k == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.fillPath(path, colour);
}

QColor sectionAccent(CategoryBackgroundType type)
{
    switch (type) {
    case CategoryBackgroundType::live:
        return QColor::fromRgba(0xFF00D4FF);
    case CategoryBackgroundType::movies:
        return QColor::fromRgba(0xFFF59E0B);
    case CategoryBackgroundType::series:
        return QColor::fromRgba(0xFF8B5CF6);
    case CategoryBackgroundType::sports:
        return QColor::fromRgba(0xFF10B981);
    case CategoryBackgroundType::kids:
        return QColor::fromRgba(0xFFEC4899);
    }
    // Reached only by a value outside the enumerators, which gets the same colour as live.
    return QColor::fromRgba(0xFF00D4FF);
}

// ---- SectionBackdropPainter --------------------------------------------------

QColor SectionBackdropPainter::accent(double alpha) const
{
    return withAlpha(m_accent, alpha);
}

void SectionBackdropPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Indexed by the numeric value of m_type, so the rows must stay in the order of the enum and a
    // new type needs a row here as well as a case below.
    static constexpr QRgb kBase[5][2] = {
        { 0xFF001A2E, 0xFF000D1A },
        { 0xFF1A0A00, 0xFF0D0500 },
        { 0xFF0D001A, 0xFF050010 },
        { 0xFF001A0A, 0xFF000D05 },
        { 0xFF1A0A1A, 0xFF0D050D },
    };
    const QRectF all(0, 0, w, h);
    QLinearGradient base(0, 0, w, h);
    base.setColorAt(0, QColor::fromRgba(kBase[int(m_type)][0]));
    base.setColorAt(1, QColor::fromRgba(kBase[int(m_type)][1]));
    p.fillRect(all, base);
    // Beyond its radius the gradient continues with its last stop, alpha 0, so filling the whole
    // rectangle adds colour only near the upper right. Base and glow come first because the scene
    // is layered over them.
    QRadialGradient glow(alignment(w, h, 0.7, -0.5), std::min(w, h));
    glow.setColorAt(0, accent(0.18));
    glow.setColorAt(1, accent(0));
    p.fillRect(all, glow);

    switch (m_type) {
    case CategoryBackgroundType::live:
        paintLive(p, w, h);
        break;
    case CategoryBackgroundType::movies:
        paintMovies(p, w, h);
        break;
    case CategoryBackgroundType::series:
        paintSeries(p, w, h);
        break;
    case CategoryBackgroundType::sports:
        paintSports(p, w, h);
        break;
    case CategoryBackgroundType::kids:
        paintKids(p, w, h);
        break;
    }
    p.restore();
}

void SectionBackdropPainter::paintLive(QPainter& p, double w, double h) const
{
    const QPointF top(0.72 * w, 0.28 * h);
    // drawEllipse also fills with the current brush, so it is cleared to get bare rings.
    p.setBrush(Qt::NoBrush);
    for (int k = 1; k <= 5; ++k) {
        // Rings fade outwards: alpha 0.102 at radius 22 down to 0.03 at radius 110.
        p.setPen(pen(accent(0.12 - 0.018 * k), 1.2));
        p.drawEllipse(top, 22.0 * k, 22.0 * k);
    }
    p.setPen(pen(accent(0.22), 2));
    // Runs clockwise from the upper left through the right side to the lower left, so the gap of
    // 90 degrees faces left.
    p.drawPath(arcPath(top, 35, -135, 270));
    p.setPen(pen(accent(0.2), 2));
    p.drawLine(QPointF(top.x(), top.y() + 35), QPointF(top.x(), top.y() + 55));
    p.drawLine(QPointF(0.62 * w, top.y() + 55), QPointF(0.82 * w, top.y() + 55));

    // The gradient runs from the top right corner to the bottom left one, so the beam loses
    // strength as it leaves the ring centre.
    QLinearGradient beam(w, 0, 0, h);
    beam.setColorAt(0, accent(0.18));
    beam.setColorAt(1, accent(0));
    fillTriangle(p, top, QPointF(0.15 * w, 0.65 * h), QPointF(0.05 * w, 0.65 * h), beam);

    const QPointF tv(0.32 * w, 0.4 * h);
    p.setPen(pen(accent(0.15), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(tv.x() - 27.5, tv.y() - 19, 55, 38), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(accent(0.1));
    p.drawRoundedRect(QRectF(tv.x() - 24, tv.y() - 15.5, 48, 31), 3, 3);
    p.setPen(pen(accent(0.09), 1));
    for (int k = 0; k < 5; ++k) {
        // Five lines from 12 above to 12 below the centre, which keeps them inside the inner
        // screen of half height 15.5.
        const double y = tv.y() - 12 + 6 * k;
        p.drawLine(QPointF(tv.x() - 21, y), QPointF(tv.x() + 21, y));
    }

    p.setPen(Qt::NoPen);
    p.setBrush(accent(0.35));
    for (int k = 0; k < 6; ++k) {
        // Odd dots sit 8 pixels lower, giving a zigzag, while the radius grows from 2 to 3.5.
        const QPointF c(0.2 * w + 14 * k, 0.72 * h + (k % 2 ? 8 : 0));
        p.drawEllipse(c, 2 + 0.3 * k, 2 + 0.3 * k);
    }

    p.setPen(pen(argb(0xFFEF4444, 0.4), 1));
    p.setBrush(argb(0xFFEF4444, 0.3));
    p.drawRoundedRect(QRectF(0.08 * w, 0.08 * h, 38, 16), 4, 4);
}

void SectionBackdropPainter::paintMovies(QPainter& p, double w, double h) const
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(accent(0.18), 1.2));
    for (int k = 0; k < 8; ++k) {
        // The eight rows go from 0.08 h to 0.85 h, so the strip of holes scales with the height
        // while each hole keeps its 10 by 7 size.
        const double y = 0.08 * h + 0.11 * h * k;
        for (const double x : { 0.1 * w, 0.9 * w })
            p.drawRoundedRect(QRectF(x - 5, y - 3.5, 10, 7), 2, 2);
    }
    p.setPen(pen(accent(0.12), 1));
    p.drawLine(QPointF(0.16 * w, 0), QPointF(0.16 * w, h));
    p.drawLine(QPointF(0.84 * w, 0), QPointF(0.84 * w, h));

    // The centre works out to (0.5 w, 0), the tip of the triangle filled below, so the light is
    // strongest where the beam starts.
    QRadialGradient beam(alignment(w, h, 0, -1), 1.6 * std::min(w, h));
    beam.setColorAt(0, accent(0.2));
    beam.setColorAt(0.5, accent(0.06));
    beam.setColorAt(1, accent(0));
    fillTriangle(p, QPointF(0.5 * w, 0), QPointF(0.08 * w, 0.85 * h), QPointF(0.92 * w, 0.85 * h), beam);

    const double cx = 0.55 * w, cy = 0.32 * h;
    p.setPen(pen(accent(0.2), 1.5));
    p.setBrush(Qt::NoBrush);
    // The board spans cy - 3 to cy + 27 and the bar below spans cy - 7 to cy + 1. The slanted
    // strokes run over exactly the bar's height, so moving one part means moving all three.
    p.drawRoundedRect(QRectF(cx - 30, cy + 12 - 15, 60, 30), 3, 3);
    p.fillRect(QRectF(cx - 30, cy - 3 - 4, 60, 8), accent(0.15));
    p.setPen(pen(accent(0.25), 3));
    for (int k = 0; k < 4; ++k)
        p.drawLine(QPointF(cx - 25 + 15 * k, cy - 7), QPointF(cx - 20 + 15 * k, cy + 1));

    SeededRandom rand(7);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(0xFFFFFFFF, 0.35));
    for (int k = 0; k < 14; ++k) {
        // Each dot takes three numbers in the order x, y, radius. Separate statements fix that
        // order, and an extra draw would shift every later dot.
        const double x = 0.2 * w + 0.6 * w * rand.next();
        const double y = 0.08 * h + 0.7 * h * rand.next();
        const double r = 0.8 + 1.5 * rand.next();
        p.drawEllipse(QPointF(x, y), r, r);
    }

    const QPointF play(0.5 * w, 0.55 * h);
    p.setBrush(accent(0.15));
    p.drawEllipse(play, 22, 22);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(accent(0.3), 1.5));
    p.drawEllipse(play, 22, 22);
    // The corner offsets sum to zero on both axes, which puts the triangle's centroid on the
    // disc's centre and makes it look centred.
    fillTriangle(p, play + QPointF(-6, -9), play + QPointF(12, 0), play + QPointF(-6, 9), accent(0.45));
}

void SectionBackdropPainter::paintSeries(QPainter& p, double w, double h) const
{
    SeededRandom rand(13);
    auto frame = [&](int r, int c) {
        // Columns are as wide as their step, so they touch, while rows step by 0.21 h at a height
        // of 0.18 h and leave a gap of 0.03 h. The grid ends at 0.92 w and 0.87 h.
        return QRectF(0.08 * w + 0.28 * w * c, 0.06 * h + 0.21 * h * r, 0.28 * w, 0.18 * h);
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Both numbers are drawn for every frame, fill before stroke, so frames keep their
            // shades only while this order stays.
            const double fill = 0.06 + 0.1 * rand.next();
            const double stroke = 0.15 + 0.15 * rand.next();
            p.setPen(Qt::NoPen);
            p.setBrush(accent(fill));
            p.drawRoundedRect(frame(r, c), 3, 3);
            p.setBrush(Qt::NoBrush);
            p.setPen(pen(accent(stroke), 1));
            p.drawRoundedRect(frame(r, c), 3, 3);
        }
    }
    QLinearGradient sheen(0, 0, w, h);
    sheen.setColorAt(0, accent(0));
    sheen.setColorAt(0.5, accent(0.12));
    sheen.setColorAt(1, accent(0));
    p.fillRect(QRectF(0, 0, w, h), sheen);

    // The middle frame of the second row is painted a second time, so its tint adds to the one
    // from the loop. Coming after the sheen keeps the highlight undimmed, and the last glow is
    // centred on it.
    const QRectF hi = frame(1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(accent(0.22));
    p.drawRoundedRect(hi, 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(accent(0.6), 1.5));
    p.drawRoundedRect(hi, 3, 3);

    QRadialGradient glow(hi.center(), 0.5 * std::min(w, h));
    glow.setColorAt(0, accent(0.14));
    glow.setColorAt(1, accent(0));
    p.fillRect(QRectF(0, 0, w, h), glow);
}

void SectionBackdropPainter::paintSports(QPainter& p, double w, double h) const
{
    // The two points are opposite corners, so the pitch measures 0.9 w by 0.55 h with its centre
    // at (0.5 w, 0.525 h). The 0.525 h used below for the circle and the boxes is that centre and
    // must follow it.
    const QRectF pitch(QPointF(0.05 * w, 0.25 * h), QPointF(0.95 * w, 0.8 * h));
    QRadialGradient grass(pitch.center(), std::min(pitch.width(), pitch.height()));
    grass.setColorAt(0, argb(0xFF0D3D1A, 0.6));
    grass.setColorAt(1, argb(0xFF051A0A, 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    p.drawEllipse(pitch);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(accent(0.35), 1.5));
    p.drawEllipse(pitch);

    p.setPen(pen(accent(0.22), 1.2));
    // Both radii come from the width, which keeps the shape a true circle at any aspect ratio.
    p.drawEllipse(QPointF(0.5 * w, 0.525 * h), 0.18 * w, 0.18 * w);
    p.setPen(pen(accent(0.2), 1));
    p.drawLine(QPointF(0.5 * w, 0.25 * h), QPointF(0.5 * w, 0.8 * h));
    p.setPen(pen(accent(0.06), 6));
    for (const double x : { 0.08, 0.32, 0.56, 0.8 })
        p.drawLine(QPointF(x * w, 0.27 * h), QPointF(x * w, 0.78 * h));
    p.setPen(pen(accent(0.22), 1.2));
    for (const double x : { 0.1, 0.9 })
        p.drawRect(QRectF(x * w - 12, 0.525 * h - 20, 24, 40));

    for (int k = 0; k < 5; ++k) {
        // Five lights from 0.12 w to 0.88 w. For each the cone goes down first, then the halo,
        // then the bright point, so the point stays crisp on top.
        const QPointF light(0.12 * w + 0.19 * w * k, 0.12 * h);
        fillTriangle(
            p, light, QPointF(light.x() - 18, 0.55 * h), QPointF(light.x() + 18, 0.55 * h), accent(0.05));
        blurredDisc(p, light, 6, 10, accent(0.15));
        p.setPen(Qt::NoPen);
        p.setBrush(accent(0.55));
        p.drawEllipse(light, 2.5, 2.5);
    }

    const QPointF ball(0.78 * w, 0.78 * h);
    p.setBrush(accent(0.12));
    p.setPen(pen(accent(0.35), 1.2));
    p.drawEllipse(ball, 14, 14);
    p.setPen(pen(accent(0.25), 0.8));
    for (int k = 0; k < 5; ++k) {
        // Each pass joins corner k to corner k + 1 of a pentagon of radius 8. At k = 4 the second
        // angle is a full turn past the first corner, which closes the shape.
        const double a0 = (k * 72.0 - 90.0) * kPi / 180.0;
        const double a1 = ((k + 1) * 72.0 - 90.0) * kPi / 180.0;
        p.drawLine(ball + QPointF(8 * std::cos(a0), 8 * std::sin(a0)),
            ball + QPointF(8 * std::cos(a1), 8 * std::sin(a1)));
    }
}

void SectionBackdropPainter::paintKids(QPainter& p, double w, double h) const
{
    // The section's accent takes the fifth place, so this palette partly follows the accent
    // property. Its alpha is replaced by argb() like that of the others.
    const QRgb colours[6] = { 0xFFEC4899, 0xFFF59E0B, 0xFF10B981, 0xFF8B5CF6, m_accent.rgba(), 0xFF00D4FF };
    SeededRandom rand(99);
    for (int k = 0; k < 14; ++k) {
        const QPointF c(0.05 * w + 0.9 * w * rand.next(), 0.05 * h + 0.75 * h * rand.next());
        const double r = 6 + 22 * rand.next();
        // The six colours repeat over 14 bubbles, so the first two are used three times and the
        // rest twice.
        const QRgb col = colours[k % 6];
        p.setPen(Qt::NoPen);
        p.setBrush(argb(col, 0.12));
        p.drawEllipse(c, r, r);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(argb(col, 0.3), 1.2));
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(argb(0xFFFFFFFF, 0.15));
        // The highlight's offset and size scale with r, so it stays within the bubble at the upper
        // left whatever the radius.
        p.drawEllipse(c + QPointF(-0.3 * r, -0.3 * r), 0.25 * r, 0.25 * r);
    }

    const QRgb rainbow[5] = { 0xFFEF4444, 0xFFF59E0B, 0xFF10B981, 0xFF00D4FF, 0xFF8B5CF6 };
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 5; ++k) {
        p.setPen(pen(argb(rainbow[k], 0.22), 2.5));
        // Band k = 0 is the innermost, 90 by 50, and the last is 162 by 90. All share one centre,
        // so the bands are nested.
        p.drawPath(upperHalfEllipse(QPointF(0.5 * w, 0.82 * h), 90 + 18 * k, 50 + 10 * k));
    }

    // The stars continue the generator used for the bubbles, so changing the number of bubbles
    // also moves the stars.
    for (int k = 0; k < 6; ++k) {
        const QPointF c(0.1 * w + 0.8 * w * rand.next(), 0.05 * h + 0.55 * h * rand.next());
        const double r = 5 + 8 * rand.next();
        drawFivePointStar(p, c, argb(colours[k % 6], 0.3), r);
    }

    const QPointF sun(0.5 * w, 0.28 * h);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(0xFFF59E0B, 0.18));
    p.drawEllipse(sun, 22, 22);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(argb(0xFFF59E0B, 0.4), 1.5));
    p.drawEllipse(sun, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(0xFFF59E0B, 0.6));
    p.drawEllipse(sun + QPointF(-8, -7), 3, 3);
    p.drawEllipse(sun + QPointF(8, -7), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(argb(0xFFF59E0B, 0.5), 1.8));
    // The smile's lowest point is 2 + 7 = 9 below the sun's centre, well inside its radius of 22.
    p.drawPath(lowerHalfEllipse(sun + QPointF(0, 2), 24, 14));
}

// ---- PlaceholderArtPainter ---------------------------------------------------

void PlaceholderArtPainter::paint(QPainter& p, QSizeF size) const
{
    const double w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return;
    static constexpr QRgb kPairs[5][2] = {
        { 0xFF0D2B4D, 0xFF1A4A7A },
        { 0xFF2D0D4D, 0xFF4A1A7A },
        { 0xFF4D1A0D, 0xFF7A3A1A },
        { 0xFF0D4D2B, 0xFF1A7A4A },
        { 0xFF2B2B0D, 0xFF4A4A1A },
    };
    // The hash drives both the colour pair and the seed of the lines, so the name alone decides
    // the look. Being unsigned, it gives a valid row for any value: 12 % 5 picks the third pair.
    const quint32 n = stableNameHash(m_name);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromRgba(kPairs[n % 5][0]));
    g.setColorAt(1, QColor::fromRgba(kPairs[n % 5][1]));
    p.fillRect(QRectF(0, 0, w, h), g);
    SeededRandom rand(n);
    p.setPen(pen(argb(0xFFFFFFFF, 0.04), 0.8));
    for (int k = 0; k < 6; ++k) {
        // The two ends are drawn independently along the top and bottom edges, which gives every
        // line its own slant.
        const double top = w * rand.next();
        const double bottom = w * rand.next();
        p.drawLine(QPointF(top, 0), QPointF(bottom, h));
    }
    p.restore();
}

// ---- SatelliteOrbitPainter ---------------------------------------------------

namespace {
// Radius is in pixels and does not scale with the item. The offset is a fraction of a turn added
// to the phase, and size scales the satellite itself.
struct Orbit {
    double radius, tiltDeg, offset, size;
    QRgb colour;
};
// The offsets are a quarter turn apart, so four equal phases still spread the satellites out.
// paintDrawnSatellite also takes its glow colour from here by orbit index.
constexpr Orbit kOrbits[4] = {
    { 175, 22, 0, 0.88, 0xFF00D4FF },
    { 205, -18, 0.25, 0.92, 0xFFF59E0B },
    { 235, 35, 0.5, 0.82, 0xFF8B5CF6 },
    { 195, -30, 0.75, 0.86, 0xFF10B981 },
};
// Wraps a phase into one turn. Floor rounds down, so negative input works too: -0.25 becomes 0.75.
double fraction(double v)
{
    return v - std::floor(v);
}
} // namespace

// Computes all four satellites but returns only those on the requested side. For the same phases
// each one belongs to exactly one of the two layers, so stacking a back and a front layer shows it
// once.
std::vector<SatelliteRecord> satelliteLayout(
    const std::array<double, 4>& phases, QSizeF size, bool front, int pictureCount)
{
    std::vector<SatelliteRecord> out;
    for (int k = 0; k < 4; ++k) {
        const Orbit& o = kOrbits[k];
        const double u = 2 * kPi * fraction(fraction(phases[size_t(k)]) + o.offset);
        const double t = o.tiltDeg * kPi / 180.0;
        // The tilt lifts one half of the orbit towards the viewer: the upper half on screen for a
        // positive tilt, the lower half for a negative one. A product of exactly 0 counts as
        // behind.
        const bool inFront = std::sin(t) * std::sin(u) > 0;
        if (inFront != front)
            continue;
        SatelliteRecord r;
        r.orbit = k;
        r.front = inFront;
        // The cosine of the tilt flattens the circle, and the minus turns upward positive maths
        // into y down. Orbit 0 at phase 0.25 has u = 90 degrees and lands about 162 pixels above
        // the centre, 175 times cos 22.
        r.position = QPointF(size.width() / 2 + o.radius * std::cos(u),
            size.height() / 2 - o.radius * std::sin(u) * std::cos(t));
        // The direction of travel for a growing phase, in radians: the arguments are the
        // derivatives of y and x by u with the common radius left out. At u = 0 it is -90 degrees,
        // straight up.
        r.heading = std::atan2(-std::cos(u) * std::cos(t), -std::sin(u));
        // Satellites behind are shrunk to suggest distance: 0.88 becomes about 0.69.
        r.scale = o.size * (front ? 1.0 : 0.78);
        // Fewer than four pictures are reused in turn, so two give 0, 1, 0, 1. The -1 tells
        // paint() to draw the satellite from shapes instead.
        r.picture = pictureCount > 0 ? k % pictureCount : -1;
        out.push_back(r);
    }
    return out;
}

void SatelliteOrbitPainter::paint(QPainter& p, QSizeF size) const
{
    const int count = m_pictures ? int(m_pictures->size()) : 0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const SatelliteRecord& r : satelliteLayout(m_phases, size, m_front, count)) {
        // Saved for each satellite so that its shift and rotation do not add up into the next one.
        p.save();
        p.translate(r.position);
        if (r.picture >= 0) {
            const QImage& img = (*m_pictures)[r.picture];
            // A picture only leans, by at most 0.25 radians or about 14 degrees, so it stays
            // upright all around the orbit. The drawn satellite below turns fully with its
            // heading.
            p.rotate(0.25 * std::sin(r.heading) * 180.0 / kPi);
            const double width = 92 * r.scale;
            paintPictureShadow(p, width, m_front);
            // An empty picture leaves just its shadow. The test also guards the division by the
            // picture's width, which keeps the aspect ratio.
            if (!img.isNull() && img.width() > 0) {
                const double height = width * img.height() / img.width();
                p.drawImage(QRectF(-width / 2, -height / 2, width, height), img);
            }
        } else {
            p.rotate(r.heading * 180.0 / kPi);
            paintDrawnSatellite(p, r.orbit, r.scale);
        }
        p.restore();
    }
}

void SatelliteOrbitPainter::paintPictureShadow(QPainter& p, double pictureWidth, bool front)
{
    // The radius follows the picture but the blur stays at 14 pixels. In front at scale 0.88 the
    // picture is about 81 wide, giving a radius near 37 that fades out near 65, past the picture's
    // sides.
    blurredDisc(p, QPointF(0, 0), 0.46 * pictureWidth, 14, argb(0xFF000000, front ? 0.22 : 0.3));
}

void SatelliteOrbitPainter::paintDrawnSatellite(QPainter& p, int orbit, double s)
{
    // The glow: a flattened soft disc 50 s by 10 s.
    p.save();
    // Squashing y to a fifth turns the round blur into a flat one. The surrounding save and
    // restore keep the squash off the body drawn next.
    p.scale(1, 10.0 / 50.0);
    blurredDisc(p, QPointF(0, 0), 25 * s, 6 * 5.0 / 2, argb(kOrbits[std::clamp(orbit, 0, 3)].colour, 0.16));
    p.restore();
    p.setBrush(QColor::fromRgba(0xFF1C2530));
    p.setPen(pen(argb(0xFF607890, 0.75), 1));
    p.drawRoundedRect(QRectF(-4.5 * s, -6 * s, 9 * s, 12 * s), 2, 2);
    p.setBrush(QColor::fromRgba(0xFF18223A));
    p.setPen(pen(argb(0xFF2255BB, 0.58), 0.7));
    // The panels' inner edges are at 9 s + 4 and the body ends at 4.5 s, so a gap always separates
    // them. The 4 is fixed, so the gap shrinks less than the parts do.
    for (const double cx : { -(18 * s + 4), 18 * s + 4 })
        p.drawRect(QRectF(cx - 9 * s, -2.5 * s, 18 * s, 5 * s));
    p.setPen(pen(argb(0xFFFFFFFF, 0.65), 0.8));
    p.drawLine(QPointF(0, -6 * s), QPointF(0, -12 * s));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(argb(0xFFFFFFFF, 0.45), 0.8));
    p.drawEllipse(QPointF(0, -13 * s), 2 * s, 2 * s);
    // At s = 0.88 the radius of 1.32 is small against the blur, so blurredDisc lowers the peak
    // alpha from 0.9 to about 0.43.
    blurredDisc(p, QPointF(3 * s, -5 * s), 1.5 * s, 2, argb(0xFF00FF80, 0.9));
}

// ---- CornerBracketPainter ----------------------------------------------------

void CornerBracketPainter::paint(QPainter& p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pn(m_colour, 2);
    // Square caps extend both lines by half the pen width, which fills the outer corner where they
    // meet. Flat caps would leave a notch there.
    pn.setCapStyle(Qt::SquareCap);
    p.setPen(pn);
    p.drawLine(QPointF(0, 0), QPointF(size.width(), 0));
    p.drawLine(QPointF(0, 0), QPointF(0, size.height()));
    p.restore();
}

// ---- StarfieldPainter --------------------------------------------------------

namespace {
// What stays constant for a star: its place, size and base brightness, plus the offset in turns
// that keeps the stars from twinkling in step.
struct StarSeed {
    double x, y, size, base, offset;
};

// The seeded part of the stars: five numbers per star, x and y as
// fractions of the size.
const std::vector<StarSeed>& starSeeds()
{
    // Built once on first use, which C++ makes safe across threads, and only read afterwards.
    // Stars therefore keep their relative places through phase changes and resizes.
    static const std::vector<StarSeed> seeds = [] {
        std::vector<StarSeed> v;
        SeededRandom rand(7);
        v.reserve(240);
        for (int i = 0; i < 240; ++i) {
            StarSeed s;
            s.x = rand.next();
            s.y = rand.next();
            s.size = 0.3 + 1.7 * rand.next();
            s.base = 0.06 + 0.6 * rand.next();
            s.offset = rand.next();
            v.push_back(s);
        }
        return v;
    }();
    return seeds;
}
} // namespace

std::vector<StarRecord> starRecords(QSizeF size, double phase)
{
    const double ph = fraction(phase);
    std::vector<StarRecord> out;
    out.reserve(240);
    for (const StarSeed& s : starSeeds()) {
        // The twinkle value, 0 to 1. Wrapping makes phases 0 and 1 equal, so a repeating animation
        // has no jump.
        const double c = 0.5 + 0.5 * std::sin(2 * kPi * fraction(s.offset + ph));
        StarRecord r;
        r.position = QPointF(size.width() * s.x, size.height() * s.y);
        r.size = s.size;
        // The brightness swings between 35 % and 100 % of the star's base, with 67.5 % at c = 0.5,
        // while the radius below swings between 0.85 and 1.15 of its size.
        r.alpha = std::clamp(s.base * (0.35 + 0.65 * c), 0.0, 1.0);
        r.radius = s.size * (0.85 + 0.3 * c);
        // Only larger stars get a halo, and only during the brighter part of their cycle.
        r.glow = s.size > 1.3 && c > 0.6;
        out.push_back(r);
    }
    return out;
}

// Radius and blur follow the width alone, so the cloud stays round, and height moves only its
// centre. With sigma at 0.7 of the radius, blurredDisc peaks at about 0.86 of the given alpha.
void drawNebula(QPainter& p, QSizeF size, double fx, double fy, double fr, QColor colour, double alpha)
{
    const double w = size.width();
    colour.setAlphaF(float(alpha));
    blurredDisc(p, QPointF(fx * w, fy * size.height()), fr * w, 0.7 * fr * w, colour);
}

QImage StarfieldPainter::nebulaLayer(QSize size)
{
    // Guards the cache that all starfields share, as painting may happen on different threads. It
    // is held while rendering too, so a second caller for the same size waits and then finds the
    // finished layer.
    static QMutex mutex;
    // The limit is in bytes because insert() below passes the image's byte size as its cost. A
    // 1920 by 1080 layer takes about 8.3 million bytes, so eight fit.
    static QCache<quint64, QImage> cache(64 * 1024 * 1024);
    if (size.isEmpty())
        return {};
    // Width in the upper and height in the lower 32 bits. Both are positive after the test above,
    // so different sizes cannot share a key.
    const quint64 key = (quint64(size.width()) << 32) | quint64(size.height());
    QMutexLocker lock(&mutex);
    if (const QImage* hit = cache.object(key))
        return *hit;
    auto* img = new QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before translucent clouds are
    // blended onto it.
    img->fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied and handed to the cache.
        QPainter p(img);
        p.setRenderHint(QPainter::Antialiasing);
        drawNebula(p, size, 0.2, 0.3, 0.4, QColor::fromRgba(0xFF3A2410), 0.1);
        drawNebula(p, size, 0.8, 0.65, 0.38, QColor::fromRgba(0xFF2A1530), 0.09);
        drawNebula(p, size, 0.55, 0.5, 0.5, QColor::fromRgba(0xFF101A38), 0.07);
    }
    // Copied before insert(), since the cache takes ownership and deletes an object at once if its
    // cost exceeds the limit. The copy shares the pixels and outlives any later eviction.
    const QImage out = *img;
    cache.insert(key, img, std::max<qsizetype>(1, img->sizeInBytes()));
    return out;
}

void StarfieldPainter::paint(QPainter& p, QSizeF size) const
{
    if (size.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded up so the layer reaches the last partly covered pixel: 300.4 becomes 301. Whole
    // sizes also let the cache match.
    const QSize whole(int(std::ceil(size.width())), int(std::ceil(size.height())));
    // The clouds do not depend on the phase, so an animation step costs one image draw here and
    // only the stars are computed anew.
    p.drawImage(QPointF(0, 0), nebulaLayer(whole));
    p.setPen(Qt::NoPen);
    for (const StarRecord& s : starRecords(size, m_phase)) {
        if (s.glow)
            blurredDisc(p, s.position, 2.3 * s.size, 2, argb(0xFFFFFFFF, 0.5 * s.alpha));
        // Set for every star after its halo, because blurredDisc leaves its gradient as the brush.
        p.setBrush(argb(0xFFFFFFFF, s.alpha));
        p.drawEllipse(s.position, s.radius, s.radius);
    }
    p.restore();
}

// ---- earth ---------------------------------------------------------------------

EarthBlend earthBlend(double earth)
{
    // Turns a rotation into two neighbouring frames and the weight of the second. A position of
    // 3.25 gives i = 3, j = 4 and f = 0.25.
    const double a = fraction(earth) * kEarthFrames;
    EarthBlend b;
    // The modulo matters when rounding in fraction() yields exactly 1, as for a tiny negative
    // input: the index then becomes 0 instead of one past the last frame. For j it joins the last
    // frame to the first.
    b.i = int(std::floor(a)) % kEarthFrames;
    b.j = (b.i + 1) % kEarthFrames;
    b.f = a - std::floor(a);
    return b;
}

} // namespace vexo
