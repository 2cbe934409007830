// Draws the hero scene's pictures: 16 frames of a turning earth (an
// orthographic view of an equirectangular day texture, shaded, with a cyan
// rim), the moon, four satellites, the gold wordmark logo and the round
// mark. Every random choice comes from a fixed seed, so a run gives the
// same files.
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Renders each picture into a transparent QImage of its own and writes it as a PNG into one output
// folder. main() loads and prepares the texture once, then passes it to the per-pixel sphere
// renderer for each frame; the other pictures are drawn with QPainter from coordinates in the
// code. The drawing functions share no state: each takes its sizes or inputs as arguments and
// returns a finished image, which save() writes. The font and painter work needs the
// QGuiApplication that main() creates first.
constexpr double kPi = 3.14159265358979323846;

// A SplitMix64 generator whose whole state is s. Each user makes its own instance with its own
// seed, so drawing one picture does not shift the random values of another.
struct Rng {
    quint64 s;
    double next()
    {
        quint64 z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The
        // result lies in [0, 1) and never reaches 1.
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Blends the four texels around (u, v), both given as fractions of the texture. u wraps around,
// because the left and right edges are the same meridian; v is clamped, because nothing lies
// beyond the poles. The texture must not be empty, and the result is opaque.
QRgb sampleBilinear(const QImage& tex, double u, double v)
{
    const int w = tex.width(), h = tex.height();
    u = u - std::floor(u);
    // Texel centres sit at half positions, hence the 0.5. With w = 2048 and u = 0, x is -0.5, so
    // x0 is -1 and fx is 0.5: columns 2047 and 0 are mixed equally and no seam shows.
    const double x = u * w - 0.5, y = std::clamp(v * h - 0.5, 0.0, h - 1.0);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto px = [&](int xx, int yy) {
        // The second modulo is needed because % keeps the sign in C++: -1 % w is -1, and adding w
        // turns it into w - 1.
        xx = ((xx % w) + w) % w;
        yy = std::clamp(yy, 0, h - 1);
        return tex.pixel(xx, yy);
    };
    const QRgb a = px(x0, y0), b = px(x0 + 1, y0), c = px(x0, y0 + 1), d = px(x0 + 1, y0 + 1);
    auto mix = [&](int (*ch)(QRgb)) {
        const double top = ch(a) * (1 - fx) + ch(b) * fx;
        const double bottom = ch(c) * (1 - fx) + ch(d) * fx;
        return int(std::lround(top * (1 - fy) + bottom * fy));
    };
    return qRgb(mix(qRed), mix(qGreen), mix(qBlue));
}

QImage earthFrame(const QImage& tex, int size, double radius, double lon0)
{
    // Not premultiplied, because the loop below stores the plain average colour next to a separate
    // coverage alpha.
    QImage out(size, size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const double c = size / 2.0;
    // Half of 23.4 degrees, so the disc's centre shows latitude 11.7 degrees north.
    const double tilt = 23.4 * kPi / 180.0 * 0.5;
    // Light from the upper left, a little in front.
    double lx = -0.55, ly = -0.45, lz = 0.70;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ln;
    ly /= ln;
    lz /= ln;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // 4 samples per pixel for a smooth edge.
            double r = 0, g = 0, b = 0, a = 0;
            // Samples that miss the sphere are skipped and add nothing to the sums, so a counts
            // the hits.
            for (int s = 0; s < 4; ++s) {
                const double sx = px + 0.25 + 0.5 * (s % 2), sy = py + 0.25 + 0.5 * (s / 2);
                const double nx = (sx - c) / radius, ny = (sy - c) / radius;
                const double rr = nx * nx + ny * ny;
                if (rr > 1)
                    continue;
                // The front half of the unit sphere, facing the viewer. The check above keeps the
                // root's argument from going negative.
                const double nz = std::sqrt(1 - rr);
                // Turn the view by the axial tilt about the x axis.
                const double y2 = ny * std::cos(tilt) - nz * std::sin(tilt);
                const double z2 = ny * std::sin(tilt) + nz * std::cos(tilt);
                // Image y grows downwards, so it is negated to make north positive. The clamp
                // guards asin against rounding slightly past 1.
                const double lat = std::asin(std::clamp(-y2, -1.0, 1.0));
                const double lon = lon0 + std::atan2(nx, z2);
                // Longitude -pi maps to the left edge and latitude pi/2 to the top row. lon may
                // run past pi, which sampleBilinear() wraps.
                const QRgb t = sampleBilinear(tex, lon / (2 * kPi) + 0.5, 0.5 - lat / kPi);
                // Uses the normal from before the tilt and ignores lon0, so the lit side stays put
                // while the surface turns beneath it.
                const double lambert = std::max(0.0, nx * lx + ny * ly + nz * lz);
                const double shade = 0.18 + 0.95 * lambert;
                // Zero at the disc's centre and 1 at its edge, and steep: at nz = 0.5 it is only
                // 0.125, which adds about 24 to green.
                const double rim = std::pow(1 - nz, 3.0);
                // shade reaches 1.13 and the rim comes on top, so each sample is capped before
                // averaging; the average then fits a byte.
                r += std::min(255.0, qRed(t) * shade * 0.92 + 30 * rim);
                g += std::min(255.0, qGreen(t) * shade * 0.98 + 190 * rim);
                b += std::min(255.0, qBlue(t) * shade * 1.06 + 255 * rim);
                a += 1;
            }
            if (a == 0)
                continue;
            // Colour is divided by the hits, alpha by all 4 samples. With 2 hits the pixel keeps
            // its full colour at alpha 127, so the edge does not darken.
            out.setPixel(px, py, qRgba(int(r / a), int(g / a), int(b / a), int(255 * a / 4)));
        }
    }
    // A thin atmosphere halo outside the disc.
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient halo(QPointF(c, c), radius * 1.12);
    // Stops are fractions of the halo's radius, so the disc's edge falls at 1 / 1.12, about 0.893.
    // The glow starts just inside it, peaks on it and fades out to the rim.
    halo.setColorAt(radius / (radius * 1.12) - 0.01, QColor(0, 212, 255, 0));
    halo.setColorAt(radius / (radius * 1.12), QColor(0, 212, 255, 90));
    halo.setColorAt(1, QColor(0, 212, 255, 0));
    // Paints behind what is already there: opaque disc pixels stay unchanged, while partly covered
    // edge pixels blend into the glow.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(c, c), radius * 1.12, radius * 1.12);
    return out;
}

QImage moon(int size)
{
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    // One pixel of margin keeps the antialiased edge inside the picture.
    const double r = size / 2.0 - 1;
    QRadialGradient base(c - QPointF(r * 0.35, r * 0.35), r * 1.6);
    base.setColorAt(0, QColor(0xE8, 0xE8, 0xEC));
    base.setColorAt(0.6, QColor(0x9A, 0x9C, 0xA4));
    base.setColorAt(1, QColor(0x3A, 0x3C, 0x44));
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawEllipse(c, r, r);
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    // Craters near the edge would otherwise spill outside the disc. The clip stays on for the
    // night shading too.
    p.setClipPath(disc);
    // The order of the draws fixes the crater pattern: an added or removed next() call changes the
    // craters that follow it.
    Rng rng { 42 };
    for (int i = 0; i < 38; ++i) {
        // The square root spreads centres evenly over the area; a plain random radius would crowd
        // them in the middle.
        const double a = rng.next() * 2 * kPi, d = std::sqrt(rng.next()) * r * 0.92;
        const QPointF at = c + QPointF(std::cos(a) * d, std::sin(a) * d);
        // The product of two draws favours small craters. With r = 75 the radius runs from 2 to
        // just under 23.
        const double cr = 2 + rng.next() * rng.next() * r * 0.28;
        QRadialGradient crater(at + QPointF(cr * 0.2, cr * 0.2), cr);
        crater.setColorAt(0, QColor(60, 62, 70, 110));
        crater.setColorAt(0.8, QColor(70, 72, 80, 70));
        crater.setColorAt(1, QColor(230, 230, 235, 40));
        p.setBrush(crater);
        p.drawEllipse(at, cr, cr);
    }
    // The night side.
    QRadialGradient night(c - QPointF(r * 0.5, r * 0.5), r * 2.1);
    night.setColorAt(0.45, QColor(0, 0, 0, 0));
    night.setColorAt(1, QColor(0, 0, 8, 200));
    p.setBrush(night);
    p.drawEllipse(c, r, r);
    return out;
}

// Draws a solar panel of 6 by 2 cells, with the grid lines over the fill. It leaves its own pen
// and brush set on p, so callers set theirs again before drawing on.
void panel(QPainter& p, const QRectF& r, const QColor& frame, const QColor& cells)
{
    p.setPen(QPen(frame, 1.5));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, cells.lighter(150));
    g.setColorAt(1, cells.darker(140));
    p.setBrush(g);
    p.drawRect(r);
    p.setPen(QPen(frame.darker(120), 0.8));
    for (int k = 1; k < 6; ++k) {
        const double x = r.left() + r.width() * k / 6;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

// Draws on a 256 by 256 grid with the origin in the middle, so coordinates run from -128 to 128
// and pen widths scale along with size. Parts are painted back to front: later ones cover the
// inner ends of earlier ones. A variant other than 0, 1 or 2 gets the last design.
QImage satellite(int variant, int size)
{
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(size / 2.0, size / 2.0);
    const double s = size / 256.0;
    p.scale(s, s);
    const QColor blue(0x22, 0x55, 0xBB), steel(0x60, 0x78, 0x90);
    switch (variant) {
    case 0: { // camera: a box with a lens and two short panels
        panel(p, QRectF(-118, -22, 70, 44), steel, blue);
        panel(p, QRectF(48, -22, 70, 44), steel, blue);
        p.setPen(QPen(steel, 3));
        // The struts bridge the gap from the panels' inner edges at 48 to the body's sides at 34.
        p.drawLine(QPointF(-48, 0), QPointF(-34, 0));
        p.drawLine(QPointF(34, 0), QPointF(48, 0));
        QLinearGradient body(-34, -34, 34, 34);
        body.setColorAt(0, QColor(0xD8, 0xDC, 0xE4));
        body.setColorAt(1, QColor(0x70, 0x78, 0x88));
        p.setBrush(body);
        p.setPen(QPen(QColor(0x30, 0x38, 0x48), 2));
        p.drawRoundedRect(QRectF(-34, -34, 68, 68), 8, 8);
        QRadialGradient lens(QPointF(-4, -4), 26);
        lens.setColorAt(0, QColor(0x60, 0xE0, 0xFF));
        lens.setColorAt(0.5, QColor(0x10, 0x30, 0x60));
        lens.setColorAt(1, QColor(0x05, 0x08, 0x10));
        p.setBrush(lens);
        p.drawEllipse(QPointF(0, 0), 22, 22);
        break;
    }
    case 1: { // gold foil body with wide panels
        panel(p, QRectF(-124, -28, 84, 56), steel, blue);
        panel(p, QRectF(40, -28, 84, 56), steel, blue);
        QLinearGradient gold(-40, -40, 40, 40);
        gold.setColorAt(0, QColor(0xFF, 0xE9, 0xA8));
        gold.setColorAt(0.5, QColor(0xD4, 0xA9, 0x3C));
        gold.setColorAt(1, QColor(0x8A, 0x5E, 0x12));
        p.setBrush(gold);
        p.setPen(QPen(QColor(0x6A, 0x48, 0x10), 2));
        p.drawRoundedRect(QRectF(-40, -36, 80, 72), 6, 6);
        p.setPen(QPen(QColor(255, 255, 255, 80), 1.5));
        Rng rng { 7 };
        for (int i = 0; i < 10; ++i) {
            // Foil creases: y starts within 30 of the centre and the far end shifts by at most 4,
            // so the lines stay inside the body's half height of 36.
            const double y = -30 + rng.next() * 60;
            p.drawLine(QPointF(-36, y), QPointF(36, y + rng.next() * 8 - 4));
        }
        p.setPen(QPen(QColor(0xE0, 0xE0, 0xE8), 3));
        p.drawLine(QPointF(0, -36), QPointF(0, -70));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // From 200 to 340 degrees is the lower part of the ellipse, a dish open upwards at the top
        // of the mast.
        p.drawArc(QRectF(-18, -92, 36, 28), 200 * 16, 140 * 16);
        break;
    }
    case 2: { // a telescope: a long cylinder with panels on a boom
        p.setPen(QPen(steel, 3));
        p.drawLine(QPointF(0, -70), QPointF(0, 70));
        panel(p, QRectF(-30, -118, 60, 44), steel, blue);
        panel(p, QRectF(-30, 74, 60, 44), steel, blue);
        // Both ends share the same x, so the shading runs across the tube from top to bottom and
        // makes it look round.
        QLinearGradient tube(-50, -26, -50, 26);
        tube.setColorAt(0, QColor(0xF0, 0xF2, 0xF6));
        tube.setColorAt(0.5, QColor(0xB0, 0xB6, 0xC0));
        tube.setColorAt(1, QColor(0x50, 0x58, 0x66));
        p.setBrush(tube);
        p.setPen(QPen(QColor(0x30, 0x38, 0x48), 2));
        p.drawRoundedRect(QRectF(-96, -26, 170, 52), 10, 10);
        p.setBrush(QColor(0x10, 0x14, 0x1C));
        p.drawEllipse(QRectF(64, -24, 22, 48));
        p.setPen(QPen(QColor(0x50, 0x58, 0x66), 1.5));
        for (const double x : { -60.0, -20.0, 20.0 })
            p.drawLine(QPointF(x, -26), QPointF(x, 26));
        break;
    }
    default: { // very wide panels on a small body
        panel(p, QRectF(-126, -16, 100, 32), steel, QColor(0x18, 0x22, 0x3A).lighter(170));
        panel(p, QRectF(26, -16, 100, 32), steel, QColor(0x18, 0x22, 0x3A).lighter(170));
        p.setPen(QPen(steel, 3));
        // One line goes right across; the body drawn next hides its middle and leaves 6 units
        // visible on each side.
        p.drawLine(QPointF(-26, 0), QPointF(26, 0));
        QLinearGradient body(-20, -24, 20, 24);
        body.setColorAt(0, QColor(0xC8, 0xCC, 0xD4));
        body.setColorAt(1, QColor(0x40, 0x48, 0x58));
        p.setBrush(body);
        p.setPen(QPen(QColor(0x30, 0x38, 0x48), 2));
        p.drawRoundedRect(QRectF(-20, -26, 40, 52), 5, 5);
        p.setBrush(QColor(0x00, 0xFF, 0x80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8, -14), 4, 4);
        break;
    }
    }
    return out;
}

// Sized in pixels, so the letters do not depend on the screen's resolution. The fraction is cut
// off: 79.36 becomes 79.
QFont heavy(double px)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(px));
    f.setWeight(QFont::Black);
    return f;
}

QImage logo()
{
    QFont f = heavy(120);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 26);
    const QString text = QStringLiteral("VEXO");
    const QFontMetricsF m(f);
    // The advance includes the spacing after the last letter, so 26 is taken off again; 24 then
    // gives 12 pixels on each side. The height has no descent, as the capitals stay on the
    // baseline. A change of the letter spacing above must be repeated here.
    const double w = m.horizontalAdvance(text) - 26 + 24, h = m.ascent() + 24;
    QImage out(int(std::ceil(w)), int(std::ceil(h)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The point is the baseline's left end, not the top corner. Text as a path lets the same
    // outline take both the gradient fill and the light stroke.
    path.addText(QPointF(12, m.ascent() + 6), f, text);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor::fromRgba(0xFFFFE9A8));
    g.setColorAt(0.5, QColor::fromRgba(0xFFD4A93C));
    g.setColorAt(1, QColor::fromRgba(0xFF8A5E12));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(255, 245, 210, 120), 1.5));
    p.drawPath(path);
    return out;
}

QImage mark(int size)
{
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor::fromRgba(0xFFFFE9A8));
    g.setColorAt(0.5, QColor::fromRgba(0xFFD4A93C));
    g.setColorAt(1, QColor::fromRgba(0xFF8A5E12));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, size / 2.0 - 2, size / 2.0 - 2);
    const QFont f = heavy(size * 0.62);
    QPainterPath v;
    const QFontMetricsF m(f);
    const QString text = QStringLiteral("V");
    // Centred across by the measured width. The y given is the baseline, so it goes below the
    // centre by a share of the ascent to bring the letter near the middle.
    v.addText(QPointF(c.x() - m.horizontalAdvance(text) / 2, c.y() + m.ascent() * 0.36), f, text);
    p.fillPath(v, QColor(0x14, 0x0E, 0x04));
    return out;
}

// Reports a failure on stderr and returns false instead of stopping, which lets main() try the
// remaining pictures. The folder must already exist.
bool save(const QImage& img, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // PNG is lossless, so the 9 affects only file size and speed, not the pixels.
    if (!img.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication has removed the options it recognises from argc and argv. Exit
    // code 2 means wrong usage, 1 a texture or output failure.
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexo_hero_gen <equirectangular earth texture> <output folder>\n");
        return 2;
    }
    QImage tex(QString::fromLocal8Bit(argv[1]));
    if (tex.isNull()) {
        std::fprintf(stderr, "cannot read the texture %s\n", argv[1]);
        return 1;
    }
    // Gives sampleBilinear() one plain 32-bit format, whatever the file held, and drops alpha.
    tex = tex.convertToFormat(QImage::Format_RGB32);
    // Larger textures shrink to 2:1, the shape of a full equirectangular map. Smaller ones keep
    // their size, since sampling works in fractions of it.
    if (tex.width() > 2048)
        tex = tex.scaled(2048, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dir);
    bool ok = true;
    const int size = 480;
    // 139.2 pixels. The halo reaches 1.12 times that, about 156, well within the half size of 240.
    const double radius = 0.58 * size / 2;
    for (int i = 0; i < 16; ++i) {
        // Steps of 22.5 degrees from -180 to 157.5. A 17th frame would equal the first, so the
        // sequence loops without a jump.
        const double lon0 = -kPi + i * (2 * kPi / 16);
        // &= always evaluates save(), so one failed file does not skip the rest but still makes
        // the exit code 1.
        ok &= save(earthFrame(tex, size, radius, lon0), dir,
            QStringLiteral("earth_frame_%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    ok &= save(moon(152), dir, QStringLiteral("moon"));
    // The order must match the variant numbers in satellite(), as k selects both the drawing and
    // its name.
    const char* names[4] = { "satellite_camera_transparent", "satellite_gold_transparent",
        "satellite_hubble_transparent", "satellite_panels_transparent" };
    for (int k = 0; k < 4; ++k)
        ok &= save(satellite(k, 256), dir, QString::fromLatin1(names[k]));
    ok &= save(logo(), dir, QStringLiteral("vexo_logo_transparent_clean"));
    ok &= save(mark(128), dir, QStringLiteral("vexo_mark"));
    return ok ? 0 : 1;
}
