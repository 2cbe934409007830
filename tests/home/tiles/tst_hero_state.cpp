// The hero's state: its nine clocks under the motion setting, the
// pictures asked for ahead of use, the satellite load and its failure line,
// and the values the scene derives from the clocks.
#include "core/shell/storage_steps.h"
#include "home/tiles/hero_assets.h"
#include "home/tiles/hero_state.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace vexo;

namespace {
// A Qt message handler is a plain function and cannot capture anything, so the lines it collects
// have to live in a global. The test that uses them clears it first.
QStringList g_messages;
// Keeps the text whatever the message type is. While it is installed, nothing is printed.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

// "None running" is written as !anyRunning. !allRunning would already hold with a single clock
// stopped.
bool anyRunning(const HologramHeroState& s)
{
    for (int i = 0; i < s.clockCount(); ++i)
        if (s.clockRunning(i))
            return true;
    return false;
}
bool allRunning(const HologramHeroState& s)
{
    for (int i = 0; i < s.clockCount(); ++i)
        if (!s.clockRunning(i))
            return false;
    return true;
}
bool allZero(const HologramHeroState& s)
{
    for (int i = 0; i < s.clockCount(); ++i)
        if (s.clockValue(i) != 0)
            return false;
    return true;
}
} // namespace

class HeroStateTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test function and each data row. The image cache is one instance
    // for the whole process: a test below points its root at a temporary folder, and another
    // compares its requests with the names of a single hero, so both must start afresh.
    void init()
    {
        HeroImageCache::instance().setAssetRoot(QStringLiteral(":/assets/hero/"));
        HeroImageCache::instance().clear();
        setCurrentMotionSetting(MotionSetting::Full);
    }

    // Clocks are known by index, so the order of the list counts as much as its values. Clocks 6
    // and 8 share a period and still are separate clocks.
    void clockPeriods()
    {
        HologramHeroState s;
        QCOMPARE(s.clockCount(), 9);
        const QList<int> periods { 80000, 14000, 20000, 28000, 36000, 4000, 3000, 8000, 3000 };
        for (int i = 0; i < 9; ++i)
            QCOMPARE(s.clockPeriod(i), periods[i]);
    }

    // Two ways to be still: the setting alone, or Auto together with the flag. The flag is false
    // in the first row to show that Still does not need it.
    void startedStillStaysStill_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("autoStill");
        QTest::newRow("still") << int(MotionSetting::Still) << false;
        QTest::newRow("auto meaning still") << int(MotionSetting::Auto) << true;
    }
    void startedStillStaysStill()
    {
        QFETCH(int, setting);
        QFETCH(bool, autoStill);
        HologramHeroState s;
        // Both values are set before initialise(), which decides from them whether the clocks
        // start and how many pictures are asked for.
        s.setMotionSetting(setting);
        s.setAutoMotionStill(autoStill);
        s.initialise();
        QVERIFY(s.motionReduced());
        QVERIFY(!anyRunning(s));
        QVERIFY(allZero(s));
        // Only the first earth frame is asked for, then the moon and logo.
        QCOMPARE(s.preloadNames(), (QStringList { "earth_frame_00", "moon", "vexo_logo_transparent_clean" }));
        // Lets outstanding preloads finish before the requests are compared, name by name and in
        // order, with what the state says it asked for.
        HeroImageCache::instance().waitForPreloads();
        QCOMPARE(HeroImageCache::instance().requests(), s.preloadNames());
        // Turning motion on again does not restart the clocks.
        s.setMotionSetting(int(MotionSetting::Full));
        s.setAutoMotionStill(false);
        // Runs the event loop for a while; a clock that had wrongly started would still read 0 if
        // it were checked at once.
        QTest::qWait(30);
        QVERIFY(!anyRunning(s));
        QVERIFY(allZero(s));
        // The still scene's values.
        QCOMPARE(s.telemetryOpacity(), 0.26);
        QCOMPARE(s.earthFrameA(), 0);
        QCOMPARE(s.earthFade(), 0.0);
    }

    void stillStopsEveryClockAtOnce()
    {
        HologramHeroState s;
        s.setMotionSetting(int(MotionSetting::Full));
        s.initialise();
        QVERIFY(!s.motionReduced());
        QVERIFY(allRunning(s));
        // A still start asks for 3 names, a moving one for 18. That fits the 16 frames the earth
        // blend runs through, plus the moon and the logo.
        QCOMPARE(s.preloadNames().size(), 18);
        // Waits until two clocks have left 0. Otherwise the allZero check below could pass without
        // any clock having been reset.
        QTRY_VERIFY(s.stars() > 0 && s.orbit1() > 0);
        // Full and auto without the still flag keep them running.
        s.setMotionSetting(int(MotionSetting::Auto));
        s.setMotionSetting(int(MotionSetting::Full));
        QVERIFY(allRunning(s));
        // Created after the switches between Auto and Full, so it counts only what follows: one
        // signal for going still and none when Full is set again.
        QSignalSpy reduced(&s, &HologramHeroState::motionReducedChanged);
        s.setMotionSetting(int(MotionSetting::Still));
        QVERIFY(s.motionReduced());
        QCOMPARE(reduced.size(), 1);
        QVERIFY(!anyRunning(s));
        QVERIFY(allZero(s));
        // Auto with the still flag, too, counts as still (nothing more happens).
        s.setMotionSetting(int(MotionSetting::Full));
        QTest::qWait(30);
        QVERIFY(!anyRunning(s));
        QCOMPARE(reduced.size(), 1);
    }

    // The setting stays at Auto throughout, so the flag alone has to stop clocks that already run.
    void autoStillFlagStopsARunningHero()
    {
        HologramHeroState s;
        s.setMotionSetting(int(MotionSetting::Auto));
        s.initialise();
        QVERIFY(allRunning(s));
        s.setAutoMotionStill(true);
        QVERIFY(s.motionReduced());
        QVERIFY(!anyRunning(s));
    }

    void satellitesLoad()
    {
        HologramHeroState s;
        s.initialise();
        // Settled means that the load has ended, well or badly; the failing case below waits for
        // it too. Only the list itself tells which it was.
        QTRY_VERIFY(s.satellitesSettled());
        QVERIFY(s.satellites());
        QCOMPARE(s.satellites()->count(), 4);
    }

    void missingSatelliteLeavesTheListEmpty()
    {
        // A folder with three of the four pictures.
        QTemporaryDir dir;
        const QStringList names = HologramHeroState::satelliteAssets();
        // Copies names 0 to 2, which leaves names[3] as the one the failure line must mention.
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFile::copy(QStringLiteral(":/assets/hero/") + names[i] + QStringLiteral(".png"),
                dir.filePath(names[i] + QStringLiteral(".png"))));
        HeroImageCache::instance().setAssetRoot(dir.path());
        g_messages.clear();
        // Installed before initialise(), so that a line logged early in the load is not missed,
        // and put back once the load has settled.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        HologramHeroState s;
        s.initialise();
        QTRY_VERIFY(s.satellitesSettled());
        qInstallMessageHandler(previous);
        // The load is all or nothing: three good pictures out of four still give no list.
        QVERIFY(!s.satellites());
        const QStringList lines = g_messages.filter(QStringLiteral("[HologramHero] satellite load failed: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("[HologramHero] satellite load failed: ")));
        QVERIFY(lines.first().contains(names[3]));
    }

    void disposedWhileDecoding()
    {
        // Held by pointer so that it can be destroyed at a chosen moment, right after the load has
        // been started.
        auto s = std::make_unique<HologramHeroState>();
        s->initialise();
        s.reset();
        // The decodes end after the state is gone; nothing is assigned.
        QTest::qWait(200);
        HeroImageCache::instance().waitForPreloads();
    }

    void satelliteAtFollowsTheLayout()
    {
        HologramHeroState s;
        // Four satellites asked for in two layers make 8 calls. Exactly 4 may answer "shown", as
        // each satellite is in front or behind, not both.
        int shown = 0;
        for (int k = 0; k < 4; ++k) {
            for (const bool front : { false, true }) {
                const QVariantMap r = s.satelliteAt(k, front, 900, 520, 0.1, 0.35, 0.6, 0.85, true);
                shown += r.value(QStringLiteral("shown")).toBool() ? 1 : 0;
            }
        }
        QCOMPARE(shown, 4);
        // Orbit 0 at phase 0: behind, at the right end of its ellipse.
        const QVariantMap back = s.satelliteAt(0, false, 900, 520, 0, 0, 0, 0, false);
        QVERIFY(back.value(QStringLiteral("shown")).toBool());
        // The centre is 900 / 2 = 450 and the ellipse reaches 175 to the right of it. The scale
        // below is the orbit's own 0.88 times 0.78 for the back layer.
        QCOMPARE(back.value(QStringLiteral("x")).toDouble(), 450.0 + 175.0);
        QCOMPARE(back.value(QStringLiteral("scale")).toDouble(), 0.88 * 0.78);
    }
};

// The application object comes first because QTRY_VERIFY and qWait work through its event loop.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    HeroStateTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hero_state.moc"
