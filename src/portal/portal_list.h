#pragma once
// The device's playlist list as the backend answers it, read into stored
// entries and locked placeholders. Pure functions.
#include "core/models/playlist_entry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vexo {

// A portal playlist protected by a PIN: listed without its address.
struct LockedPlaylist {
    qint64 id = 0;
    QString name;
    bool operator==(const LockedPlaylist&) const = default;
};

struct PortalList {
    std::vector<PlaylistEntry> remote; // entries with an address, in list order
    std::vector<LockedPlaylist> locked; // locked entries whose id is an integer
    QStringList lockedNames; // the names of every locked entry, in list order
};

// Reads the list answer: a JSON list of playlist objects, or an object whose
// "playlists" member is that list (null counts as empty). None for any other
// answer: not JSON, a string, a number, or an object without "playlists"
// (an error object such as {"error": "maintenance"} must not empty the
// store). Elements that are not objects are skipped. Every member is used
// through its text form; "url" trimmed, empty or missing = locked. An entry
// with an address and no "id" gets portalEntryIdFor its identity, so an
// unchanged portal list reads the same at every sync. "type" is "xtream"
// when it says so (any case), else "m3u".
std::optional<PortalList> readPortalList(const QByteArray& body, const QDateTime& now);

// The id of a portal entry that came without one: "portal-" and 16 hex
// digits of the SHA-256 of its identity key.
QString portalEntryIdFor(const PlaylistEntry& entry);

} // namespace vexo
