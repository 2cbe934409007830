// Shows the tiles, painters, hero and dashboard with corpus items, for
// looking at them under Xvfb:
//   tiles_gallery [--scene tiles|painters|dashboard] [--lang ar] [--still]
//                 [--missing-assets] [--shot file.png] [--delay ms]
//                 [--fps seconds] [--recent n]
#include "core/i18n/app_language.h"
#include "core/shell/storage_steps.h"
#include "home/tiles/dashboard_state.h"
#include "home/tiles/hero_assets.h"
#include "sample_items.h"
#include "support/fake_http_server.h"
#include "support/memory_language.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace vexo;

// Whatever the scene reads while loading is put in place first: language, motion setting, asset
// folder, image server and catalogue. Only then is the QML file loaded, and the dashboard is
// filled through its state object afterwards. Focus, hiding and the screenshot run from timers,
// because they need the event loop and a scene that has had time to settle.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions({ { "scene", "scene", "name", "tiles" }, { "lang", "language", "code", "en" },
        { "still", "motion still" }, { "missing-assets", "empty asset folder" }, { "shot", "save", "file" },
        { "delay", "ms before the shot", "ms", "1500" }, { "fps", "count frames", "seconds" },
        { "recent", "recently watched items", "n", "0" }, { "focus", "object to focus", "name" } });
    args.process(app);

    auto* language = test::installMemoryLanguage(&app);
    QCoro::waitFor(language->setLanguage(args.value("lang")));
    if (args.isSet("still"))
        setCurrentMotionSetting(MotionSetting::Still);
    // Declared outside the condition so that the folder exists for the whole run; its lack of
    // files is what makes the assets missing.
    QTemporaryDir empty;
    if (args.isSet("missing-assets"))
        HeroImageCache::instance().setAssetRoot(empty.path());

    test::FakeHttpServer server;
    server.listen();
    // Reads the whole file at once, so requests are answered from memory. A file that cannot be
    // opened gives an empty body.
    auto png = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        test::FakeResponse r;
        r.headers = { { "Content-Type", "image/png" } };
        r.body = f.readAll();
        return r;
    };
    server.route("/logo0.png", png(QStringLiteral(VEXO_SOURCE_DIR "/assets/hero/vexo_mark.png")));
    server.route(
        "/logo1.png", png(QStringLiteral(VEXO_SOURCE_DIR "/assets/hero/satellite_gold_transparent.png")));
    server.route("/poster0.png", png(QStringLiteral(VEXO_SOURCE_DIR "/assets/hero/earth_frame_08.png")));
    // Drops the trailing slash, since the catalogue appends "/logo0.png" and the like with their
    // own.
    const QString base = server.url("/").toString().chopped(1);
    const ItemVector catalogue = test::sampleCatalogue(13, 6, base, 3);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties must be set before setSource, which creates the root object with them.
    view.setInitialProperties({ { "scene", args.value("scene") }, { "items", test::tileItems(catalogue) },
        { "rtl", language->isRtl() } });
    view.setSource(QUrl::fromLocalFile(QStringLiteral(VEXO_SOURCE_DIR "/tests/home/tiles/TilesGallery.qml")));
    // Stops here on a QML error, because the code below uses the root object without checking it.
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.resize(1920, 1080);
    view.show();
    view.requestActivate();

    // The block is skipped when the root object offers no dashboard item.
    if (auto* dash = view.rootObject()->property("dashboard").value<QQuickItem*>()) {
        auto* st = dash->property("dashboardState").value<DashboardState*>();
        // Following the app is switched off before the catalogue and the recent items are supplied
        // by hand.
        st->setFollowApp(false);
        st->setCatalogue(makeItemList(catalogue));
        // Text that is not a number converts to 0, which gives an empty recent list.
        const int recent = args.value("recent").toInt();
        ItemVector r;
        for (int i = 0; i < recent; ++i)
            r.push_back(test::makeItem(QStringLiteral("Recent %1").arg(i + 1),
                QStringLiteral("Sports HD Premium Extra"), QStringLiteral("live")));
        st->setRecentlyWatched(r);
    }
    const QString focusName = args.isSet("focus") ? args.value("focus") : QStringLiteral("section1");
    QTimer::singleShot(300, &view, [&] {
        // Both names are tried in order, so when both objects exist "tileFocused" ends up with the
        // focus. Names that are not found are passed over.
        for (const QString& name : { focusName, QStringLiteral("tileFocused") }) {
            if (auto* item = view.rootObject()->findChild<QQuickItem*>(name))
                item->forceActiveFocus();
        }
    });

    // A debugging aid for finding out which items draw what: the variable holds the class names to
    // hide, and the number of matches is printed.
    if (qEnvironmentVariableIsSet("GALLERY_HIDE")) {
        const QByteArray hide = qgetenv("GALLERY_HIDE");
        QTimer::singleShot(1000, [&view, hide] {
            int n = 0;
            for (QQuickItem* item : view.rootObject()->findChildren<QQuickItem*>()) {
                // The test asks whether the variable's text contains the class name, so several
                // names can be listed with any separator. It also means that "QQuickTextInput"
                // hides QQuickText items too, as that name is part of it.
                if (hide.contains(item->metaObject()->className())) {
                    item->setVisible(false);
                    ++n;
                }
            }
            std::printf("hidden %d\n", n);
        });
    }
    if (args.isSet("fps")) {
        const int seconds = args.value("fps").toInt();
        int frames = 0;
        QElapsedTimer clock;
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
            if (clock.isValid())
                ++frames;
        });
        QTimer::singleShot(2000, [&] { clock.start(); });
        QTimer::singleShot(2000 + seconds * 1000, [&] {
            std::printf("frames %d in %.2f s: %.1f per second\n", frames, clock.elapsed() / 1000.0,
                frames * 1000.0 / clock.elapsed());
            std::fflush(stdout);
            app.quit();
        });
    }
    // The default delay of 1500 ms falls after the focus change at 300 ms and the hiding at 1000
    // ms; a shorter one can catch the scene before them. The extension of the file name picks the
    // image format, and the program quits once the picture is saved.
    if (args.isSet("shot")) {
        QTimer::singleShot(args.value("delay").toInt(), [&] {
            view.grabWindow().save(args.value("shot"));
            app.quit();
        });
    }
    return app.exec();
}
