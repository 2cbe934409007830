/*
 * Decides, from plain values alone, where an item's progress is stored, when a stored position is
 * offered or sought to, and how it is written out. Positions and durations are whole seconds.
 */
#include "player/player_progress.h"

#include "player/player_helpers.h"

namespace vexo {

std::optional<QString> progressKind(const ContentItem& item)
{
    if (item.type == QLatin1String("movie"))
        return QStringLiteral("movie");
    if (item.type == QLatin1String("series") || item.type == QLatin1String("episode")
        || item.type == QLatin1String("series_episode"))
        return QStringLiteral("series");
    return std::nullopt;
}

QString progressEntryKey(const ContentItem& item)
{
    if (item.type == QLatin1String("series_episode") || item.type == QLatin1String("series")
        || item.type == QLatin1String("episode")) {
        const QString seriesId = extraText(item, "series_id");
        if (!seriesId.isEmpty()) {
            // With series id "12", no episode id and item id "345" the key is "12::345".
            QString episodeId = extraText(item, "episode_id");
            if (episodeId.isEmpty())
                episodeId = item.id;
            return seriesId + QStringLiteral("::") + episodeId;
        }
    }
    return item.id;
}

bool shouldAskResume(qint64 p, qint64 d)
{
    // At a duration of 100 a position of 94 still asks and 95 does not. An unknown duration of 0
    // never asks.
    return d >= 1 && p >= 30 && double(p) < 0.95 * double(d);
}

bool shouldSeekToResume(qint64 p, qint64 d)
{
    // Below 200 s the last test is the stricter one: at a duration of 100, position 90 is refused
    // although it is under 95. Above that the 95 % limit decides.
    return p > 29 && double(p) < 0.95 * double(d) && p < d - 10;
}

std::optional<ReturnPoint> makeReturnPoint(bool resumePhase, const std::optional<ReturnPoint>& old, int index,
    qint64 position, qint64 resumePosition)
{
    if (resumePhase)
        return old;
    // Position 0 with a resume position of 120 stores 120.
    return ReturnPoint { index, position < 1 ? resumePosition : position };
}

QString formatResumeTime(qint64 s)
{
    if (s < 0)
        s = 0;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const qint64 h = s / 3600;
    const qint64 m = (s / 60) % 60;
    const qint64 sec = s % 60;
    if (h == 0)
        return two(m) + QLatin1Char(':') + two(sec);
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
}

} // namespace vexo
