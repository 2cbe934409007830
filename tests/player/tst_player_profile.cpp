/*
 * Drives the player's property writes, frame-rate reading, subtitle delay and diagnostics
 * reporting against a fake engine that records what it is asked. A test first sets which names the
 * fake refuses, fails or can answer, then starts the task and runs it to its end with runTask.
 * After that it compares the recorded writes and reads, the reported texts or the captured log.
 * Where the log is checked, the StdoutCapture has to exist before the task starts, since the log
 * lines are caught on standard output.
 */
#include "fake_engine.h"
#include "player/player_profile.h"
#include "run_task.h"
#include "stdout_capture.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::test;

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name. Q_OBJECT inside a .cpp file is why the .moc file is included at the
// bottom.
class PlayerProfileTest : public QObject {
    Q_OBJECT
private slots:
    // The rows hold the full lists, so a write that is added, dropped, moved or given another
    // value fails the test. The order has a purpose: an mpv profile sets a group of options at
    // once, so profile=gpu-hq has to come before the single scale and dscale writes or it could
    // overwrite them.
    void profileWritesEverySetInOrder_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("expected"); // "name=value" in order
        // Twenty writes. Live keeps a short buffer, cache-secs=3 against 30 on demand, and is the
        // only row with video-latency-hacks.
        QTest::newRow("live") << true
                              << QStringList { "demuxer-lavf-analyzeduration=0.6",
                                     "demuxer-lavf-probesize=1000000", "cache-pause-initial=no",
                                     "audio-buffer=0.2", "video-latency-hacks=yes", "cache=yes",
                                     "cache-pause=no", "cache-secs=3", "demuxer-readahead-secs=1",
                                     "demuxer-max-bytes=25M", "demuxer-max-back-bytes=10M",
                                     "network-timeout=5", "force-seekable=no", "vd-lavc-threads=0",
                                     "hwdec=auto", "scale=spline36", "dscale=mitchell", "dither=fruit",
                                     "target-prim=auto", "target-trc=auto" };
        // Twenty-six writes. The stream part uses the same names as live with larger values, and
        // the picture part adds gpu-hq and, at the end, six more properties from tscale to
        // video-sync.
        QTest::newRow("on demand") << false
                                   << QStringList { "demuxer-lavf-analyzeduration=0.6",
                                          "demuxer-lavf-probesize=1000000", "cache-pause-initial=no",
                                          "audio-buffer=0.2", "cache=yes", "cache-pause=no", "cache-secs=30",
                                          "demuxer-readahead-secs=10", "demuxer-max-bytes=32M",
                                          "demuxer-max-back-bytes=16M", "network-timeout=10",
                                          "force-seekable=yes", "vd-lavc-threads=0", "hwdec=auto",
                                          "profile=gpu-hq", "scale=ewa_lanczossharp", "dscale=mitchell",
                                          "dither=fruit", "target-prim=auto", "target-trc=auto",
                                          "tscale=oversample", "hdr-compute-peak=yes", "tone-mapping=bt.2390",
                                          "deband=yes", "interpolation=yes", "video-sync=display-resample" };
    }
    void profileWritesEverySetInOrder()
    {
        QFETCH(bool, live);
        QFETCH(QStringList, expected);
        FakeEngine engine;
        StdoutCapture capture;
        runTask(applyPlayerProfile(&engine, live));
        const QStringList out = capture.lines();
        QStringList written;
        // Joining name and value lets one list comparison check names, values and order together.
        for (const auto& w : engine.writes)
            written.append(w.name + QLatin1Char('=') + w.value);
        QCOMPARE(written, expected);
        // The whole log is compared, so a single "Skipped" line would fail here too. Only the
        // middle heading depends on the kind of stream.
        QCOMPARE(out,
            (QStringList { "[PLAYER_CONFIG] Applying fast-start (probe) settings",
                live ? "[PLAYER_CONFIG] Applying LIVE low-latency settings"
                     : "[PLAYER_CONFIG] Applying VOD settings",
                "[PLAYER_CONFIG] Applying desktop high-quality settings" }));
    }

    void refusedPropertyIsSkippedAndTheRestContinues()
    {
        FakeEngine engine;
        // tone-mapping is written only for on-demand streams, hence the false below. It is fourth
        // from the end, which leaves three later writes to prove that the profile went on.
        engine.refused = { QStringLiteral("tone-mapping") };
        StdoutCapture capture;
        runTask(applyPlayerProfile(&engine, false));
        const QStringList out = capture.lines();
        QVERIFY(out.contains("[PLAYER_CONFIG] Skipped \"tone-mapping=bt.2390\": property not found"));
        const QStringList names = engine.writtenNames();
        const int tone = int(names.indexOf("tone-mapping"));
        // The fake records a write even when it refuses it, so the refused name still has a
        // position to count from.
        QVERIFY(tone >= 0);
        QCOMPARE(names.mid(tone + 1), (QStringList { "deband", "interpolation", "video-sync" }));
    }

    void everyWriteIsSentBeforeTheFirstAnswer()
    {
        // The fake answers on a later turn of the event loop: a profile that
        // waited for each answer before the next write would have sent one.
        FakeEngine engine;
        StdoutCapture capture;
        auto task = applyPlayerProfile(&engine, false);
        const PlayerProfileSets sets = playerProfileSets(false);
        // Checked before runTask gives the event loop a turn: all 26 writes must already be
        // recorded when applyPlayerProfile returns.
        QCOMPARE(engine.writes.size(), sets.fastStart.size() + sets.stream.size() + sets.picture.size());
        runTask(std::move(task));
        // Just the three headings, so none of the writes sent together was refused.
        QCOMPARE(capture.lines().size(), 3);
    }

    // Refuses one property from each of the three sets. The writes all go out before the first
    // answer, yet each refusal has to be logged after its own heading and before the next one.
    void refusalsAreLoggedUnderTheirSetsHeading()
    {
        FakeEngine engine;
        engine.refused
            = { QStringLiteral("audio-buffer"), QStringLiteral("cache-secs"), QStringLiteral("dither") };
        StdoutCapture capture;
        runTask(applyPlayerProfile(&engine, true));
        QCOMPARE(capture.lines(),
            (QStringList { "[PLAYER_CONFIG] Applying fast-start (probe) settings",
                "[PLAYER_CONFIG] Skipped \"audio-buffer=0.2\": property not found",
                "[PLAYER_CONFIG] Applying LIVE low-latency settings",
                "[PLAYER_CONFIG] Skipped \"cache-secs=3\": property not found",
                "[PLAYER_CONFIG] Applying desktop high-quality settings",
                "[PLAYER_CONFIG] Skipped \"dither=fruit\": property not found" }));
    }

    void profileOnADisposedEngineCompletes()
    {
        auto* engine = new FakeEngine;
        QPointer<PlayerEngine> p(engine);
        auto task = applyPlayerProfile(p, true);
        // The engine has to die between the start and the run, while answers are still due. The
        // QPointer then turns null, and the test passes if runTask returns.
        delete engine;
        runTask(std::move(task)); // finishes without touching the engine
    }

    // The container rate is tried first and the estimate second. 5, 130 and 1000 are turned down,
    // spaces are trimmed, 24 comes out as 23.976, and 12.34567 is rounded to three decimals as
    // 12.346.
    void readVideoFps_data()
    {
        QTest::addColumn<QVariant>("container"); // invalid: unavailable
        QTest::addColumn<QVariant>("estimate");
        QTest::addColumn<double>("fps"); // 0: none
        QTest::newRow("empty container, estimate 25") << QVariant(QString()) << QVariant("25.000000") << 25.0;
        QTest::newRow("container 1000, no estimate") << QVariant("1000") << QVariant() << 0.0;
        QTest::newRow("container 5 moves on") << QVariant("5") << QVariant("29.970030") << 29.97;
        QTest::newRow("container used first") << QVariant(" 23.976 ") << QVariant("50") << 23.976;
        QTest::newRow("container unavailable") << QVariant() << QVariant("24") << 23.976;
        QTest::newRow("not numbers") << QVariant("abc") << QVariant("130") << 0.0;
        QTest::newRow("odd rate rounded") << QVariant("12.34567") << QVariant() << 12.346;
    }
    void readVideoFps()
    {
        QFETCH(QVariant, container);
        QFETCH(QVariant, estimate);
        QFETCH(double, fps);
        FakeEngine engine;
        // An invalid QVariant leaves the name out of the fake, which makes it unavailable.
        // QVariant(QString()) is valid, so the first row really serves an empty text.
        if (container.isValid())
            engine.values.insert("container-fps", container.toString());
        if (estimate.isValid())
            engine.values.insert("estimated-vf-fps", estimate.toString());
        // The vexo:: prefix is needed because this slot has the same name and would hide the
        // function.
        const std::optional<double> got = runTask(vexo::readVideoFps(&engine));
        if (fps == 0.0)
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(-1), fps);
    }

    // A failed read differs from an unavailable one: it ends the lookup. The estimate of 25 is
    // there to show that it is not used as a fallback.
    void readVideoFpsErrorGivesNoneWithALog()
    {
        FakeEngine engine;
        engine.failingReads = { "container-fps" };
        engine.values.insert("estimated-vf-fps", "25");
        StdoutCapture capture;
        const auto got = runTask(vexo::readVideoFps(&engine));
        QVERIFY(!got);
        QCOMPARE(
            capture.lines(), QStringList { "[PLAYER_CONFIG] fps read failed: error accessing property" });
        QCOMPARE(engine.reads, QStringList { "container-fps" });
    }

    // The delay is sent as text with exactly two decimals, so 0 becomes "0.00" and 2.345678
    // becomes "2.35".
    void subDelay_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << "1.50";
        QTest::newRow("-0.25") << -0.25 << "-0.25";
        QTest::newRow("0") << 0.0 << "0.00";
        QTest::newRow("rounded") << 2.345678 << "2.35";
    }
    void subDelay()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        FakeEngine engine;
        runTask(setSubDelay(&engine, seconds));
        // QCOMPARE leaves the slot on a mismatch, so index 0 is read only when there is one write.
        QCOMPARE(engine.writes.size(), 1);
        QCOMPARE(engine.writes[0].name, QStringLiteral("sub-delay"));
        QCOMPARE(engine.writes[0].value, text);
    }

    void subDelayFailureIsLogged()
    {
        FakeEngine engine;
        engine.refused = { "sub-delay" };
        StdoutCapture capture;
        runTask(setSubDelay(&engine, 1));
        QCOMPARE(capture.lines(), QStringList { "[PLAYER_CONFIG] sub-delay failed: property not found" });
    }

    void diagnosticsReportOnlyChangesAndStopWhenClosed()
    {
        FakeEngine engine;
        engine.values = { { "hwdec-current", "no" }, { "current-vo", "libmpv" } };
        // The hooks capture this by reference, so a change made inside setStage is seen the next
        // time stillShown is asked.
        bool shown = true;
        QStringList stages;
        DiagnosticsHooks hooks;
        hooks.stillShown = [&] { return shown; };
        hooks.videoSummary = [] { return QStringLiteral("640x360 yuv420p"); };
        hooks.setStage = [&](const QString& s) {
            stages.append(s);
            // Changes the engine's answer after the second text, so a later pass has to read it
            // afresh. The spaces around the value check that it is trimmed.
            if (stages.size() == 2)
                engine.values["hwdec-current"] = " vaapi ";
        };
        hooks.interval = std::chrono::milliseconds(20);
        runTask(reportPlaybackDiagnostics(&engine, hooks));
        // With passes left at its default, setStage is called six times, although the value
        // changes only once.
        QCOMPARE(stages.size(), 6);
        QCOMPARE(stages[0], QStringLiteral("player 640x360 yuv420p hwdec=no  vo=libmpv"));
        QCOMPARE(stages[5], QStringLiteral("player 640x360 yuv420p hwdec=vaapi  vo=libmpv"));

        // Closed after the second pass: the third pass reads but stops.
        engine.reads.clear();
        // Both hooks append to this list and act when it reaches two entries, so it must be empty
        // again before the second run.
        stages.clear();
        hooks.setStage = [&](const QString& s) {
            stages.append(s);
            if (stages.size() == 2)
                shown = false;
        };
        runTask(reportPlaybackDiagnostics(&engine, hooks));
        QCOMPARE(stages.size(), 2);
    }

    void diagnosticsShowUnknownValues()
    {
        FakeEngine engine; // nothing readable: both unavailable
        QStringList stages;
        DiagnosticsHooks hooks;
        hooks.stillShown = [] { return true; };
        // The trailing space is kept in the result, which is why two spaces stand before hwdec
        // below.
        hooks.videoSummary = [] { return QStringLiteral("0x0 "); };
        hooks.setStage = [&](const QString& s) { stages.append(s); };
        hooks.interval = std::chrono::milliseconds(1);
        hooks.passes = 1;
        runTask(reportPlaybackDiagnostics(&engine, hooks));
        QCOMPARE(stages, QStringList { "player 0x0  hwdec=?  vo=?" });
    }
};

// No display is needed, but the application object is, because the fake answers through the event
// loop.
QTEST_GUILESS_MAIN(PlayerProfileTest)
#include "tst_player_profile.moc"
