/*
 * Turns the backend's answer into stored entries and locked placeholders. The body is parsed once,
 * the list is found in it, and each element then goes one of two ways: an empty address makes it
 * locked, any other address makes it a remote entry. Members are read as text through memberText,
 * so a number and a string serve alike. portalEntryIdFor supplies an id when an element has none
 * or repeats one already used.
 */
#include "portal/portal_list.h"

#include "core/models/json_text.h"
#include "core/models/playlist_identity.h"

#include <QCryptographicHash>
#include <QSet>

namespace vexo {

namespace {

// The text form of a member; none when it is missing or null.
std::optional<QString> memberText(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

} // namespace

QString portalEntryIdFor(const PlaylistEntry& entry)
{
    const QByteArray digest
        = QCryptographicHash::hash(playlistIdentityKey(entry).toUtf8(), QCryptographicHash::Sha256);
    // Eight of the digest's 32 bytes are kept, which gives 16 hex digits and an id of 23
    // characters with the prefix.
    return QStringLiteral("portal-") + QString::fromLatin1(digest.left(8).toHex());
}

std::optional<PortalList> readPortalList(const QByteArray& body, const QDateTime& now)
{
    const std::optional<OrderedJson> json
        = parseJson(std::string_view(body.constData(), size_t(body.size())));
    if (!json)
        return std::nullopt;
    const OrderedJson* list = nullptr;
    // Static, because list only points at its array: this one or one inside json, and both must
    // outlive the loop below.
    static const OrderedJson kEmpty = OrderedJson::array();
    if (json->is_array()) {
        list = &*json;
    } else if (json->is_object()) {
        const auto it = json->find("playlists");
        if (it == json->end())
            return std::nullopt;
        if (it->is_null())
            list = &kEmpty;
        else if (it->is_array())
            list = &*it;
        else
            return std::nullopt;
    } else {
        return std::nullopt;
    }

    PortalList out;
    QSet<QString> usedIds;
    for (const OrderedJson& element : *list) {
        if (!element.is_object())
            continue;
        const QString url = memberText(element, "url").value_or(QString()).trimmed();
        if (url.isEmpty()) {
            const QString name = memberText(element, "name").value_or(QStringLiteral("Playlist"));
            if (const std::optional<QString> idText = memberText(element, "id")) {
                // The id must parse as a whole: " 12 " gives 12, while "a1" fails and leaves only
                // the name. lockedNames can therefore be longer than locked, and an index in one
                // does not fit the other.
                bool ok = false;
                const qint64 id = idText->trimmed().toLongLong(&ok);
                if (ok)
                    out.locked.push_back(LockedPlaylist { id, name });
            }
            out.lockedNames.append(name);
            continue;
        }
        const QString type = memberText(element, "type")
                                 .value_or(QString())
                                 .trimmed()
                                 .compare(QLatin1String("xtream"), Qt::CaseInsensitive)
                == 0
            ? QStringLiteral("xtream")
            : QStringLiteral("m3u");
        // Built with an empty id first, since the fallback id is hashed from the entry's own
        // identity key and needs the finished entry.
        PlaylistEntry entry(QString(),
            memberText(element, "name").value_or(QStringLiteral("Remote Playlist")), url, type,
            memberText(element, "username"), memberText(element, "password"), now);
        entry.id = memberText(element, "id").value_or(portalEntryIdFor(entry));
        // Ids tell the entries apart (the active one, the cache's owner): a
        // repeated id gets the id made of the entry's own address, the same
        // at every sync.
        if (usedIds.contains(entry.id))
            entry.id = portalEntryIdFor(entry);
        // Recorded after any replacement, so later elements are compared with final ids. With "7"
        // given twice, the first keeps "7" and the second gets a "portal-" id.
        usedIds.insert(entry.id);
        out.remote.push_back(std::move(entry));
    }
    return out;
}

} // namespace vexo
