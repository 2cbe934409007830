/*
 * Drives PlayerScreenState through visits to the player page, with fakes in place of the engine,
 * the window host, the subtitle hooks and the servers. A test usually fills a Fixture, calls open,
 * and waits until the fake engine has recorded a "loadfile" command. It then emits the engine's
 * signals by hand, as if a stream had played or failed, and compares the recorded commands and
 * calls with the expected ones. Opening, recovery and the resume step run over several event-loop
 * turns, so the checks wait for a condition or drain events first. The language object is shared
 * by the whole run: a test that changes it has to go back to English, because others compare with
 * English texts.
 */
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "fake_engine.h"
#include "player/player_screen_state.h"
#include "player_test_timings.h"
#include "support/drain_events.h"
#include "support/fake_http_server.h"
#include "support/fake_panel.h"
#include "support/log_capture.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"
#include "wait_until.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// A host that writes its calls as short texts into one list. Because video mode, full screen,
// memory and orientation share that list, a test can compare the order of calls of different kinds
// with a single QCOMPARE.
class RecordingHost : public PlayerHost {
public:
    // Holds the calls in the order they came. Tests clear it just before the step they examine, so
    // that the calls made while opening do not enter the comparison.
    QStringList calls;
    // The style handed out by storedSubtitleStyle. It has to be set before Fixture::open, since
    // the clamping test reads the result right after open without waiting.
    PlayerSubtitleStyle stored;
    // Callbacks kept back while runFrames is false. A test takes one out and runs it to play the
    // part of the next frame, or compares the count to show that no new frame work was requested.
    QList<std::function<void()>> frameCallbacks;

    void setVideoModeActive(bool on) override
    {
        calls.append(QStringLiteral("videoMode ") + (on ? "on" : "off"));
    }
    void setFullScreen(bool on) override
    {
        calls.append(QStringLiteral("fullScreen ") + (on ? "on" : "off"));
    }
    void setMemoryStage(const QString& label) override { calls.append(QStringLiteral("stage ") + label); }
    // The call is logged before the throw, so the failed releases can still be counted. Since the
    // method throws on each call, any visit that releases memory also goes through the caller's
    // handling of that exception.
    bool releaseMemory() override
    {
        calls.append(QStringLiteral("releaseMemory"));
        throw std::runtime_error("no channel"); // must be swallowed
    }
    void clearImageCache() override { calls.append(QStringLiteral("clearImageCache")); }
    // Kept for the test to run, or run on the next turn with runFrames.
    bool runFrames = false;
    // Neither branch runs the callback inside this call. With runFrames a zero timer delivers it
    // on a later event-loop turn, otherwise it waits in frameCallbacks until the test runs it; a
    // caller therefore finishes its own step first, as it would with real frames.
    void afterNextFrame(std::function<void()> fn) override
    {
        if (runFrames)
            QTimer::singleShot(0, std::move(fn));
        else
            frameCallbacks.append(std::move(fn));
    }
    void setPreferredLandscapeOrientations() override { calls.append(QStringLiteral("landscape")); }
    void enterImmersiveMode() override { calls.append(QStringLiteral("immersive")); }
    PlayerSubtitleStyle storedSubtitleStyle() override { return stored; }
    // Six colours give the indexes 0 to 5. The clamping test depends on this number: a stored
    // index of 9 has to come out as 5.
    int subtitleColorCount() override { return 6; }

    // Picks the memory-stage labels out of the common list. The pattern is anchored at the start,
    // so a call that merely contains the word further on is not counted.
    QStringList stages() const { return calls.filter(QRegularExpression("^stage ")); }
};

// Records the subtitle hooks in the same manner as the host, and lets a test choose the answers to
// the questions the state asks before it handles a key.
class RecordingSubtitles : public PlayerSubtitleHooks {
public:
    QStringList calls;
    // Positions are kept apart from the named calls. They arrive with each position event and
    // would otherwise break the exact comparisons of the call order.
    QList<qint64> ticks;
    void pruneSubtitlesOnce() override { calls.append("prune"); }
    void resetSubtitleState() override { calls.append("reset"); }
    void restoreSavedSubtitle() override { calls.append("restore"); }
    void updateSyncPrompt(qint64 us) override { ticks.append(us); }
    void deferSyncPrompt() override { calls.append("defer"); }
    void hideSyncPrompt() override { calls.append("hide"); }
    // Set by a test before the keys are sent. positionAdjustMode reports this flag, and
    // adjustHandles below decides whether a key passed to the adjust mode counts as handled.
    bool adjustMode = false;
    bool adjustHandles = true;
    bool prompt = false;
    bool positionAdjustMode() const override { return adjustMode; }
    // Logs the numeric key code, so the expected text in a key table has to hold the number and
    // not the name of the key.
    bool handlePositionAdjustKey(QKeyEvent& e) override
    {
        calls.append(QStringLiteral("adjustKey %1").arg(e.key()));
        return adjustHandles;
    }
    void closePositionAdjust(bool reopen) override
    {
        calls.append(reopen ? "closeAdjust reopen" : "closeAdjust");
    }
    bool syncPromptVisible() const override { return prompt; }
    void answerSyncPromptLater() override { calls.append("later"); }
    // QString::arg writes the double in its shortest form, which is why the key tables can expect
    // "delay -0.25" and "delay 0.25" as plain text.
    void adjustSubtitleDelay(double d) override { calls.append(QStringLiteral("delay %1").arg(d)); }
    void syncNow() override { calls.append("syncNow"); }
    void rateSyncPoint() override { calls.append("rate"); }
};

// Builds a list item with a link made from its type and id, so item("3", "movie") gets a path
// ending in /movie/u/p/3.ts. The default argument is a null string, and isNull tells it from an
// empty or blank one: a test that passes blanks as the link really gets an item with a blank link.
ContentItem item(const QString& id, const QString& type, const QString& url = QString())
{
    ContentItem i;
    i.id = id;
    i.name = QStringLiteral("Item ") + id;
    i.type = type;
    i.streamUrl = url.isNull()
        ? QStringLiteral("http://host/") + type + QStringLiteral("/u/p/") + id + QStringLiteral(".ts")
        : url;
    return i;
}

// Takes the item by value and returns the changed copy, so a call can be nested around item()
// inside a list. The playlist fields in the JSON, such as "_server" or "series_id", are what the
// link rebuild, the panel question and the episode keys are made from.
ContentItem withExtra(ContentItem i, const char* json)
{
    i.extraData = std::make_shared<const OrderedJson>(OrderedJson::parse(json));
    return i;
}

// Wraps the items in a shared, constant vector, the form in which the state takes its list. The
// state can hold it as long as it needs without copying the items.
ItemList listOf(std::initializer_list<ContentItem> items)
{
    return std::make_shared<const ItemVector>(items);
}

// One visit to the page with its fakes. Members are destroyed in reverse order, so the state goes
// before the host and the hooks that it still calls while it ends the visit. The settings are read
// in open and have to be filled in before it; a Store used as storage is declared before the
// Fixture so that it outlives it.
struct Fixture {
    RecordingHost host;
    RecordingSubtitles subtitles;
    // Null until the factory has run. It is a plain pointer for sending signals and reading
    // records; after dispose the engine is deleted on a later turn, so it may be used only within
    // the same turn then.
    FakeEngine* engine = nullptr; // owned by the state
    std::unique_ptr<PlayerScreenState> state;
    // Runs on the new engine before the state receives it. Property answers and flags such as
    // readyOnAttach have to be in place by then, because the state may use them as soon as it has
    // the engine.
    std::function<void(FakeEngine&)> prepare;
    // Starts from the short test timings. A test replaces single limits, often a long watchdog so
    // that it does not add failures of its own, or a wide unit so that a delay can be measured.
    PlayerTimings timings = fastPlayerTimings();
    // Left empty, it makes the state ask the panel in its default way. The tests that use
    // FakePanel depend on that, while others put in a question whose answer they control.
    PanelAskFactory panelAsk;
    StorageService* storage = nullptr;

    // Collects the fakes into the dependencies, builds the state and starts it. It returns before
    // the item is loaded: the remaining steps need event-loop turns, which waitForLoad gives them.
    void open(ItemList items, int index)
    {
        PlayerScreenDeps deps;
        deps.host = &host;
        deps.subtitles = &subtitles;
        deps.timings = timings;
        deps.panelAsk = panelAsk;
        deps.storage = storage;
        // The factory captures this Fixture by its address, so the object has to stay where it is
        // after open. It notes the raw pointer before ownership passes to the state with the
        // return value.
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            engine = e.get();
            if (prepare)
                prepare(*e);
            return e;
        };
        // The dependencies are moved in and the timings were copied into them, so changing the
        // Fixture's timings from here on does not affect this visit.
        state = std::make_unique<PlayerScreenState>(std::move(items), index, std::move(deps));
        state->start();
    }

    // The count covers the engine's whole command list and not the loads since the last call.
    // waitForLoad(2) therefore means the second load in total, and returns at once if it has
    // already happened. After commands.clear() counting begins again at zero. On a timeout it
    // returns false, so the callers wrap it in QVERIFY.
    bool waitForLoad(int count = 1)
    {
        return waitUntil([&] { return engine && engine->commands.filter("loadfile").size() >= count; }, 3000);
    }
};

// A watch-progress store in a temporary folder.
struct Store {
    // Declared before the service and so destroyed after it: the folder still exists while the
    // service shuts down.
    TempAppFolder folder;
    std::unique_ptr<StorageService> service;
    // Both the settings file and the support directory lie in the temporary folder, which keeps
    // the tests away from the user's own progress and gives each Store an empty start. init has to
    // run before entries are saved or read.
    Store()
    {
        StorageOptions options;
        options.settingsPath = folder.iniPath();
        options.supportDirectory = folder.path();
        service = std::make_unique<StorageService>(options);
        service->init();
    }
    // Gives -1 for a missing entry or one without "pos". A stored 0 would thus be noticed, which
    // periodicSaves needs to show that nothing is saved at the very start.
    qint64 pos(const QString& kind, const QString& key) const
    {
        const auto e = service->watchProgressEntry(kind, key);
        return e && e->contains("pos") ? qint64((*e)["pos"].get<double>()) : -1;
    }
};

// The entries "auto" and "no" are made with this too, with a size of 0 by 0, because the engine
// lists them beside the real tracks and the choice has to pass over them.
EngineTrack videoTrack(const QString& id, int w, int h, qint64 bitrate = 0)
{
    EngineTrack t;
    t.id = id;
    t.type = "video";
    t.width = w;
    t.height = h;
    t.bitrate = bitrate;
    return t;
}

} // namespace

// The private slots are run by QtTest in the order of their declaration, and a slot ending in
// _data supplies the rows for the slot of the same name without that ending. A new Fixture per row
// keeps the visits apart.
class PlayerScreenTest : public QObject {
    Q_OBJECT
    AppLanguage* m_language = nullptr;

    // The change is asynchronous, so waitFor runs the event loop until it is done. A failed
    // QCOMPARE in here returns from this helper only; the calling test goes on to its next line.
    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

private slots:
    // Runs once before the tests. The English texts they compare with come from the language
    // installed here.
    void initTestCase() { m_language = test::installMemoryLanguage(this); }

    // The engine's answers and the deferred deletions of the last visit get
    // their event-loop turns, so that no waiting step is left at exit.
    void cleanupTestCase() { QTest::qWait(50); }

    // The visit's last engine replies resolve on a later turn; they are
    // delivered before the next test (and before the program ends).
    void cleanup() { test::drainEvents(); }

    // Follows the opening of a live item from the host calls over the engine's profile to the load
    // and the restored subtitle. The comparisons are exact, so an extra or a swapped step fails
    // the test.
    void startStepsRunInOrderAndOpenTheItem()
    {
        Fixture f;
        f.open(listOf({ item("1", "live"), item("2", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        // Video mode, then the image cache and one memory release now.
        QCOMPARE(
            f.host.calls.mid(0, 3), (QStringList { "videoMode on", "clearImageCache", "releaseMemory" }));
        // The second release comes after the next frame.
        QCOMPARE(f.host.frameCallbacks.size(), 1);
        // Runs the kept callback by hand. The count then goes from one release to two, although
        // the first one ended in an exception.
        f.host.frameCallbacks.takeFirst()();
        QCOMPARE(f.host.calls.count("releaseMemory"), 2);
        QVERIFY(f.engine->videoOutputAttached);
        QVERIFY(f.state->videoOutputAttached());
        QCOMPARE(f.subtitles.calls.first(), QStringLiteral("prune"));

        // The open follows the whole profile, sets pause to no and sends the
        // four fixed headers.
        const QStringList names = f.engine->writtenNames();
        // Pause has to be the last property written. If a profile setting came after it, the open
        // would have begun before the profile was complete.
        QCOMPARE(names.last(), QStringLiteral("pause"));
        QCOMPARE(f.engine->writes.last().value, QStringLiteral("no"));
        // These two names tell the profiles apart: the live one writes "video-latency-hacks" and
        // no "profile", the on-demand one does the reverse, as the next test shows.
        QVERIFY(names.contains("video-latency-hacks"));
        QVERIFY(!names.contains("profile"));
        // Compares the whole list, which also shows that a first open sends no "stop": there is no
        // earlier stream to end.
        QCOMPARE(f.engine->commands, QStringList { "loadfile http://host/live/u/p/1.ts" });
        QCOMPARE(f.engine->loadHeaders.first(), streamHttpHeaders());
        // Restoring the saved subtitle follows the load on a later turn, so it is waited for
        // before the order of the hooks is compared.
        QVERIFY(waitUntil([&] { return f.subtitles.calls.contains("restore"); }, 1000));
        QCOMPARE(f.subtitles.calls, (QStringList { "prune", "hide", "restore" }));
    }

    // Item 3 is the one film among ten entries. If the state took the profile from the first entry
    // of the list, the live settings would show up here and the test would fail.
    void initialIndexPicksTheItemAndTheProfile()
    {
        Fixture f;
        ItemVector ten;
        for (int i = 0; i < 10; ++i)
            ten.push_back(item(QString::number(i), i == 3 ? "movie" : "live"));
        auto list = std::make_shared<const ItemVector>(ten);
        f.open(list, 3);
        QVERIFY(f.waitForLoad());
        QCOMPARE(f.state->currentIndex(), 3);
        QCOMPARE(f.state->currentItem().id, QStringLiteral("3"));
        QCOMPARE(f.engine->commands, QStringList { "loadfile http://host/movie/u/p/3.ts" });
        // The item at the index (a film) decides: the on-demand profile.
        const QStringList names = f.engine->writtenNames();
        QVERIFY(names.contains("profile"));
        QVERIFY(!names.contains("video-latency-hacks"));
        // Compares addresses and not contents: the state shares the caller's list instead of
        // copying it.
        QCOMPARE(f.state->items().get(), list.get());
        QCOMPARE(list->size(), std::size_t(10));
    }

    // The load is held back until the engine has a video output, but not for ever. The first visit
    // reports the output by hand, the second leaves it out and still has to load.
    void openWaitsForTheVideoOutput()
    {
        Fixture f;
        f.prepare = [](FakeEngine& e) { e.readyOnAttach = false; };
        f.open(listOf({ item("1", "live") }), 0);
        // Gives the opening steps time to reach the wait for the output. The limit of that wait
        // has to be longer than these 20 ms, or the load would already be there.
        QTest::qWait(20);
        QVERIFY(f.engine->commands.isEmpty());
        f.engine->makeVideoOutputReady();
        QVERIFY(f.waitForLoad());

        // Without a window the open still goes on after the wait.
        Fixture g;
        // The output is not reported at all in this visit, so the load that follows can only come
        // from the end of the wait.
        g.prepare = [](FakeEngine& e) { e.readyOnAttach = false; };
        g.open(listOf({ item("1", "live") }), 0);
        QVERIFY(g.waitForLoad());
    }

    // An empty link, and a link that uses one of the engine's own prefixes
    // instead of a stream protocol (a filter graph, stitched sources, memory,
    // a descriptor), is not opened; stream protocols and local paths are.
    void linksThatAreNoStreamAreNotOpened_data()
    {
        // The link goes into the item as written, and "opened" says whether a load may follow. A
        // new kind of link belongs here with the answer expected for it.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("empty") << "  " << false;
        QTest::newRow("filter graph") << "av://lavfi:movie=/etc/passwd" << false;
        // The prefix is recognised whatever its case, so writing it in capitals does not get the
        // link through.
        QTest::newRow("filter graph, upper case") << "AV://lavfi:testsrc" << false;
        QTest::newRow("lavf prefix") << "lavf://file:///etc/passwd" << false;
        QTest::newRow("stitched sources") << "edl://http://h/a.ts,0,3;file:///x" << false;
        QTest::newRow("memory") << "memory://#EXTM3U" << false;
        QTest::newRow("descriptor") << "fd://3" << false;
        QTest::newRow("https") << "https://h/live/1.m3u8" << true;
        QTest::newRow("udp multicast") << "udp://@239.0.0.1:1234" << true;
        QTest::newRow("rtsp") << "rtsp://h/cam" << true;
        QTest::newRow("crypto wrapper") << "crypto+https://h/x.ts" << true;
        // A path without any scheme counts as a local file; a check that demanded a known protocol
        // would wrongly turn it away.
        QTest::newRow("local path") << "/media/films/a.mkv" << true;
        QTest::newRow("file link") << "file:///media/films/a.mkv" << true;
    }
    // The rows that may open end with the load. For the others the message has to appear while the
    // engine's command list is still empty, which shows that the link was stopped before it
    // reached the engine and not refused by it.
    void linksThatAreNoStreamAreNotOpened()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        Fixture f;
        f.open(listOf({ item("1", "movie", link) }), 0);
        if (opened) {
            QVERIFY(f.waitForLoad());
            return;
        }
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 2000));
        QCOMPARE(f.state->errorMessage(), QStringLiteral("This channel has no playable stream link."));
        QVERIFY(!f.state->loading());
        QVERIFY(f.engine->commands.isEmpty());
    }

    // What the page shows for each failure, in the language of the moment:
    // the text of a translation key, never the key, the engine's English or
    // the link with its credentials. A language change redraws it in place.
    void failureTextsAreTranslated_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("key");
        QTest::newRow("no link") << "no link"
                                 << "player.noUrl";
        QTest::newRow("no engine") << "no engine"
                                   << "player.failed";
        // The recovery ends in the explained message of a link that does
        // not answer.
        QTest::newRow("engine error") << "engine error"
                                      << "player.failedOffline";
        QTest::newRow("open refused") << "open refused"
                                      << "player.failedOffline";
    }
    // Brings the page to its message in four ways: by a blank link, a missing engine factory, an
    // engine error and a load that is refused. It then changes the language and expects the same
    // key in the new language.
    void failureTextsAreTranslated()
    {
        QFETCH(QString, failure);
        QFETCH(QString, key);
        // Port 1 refuses at once: the chain's probe gets no answer.
        const QString link = QStringLiteral("http://127.0.0.1:1/live/joe/secret/1.ts");
        Fixture f;
        // The dependencies are filled by hand because Fixture::open sets an engine factory in any
        // case, and the row "no engine" needs it to be missing.
        PlayerScreenDeps deps;
        deps.host = &f.host;
        deps.subtitles = &f.subtitles;
        deps.timings = fastPlayerTimings();
        // Every reopen of the chain ends by the watchdog.
        deps.timings.watchdog = std::chrono::milliseconds(60);
        if (failure != "no engine") {
            deps.createEngine = [&f, failure]() {
                auto e = std::make_unique<FakeEngine>();
                f.engine = e.get();
                // Makes the load call itself report an error, so this row fails without any signal
                // from the engine.
                if (failure == "open refused")
                    e->loadFileError = -13;
                return e;
            };
        }
        ItemVector items { item("1", "live", failure == "no link" ? QString(" ") : link) };
        f.state = std::make_unique<PlayerScreenState>(
            std::make_shared<const ItemVector>(items), 0, std::move(deps));
        f.state->start();
        // One emitted error is enough to start the recovery. The reopens that follow get no
        // further signal and end through the short watchdog set above.
        if (failure == "engine error") {
            QVERIFY(f.waitForLoad());
            emit f.engine->errorOccurred(QStringLiteral("Failed to open ") + link);
        }
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        QCOMPARE(f.state->errorMessage(), trIn(u"en", key));
        QVERIFY(!f.state->errorMessage().contains(QLatin1String("secret")));
        // Connected after the message has appeared, so it counts just the signals caused by the
        // change of language.
        QSignalSpy redrawn(f.state.get(), &PlayerScreenState::stateChanged);
        chooseLanguage(QStringLiteral("ar"));
        QVERIFY(redrawn.size() >= 1);
        QCOMPARE(f.state->errorMessage(), trIn(u"ar", key));
        // Guards against a key without its own Arabic text: with the English text as a fallback
        // the comparison before this one could pass unnoticed.
        QVERIFY(f.state->errorMessage() != trIn(u"en", key));
        // Later tests compare with English texts and use the same language object.
        chooseLanguage(QStringLiteral("en"));
    }

    // No event-loop turn passes between open and dispose, so the profile is still being written
    // when the visit ends. The step waiting behind it has to notice that and send no load.
    void disposingDuringTheProfileDropsTheOpen()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        FakeEngine* engine = f.engine;
        QPointer<PlayerEngine> watch(engine);
        QStringList commands;
        // The commands are copied at the moment of disposal, because the engine itself is deleted
        // soon afterwards and could not be asked later.
        QObject::connect(engine, &PlayerEngine::disposed, [&] { commands = engine->commands; });
        f.state->dispose();
        QVERIFY(commands.isEmpty());
        // QPointer turns null when the object is destroyed. Deletion is deferred, so the check is
        // repeated over several event-loop turns.
        QTRY_VERIFY(!watch); // the engine is deleted after disposal
    }

    // The ranges are 16 to 60 for the size, 0 to 5 for the colour index and 0 to 10 for the lift.
    // A stored 80, 9 and 14 becomes 60, 5 and 10, while 4, -1 and -2 becomes 16, 0 and 0.
    void subtitleStyleIsClamped_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("lift");
        QTest::addColumn<double>("sizeOut");
        QTest::addColumn<int>("colorOut");
        QTest::addColumn<int>("liftOut");
        QTest::newRow("in range") << 36.0 << 2 << 3 << 36.0 << 2 << 3;
        QTest::newRow("too big") << 80.0 << 9 << 14 << 60.0 << 5 << 10;
        QTest::newRow("too small") << 4.0 << -1 << -2 << 16.0 << 0 << 0;
    }
    // The stored style comes from outside the page and may hold any number. The limits are applied
    // while opening, so the checks need no wait and the test does not look for a load.
    void subtitleStyleIsClamped()
    {
        QFETCH(double, size);
        QFETCH(int, color);
        QFETCH(int, lift);
        Fixture f;
        f.host.stored = { size, color, false, lift };
        f.open(listOf({ item("1", "movie") }), 0);
        // QTEST compares with the column of the given name in the current row, so the expected
        // values need no QFETCH of their own.
        QTEST(f.state->subtitleStyle().size, "sizeOut");
        QTEST(f.state->subtitleStyle().colorIndex, "colorOut");
        QTEST(f.state->subtitleStyle().lift, "liftOut");
    }

    // A choice is made only when there are at least two real tracks. With "auto", "no" and one
    // picture track nothing is sent; with 1280x720 and 1920x1080 the larger one, id 2, is
    // selected.
    void videoTrackChoice()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        EngineTracks one;
        one.video = { videoTrack("auto", 0, 0), videoTrack("no", 0, 0), videoTrack("1", 640, 360) };
        emit f.engine->tracksChanged(one);
        QVERIFY(f.engine->commands.filter("vid").isEmpty());
        QVERIFY(!f.state->videoTrackChosen());

        EngineTracks two;
        two.video = { videoTrack("auto", 0, 0), videoTrack("no", 0, 0), videoTrack("1", 1280, 720),
            videoTrack("2", 1920, 1080) };
        emit f.engine->tracksChanged(two);
        // The same list is sent again on purpose: the choice stands after the first time, and a
        // second "vid" command would appear in the comparison below.
        emit f.engine->tracksChanged(two);
        QCOMPARE(f.engine->commands.filter("vid"), QStringList { "vid 2" });
        QVERIFY(f.state->videoTrackChosen());
        // Every tracks event asks for the highest adaptive bitrate.
        int hls = 0;
        // The comparison gives 0 or 1 and is added up. One event with a single track and two with
        // both tracks make three writes, so the request does not depend on a choice being made.
        for (const auto& w : f.engine->writes)
            hls += w.name == "hls-bitrate" && w.value == "max";
        QCOMPARE(hls, 3);
    }

    // Covers an empty error text and a format failure in the same open. The first has to leave no
    // trace, and the second goes through the recovery to its message without loading again.
    void errorEvents()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        QSignalSpy rebuilds(f.state.get(), &PlayerScreenState::stateChanged);
        // Removes the hook calls of the opening, one of which is also "hide", so that the count
        // further down belongs to the failure.
        f.subtitles.calls.clear();
        emit f.engine->errorOccurred(QString());
        // An empty text gives no reason to act: no redraw, no message, and the page goes on
        // loading.
        QCOMPARE(rebuilds.count(), 0);
        QVERIFY(f.state->errorMessage().isEmpty());
        QVERIFY(f.state->loading());

        // A format failure skips the fast retries; the live link rebuilds
        // to itself and a live channel asks no panel, so the message follows
        // the probe, which gets no answer from this link. The engine's text
        // is kept as it came.
        emit f.engine->errorOccurred("unrecognized file format | Failed to open http://host/live/u/p/1.ts.");
        QVERIFY(waitUntil([&] { return !f.state->loading(); }, 6000));
        QCOMPARE(f.state->errorMessage(), trIn(u"en", u"player.failedOffline"));
        QCOMPARE(f.state->lastErrorText(),
            QStringLiteral("unrecognized file format | Failed to open http://host/live/u/p/1.ts."));
        QCOMPARE(f.subtitles.calls.filter("hide").size(), 1);
        // Still the first load: the rebuild gave the same link, and opening that once more would
        // bring nothing new.
        QCOMPARE(f.engine->commands.filter("loadfile").size(), 1);
    }

    // Playback marks the open as started. After that an error is kept for the diagnostics but
    // starts no recovery and shows no message over a picture that is running.
    void errorAfterStartOnlyRecords()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->playingChanged(true);
        QVERIFY(f.state->started());
        emit f.engine->errorOccurred("late failure");
        QVERIFY(f.state->errorMessage().isEmpty());
        QCOMPARE(f.state->lastErrorText(), QStringLiteral("late failure"));
    }

    // Positions come in microseconds. From 0, the values 1.2 s, 1.7 s and 2.1 s fall into the
    // seconds 1, 1 and 2, so the seconds signal is sent twice although three positions arrived.
    // The subtitle hooks get all three, as they need the finer steps.
    void playingAndPosition()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        QVERIFY(f.state->loading());
        QSignalSpy seconds(f.state.get(), &PlayerScreenState::positionSecondChanged);
        emit f.engine->positionChanged(1'200'000);
        emit f.engine->positionChanged(1'700'000);
        emit f.engine->positionChanged(2'100'000);
        QCOMPARE(seconds.count(), 2); // 0 -> 1 s and 1 -> 2 s
        QCOMPARE(f.state->position(), qint64(2'100'000));
        QCOMPARE(f.subtitles.ticks, (QList<qint64> { 1'200'000, 1'700'000, 2'100'000 }));
        // The positions alone have marked the open as started and ended the loading state, since
        // no playing signal has been sent yet. Streams that report time first are thus handled
        // too.
        QVERIFY(f.state->started());
        QVERIFY(!f.state->loading());

        emit f.engine->playingChanged(true);
        QVERIFY(f.state->playing());
        emit f.engine->bufferingChanged(true);
        QVERIFY(f.state->buffering());
    }

    // The starting point is 10 s. Adding 30 gives 40, which is cut to the duration of 25; taking
    // 30 away gives -20, which becomes 0; adding 5 stays inside at 15. Without a duration there is
    // no upper limit, and the jump is refused.
    void seekBy_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("command");
        QTest::newRow("forward clamped to the duration") << qint64(25'000'000) << 30 << true << "seek 25.000";
        QTest::newRow("back clamped to 0") << qint64(25'000'000) << -30 << true << "seek 0.000";
        QTest::newRow("inside") << qint64(25'000'000) << 5 << true << "seek 15.000";
        QTest::newRow("no duration") << qint64(0) << 30 << false << "";
    }
    // The return value tells the caller whether a jump was made, and it has to agree with the
    // commands: a refusal leaves the engine's list empty.
    void seekBy()
    {
        QFETCH(qint64, duration);
        QFETCH(int, delta);
        QFETCH(bool, accepted);
        QFETCH(QString, command);
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(duration);
        emit f.engine->positionChanged(10'000'000);
        // Drops the load of the opening so that the list can be compared as a whole.
        f.engine->commands.clear();
        QCOMPARE(f.state->seekBy(delta), accepted);
        QCOMPARE(f.engine->commands, command.isEmpty() ? QStringList() : QStringList { command });
    }

    // A duration of 0 means that it is not yet known, so nothing is read. The first positive
    // duration starts the reading, and once a rate is found later durations do not start it again.
    void durationReadsTheFrameRateOnce()
    {
        Fixture f;
        // Only "estimated-vf-fps" has an answer in this test, while the next test gets its rate
        // from "container-fps". Either property can supply the rate.
        f.prepare = [](FakeEngine& e) { e.values.insert("estimated-vf-fps", "25.000000"); };
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(0);
        QVERIFY(f.engine->reads.isEmpty());
        emit f.engine->durationChanged(25'000'000);
        QVERIFY(waitUntil([&] { return f.state->videoFrameRate().has_value(); }));
        QCOMPARE(*f.state->videoFrameRate(), 25.0);
        // The number of reads is remembered and not fixed in the test, because it includes
        // attempts that gave no answer.
        const int reads = int(f.engine->reads.size());
        emit f.engine->durationChanged(26'000'000);
        QTest::qWait(10);
        QCOMPARE(f.engine->reads.size(), reads);
        QCOMPARE(f.state->duration(), qint64(26'000'000));
    }

    void frameRateOfAnEarlierOpenIsDropped_data()
    {
        // When the next open's duration arrives: after the earlier open's
        // answer, or while its read still runs (and so starts no read).
        QTest::addColumn<bool>("durationWhileReading");
        QTest::newRow("duration after the old answer") << false;
        QTest::newRow("duration while the old read runs") << true;
    }
    // Lets the answer for the first open arrive after a second one has begun. The late 25 has to
    // be dropped, and the rate of the second open, 50, has to be found in both rows.
    void frameRateOfAnEarlierOpenIsDropped()
    {
        QFETCH(bool, durationWhileReading);
        Fixture f;
        f.prepare = [](FakeEngine& e) { e.values.insert("container-fps", "25"); };
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        // Keeps the read unanswered, so that the next open can begin while the first one's
        // question is still under way.
        f.engine->holdReads = true;
        emit f.engine->durationChanged(60'000'000);
        QCOMPARE(f.engine->heldReadCount(), 1);

        // The next open starts while the first one's rate is being read.
        f.state->openCurrent();
        QVERIFY(f.waitForLoad(2));
        // New reads answer 50 at once from here on, while the read already held is answered with
        // 25 later. That makes it visible which of the two reached the state.
        f.engine->values.insert("container-fps", "50");
        f.engine->holdReads = false;
        if (durationWhileReading) {
            emit f.engine->durationChanged(90'000'000);
            // A read is still running, so the new duration does not start a second one beside it.
            // Its question must not get lost, however: it has to be asked when the old read ends.
            QCOMPARE(f.engine->reads.size(), 1);
        }
        f.engine->releaseReads(); // answers 25, for the first open
        if (!durationWhileReading) {
            QTest::qWait(10);
            // The old answer has arrived by now and has not been taken over, so the rate is still
            // empty until the new open's duration comes.
            QVERIFY(!f.state->videoFrameRate());
            emit f.engine->durationChanged(90'000'000);
        }
        QVERIFY(waitUntil([&] { return f.state->videoFrameRate().has_value(); }));
        QCOMPARE(*f.state->videoFrameRate(), 50.0);
        // Two reads in both rows. The second is started by the new duration in one row and by the
        // end of the outdated read in the other.
        QCOMPARE(f.engine->reads, (QStringList { "container-fps", "container-fps" }));
    }

    // The same parameters are sent twice, but one run of diagnostics is expected: six stage
    // labels, with "hwdec-current" read once for each. A second run would raise the number of
    // reads above six.
    void videoParametersStartDiagnosticsOnce()
    {
        Fixture f;
        f.prepare = [](FakeEngine& e) {
            e.values = { { "hwdec-current", "no" }, { "current-vo", "libmpv" } };
        };
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->videoParamsChanged(VideoParams { QString("yuv420p"), 640, 360 });
        emit f.engine->videoParamsChanged(VideoParams { QString("yuv420p"), 640, 360 });
        QCOMPARE(f.state->videoWidth(), 640);
        QCOMPARE(f.state->pixelFormat(), QStringLiteral("yuv420p"));
        QVERIFY(f.state->started());
        QVERIFY(waitUntil([&] { return f.host.stages().size() == 6; }));
        // The label joins the picture size, the pixel format and the two engine answers. The two
        // spaces before "vo" are part of the text.
        QCOMPARE(f.host.stages().first(), QStringLiteral("stage player 640x360 yuv420p hwdec=no  vo=libmpv"));
        QCOMPARE(f.engine->reads.count("hwdec-current"), 6);

        // Empty parameters take the earlier values away again: the width goes back to 0 and the
        // pixel format to an empty string, instead of keeping the last picture's data.
        emit f.engine->videoParamsChanged(VideoParams { std::nullopt, std::nullopt, std::nullopt });
        QCOMPARE(f.state->videoWidth(), 0);
        QCOMPARE(f.state->pixelFormat(), QString());
    }

    // Ends a visit in full screen and compares the complete order of the host calls. "fullScreen
    // off" appears here and is missing when the page is left in a window, since the state undoes
    // only what it switched on.
    void leavingInFullScreenRestoresTheWindow()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        f.state->toggleFullScreen();
        QVERIFY(f.state->fullScreen());
        FakeEngine* engine = f.engine;
        bool disposed = false;
        QObject::connect(engine, &PlayerEngine::disposed, [&] { disposed = true; });
        f.host.calls.clear();
        // Disposal raises the number by one. It changes with the opens of the page, so work begun
        // under the old number can be recognised as outdated.
        const quint64 generation = f.state->openGeneration();
        f.state->dispose();
        QVERIFY(disposed);
        QCOMPARE(f.state->openGeneration(), generation + 1);
        QCOMPARE(f.host.calls,
            (QStringList {
                "stage left the player", "videoMode off", "fullScreen off", "landscape", "immersive" }));
        // The second call adds nothing to the five host calls. The destructor runs later as well,
        // so ending the visit has to be repeatable.
        f.state->dispose(); // once only
        QCOMPARE(f.host.calls.size(), 5);
    }

    // Leaves while the item is still being opened, as no event-loop turn has passed. Destroying
    // the state has to do the same work as dispose.
    void leavingWindowedDoesNotTouchTheWindow()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        f.host.calls.clear();
        f.state.reset(); // the destructor ends the visit
        QCOMPARE(f.host.calls,
            (QStringList { "stage left the player", "videoMode off", "landscape", "immersive" }));
    }

    // The engine is deleted on a later turn, so it can still emit a signal right after dispose.
    // The position stays at 0, which shows that the state no longer listens.
    void eventsAfterLeavingChangeNothing()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        FakeEngine* engine = f.engine;
        f.state->dispose();
        emit engine->positionChanged(5'000'000); // still in the event loop's queue, say
        QCOMPARE(f.state->position(), qint64(0));
    }

    // The focus nodes belong to the visit. Their labels are the names by which the subtitle
    // controls ask for a node, so renaming one needs a change on both sides.
    void focusNodesLiveForTheVisit()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        QPointer<FocusNode> main = f.state->mainFocusNode();
        QVERIFY(main);
        QCOMPARE(main->label(), QStringLiteral("playerPicture"));
        QVERIFY(main->skipTraversal());
        QCOMPARE(f.state->retryFocusNode()->label(), QStringLiteral("playerRetry"));
        QCOMPARE(PlayerScreenState::subtitleFocusLabels().size(), 29);
        QPointer<FocusNode> chip = f.state->subtitleFocusNode("sub-delay-chip-5");
        QVERIFY(chip);
        QVERIFY(f.state->subtitleFocusNode("sync-later"));
        f.state->dispose();
        // The state gives up its pointer at once, but the nodes themselves are deleted on a later
        // turn; the wait below covers that difference.
        QVERIFY(!f.state->mainFocusNode());
        QVERIFY(waitUntil([&] { return !main && !chip; }, 1000));
    }

    // Opening the panel puts off the sync prompt, and closing it makes no further call, so "defer"
    // stays the only entry.
    void channelPanelAndSubtitleList()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        f.subtitles.calls.clear();
        f.state->toggleChannelPanel();
        QVERIFY(f.state->channelPanelOpen());
        QCOMPARE(f.subtitles.calls, QStringList { "defer" });
        f.state->toggleChannelPanel();
        QVERIFY(!f.state->channelPanelOpen());
        QCOMPARE(f.subtitles.calls, QStringList { "defer" });

        // The restored keys T and A come first, followed by new ones from the list in its order. A
        // is already known and the empty one is skipped, so B alone is added. The list of
        // subtitles keeps all three entries, including the one with the empty field.
        f.state->applyRestoredSubtitleList(
            { { "en", "A", "", "" }, { "fr", "", "", "" }, { "de", "B", "", "" } }, { "T", "A" });
        QCOMPARE(f.state->cachedSubtitles().size(), 3);
        QCOMPARE(f.state->knownVariantKeys(), (QStringList { "T", "A", "B" }));
    }

    // ---------------------------------------------------------------- recovery

    // The fast retries: at most three, after 1, 2 and 3 units (the long unit
    // for the engine's network codes), none for not-found and format texts;
    // then the rebuild of the link, which for a live link on its own server
    // gives the same link, then no panel for live, then the message.
    void fastRetries_data()
    {
        // "opens" counts the loads up to the final failure: 4 is the first open and three retries,
        // 1 means that the text allows no retry. "unitMs" is the smallest unit of delay that the
        // row has to show.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("unitMs");
        QTest::newRow("network code")
            << "ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | loading failed" << 4 << 40;
        QTest::newRow("other text") << "loading failed" << 4 << 1;
        QTest::newRow("http 404") << "ERROR_CODE_IO_BAD_HTTP_STATUS | HTTP error 404 Not Found" << 1 << 0;
        QTest::newRow("NOT FOUND") << "stream NOT FOUND" << 1 << 0;
        QTest::newRow("unsupported codec") << "Unsupported codec" << 1 << 0;
    }
    // Sends the same error after each load until the retries are used up, then checks that one
    // more failure passes through the rebuild and the panel step to the message.
    void fastRetries()
    {
        QFETCH(QString, text);
        QFETCH(int, opens);
        QFETCH(int, unitMs);
        Fixture f;
        // The two units are set far apart, 40 ms and 1 ms, so the measured delays show which one
        // was used. The long watchdog keeps its own failures out of the count.
        f.timings.ioRetryUnit = std::chrono::milliseconds(40);
        f.timings.retryUnit = std::chrono::milliseconds(1);
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.open(listOf({ item("1", "live", "http://127.0.0.1:1/live/u/p/1.ts") }), 0);
        QVERIFY(f.waitForLoad());
        QElapsedTimer clock;
        QList<qint64> reopenedAfter;
        for (int i = 1; i < opens; ++i) {
            clock.start();
            emit f.engine->errorOccurred(text);
            QCOMPARE(f.state->fastRetryCount(), i);
            QVERIFY(f.state->retrying());
            QCOMPARE(f.state->statusText(), QStringLiteral("Retry %1/3").arg(i));
            QCOMPARE(f.state->loadingText(), QStringLiteral("Retrying %1/3…").arg(i));
            // The clock runs from the error to the next load, so it measures the delay before the
            // retry and not the time the stream needs.
            QVERIFY(f.waitForLoad(i + 1));
            reopenedAfter.append(clock.elapsed());
            // The load command is recorded before the open has finished. Waiting for this status
            // makes sure that the next error belongs to a complete open.
            QTRY_COMPARE(f.state->statusText(), QStringLiteral("Media opened"));
        }
        // Only the lower limit is checked: with a unit of 40 ms the loads may not come before 40,
        // 80 and 120 ms. An upper limit would fail on a busy machine.
        for (int i = 0; i < reopenedAfter.size(); ++i)
            QVERIFY2(reopenedAfter[i] >= (i + 1) * unitMs,
                qPrintable(QStringLiteral("retry %1 after %2 ms").arg(i + 1).arg(reopenedAfter[i])));
        // The next failure ends the chain.
        emit f.engine->errorOccurred(text);
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        QCOMPARE(f.engine->commands.filter("loadfile").size(), opens);
        // Both flags mark steps of the recovery as done. panelAsked is set for a live channel too,
        // although no question is sent for it; it keeps the chain from coming back to that step.
        QVERIFY(f.state->linkRebuilt());
        QVERIFY(f.state->panelAsked());
        QVERIFY(!f.state->recovering());
        QVERIFY(!f.state->loading());
        // RETRY starts afresh with every counter reset.
        f.state->retry();
        QVERIFY(f.waitForLoad(opens + 1));
        QCOMPARE(f.state->fastRetryCount(), 0);
        QVERIFY(!f.state->linkRebuilt());
        QVERIFY(!f.state->panelAsked());
        QVERIFY(f.state->errorMessage().isEmpty());
    }

    // A link on an old server moves to the playlist's current one, keeping
    // its path; the new link gets its own fast retries.
    void rebuiltLinkIsOpened()
    {
        // The old link names another server and the file "abc". The rebuild takes server, user and
        // password from the item's extra data and the file name from its id, which gives 123.ts on
        // the new server.
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.open(listOf({ withExtra(item("123", "live", "http://old:8080/live/u/p/abc.ts"),
                   "{\"_server\":\"http://new:80/\",\"_username\":\"u\",\"_password\":\"p\"}") }),
            0);
        QVERIFY(f.waitForLoad());
        // Uses up the three retries of the old link, which makes the loads two, three and four.
        // The fourth failure leads to the rebuild, and its link is the fifth load.
        for (int i = 1; i <= 3; ++i) {
            emit f.engine->errorOccurred("loading failed");
            QVERIFY(f.waitForLoad(i + 1));
        }
        emit f.engine->errorOccurred("loading failed");
        QVERIFY(f.waitForLoad(5));
        QCOMPARE(f.engine->commands.filter("loadfile").last(),
            QStringLiteral("loadfile http://new:80/live/u/p/123.ts"));
        // The new link is kept beside the item as an override; the item in the shared list is
        // constant and stays as it was.
        QCOMPARE(f.state->linkOverride(), std::optional<QString>("http://new:80/live/u/p/123.ts"));
        QVERIFY(f.state->linkRebuilt());
        // The counter begins again with the new link. The next error is therefore its first retry
        // and load number six, and not the end of the recovery.
        QCOMPARE(f.state->fastRetryCount(), 0);
        QCOMPARE(f.state->loadingText(), QStringLiteral("Refreshing links…"));
        emit f.engine->errorOccurred("loading failed");
        QCOMPARE(f.state->fastRetryCount(), 1);
        // Playback of the new link ends the recovery.
        QVERIFY(f.waitForLoad(6));
        emit f.engine->playingChanged(true);
        QVERIFY(f.state->started());
        QVERIFY(!f.state->retrying());
        QVERIFY(!f.state->loading());
    }

    // The panel question of a film, and what each answer leads to. The probe
    // goes to the fake server, which answers the film's link with 404.
    void panelAnswers_data()
    {
        // The answer names what the fake panel question returns. A row with a key has to end in
        // that message after a single load; the row with an empty key has to open the new link
        // instead.
        QTest::addColumn<QString>("answer"); // "same", "gone", "other", "silent", "none"
        QTest::addColumn<QString>("key"); // empty: it plays
        QTest::addColumn<int>("probes");
        QTest::newRow("same link") << "same"
                                   << "player.failedNotServed" << 1;
        QTest::newRow("gone") << "gone"
                              << "player.failedGone" << 0;
        QTest::newRow("unreachable") << "unreachable"
                                     << "player.failedGone" << 1;
        QTest::newRow("no answer in time") << "silent"
                                           << "player.failedGone" << 1;
        QTest::newRow("another link") << "other"
                                      << "" << 0;
    }
    // Sends one not-found error for a film and lets the panel step decide the rest. If the panel
    // still names the same link, the message says that it is not served; the other failed answers
    // end in the message that the film is gone.
    void panelAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, key);
        QFETCH(int, probes);
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The item's own panel is the server of its link: the rebuild gives
        // the same link and the panel is asked.
        const QString link = server.urlString("/movie/u/p/10.mp4");
        const QString other = server.urlString("/movie/u/p/10.mkv");
        const QString base = server.baseUrl().toString();
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        // Shorter than the 2 s that the silent question sleeps, so that row ends through the limit
        // and not through its answer.
        f.timings.panelLimit = std::chrono::milliseconds(100);
        QStringList asked;
        // The factory is called with the item and the panel's credentials and returns the question
        // to be run. Being asked is recorded here, so the question counts even if its answer comes
        // too late.
        f.panelAsk
            = [&](const ContentItem& i,
                  const XtreamCredentials& c) -> std::optional<std::function<QCoro::Task<ResolvedLink>()>> {
            asked.append(i.id + " " + c.server);
            return [answer, link, other]() -> QCoro::Task<ResolvedLink> {
                if (answer == "silent")
                    co_await QCoro::sleepFor(std::chrono::seconds(2));
                ResolvedLink r;
                r.answer = answer == "gone"   ? PanelAnswer::gone
                    : answer == "unreachable" ? PanelAnswer::unreachable
                                              : PanelAnswer::link;
                if (answer == "same")
                    r.link = link;
                if (answer == "other")
                    r.link = other;
                co_return r;
            };
        };
        ContentItem film = item("10", "movie", link);
        film.extraData = std::make_shared<const OrderedJson>(
            OrderedJson { { "_server", base.toStdString() }, { "_username", "u" }, { "_password", "p" } });
        f.open(listOf({ film }), 0);
        QVERIFY(f.waitForLoad());
        // A not-found text goes straight to the rebuild (the same link here)
        // and the panel.
        emit f.engine->errorOccurred(
            "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | HTTP error 404 Not Found");
        // A link that differs from the failed one is worth another open. It becomes the override
        // and is loaded without a message in between.
        if (key.isEmpty()) {
            QVERIFY(f.waitForLoad(2));
            QCOMPARE(f.engine->commands.filter("loadfile").last(), QStringLiteral("loadfile ") + other);
            QCOMPARE(f.state->linkOverride(), std::optional<QString>(other));
        } else {
            QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
            QCOMPARE(f.state->errorMessageKey(), key);
            QCOMPARE(f.engine->commands.filter("loadfile").size(), 1);
        }
        // Exactly one question, sent to the server in the item's extra data and for the item's own
        // id.
        QCOMPARE(asked, QStringList { "10 " + base });
        QCOMPARE(server.requestsTo("/movie/u/p/10.mp4").size(), 0); // a not-found text is not probed
        Q_UNUSED(probes);
    }

    // The page closes while the panel is asked for a fresh link: the wait
    // ends with it (it held the open step and all it holds until the end
    // of the run, the answer and the limit being the page's).
    void closingWhileThePanelIsAskedEndsTheWait()
    {
        // Watches the lifetime of the question itself. If the closed page went on waiting, it
        // would hold the question, and with it the shared number, for as long as the limit runs.
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QString link = server.urlString("/movie/u/p/10.mp4");
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        // A full minute, far longer than the test. The question cannot be released through the
        // limit in that time, so its release has to come from closing the page.
        f.timings.panelLimit = std::chrono::milliseconds(60000);
        std::weak_ptr<int> question;
        f.panelAsk
            = [&](const ContentItem&,
                  const XtreamCredentials&) -> std::optional<std::function<QCoro::Task<ResolvedLink>()>> {
            // The number has no meaning of its own. The question captures it, and the weak pointer
            // outside shows whether anyone still holds that question.
            auto held = std::make_shared<int>(0);
            question = held;
            return [held]() -> QCoro::Task<ResolvedLink> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(300));
                co_return ResolvedLink {};
            };
        };
        ContentItem film = item("10", "movie", link);
        film.extraData = std::make_shared<const OrderedJson>(
            OrderedJson { { "_server", server.baseUrl().toString().toStdString() }, { "_username", "u" },
                { "_password", "p" } });
        f.open(listOf({ film }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->errorOccurred(
            "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | HTTP error 404 Not Found");
        // While the weak pointer is alive the question has been made, so the page is closed in the
        // middle of the wait.
        QVERIFY(waitUntil([&] { return !question.expired(); }, 5000));
        f.state.reset();
        // The question itself ends on its own; then nothing holds it.
        QVERIFY(waitUntil([&] { return question.expired(); }, 3000));
    }

    // A live channel never asks the panel; a film without a numeric id
    // neither (the default question is made with XtreamClient).
    void panelIsNotAskedFor_data()
    {
        // The two rows are stopped for different reasons: the first by its kind, although the id
        // is numeric, and the second by its id, although films may ask.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::newRow("live") << "live"
                              << "10";
        QTest::newRow("film without a numeric id") << "movie"
                                                   << "x10";
    }
    // panelAsk is left empty so that the default question is in use, and the fake panel counts
    // what arrives. The step still counts as done, so the recovery can go on to its message.
    void panelIsNotAskedFor()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        FakePanel panel;
        QVERIFY(panel.listen());
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        const QString json = QStringLiteral("{\"_server\":\"%1\",\"_username\":\"u\",\"_password\":\"p\"}")
                                 .arg(panel.server());
        ContentItem film = item(id, kind, panel.server() + "/" + kind + "/u/p/10.mp4");
        film.extraData = std::make_shared<const OrderedJson>(OrderedJson::parse(json.toStdString()));
        f.open(listOf({ film }), 0);
        QVERIFY(f.waitForLoad());
        // A not-found text allows no fast retries, which brings the visit to the panel step with
        // one signal.
        emit f.engine->errorOccurred("HTTP error 404 Not Found");
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        QVERIFY(f.state->panelAsked());
        QCOMPARE(panel.apiRequests().size(), 0);
        QCOMPARE(f.state->errorMessageKey(), QStringLiteral("player.failedGone"));
    }

    // The default question with XtreamClient against the fake panel: the
    // film's record names another container, whose link then opens.
    void panelGivesAFreshLink()
    {
        // Runs the whole way with a real request: not found, the same link from the rebuild, a
        // question to the panel, and a load of the link made from its answer.
        FakePanel panel;
        QVERIFY(panel.listen());
        // The record names "mkv" while the item's link ends in "mp4". The fresh link therefore
        // differs from the failed one and may be opened.
        panel.vodInfo.insert("10", "{\"movie_data\":{\"stream_id\":\"10\",\"container_extension\":\"mkv\"}}");
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.timings.panelLimit = std::chrono::milliseconds(5000);
        const QString link = panel.server() + "/movie/u/p/10.mp4";
        const QString json = QStringLiteral("{\"_server\":\"%1\",\"_username\":\"u\",\"_password\":\"p\"}")
                                 .arg(panel.server());
        ContentItem film = item("10", "movie", link);
        film.extraData = std::make_shared<const OrderedJson>(OrderedJson::parse(json.toStdString()));
        f.open(listOf({ film }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->errorOccurred("HTTP error 404 Not Found");
        QVERIFY(f.waitForLoad(2));
        QCOMPARE(
            f.engine->commands.filter("loadfile").last(), "loadfile " + panel.server() + "/movie/u/p/10.mkv");
        // One request is enough. Asking again within the same recovery would load the panel for an
        // answer that is already known.
        QCOMPARE(panel.count("get_vod_info"), 1);
    }

    // The probe's answer picks the message; exactly one probe per final
    // failure, asking for two bytes with the player's User-Agent.
    void probeVerdicts_data()
    {
        // The route chooses what the server replies, the text what the engine reports, and both
        // together decide the message. The same video reply means "offline" after a loading
        // failure, but a format problem after an unrecognised format.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("403 web page") << "html403"
                                      << "loading failed"
                                      << "player.failedBlocked";
        QTest::newRow("403 text") << "403"
                                  << "loading failed"
                                  << "player.failedRefused";
        QTest::newRow("511") << "511"
                             << "loading failed"
                             << "player.failedStreamRefused";
        QTest::newRow("404") << "404"
                             << "loading failed"
                             << "player.failedGone";
        QTest::newRow("200 video") << "video"
                                   << "loading failed"
                                   << "player.failedOffline";
        QTest::newRow("format text, web page") << "html"
                                               << "unrecognized file format"
                                               << "player.failedBlocked";
        QTest::newRow("format text, media bytes") << "video"
                                                  << "unrecognized file format"
                                                  << "player.failedFormat";
        QTest::newRow("format text, silence after headers") << "silent"
                                                            << "unrecognized file format"
                                                            << "player.failedOffline";
        QTest::newRow("redirect to a dead host") << "dead"
                                                 << "loading failed"
                                                 << "player.failedOffline";
    }
    // Brings each row to its final failure and then reads from the server's log what was
    // requested. The engine is a fake and makes no requests, so those found there come from the
    // probe.
    void probeVerdicts()
    {
        QFETCH(QString, route);
        QFETCH(QString, text);
        QFETCH(QString, key);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeResponse r;
        // Same status as the plain 403 row but with a web page as its content, which leads to
        // another message: the kind of the reply counts and not just the number.
        if (route == "html403") {
            r = FakeResponse::text("<html>blocked</html>", "text/html; charset=utf-8");
            r.status = 403;
        } else if (route == "html") {
            r = FakeResponse::text("<html>welcome</html>", "text/html; charset=utf-8");
        } else if (route == "video") {
            r = FakeResponse::text(QByteArray(4096, 'G'), "video/mp2t");
            r.honourRange = true;
        } else if (route == "silent") {
            r.headers = { { "Content-Type", "video/mp2t" } };
            // The headers arrive and the body does not. The probe has to give up at its limit of
            // 400 ms instead of waiting for the two bytes.
            r.stallAfterHeaders = true;
        } else if (route == "dead") {
            // Listening for a moment yields a port that is free on this machine. The server object
            // closes at the end of this block, so a connection to that port is refused when the
            // redirect points there.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            r = FakeResponse::redirect(
                QStringLiteral("http://127.0.0.1:%1/x.ts").arg(closed.serverPort()).toUtf8());
        } else {
            // The remaining routes are plain numbers and are used directly as the status.
            r = FakeResponse::withStatus(route.toInt(), "no");
        }
        server.route("/live/u/p/1.ts", r);
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.timings.probeLimit = std::chrono::milliseconds(400);
        f.open(listOf({ item("1", "live", server.urlString("/live/u/p/1.ts")) }), 0);
        QVERIFY(f.waitForLoad());
        int opens = 1;
        // Repeats the error while the state answers with a fast retry. If no further load follows,
        // waitForLoad gives up and the message is awaited instead; for a format text the counter
        // stays at 0 and that wait is skipped at once.
        while (f.state->errorMessage().isEmpty()) {
            emit f.engine->errorOccurred(text);
            if (f.state->retrying() && f.state->fastRetryCount() > 0 && f.state->fastRetryCount() <= 3
                && f.waitForLoad(opens + 1)) {
                ++opens;
                continue;
            }
            QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        }
        QCOMPARE(f.state->errorMessageKey(), key);
        const QList<RecordedRequest> probes = server.requestsTo("/live/u/p/1.ts");
        // One probe; Qt's network access may send a GET again when the
        // target of its redirect refuses the connection.
        if (route == "dead")
            QVERIFY(probes.size() == 1 || probes.size() == 2);
        else
            QCOMPARE(probes.size(), 1);
        // Two bytes are enough to see whether media arrives, and they avoid starting a real
        // transfer of the stream.
        QCOMPARE(probes.first().header("Range"), QByteArray("bytes=0-1"));
        QCOMPARE(probes.first().header("User-Agent"), QByteArray("VLC/3.0.18 LibVLC/3.0.18"));
    }

    // One failure per open: once the message shows, further engine errors of
    // the open are only recorded: no second probe, no new message, no focus
    // jump to RETRY.
    void oneFailurePerOpen()
    {
        // The first error is a codec text, which allows no fast retries, so a single signal leads
        // to the probe and the message. The ten that follow belong to the same open and may change
        // nothing but the recorded text.
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("/live/u/p/1.ts", FakeResponse::withStatus(403, "no"));
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.open(listOf({ item("1", "live", server.urlString("/live/u/p/1.ts")) }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->errorOccurred("Unsupported codec");
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        QCOMPARE(f.state->errorMessageKey(), QStringLiteral("player.failedRefused"));
        // Remembered after the message has appeared. A later frame callback would mean that the
        // page wanted to move the focus again, so the number has to stay the same.
        const int frames = f.host.frameCallbacks.size();
        for (int i = 0; i < 10; ++i)
            emit f.engine->errorOccurred(QStringLiteral("loading failed %1").arg(i));
        test::drainEvents();
        QTest::qWait(50);
        // The only request is the probe for the first failure; the ten later errors have caused
        // none.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(f.state->errorMessageKey(), QStringLiteral("player.failedRefused"));
        // The last of the ten texts is kept, so the diagnostics stay up to date even though the
        // message does not change.
        QCOMPARE(f.state->lastErrorText(), QStringLiteral("loading failed 9"));
        QCOMPARE(f.host.frameCallbacks.size(), frames);
        QCOMPARE(f.engine->commands.filter("loadfile").size(), 1);
    }

    // Failures of the old stream within the settle window after a stop for
    // another open are ignored; later ones start the recovery.
    void settleWindow_data()
    {
        // The window is 1000 ms. An error sent without a wait falls into it and is ignored, and
        // one sent after 1200 ms counts as a failure of the new stream.
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("handled");
        QTest::newRow("inside") << 0 << false;
        QTest::newRow("after") << 1200 << true;
    }
    // An old stream may still report an error while it is being stopped. Taken as a failure of the
    // new open, it would use up one of that open's retries.
    void settleWindow()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, handled);
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        // Wide enough that the error of the inside row always falls in it.
        f.timings.settleWindow = std::chrono::milliseconds(1000);
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        // Installed after the first open, so the log holds only lines from the second one.
        LogCapture log;
        f.state->retry(); // a second open: the old stream is stopped first
        QVERIFY(f.waitForLoad(2));
        QCOMPARE(f.engine->commands.filter("stop").size(), 1);
        QTest::qWait(afterMs);
        emit f.engine->errorOccurred("loading failed");
        QCOMPARE(f.state->fastRetryCount(), handled ? 1 : 0);
        // The ignored error leaves a line in the log. Checking it shows that the error was seen
        // and passed over, and not lost on the way.
        QCOMPARE(log.lines().filter("Ignoring settle-window error").size(), handled ? 0 : 1);
    }

    // The watchdog reports the open that armed it only.
    void watchdog()
    {
        // No engine signal is sent in this test, so the first open has to fail through the
        // watchdog alone, and its text has to lead to a retry.
        Fixture f;
        // Long enough that a busy machine gets from the second open to the
        // stop well within it.
        f.timings.watchdog = std::chrono::milliseconds(400);
        f.timings.retryUnit = std::chrono::milliseconds(1);
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        // The failure text is read when the retry starts: the reopen that
        // follows clears it.
        QString failureText;
        // Watches the state from inside its own change signal, as the text exists only between the
        // failure and the reopen. Looking after the wait could be too late.
        const QMetaObject::Connection reading
            = connect(f.state.get(), &PlayerScreenState::stateChanged, this, [&]() {
                  if (f.state->fastRetryCount() == 1 && failureText.isEmpty())
                      failureText = f.state->lastErrorText();
              });
        const bool retried = waitUntil([&] { return f.state->fastRetryCount() == 1; }, 3000);
        // The lambda refers to local variables and would go on running with later changes, so it
        // is removed as soon as the text has been read.
        disconnect(reading);
        QVERIFY(retried);
        QCOMPARE(failureText, QString::fromLatin1(kWatchdogFailureText));
        // A stop for another open within the limit cancels it.
        QVERIFY(f.waitForLoad(2));
        QCoro::waitFor(f.state->stopForReload());
        // Longer than the limit of 400 ms, so a watchdog that had not been cancelled would have
        // reported by now and raised the counter to 2.
        QTest::qWait(600);
        QCOMPARE(f.state->fastRetryCount(), 1);
        QVERIFY(f.state->errorMessage().isEmpty());
    }

    // No credential of the link reaches the debug log, the debug panel or
    // the shown message, on the whole way to the final failure.
    void credentialsStayHidden()
    {
        // The log is captured from before the open, so what is written during the opening steps is
        // searched as well.
        LogCapture log;
        Fixture f;
        // The reopens get no signal and fail by this short limit, which brings the visit through
        // its retries to the final message quickly.
        f.timings.watchdog = std::chrono::milliseconds(20);
        f.timings.probeLimit = std::chrono::milliseconds(300);
        const QString link = QStringLiteral("http://127.0.0.1:1/live/joe/s3cr3t/1.ts?token=t0k3n");
        f.open(listOf({ item("1", "live", link) }), 0);
        QVERIFY(f.waitForLoad());
        // The engine's text carries the complete link, as real engine errors may. Hiding the
        // credentials only where the page prints its own link would not be enough.
        emit f.engine->errorOccurred(
            "ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | loading failed | Failed to open " + link);
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        const QString shown = log.text() + f.state->debugRows().join('\n') + f.state->errorMessage();
        // Makes sure that there is something to search. With an empty text the checks that follow
        // would pass without having shown anything.
        QVERIFY(shown.contains("Error"));
        for (const char* secret : { "joe", "s3cr3t", "t0k3n" })
            QVERIFY2(!shown.contains(QLatin1String(secret)), secret);
        QCOMPARE(f.state->currentItem().streamUrl, link); // kept whole for COPY LINK
    }

    // ------------------------------------------------------- progress, resume

    void resumeQuestion_data()
    {
        // Both ends of the range are tested on either side: 30 s asks and 29 does not, 94 of 100
        // asks and 95 does not. Other tests ask at 300 of 3000, so the lower limit is a time and
        // not a share of the film. Without a duration the end cannot be judged, and no question
        // appears.
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("dur");
        QTest::addColumn<bool>("asks");
        QTest::newRow("30 of 100") << 30 << 100 << true;
        QTest::newRow("29 of 100") << 29 << 100 << false;
        QTest::newRow("95 of 100") << 95 << 100 << false;
        QTest::newRow("94 of 100") << 94 << 100 << true;
        QTest::newRow("no duration") << 300 << 0 << false;
    }
    // While the question is open nothing may be loaded, or the film would start behind it. Where
    // no question is due, the load has to follow by itself.
    void resumeQuestion()
    {
        QFETCH(int, pos);
        QFETCH(int, dur);
        QFETCH(bool, asks);
        Store store;
        // The entry has to be in the store before the page opens, because the question is decided
        // before the first load.
        store.service->saveWatchProgress("movie", "7", pos, dur, "Film 7", std::nullopt);
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        f.open(listOf({ item("7", "movie") }), 0);
        if (asks) {
            QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
            QCOMPARE(f.state->resumeDialogPosition(), qint64(pos));
            QCOMPARE(f.state->resumeDialogDuration(), qint64(dur));
            QVERIFY(f.engine->commands.filter("loadfile").isEmpty());
            QVERIFY(f.state->resumePhase());
        } else {
            QVERIFY(f.waitForLoad());
            QVERIFY(!f.state->resumeDialogShown());
        }
    }

    // The answers: continue seeks to the stored point once the duration is
    // known (unless it is too near the end); start over does not.
    void resumeAnswers_data()
    {
        // The answer 1 means continue and 0 means start over; other tests use -1 for closing the
        // question. At 92 of 100 the question still appears, but continuing so near the end makes
        // no jump, so the limit for the jump is stricter than the one for asking.
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("dur");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("seek"); // empty: none
        QTest::newRow("continue") << 2000 << 3000 << 1 << "seek 2000.000";
        QTest::newRow("start over") << 2000 << 3000 << 0 << "";
        QTest::newRow("continue near the end") << 92 << 100 << 1 << "";
    }
    // The stored point is not sought with the load but when the duration becomes known, since the
    // closeness to the end is judged by it. The step counts as done even when no jump was needed.
    void resumeAnswers()
    {
        QFETCH(int, pos);
        QFETCH(int, dur);
        QFETCH(int, answer);
        QFETCH(QString, seek);
        Store store;
        store.service->saveWatchProgress("movie", "7", pos, dur, "Film 7", std::nullopt);
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        f.open(listOf({ item("7", "movie") }), 0);
        QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
        f.state->answerResume(answer);
        QVERIFY(f.waitForLoad());
        QVERIFY(!f.state->resumeDialogShown());
        QVERIFY(!f.state->resumePhase());
        emit f.engine->durationChanged(qint64(dur) * 1000000);
        emit f.engine->durationChanged(qint64(dur) * 1000000 + 5); // the decision is made once
        test::drainEvents();
        QCOMPARE(f.engine->commands.filter("seek"), seek.isEmpty() ? QStringList() : QStringList { seek });
        QVERIFY(f.state->resumeStepDone());
    }

    // Saves every 5 s of playback, never at 0 and never twice for one second;
    // a move writes the position first; episodes under series::episode.
    void periodicSaves()
    {
        // Plays an episode in steps of half a second and reads the store after each one, so a save
        // at a wrong moment shows up as an extra number in the list.
        Store store;
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        // The key joins the two ids of the extra data, 12 and 345, to "12::345". It is used for
        // the store's kind "series" and not "movie".
        f.open(listOf({ withExtra(item("345", "series_episode"), "{\"series_id\":12,\"episode_id\":345}"),
                   item("346", "series_episode") }),
            0);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(600 * 1000000LL);
        QList<qint64> saved;
        // Runs from 0 to 16 s. Both 5.0 and 5.5 fall into second 5, and that value is saved once;
        // the list therefore ends as 5, 10 and 15.
        for (qint64 ms = 0; ms <= 16000; ms += 500) {
            emit f.engine->positionChanged(ms * 1000);
            const qint64 now = store.pos("series", "12::345");
            if (now >= 0 && (saved.isEmpty() || saved.last() != now))
                saved.append(now);
        }
        QCOMPARE(saved, (QList<qint64> { 5, 10, 15 }));
        QCOMPARE(f.state->resumePosition(), 15);
        // At 17.2 s no periodic save is due. The 17 found after the move can only come from the
        // write that nextItem makes before it leaves the episode.
        emit f.engine->positionChanged(17200000);
        f.state->nextItem();
        QCOMPARE(store.pos("series", "12::345"), 17);
        QCOMPARE(f.state->currentIndex(), 1);
        QCOMPARE(f.subtitles.calls.filter("reset").size(), 1);
        // A live channel keeps nothing.
        QCOMPARE(store.service->watchProgress("movie").size(), 0u);
    }

    // Choosing another film in the panel while one plays, then dismissing
    // the new film's question, goes back to the first at its position
    // without asking; dismissing after "next" (panel closed) leaves.
    void returnPoint()
    {
        // Starts on the third film at 40 s with the panel open and picks the fourth, which has a
        // stored point. The return point is set by the choice in the panel and used when the new
        // film's question is closed.
        Store store;
        store.service->saveWatchProgress("movie", "4", 300, 3000, "Item 4", std::nullopt);
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        f.open(listOf({ item("1", "movie"), item("2", "movie"), item("3", "movie"), item("4", "movie") }), 2);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(3000 * 1000000LL);
        emit f.engine->positionChanged(40 * 1000000LL);
        f.state->toggleChannelPanel();
        f.state->selectItem(3);
        // Index and second of the film that was playing: 2 and 40. It has to be noted before the
        // move, because the position is then reset for the new item.
        QCOMPARE(f.state->returnPoint(), std::optional<ReturnPoint>(ReturnPoint { 2, 40 }));
        QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
        f.state->answerResume(-1);
        // The second load of the visit is the first film again. The chosen one was not loaded, as
        // its question was closed without an answer.
        QVERIFY(f.waitForLoad(2));
        QCOMPARE(f.state->currentIndex(), 2);
        QVERIFY(!f.state->returnPoint());
        // 40 of 3000 would normally be enough to ask. Coming back is not a new start, so the film
        // goes on at its point without a question.
        QVERIFY(!f.state->resumeDialogShown());
        emit f.engine->durationChanged(3000 * 1000000LL);
        // The return uses the same way as a resumed film: the jump waits for the duration and goes
        // to the second kept in the return point.
        QCOMPARE(f.engine->commands.filter("seek"), QStringList { "seek 40.000" });

        // Now by "next", panel closed: dismissing leaves the page.
        f.state->closeChannelPanel();
        QSignalSpy leave(f.state.get(), &PlayerScreenState::leaveRequested);
        // The move by "next" with a closed panel sets no return point. Closing the question then
        // leaves nothing to go back to, and the page asks to be left.
        f.state->nextItem();
        QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
        f.state->answerResume(-1);
        QVERIFY(waitUntil([&] { return leave.count() == 1; }, 2000));
    }

    // Two quick "next" presses run the resume step for the last item only.
    void quickNextsResumeOnce()
    {
        // Both following films have a stored point, so each could ask. The second press comes
        // before the first move has got that far, and the first move has to give way to it.
        Store store;
        store.service->saveWatchProgress("movie", "2", 300, 3000, "Item 2", std::nullopt);
        store.service->saveWatchProgress("movie", "3", 300, 3000, "Item 3", std::nullopt);
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        f.open(listOf({ item("1", "movie"), item("2", "movie"), item("3", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        QSignalSpy dialogs(f.state.get(), &PlayerScreenState::resumeDialogChanged);
        f.state->nextItem();
        f.state->nextItem();
        QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
        QCOMPARE(f.state->resumeTitle(), QStringLiteral("Item 3"));
        QCOMPARE(dialogs.count(), 1);
        // The two moves share one stop of the old stream, since there is only one stream to end.
        QCOMPARE(f.engine->commands.filter("stop").size(), 1);
    }

    // The resume dialog's keys.
    void resumeDialogKeys_data()
    {
        // "seeks" tells the two outcomes apart: the play keys stand for the answer to continue,
        // and Escape closes the question without one.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("Escape closes") << int(Qt::Key_Escape) << false;
        QTest::newRow("Play continues") << int(Qt::Key_MediaPlay) << true;
        QTest::newRow("Play/Pause continues") << int(Qt::Key_MediaTogglePlayPause) << true;
    }
    // The keys are passed directly to the dialog's handler. Down is refused so that it stays free
    // for moving between the buttons, and the question remains open for the key that is tested
    // next.
    void resumeDialogKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, seeks);
        Store store;
        store.service->saveWatchProgress("movie", "7", 600, 3000, "Film 7", std::nullopt);
        Fixture f;
        f.host.runFrames = true;
        f.storage = store.service.get();
        f.open(listOf({ item("7", "movie") }), 0);
        QVERIFY(waitUntil([&] { return f.state->resumeDialogShown(); }, 2000));
        QVERIFY(!f.state->handleResumeDialogKey(Qt::Key_Down));
        QVERIFY(f.state->handleResumeDialogKey(key));
        if (seeks) {
            QVERIFY(f.waitForLoad());
            emit f.engine->durationChanged(3000 * 1000000LL);
            QCOMPARE(f.engine->commands.filter("seek"), QStringList { "seek 600.000" });
        } else {
            test::drainEvents();
            QVERIFY(f.engine->commands.filter("loadfile").isEmpty()); // one item, no panel: it leaves
        }
    }

    // ------------------------------------------------------------- key bindings

    // (state, key, event) -> (handled, what happened). The page plays a film
    // at 1:00 of 10:00 (or a live channel), with the error overlay, the panel
    // or the controls' focus as the row asks.
    void keyBindings_data()
    {
        // The setup puts the page into a state before the key is sent, and the effect names the
        // one thing that may happen. An empty effect means that none of the watched things may
        // change, even if the key is handled.
        QTest::addColumn<QString>("kind"); // "movie" or "live"
        QTest::addColumn<QString>(
            "setup"); // "", "error", "panel", "inside", "first", "at20", "adjust", "prompt"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("event"); // "down", "repeat", "up"
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("effect"); // a command, "index N", "debug", "full", "calls ..." or ""
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
        // Keeps the rows short and gives them one order of columns. The texts are passed as plain
        // literals and become strings when they are streamed into the row.
        auto row = [&](const char* name, const char* kind, const char* setup, int key, int mods,
                       const char* ev, bool handled, const char* effect) {
            QTest::newRow(name) << kind << setup << key << mods << ev << handled << effect;
        };
        // The film stands at 60 s, so the targets can be worked out: 10 forward gives 70, 30
        // forward gives 90 and 10 back gives 50.
        row("Right seeks 10", "movie", "", Qt::Key_Right, none, "down", true, "seek 70.000");
        // Neither the repeats of a held key nor its release makes a jump, so one press moves by
        // one step.
        row("Right held: repeats ignored", "movie", "", Qt::Key_Right, none, "repeat", false, "");
        row("Right up ignored", "movie", "", Qt::Key_Right, none, "up", false, "");
        row("Shift+Right seeks 30", "movie", "", Qt::Key_Right, shift, "down", true, "seek 90.000");
        // 20 minus 30 would be below the start, and the target becomes 0.
        row("Shift+Left at 20 s seeks to 0", "movie", "at20", Qt::Key_Left, shift, "down", true,
            "seek 0.000");
        row("Left seeks back 10", "movie", "", Qt::Key_Left, none, "down", true, "seek 50.000");
        row("Fast forward", "movie", "", Qt::Key_AudioForward, none, "down", true, "seek 90.000");
        row("Rewind", "movie", "", Qt::Key_AudioRewind, none, "down", true, "seek 30.000");
        row("Track next on a film", "movie", "", Qt::Key_MediaNext, none, "down", true, "seek 90.000");
        row("Right on live: next channel", "live", "", Qt::Key_Right, none, "down", true, "index 2");
        // The first channel has none before it, and the list does not wrap round to the end. The
        // key still counts as handled, so nothing else reacts to it.
        row("Left on the first channel", "live", "first", Qt::Key_Left, none, "down", true, "index 0");
        row("Track previous on live", "live", "", Qt::Key_MediaPrevious, none, "down", true, "index 0");
        row("Play/Pause under the error", "movie", "error", Qt::Key_MediaTogglePlayPause, none, "down", true,
            "cycle pause");
        row("Right under the error", "movie", "error", Qt::Key_Right, none, "down", false, "");
        row("F under the error", "movie", "error", Qt::Key_F, none, "down", false, "");
        // While the panel is open these keys are left unhandled, so that it can use them for its
        // own search and movement. A shortcut that acted here would disturb typing.
        for (int k : { int(Qt::Key_G), int(Qt::Key_H), int(Qt::Key_S), int(Qt::Key_Y), int(Qt::Key_F),
                 int(Qt::Key_R), int(Qt::Key_Left), int(Qt::Key_Up) })
            QTest::newRow(qPrintable(QStringLiteral("panel open: key %1").arg(k)))
                << "movie"
                << "panel" << k << none << "down" << false << "";
        row("D alone", "movie", "", Qt::Key_D, none, "down", false, "");
        row("Shift+D", "movie", "", Qt::Key_D, shift, "down", true, "debug");
        // A held Escape must not go back several layers at once. Its repeats and its release are
        // taken and do nothing, and the press alone goes back.
        row("Escape repeat swallowed", "movie", "", Qt::Key_Escape, none, "repeat", true, "");
        row("Escape up swallowed", "movie", "", Qt::Key_Escape, none, "up", true, "");
        row("Backspace leaves", "movie", "", Qt::Key_Backspace, none, "down", true, "leave");
        row("F", "movie", "", Qt::Key_F, none, "down", true, "full");
        row("R opens afresh", "movie", "", Qt::Key_R, none, "down", true, "loadfile 2");
        row("G", "movie", "", Qt::Key_G, none, "down", true, "calls delay -0.25");
        row("H with Shift", "movie", "", Qt::Key_H, shift, "down", true, "calls delay 0.25");
        row("S", "movie", "", Qt::Key_S, none, "down", true, "calls syncNow");
        row("Y", "movie", "", Qt::Key_Y, none, "down", true, "calls rate");
        row("Space", "movie", "", Qt::Key_Space, none, "down", true, "cycle pause");
        // The film is already playing, so there is nothing to switch. Sending "cycle pause" here
        // would stop it, which is why the state is looked at before the command.
        row("Play while playing", "movie", "", Qt::Key_MediaPlay, none, "down", true, "");
        row("Pause while playing", "movie", "", Qt::Key_MediaPause, none, "down", true, "cycle pause");
        row("X", "movie", "", Qt::Key_X, none, "down", false, "");
        // With the focus in the controls the arrows have to move between the buttons, so the page
        // leaves them alone.
        row("Right with focus in the controls", "movie", "inside", Qt::Key_Right, none, "down", false, "");
        // The number is the value of Qt::Key_Right as the hook logs it. The row uses a repeat,
        // which the page would ignore elsewhere, to show that the adjust mode comes first.
        row("adjust mode takes every key", "movie", "adjust", Qt::Key_Right, none, "repeat", true,
            "calls adjustKey 16777236");
        // A visible prompt takes the arrows and Enter before the page does, so they neither seek
        // nor pause; Escape is its answer for later.
        row("prompt: arrows handled", "movie", "prompt", Qt::Key_Up, none, "down", true, "");
        row("prompt: Escape answers later", "movie", "prompt", Qt::Key_Escape, none, "down", true,
            "calls later");
        row("prompt: Enter handled", "movie", "prompt", Qt::Key_Return, none, "down", true, "");
    }
    // Prepares the page as the row asks, sends one key event and then checks all the watched
    // effects, also those that the row does not expect. A key that does two things at once is
    // found that way.
    void keyBindings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setup);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, event);
        QFETCH(bool, handled);
        QFETCH(QString, effect);
        Fixture f;
        f.timings.watchdog = std::chrono::milliseconds(5000);
        f.subtitles.adjustMode = setup == "adjust";
        f.subtitles.prompt = setup == "prompt";
        // The middle of three items leaves room to move in both directions; the row "first" begins
        // at the edge.
        const int start = setup == "first" ? 0 : 1;
        f.open(listOf({ item("1", kind), item("2", kind), item("3", kind) }), start);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(600 * 1000000LL);
        if (setup != "error") { // any sign of playback would make failures only recorded
            emit f.engine->positionChanged((setup == "at20" ? 20 : 60) * 1000000LL);
            emit f.engine->playingChanged(true);
        }
        if (setup == "error") {
            // Reports a codec failure directly, which allows no fast retries and so reaches the
            // message with one call.
            f.state->reportPlaybackFailure("Unsupported codec");
            QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 5000));
        }
        if (setup == "panel")
            f.state->toggleChannelPanel();
        if (setup == "inside")
            f.state->setFocusInsideControls(true);
        // From here on the lists hold only what the key causes.
        f.engine->commands.clear();
        f.subtitles.calls.clear();
        // The two switches are compared with their earlier value, so a row checks whether they
        // changed and not what they are.
        const bool wasDebug = f.state->debugPanelShown();
        const bool wasFull = f.state->fullScreen();
        QSignalSpy leave(f.state.get(), &PlayerScreenState::leaveRequested);
        // A repeat is a key press with the auto-repeat mark, and a release is an event type of its
        // own. No window is needed, since the handler takes the event directly.
        QKeyEvent e(event == "up" ? QEvent::KeyRelease : QEvent::KeyPress, key,
            Qt::KeyboardModifiers(modifiers), QString(), event == "repeat");
        QCOMPARE(f.state->handlePlayerKey(e) == KeyResult::Handled, handled);
        test::drainEvents();
        // Loads and stops are left out here, because a change of channel or a fresh open causes
        // them; they are covered by the index and by the wait for "loadfile".
        QStringList commands = f.engine->commands.filter(QRegularExpression("^(seek|cycle)"));
        if (effect.startsWith("seek") || effect.startsWith("cycle")) {
            QCOMPARE(commands, QStringList { effect });
        } else {
            QCOMPARE(commands, QStringList());
        }
        if (effect.startsWith("index "))
            QCOMPARE(f.state->currentIndex(), effect.mid(6).toInt());
        else
            QCOMPARE(f.state->currentIndex(), start);
        QCOMPARE(f.state->debugPanelShown() != wasDebug, effect == "debug");
        QCOMPARE(f.state->fullScreen() != wasFull, effect == "full");
        QCOMPARE(leave.count(), effect == "leave" ? 1 : 0);
        // The list was cleared before the key, so the second load of the visit is the first one in
        // it.
        if (effect == "loadfile 2")
            QVERIFY(waitUntil([&] { return f.engine->commands.filter("loadfile").size() == 1; }, 2000));
        const QStringList relevant = f.subtitles.calls.filter(
            QRegularExpression("^(delay|syncNow|rate|adjustKey|later|closeAdjust)"));
        QCOMPARE(relevant, effect.startsWith("calls ") ? QStringList { effect.mid(6) } : QStringList());
        // A change of the delay also tells the viewer its new value, which the hooks alone would
        // not show.
        if (effect.startsWith("calls delay"))
            QVERIFY(f.state->floatingMessage().startsWith(QStringLiteral("Subtitle timing:  ")));
    }

    // The back chain over the page's layers: the panel closes first, then
    // the controls holding focus hide, then the page leaves.
    void backSequence()
    {
        // Presses Escape three times and expects one layer to go with each press. The page may ask
        // to be left only with the third.
        Fixture f;
        f.open(listOf({ item("1", "live"), item("2", "live") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->playingChanged(true);
        f.state->toggleChannelPanel();
        // Both conditions hold at the first press: the panel is open and the focus is in the
        // controls. The panel has to win, because it lies above them.
        f.state->setFocusInsideControls(true);
        QSignalSpy leave(f.state.get(), &PlayerScreenState::leaveRequested);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        f.state->handlePlayerKey(esc);
        QVERIFY(!f.state->channelPanelOpen());
        QVERIFY(!f.state->channelPanel());
        QCOMPARE(leave.count(), 0);
        // Sets the focus mark again, so that the second press surely meets controls that hold the
        // focus.
        f.state->setFocusInsideControls(true);
        QVERIFY(f.state->controls()->isVisible());
        f.state->handlePlayerKey(esc);
        QVERIFY(!f.state->controls()->isVisible());
        QCOMPARE(leave.count(), 0);
        // Without the panel and without focus in the controls no layer is left to close, and the
        // third press leaves the page.
        f.state->setFocusInsideControls(false);
        f.state->handlePlayerKey(esc);
        QCOMPARE(leave.count(), 1);
    }
};

// Starts the tests with a QCoreApplication and no window system, which is enough because keys and
// focus nodes are used as plain objects. The include below brings in the meta-object code that a
// Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(PlayerScreenTest)
#include "tst_player_screen.moc"
