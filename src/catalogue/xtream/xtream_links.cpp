/*
 * Picks the extension and id of a play link out of a panel's parsed answer about one film or one
 * series. Both lookups check the shape of each level before reading it and return nothing when a
 * needed part is missing. They read fields through one helper that gives an empty text for
 * anything unusable, and keep no state between calls.
 */
#include "catalogue/xtream/xtream_links.h"

#include "core/models/json_text.h"

namespace vexo {

namespace {

// Missing, null, object and array members all come back empty, so callers only test isEmpty().
// Other values are compared as trimmed text, whatever their JSON type.
QString textMember(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_object() || it->is_array())
        return {};
    return jsonValueText(*it).trimmed();
}

} // namespace

std::optional<LinkParts> movieLinkPartsFromVodInfo(const OrderedJson& answer, const QString& filmId)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto it = answer.find("movie_data");
    if (it == answer.end() || !it->is_object())
        return std::nullopt;
    const QString extension = textMember(*it, "container_extension");
    if (extension.isEmpty())
        return std::nullopt;
    QString id = textMember(*it, "stream_id");
    if (id.isEmpty())
        id = filmId;
    return LinkParts { extension, id };
}

std::optional<LinkParts> findEpisodeInSeriesInfo(const OrderedJson& answer, const QString& episodeId,
    const std::optional<QString>& episodeNumber, const std::optional<QString>& season)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto episodesIt = answer.find("episodes");
    if (episodesIt == answer.end() || !(episodesIt->is_object() || episodesIt->is_array()))
        return std::nullopt;
    const OrderedJson& episodes = *episodesIt;
    std::optional<LinkParts> fallback;
    const QString wantedId = episodeId.trimmed();

    auto walkSeason = [&](const QString& seasonKey, const OrderedJson& list) -> std::optional<LinkParts> {
        if (!list.is_array())
            return std::nullopt;
        for (const OrderedJson& entry : list) {
            if (!entry.is_object())
                continue;
            const QString id = textMember(entry, "id");
            const QString extension = textMember(entry, "container_extension");
            if (id.isEmpty() || extension.isEmpty())
                continue;
            if (id == wantedId)
                return LinkParts { extension, id };
            // Only the first season-and-number match is kept, and the walk goes on, because an id
            // match in a later entry or season must still win over it.
            if (!fallback && episodeNumber && season) {
                QString entrySeason = textMember(entry, "season");
                // An entry without its own season takes the key of the list it stands in.
                if (entrySeason.isEmpty())
                    entrySeason = seasonKey;
                if (entrySeason == season->trimmed()
                    && textMember(entry, "episode_num") == episodeNumber->trimmed())
                    fallback = LinkParts { extension, id };
            }
        }
        return std::nullopt;
    };

    if (episodes.is_object()) {
        for (auto it = episodes.begin(); it != episodes.end(); ++it)
            if (auto found = walkSeason(toQString(it.key()), it.value()))
                return found;
    } else {
        // Counts from 0 and also steps over elements that are not lists, so a key is the position
        // in the answer.
        int index = 0;
        for (const OrderedJson& list : episodes)
            if (auto found = walkSeason(QString::number(index++), list))
                return found;
    }
    return fallback;
}

} // namespace vexo
