#pragma once
// The player host of the desktop application: the window manager for full
// screen, the memory monitor for stages, the system UI requests, the shell's
// video mode and the stored subtitle style. Tests may redirect the video mode
// and the style through the callbacks.
//
// The host "release memory" channel does not exist on the desktop: the
// request answers false. The application's image cache is cleared through an
// optional callback (none by default).

#include "player/player_host.h"

#include <functional>

namespace vexo {

class DesktopPlayerHost : public PlayerHost {
public:
    std::function<void(bool)> videoModeSink;
    std::function<void()> imageCacheClearer;
    std::function<PlayerSubtitleStyle()> subtitleStyleSource;

    void setVideoModeActive(bool active) override;
    void setFullScreen(bool on) override;
    void setMemoryStage(const QString& label) override;
    bool releaseMemory() override { return false; }
    void clearImageCache() override;
    void afterNextFrame(std::function<void()> fn) override;
    void setPreferredLandscapeOrientations() override;
    void enterImmersiveMode() override;
    PlayerSubtitleStyle storedSubtitleStyle() override;
};

} // namespace vexo
