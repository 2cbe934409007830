// Shows the subtitle sheet, the audio sheet or the on-video subtitles in a
// 1920x1080 window for a while, so that they can be looked at (and captured
// with xwd) under Xvfb.
//   sheet_shots <tracks|timing|online|searching|style|audio|subtitle> <en|ar> [seconds]
//   sheet_shots playing <en|ar> <seconds> <media file>   (real libmpv; the file's own subtitles)

#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"
#include "core/i18n/app_language.h"
#include "platform/mpv_loader.h"
#include "player/mpv_engine.h"
#include "player/mpv_video_item.h"
#include "sheet_fixture.h"
#include "subtitles/subtitle_sheet_state.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <clocale>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;
using namespace std::chrono_literals;

// Builds a player page over temporary storage and scripted subtitle state, then lets timers do the
// rest: one fills in the state for the named shot and opens its sheet, another ends the run. Most
// shots drive a fake engine by emitting its signals, while "playing" opens a media file with
// libmpv. The timer callbacks hold references to locals of this function, which stay alive because
// the event loop runs inside it. Returns 1 if libmpv or the page cannot be loaded.
int main(int argc, char** argv)
{
    const QString shot = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("tracks");
    // The shot name is read before the application exists because Qt Quick needs its graphics API
    // chosen before the first window is made.
    if (shot == QLatin1String("playing"))
        usePlayerGraphicsApi();
    QGuiApplication app(argc, argv);
    const QString lang = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("en");
    // Text that is not a number gives 0, which ends the run before the 800 ms timer has filled the
    // page.
    const int seconds = argc > 3 ? atoi(argv[3]) : 6;
    const QString media = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    AppLanguage* language = installMemoryLanguage(&app);
    // Blocks until the language is set, since the layout direction below is read from it.
    QCoro::waitFor(language->setLanguage(lang));
    app.setLayoutDirection(language->isRtl() ? Qt::RightToLeft : Qt::LeftToRight);

    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    window.show();
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    RemoteNavigation::instance()->installKeyModeListener();

    // Folder, storage and store are declared in order of dependence, so they are destroyed in
    // reverse and none outlives what it uses.
    TempAppFolder folder;
    StorageOptions storageOptions;
    storageOptions.settingsPath = folder.iniPath();
    storageOptions.supportDirectory = folder.path();
    StorageService storage(storageOptions);
    storage.init();
    SubtitleStoreOptions storeOptions;
    storeOptions.storage = &storage;
    SubtitleStore store(storeOptions);
    ScriptedFlow flow;
    RecordingPlayerSubtitles subs(store, &storage);
    // The flow is connected twice: this pointer serves positionAdjustMode(), and setSheetFlow()
    // hands it to the base class.
    subs.flow = &flow;
    subs.setSheetFlow(&flow);
    StyleHost host;
    host.stored.colorIndex = shot == QLatin1String("style") ? 1 : 0;

    // Set by the factory below when the page asks for its engine; stays null for "playing".
    FakeEngine* engine = nullptr;
    PlayerScreenDeps deps;
    deps.timings = PlayerTimings {};
    // Ten minutes each, so that in a run of ordinary length neither the watchdog nor the hiding of
    // the controls changes the picture.
    deps.timings.watchdog = 600s;
    deps.timings.controlsHide = 600s;
    deps.host = &host;
    deps.subtitles = &subs;
    deps.storage = &storage;
    ContentItem film = sheetFilm();
    film.name = QStringLiteral("The Long Film");
    if (shot == QLatin1String("playing")) {
        // libmpv needs the C numeric locale, and QGuiApplication may already have applied the
        // user's, so this comes after the application is made and before the library is loaded.
        setenv("LC_NUMERIC", "C", 1);
        std::setlocale(LC_NUMERIC, "C");
        const MpvLoadResult loaded = loadMpvLibrary();
        if (!loaded.api) {
            qWarning("libmpv: %s", qPrintable(loaded.error));
            return 1;
        }
        film.streamUrl = media;
        deps.createEngine = []() -> std::unique_ptr<PlayerEngine> {
            MpvEngineOptions options;
            // The null audio output lets the file play on a machine without a sound device.
            options.extraOptions = { { "ao", "null" } };
            return MpvEngine::create(options);
        };
    } else {
        deps.createEngine = [&engine]() {
            auto e = std::make_unique<FakeEngine>();
            // Keeps a plain pointer for sending signals; ownership leaves with the returned
            // unique_ptr.
            engine = e.get();
            return e;
        };
    }
    QString error;
    QQuickItem* view = PlayerScreen(std::make_shared<const ItemVector>(ItemVector { film }), 0)
                           .build(qml, window.contentItem(), deps, &error);
    if (!view) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    PlayerScreenState* state = PlayerScreen::stateOf(view);
    // The state exists only once the page is built, so the flow gets its page here.
    flow.page = state;
    PlayerStateTarget target(state);
    subs.attach(&target);
    // Sends press and release straight to the window, so it works even if the window system has
    // not given it keyboard focus.
    auto key = [&window](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
    };
    auto focus = [state](const char* label) {
        // A label with no node at the moment is skipped, leaving the focus where it was.
        if (FocusNode* n = state->subtitleFocusNode(QString::fromLatin1(label)))
            focusAndReveal(n, 0.4, 0);
    };

    QTimer::singleShot(800, &app, [&]() {
        if (shot == QLatin1String("playing")) {
            // The file's first subtitle track, drawn by the on-video layer.
            state->engine()->selectSubtitleTrack(QStringLiteral("1"));
            QTimer::singleShot(200, [&]() { state->hideControls(); });
            return;
        }
        // Without an engine there is nothing to drive, and the window stays as it is until the
        // quit timer.
        if (!engine)
            return;
        VideoParams params;
        params.width = 1920;
        params.height = 1080;
        params.pixelFormat = QStringLiteral("yuv420p");
        emit engine->videoParamsChanged(params);
        // Times are in microseconds: 6600 s is 1:50:00 and 754 s is 12:34. The LL suffix matters,
        // as 6,600,000,000 does not fit a 32-bit int.
        emit engine->durationChanged(6600 * 1000000LL);
        emit engine->positionChanged(754 * 1000000LL);
        emit engine->playingChanged(true);
        emit engine->tracksChanged(withPseudoTracks(
            { engineTrack("audio", "1", "eng", "Stereo"), engineTrack("audio", "2", "fre", ""),
                engineTrack("audio", "3", "und", "Commentary") },
            { engineTrack("sub", "1", "eng", ""), engineTrack("sub", "2", "ara", "Forced") }));
        engine->reportSelectedTracks(QStringLiteral("2"), QStringLiteral("2"));
        if (shot == QLatin1String("subtitle")) {
            // One text carries an image tag and bold tags, the other is right-to-left, so the shot
            // shows how the layer treats markup and mixed directions.
            engine->reportSubtitleTexts(
                { QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"> Where were you <b>last night</b>?"),
                    QStringLiteral("— أين كنت؟") });
            QTimer::singleShot(200, [&]() { state->hideControls(); });
            return;
        }
        if (shot == QLatin1String("audio")) {
            key(Qt::Key_MediaPause); // key navigation on: the focused row glows
            state->openAudioSheet();
            return;
        }
        {
            // Two saved entries, one with a number and one without. Key "v1" equals flow.variant
            // below, so the first is also the loaded one.
            subs::CachedSubtitle saved;
            saved.lang = QStringLiteral("en");
            saved.name = QStringLiteral("English");
            saved.variantKey = QStringLiteral("v1");
            saved.n = 2;
            subs::CachedSubtitle other = saved;
            other.lang = QStringLiteral("ar");
            other.name = QStringLiteral("العربية");
            other.variantKey = QStringLiteral("v3");
            other.n.reset();
            flow.saved = { saved, other };
        }
        flow.active = true;
        flow.text = QStringLiteral("1\n01:37:58,000 --> 01:38:00,500\nEnd\n");
        flow.lang = QStringLiteral("en");
        flow.variant = QStringLiteral("v1");
        flow.release = QStringLiteral("The.Long.Film.2010.PAL.DVDRip");
        state->setSubtitleDelay(-0.5);
        // About 1.042709. Set on the page directly, not through the flow, so nothing is recorded
        // and no suggestion is cleared.
        state->setSubtitleSpeed(25.0 / 23.976);
        // Id "5" matches none of the tracks listed above, so no embedded subtitle is the selected
        // one while the flow reports an external one.
        engine->reportSelectedTracks(QStringLiteral("2"), QStringLiteral("5"));
        if (shot == QLatin1String("timing")) {
            // The rate point equals the current position, and the suggested 1.041667 differs from
            // the speed already set.
            flow.ratePoint = 754s;
            flow.suggestion = 25.0 / 24.0;
            flow.message = QStringLiteral("Subtitle shifted by -0.5s");
        }
        if (shot == QLatin1String("online") || shot == QLatin1String("searching")) {
            flow.query = SubtitleQuery { QStringLiteral("tt0123456"), std::nullopt,
                QStringLiteral("The Long Film"), 2010, std::nullopt, std::nullopt };
            if (shot == QLatin1String("searching")) {
                // The languages stay unset, which is distinct from an empty list, and the query is
                // left with title and year only.
                flow.searching = true;
                flow.query->imdb.reset();
            } else {
                flow.languages = QList<OnlineLanguage> { { "en", "English" }, { "ar", "العربية" },
                    { "fr", "Français" }, { "de", "Deutsch" } };
                auto option = [](const char* l, const char* ref, bool confirmed = false) {
                    SubtitleOption o;
                    o.lang = QString::fromLatin1(l);
                    o.ref = QString::fromLatin1(ref);
                    o.confirmed = confirmed;
                    return o;
                };
                // Two options for en, one for ar, three for fr and one for de; autoTotal below
                // matches the three for fr.
                flow.options = { option("en", "e1", true), option("en", "e2"), option("ar", "a1"),
                    option("fr", "f1"), option("fr", "f2"), option("fr", "f3"), option("de", "d1") };
                flow.autoLang = QStringLiteral("fr");
                flow.autoTotal = 3;
                flow.autoTry = 1;
                flow.notice = QStringLiteral("Some providers did not answer; the list may be incomplete.");
            }
        }
        key(Qt::Key_MediaPause); // key navigation on: the focused control glows
        // The flow's fields are plain values that announce no change, so they are filled before
        // the sheet opens.
        state->openSubtitleSheet();
        // Gives the sheet time to create its focus nodes before they are looked up by label;
        // "tracks" keeps the sheet's own initial focus.
        QTimer::singleShot(400, [&]() {
            if (shot == QLatin1String("timing"))
                focus("sub-sync-now");
            else if (shot == QLatin1String("online") || shot == QLatin1String("searching"))
                focus(shot == QLatin1String("online") ? "sub-online-first" : "sub-online-search");
            else if (shot == QLatin1String("style"))
                focus("sub-dark-box");
        });
    });
    QTimer::singleShot(seconds * 1000, &app, &QGuiApplication::quit);
    const int rc = app.exec();
    // The page holds pointers to the host, subtitle side and storage above, so it is deleted while
    // they still exist.
    delete view;
    return rc;
}
