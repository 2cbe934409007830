// The subtitle flow's layers in the player's window, driven by keys: the
// position-adjust bar's focus and buttons, the sync question's chips, and
// the release picker's rows (the fake engine plays; the fake relay answers).
#include "core/focus/focus_node.h"
#include "core/focus/remote_navigation.h"
#include "core/i18n/app_language.h"
#include "player/fake_engine.h"
#include "player/player_screen.h"
#include "player/wait_until.h"
#include "relay_rig.h"
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "support/fake_relay.h"
#include "support/memory_language.h"
#include "support/test_timings.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;
using namespace std::chrono_literals;

namespace {

// Builds one option of the relay's search answer. %1 is replaced by ref and %2 by n, so
// option("os:2", 2) gives "ref":"os:2" and an unquoted "n":2. The ref goes in unescaped and must
// hold no quotes.
QByteArray option(const char* ref, int n)
{
    return QStringLiteral(
        R"({"ref":"%1","lang":"en","provider":"OpenSubtitles","langName":"English","n":%2})")
        .arg(QString::fromLatin1(ref))
        .arg(n)
        .toUtf8();
}

// One whole player per test: storage, fake relay, subtitle objects, a real window and the player
// view on a fake engine. Each test makes its own, so the loaded subtitle, the stored settings and
// the relay's call counts start afresh. Members are destroyed in reverse order of declaration,
// after the destructor body.
struct Screen {
    StorageFixture fx;
    FakeRelay relay;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<SubtitleStore> store;
    std::unique_ptr<SubtitleClient> client;
    std::unique_ptr<PlayerSubtitles> subs;
    std::unique_ptr<PlayerStateTarget> target;
    QQuickWindow window;
    QQmlEngine qml;
    FakeEngine* engine = nullptr;
    QQuickItem* view = nullptr;
    PlayerScreenState* state = nullptr;

    Screen()
    {
        // Both values are seeded before the service is made, so that storage starts with the same
        // device id and key as the fake relay holds.
        fx.seed(QStringLiteral("device_id"), relay.deviceId);
        fx.seed(QStringLiteral("device_key"), relay.deviceKey);
        storage = fx.make();
        // qFatal ends the run here. A QVERIFY would only return from the constructor, and the test
        // would go on with a half-built Screen.
        if (!relay.listen())
            qFatal("relay does not listen");
        // Three versions in a fixed order, which the picker test relies on: releaseRow1 stands for
        // os:2, and releaseRow2 is the last row.
        relay.answer(QStringLiteral("search"),
            FakeResponse::json("{\"v\":2,\"options\":[" + option("os:1", 1) + "," + option("os:2", 2) + ","
                + option("os:3", 3) + "]}"));
        store = std::make_unique<SubtitleStore>(
            SubtitleStoreOptions { storage.get(), fx.supportDir() + QStringLiteral("/subtitles"), {} });
        client = std::make_unique<SubtitleClient>(relayClientOptions(relay, storage.get()));
        PlayerSubtitlesOptions o = playerSubtitlesOptions(client.get(), storage.get());
        // One second of playback is enough for the first sync question, so syncChipsByKeys can
        // reach it with a few position signals.
        o.timings.syncFirstAfter = 1s;
        subs = std::make_unique<PlayerSubtitles>(*store, o);

        window.resize(1280, 720);
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("no window");
        ContentItem film;
        film.id = QStringLiteral("7");
        film.name = QStringLiteral("Ronin (1998)");
        film.type = QStringLiteral("movie");
        film.streamUrl = QStringLiteral("http://host/movie/u/p/7.mp4");
        PlayerScreenDeps deps;
        deps.subtitles = subs.get();
        // Ten minutes puts both timers beyond the length of a test. The controls then change only
        // when a test calls hideControls or wakeControls, and not in the middle of a key sequence.
        deps.timings.controlsHide = 600s;
        deps.timings.watchdog = 600s;
        // The player owns the engine it gets here. The raw pointer is kept only so that tests can
        // emit the engine's signals and read its commands, so it must not be used once the view is
        // gone.
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            engine = e.get();
            return e;
        };
        QString error;
        view = PlayerScreen(std::make_shared<const ItemVector>(ItemVector { film }), 0)
                   .build(qml, window.contentItem(), deps, &error);
        if (!view)
            qFatal("%s", qPrintable(error));
        state = PlayerScreen::stateOf(view);
        target = std::make_unique<PlayerStateTarget>(state);
        subs->attach(target.get());
        // The engine pointer stays null until the player calls createEngine, hence the null check
        // before its commands are read. The signals below need the engine to exist and belong
        // after the loadfile command.
        waitUntil([&] { return engine && engine->commands.filter("loadfile").size() == 1; });
        // Times are in microseconds: 5400 * 1000000 is a film of 90 minutes. The LL suffix
        // matters, as the product does not fit in 32 bits.
        emit engine->durationChanged(5400 * 1000000LL);
        emit engine->playingChanged(true);
        emit engine->positionChanged(0);
    }
    ~Screen()
    {
        // The view goes first, while the window, the QML engine and the subtitle objects it was
        // built with still exist. The short wait then lets queued events run before those are
        // destroyed too.
        delete view;
        QTest::qWait(5);
    }
    // With the default type, None, both conditions hold and a full press and release is sent.
    // Passing KeyPress or KeyRelease sends just that half. sendEvent delivers at once, so a test
    // can read the focus on the next line.
    void key(int k, QEvent::Type type = QEvent::None)
    {
        if (type != QEvent::KeyRelease) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QGuiApplication::sendEvent(&window, &press);
        }
        if (type != QEvent::KeyPress) {
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
            QGuiApplication::sendEvent(&window, &release);
        }
    }
    // Gives an empty string when no item has the focus, so a comparison with a button's name
    // simply fails.
    QString focused() const
    {
        QQuickItem* f = window.activeFocusItem();
        return f ? f->objectName() : QString();
    }
    // For focus that arrives some time after a layer opens. It polls for up to 3000 ms and returns
    // false if the name never matches.
    bool focusOn(const QString& name)
    {
        return waitUntil([&] { return focused() == name; }, 3000);
    }
    // Leaves the first found version, os:1, loaded and showing. The search must finish first
    // because first() needs a filled list. The relay has then seen exactly one download, which
    // pickerByKeys counts on.
    void loadFirst()
    {
        QCoro::waitFor(subs->searchSubtitlesOnline());
        QCoro::waitFor(subs->downloadAndLoadOption(subs->onlineOptions().first()));
        waitUntil([&] { return subs->externalSubtitleShowing(); });
    }
};

} // namespace

class SubtitleLayersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installMemoryLanguage(this);
        RemoteNavigation::instance()->installKeyModeListener();
    }

    void positionBarByKeys()
    {
        Screen s;
        s.subs->startPositionAdjustFromSheet();
        // The focus starts on plus, in the order minus, plus, box, done. Two Rights reach done and
        // three Lefts lead back to minus, so the four presses each way also test the ends.
        QVERIFY(s.focusOn(QStringLiteral("liftPlus")));
        // Right to done, and it stays there; Left back to minus, and it stays.
        for (int i = 0; i < 4; ++i)
            s.key(Qt::Key_Right);
        QCOMPARE(s.focused(), QStringLiteral("liftDone"));
        for (int i = 0; i < 4; ++i)
            s.key(Qt::Key_Left);
        QCOMPARE(s.focused(), QStringLiteral("liftMinus"));
        // Enter on the dark-box button toggles and stores it at once.
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Right);
        QCOMPARE(s.focused(), QStringLiteral("liftBox"));
        s.key(Qt::Key_Return);
        // The same toggle is checked in three places: the subtitle object, the storage and the
        // player's state.
        QVERIFY(s.subs->darkBoxOn());
        QVERIFY(s.storage->subtitleDarkBox());
        QVERIFY(s.state->subtitleDarkBox());
        // Up raises the lift by one level, though the focus is on the dark-box button. It does not
        // move the focus: one Right from here still reaches done.
        s.key(Qt::Key_Up);
        QCOMPARE(s.subs->liftLevel(), 1);
        // Done: the mode ends, the video has the focus, no sheet.
        QSignalSpy sheet(s.subs.get(), &PlayerSubtitles::subtitleSheetRequested);
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Return);
        QVERIFY(!s.subs->positionAdjustMode());
        QVERIFY(waitUntil([&] { return s.state->mainFocusNode()->hasPrimaryFocus(); }, 3000));
        // A short wait gives a late sheet request time to arrive, as a zero count read at once
        // would prove little.
        QTest::qWait(20);
        QCOMPARE(sheet.size(), 0);
        // Escape inside the mode: it ends and the sheet is asked for.
        s.subs->startPositionAdjustFromSheet();
        QVERIFY(s.focusOn(QStringLiteral("liftPlus")));
        s.key(Qt::Key_Escape);
        QVERIFY(!s.subs->positionAdjustMode());
        // The spy is still the one made before done was pressed, so a total of 1 means that only
        // Escape asked for the sheet.
        QTRY_COMPARE(sheet.size(), 1);
    }

    void syncChipsByKeys()
    {
        Screen s;
        s.loadFirst();
        s.state->hideControls();
        // Five positions go out: 0, 0.5, 1, 1.5 and 2 seconds. They pass the one-second mark set
        // in Screen without any real playback.
        qint64 p = 0;
        for (int i = 0; i <= 4; ++i, p += 500000)
            emit s.engine->positionChanged(p);
        QVERIFY(waitUntil([&] { return s.subs->syncPromptVisible(); }));
        // Later is the right-hand end of the row and has the focus first, so the first Right must
        // change nothing.
        QVERIFY(s.focusOn(QStringLiteral("syncLater")));
        // Left and Right move among the chips and stop at the ends; Up does nothing.
        s.key(Qt::Key_Right);
        QCOMPARE(s.focused(), QStringLiteral("syncLater"));
        s.key(Qt::Key_Left);
        QCOMPARE(s.focused(), QStringLiteral("syncNo"));
        s.key(Qt::Key_Up);
        QCOMPARE(s.focused(), QStringLiteral("syncNo"));
        QVERIFY(s.subs->syncPromptVisible());
        // Back answers later: the card goes, the video has the focus, nothing is sent.
        s.key(Qt::Key_Escape);
        QVERIFY(!s.subs->syncPromptVisible());
        QVERIFY(waitUntil([&] { return s.state->mainFocusNode()->hasPrimaryFocus(); }, 3000));
        QTest::qWait(20);
        QVERIFY(s.relay.calls(QStringLiteral("vote")).isEmpty());
    }

    void pickerByKeys()
    {
        Screen s;
        s.loadFirst();
        // With the controls on screen, another version is not offered.
        s.state->wakeControls();
        // The call is waited for to its end, so the closed picker below is its result and not just
        // an early look.
        QCoro::waitFor(s.subs->tryAnotherVersion(QStringLiteral("en")));
        QVERIFY(!s.subs->releasePickerOpen());
        // Without them: the picker, the next untried row with the focus.
        s.state->hideControls();
        QCoro::waitFor(s.subs->tryAnotherVersion(QStringLiteral("en")));
        QVERIFY(s.subs->releasePickerOpen());
        QVERIFY(s.focusOn(QStringLiteral("releaseRow1")));
        // From row 1 the first Down reaches row 2, the last of the three, and the second has
        // nowhere to go.
        s.key(Qt::Key_Down);
        s.key(Qt::Key_Down);
        QCOMPARE(s.focused(), QStringLiteral("releaseRow2"));
        s.key(Qt::Key_Up);
        QCOMPARE(s.focused(), QStringLiteral("releaseRow1"));
        // Escape closes it and chooses nothing.
        s.key(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !s.subs->releasePickerOpen(); }));
        // The one download is the one made by loadFirst, so opening and closing the picker has
        // added none.
        QCOMPARE(s.relay.calls(QStringLiteral("download")).size(), 1);
        // Chosen by Enter: it downloads that version.
        s.subs->openReleasePicker(QStringLiteral("en"));
        // Opened directly, the picker puts the focus on row 0, whereas tryAnotherVersion went to
        // row 1, past the version already loaded.
        QVERIFY(s.focusOn(QStringLiteral("releaseRow0")));
        s.key(Qt::Key_Down);
        QCOMPARE(s.focused(), QStringLiteral("releaseRow1"));
        s.key(Qt::Key_Return);
        // Both conditions are needed: the ref shows which version was loaded, and busy shows that
        // the work around it has ended.
        QVERIFY(waitUntil([&] { return s.subs->loadedRef() == QStringLiteral("os:2") && !s.subs->busy(); }));
        QVERIFY(!s.subs->releasePickerOpen());
    }
};

QTEST_MAIN(SubtitleLayersTest)
#include "tst_subtitle_layers.moc"
