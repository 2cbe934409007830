// The online subtitle flow by keys alone, with the real libmpv, the fake
// relay and a real store: after the page opens, every step is a key press
// in the window. The controls are woken by a key, their subtitles button
// opens the subtitle sheet, the online section searches and lists English,
// its versions button opens the release picker where the second version is
// chosen (or the language row picks one automatically), its text reaches
// the engine and the page, the timing chips shift it, the back key leaves
// the player, and the film opened again comes back with the same version
// and shift. Left to right and right to left.
#include "platform/window_manager.h"
#include "player/desktop_player_host.h"
#include "player/mpv_test_support.h"
#include "player/mpv_video_item.h"
#include "player/player_screen.h"
#include "relay_rig.h"
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "support/fake_relay.h"
#include "support/find_item.h"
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

const QString kCue = QStringLiteral("Where were you\nlast night?");
const QString kFirstCue = QStringLiteral("First version");

// The object name of the focused item or of its nearest named ancestor.
QString focusedName(QQuickWindow& window)
{
    for (QQuickItem* i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty())
            return i->objectName();
    return QString();
}

} // namespace

class SubtitleKeysMpvTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_film;
    AppLanguage* m_language = nullptr;

    static void key(QQuickWindow& window, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
        QTest::qWait(30); // a frame for focus moves made after it
    }
    // Presses the key until the named control (or one whose name starts
    // with `name`) holds the focus, at most `limit` presses.
    static bool moveTo(QQuickWindow& window, int k, const QString& name, int limit = 40, bool prefix = false)
    {
        auto there = [&] {
            const QString f = focusedName(window);
            return prefix ? f.startsWith(name) : f == name;
        };
        for (int i = 0; i <= limit; ++i) {
            if (waitUntil(there, i == 0 ? 300 : 100))
                return true;
            if (i < limit)
                key(window, k);
        }
        qWarning("focus stayed on \"%s\", wanted \"%s\"", qPrintable(focusedName(window)), qPrintable(name));
        return false;
    }

private slots:
    void initTestCase()
    {
        usePlayerGraphicsApi();
        std::setlocale(LC_NUMERIC, "C");
        m_language = installMemoryLanguage(this);
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(m_dir.isValid());
        m_film = m_dir.filePath(QStringLiteral("film.mp4"));
        QString error;
        TestVideo video;
        video.size = QStringLiteral("320x240");
        video.seconds = 300;
        QVERIFY2(makeTestVideo(m_film, video, &error), qPrintable(error));
        SubtitleStore::resetPruneOnceFlag();
    }

    void pickShowShiftLeaveReopenByKeys_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("cue");
        // The versions button opens the picker, where the second version is
        // chosen; the language row itself picks automatically: the first
        // version fits the film and is kept.
        QTest::newRow("picker, left to right")
            << QStringLiteral("en") << true << QStringLiteral("os:2") << kCue;
        QTest::newRow("picker, right to left")
            << QStringLiteral("ar") << true << QStringLiteral("os:2") << kCue;
        QTest::newRow("automatic, left to right")
            << QStringLiteral("en") << false << QStringLiteral("os:1") << kFirstCue;
    }
    void pickShowShiftLeaveReopenByKeys()
    {
        QFETCH(QString, lang);
        QFETCH(bool, picker);
        QFETCH(QString, ref);
        QFETCH(QString, cue);
        QCoro::waitFor(m_language->setLanguage(lang));
        // The rows are mirrored right to left: "forward" is the key towards
        // the next control of a row.
        const int forward = m_language->isRtl() ? Qt::Key_Left : Qt::Key_Right;
        const int backward = m_language->isRtl() ? Qt::Key_Right : Qt::Key_Left;
        SubtitleStore::resetPruneOnceFlag();
        StorageFixture fx;
        FakeRelay relay;
        fx.seed(QStringLiteral("device_id"), relay.deviceId);
        fx.seed(QStringLiteral("device_key"), relay.deviceKey);
        std::unique_ptr<StorageService> storage = fx.make();
        QVERIFY(relay.listen());
        relay.answer(QStringLiteral("search"),
            FakeResponse::json("{\"v\":2,\"options\":[" + relayOption("os:1", 1, "Key.Film.2026.1080p") + ","
                + relayOption("os:2", 2, "Key.Film.2026.720p") + "]}"));
        // One cue over the whole film, so it shows wherever playback is.
        relay.answerDownload(QStringLiteral("os:1"),
            FakeResponse::text(
                "1\n00:00:00,000 --> 00:04:50,000\nFirst version\n\n", "application/x-subrip"));
        relay.answerDownload(QStringLiteral("os:2"),
            FakeResponse::text(
                "1\n00:00:00,000 --> 00:04:50,000\nWhere were you\nlast night?\n\n", "application/x-subrip"));

        SubtitleStore store(
            SubtitleStoreOptions { storage.get(), fx.supportDir() + QStringLiteral("/subtitles"), {} });
        SubtitleClient client(relayClientOptions(relay, storage.get()));
        PlayerSubtitlesOptions o = playerSubtitlesOptions(&client, storage.get());
        PlayerSubtitles subs(store, o);

        QQuickWindow window;
        window.resize(1280, 720);
        WindowManager::instance().attach(&window);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        DesktopPlayerHost host;
        const ItemList items = oneFilm(QStringLiteral("5002"), QStringLiteral("Key Film (2026)"), m_film);
        PlayerScreenDeps deps = realEnginePlayerDeps(&host, &subs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Opens the film the way the opener does: build the page, attach the
        // subtitle side; the page asks to be removed by leaveRequested.
        QString error;
        QQuickItem* view = nullptr;
        PlayerScreenState* state = nullptr;
        std::unique_ptr<PlayerStateTarget> target;
        bool leaveAsked = false;
        // A failed check ends the test early: the page goes first, before
        // the subtitle side and the target it calls.
        const auto closeView = qScopeGuard([&] { delete view; });
        auto open = [&]() {
            // The hooks' target is attached before the visit starts, as the
            // program's opener does.
            view = PlayerScreen(items, 0).build(
                qml, window.contentItem(), deps, &error, [&](PlayerScreenState* s) {
                    target = std::make_unique<PlayerStateTarget>(s);
                    subs.attach(target.get());
                });
            if (!view)
                return false;
            state = PlayerScreen::stateOf(view);
            QObject::connect(state, &PlayerScreenState::leaveRequested, view, [&]() { leaveAsked = true; });
            return true;
        };
        auto pageText = [&]() {
            QQuickItem* line = findItem(view, QStringLiteral("subtitleLine"));
            return line && line->isVisible() ? line->property("text").toString() : QString();
        };

        // ---- first visit -----------------------------------------------------------
        QVERIFY2(open(), qPrintable(error));
        QVERIFY2(waitUntil([&] { return state->playing() && state->duration() > 0; }, 15000),
            qPrintable(state->errorMessage()));

        // A key wakes the controls; the subtitles button opens the sheet.
        key(window, Qt::Key_Up);
        QVERIFY(waitUntil([&] { return state->controlsVisible(); }, 3000));
        QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("overlayChannels"), 4));
        QVERIFY(moveTo(window, forward, QStringLiteral("overlaySubtitles"), 2));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return subs.subtitleSheetState() != nullptr; }, 3000));

        // The online section: search, then the versions of English.
        QVERIFY(waitUntil([&] { return findItem(view, QStringLiteral("subtitleSheet")) != nullptr; }, 3000));
        QVERIFY(relay.calls(QStringLiteral("search")).isEmpty()); // the sheet searches when asked
        QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("subOnlineSearch")));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* v = findItem(view, QStringLiteral("subVersions.en"));
                return v && v->isVisible();
            },
            10000));
        QCOMPARE(relay.calls(QStringLiteral("search")).size(), 1);
        QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("subLanguage.en")));
        if (picker) {
            QVERIFY(moveTo(window, forward, QStringLiteral("subVersions.en"), 3));
            key(window, Qt::Key_Return);
            // The release picker: the second version.
            QVERIFY(waitUntil([&] { return subs.releasePickerOpen(); }, 3000));
            QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("releaseRow1"), 3));
            key(window, Qt::Key_Return);
        } else {
            key(window, Qt::Key_Return);
        }
        QVERIFY(waitUntil([&] { return subs.loadedRef() == ref && !subs.busy(); }, 10000));
        QVERIFY(!subs.releasePickerOpen());
        QCOMPARE(relay.calls(QStringLiteral("download")).size(), 1);

        // Shown: the engine's text and the page's line.
        QVERIFY(waitUntil([&] { return subs.externalSubtitleShowing(); }, 5000));
        QString engineText;
        QVERIFY2(waitUntil(
                     [&] {
                         engineText = runTaskValue(state->engine()->readProperty(QStringLiteral("sub-text")));
                         return engineText == cue;
                     },
                     5000),
            qPrintable(engineText));

        // The timing chips: +1 s twice, -0.25 once.
        QVERIFY(subs.subtitleSheetState() != nullptr);
        QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("subDelayChip"), 20, true));
        QVERIFY(moveTo(window, forward, QStringLiteral("subDelayChip4"), 5));
        key(window, Qt::Key_Return);
        key(window, Qt::Key_Return);
        QVERIFY(moveTo(window, backward, QStringLiteral("subDelayChip2"), 4));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return subs.subtitleDelay() == 1.75; }, 3000));
        const QString vk = subtitleVariantKey(ref);
        QVERIFY(waitUntil(
            [&] { return store.storedOffset(QStringLiteral("5002"), QStringLiteral("en"), vk) == 1.75; },
            3000));
        QVERIFY(waitUntil([&] { return pageText() == cue; }, 5000));

        // ---- leave by the back key ---------------------------------------------------
        QVERIFY(findItem(view, QStringLiteral("subDelayValue"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("1.75")));
        // The first press closes the sheet, the next ones hide the controls
        // and leave.
        key(window, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return subs.subtitleSheetState() == nullptr; }, 3000));
        QVERIFY(!leaveAsked);
        for (int i = 0; i < 3 && !leaveAsked; ++i)
            key(window, Qt::Key_Escape);
        QVERIFY(leaveAsked);
        delete view;
        view = nullptr;
        QVERIFY(waitUntil([&] { return MpvHandle::liveCount() == 0; }, 5000));

        // ---- reopen: the version and its shift are back --------------------------------
        leaveAsked = false;
        QVERIFY2(open(), qPrintable(error));
        QVERIFY(waitUntil([&] { return state->playing() && subs.externalSubtitleActive(); }, 15000));
        QCOMPARE(subs.loadedRef(), ref);
        // The stored shift reaches the engine a moment after the text.
        QVERIFY2(waitUntil([&] { return qFuzzyCompare(subs.subtitleDelay(), 1.75); }, 5000),
            qPrintable(QString::number(subs.subtitleDelay())));
        QCOMPARE(relay.calls(QStringLiteral("download")).size(), 1); // from the store
        // Playback has to pass the shifted start of the cue; a loaded machine
        // decodes slowly.
        QVERIFY2(waitUntil([&] { return pageText() == cue; }, 30000), qPrintable(pageText()));

        // The reopened sheet shows the restored shift.
        key(window, Qt::Key_Up);
        QVERIFY(moveTo(window, Qt::Key_Down, QStringLiteral("overlayChannels"), 4));
        QVERIFY(moveTo(window, forward, QStringLiteral("overlaySubtitles"), 2));
        key(window, Qt::Key_Return);
        QVERIFY(waitUntil(
            [&] {
                QQuickItem* value = findItem(view, QStringLiteral("subDelayValue"));
                return value && value->property("text").toString().contains(QStringLiteral("1.75"));
            },
            3000));

        delete view;
        view = nullptr;
        QVERIFY(waitUntil([&] { return MpvHandle::liveCount() == 0; }, 5000));
        WindowManager::instance().attach(nullptr);
    }

private:
    static QString runTaskValue(QCoro::Task<EngineReply> task);
};

QString SubtitleKeysMpvTest::runTaskValue(QCoro::Task<EngineReply> task)
{
    std::optional<QString> result;
    QCoro::connect(std::move(task), qApp, [&](EngineReply r) { result = r.value; });
    if (!waitUntil([&] { return result.has_value(); }, 10000))
        qFatal("task did not finish");
    return *result;
}

QTEST_MAIN(SubtitleKeysMpvTest)
#include "tst_subtitle_keys_mpv.moc"
