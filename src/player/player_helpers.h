#pragma once
// Small pure helpers of the player screen.

#include "core/models/content_item.h"
#include "player/engine_types.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace vexo {

// "--:--" below 1 ms; MM:SS below one hour, else HH:MM:SS.
QString formatClock(std::chrono::microseconds duration);

// "0.0s" for 0; otherwise the signed delay with two decimals less one
// trailing "0" and "s" (0.25 -> "+0.25s", -1 -> "-1.0s").
QString formatSubtitleDelay(double seconds);

// The first common frame rate within 1 % of fps, in list order (not the
// nearest one); otherwise fps rounded to 3 decimals.
double snapFrameRate(double fps);

// -1 when count < 1; otherwise (delta when current < 0, else current + delta)
// kept within 0..count - 1.
int stepFocusIndex(int current, int delta, int count);

bool isLiveItem(const ContentItem& item);

// Per-item key of the subtitle data: series id + "::" + episode id for
// series and episodes that carry a "series_id", else the item id.
QString subtitleItemKey(const ContentItem& item);

// The text of an extra-data field (strings as they stand, numbers as their
// decimal text); empty when missing or null.
QString extraText(const ContentItem& item, const char* key);

struct CachedSubtitle {
    QString language;
    QString variantKey;
    QString title;
    QString file;
};

// The first entry with both language and variant key, else the first with
// the language, else none.
std::optional<CachedSubtitle> findCachedSubtitle(
    const QList<CachedSubtitle>& entries, const QString& language, const QString& variantKey);

// The id of the video track to select: among the real tracks (not "auto" or
// "no"), sorted by area and then bitrate, the last one; none with fewer than
// two real tracks.
std::optional<QString> chooseVideoTrack(const QList<EngineTrack>& videoTracks);

// The fixed HTTP header fields of every stream request.
HttpHeaderList streamHttpHeaders();

} // namespace vexo
