// The decorative painters, rendered to images: the same fields and size
// always give the same picture, the repaint tests, the angle convention of
// the live scene, and the pure layouts of the stars, satellites and earth.
#include "home/tiles/painters.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtTest>
#include <cmath>

using namespace vexo;

namespace {

// Works with any type that has paint(QPainter&, QSizeF), so the painters need no common base here.
// Size and render hints are fixed, so two results can be compared pixel by pixel.
template <typename Painter> QImage render(const Painter& painter, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory. Without the fill, equal paintings could compare as
    // different and the checks for alpha 0 would mean nothing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    painter.paint(p, QSizeF(size));
    return img;
}

// Sum of the three channels, 0 to 765, with alpha left out.
int brightness(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return qRed(c) + qGreen(c) + qBlue(c);
}

const QSize kCard(195, 225);

} // namespace

class PaintersTest : public QObject {
    Q_OBJECT
private slots:
    void backdropsRepeat_data()
    {
        QTest::addColumn<int>("type");
        // Casts 0 to 4 to the enum, so it relies on the five types being numbered without gaps.
        for (int t = 0; t < 5; ++t)
            QTest::newRow(qPrintable(categoryBackgroundTypeName(CategoryBackgroundType(t)))) << t;
    }
    void backdropsRepeat()
    {
        QFETCH(int, type);
        const auto t = CategoryBackgroundType(type);
        // Two objects with equal fields, and one of them painted twice: neither the object nor an
        // earlier paint may leave a trace in the picture.
        const SectionBackdropPainter one(t, sectionAccent(t)), other(t, sectionAccent(t));
        const QImage first = render(one, kCard);
        QCOMPARE(render(one, kCard), first);
        QCOMPARE(render(other, kCard), first);
        // Each scene is its own picture.
        const auto next = CategoryBackgroundType((type + 1) % 5);
        // The next type wraps round, (4 + 1) % 5 = 0, so each type is compared with one neighbour.
        QVERIFY(render(SectionBackdropPainter(next, sectionAccent(next)), kCard) != first);
    }

    // The first check changes only the colour and expects no repaint, the second changes only the
    // type and expects one. A new accent for the same type therefore does not cause a repaint by
    // itself.
    void backdropRepaintsOnTypeOnly()
    {
        const SectionBackdropPainter live(
            CategoryBackgroundType::live, sectionAccent(CategoryBackgroundType::live));
        QVERIFY(!SectionBackdropPainter(CategoryBackgroundType::live, QColor(Qt::red)).needsRepaint(live));
        QVERIFY(
            SectionBackdropPainter(CategoryBackgroundType::kids, sectionAccent(CategoryBackgroundType::live))
                .needsRepaint(live));
    }

    void liveDishLeavesItsGapOnTheLeft()
    {
        // The dish starts at -135 degrees and sweeps 270 clockwise (y down):
        // on the circle of radius 35 around the mast top, the left point
        // lies in the gap and the right one on the stroke. A stroke is
        // brighter than the pixels 4 px beside it.
        const QImage img = render(
            SectionBackdropPainter(CategoryBackgroundType::live, sectionAccent(CategoryBackgroundType::live)),
            kCard);
        // On the 195 x 225 card this is (140, 63), so the two points tested are x = 175 and x =
        // 105. A sweep from -135 to 135 degrees passes 0 on the right and leaves out 180 on the
        // left.
        const int mx = int(std::lround(0.72 * kCard.width())), my = int(std::lround(0.28 * kCard.height()));
        // Pixel minus the mean of its neighbours 4 px to each side, which cancels a smooth
        // gradient behind it. With 100 between 60 and 70 the ridge is 100 - 65 = 35; on an even
        // slope it is about 0.
        auto ridge = [&](int x, int y) {
            return brightness(img, x, y) - (brightness(img, x - 4, y) + brightness(img, x + 4, y)) / 2;
        };
        QVERIFY2(ridge(mx + 35, my) > 12, "no dish stroke right of the mast");
        QVERIFY2(std::abs(ridge(mx - 35, my)) <= 3, "dish stroke in the gap left of the mast");
    }

    void livePlateIsRedAndBaseFollowsTheType()
    {
        const QImage img = render(
            SectionBackdropPainter(CategoryBackgroundType::live, sectionAccent(CategoryBackgroundType::live)),
            kCard);
        // On this card the point is (15 + 19, 18 + 8) = (34, 26), and the one to compare with is
        // 14 px higher, at y = 12. Both share a column, so the background differs little between
        // them.
        const int px = int(0.08 * kCard.width()) + 19, py = int(0.08 * kCard.height()) + 8;
        const QRgb plate = img.pixel(px, py), beside = img.pixel(px, py - 14);
        QVERIFY(qRed(plate) > qRed(beside) + 40);
        QVERIFY(qRed(plate) > qGreen(plate));
        // The bottom-left corner is the base gradient's dark end of each type.
        const QImage movies = render(SectionBackdropPainter(CategoryBackgroundType::movies,
                                         sectionAccent(CategoryBackgroundType::movies)),
            kCard);
        // One pixel in from the left and bottom edges, (1, 223), where live must lean to blue and
        // movies to red.
        const QRgb liveCorner = img.pixel(1, kCard.height() - 2),
                   moviesCorner = movies.pixel(1, kCard.height() - 2);
        QVERIFY(qBlue(liveCorner) > qRed(liveCorner));
        QVERIFY(qRed(moviesCorner) > qBlue(moviesCorner));
    }

    // The mast top scales to (280.8, 126), but lengths given in pixels must not: a ring scaled
    // with the card would lie 44 px above it instead of 22.
    void scenesKeepPixelSizesWhenScaled()
    {
        // At twice the card size the mast top moves with the fractions while
        // the first signal ring keeps its 22 px radius.
        const QSize big(390, 450);
        const QImage img = render(
            SectionBackdropPainter(CategoryBackgroundType::live, sectionAccent(CategoryBackgroundType::live)),
            big);
        const QPointF top(0.72 * big.width(), 0.28 * big.height());
        // Adds the offset before rounding, so the fraction of 280.8 is rounded once, together with
        // the offset.
        auto at = [&](double dx, double dy) {
            return brightness(img, int(std::lround(top.x() + dx)), int(std::lround(top.y() + dy)));
        };
        // Compares along y because a ring runs level straight above its centre. At dy = -22 it
        // reads row 104 against rows 100 and 108.
        auto ridgeY = [&](double dy) { return at(0, dy) - (at(0, dy - 4) + at(0, dy + 4)) / 2; };
        QVERIFY(ridgeY(-22) > 4); // ring 1 above the mast top
        QVERIFY(std::abs(ridgeY(-33)) <= 3); // nothing between ring 1 and ring 2
    }

    void placeholderFollowsTheName()
    {
        const QSize size(120, 90);
        QCOMPARE(render(PlaceholderArtPainter(QStringLiteral("News")), size),
            render(PlaceholderArtPainter(QStringLiteral("News")), size));
        // An empty name is valid input and must give a steady picture as well.
        QCOMPARE(
            render(PlaceholderArtPainter(QString()), size), render(PlaceholderArtPainter(QString()), size));
        // "News" and "Sports HD" fall in different colour pairs (4 and 1).
        QVERIFY(render(PlaceholderArtPainter(QStringLiteral("News")), size)
            != render(PlaceholderArtPainter(QStringLiteral("Sports HD")), size));
        // The repaint test compares the names' text: two painters built apart from equal names
        // need none.
        QVERIFY(!PlaceholderArtPainter(QStringLiteral("a"))
                     .needsRepaint(PlaceholderArtPainter(QStringLiteral("a"))));
        QVERIFY(PlaceholderArtPainter(QStringLiteral("a"))
                    .needsRepaint(PlaceholderArtPainter(QStringLiteral("b"))));
    }

    // The phase counts whole turns, so 0, 1 and 2 must match to the pixel, or the sky would jump
    // each time the clock starts over. The check with 0.3 shows that the phase has an effect at
    // all.
    void starfieldRepeatsWholePhases()
    {
        const QSize size(400, 240);
        const QImage zero = render(StarfieldPainter(0), size);
        QCOMPARE(render(StarfieldPainter(1), size), zero);
        QCOMPARE(render(StarfieldPainter(2), size), zero);
        QVERIFY(render(StarfieldPainter(0.3), size) != zero);
        QVERIFY(StarfieldPainter(0.3).needsRepaint(StarfieldPainter(0)));
        QVERIFY(!StarfieldPainter(0.3).needsRepaint(StarfieldPainter(0.3)));
    }

    // Works on the star records instead of pixels, so position, size and glow can be checked star
    // by star.
    void starsStayPutAndSmallOnesNeverGlow()
    {
        const QSizeF size(520, 300);
        const auto zero = starRecords(size, 0);
        QCOMPARE(int(zero.size()), 240);
        bool brightnessMoves = false;
        for (const double phase : { 0.1, 0.3, 0.55, 0.8 }) {
            const auto other = starRecords(size, phase);
            for (size_t i = 0; i < zero.size(); ++i) {
                // Index i must be the same star at every phase. Were the order or the places to
                // depend on the phase, the stars would jump from frame to frame.
                QCOMPARE(other[i].position, zero[i].position);
                QCOMPARE(other[i].size, zero[i].size);
                // Collects over all stars and phases: a single star may keep its alpha, but some
                // star has to change.
                brightnessMoves |= other[i].alpha != zero[i].alpha;
                // Checks one direction only: a star above 1.3 may glow or not.
                if (other[i].size <= 1.3)
                    QVERIFY(!other[i].glow);
                QVERIFY(other[i].alpha >= 0 && other[i].alpha <= 1);
            }
        }
        QVERIFY(brightnessMoves);
    }

    void satellitesKeepToOneLayer()
    {
        const QSizeF size(900, 520);
        // Runs from -1 to 2, so it covers negative phases and those past a whole turn. The step of
        // 0.037 does not divide 1, so each turn meets other points of the orbit.
        for (double p = -1.0; p <= 2.0; p += 0.037) {
            // Four different speeds, one of them backwards, so the satellites change layers at
            // different moments.
            const std::array<double, 4> phases { p, p * 0.7, p + 0.2, -p };
            const auto back = satelliteLayout(phases, size, false, 0);
            const auto front = satelliteLayout(phases, size, true, 0);
            // The sum must stay at 4 at each step: a satellite in both layers would be drawn
            // twice, one in neither would vanish for a frame.
            QCOMPARE(int(back.size() + front.size()), 4);
            // The same phases moved by whole turns: +1, -2, +3 and +1. The layer must not change,
            // and positions may differ only by the rounding of the shifted values.
            const std::array<double, 4> shifted { p + 1, p * 0.7 - 2, p + 0.2 + 3, -p + 1 };
            const auto again = satelliteLayout(shifted, size, false, 0);
            QCOMPARE(again.size(), back.size());
            for (size_t i = 0; i < back.size(); ++i) {
                QCOMPARE(again[i].orbit, back[i].orbit);
                QVERIFY(std::abs(again[i].position.x() - back[i].position.x()) < 1e-6);
                QVERIFY(std::abs(again[i].position.y() - back[i].position.y()) < 1e-6);
            }
            static constexpr double kSizes[4] = { 0.88, 0.92, 0.82, 0.86 };
            // Looks the size up by r.orbit, not by place in the list, since a layer leaves out the
            // orbits that are in the other one. Orbit 2 gives 0.82 * 0.78 = 0.6396.
            for (const auto& r : back)
                QCOMPARE(r.scale, kSizes[r.orbit] * 0.78);
        }
    }

    void satelliteCrossesLayersWithTheSineOfU()
    {
        const QSizeF size(900, 520);
        // Orbit 0 (tilt 22, offset 0): u = 0 lies on the axis, so it is in
        // the back layer; just after (sin u > 0) it is in front, just before
        // 1 (sin u < 0) it is behind.
        auto layerOf = [&](double phase) {
            for (const auto& r : satelliteLayout({ phase, 0.5, 0.5, 0.5 }, size, true, 0))
                if (r.orbit == 0)
                    return true;
            return false;
        };
        QVERIFY(!layerOf(0));
        // u makes one turn per phase unit, so the sine changes sign at 0.5: 0.49 is still in front
        // and 0.51 already behind.
        QVERIFY(layerOf(0.01));
        QVERIFY(layerOf(0.49));
        QVERIFY(!layerOf(0.51));
        QVERIFY(!layerOf(0.99));
        // At u = 0 the satellite sits on the ellipse's right end.
        for (const auto& r : satelliteLayout({ 0, 0.5, 0.5, 0.5 }, size, false, 0)) {
            if (r.orbit == 0) {
                // The centre of 900 x 520 is (450, 260), and the half width 175 is added to x
                // alone, so the tilt does not move this point.
                QCOMPARE(r.position, QPointF(450 + 175, 260));
            }
        }
    }

    void picturesRepeatInOrder()
    {
        const QSizeF size(900, 520);
        for (const double p : { 0.0, 0.3, 0.6 }) {
            const std::array<double, 4> phases { p, p, p, p };
            for (const bool front : { false, true }) {
                // With 2 pictures, orbits 0 to 3 get pictures 0, 1, 0, 1. The orbit decides, so a
                // satellite keeps its picture when it changes layers.
                for (const auto& r : satelliteLayout(phases, size, front, 2))
                    QCOMPARE(r.picture, r.orbit % 2);
                // With no pictures there is no valid index and nothing to take a remainder by, so
                // each record has -1.
                for (const auto& r : satelliteLayout(phases, size, front, 0))
                    QCOMPARE(r.picture, -1);
            }
        }
    }

    void orbitRepaintTest()
    {
        auto pictures
            = std::make_shared<const QList<QImage>>(QList<QImage> { QImage(8, 8, QImage::Format_ARGB32) });
        auto samePictures = pictures;
        // Holds equal pictures in another list object. The repaint test goes by which list is
        // held, not by its contents, so passing a fresh copy on each update would repaint each
        // time.
        auto otherList = std::make_shared<const QList<QImage>>(*pictures);
        const SatelliteOrbitPainter old({ 0.1, 0.2, 0.3, 0.4 }, pictures, false);
        QVERIFY(!SatelliteOrbitPainter({ 0.1, 0.2, 0.3, 0.4 }, samePictures, false).needsRepaint(old));
        QVERIFY(SatelliteOrbitPainter({ 0.1, 0.2, 0.3, 0.5 }, pictures, false).needsRepaint(old));
        QVERIFY(SatelliteOrbitPainter({ 0.1, 0.2, 0.3, 0.4 }, otherList, false).needsRepaint(old));
        QVERIFY(SatelliteOrbitPainter({ 0.1, 0.2, 0.3, 0.4 }, pictures, true).needsRepaint(old));
        // Whole turns give the same picture, drawn or with pictures.
        const QSize size(700, 520);
        // The shifts are +1, +2, -1 and 0 turns. All phases are multiples of 1/8, which a double
        // holds exactly, so the images can be compared for equality without a tolerance.
        QCOMPARE(render(SatelliteOrbitPainter({ 0.125, 0.25, 0.375, 0.5 }, {}, true), size),
            render(SatelliteOrbitPainter({ 1.125, 2.25, -0.625, 0.5 }, {}, true), size));
    }

    void earthBlend_data()
    {
        QTest::addColumn<double>("earth");
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("j");
        QTest::addColumn<double>("f");
        QTest::newRow("start") << 0.0 << 0 << 1 << 0.0;
        QTest::newRow("half") << 0.5 << 8 << 9 << 0.0;
        // The turn is split into 16 frames: 0.97 * 16 = 15.52, so frame 15 fades into frame (15 +
        // 1) % 16 = 0 by 0.52. In the last row 1.25 * 16 = 20, which is frame 4 again.
        QTest::newRow("wraps") << 0.97 << 15 << 0 << 0.52;
        QTest::newRow("whole turn") << 1.25 << 4 << 5 << 0.0;
    }
    void earthBlend()
    {
        QFETCH(double, earth);
        // Needs the namespace because this test function has the same name and would hide the free
        // one.
        const EarthBlend b = vexo::earthBlend(earth);
        QTEST(b.i, "i");
        QTEST(b.j, "j");
        QFETCH(double, f);
        // An absolute tolerance, since a relative comparison is of no use for the rows that expect
        // 0.
        QVERIFY(std::abs(b.f - f) < 1e-9);
    }

    void bracketAndStar()
    {
        // The bracket covers only the top and left edges, so both the middle and the opposite
        // corner must stay fully transparent.
        const QImage bracket = render(CornerBracketPainter(QColor(0, 212, 255, 128)), QSize(24, 24));
        QVERIFY(qAlpha(bracket.pixel(12, 0)) > 0); // the top stroke
        QVERIFY(qAlpha(bracket.pixel(0, 12)) > 0); // the left stroke
        QCOMPARE(qAlpha(bracket.pixel(12, 12)), 0);
        QCOMPARE(qAlpha(bracket.pixel(23, 23)), 0);

        QImage star(40, 40, QImage::Format_ARGB32_Premultiplied);
        star.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter p(&star);
            p.setRenderHint(QPainter::Antialiasing);
            drawFivePointStar(p, QPointF(20, 20), Qt::white, 18);
        }
        // With radius 18 around (20, 20) the upper point reaches y = 2, so y = 4 lies just inside
        // it. The two lower points end near y = 34.6, so y = 36 is below the star.
        QVERIFY(qAlpha(star.pixel(20, 4)) > 0); // the upper point
        QCOMPARE(qAlpha(star.pixel(20, 36)), 0); // between the two lower points
        QVERIFY(qAlpha(star.pixel(20, 20)) > 0);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PaintersTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_painters.moc"
