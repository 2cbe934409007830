// Shows the player screen in one chosen state in a 1920x1080 window for a
// while, so that it can be looked at (and captured with xwd) under Xvfb.
//   player_shots <loading|error|debug|controls|live|panel|resume> <en|ar> [seconds]

#include "core/focus/remote_navigation.h"
#include "core/i18n/app_language.h"
#include "fake_engine.h"
#include "player/player_screen.h"
#include "player_test_timings.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;
using namespace std::chrono_literals;

// The state is staged, not played: a FakeEngine stands in for the stream, and its signals are
// emitted by hand once the event loop has run for 800 ms. "loading" gets no signals at all. A name
// that matches no branch ends up in the last one, which shows the playing state and then presses
// Down, as "controls" and "live" do.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString shot = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("loading");
    const QString lang = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("en");
    const int seconds = argc > 3 ? atoi(argv[3]) : 6;
    // The language is set before the page is built. waitFor() runs the task to its end, so isRtl()
    // below already answers for the new language.
    AppLanguage* language = installMemoryLanguage(&app);
    QCoro::waitFor(language->setLanguage(lang));
    app.setLayoutDirection(language->isRtl() ? Qt::RightToLeft : Qt::LeftToRight);

    QQuickWindow window;
    window.resize(1920, 1080);
    window.setColor(Qt::black);
    window.show();
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
    RemoteNavigation::instance()->installKeyModeListener();

    ItemVector items;
    const bool live = shot == QLatin1String("live") || shot == QLatin1String("panel");
    // The page opens at index 3, so the item that matters is i = 3: id "103", name "The Long Film
    // 4", or "Channel 4 HD" for the live shots. The others fill the list around it.
    for (int i = 0; i < 40; ++i) {
        ContentItem item;
        item.id = QString::number(100 + i);
        item.name = live ? QStringLiteral("Channel %1 HD").arg(i + 1)
                         : QStringLiteral("The Long Film %1").arg(i + 1);
        item.category = live ? QStringLiteral("News") : QStringLiteral("Drama");
        item.type = live ? QStringLiteral("live") : QStringLiteral("movie");
        item.streamUrl = QStringLiteral("http://panel.example:8080/%1/joe/s3cr3t/%2.ts")
                             .arg(live ? QStringLiteral("live") : QStringLiteral("movie"))
                             .arg(100 + i);
        items.push_back(item);
    }
    // Looks at the engine without owning it; the unique_ptr goes to the player. It stays null
    // until the player calls createEngine.
    FakeEngine* engine = nullptr;
    PlayerScreenDeps deps;
    deps.timings = PlayerTimings {};
    // Ten minutes each, far above the default six seconds, so neither the watchdog nor the hiding
    // of the controls changes the picture while it is looked at.
    deps.timings.watchdog = 600s;
    deps.timings.controlsHide = 600s;
    deps.createEngine = [&engine]() {
        auto e = std::make_unique<FakeEngine>();
        engine = e.get();
        return e;
    };
    // Declared before the storage, so it is destroyed after it and the files outlive their user.
    TempAppFolder folder;
    StorageOptions storageOptions;
    storageOptions.settingsPath = folder.iniPath();
    storageOptions.supportDirectory = folder.path();
    StorageService storage(storageOptions);
    storage.init();
    // Has to be stored before build(), under the type and id of the item at index 3. The times are
    // seconds: 2754 of 5400 is 45:54 into an hour and a half.
    if (shot == QLatin1String("resume"))
        storage.saveWatchProgress(
            QStringLiteral("movie"), QStringLiteral("103"), 2754, 5400, items[3].name, std::nullopt);
    deps.storage = &storage;
    QString error;
    QQuickItem* view = PlayerScreen(std::make_shared<const ItemVector>(items), 3)
                           .build(qml, window.contentItem(), deps, &error);
    if (!view) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    PlayerScreenState* state = PlayerScreen::stateOf(view);
    // sendEvent() delivers at once and does not take ownership, so events on the stack will do,
    // and the window needs no keyboard focus from the window system.
    auto key = [&window](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
    };
    QTimer::singleShot(800, &app, [&]() {
        if (!engine)
            return;
        VideoParams params;
        params.width = 1920;
        params.height = 1080;
        params.pixelFormat = QStringLiteral("yuv420p");
        if (shot == QLatin1String("error")) {
            // Has the form MpvEngine::composeOpenError gives: code, general message, then log
            // lines, joined by " | ". The link at the end carries a login, so the shot shows what
            // the page makes of it.
            emit engine->errorOccurred(
                QStringLiteral("ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | http: HTTP "
                               "error 404 Not Found | Failed to open ")
                + items[3].streamUrl);
            QTimer::singleShot(300, [&]() { key(Qt::Key_MediaTogglePlayPause); });
        } else if (shot == QLatin1String("debug")) {
            emit engine->videoParamsChanged(params);
            // The engine's times are microseconds. 5400 * 1000000 is above the range of a 32-bit
            // int, hence the LL.
            emit engine->durationChanged(5400 * 1000000LL);
            emit engine->positionChanged(754 * 1000000LL);
            emit engine->errorOccurred(QStringLiteral("late | Failed to open ") + items[3].streamUrl);
            state->toggleDebugPanel();
        } else if (shot == QLatin1String("resume")) {
            key(Qt::Key_MediaPause);
        } else if (shot != QLatin1String("loading")) {
            emit engine->videoParamsChanged(params);
            emit engine->durationChanged(5400 * 1000000LL);
            emit engine->positionChanged(754 * 1000000LL);
            emit engine->playingChanged(true);
            // The comma makes one statement of the two calls, so both depend on the if.
            if (shot == QLatin1String("panel"))
                state->toggleChannelPanel(), key(Qt::Key_MediaPause);
            else if (shot == QLatin1String("resume"))
                key(Qt::Key_MediaPause); // key navigation on: the focused button glows
            else
                QTimer::singleShot(300, [&]() { key(Qt::Key_Down); });
        }
    });
    // Counted from here, so it includes the 800 ms above and the 300 ms before a late key: with 1
    // second, a key due at 1100 ms is not sent.
    QTimer::singleShot(seconds * 1000, &app, &QGuiApplication::quit);
    const int rc = app.exec();
    // The page uses the engine, the storage and the window, which are locals here, so it goes
    // before they do.
    delete view;
    return rc;
}
