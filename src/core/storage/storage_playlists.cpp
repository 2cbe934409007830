// The playlist store and the channel cache files of StorageService.
#include "core/base/continue_in.h"
#include "core/base/log.h"
#include "core/base/serial_queue.h"
#include "core/models/json_text.h"
#include "core/models/playlist_identity.h"
#include "core/storage/channel_cache.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QtConcurrent>
#include <algorithm>

namespace vexo {

namespace {

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

void removeDemoEntries(std::vector<PlaylistEntry>& list)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const PlaylistEntry& e) { return isDemoEntry(e); }),
        list.end());
}

bool hasRealEntry(const std::vector<PlaylistEntry>& list)
{
    return std::any_of(list.begin(), list.end(), [](const PlaylistEntry& e) { return !isDemoEntry(e); });
}

bool hasDemoEntry(const std::vector<PlaylistEntry>& list)
{
    return std::any_of(list.begin(), list.end(), [](const PlaylistEntry& e) { return isDemoEntry(e); });
}

} // namespace

// ---- playlists ------------------------------------------------------------------

std::vector<PlaylistEntry> StorageService::playlists() const
{
    // Called for its exception alone: before init readStringList answers an empty list, which
    // would pass for a store without playlists.
    prefs();
    std::vector<PlaylistEntry> result;
    const QStringList stored = readStringList(key(prefs_key::kPlaylists));
    const QDateTime current = now();
    for (int i = 0; i < stored.size(); ++i) {
        auto entry = playlistEntryFromJsonText(stored[i], current);
        if (entry)
            result.push_back(std::move(*entry));
        else
            noteUnreadable(prefs_key::kPlaylists, i, stored[i]);
    }
    return result;
}

QStringList StorageService::unreadablePlaylistTexts() const
{
    QStringList result;
    const QDateTime current = now();
    for (const QString& text : readStringList(key(prefs_key::kPlaylists))) {
        if (!playlistEntryFromJsonText(text, current))
            result << text;
    }
    return result;
}

// No separate key stores the active choice; it lies in the list order, so reordering the list
// changes it.
std::optional<PlaylistEntry> StorageService::activePlaylist() const
{
    const auto list = playlists();
    if (list.empty())
        return std::nullopt;
    return list.back();
}

// Replaces the stored list. The unreadable texts are read back before the write, or this save
// would lose them. Example: with [A, X, B] stored and X unreadable, saving [B, A] stores [X, B,
// A].
void StorageService::savePlaylists(const std::vector<PlaylistEntry>& entries)
{
    // Unreadable elements go first, so the active (last) entry stays last.
    QStringList texts = unreadablePlaylistTexts();
    for (const PlaylistEntry& e : entries)
        texts << e.toJsonText();
    writeValue(prefs_key::kPlaylists, texts);
}

PlaylistEntry StorageService::demoPlaylist() const
{
    return demoPlaylistEntry(now());
}

// The new entry ends up last and so becomes active. Example: with [A, B] stored, adding A2 with
// A's identity gives [B, A2]; the ids may differ, as only the identity keys are compared.
void StorageService::addPlaylist(const PlaylistEntry& entry)
{
    auto list = playlists();
    const QString identity = playlistIdentityKey(entry);
    list.erase(std::remove_if(list.begin(), list.end(),
                   [&](const PlaylistEntry& e) { return playlistIdentityKey(e) == identity; }),
        list.end());
    if (!isDemoEntry(entry))
        removeDemoEntries(list);
    list.push_back(entry);
    savePlaylists(list);
}

// False means no readable entry has the id, and nothing is written. Choosing the entry that is
// already last succeeds without a write.
bool StorageService::setActivePlaylist(const QString& id)
{
    auto list = playlists();
    const auto it
        = std::find_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == id; });
    if (it == list.end())
        return false;
    if (it != list.end() - 1) {
        // Copied out first, because erase shifts the later elements and invalidates the iterator.
        PlaylistEntry chosen = *it;
        list.erase(it);
        list.push_back(std::move(chosen));
        savePlaylists(list);
    }
    return true;
}

// The list is saved even when no entry matched. When the active entry goes, the one stored before
// it becomes active.
void StorageService::removePlaylist(const QString& id)
{
    auto list = playlists();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == id; }),
        list.end());
    savePlaylists(list);
    ensureDemoPlaylist();
}

// Unreadable elements count as neither kind, so a store holding only those also gets the demo.
// With exactly one kind present nothing is written.
void StorageService::ensureDemoPlaylist()
{
    auto list = playlists();
    const bool hasReal = hasRealEntry(list);
    const bool hasDemo = hasDemoEntry(list);
    if (hasReal && hasDemo) {
        removeDemoEntries(list);
        savePlaylists(list);
    } else if (!hasReal && !hasDemo) {
        addPlaylist(demoPlaylist());
        // The demo shows its built-in list; the cache files get it only when
        // they belong to no other stored playlist (an entry that cannot be
        // read may be their owner). A failure of this write is ignored.
        queueChannelCacheSave(std::make_shared<const ItemVector>(demoChannelItems()),
            QString::fromLatin1(kDemoPlaylistId), CacheClaim::OnlyUnowned);
    }
}

// Lines up the kept local entries, then the remote ones, then moves the previously active playlist
// to the end. A local real entry survives only if its identity key is in keepKeys and no remote
// entry replaces it.
void StorageService::mergeRemotePlaylists(
    const std::vector<PlaylistEntry>& remote, const QStringList& keepKeys)
{
    const auto previous = activePlaylist();
    std::vector<PlaylistEntry> kept;
    for (const PlaylistEntry& e : playlists()) {
        if (isDemoEntry(e) || keepKeys.contains(playlistIdentityKey(e)))
            kept.push_back(e);
    }
    // Each remote entry replaces the entries of its identity before it: of
    // the kept ones, and of the remote ones before it. (Each key is made
    // once: the list may be long, and this runs on the UI thread.)
    std::vector<QString> remoteKeys;
    remoteKeys.reserve(remote.size());
    // Insert overwrites, so a repeated key ends with its highest index. Example: keys a, b, a give
    // a=2 and b=1; the loop that appends then skips index 0 and takes 1 and 2.
    QHash<QString, size_t> lastOfKey;
    for (size_t i = 0; i < remote.size(); ++i) {
        remoteKeys.push_back(playlistIdentityKey(remote[i]));
        lastOfKey.insert(remoteKeys.back(), i);
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                   [&](const PlaylistEntry& e) { return lastOfKey.contains(playlistIdentityKey(e)); }),
        kept.end());
    for (size_t i = 0; i < remote.size(); ++i)
        if (lastOfKey.value(remoteKeys[i]) == i)
            kept.push_back(remote[i]);
    // Taken after the remote entries are in, so a remote real entry also drives out a kept demo.
    const bool hasReal = hasRealEntry(kept);
    if (hasReal)
        removeDemoEntries(kept);

    bool foundById = false;
    if (previous) {
        // The id is tried first; the identity key is the second choice, for an active playlist
        // that comes back under a new id.
        auto chosen = std::find_if(
            kept.begin(), kept.end(), [&](const PlaylistEntry& e) { return e.id == previous->id; });
        foundById = chosen != kept.end();
        if (!foundById) {
            const QString identity = playlistIdentityKey(*previous);
            chosen = std::find_if(kept.begin(), kept.end(),
                [&](const PlaylistEntry& e) { return playlistIdentityKey(e) == identity; });
        }
        // Otherwise nothing moves: the last entry (the last remote one) stays active.
        if (chosen != kept.end()) {
            PlaylistEntry moved = *chosen;
            kept.erase(chosen);
            kept.push_back(std::move(moved));
        }
    }
    // Here the last entry is the one just moved. The cache owner is compared by id, so a changed
    // identity or password under the same id would leave the old files counted as its own. A match
    // by identity alone has a new id, which a cache owned under the old id does not fit.
    if (previous && foundById) {
        const PlaylistEntry& last = kept.back();
        if (playlistIdentityKey(last) != playlistIdentityKey(*previous)
            || last.password != previous->password)
            clearChannelCacheOwner();
    }
    // Saved after the owner is cleared: if this write throws, a changed entry still cannot be
    // paired with the old files.
    savePlaylists(kept);
    if (kept.empty() || !hasReal)
        ensureDemoPlaylist();
}

// ---- channel cache ----------------------------------------------------------------

QString StorageService::channelCacheFile(const QString& part)
{
    // Any part other than "live" selects the rest file.
    const char* name = part == QLatin1String("live") ? channel_cache::kLiveFile : channel_cache::kRestFile;
    return supportDirectory() + QLatin1Char('/') + QLatin1String(name);
}

QString StorageService::legacyChannelCacheFile()
{
    return supportDirectory() + QLatin1Char('/') + QLatin1String(channel_cache::kLegacyFile);
}

QFuture<void> StorageService::saveChannelCache(ItemVector items, const QString& ownerKey)
{
    return saveChannelCache(std::make_shared<const ItemVector>(std::move(items)), ownerKey);
}

QFuture<void> StorageService::saveChannelCache(ItemList items, const QString& ownerKey)
{
    return queueChannelCacheSave(std::move(items), ownerKey, CacheClaim::Always);
}

QFuture<void> StorageService::queueChannelCacheSave(ItemList items, const QString& ownerKey, CacheClaim claim)
{
    // A null list counts as an empty one, since the worker dereferences the pointer.
    if (!items)
        items = std::make_shared<const ItemVector>();
    // The task holds its own reference to the list, so the caller may drop its own. It also uses
    // the service, so the queue has to end before the service's members do.
    return m_writeQueue->enqueue([this, items, ownerKey, claim]() -> QFuture<void> {
        // Decided when the write's turn comes: a save queued before this one
        // may have named its owner meanwhile.
        if (claim == CacheClaim::OnlyUnowned && cacheHeldByAnotherPlaylist(ownerKey)) {
            debugLog(QStringLiteral("[CACHE] The channel cache belongs to another playlist; it is kept"));
            return QtFuture::makeReadyFuture();
        }
        // From here until the end of the write the files belong to nobody.
        writeValue(prefs_key::kChannelsOwner, QString());
        // Paths and time are fixed here, so the worker gets plain copies and does not touch the
        // service.
        const QString live = channelCacheFile(QStringLiteral("live"));
        const QString rest = channelCacheFile(QStringLiteral("rest"));
        const QString legacy = legacyChannelCacheFile();
        const qint64 ts = nowMs();
        QFuture<QString> written = QtConcurrent::run(
            [items, live, rest, ts]() { return writeChannelCacheFiles(live, rest, *items, ts); });
        m_runningWrite = QFuture<void>(written);
        return continueIn(this, written, [this, legacy, ownerKey](QFuture<QString> done) {
            // The worker reports failure as a text, empty for success. Throwing fails the returned
            // future and skips the steps below, so the owner stays empty and the old-format file
            // stays in place.
            const QString error = done.result();
            if (!error.isEmpty()) {
                debugLog(QStringLiteral("[CACHE] Channel cache not saved: ") + error);
                throw StorageError(error);
            }
            if (QFile::exists(legacy))
                QFile::remove(legacy);
            writeValue(prefs_key::kChannelsOwner, ownerKey);
        });
    });
}

// Example: with owner "p1" and another ownerKey, the answer is true while an entry with id "p1" is
// stored, and false once it is removed, unless some element cannot be read.
bool StorageService::cacheHeldByAnotherPlaylist(const QString& ownerKey) const
{
    const auto owner = readText(key(prefs_key::kChannelsOwner));
    if (!owner || owner->isEmpty() || *owner == ownerKey)
        return false;
    // An element that cannot be read may be the owner: its files stay.
    if (!unreadablePlaylistTexts().isEmpty())
        return true;
    const auto list = playlists();
    return std::any_of(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.id == *owner; });
}

QFuture<void> StorageService::writeTail() const
{
    return m_writeQueue->tail();
}

bool StorageService::cacheOwnedBy(const QString& ownerKey) const
{
    const auto owner = readText(key(prefs_key::kChannelsOwner));
    return owner && *owner == ownerKey;
}

void StorageService::clearChannelCacheOwner()
{
    writeValue(prefs_key::kChannelsOwner, QString());
}

// Reading does not reset the flag; it holds until setRefreshOnNextStart changes it.
bool StorageService::refreshOnNextStart() const
{
    return readBool(key(prefs_key::kRefreshOnNextStart), false);
}

void StorageService::setRefreshOnNextStart(bool refresh)
{
    writeValue(prefs_key::kRefreshOnNextStart, refresh);
}

ItemVector StorageService::decodeChannelCacheFile(const QString& path)
{
    try {
        // The namespace is needed: inside the class the bare name means this member, which would
        // call itself without end.
        return vexo::decodeChannelCacheFile(path);
    } catch (const StorageError& e) {
        // The file stays for inspection until the next save replaces it.
        debugLog(QStringLiteral("[CACHE] ") + e.message());
        throw;
    }
}

// The path is copied into the task, as the caller's string may be gone when it runs. A decode
// failure surfaces when the future's result is taken.
QFuture<ItemVector> StorageService::decodeChannelCacheFileAsync(const QString& path)
{
    return QtConcurrent::run([path]() { return StorageService::decodeChannelCacheFile(path); });
}

} // namespace vexo
