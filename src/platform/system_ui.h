#pragma once
// System UI requests that only matter on TV and phone platforms. On the
// desktop they do nothing beyond a debug line; the callers keep making them.
namespace vexo {

// Landscape left and right.
void setPreferredLandscapeOrientations();
// System bars hidden, shown again only briefly on a user gesture.
void enterImmersiveMode();

// Keeps the display from blanking while video plays.
class KeepAwake {
public:
    static void setActive(bool active);
    static bool isActive();
};

} // namespace vexo
