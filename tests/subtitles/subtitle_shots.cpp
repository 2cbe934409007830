// Shows the player with one of the subtitle flow's layers in a 1920x1080
// window for a while, so that it can be looked at (and captured with xwd)
// under Xvfb. The relay is the fake one, the engine a fake.
//   subtitle_shots <picker|prompt|adjust> <en|ar> [seconds]

#include "core/focus/remote_navigation.h"
#include "core/i18n/app_language.h"
#include "player/fake_engine.h"
#include "player/player_screen.h"
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "support/fake_relay.h"
#include "support/memory_language.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;
using namespace std::chrono_literals;

namespace {

// Builds one search option as relay JSON. Downloads fall with n: 1200 for 1, 600 for 2 and a fixed
// 0 for 3. The text goes in unescaped and each arg call scans what earlier ones inserted, so
// release must hold no quotes and no %4 or %5. A non-empty extra has to begin with its own comma.
QByteArray option(const char* ref, int n, const char* release, const char* extra = "")
{
    return QStringLiteral(R"({"ref":"%1","lang":"en","provider":"OpenSubtitles","langName":"English",)"
                          R"("downloads":%2,"release":"%3","n":%4%5})")
        .arg(QString::fromLatin1(ref))
        .arg(n == 3 ? 0 : 1200 / n)
        .arg(QString::fromLatin1(release))
        .arg(n)
        .arg(QString::fromLatin1(extra))
        .toUtf8();
}

// Plays, loads the first version and brings up the chosen layer.
QCoro::Task<> stage(QString shot, FakeEngine* engine, PlayerScreenState* state, PlayerSubtitles* subs,
    std::function<void(int)> key)
{
    // Stays null until the player has called createEngine; then there is nothing to drive and the
    // plain window is shown.
    if (!engine)
        co_return;
    VideoParams params;
    params.width = 1920;
    params.height = 1080;
    params.pixelFormat = QStringLiteral("yuv420p");
    emit engine->videoParamsChanged(params);
    // Times are in microseconds, here 90 minutes; the LL factor keeps the product in 64 bits.
    emit engine->durationChanged(5400 * 1000000LL);
    emit engine->playingChanged(true);
    emit engine->positionChanged(0);
    state->hideControls();
    // The search has to finish first: the next line takes element 0 of the English options it
    // brought.
    co_await subs->searchSubtitlesOnline();
    co_await subs->downloadAndLoadOption(subs->optionsForLanguage(QStringLiteral("en")).at(0));
    if (shot == QLatin1String("picker")) {
        subs->openReleasePicker(QStringLiteral("en"));
        QTimer::singleShot(400, [key]() { key(Qt::Key_Down); });
    } else if (shot == QLatin1String("prompt")) {
        // The positions run from 0 to 181 s in half-second steps (362 x 0.5), just past the 180 s
        // of watching at which the sync question is first asked.
        qint64 p = 0;
        for (int i = 0; i <= 362; ++i, p += 500000)
            emit engine->positionChanged(p);
        QTimer::singleShot(400, [key]() { key(Qt::Key_Left); });
    } else if (shot == QLatin1String("adjust")) {
        subs->startPositionAdjustFromSheet();
        QTimer::singleShot(400, [key]() { key(Qt::Key_Right); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString shot = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("picker");
    const QString lang = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("en");
    // atoi gives 0 for text that is no number, and the window then closes at once.
    const int seconds = argc > 3 ? atoi(argv[3]) : 6;
    AppLanguage* language = installMemoryLanguage(&app);
    QCoro::waitFor(language->setLanguage(lang));
    // Set before any window or item exists, so the whole scene is laid out in the direction of the
    // language.
    app.setLayoutDirection(language->isRtl() ? Qt::RightToLeft : Qt::LeftToRight);

    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    window.show();
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    RemoteNavigation::instance()->installKeyModeListener();

    StorageFixture fx;
    FakeRelay relay;
    // The id and key must be in the storage before make() and must be the relay's own, so that
    // both sides know the same device.
    fx.seed(QStringLiteral("device_id"), relay.deviceId);
    fx.seed(QStringLiteral("device_key"), relay.deviceKey);
    std::unique_ptr<StorageService> storage = fx.make();
    storage->setSubtitleLift(3);
    // Has to come before baseUrl() is read for the client below.
    if (!relay.listen())
        return 1;
    // Three kinds of row for the picker: a stored one, a confirmed one already tried whose release
    // holds markup, and one with neither release text nor downloads.
    relay.answer(QStringLiteral("search"),
        FakeResponse::json("{\"v\":2,\"options\":["
            + option("os:1", 1, "Heat.1995.REMASTERED.1080p.BluRay.x264-AMIABLE", R"(,"stored":true)") + ","
            + option("os:2", 2, "Heat 1995 720p <img src=http://x/y.png> WEB-DL",
                R"(,"confirmed":true,"up":7,"mine":{"tried":true})")
            + "," + option("os:3", 3, "") + "]}"));
    SubtitleStore store(
        SubtitleStoreOptions { storage.get(), fx.supportDir() + QStringLiteral("/subtitles"), {} });
    SubtitleClientOptions c;
    c.baseUrl = relay.baseUrl();
    c.storage = storage.get();
    SubtitleClient client(c);
    PlayerSubtitlesOptions o;
    o.client = &client;
    o.storage = storage.get();
    o.vodIds = [](ContentItem) -> QCoro::Task<std::optional<PanelIds>> { co_return std::nullopt; };
    PlayerSubtitles subs(store, o);

    ItemVector items;
    ContentItem film;
    film.id = QStringLiteral("101");
    film.name = QStringLiteral("Heat (1995)");
    film.type = QStringLiteral("movie");
    film.streamUrl = QStringLiteral("http://panel.example:8080/movie/joe/s3cr3t/101.mp4");
    items.push_back(film);
    FakeEngine* engine = nullptr;
    PlayerScreenDeps deps;
    // Ten minutes is far beyond the usual run, so neither timer changes the picture meanwhile.
    deps.timings.watchdog = 600s;
    deps.timings.controlsHide = 600s;
    deps.subtitles = &subs;
    deps.storage = storage.get();
    // The player owns the engine; only a raw pointer is kept here, for stage() to emit its
    // signals.
    deps.createEngine = [&engine]() {
        auto e = std::make_unique<FakeEngine>();
        engine = e.get();
        return e;
    };
    QString error;
    QQuickItem* view = PlayerScreen(std::make_shared<const ItemVector>(items), 0)
                           .build(qml, window.contentItem(), deps, &error);
    if (!view) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    PlayerScreenState* state = PlayerScreen::stateOf(view);
    PlayerStateTarget target(state);
    subs.attach(&target);
    // A press is followed at once by its release, both delivered synchronously to the window and
    // from there to the focused item.
    std::function<void(int)> key = [&window](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
    };
    // A QCoro task starts at once and runs on without being awaited. Its arguments are copied into
    // the coroutine, so they outlive this lambda.
    QTimer::singleShot(600, &app, [&]() { stage(shot, engine, state, &subs, key); });
    // Late enough for stage() and its delayed key press, so the log tells where the focus ended
    // up.
    QTimer::singleShot(2500, &app, [&window]() {
        QQuickItem* f = window.activeFocusItem();
        qInfo(
            "focus: %s %s", f ? f->metaObject()->className() : "none", f ? qPrintable(f->objectName()) : "");
    });
    QTimer::singleShot(seconds * 1000, &app, &QGuiApplication::quit);
    const int rc = app.exec();
    // The view goes first, while the target, the subtitles and the storage it was given still
    // exist.
    delete view;
    return rc;
}
