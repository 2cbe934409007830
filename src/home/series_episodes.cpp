/*
 * Turns a panel's answer, or the list a series was chosen from, into seasons of episodes.
 * seriesCredentials first finds a server and login; the answer fetched with them goes to
 * parseEpisodes, which has makeEpisode build each item and its link from the same credentials.
 * singleSeasonFallback yields the same SeasonList shape without a panel, so the page treats both
 * alike. From a season's list, currentEpisodeIndex then finds the tile to focus and
 * episodeGridOffset the scroll position that shows it. The functions share no changing state, so
 * the results depend on the arguments alone.
 */
#include "home/series_episodes.h"

#include "catalogue/xtream/xtream_urls.h"
#include "core/models/json_text.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace vexo {

namespace {

// The text form of a member: none when absent or null.
std::optional<QString> memberText(const OrderedJson& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

bool absentOrNull(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

QString withoutTrailingSlashes(QString server)
{
    // Link paths are appended with their own leading slash, so one left here would be doubled.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server;
}

// One path segment: percent-encoded, and "." or ".." (which a URL parser
// would resolve) written with encoded dots.
QString encodePathSegment(const QString& value)
{
    QString encoded = encodeUrlPart(value);
    static const QRegularExpression onlyDots(QStringLiteral("^\\.+$"));
    // A username of ".." becomes "%2E%2E", while "a.b" does not match and is left alone. Replacing
    // after the encoding keeps the new percent signs from being encoded again.
    if (onlyDots.match(encoded).hasMatch())
        encoded.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    return encoded;
}

bool sameItem(const ContentItem& a, const ContentItem& b)
{
    // extraData is a shared pointer, so == asks whether both items hold the very same JSON object,
    // not equal contents. Copies of one catalogue item match; an item built again from the same
    // data does not, unless neither has extras.
    return a.extraData == b.extraData && a.id == b.id && a.name == b.name && a.streamUrl == b.streamUrl
        && a.category == b.category && a.categoryId == b.categoryId && a.type == b.type
        && a.logoUrl == b.logoUrl;
}

std::optional<QString> acceptedTmdbId(const OrderedJson* map)
{
    if (!map || !map->is_object())
        return std::nullopt;
    // tmdb_id is read only when tmdb is absent or null. A tmdb that is present but refused below
    // is final: "0" beside a good tmdb_id still gives none.
    std::optional<QString> text = memberText(*map, "tmdb");
    if (!text)
        text = memberText(*map, "tmdb_id");
    const QString id = text.value_or(QString()).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{1,12}$"));
    static const QRegularExpression zeros(QStringLiteral("^0+$"));
    // \d would take other scripts' digits too; the id is ASCII.
    for (QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // One to twelve digits, not all zeros: "0012" passes unchanged, "000" and an empty text do
    // not.
    if (!digits.match(id).hasMatch() || zeros.match(id).hasMatch())
        return std::nullopt;
    return id;
}

// entry must be an object, which parseEpisodes checks. An episode_num of "3" with the title
// "Pilot" gives the name "E3 - Pilot"; without a number the title stands alone.
ContentItem makeEpisode(const OrderedJson& entry, const QString& seasonKey, int position,
    const SeriesCredentials& credentials, const ContentItem& series, const std::optional<QString>& tmdb)
{
    ContentItem episode;
    episode.id = memberText(entry, "id").value_or(QString());
    const QString title = memberText(entry, "title").value_or(QStringLiteral("Episode"));
    const QString number = memberText(entry, "episode_num").value_or(QString());
    episode.name = number.isEmpty() ? title : QStringLiteral("E") + number + QStringLiteral(" - ") + title;
    // An absent member is passed as null and becomes mp4. A refused extension leaves streamUrl
    // empty, which the page takes as an episode that cannot be played.
    const auto ext = entry.find("container_extension");
    if (const std::optional<QString> extension = episodeExtension(ext == entry.end() ? nullptr : &*ext))
        episode.streamUrl = seriesEpisodeLink(credentials, episode.id, *extension);
    episode.logoUrl = series.logoUrl;
    episode.category = series.category;
    episode.categoryId = series.categoryId;
    episode.type = QStringLiteral("series_episode");

    // Starts as a copy of the panel's entry, so its other members travel with the episode. season,
    // series_id and episode_number are filled in only where absent or null; _series_name, and
    // _tmdb_id when there is one, replace what the entry had.
    OrderedJson extra = entry;
    extra["_series_name"] = toStdString(series.name);
    if (absentOrNull(extra, "season"))
        extra["season"] = toStdString(seasonKey);
    if (absentOrNull(extra, "series_id"))
        extra["series_id"] = toStdString(series.id);
    if (tmdb)
        extra["_tmdb_id"] = toStdString(*tmdb);
    if (absentOrNull(extra, "episode_number"))
        extra["episode_number"] = position;
    episode.extraData = std::make_shared<const OrderedJson>(std::move(extra));
    return episode;
}

} // namespace

int episodeCountOf(const SeasonList& seasons)
{
    int n = 0;
    for (const Season& season : seasons)
        n += season.episodes ? int(season.episodes->size()) : 0;
    return n;
}

// The pointer leads into the given list and is good only while that list is unchanged. If a label
// occurs twice, the first season is found.
const Season* findSeason(const SeasonList& seasons, const QString& label)
{
    for (const Season& season : seasons) {
        if (season.label == label)
            return &season;
    }
    return nullptr;
}

std::optional<SeriesCredentials> credentialsFromExtras(const ContentItem& item)
{
    if (!item.extraData || !item.extraData->is_object())
        return std::nullopt;
    const OrderedJson& extra = *item.extraData;
    SeriesCredentials c;
    c.server = withoutTrailingSlashes(memberText(extra, "_server").value_or(QString()));
    c.username = memberText(extra, "_username").value_or(QString());
    c.password = memberText(extra, "_password").value_or(QString());
    // A partial set counts as none, so a server from one source is never joined with a login from
    // another.
    if (c.server.isEmpty() || c.username.isEmpty() || c.password.isEmpty())
        return std::nullopt;
    return c;
}

// Takes the server and login out of a stream link. Only a link that does not parse sets *invalid;
// an empty link, another scheme or too short a path just gives none, and the search can go on.
std::optional<SeriesCredentials> credentialsFromLink(const QString& link, bool* invalid)
{
    if (invalid)
        *invalid = false;
    if (link.isEmpty())
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        if (invalid)
            *invalid = true;
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    // Split before decoding: an encoded "/" belongs to its segment.
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    // "/series/u/p/7.mp4" splits into an empty part, "series", "u", "p" and "7.mp4". Dropping the
    // empty one leaves the four segments required below, with the username at 1 and the password
    // at 2; "/u/p/7" has three and is refused.
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    if (segments.size() < 4)
        return std::nullopt;
    const int defaultPort = scheme == u"https" ? 443 : 80;
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    const int port = url.port(defaultPort);
    // A default port is left out, so an http link gives the same server text with or without
    // ":80", while 8080 is kept.
    if (port != defaultPort)
        server.setPort(port);
    SeriesCredentials c;
    c.server = server.toString(QUrl::FullyEncoded);
    c.username = segments.at(1);
    c.password = segments.at(2);
    if (c.username.isEmpty() || c.password.isEmpty())
        return std::nullopt;
    return c;
}

// The first complete set wins: the item's extras, its link, then the same pair for each sibling in
// list order, and last the active playlist if its type is xtream. The diagnostic is not written
// when a link supplies the set or when nothing is found.
std::optional<FoundCredentials> seriesCredentials(const ContentItem& item, const ItemVector& siblings,
    const std::optional<PlaylistEntry>& activePlaylist, QString* diagnostic)
{
    auto fromItem = [&](const ContentItem& candidate, CredentialSource extrasSource,
                        CredentialSource linkSource, bool* stop) -> std::optional<FoundCredentials> {
        if (std::optional<SeriesCredentials> c = credentialsFromExtras(candidate)) {
            if (diagnostic)
                *diagnostic
                    = QStringLiteral("[SERIES_DETAIL] Credentials from extraData: server=") + c->server;
            return FoundCredentials { *c, extrasSource };
        }
        bool invalid = false;
        if (std::optional<SeriesCredentials> c = credentialsFromLink(candidate.streamUrl, &invalid))
            return FoundCredentials { *c, linkSource };
        // Unlike a link that merely holds no login, one that does not parse ends the whole search:
        // neither later siblings nor the stored playlist are tried. Complete extras on the same
        // item are found first, so its link is then not looked at.
        if (invalid) {
            *stop = true;
            if (diagnostic)
                *diagnostic
                    = QStringLiteral("[SERIES_DETAIL] Credential extract error: the link is not a URL");
        }
        return std::nullopt;
    };

    bool stop = false;
    if (auto found = fromItem(item, CredentialSource::itemExtras, CredentialSource::itemLink, &stop))
        return found;
    if (stop)
        return std::nullopt;
    for (const ContentItem& sibling : siblings) {
        if (auto found
            = fromItem(sibling, CredentialSource::siblingExtras, CredentialSource::siblingLink, &stop))
            return found;
        if (stop)
            return std::nullopt;
    }
    if (activePlaylist && activePlaylist->type == u"xtream") {
        SeriesCredentials c;
        c.server = withoutTrailingSlashes(activePlaylist->url);
        c.username = activePlaylist->username.value_or(QString());
        c.password = activePlaylist->password.value_or(QString());
        if (!c.server.isEmpty() && !c.username.isEmpty() && !c.password.isEmpty()) {
            if (diagnostic) {
                *diagnostic
                    = QStringLiteral("[SERIES_DETAIL] Credentials from stored playlist: server=") + c.server;
            }
            return FoundCredentials { c, CredentialSource::storedPlaylist };
        }
    }
    return std::nullopt;
}

std::optional<QString> seriesTmdbId(const OrderedJson* seriesExtras, const OrderedJson* info)
{
    // An id that is refused in the series' extras counts as none, so the panel's info still gets
    // its turn.
    if (std::optional<QString> id = acceptedTmdbId(seriesExtras))
        return id;
    return acceptedTmdbId(info);
}

std::optional<QString> episodeExtension(const OrderedJson* containerExtension)
{
    if (!containerExtension || containerExtension->is_null())
        return QStringLiteral("mp4");
    // The text goes into the link unencoded, hence the narrow rule of one to five ASCII letters or
    // digits: "mkv" passes, ".mkv" and "mp4?x" do not.
    const QString extension = jsonValueText(*containerExtension).trimmed();
    if (extension.isEmpty() || extension.size() > 5)
        return std::nullopt;
    for (QChar c : extension) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return std::nullopt;
    }
    return extension;
}

QString seriesEpisodeLink(const SeriesCredentials& credentials, const QString& id, const QString& extension)
{
    // The id needs no dot handling, because a dot and the extension follow it: an id of ".." ends
    // in "...mp4", which is not a parent segment.
    return withoutTrailingSlashes(credentials.server) + QLatin1String("/series/")
        + encodePathSegment(credentials.username) + QLatin1Char('/') + encodePathSegment(credentials.password)
        + QLatin1Char('/') + encodeUrlPart(id) + QLatin1Char('.') + extension;
}

// None means that the answer holds no episodes object; an empty list means that it held no usable
// season. Seasons that are not arrays, or contain no objects, are left out. The key "1" gives the
// label "Season 1".
std::optional<SeasonList> parseEpisodes(
    const OrderedJson& answer, const SeriesCredentials& credentials, const ContentItem& series)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto episodes = answer.find("episodes");
    if (episodes == answer.end() || !episodes->is_object())
        return std::nullopt;
    const auto info = answer.find("info");
    const std::optional<QString> tmdb
        = seriesTmdbId(series.extraData.get(), info == answer.end() ? nullptr : &*info);

    SeasonList seasons;
    for (auto it = episodes->begin(); it != episodes->end(); ++it) {
        if (!it->is_array())
            continue;
        const QString key = toQString(it.key());
        ItemVector list;
        int position = 0;
        for (const OrderedJson& element : *it) {
            // Counted before the type test, so a skipped element uses up a number: in an array of
            // object, number, object, the last gets position 3.
            ++position;
            if (element.is_object())
                list.push_back(makeEpisode(element, key, position, credentials, series, tmdb));
        }
        if (!list.empty())
            seasons.push_back(
                { QStringLiteral("Season ") + key, std::make_shared<const ItemVector>(std::move(list)) });
    }
    return seasons;
}

// The season holds at least one item even without siblings, so finishLoad does not report missing
// episodes on this path.
SeasonList singleSeasonFallback(const ContentItem& item, const ItemList& siblings)
{
    ItemVector same;
    if (siblings) {
        for (const ContentItem& sibling : *siblings) {
            if (sibling.category == item.category)
                same.push_back(sibling);
        }
    }
    if (same.empty())
        same.push_back(item);
    // All siblings in the category: the list itself, so the player gets the
    // catalogue's own list.
    ItemList list = siblings && same.size() == siblings->size()
        ? siblings
        : std::make_shared<const ItemVector>(std::move(same));
    return { Season { QStringLiteral("Season 1"), std::move(list) } };
}

// Each tile is tried against three tests, strictest first, and the first tile to pass any of them
// wins, so a looser match early in the list beats an exact one later. Empty links and ids are left
// out of the comparison, as they would match unrelated items. No match gives 0.
int currentEpisodeIndex(const ItemVector& episodes, const ContentItem& item)
{
    for (size_t i = 0; i < episodes.size(); ++i) {
        const ContentItem& e = episodes[i];
        if (sameItem(e, item))
            return int(i);
        if (!e.streamUrl.isEmpty() && e.streamUrl == item.streamUrl)
            return int(i);
        if (!e.id.isEmpty() && e.id == item.id && e.name == item.name)
            return int(i);
    }
    return 0;
}

double episodeGridOffset(int index, double gridWidth)
{
    // The first row needs no scrolling. Writing the width test as a negated comparison also turns
    // away NaN.
    if (index < kEpisodeGridColumns || !(gridWidth > 0))
        return 0;
    const double tileWidth
        = (gridWidth - kEpisodeGridSpacing * (kEpisodeGridColumns - 1)) / kEpisodeGridColumns;
    if (!(tileWidth > 0))
        return 0;
    const double h = tileWidth / kEpisodeTileRatio;
    const int row = index / kEpisodeGridColumns;
    // Scrolls so that the tile's row begins one tile height below the top, which keeps most of the
    // row above in view. If there were 4 columns, a spacing of 10, a ratio of 2 and a width of
    // 830, tiles would be 200 by 100; index 9 lies in row 2, which starts at 220, so the offset is
    // 120.
    return std::max(0.0, row * (h + kEpisodeGridSpacing) - h);
}

} // namespace vexo
