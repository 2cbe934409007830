#pragma once
// Play-link parts read out of a panel's single-item answers. Pure.
#include "core/models/content_item.h"

#include <QString>
#include <optional>

namespace vexo {

struct LinkParts {
    QString extension;
    QString id; // stream id of a film, episode id of an episode
    bool operator==(const LinkParts&) const = default;
};

// From a get_vod_info answer: "movie_data" must be an object with a
// non-empty "container_extension"; the stream id is its "stream_id", or
// filmId when that is empty.
std::optional<LinkParts> movieLinkPartsFromVodInfo(const OrderedJson& answer, const QString& filmId);

// From a get_series_info answer: the entry whose "id" is episodeId in any
// season; else the first entry of that season and episode number. Entries
// without an id or an extension are never chosen. "episodes" may be an object
// (season key -> list) or, as some panels send it, a list of lists (the
// index is the season key).
std::optional<LinkParts> findEpisodeInSeriesInfo(const OrderedJson& answer, const QString& episodeId,
    const std::optional<QString>& episodeNumber, const std::optional<QString>& season);

} // namespace vexo
