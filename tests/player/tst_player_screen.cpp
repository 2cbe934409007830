#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "fake_engine.h"
#include "player/player_screen_state.h"
#include "support/drain_events.h"
#include "support/memory_language.h"
#include "wait_until.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;

namespace {

class RecordingHost : public PlayerHost {
public:
    QStringList calls;
    PlayerSubtitleStyle stored;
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
    bool releaseMemory() override
    {
        calls.append(QStringLiteral("releaseMemory"));
        throw std::runtime_error("no channel"); // must be swallowed
    }
    void clearImageCache() override { calls.append(QStringLiteral("clearImageCache")); }
    void afterNextFrame(std::function<void()> fn) override { frameCallbacks.append(std::move(fn)); }
    void setPreferredLandscapeOrientations() override { calls.append(QStringLiteral("landscape")); }
    void enterImmersiveMode() override { calls.append(QStringLiteral("immersive")); }
    PlayerSubtitleStyle storedSubtitleStyle() override { return stored; }
    int subtitleColorCount() override { return 6; }

    QStringList stages() const { return calls.filter(QRegularExpression("^stage ")); }
};

class RecordingSubtitles : public PlayerSubtitleHooks {
public:
    QStringList calls;
    QList<qint64> ticks;
    void pruneSubtitlesOnce() override { calls.append("prune"); }
    void resetSubtitleState() override { calls.append("reset"); }
    void restoreSavedSubtitle() override { calls.append("restore"); }
    void updateSyncPrompt(qint64 us) override { ticks.append(us); }
    void deferSyncPrompt() override { calls.append("defer"); }
    void hideSyncPrompt() override { calls.append("hide"); }
};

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

ItemList listOf(std::initializer_list<ContentItem> items)
{
    return std::make_shared<const ItemVector>(items);
}

struct Fixture {
    RecordingHost host;
    RecordingSubtitles subtitles;
    FakeEngine* engine = nullptr; // owned by the state
    std::unique_ptr<PlayerScreenState> state;
    std::function<void(FakeEngine&)> prepare;

    void open(ItemList items, int index)
    {
        PlayerScreenDeps deps;
        deps.host = &host;
        deps.subtitles = &subtitles;
        deps.timings.diagnosticsInterval = std::chrono::milliseconds(5);
        deps.timings.videoOutputWait = std::chrono::milliseconds(50);
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            engine = e.get();
            if (prepare)
                prepare(*e);
            return e;
        };
        state = std::make_unique<PlayerScreenState>(std::move(items), index, std::move(deps));
        state->start();
    }

    bool waitForLoad(int count = 1)
    {
        return waitUntil([&] { return engine && engine->commands.filter("loadfile").size() >= count; }, 3000);
    }
};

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

class PlayerScreenTest : public QObject {
    Q_OBJECT
    AppLanguage* m_language = nullptr;

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

private slots:
    void initTestCase() { m_language = test::installMemoryLanguage(this); }

    // The engine's answers and the deferred deletions of the last visit get
    // their event-loop turns, so that no waiting step is left at exit.
    void cleanupTestCase() { QTest::qWait(50); }

    // The visit's last engine replies resolve on a later turn; they are
    // delivered before the next test (and before the program ends).
    void cleanup() { test::drainEvents(); }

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
        f.host.frameCallbacks.takeFirst()();
        QCOMPARE(f.host.calls.count("releaseMemory"), 2);
        QVERIFY(f.engine->videoOutputAttached);
        QVERIFY(f.state->videoOutputAttached());
        QCOMPARE(f.subtitles.calls.first(), QStringLiteral("prune"));

        // The open follows the whole profile, sets pause to no and sends the
        // four fixed headers.
        const QStringList names = f.engine->writtenNames();
        QCOMPARE(names.last(), QStringLiteral("pause"));
        QCOMPARE(f.engine->writes.last().value, QStringLiteral("no"));
        QVERIFY(names.contains("video-latency-hacks"));
        QVERIFY(!names.contains("profile"));
        QCOMPARE(f.engine->commands, QStringList { "loadfile http://host/live/u/p/1.ts" });
        QCOMPARE(f.engine->loadHeaders.first(), streamHttpHeaders());
        QVERIFY(waitUntil([&] { return f.subtitles.calls.contains("restore"); }, 1000));
        QCOMPARE(f.subtitles.calls, (QStringList { "prune", "hide", "restore" }));
    }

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
        QCOMPARE(f.state->items().get(), list.get());
        QCOMPARE(list->size(), std::size_t(10));
    }

    void openWaitsForTheVideoOutput()
    {
        Fixture f;
        f.prepare = [](FakeEngine& e) { e.readyOnAttach = false; };
        f.open(listOf({ item("1", "live") }), 0);
        QTest::qWait(20);
        QVERIFY(f.engine->commands.isEmpty());
        f.engine->makeVideoOutputReady();
        QVERIFY(f.waitForLoad());

        // Without a window the open still goes on after the wait.
        Fixture g;
        g.prepare = [](FakeEngine& e) { e.readyOnAttach = false; };
        g.open(listOf({ item("1", "live") }), 0);
        QVERIFY(g.waitForLoad());
    }

    void emptyLinkIsNotOpened()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie", "  ") }), 0);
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
        QTest::newRow("engine error") << "engine error"
                                      << "player.failed";
        QTest::newRow("open refused") << "open refused"
                                      << "player.failed";
    }
    void failureTextsAreTranslated()
    {
        QFETCH(QString, failure);
        QFETCH(QString, key);
        const QString link = QStringLiteral("http://host/live/joe/secret/1.ts");
        Fixture f;
        PlayerScreenDeps deps;
        deps.host = &f.host;
        deps.subtitles = &f.subtitles;
        deps.timings.videoOutputWait = std::chrono::milliseconds(50);
        if (failure != "no engine") {
            deps.createEngine = [&f, failure]() {
                auto e = std::make_unique<FakeEngine>();
                f.engine = e.get();
                if (failure == "open refused")
                    e->loadFileError = -13;
                return e;
            };
        }
        ItemVector items { item("1", "live", failure == "no link" ? QString(" ") : link) };
        f.state = std::make_unique<PlayerScreenState>(
            std::make_shared<const ItemVector>(items), 0, std::move(deps));
        f.state->start();
        if (failure == "engine error") {
            QVERIFY(f.waitForLoad());
            emit f.engine->errorOccurred(QStringLiteral("Failed to open ") + link);
        }
        QVERIFY(waitUntil([&] { return !f.state->errorMessage().isEmpty(); }, 2000));
        QCOMPARE(f.state->errorMessage(), trIn(u"en", key));
        QVERIFY(!f.state->errorMessage().contains(QLatin1String("secret")));
        QSignalSpy redrawn(f.state.get(), &PlayerScreenState::stateChanged);
        chooseLanguage(QStringLiteral("ar"));
        QVERIFY(redrawn.size() >= 1);
        QCOMPARE(f.state->errorMessage(), trIn(u"ar", key));
        QVERIFY(f.state->errorMessage() != trIn(u"en", key));
        chooseLanguage(QStringLiteral("en"));
    }

    void disposingDuringTheProfileDropsTheOpen()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        FakeEngine* engine = f.engine;
        QPointer<PlayerEngine> watch(engine);
        QStringList commands;
        QObject::connect(engine, &PlayerEngine::disposed, [&] { commands = engine->commands; });
        f.state->dispose();
        QVERIFY(commands.isEmpty());
        QTRY_VERIFY(!watch); // the engine is deleted after disposal
    }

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
    void subtitleStyleIsClamped()
    {
        QFETCH(double, size);
        QFETCH(int, color);
        QFETCH(int, lift);
        Fixture f;
        f.host.stored = { size, color, false, lift };
        f.open(listOf({ item("1", "movie") }), 0);
        QTEST(f.state->subtitleStyle().size, "sizeOut");
        QTEST(f.state->subtitleStyle().colorIndex, "colorOut");
        QTEST(f.state->subtitleStyle().lift, "liftOut");
    }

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
        emit f.engine->tracksChanged(two);
        QCOMPARE(f.engine->commands.filter("vid"), QStringList { "vid 2" });
        QVERIFY(f.state->videoTrackChosen());
        // Every tracks event asks for the highest adaptive bitrate.
        int hls = 0;
        for (const auto& w : f.engine->writes)
            hls += w.name == "hls-bitrate" && w.value == "max";
        QCOMPARE(hls, 3);
    }

    void errorEvents()
    {
        Fixture f;
        f.open(listOf({ item("1", "live") }), 0);
        QVERIFY(f.waitForLoad());
        QSignalSpy rebuilds(f.state.get(), &PlayerScreenState::stateChanged);
        f.subtitles.calls.clear();
        emit f.engine->errorOccurred(QString());
        QCOMPARE(rebuilds.count(), 0);
        QVERIFY(f.state->errorMessage().isEmpty());
        QVERIFY(f.state->loading());

        emit f.engine->errorOccurred("loading failed | Failed to open http://host/live/u/p/1.ts.");
        QVERIFY(!f.state->loading());
        // The page shows the generic failure; the engine's text is kept as it came.
        QCOMPARE(f.state->errorMessage(), trIn(u"en", u"player.failed"));
        QCOMPARE(f.state->lastErrorText(),
            QStringLiteral("loading failed | Failed to open http://host/live/u/p/1.ts."));
        QCOMPARE(f.subtitles.calls, QStringList { "hide" });
    }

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
        QVERIFY(f.state->started());
        QVERIFY(!f.state->loading());

        emit f.engine->playingChanged(true);
        QVERIFY(f.state->playing());
        emit f.engine->bufferingChanged(true);
        QVERIFY(f.state->buffering());
    }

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
        f.engine->commands.clear();
        QCOMPARE(f.state->seekBy(delta), accepted);
        QCOMPARE(f.engine->commands, command.isEmpty() ? QStringList() : QStringList { command });
    }

    void durationReadsTheFrameRateOnce()
    {
        Fixture f;
        f.prepare = [](FakeEngine& e) { e.values.insert("estimated-vf-fps", "25.000000"); };
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        emit f.engine->durationChanged(0);
        QVERIFY(f.engine->reads.isEmpty());
        emit f.engine->durationChanged(25'000'000);
        QVERIFY(waitUntil([&] { return f.state->videoFrameRate().has_value(); }));
        QCOMPARE(*f.state->videoFrameRate(), 25.0);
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
    void frameRateOfAnEarlierOpenIsDropped()
    {
        QFETCH(bool, durationWhileReading);
        Fixture f;
        f.prepare = [](FakeEngine& e) { e.values.insert("container-fps", "25"); };
        f.open(listOf({ item("1", "movie") }), 0);
        QVERIFY(f.waitForLoad());
        f.engine->holdReads = true;
        emit f.engine->durationChanged(60'000'000);
        QCOMPARE(f.engine->heldReadCount(), 1);

        // The next open starts while the first one's rate is being read.
        f.state->openCurrent();
        QVERIFY(f.waitForLoad(2));
        f.engine->values.insert("container-fps", "50");
        f.engine->holdReads = false;
        if (durationWhileReading) {
            emit f.engine->durationChanged(90'000'000);
            QCOMPARE(f.engine->reads.size(), 1);
        }
        f.engine->releaseReads(); // answers 25, for the first open
        if (!durationWhileReading) {
            QTest::qWait(10);
            QVERIFY(!f.state->videoFrameRate());
            emit f.engine->durationChanged(90'000'000);
        }
        QVERIFY(waitUntil([&] { return f.state->videoFrameRate().has_value(); }));
        QCOMPARE(*f.state->videoFrameRate(), 50.0);
        QCOMPARE(f.engine->reads, (QStringList { "container-fps", "container-fps" }));
    }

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
        QCOMPARE(f.host.stages().first(), QStringLiteral("stage player 640x360 yuv420p hwdec=no  vo=libmpv"));
        QCOMPARE(f.engine->reads.count("hwdec-current"), 6);

        emit f.engine->videoParamsChanged(VideoParams { std::nullopt, std::nullopt, std::nullopt });
        QCOMPARE(f.state->videoWidth(), 0);
        QCOMPARE(f.state->pixelFormat(), QString());
    }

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
        const quint64 generation = f.state->openGeneration();
        f.state->dispose();
        QVERIFY(disposed);
        QCOMPARE(f.state->openGeneration(), generation + 1);
        QCOMPARE(f.host.calls,
            (QStringList {
                "stage left the player", "videoMode off", "fullScreen off", "landscape", "immersive" }));
        f.state->dispose(); // once only
        QCOMPARE(f.host.calls.size(), 5);
    }

    void leavingWindowedDoesNotTouchTheWindow()
    {
        Fixture f;
        f.open(listOf({ item("1", "movie") }), 0);
        f.host.calls.clear();
        f.state.reset(); // the destructor ends the visit
        QCOMPARE(f.host.calls,
            (QStringList { "stage left the player", "videoMode off", "landscape", "immersive" }));
    }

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
        QVERIFY(!f.state->mainFocusNode());
        QVERIFY(waitUntil([&] { return !main && !chip; }, 1000));
    }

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

        f.state->applyRestoredSubtitleList(
            { { "en", "A", "", "" }, { "fr", "", "", "" }, { "de", "B", "", "" } }, { "T", "A" });
        QCOMPARE(f.state->cachedSubtitles().size(), 3);
        QCOMPARE(f.state->knownVariantKeys(), (QStringList { "T", "A", "B" }));
    }
};

QTEST_GUILESS_MAIN(PlayerScreenTest)
#include "tst_player_screen.moc"
