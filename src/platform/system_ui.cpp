#include "platform/system_ui.h"

#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <cstdio>

namespace vexo {
namespace {
bool g_keepAwake = false;

// The platform layer sits below core/base and its debug log, so it writes
// its few lines itself, under the same rule: not in release builds.
void platformLog(const char* line)
{
#ifndef VEXO_RELEASE_BUILD
    std::fprintf(stderr, "%s\n", line);
#else
    (void)line;
#endif
}
} // namespace

void setPreferredLandscapeOrientations()
{
    platformLog("[PLATFORM] preferred orientations: landscape (no effect on the desktop)");
}

void enterImmersiveMode()
{
    platformLog("[PLATFORM] immersive mode requested (no effect on the desktop)");
}

void KeepAwake::setActive(bool active)
{
    if (g_keepAwake == active)
        return;
    g_keepAwake = active;
#ifdef Q_OS_WIN
    SetThreadExecutionState(
        active ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
#endif
}

bool KeepAwake::isActive()
{
    return g_keepAwake;
}

} // namespace vexo
