#pragma once
// The start-up sequence: twelve steps in a fixed order, each finished before
// the next begins. A step that fails ends start-up; nothing after it runs.
// Every step can be replaced, so a test can watch the order and the stop.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

enum class StartupStep {
    Framework, // 1 the UI framework (the application object exists)
    LoadMpv, // 2 libmpv located and loaded
    MemoryMonitor, // 3
    WindowManager, // 4
    ScreenMargin, // 5 screenMarginPercent = 0
    DateFormatting, // 6 locale data for dates
    Orientation, // 7 landscape left and right
    ImmersiveMode, // 8
    StorageInit, // 9 StorageService::init
    DeviceIdentity, // 10 hardware id and device identity
    MotionSetting, // 11 the stored motion setting
    RootView, // 12
};
inline constexpr int kStartupStepCount = 12;

// "framework", "libmpv", ... "rootView".
QString startupStepName(StartupStep step);

// None when the step succeeded, else the reason.
using StepFailure = std::optional<QString>;
using StartupStepFn = std::function<QCoro::Task<StepFailure>()>;

// Wraps a synchronous step.
StartupStepFn syncStep(std::function<StepFailure()> fn);

struct StartupResult {
    std::optional<StartupStep> failedStep;
    QString error;
    bool ok() const { return !failedStep.has_value(); }
};

class Startup {
public:
    // Fills (or replaces) one slot. A slot left empty is skipped: its owner
    // has not arrived yet.
    void set(StartupStep step, StartupStepFn fn);
    bool has(StartupStep step) const;

    // Runs the filled slots in order, each awaited. A step that answers a
    // failure or throws ends the run there.
    QCoro::Task<StartupResult> run();

    // Names of the steps that were started, in order.
    QStringList ranSteps() const { return m_ran; }

    // Called as each step starts.
    std::function<void(StartupStep)> onStepStarted;

private:
    std::array<StartupStepFn, kStartupStepCount> m_steps;
    QStringList m_ran;
};

// The platform steps. Each is a small function so main can fill the slots and
// a test can fill them with the real thing or a stand-in.
StepFailure frameworkStep(); // C numeric locale, Controls style
StepFailure loadMpvStep(); // fails with the names tried and the loader's error
StepFailure memoryMonitorStep();
StepFailure windowManagerStep();
StepFailure screenMarginStep();
StepFailure dateFormattingStep();
StepFailure orientationStep();
StepFailure immersiveModeStep();

} // namespace vexo
