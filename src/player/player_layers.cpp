/*
 * Turns a picture height, a fit mode and the page's flags into a label, a name and the next back
 * action. The decisions depend on the order of their tests, and the only stored data is one
 * constant table.
 */
#include "player/player_layers.h"

namespace vexo {

QString qualityLabel(int h)
{
    // Tested from the highest threshold down, so an in-between height takes the label below it:
    // 1600 gives "QHD / 1440p".
    if (h >= 2160)
        return QStringLiteral("4K / 2160p");
    if (h >= 1440)
        return QStringLiteral("QHD / 1440p");
    if (h >= 1080)
        return QStringLiteral("FHD / 1080p");
    if (h >= 720)
        return QStringLiteral("HD / 720p");
    if (h >= 480)
        return QStringLiteral("SD / 480p");
    if (h <= 0)
        return QStringLiteral("Auto");
    return QString::number(h) + QLatin1Char('p');
}

QString fitModeName(FitMode mode)
{
    switch (mode) {
    case FitMode::Cover:
        return QStringLiteral("cover");
    case FitMode::Fill:
        return QStringLiteral("fill");
    case FitMode::Contain:
        break;
    }
    return QStringLiteral("contain");
}

const std::array<PictureMode, 6>& pictureModes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<PictureMode, 6> modes = { {
        { FitMode::Contain, 1.0, "player.picOriginal" },
        { FitMode::Contain, 1.1, "player.picZoom110" },
        { FitMode::Contain, 1.25, "player.picZoom125" },
        { FitMode::Cover, 1.0, "player.picFillCrop" },
        { FitMode::Fill, 1.0, "player.picStretch" },
        { FitMode::Contain, 0.9, "player.picZoom90" },
    } };
    return modes;
}

BackStep decideBackStep(bool positionAdjust, bool syncPromptShown, bool channelPanelOpen, bool errorShown,
    bool focusInsideControls)
{
    // One press undoes one thing: with position adjusting on and an error showing, the first press
    // only ends the adjusting.
    if (positionAdjust)
        return BackStep::ClosePositionAdjust;
    if (syncPromptShown)
        return BackStep::AnswerSyncPromptLater;
    if (channelPanelOpen)
        return BackStep::CloseChannelPanel;
    if (errorShown || !focusInsideControls)
        return BackStep::Leave;
    return BackStep::HideControls;
}

} // namespace vexo
