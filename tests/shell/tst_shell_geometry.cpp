/*
 * Checks the arithmetic that fits a virtual canvas into a window, first as a pure function and
 * then through the layout object that recomputes it when an input changes. The table gives window
 * size, margin in percent and video mode, followed by the expected canvas and scale. Beyond the
 * table values, the test checks that a scaled canvas exactly fills the area inside the margins,
 * and that an unscaled one starts at the origin.
 */
#include "core/shell/shell_geometry.h"

#include <QtTest>
#include <cmath>
#include <limits>

using vexo::shellGeometry;

class ShellGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<double>("W");
        QTest::addColumn<double>("H");
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<double>("cw");
        QTest::addColumn<double>("ch");
        QTest::addColumn<double>("scale");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The canvas is 1536 wide here, so the scale is 1280 / 1536 = 5/6 and the height 720 /
        // (5/6) = 864.
        QTest::newRow("1280x720") << 1280.0 << 720.0 << 0.0 << false << true << 1536.0 << 864.0 << 5.0 / 6;
        QTest::newRow("1920x1080") << 1920.0 << 1080.0 << 0.0 << false << true << 1920.0 << 1080.0 << 1.0;
        QTest::newRow("800x600") << 800.0 << 600.0 << 0.0 << false << true << 1200.0 << 900.0 << 2.0 / 3;
        QTest::newRow("3840x2160") << 3840.0 << 2160.0 << 0.0 << false << true << 1920.0 << 1080.0 << 2.0;
        // The canvas width goes in steps and is not a fixed factor of the window: 999 gives 1200
        // while 1280 gives 1536.
        QTest::newRow("narrow 999 wide")
            << 999.0 << 999.0 << 0.0 << false << true << 1200.0 << 1200.0 << 999.0 / 1200;
        QTest::newRow("wide 1601") << 1601.0 << 900.0 << 0.0 << false << true << 1920.0 << 900.0 * 1920 / 1601
                                   << 1601.0 / 1920;
        // 5% on each side takes 100 left and right and 50 above and below, leaving 1800 by 900.
        // The scale is 1800 / 1920 = 0.9375 and the height 900 / 0.9375 = 960.
        QTest::newRow("margin 5%") << 2000.0 << 1000.0 << 5.0 << false << true << 1920.0 << 960.0
                                   << 1800.0 / 1920;
        QTest::newRow("video mode") << 1280.0 << 720.0 << 0.0 << true << false << 1280.0 << 720.0 << 1.0;
        QTest::newRow("zero width") << 0.0 << 720.0 << 0.0 << false << false << 0.0 << 720.0 << 1.0;
        QTest::newRow("zero size") << 0.0 << 0.0 << 0.0 << false << false << 0.0 << 0.0 << 1.0;
        // A negative, NaN or infinite side becomes 0 while the usable side is kept, and the scale
        // stays 1, so nothing divides by a bad size.
        QTest::newRow("negative height") << 1280.0 << -1.0 << 0.0 << false << false << 1280.0 << 0.0 << 1.0;
        QTest::newRow("NaN width") << nan << 720.0 << 0.0 << false << false << 0.0 << 720.0 << 1.0;
        QTest::newRow("infinite height") << 1280.0 << inf << 0.0 << false << false << 1280.0 << 0.0 << 1.0;
        // 640 on each side leaves no width to draw in, so the plain window size is used.
        QTest::newRow("margin eats the window")
            << 1280.0 << 720.0 << 50.0 << false << false << 1280.0 << 720.0 << 1.0;
    }
    void geometry()
    {
        QFETCH(double, W);
        QFETCH(double, H);
        QFETCH(double, margin);
        QFETCH(bool, video);
        QFETCH(bool, scaled);
        QFETCH(double, cw);
        QFETCH(double, ch);
        QFETCH(double, scale);
        const vexo::ShellGeometry g = shellGeometry(W, H, margin, video);
        QCOMPARE(g.scaled, scaled);
        QCOMPARE(g.canvasWidth, cw);
        QCOMPARE(g.canvasHeight, ch);
        QCOMPARE(g.scale, scale);
        // Holds for bad input too: a NaN width must not leak into the offsets.
        QVERIFY(std::isfinite(g.x) && std::isfinite(g.y));
        if (scaled) {
            // The drawn canvas fills the area inside the margins exactly.
            QCOMPARE(g.x, W * margin / 100);
            QCOMPARE(g.y, H * margin / 100);
            QCOMPARE(g.canvasWidth * g.scale, W - 2 * g.x);
            QCOMPARE(g.canvasHeight * g.scale, H - 2 * g.y);
        } else {
            QCOMPARE(g.x, 0.0);
            QCOMPARE(g.y, 0.0);
        }
    }

    void videoModeTogglesAtOnce()
    {
        vexo::ShellLayout layout;
        layout.setWindowWidth(1280);
        layout.setWindowHeight(720);
        QCOMPARE(layout.canvasWidth(), 1536.0);
        // Created after the size setters, so it counts only the signals of the mode change.
        QSignalSpy changed(&layout, &vexo::ShellLayout::geometryChanged);
        layout.setVideoMode(true);
        // One signal for the whole change, although the scaled flag, the canvas size and the scale
        // all change with it.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!layout.scaled());
        QCOMPARE(layout.canvasWidth(), 1280.0);
        QCOMPARE(layout.canvasScale(), 1.0);
        layout.setVideoMode(false);
        QVERIFY(layout.scaled());
        QCOMPARE(layout.canvasWidth(), 1536.0);
    }
};

// Pure arithmetic and signals, so no GUI application is needed.
QTEST_GUILESS_MAIN(ShellGeometryTest)
#include "tst_shell_geometry.moc"
