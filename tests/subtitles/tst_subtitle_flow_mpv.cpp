// The online subtitle flow with the real libmpv: a film made by ffmpeg at
// test time plays in the player's window; the fake relay lists two versions
// and serves a real subtitle file (UTF-16 with a byte order mark). The
// version is chosen by keys in the release picker, its text reaches the
// engine ("sub-text"), a shift and a speed are kept, leaving and reopening
// the film brings it back with both, and the sync question's answer reaches
// the relay as a vote.
#include "core/i18n/app_language.h"
#include "platform/window_manager.h"
#include "player/desktop_player_host.h"
#include "player/mpv_test_support.h"
#include "player/mpv_video_item.h"
#include "player/player_screen.h"
#include "relay_rig.h"
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "support/corpus.h"
#include "support/fake_relay.h"
#include "support/memory_language.h"
#include "support/test_timings.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;
using namespace std::chrono_literals;

namespace {

} // namespace

// Follows one subtitle version from the fake relay through the picker, the store and the engine,
// and back again when the film is reopened. initTestCase makes the film once, and the single test
// then makes two visits with the same store, client and PlayerSubtitles, so what the second visit
// shows comes from what the first one saved. Between visits the page is deleted and the engine
// count must fall to zero before the next page is built. Keys go straight to the window, while
// results are polled with a time limit because engine and relay answer later.
class SubtitleFlowMpvTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set in initTestCase; the file lies in m_dir and is removed along with it.
    QString m_film;

    void key(QQuickWindow& window, int k)
    {
        // sendEvent delivers before it returns, so a caller can check the focus on its next line.
        // Only H carries text, as a typed letter would.
        QKeyEvent press(
            QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_H ? QStringLiteral("h") : QString());
        QGuiApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
    }
    // The engine's current subtitle text at the position, paused there.
    QString subTextAt(PlayerScreenState* state, double seconds)
    {
        // Paused before the seek so that playback cannot run past the cue while the text is
        // polled. The film is left paused: a caller that needs it running must write "no" itself.
        runTask(state->engine()->writeProperty(QStringLiteral("pause"), QStringLiteral("yes")));
        runTask(state->engine()->seek(seconds));
        QString text;
        waitUntil(
            [&] {
                // Polling ends at the first text that is not empty. After 3 s without one the
                // result is an empty string, which fails the caller's comparison.
                text = runTask(state->engine()->readProperty(QStringLiteral("sub-text"))).value;
                return !text.isEmpty();
            },
            3000);
        return text;
    }

private slots:
    void initTestCase()
    {
        usePlayerGraphicsApi();
        // libmpv needs the C numeric locale. It is set here, after QTEST_MAIN has made the
        // application, since Qt takes the locale from the environment on Unix.
        std::setlocale(LC_NUMERIC, "C");
        installMemoryLanguage(this);
        // A skip in initTestCase skips the test slot as well.
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (corpusPath(QStringLiteral("srt/androidx-media_typical_utf16le.srt")).isEmpty())
            QSKIP("the corpus is not present");
        QVERIFY(m_dir.isValid());
        m_film = m_dir.filePath(QStringLiteral("film.mp4"));
        QString error;
        TestVideo video;
        video.size = QStringLiteral("320x240");
        // The vote checked at the end carries this length as durationSec=30.
        video.seconds = 30;
        QVERIFY2(makeTestVideo(m_film, video, &error), qPrintable(error));
        SubtitleStore::resetPruneOnceFlag();
    }

    void pickShiftLeaveReopenAndVote()
    {
        StorageFixture fx;
        FakeRelay relay;
        // The storage gets the relay's own device id and key before the service is made from it.
        fx.seed(QStringLiteral("device_id"), relay.deviceId);
        fx.seed(QStringLiteral("device_key"), relay.deviceKey);
        std::unique_ptr<StorageService> storage = fx.make();
        QVERIFY(relay.listen());
        relay.answer(QStringLiteral("search"),
            FakeResponse::json("{\"v\":2,\"options\":[" + relayOption("os:1", 1, "Test.Film.2026.1080p") + ","
                + relayOption("os:2", 2, "Test.Film.2026.720p") + "]}"));
        QFile srt(corpusPath(QStringLiteral("srt/androidx-media_typical_utf16le.srt")));
        QVERIFY(srt.open(QIODevice::ReadOnly));
        // Only the second version has a download answer. The file goes out as raw UTF-16 bytes, so
        // the decoding is part of the path under test.
        relay.answerDownload(
            QStringLiteral("os:2"), FakeResponse::text(srt.readAll(), "application/x-subrip"));
        relay.answer(QStringLiteral("vote"),
            FakeResponse::json(R"({"ok":true,"n":2,"confirmed":true,"confirmedN":2,"up":1,"down":0})"));

        // Store, client and options hold bare pointers to the storage or the client. Locals are
        // destroyed in reverse order, so this order of declaration keeps the pointers valid.
        SubtitleStore store(
            SubtitleStoreOptions { storage.get(), fx.supportDir() + QStringLiteral("/subtitles"), {} });
        SubtitleClient client(relayClientOptions(relay, storage.get()));
        PlayerSubtitlesOptions o = playerSubtitlesOptions(&client, storage.get());
        // Shortened so that the sync question comes up within the 10 s wait below.
        o.timings.syncFirstAfter = 2s;
        PlayerSubtitles subs(store, o);

        QQuickWindow window;
        window.resize(960, 540);
        WindowManager::instance().attach(&window);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        DesktopPlayerHost host;
        const ItemList items = oneFilm(QStringLiteral("5001"), QStringLiteral("Test Film (2026)"), m_film);
        PlayerScreenDeps deps = realEnginePlayerDeps(&host, &subs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // ---- first visit: pick by keys, show, shift, speed ------------------------------
        QString error;
        // The hooks' target is attached before each visit starts, as the
        // program's opener does.
        std::unique_ptr<PlayerStateTarget> target;
        const auto attachFirst = [&](PlayerScreenState* s) {
            // Owned outside the lambda because attach gets a bare pointer that must outlive this
            // call. The second visit replaces it with a target for the new page's state.
            target = std::make_unique<PlayerStateTarget>(s);
            subs.attach(target.get());
        };
        QQuickItem* view = PlayerScreen(items, 0).build(qml, window.contentItem(), deps, &error, attachFirst);
        QVERIFY2(view, qPrintable(error));
        PlayerScreenState* state = PlayerScreen::stateOf(view);
        QVERIFY2(waitUntil([&] { return state->playing() && state->duration() > 0; }, 15000),
            qPrintable(state->errorMessage()));
        runTask(subs.searchSubtitlesOnline());
        QCOMPARE(subs.optionsForLanguage(QStringLiteral("en")).size(), 2);
        subs.openReleasePicker(QStringLiteral("en"));
        // The focus reaches the list some time after the picker opens. Down leads to releaseRow1
        // only if row 0 already has it.
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* f = window.activeFocusItem();
                return f && f->objectName() == QLatin1String("releaseRow0");
            },
            5000));
        key(window, Qt::Key_Down);
        QCOMPARE(window.activeFocusItem()->objectName(), QStringLiteral("releaseRow1"));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return subs.loadedRef() == QStringLiteral("os:2") && !subs.busy(); }, 10000));
        QVERIFY(!subs.releasePickerOpen());
        QCOMPARE(relay.calls(QStringLiteral("download")).size(), 1);
        QVERIFY(waitUntil([&] { return subs.externalSubtitleShowing(); }, 5000));
        QCOMPARE(subTextAt(state, 3.0),
            QStringLiteral("This is the second subtitle.\nSecond subtitle with second line."));

        // h twice: +0.5 s; then a speed of 1.1.
        state->focusVideo();
        // Each press adds 0.25 s. Both 0.25 and 0.5 are exact in binary, so the plain comparison
        // below holds.
        key(window, Qt::Key_H);
        key(window, Qt::Key_H);
        QVERIFY(waitUntil([&] { return subs.subtitleDelay() == 0.5; }, 3000));
        // Speed scales the cue times first, then the shift is added: 2.345 * 1.1 + 0.5 = 3.08 and
        // 3.456 * 1.1 + 0.5 = 4.30. With the shift alone the cue would end at 3.956, with the
        // speed alone at 3.80, so a check at 4.1 needs both.
        runTask(subs.setSubtitleSpeed(1.1));
        // The cue 2.345-3.456 now runs 3.08-4.30: 4.1 shows it, without the
        // timing it would be gone.
        QCOMPARE(subTextAt(state, 4.1),
            QStringLiteral("This is the second subtitle.\nSecond subtitle with second line."));
        // The cue has moved while the engine's own delay is still zero, so the shift is not
        // carried by this property.
        QCOMPARE(runTask(state->engine()->readProperty(QStringLiteral("sub-delay"))).value.toDouble(), 0.0);
        // Shift and speed are stored per film, language and version.
        const QString vk = subtitleVariantKey(QStringLiteral("os:2"));
        QCOMPARE(store.storedOffset(QStringLiteral("5001"), QStringLiteral("en"), vk), 0.5);
        QCOMPARE(store.storedSpeed(QStringLiteral("5001"), QStringLiteral("en"), vk), 1.1);

        // ---- leave, reopen: restored ---------------------------------------------------
        delete view;
        // The old engine must be gone first, or the second visit would start beside it.
        QVERIFY(waitUntil([&] { return MpvHandle::liveCount() == 0; }, 5000));
        view = PlayerScreen(items, 0).build(qml, window.contentItem(), deps, &error, attachFirst);
        QVERIFY2(view, qPrintable(error));
        state = PlayerScreen::stateOf(view);
        // Nothing is searched or picked on this visit: the subtitle has to become active by
        // itself.
        QVERIFY(waitUntil([&] { return state->playing() && subs.externalSubtitleActive(); }, 15000));
        QCOMPARE(subs.loadedRef(), QStringLiteral("os:2"));
        // The stored shift and speed reach the engine a moment after the text.
        QVERIFY(waitUntil(
            [&] {
                // qFuzzyCompare compares relative to the size of the values and is no use against
                // zero; 0.5 and 1.1 are both clear of it.
                return qFuzzyCompare(subs.subtitleDelay(), 0.5) && qFuzzyCompare(subs.subtitleSpeed(), 1.1);
            },
            5000));
        QCOMPARE(subTextAt(state, 4.1),
            QStringLiteral("This is the second subtitle.\nSecond subtitle with second line."));

        // ---- the sync question after 2 s of watching: yes, by keys -----------------------
        runTask(state->engine()->seek(5.0));
        // subTextAt left the film paused, and the question needs 2 s of watching. From 5.0 there
        // are 25 s of film left for it.
        runTask(state->engine()->writeProperty(QStringLiteral("pause"), QStringLiteral("no")));
        state->hideControls();
        QVERIFY(waitUntil([&] { return subs.syncPromptVisible(); }, 10000));
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* f = window.activeFocusItem();
                return f && f->objectName() == QLatin1String("syncLater");
            },
            3000));
        // Two steps left of syncLater is syncYes, which is why the focus is awaited on syncLater
        // first.
        key(window, Qt::Key_Left);
        key(window, Qt::Key_Left);
        QCOMPARE(window.activeFocusItem()->objectName(), QStringLiteral("syncYes"));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return relay.calls(QStringLiteral("vote")).size() == 1; }, 5000));
        const RelayCall vote = relay.calls(QStringLiteral("vote")).first();
        // Members are joined in the order they were sent. Strings keep their JSON quotes and
        // numbers stand bare.
        QByteArray members;
        for (const auto& [k, v] : vote.jsonMembers)
            members += k.toUtf8() + "=" + v + ";";
        // The shift of 0.5 s travels as 500 ms. The members must be adjacent and in this order,
        // though others may stand before or after them.
        QVERIFY2(
            members.contains("ref=\"os:2\";lang=\"en\";vote=\"yes\";delayMs=500;speed=1.1;durationSec=30;"),
            members.constData());
        QVERIFY(
            store.syncLedgerEntry(syncLedgerKey(QStringLiteral("5001"), QStringLiteral("en"), vk)).answered);

        // The page goes before the subtitle side and target it uses, and the manager lets go of
        // the window before that local is destroyed.
        delete view;
        QVERIFY(waitUntil([&] { return MpvHandle::liveCount() == 0; }, 5000));
        WindowManager::instance().attach(nullptr);
    }
};

// Windows and key events need a full application object, which this macro creates.
QTEST_MAIN(SubtitleFlowMpvTest)
#include "tst_subtitle_flow_mpv.moc"
