#pragma once
// The engine's property profiles (fast start, live or on-demand stream
// settings, picture quality), the property writer with its failure log, the
// frame-rate read, the subtitle-delay writer, the adaptive-bitrate choice and
// the short playback diagnostics.
//
// "[PLAYER_CONFIG] " lines go to standard output in every build; "[LAB] "
// lines go to the debug log.

#include "player/player_engine.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

using PropertyList = QList<QPair<QString, QString>>;

struct PlayerProfileSets {
    PropertyList fastStart;
    PropertyList stream;
    PropertyList picture;
};

// The three ordered sets for a live or an on-demand visit.
PlayerProfileSets playerProfileSets(bool isLive);

// Writes the three sets in order: every write is sent before the first
// acknowledgement is awaited, and a refused write is logged and skipped.
// Never fails.
QCoro::Task<> applyPlayerProfile(QPointer<PlayerEngine> engine, bool isLive);

// Writes one property and waits; a refusal is logged and swallowed.
QCoro::Task<> setMpvProperty(QPointer<PlayerEngine> engine, QString name, QString value);

// "sub-delay" with exactly two decimals.
QCoro::Task<> setSubDelay(QPointer<PlayerEngine> engine, double seconds);
QString subDelayText(double seconds);

// The video's frame rate ("container-fps", else "estimated-vf-fps"), taken
// only within (5, 130) and snapped; none otherwise.
QCoro::Task<std::optional<double>> readVideoFps(QPointer<PlayerEngine> engine);

// "hls-bitrate" = "max", without waiting; errors are ignored.
void setHlsBitrateMax(PlayerEngine* engine);

struct DiagnosticsHooks {
    // False once the page has closed.
    std::function<bool()> stillShown;
    // "<width>x<height> <pixel format>" of the current video.
    std::function<QString()> videoSummary;
    std::function<void(const QString&)> setStage;
    std::chrono::milliseconds interval { 2000 };
    int passes = 6;
};

// Six decoder and video-output reports, one interval apart.
QCoro::Task<> reportPlaybackDiagnostics(QPointer<PlayerEngine> engine, DiagnosticsHooks hooks);

} // namespace vexo
