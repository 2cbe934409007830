#pragma once
// Pure helpers of the subtitle and audio sheets and of the on-video
// subtitles: track labels, the sheet's own Up/Down rows, the renderer's
// layout and the timing section's texts.
#include "player/engine_types.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace vexo::subs {

// Neither of the pseudo-tracks "no" and "auto".
bool isRealTrack(const EngineTrack& track);
// The real tracks of a list, in engine order. External subtitle tracks (the
// player's own text) are not tracks of the stream and are left out.
QList<EngineTrack> realTracks(const QList<EngineTrack>& tracks);

// Subtitle tracks: the language trimmed and upper-cased, else the title
// trimmed, else "Track " and the id.
QString embeddedTrackTitle(const EngineTrack& track);
// "not stated" (translated) for und, undefined, unknown, zxx and mul in any
// case; otherwise the code upper-cased.
QString trackLanguageLabel(const QString& code);
// Audio tracks: language label " — " title, or either alone, else "Track <id>".
QString audioTrackTitle(const EngineTrack& track);

// The flag image URL of a language code; empty when it has none.
QString languageFlagUrl(const QString& code);

// ---- the sheet's own Up/Down rows ------------------------------------------------
enum class SubSheetRow { reset, timingChips, syncNow, rateMark, textSize, colour, darkBox };
// "SubSheetRow.reset" and so on.
QString subSheetRowName(SubSheetRow row);
// The next (down) or previous row of the row's stack; none past its ends.
// Stacks: [reset, timingChips], [syncNow, rateMark], [textSize, colour, darkBox].
std::optional<SubSheetRow> neighbourSheetRow(SubSheetRow row, bool down);
// The row of a focus node's label; none for any other node.
std::optional<SubSheetRow> sheetRowOfLabel(const QString& label);
// The label of the node that stands for the row; the colour row is the
// chip of the selected colour (held to 0..5).
QString sheetRowFocusLabel(SubSheetRow row, int colourIndex);

// ---- style -----------------------------------------------------------------------
inline constexpr double kSubtitleSizeStep = 2.0;
// The outline's four offsets (blur 0) and the soft shadow (80 %, blur 6).
inline constexpr double kOutlineOffset = 1.5;
inline constexpr double kSoftShadowBlur = 6.0;

// ---- the on-video renderer -------------------------------------------------------
inline constexpr double kReferenceArea = 1920.0 * 1080.0;
inline constexpr double kOverlayInset = 16.0;
inline constexpr double kOverlayBaseBottom = 28.0;
inline constexpr double kLiftStep = 0.05;
// Each text trimmed, empty ones dropped, the rest joined by line feeds.
QString joinSubtitleTexts(const QStringList& texts);
// sqrt(min(1, max(0, w*h / 2,073,600))).
double subtitleTextScale(double width, double height);
// Distance of the box's bottom edge above the layer's bottom.
double subtitleBoxBottom(int lift, double height);

// ---- timing section --------------------------------------------------------------
// Shortest round-trip form with at least one decimal: 25 -> "25.0", 23.976 -> "23.976".
QString formatShortestDecimal(double value);
// The frame-rate label of a speed ("25 → 23.976") when it has one, else "×"
// and four decimals.
QString subtitleRateText(double speed);
// "01:38:00 / 01:50:00  (89%)": both durations truncated to whole seconds;
// none when the duration is under one second.
std::optional<QString> subtitleSpanText(std::chrono::microseconds span, std::chrono::microseconds duration);
// The release's frame rate, or "not stated" for a name without one, or "—".
QString releaseRateText(const std::optional<QString>& releaseName);
// The rate text, "  ·  " and the delay text while a correction is applied,
// else "none" (translated).
QString appliedCorrectionText(double speed, double delay);

} // namespace vexo::subs
