#pragma once
// When two stored playlists are the same source, which are network sources,
// and how panel credentials are read out of an entry. Pure functions; the
// find* functions take the stored list (in stored order).
#include "core/models/playlist_entry.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace vexo {

struct XtreamCredentials {
    QString server;
    QString username;
    QString password;
};

using PlaylistList = std::vector<PlaylistEntry>;

bool isNetworkSource(const PlaylistEntry& e);
std::optional<XtreamCredentials> xtreamCredentials(const PlaylistEntry& e);
// xtreamCredentials(e) gives a value.
bool hasXtreamCredentials(const PlaylistEntry& e);

// Server, user name and password of a panel "get.php" link; none when the
// link has no get.php path, no scheme or host, or lacks either credential.
std::optional<XtreamCredentials> parseGetPhpLink(const QString& url);
// The same, writing "[XTREAM DETECT] get.php URL found. Server=…" on a hit.
std::optional<XtreamCredentials> detectGetPhpLink(const QString& url);

QString normalizeSourceUrl(const QString& url);
QString playlistIdentityKey(const PlaylistEntry& e);
bool isSameSource(const PlaylistEntry& a, const PlaylistEntry& b);
bool isSameSourceShown(
    const PlaylistEntry* shown, const PlaylistEntry& other, const std::optional<QString>& playlistId);
bool isPlaylistChanged(const PlaylistEntry* a, const PlaylistEntry* b);

std::optional<PlaylistEntry> findStoredBySource(const PlaylistList& stored, const PlaylistEntry& e);
std::optional<PlaylistEntry> findGetPhpEntryFor(const PlaylistList& stored, const XtreamCredentials& c);
std::optional<PlaylistEntry> findGetPhpSource(const PlaylistEntry& x, const PlaylistList& list);
bool hasStoredPlaylist(const PlaylistList& stored, const QString& id);
PlaylistList xtreamShadowsToDrop(const PlaylistList& local, const PlaylistList& remote);

} // namespace vexo
