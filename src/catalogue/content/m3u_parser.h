#pragma once
// Extended M3U playlists: the one-pass parser and its helpers.
//
// The parser works on the whole text at once and touches no shared state, so
// it can run in a background worker (parseM3uInBackground).

#include "core/models/content_item.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vexo {

struct M3uParseResult {
    ItemVector items;
    std::vector<ContentCategory> categories;
    int liveCount = 0;
    int movieCount = 0;
    int seriesCount = 0;
};

// Every key="value" pair of an #EXTINF: line (keys made of letters, digits,
// "_" and "-", case-sensitive); a later duplicate key replaces the earlier.
QHash<QString, QString> parseExtinfAttributes(QStringView line);

// "movie", "series" or "live" from the address, the title and the group.
QString inferItemType(QStringView url, QStringView title, std::optional<QStringView> group);

// The items with each category made contiguous (groups in order of their
// first item); a generic group of two or more items is renamed from the
// names of its items.
ItemVector regroupGenericCategories(ItemVector items);

// The entries of an extended M3U text, in order, categories contiguous.
// nowMs is the time used for ids of entries without "tvg-id"; by default the
// current time.
ItemVector parseM3u(QStringView text, std::optional<qint64> nowMs = std::nullopt);
// The same over UTF-8 bytes (the form the text is downloaded in; the parser
// works on it in any case). Undecodable bytes read as QString::fromUtf8
// reads them.
ItemVector parseM3uUtf8(QByteArrayView text, std::optional<qint64> nowMs = std::nullopt);

// parseM3u plus the categories and the counts per kind, computed on plain
// data.
M3uParseResult buildM3uParseResult(QStringView text);
M3uParseResult buildM3uParseResult(QByteArrayView utf8);

// The same parse fed in pieces, as a text arrives: the pieces are the bytes
// of valid UTF-8 text (checked by the caller) in order, cut anywhere, a line
// or a sequence included. finish gives exactly what parseM3uUtf8 gives for
// the whole text with the same nowMs. The pieces need not outlive feed: they
// are gathered into one text, whose room is made once from the announced
// size (or, when the size is not known, as large as a text may be: address
// space, which costs nothing until it is written) and mapped a few megabytes
// ahead of the bytes, and grows without a copy when the text is larger.
// finish parses it
// whole (one pass over memory that is ready, and none of the regrouping and
// gathering that parts parsed one by one would need). Fed and finished by
// one thread at a time.
class M3uStreamParser {
public:
    // The most room made ahead from an announced size, and the room made for
    // a size that is not known (a body that is really larger grows past it).
    static constexpr qint64 kMostReservedBytes = qint64(1) << 30;
    // How far ahead of the bytes the room's pages are mapped.
    static constexpr qsizetype kMapStep = qsizetype(8) << 20;
    // Within an announced size, the pages are mapped in the background a
    // window of this size at a time, the next one asked for when the bytes
    // come within half a window of it (an announced size that the body
    // never reaches maps no more than that ahead of the bytes).
    static constexpr qsizetype kBackgroundWindow = qsizetype(64) << 20;

    // mostReservedBytes: kMostReservedBytes unless a test asks otherwise.
    explicit M3uStreamParser(
        std::optional<qint64> nowMs = std::nullopt, qint64 mostReservedBytes = kMostReservedBytes);
    ~M3uStreamParser();
    M3uStreamParser(const M3uStreamParser&) = delete;
    M3uStreamParser& operator=(const M3uStreamParser&) = delete;

    // The size of the whole text, when it is announced before the pieces,
    // or a negative one when it is not known (a compressed or chunked body):
    // a hint, the room of the text is made at once. A room the system
    // refuses is not made (the text's room then grows with it).
    void expectBytes(qint64 bytes);
    void feed(QByteArrayView piece);
    // The parse; the parser is spent afterwards.
    ItemVector finish();
    M3uParseResult finishResult();

private:
    qint64 m_nowMs = 0;
    qint64 m_mostReservedBytes = kMostReservedBytes;
    char* m_room = nullptr; // the text's room: pages of its own
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    qsizetype m_mappedTo = 0; // the room's bytes mapped so far
    std::uint64_t m_roomMapping = 0; // the ticket of the room's background mapping, 0 for none
    qsizetype m_backgroundTo = 0; // the announced size, up to which the room is mapped in the background

    // Asks for the next window of the room to be mapped in the background,
    // from m_mappedTo on (end: the bytes' end).
    void mapWindowAhead(qsizetype end);
};

// buildM3uParseResult in a background worker.
QFuture<M3uParseResult> parseM3uInBackground(QString text);
QFuture<M3uParseResult> parseM3uInBackground(QByteArray utf8);

} // namespace vexo
