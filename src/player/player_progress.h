#pragma once
// The pure parts of watch progress and resuming: which store an item's
// progress goes to and under which key, when to ask and when to seek, the
// return point, and the dialog's time text.

#include "core/models/content_item.h"

#include <QString>
#include <optional>

namespace vexo {

// "movie" for films, "series" for series and episodes, none otherwise (live
// channels keep no progress).
std::optional<QString> progressKind(const ContentItem& item);
// Series id + "::" + episode id (or the item id) for series kinds that carry
// a "series_id"; the item id otherwise.
QString progressEntryKey(const ContentItem& item);

// The resume question is asked for a stored position P of a duration D when
// D >= 1, P >= 30 and P < 0.95 D.
bool shouldAskResume(qint64 positionSeconds, qint64 durationSeconds);
// The resume seek is made when P > 29, P < 0.95 D and P < D - 10.
bool shouldSeekToResume(qint64 positionSeconds, qint64 durationSeconds);

// The item to go back to when a resume question is dismissed.
struct ReturnPoint {
    int index = 0;
    qint64 position = 0; // whole seconds
    bool operator==(const ReturnPoint&) const = default;
};

// During the resume phase the old point stays; otherwise the index with the
// position, or the resume position when the position is below 1 s.
std::optional<ReturnPoint> makeReturnPoint(bool resumePhase, const std::optional<ReturnPoint>& old, int index,
    qint64 positionSeconds, qint64 resumePositionSeconds);

// MM:SS below one hour, else HH:MM:SS; negative values count as 0.
QString formatResumeTime(qint64 seconds);

} // namespace vexo
