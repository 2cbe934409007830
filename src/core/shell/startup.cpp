/*
 * Runs the start-up slots one after another and supplies the small platform steps that can fill
 * them. run() walks the slots by enum value, skips empty ones, awaits each step and turns a
 * returned reason or a thrown exception into a StartupResult that ends the walk. The Startup
 * object has to outlive the task, since the coroutine keeps using its slots and name list.
 */
#include "core/shell/startup.h"

#include "core/base/long_date.h"
#include "core/base/memory_monitor.h"
#include "core/shell/shell_state.h"
#include "platform/mpv_loader.h"
#include "platform/system_ui.h"
#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <clocale>
#include <exception>

namespace vexo {
namespace {
// fn is taken by value so the coroutine's own frame holds it, whatever becomes of the caller's
// copy.
QCoro::Task<StepFailure> runSync(std::function<StepFailure()> fn)
{
    co_return fn();
}
} // namespace

QString startupStepName(StartupStep step)
{
    // Indexed by the enum's value, so the order must match StartupStep: LoadMpv is 1 and gives
    // "libmpv".
    static const char* const names[kStartupStepCount]
        = { "framework", "libmpv", "memoryMonitor", "windowManager", "screenMargin", "dateFormatting",
              "orientation", "immersiveMode", "storage", "deviceIdentity", "motionSetting", "rootView" };
    return QString::fromLatin1(names[int(step)]);
}

StartupStepFn syncStep(std::function<StepFailure()> fn)
{
    return [fn = std::move(fn)]() { return runSync(fn); };
}

void Startup::set(StartupStep step, StartupStepFn fn)
{
    m_steps[std::size_t(step)] = std::move(fn);
}

bool Startup::has(StartupStep step) const
{
    return bool(m_steps[std::size_t(step)]);
}

QCoro::Task<StartupResult> Startup::run()
{
    for (int i = 0; i < kStartupStepCount; ++i) {
        const auto step = StartupStep(i);
        const StartupStepFn& fn = m_steps[std::size_t(i)];
        if (!fn)
            continue;
        // Noted before the step runs, so a step that fails is the last name in ranSteps().
        m_ran << startupStepName(step);
        if (onStepStarted)
            onStepStarted(step);
        StepFailure failure;
        try {
            failure = co_await fn();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (failure)
            co_return StartupResult { step, *failure };
    }
    co_return StartupResult {};
}

StepFailure frameworkStep()
{
    if (!QGuiApplication::instance())
        return QStringLiteral("no application object");
    // Numbers handed to libmpv are formatted in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    // Qt Quick Controls takes a style only before QML that imports it is loaded, so this must stay
    // ahead of that.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return std::nullopt;
}

StepFailure loadMpvStep()
{
    const MpvLoadResult r = loadMpvLibrary();
    if (!r.api)
        return r.error;
    return std::nullopt;
}

StepFailure memoryMonitorStep()
{
    MemoryMonitor::createInstance();
    return std::nullopt;
}

StepFailure windowManagerStep()
{
    WindowManager::instance().initialize();
    return std::nullopt;
}

StepFailure screenMarginStep()
{
    ShellState::instance()->setScreenMarginPercent(0.0);
    return std::nullopt;
}

StepFailure dateFormattingStep()
{
    return initDateFormatting();
}

StepFailure orientationStep()
{
    setPreferredLandscapeOrientations();
    return std::nullopt;
}

StepFailure immersiveModeStep()
{
    enterImmersiveMode();
    return std::nullopt;
}

} // namespace vexo
