/*
 * Routes the player's requests to the application's singletons: shell, window manager, memory
 * monitor and storage. A callback that is set replaces the shell for the video mode and the store
 * for the subtitle style, while the image cache callback runs in addition to the window's own
 * release.
 */
#include "player/desktop_player_host.h"

#include "core/base/memory_monitor.h"
#include "core/shell/shell_state.h"
#include "core/storage/storage_service.h"
#include "platform/system_ui.h"
#include "platform/window_manager.h"

#include <QQuickWindow>

namespace vexo {

void DesktopPlayerHost::setVideoModeActive(bool active)
{
    if (videoModeSink)
        videoModeSink(active);
    else
        ShellState::instance()->setVideoModeActive(active);
}

void DesktopPlayerHost::setFullScreen(bool on)
{
    WindowManager::instance().setFullScreen(on);
}

void DesktopPlayerHost::setMemoryStage(const QString& label)
{
    MemoryMonitor::instance().setStage(label);
}

void DesktopPlayerHost::clearImageCache()
{
    if (imageCacheClearer)
        imageCacheClearer();
    // Asks the scene graph to drop cached graphics resources it can rebuild later.
    if (QQuickWindow* window = WindowManager::instance().window())
        window->releaseResources();
}

void DesktopPlayerHost::afterNextFrame(std::function<void()> fn)
{
    QQuickWindow* window = WindowManager::instance().window();
    if (!window) {
        // No frame will come without a window, so the base class decides when fn runs.
        PlayerHost::afterNextFrame(std::move(fn));
        return;
    }
    // afterFrameEnd comes from the render thread; several may be queued
    // before the first one runs.
    auto once = std::make_shared<QMetaObject::Connection>();
    // Disconnecting does not recall deliveries already queued. With two frames queued, the first
    // sets the flag and runs fn, and the second finds it set and returns.
    auto fired = std::make_shared<bool>(false);
    *once = QObject::connect(
        window, &QQuickWindow::afterFrameEnd, window,
        [once, fired, fn]() {
            QObject::disconnect(*once);
            if (std::exchange(*fired, true))
                return;
            fn();
        },
        Qt::QueuedConnection);
    // Requests a frame, since an idle scene may render none and fn would keep waiting.
    window->update();
}

void DesktopPlayerHost::setPreferredLandscapeOrientations()
{
    vexo::setPreferredLandscapeOrientations();
}

void DesktopPlayerHost::enterImmersiveMode()
{
    vexo::enterImmersiveMode();
}

PlayerSubtitleStyle DesktopPlayerHost::storedSubtitleStyle()
{
    if (subtitleStyleSource)
        return subtitleStyleSource();
    // Before the store is initialised its getters answer the defaults.
    const StorageService& storage = StorageService::instance();
    PlayerSubtitleStyle style;
    style.size = storage.subtitleSize();
    style.colorIndex = storage.subtitleColorIndex();
    style.darkBox = storage.subtitleDarkBox();
    style.lift = storage.subtitleLift();
    return style;
}

} // namespace vexo
