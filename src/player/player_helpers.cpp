/*
 * Stateless conversions and choices for the player: durations, delays and frame rates become
 * display text or a snapped value, and items, cached subtitles and tracks are reduced to one key
 * or one pick. The functions work on their arguments alone, so they can be called in any order.
 * extraText is the common reader of an item's optional JSON data, and subtitleItemKey builds on
 * it.
 */
#include "player/player_helpers.h"

#include <algorithm>
#include <cmath>

namespace vexo {

QString formatClock(std::chrono::microseconds duration)
{
    // Negative durations end here too, so the divisions below only see values from zero up. From 1
    // ms to 999 ms the seconds truncate to 0 and the text is "00:00".
    if (duration < std::chrono::milliseconds(1))
        return QStringLiteral("--:--");
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    // rightJustified pads but does not cut, so 100 hours keep their three digits.
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (h > 0)
        return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
    return two(m) + QLatin1Char(':') + two(s);
}

QString formatSubtitleDelay(double seconds)
{
    if (seconds == 0.0)
        return QStringLiteral("0.0s");
    QString text = QString::number(seconds, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (seconds > 0)
        text.prepend(QLatin1Char('+'));
    return text + QLatin1Char('s');
}

double snapFrameRate(double fps)
{
    // The order decides between neighbours closer than 1 %: 24 is 0.1 % away from 23.976, so it
    // returns 23.976. A rate of 24.5 is about 2 % from its neighbours and stays 24.5.
    static constexpr double kRates[] = { 23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60 };
    for (double v : kRates) {
        if (std::abs(fps - v) / v <= 0.01)
            return v;
    }
    return std::round(fps * 1000.0) / 1000.0;
}

int stepFocusIndex(int current, int delta, int count)
{
    // This must come before the clamp, whose upper bound would otherwise be below 0, which
    // std::clamp does not allow.
    if (count < 1)
        return -1;
    const int next = current < 0 ? delta : current + delta;
    return std::clamp(next, 0, count - 1);
}

bool isLiveItem(const ContentItem& item)
{
    return item.type == QLatin1String("live");
}

QString extraText(const ContentItem& item, const char* key)
{
    if (!item.extraData || !item.extraData->is_object())
        return {};
    const auto it = item.extraData->find(key);
    if (it == item.extraData->end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // dump() gives the JSON text, so 42 becomes "42" and true becomes "true". Arrays and objects
    // fall through to the empty result.
    if (it->is_number() || it->is_boolean())
        return QString::fromStdString(it->dump());
    return {};
}

QString subtitleItemKey(const ContentItem& item)
{
    if (item.type == QLatin1String("series") || item.type == QLatin1String("episode")) {
        const QString seriesId = extraText(item, "series_id");
        if (!seriesId.isEmpty()) {
            QString episodeId = extraText(item, "episode_id");
            if (episodeId.isEmpty())
                episodeId = item.id;
            return seriesId + QStringLiteral("::") + episodeId;
        }
    }
    return item.id;
}

std::optional<CachedSubtitle> findCachedSubtitle(
    const QList<CachedSubtitle>& entries, const QString& language, const QString& variantKey)
{
    for (const CachedSubtitle& e : entries) {
        if (e.language == language && e.variantKey == variantKey)
            return e;
    }
    // A second pass, so that an exact match late in the list still wins over an earlier entry that
    // shares only the language.
    for (const CachedSubtitle& e : entries) {
        if (e.language == language)
            return e;
    }
    return std::nullopt;
}

std::optional<QString> chooseVideoTrack(const QList<EngineTrack>& videoTracks)
{
    QList<EngineTrack> real;
    for (const EngineTrack& t : videoTracks) {
        if (t.id != QLatin1String("auto") && t.id != QLatin1String("no"))
            real.append(t);
    }
    if (real.size() < 2)
        return std::nullopt;
    // Ascending order puts the largest picture last: 1280x720 (921600) sorts before 1920x1080
    // (2073600). The sort is stable, so of tracks equal in area and bitrate the later one in the
    // list is chosen. The products are computed in 64 bits.
    std::stable_sort(real.begin(), real.end(), [](const EngineTrack& a, const EngineTrack& b) {
        const qint64 areaA = qint64(a.width) * a.height;
        const qint64 areaB = qint64(b.width) * b.height;
        if (areaA != areaB)
            return areaA < areaB;
        return a.bitrate < b.bitrate;
    });
    return real.last().id;
}

// probeLink repeats the User-Agent and Accept values, so a change here is needed there too if both
// requests are to look alike.
HttpHeaderList streamHttpHeaders()
{
    return {
        { QStringLiteral("User-Agent"), QStringLiteral("VLC/3.0.18 LibVLC/3.0.18") },
        { QStringLiteral("Accept"), QStringLiteral("*/*") },
        { QStringLiteral("Connection"), QStringLiteral("keep-alive") },
        { QStringLiteral("Icy-MetaData"), QStringLiteral("1") },
    };
}

} // namespace vexo
