/*
 * Checks the start-up sequence at two levels: with recording lambdas, which show order, awaiting,
 * skipping and stopping, and with the platform step functions, which load libmpv into the test
 * process. A test fills a Startup slot by slot, drives run() to its end with QCoro::waitFor and
 * compares the result, ranSteps() and a local log. The two platform tests share process-wide state
 * (an environment variable, the loaded library, ShellState), so their declaration order counts: Qt
 * Test runs the slots in that order.
 */
#include "core/shell/shell_state.h"
#include "core/shell/startup.h"
#include "platform/mpv_api.h"

#include <QtTest>
#include <clocale>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace vexo;
using namespace std::chrono_literals;

namespace {
QStringList allStepNames()
{
    QStringList names;
    for (int i = 0; i < kStartupStepCount; ++i)
        names << startupStepName(StartupStep(i));
    return names;
}

// Fills every slot from 9 on with a stand-in that only records itself.
void fillLaterSteps(Startup& s, QStringList& log)
{
    for (auto step : { StartupStep::StorageInit, StartupStep::DeviceIdentity, StartupStep::MotionSetting,
             StartupStep::RootView }) {
        // The step is copied because the loop variable is gone when the lambda runs; the log is
        // held by reference and must outlive run().
        s.set(step, syncStep([&log, step]() -> StepFailure {
            log << startupStepName(step);
            return std::nullopt;
        }));
    }
}

// The real platform steps, as main fills them.
void fillPlatformSteps(Startup& s)
{
    s.set(StartupStep::Framework, syncStep(frameworkStep));
    s.set(StartupStep::LoadMpv, syncStep(loadMpvStep));
    s.set(StartupStep::MemoryMonitor, syncStep(memoryMonitorStep));
    s.set(StartupStep::WindowManager, syncStep(windowManagerStep));
    s.set(StartupStep::ScreenMargin, syncStep(screenMarginStep));
    s.set(StartupStep::DateFormatting, syncStep(dateFormattingStep));
    s.set(StartupStep::Orientation, syncStep(orientationStep));
    s.set(StartupStep::ImmersiveMode, syncStep(immersiveModeStep));
}
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrderEachAwaited()
    {
        Startup s;
        QStringList log;
        // Set only after the 20 ms sleep below. If run() went on without awaiting that step, the
        // window manager step would still see false and answer a failure.
        bool slowDone = false;
        // Filled out of order; they run in step order.
        for (int i = kStartupStepCount - 1; i >= 0; --i) {
            const auto step = StartupStep(i);
            if (step == StartupStep::MemoryMonitor) {
                s.set(step, [&log, &slowDone]() -> QCoro::Task<StepFailure> {
                    log << QStringLiteral("memoryMonitor");
                    co_await QCoro::sleepFor(20ms);
                    slowDone = true;
                    co_return std::nullopt;
                });
            } else {
                s.set(step, syncStep([&log, &slowDone, step]() -> StepFailure {
                    if (step == StartupStep::WindowManager && !slowDone)
                        return QStringLiteral("started before the previous step finished");
                    log << startupStepName(step);
                    return std::nullopt;
                }));
            }
        }
        const StartupResult r = QCoro::waitFor(s.run());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(log, allStepNames());
        // The log holds what the steps wrote themselves, ranSteps() what the runner recorded; both
        // must give the same order.
        QCOMPARE(s.ranSteps(), allStepNames());
    }

    void emptySlotsAreSkipped()
    {
        Startup s;
        QStringList log;
        fillLaterSteps(s, log);
        QVERIFY(!s.has(StartupStep::LoadMpv));
        const StartupResult r = QCoro::waitFor(s.run());
        QVERIFY(r.ok());
        // Skipped slots leave no name behind, so the four filled ones are the whole list.
        QCOMPARE(s.ranSteps(), (QStringList { "storage", "deviceIdentity", "motionSetting", "rootView" }));
    }

    void failureOrThrowStopsTheRun_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("answers a failure") << false;
        QTest::newRow("throws") << true;
    }
    void failureOrThrowStopsTheRun()
    {
        QFETCH(bool, throws);
        Startup s;
        QStringList log;
        fillLaterSteps(s, log);
        // Replaces the recording step that fillLaterSteps put in this slot. The new one writes
        // nothing to the log, so an empty log shows that the three later steps did not run either.
        s.set(StartupStep::StorageInit, syncStep([throws]() -> StepFailure {
            if (throws)
                throw std::runtime_error("preferences unreadable");
            return QStringLiteral("preferences unreadable");
        }));
        const StartupResult r = QCoro::waitFor(s.run());
        QVERIFY(!r.ok());
        QCOMPARE(r.failedStep, StartupStep::StorageInit);
        QCOMPARE(r.error, QStringLiteral("preferences unreadable"));
        QVERIFY(log.isEmpty());
        // The step that failed still counts as run.
        QCOMPARE(s.ranSteps(), QStringList { "storage" });
    }

    // Runs before the success case: a loaded libmpv stays loaded.
    void missingLibmpvStopsAfterStepTwo()
    {
        qputenv("LIBMPV_LIBRARY_PATH", "/nonexistent/libmpv.so");
        Startup s;
        QStringList log;
        fillPlatformSteps(s);
        fillLaterSteps(s, log);
        const StartupResult r = QCoro::waitFor(s.run());
        // Unset before the first check: a failing QVERIFY returns at once and would leave the bad
        // path in place for the next test.
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY(!r.ok());
        QCOMPARE(r.failedStep, StartupStep::LoadMpv);
        QVERIFY2(r.error.contains(QStringLiteral("/nonexistent/libmpv.so")), qPrintable(r.error));
        QCOMPARE(s.ranSteps(), (QStringList { "framework", "libmpv" }));
        QVERIFY(log.isEmpty());
        QVERIFY(mpvApi() == nullptr);
    }

    void platformStepsSucceed()
    {
        // A margin other than zero, so that the 0.0 checked below shows that the run reset it.
        ShellState::instance()->setScreenMarginPercent(3.0);
        Startup s;
        QStringList log;
        fillPlatformSteps(s);
        fillLaterSteps(s, log);
        const StartupResult r = QCoro::waitFor(s.run());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.ranSteps(), allStepNames());
        QVERIFY(mpvApi() != nullptr);
        QCOMPARE(ShellState::instance()->screenMarginPercent(), 0.0);
        // Numbers for libmpv are written with a point.
        QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray("."));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
