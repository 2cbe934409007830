#pragma once
// Pure timing functions over SRT text and timing values: retiming with a
// speed and a delay, the span check against the video's duration, frame-rate
// correction (release-name rates, fps ratios, snapping, drift estimate,
// labels), the cue search behind "sync now" and the two-point fit. None of
// them keeps state or fails; "none" is std::nullopt.
//
// Durations are microseconds (the player's unit); subtitle times inside are
// whole milliseconds, the fraction digits right-padded to three.
#include "player/player_helpers.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace vexo::subs {

using Micros = std::chrono::microseconds;

// formatClock, snapFrameRate and formatSubtitleDelay are the player's own.
using vexo::formatClock;
using vexo::formatSubtitleDelay;
using vexo::snapFrameRate;

struct SubtitleSync {
    double speed = 1.0; // every subtitle time is multiplied by it
    double delay = 0.0; // seconds, added after the multiplication
    bool operator==(const SubtitleSync&) const = default;
    // SubtitleSync(speed: 1.042709, delay: -2.5)
    QString describe() const;
};

// The standard frame rates and the frame-rate factors, in table order.
inline constexpr double kStandardFrameRates[] = { 23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60 };
inline constexpr double kFrameRateFactors[] = { 1.0427093760427095, 0.95904, 1.0416666666666667, 0.96 };

// x written with exactly `decimals` digits (halves away from zero) and read back.
double roundTo(double x, int decimals);

QString retimeSrt(const QString& text, const SubtitleSync& sync);
std::optional<Micros> lastCueTime(const QString& text);
std::optional<double> timingMismatch(const QString& text, Micros videoDuration);
bool timingFits(const QString& text, Micros videoDuration);
std::optional<double> estimateDriftRate(
    const QString& text, Micros videoDuration, std::optional<double> videoFps);
bool driftFactorAllowed(std::optional<double> videoFps, double factor);
std::optional<double> rateFromReleaseName(const std::optional<QString>& name);
std::optional<double> rateFromFps(std::optional<double> subtitleFps, std::optional<double> videoFps);
// "25 → 23.976" for a speed that converts between two standard rates.
std::optional<QString> frameRateLabel(double rate);
QList<Micros> cueStarts(const QString& text);
std::optional<Micros> nearestCue(const QList<Micros>& starts, Micros target);
std::optional<Micros> nearestCueStart(const QString& text, Micros position, const SubtitleSync& sync);
std::optional<double> syncNowDelay(const QString& text, Micros position, const SubtitleSync& sync);
std::optional<SubtitleSync> fitTwoPointSync(Micros video1, Micros video2, Micros sub1, Micros sub2);
double snapSyncRate(double rate);

} // namespace vexo::subs
