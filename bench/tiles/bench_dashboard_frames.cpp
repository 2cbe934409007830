// Frames per second of the dashboard with the hero animating, in a
// 1920 x 1080 window: counts the window's swapped frames over 5 s after a
// 2 s warm-up. Run on the machine's software renderer:
//   xvfb-run -s "-screen 0 1920x1080x24" env QSG_RHI_BACKEND=opengl \
//       LIBGL_ALWAYS_SOFTWARE=1 build/bench/tiles/bench_dashboard_frames
#include "core/shell/storage_steps.h"
#include "home/tiles/dashboard_state.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace vexo;

namespace {
// Builds 260 items: 200 live channels, 40 films and 20 series. The name doubles as the id, and
// stays unique because each group has its own prefix and numbers from 0.
ItemVector catalogue()
{
    ItemVector out;
    auto add = [&](const QString& name, const QString& category, const QString& type) {
        ContentItem item;
        item.id = name;
        item.name = name;
        item.category = category;
        item.type = type;
        out.push_back(item);
    };
    // Two categories share the channels: every third index, from 0 to 198, goes to Sports HD (67
    // channels), the other 133 to News.
    for (int i = 0; i < 200; ++i)
        add(QStringLiteral("Channel %1").arg(i), i % 3 ? QStringLiteral("News") : QStringLiteral("Sports HD"),
            QStringLiteral("live"));
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("Film %1").arg(i), QStringLiteral("Cinema"), QStringLiteral("movie"));
    for (int i = 0; i < 20; ++i)
        add(QStringLiteral("Series %1").arg(i), QStringLiteral("Drama"), QStringLiteral("series"));
    return out;
}

// Runs a local event loop for warmMs + countMs and returns the frames swapped per second in the
// second part; swaps during the warm-up are seen but not counted.
double countFrames(QQuickView& view, int warmMs, int countMs)
{
    int frames = 0;
    bool counting = false;
    QElapsedTimer clock;
    const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        if (counting)
            ++frames;
    });
    QEventLoop loop;
    // Counting and the clock start together, so the warm-up adds neither frames nor time.
    QTimer::singleShot(warmMs, [&] {
        counting = true;
        clock.start();
    });
    // Both timers start now, not one after the other, hence the sum: with 2000 and 5000 the loop
    // quits at 7000 ms.
    QTimer::singleShot(warmMs + countMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The lambda refers to locals of this call, so it must not outlive it.
    QObject::disconnect(c);
    // Divides by the time measured rather than by countMs, so a late quit does not raise the rate:
    // 300 frames in 5000 ms give 60.
    return frames * 1000.0 / double(clock.elapsed());
}
} // namespace

static void BM_DashboardFrames(benchmark::State& state)
{
    setCurrentMotionSetting(state.range(0) ? MotionSetting::Full : MotionSetting::Still);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor::fromRgba(0xFF020205));
    view.setSource(QUrl(QStringLiteral("data:text/plain,")));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Vexo.Home\nDashboard { }", QUrl());
    // A failed creation gives null, which the cast passes on, so one test covers both a load error
    // and a root that is no item.
    auto* dash = qobject_cast<QQuickItem*>(component.create());
    if (!dash) {
        state.SkipWithError("the dashboard did not load");
        return;
    }
    // The component's object is not the view's root, so it has to be placed in the window's scene
    // and sized by hand.
    dash->setParentItem(view.contentItem());
    dash->setSize(QSizeF(1920, 1080));
    auto* st = dash->property("dashboardState").value<DashboardState*>();
    st->setFollowApp(false);
    st->setCatalogue(makeItemList(catalogue()));
    view.resize(1920, 1080);
    view.show();
    double fps = 0;
    for (auto _ : state)
        fps = countFrames(view, 2000, 5000);
    state.counters["fps"] = fps;
    // The visual parent does not own the item; it is deleted here while the view and its engine
    // still exist.
    delete dash;
}
BENCHMARK(BM_DashboardFrames)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
