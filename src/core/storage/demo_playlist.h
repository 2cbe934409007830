#pragma once
// The built-in demo playlist and its one live channel.
#include "core/models/content_item.h"
#include "core/models/playlist_entry.h"

#include <QDateTime>
#include <QString>

namespace vexo {

inline constexpr char kDemoPlaylistId[] = "__vexo_demo__";
inline constexpr char kDemoPlaylistName[] = "VEXO Demo";
inline constexpr char kDemoPlaylistUrl[] = "demo://vexo";
inline constexpr char kDemoCategory[] = "VEXO Demo";
inline constexpr char kDemoChannelId[] = "demo_nature";

// The demo host is a build setting.
QString demoHost();
// A new demo entry, created at createdAt.
PlaylistEntry demoPlaylistEntry(const QDateTime& createdAt = QDateTime::currentDateTime());
// The built-in demo list: one live channel.
const ItemVector& demoChannelItems();
bool isDemoEntry(const PlaylistEntry& e);

} // namespace vexo
