#pragma once
// The channel cache file format: {"ts":<ms>,"items":[<item JSON>,...]} with
// no blanks outside the item texts, written to "<path>.tmp" and moved over
// the file. The reader also accepts a bare JSON array of items.
#include "core/models/content_item.h"

#include <QString>

namespace vexo {

namespace channel_cache {
inline constexpr int kChunkItems = 2000;
inline constexpr char kLiveFile[] = "channels_all.live.json";
inline constexpr char kRestFile[] = "channels_all.rest.json";
inline constexpr char kLegacyFile[] = "channels_all.json";
inline constexpr char kTmpSuffix[] = ".tmp";
} // namespace channel_cache

enum class CachePart { Live, Rest, All };

// Writes the items of part (type "live" / every other type / all) to
// "<path>.tmp" kChunkItems at a time (the chunks are encoded by a few
// threads at once and written and flushed in order, each on its way to the
// disk at once), then flushes it to the disk and renames it over path
// (DurableFileWriter). Returns an error text, empty on success. On failure
// the old file at path is untouched and the ".tmp" is removed. Safe to run
// in a worker thread.
QString writeChannelCacheFile(const QString& path, const ItemVector& items, CachePart part, qint64 ts);
// The live and the rest file of items at once: both temporaries are filled
// (the live file's chunks first, by the same threads), then the live file
// replaces its file and, only when that succeeded, the rest file its own. Returns the first error,
// empty on success; a file not replaced keeps its old content.
QString writeChannelCacheFiles(
    const QString& livePath, const QString& restPath, const ItemVector& items, qint64 ts);
// Writes already-encoded item texts the same way (the old-list migration).
QString writeChannelCacheFileFromTexts(const QString& path, const QList<QByteArray>& itemTexts, qint64 ts);

// Decodes a cache file into compacted items, in file order. Throws
// StorageError when the file is missing, is not valid JSON, or holds an
// element that is not an item. Safe to run in a worker thread.
ItemVector decodeChannelCacheFile(const QString& path);
// The same over bytes in memory.
ItemVector decodeChannelCacheBytes(const QByteArray& bytes);

} // namespace vexo
