/*
 * Supplies the demo playlist from constants: an entry of type "demo", which isDemoEntry later
 * recognises by that type alone, and one live channel whose stream address joins the build-time
 * host to a fixed path.
 */
#include "core/storage/demo_playlist.h"

#ifndef VEXO_DEMO_HOST
#define VEXO_DEMO_HOST "https://demo.vexo.tv"
#endif

namespace vexo {

QString demoHost()
{
    return QStringLiteral(VEXO_DEMO_HOST);
}

PlaylistEntry demoPlaylistEntry(const QDateTime& createdAt)
{
    return PlaylistEntry(QString::fromLatin1(kDemoPlaylistId), QString::fromLatin1(kDemoPlaylistName),
        QString::fromLatin1(kDemoPlaylistUrl), QStringLiteral("demo"), std::nullopt, std::nullopt, createdAt);
}

const ItemVector& demoChannelItems()
{
    // The list is built on the first call and shared by later ones, so callers may keep pointers
    // to its items while the program runs.
    static const ItemVector items = [] {
        ContentItem item;
        item.id = QString::fromLatin1(kDemoChannelId);
        item.name = QString::fromUtf8("\xF0\x9F\x8C\x8A Sea Waves on an Island Beach \xC2\xB7 Video by the "
                                      "VEXO Nature Crew \xC2\xB7 Public Domain");
        item.streamUrl = demoHost() + QStringLiteral("/demo/nature/master.m3u8");
        item.category = QString::fromLatin1(kDemoCategory);
        item.type = QStringLiteral("live");
        return ItemVector { item };
    }();
    return items;
}

bool isDemoEntry(const PlaylistEntry& e)
{
    return e.type == QLatin1String("demo");
}

} // namespace vexo
