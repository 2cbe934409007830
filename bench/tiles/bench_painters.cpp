// The decorative painters at their sizes on the screen: a section card's
// backdrop (195 x 225), the placeholder, and the hero's layers at a
// 1000 x 520 panel (stars, both orbit layers), plus the star records a
// frame of the hero's star layer is built from.
#include "home/tiles/painters.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace vexo;

namespace {
// The image is reused between iterations, so it is cleared first; otherwise translucent strokes
// would pile up on the last frame. The clearing and the painter's setup are part of the time
// measured.
template <typename Painter> void paintInto(QImage& img, const Painter& painter)
{
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    painter.paint(p, QSizeF(img.size()));
}
} // namespace

static void BM_SectionBackdrop(benchmark::State& state)
{
    const auto type = CategoryBackgroundType(state.range(0));
    QImage img(195, 225, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintInto(img, SectionBackdropPainter(type, sectionAccent(type)));
}
// Both ends are included: five runs, one for each value from 0 to 4 cast to the type.
BENCHMARK(BM_SectionBackdrop)->DenseRange(0, 4);

static void BM_PlaceholderArt(benchmark::State& state)
{
    QImage img(400, 88, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintInto(img, PlaceholderArtPainter(QStringLiteral("Sports HD Premium")));
}
BENCHMARK(BM_PlaceholderArt);

static void BM_StarfieldPaint(benchmark::State& state)
{
    QImage img(1000, 520, QImage::Format_ARGB32_Premultiplied);
    double phase = 0;
    for (auto _ : state) {
        paintInto(img, StarfieldPainter(phase));
        // The phase moves on each pass, by a whole unit in 180 passes, so the runs cover many
        // states and not one frame repeated.
        phase += 1.0 / 180;
    }
}
BENCHMARK(BM_StarfieldPaint)->Unit(benchmark::kMillisecond);

static void BM_StarRecords(benchmark::State& state)
{
    double phase = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(starRecords(QSizeF(1000, 520), phase));
        phase += 1.0 / 180;
    }
}
BENCHMARK(BM_StarRecords)->Unit(benchmark::kMicrosecond);

// One iteration paints both layers, each into a cleared image, so the time is that of two paints.
static void BM_OrbitLayers(benchmark::State& state)
{
    QImage img(1000, 520, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        for (const bool front : { false, true })
            paintInto(img, SatelliteOrbitPainter({ t / 14, t / 20, t / 28, t / 36 }, {}, front));
        // Time advances by a sixtieth per pass; the first angle, t / 14, reaches 1 after 840
        // passes.
        t += 1.0 / 60;
    }
}
BENCHMARK(BM_OrbitLayers)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must come before the application object, whose constructor picks the platform plugin; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
