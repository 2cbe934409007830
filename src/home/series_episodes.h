#pragma once
// The series page's pure parts: where the panel credentials of a series come
// from, how a get_series_info answer becomes seasons of episode items, the
// one-season fallback without panel data, the series' TMDB id, the episode
// the page opens on and the grid's first scroll offset.
#include "core/models/content_item.h"
#include "core/models/playlist_entry.h"

#include <QString>
#include <optional>
#include <vector>

namespace vexo {

// The panel address (scheme, host and port, no trailing "/"), user name and
// password of a series.
struct SeriesCredentials {
    QString server;
    QString username;
    QString password;
    bool operator==(const SeriesCredentials&) const = default;
};

// Where seriesCredentials found them, for the diagnostics.
enum class CredentialSource { itemExtras, itemLink, siblingExtras, siblingLink, storedPlaylist };

struct FoundCredentials {
    SeriesCredentials credentials;
    CredentialSource source = CredentialSource::itemExtras;
};

// One season of the page: its label ("Season " + the panel's key) and its
// episodes in the panel's order.
struct Season {
    QString label;
    ItemList episodes;
};
using SeasonList = std::vector<Season>;

int episodeCountOf(const SeasonList& seasons);
// The season with that label; null when there is none.
const Season* findSeason(const SeasonList& seasons, const QString& label);

// An item's own credentials: its extra data's "_server", "_username" and
// "_password" (all three present and not empty).
std::optional<SeriesCredentials> credentialsFromExtras(const ContentItem& item);
// A play link of the form scheme://host[:port]/<kind>/<user>/<password>/...
// (at least four path segments, http or https): the server without the
// default port of its scheme, and path segments 2 and 3 decoded. None for a
// link of another form; *invalid is set when the link is not a URL at all.
std::optional<SeriesCredentials> credentialsFromLink(const QString& link, bool* invalid = nullptr);

// The first source that yields: the item's extra data, the item's link, each
// sibling's extra data then link, the active playlist when it is an Xtream
// one with an address, user name and password. None otherwise, and none as
// soon as a link is not a URL. Trailing "/" of the server are removed.
std::optional<FoundCredentials> seriesCredentials(const ContentItem& item, const ItemVector& siblings,
    const std::optional<PlaylistEntry>& activePlaylist, QString* diagnostic = nullptr);

// The accepted TMDB id of the series: "tmdb", else "tmdb_id", trimmed, of the
// item's extra data, then of the answer's "info"; 1 to 12 digits, not all
// zeros. Null maps count as absent.
std::optional<QString> seriesTmdbId(const OrderedJson* seriesExtras, const OrderedJson* info);

// The extension of an episode link: the panel's "container_extension"
// trimmed, "mp4" when it is absent or null; none unless it is 1 to 5 ASCII
// letters or digits.
std::optional<QString> episodeExtension(const OrderedJson* containerExtension);
// server + "/series/" + user + "/" + password + "/" + id + "." + extension,
// each of the four path parts percent-encoded (a part made only of dots
// too), so no value can add a path segment, a query or a fragment.
QString seriesEpisodeLink(const SeriesCredentials& credentials, const QString& id, const QString& extension);

// The seasons of a get_series_info answer, in the answer's order: each map
// element of a season's list becomes an episode of the series item (its
// 1-based position counts every element); seasons without one are left
// out. None when the answer has no "episodes" object (nothing changes then).
// An episode whose extension is refused gets no link.
std::optional<SeasonList> parseEpisodes(
    const OrderedJson& answer, const SeriesCredentials& credentials, const ContentItem& series);

// "Season 1" with the siblings in the series item's category, or with the
// item alone when there are none. The items stay the catalogue's own.
SeasonList singleSeasonFallback(const ContentItem& item, const ItemList& siblings);

// The index of the first episode that is the item itself, has its non-empty
// link, or its non-empty id together with its name; 0 when none does.
int currentEpisodeIndex(const ItemVector& episodes, const ContentItem& item);

// The grid's first scroll offset for the episode at index in a grid of that
// width (4 columns, 14 px gaps, tiles 1.4 wide for 1 high): the episode's row
// starts one tile height below the top. 0 in the first row.
double episodeGridOffset(int index, double gridWidth);

inline constexpr int kEpisodeGridColumns = 4;
inline constexpr double kEpisodeGridSpacing = 14;
inline constexpr double kEpisodeTileRatio = 1.4;

} // namespace vexo
