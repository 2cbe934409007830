#pragma once
// Builds the relay query of a film or an episode: ids from the item's extra
// data (episodes) or from the panel's film record (films of an Xtream
// playlist), and a title, year, season and episode read from the name after
// the noise IPTV names carry (language tags, years, S01E02 markers, release
// tags) is cleaned away.
#include "core/models/content_item.h"
#include "core/storage/storage_service.h"
#include "subtitles/subtitle_timings.h"
#include "subtitles/subtitle_types.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo::subs {

// The name patterns, compiled once.
struct TitlePatterns {
    QRegularExpression seasonEpisode;
    QRegularExpression yearInParens;
    QRegularExpression yearWord;
    QRegularExpression languagePrefix;
    QRegularExpression trailingSeparators;
    QRegularExpression leadingSeparators;
    QRegularExpression releaseTags;
    QRegularExpression parens;
    QRegularExpression dotsAndUnderscores;
    QRegularExpression spaceRuns;
    QRegularExpression edgeDashes;

    static const TitlePatterns& instance();
};

struct CleanTitle {
    QString title;
    std::optional<int> year;
};

struct SeasonEpisode {
    int season = 0;
    int episode = 0;
};

struct PanelIds {
    std::optional<QString> imdb;
    std::optional<QString> tmdb;
    std::optional<int> year;
};

CleanTitle cleanTitle(const QString& name);
std::optional<SeasonEpisode> seasonEpisodeFromName(const QString& name);
SubtitleQuery subtitleQueryFromName(const QString& name, const std::optional<QString>& imdb,
    std::optional<int> year, const std::optional<QString>& tmdb);
// The first value of keys, as text and trimmed, that is non-empty and
// neither "null" nor "0".
std::optional<QString> firstTextField(const OrderedJson* map, const QStringList& keys);
// The first value of keys, as text, trimmed and parsed as an integer, that
// is at least min.
std::optional<int> firstIntField(const OrderedJson* map, const QStringList& keys, int min);
// The ids and year of a film record's "info" object (get_vod_info).
std::optional<PanelIds> panelIdsOfVodInfo(const OrderedJson& answer);

// How a film's ids are asked of the panel; the default asks the active
// Xtream playlist's panel.
using VodIdsSource = std::function<QCoro::Task<std::optional<PanelIds>>(ContentItem)>;

struct QueryBuilderOptions {
    StorageService* storage = nullptr; // null: StorageService::instance()
    SubtitleTimings timings;
};

// The active playlist's panel asked for the film's record, cut after
// timings.panelInfoLimit. None for other playlists and on any failure.
QCoro::Task<std::optional<PanelIds>> vodIdsFromPanel(ContentItem item, QueryBuilderOptions options = {});
// Never fails.
QCoro::Task<SubtitleQuery> buildSubtitleQuery(ContentItem item, VodIdsSource vodIds = {});
QCoro::Task<SubtitleQuery> buildSubtitleQuery(ContentItem item, QueryBuilderOptions options);

} // namespace vexo::subs
