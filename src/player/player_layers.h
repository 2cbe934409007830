#pragma once
// The pure parts of the player screen's layers: the resolution label, the
// picture modes and the back chain's decision.

#include <QString>
#include <array>

namespace vexo {

// "4K / 2160p", "QHD / 1440p", "FHD / 1080p", "HD / 720p", "SD / 480p" from
// those heights up; "<h>p" below 480; "Auto" for 0 and below.
QString qualityLabel(int videoHeight);

// How the picture fills the screen: whole picture with bars, cropped to
// fill, or stretched.
enum class FitMode { Contain, Cover, Fill };
QString fitModeName(FitMode mode); // "contain", "cover", "fill"

struct PictureMode {
    FitMode fit;
    double scale;
    const char* nameKey; // translation key of its name
};

// The six picture modes in cycling order, starting at "Original size".
const std::array<PictureMode, 6>& pictureModes();

// One step of the back chain: the first of these that applies.
enum class BackStep {
    ClosePositionAdjust, // subtitle position adjusting is on
    AnswerSyncPromptLater, // the sync prompt shows
    CloseChannelPanel,
    Leave, // an error shows, or focus is not inside the controls
    HideControls,
};
BackStep decideBackStep(bool positionAdjust, bool syncPromptShown, bool channelPanelOpen, bool errorShown,
    bool focusInsideControls);

} // namespace vexo
