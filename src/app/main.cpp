// The program's entry point: the start-up steps in their fixed order, then
// the event loop.
#include "app/app_wiring.h"
#include "core/base/log.h"
#include "core/base/prefault.h"
#include "core/shell/root_view.h"
#include "core/shell/startup.h"
#include "core/shell/storage_steps.h"
#include "core/storage/storage_service.h"
#include "platform/hardware_id_source.h"
#include "player/mpv_video_item.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <qcoro/qcorotask.h>

int main(int argc, char* argv[])
{
    // Before any thread or big allocation exists.
    vexo::configureAllocator();
    // Step 1 needs the application object before anything else.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("VEXO Player Pro"));
    QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
    // libmpv renders through OpenGL: chosen before the first window exists.
    vexo::usePlayerGraphicsApi();

    using vexo::StartupStep;
    using vexo::syncStep;
    vexo::Startup startup;
    startup.onStepStarted = [](StartupStep step) {
        vexo::debugLog(QStringLiteral("[STARTUP] step ") + vexo::startupStepName(step));
    };

    startup.set(StartupStep::Framework, syncStep(vexo::frameworkStep));
    startup.set(StartupStep::LoadMpv, syncStep(vexo::loadMpvStep));
    startup.set(StartupStep::MemoryMonitor, syncStep(vexo::memoryMonitorStep));
    startup.set(StartupStep::WindowManager, syncStep(vexo::windowManagerStep));
    startup.set(StartupStep::ScreenMargin, syncStep(vexo::screenMarginStep));
    startup.set(StartupStep::DateFormatting, syncStep(vexo::dateFormattingStep));
    startup.set(StartupStep::Orientation, syncStep(vexo::orientationStep));
    startup.set(StartupStep::ImmersiveMode, syncStep(vexo::immersiveModeStep));

    vexo::StorageService& storage = vexo::StorageService::instance();
    const std::unique_ptr<vexo::HardwareIdSource> hardwareIds = vexo::makeSystemHardwareIdSource();
    startup.set(StartupStep::StorageInit, syncStep([&storage] { return vexo::storageInitStep(storage); }));
    startup.set(StartupStep::DeviceIdentity,
        syncStep([&storage, &hardwareIds] { return vexo::deviceIdentityStep(storage, *hardwareIds); }));
    startup.set(
        StartupStep::MotionSetting, syncStep([&storage] { return vexo::motionSettingStep(storage); }));

    vexo::RootView rootView;
    vexo::wireApplication();
    startup.set(StartupStep::RootView, syncStep([&rootView] {
        // AppLanguage is made here, after the store is up: its first value
        // is the stored choice.
        rootView.followLanguage();
        return rootView.start();
    }));

    const vexo::StartupResult result = QCoro::waitFor(startup.run());
    if (!result.ok()) {
        const QByteArray step = vexo::startupStepName(*result.failedStep).toUtf8();
        const QByteArray why = result.error.toLocal8Bit();
        std::fprintf(
            stderr, "vexo: start-up stopped at step \"%s\": %s\n", step.constData(), why.constData());
        return 1;
    }
    return app.exec();
}
