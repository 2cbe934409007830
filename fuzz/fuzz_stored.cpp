// Any bytes as the stored text of a record: read as a favourite folder, a
// favourite item, a playlist entry, a panel account and a subtitle index
// entry. No crash, no sanitizer report, no hang, and what reads writes back
// to a text that reads back to the same record (read in a zone with summer
// time, where some local times do not exist and others come twice).
#include "core/models/favorites.h"
#include "core/models/json_text.h"
#include "core/models/playlist_entry.h"
#include "core/models/xtream_account.h"
#include "subtitles/subtitle_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace vexo;

// Aborting is what makes libFuzzer record the input as a crash. As this never returns, the checks
// below can dereference an optional right after testing it.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_stored: %s\n", what);
    std::abort();
}

// A fixed clock, so the same input gives the same result on every run.
constexpr qint64 kNowMs = 1'700'000'000'000;

// Compares the pointed-to contents, not the handles. Two absent values are equal; an absent one
// and a present one differ, even if the present one is empty.
bool sameExtra(const ExtraData& a, const ExtraData& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

void checkFolder(const QString& text)
{
    const auto first = decodeFavoriteFolder(text, kNowMs);
    // Refusing the text is a valid outcome; only a text that reads has to survive the round trip.
    if (!first)
        return;
    // The second read gets a clock 1 ms later, so a createdAt taken from the clock instead of the
    // written text would show up as 1'700'000'000'001 against 1'700'000'000'000.
    const auto again = decodeFavoriteFolder(encodeFavoriteFolder(*first), kNowMs + 1);
    if (!again)
        fail("a favourite folder that read writes back to a text that does not");
    if (again->id != first->id || again->sectionType != first->sectionType || again->name != first->name
        || again->createdAt != first->createdAt)
        fail("a favourite folder reads back otherwise");
}

void checkItem(const QString& text)
{
    const auto first = decodeFavoriteItem(text, kNowMs);
    if (!first)
        return;
    const auto again = decodeFavoriteItem(encodeFavoriteItem(*first), kNowMs + 1);
    if (!again)
        fail("a favourite item that read writes back to a text that does not");
    const FavoriteItem& a = *first;
    const FavoriteItem& b = *again;
    // The extra data goes through sameExtra() because it may be absent on either side.
    if (a.id != b.id || a.itemId != b.itemId || a.itemType != b.itemType || a.title != b.title
        || a.streamUrl != b.streamUrl || a.logoUrl != b.logoUrl || a.category != b.category
        || a.countryCode != b.countryCode || a.folderId != b.folderId || a.sectionType != b.sectionType
        || a.createdAt != b.createdAt || !sameExtra(a.extraData, b.extraData))
        fail("a favourite item reads back otherwise");
}

void checkPlaylist(const QString& text)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNowMs);
    const auto first = playlistEntryFromJsonText(text, now);
    if (!first)
        return;
    // A clock one second later: a time taken from it would drift by 1000 ms, which is neither of
    // the two drifts accepted below.
    const auto again = playlistEntryFromJsonText(first->toJsonText(), now.addSecs(1));
    if (!again)
        fail("a playlist entry that read writes back to a text that does not");
    const PlaylistEntry& a = *first;
    const PlaylistEntry& b = *again;
    if (a.id != b.id || a.name != b.name || a.url != b.url || a.type != b.type || a.username != b.username
        || a.password != b.password)
        fail("a playlist entry reads back otherwise");
    // The stored time has whole milliseconds and no zone: the same instant
    // comes back, except in the hour a clock change repeats, which it may
    // read as either.
    const qint64 drift = a.createdAt.msecsTo(b.createdAt);
    // When Berlin's clocks go back, 02:30 happens twice, at 00:30 and at 01:30 UTC. Reading it as
    // the other one shifts the instant by 3'600'000 ms in either direction, hence the absolute
    // value.
    if (drift != 0 && std::abs(drift) != 3'600'000)
        fail("a playlist entry's time reads back otherwise");
    // Both readings of a repeated hour have the same local text, so this must hold even when the
    // drift is an hour. It also covers invalid times, for which msecsTo() gives 0.
    if (playlistCreatedAtText(a.createdAt) != playlistCreatedAtText(b.createdAt))
        fail("a playlist entry's time writes back otherwise");
}

void checkAccount(const OrderedJson& json)
{
    const auto first = xtreamAccountFromStoredJson(json);
    if (!first)
        return;
    // Goes through real text rather than handing the tree straight back, so a value that is lost
    // in writing or parsing is caught too.
    const auto parsed = parseJson(dumpJson(xtreamAccountToJson(*first)));
    if (!parsed)
        fail("a panel account writes a text that does not parse");
    const auto again = xtreamAccountFromStoredJson(*parsed);
    if (!again)
        fail("a panel account that read writes back to a text that does not");
    const XtreamAccountInfo& a = *first;
    const XtreamAccountInfo& b = *again;
    if (a.status != b.status || a.expiresAt != b.expiresAt || a.maxConnections != b.maxConnections
        || a.activeConnections != b.activeConnections || a.isTrial != b.isTrial || a.username != b.username)
        fail("a panel account reads back otherwise");
}

void checkSubtitle(const OrderedJson& json)
{
    using vexo::subs::CachedSubtitle;
    const auto first = CachedSubtitle::fromJson(json);
    if (!first)
        return;
    const auto parsed = parseJson(dumpJson(first->toJson()));
    if (!parsed)
        fail("a subtitle entry writes a text that does not parse");
    const auto again = CachedSubtitle::fromJson(*parsed);
    if (!again)
        fail("a subtitle entry that read writes back to a text that does not");
    const CachedSubtitle& a = *first;
    const CachedSubtitle& b = *again;
    // A missing film and one with default parameters count as equal here.
    if (a.itemId != b.itemId || a.lang != b.lang || a.name != b.name || a.provider != b.provider
        || a.file != b.file || a.ts != b.ts || a.lastUsed != b.lastUsed || a.release != b.release
        || a.ref != b.ref || a.n != b.n || a.variantKey != b.variantKey
        || a.film.value_or(vexo::subs::QueryParams()) != b.film.value_or(vexo::subs::QueryParams()))
        fail("a subtitle entry reads back otherwise");
}

} // namespace

// libFuzzer calls this once, before the first input, so the zone is set before any local time is
// worked out.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The last argument overwrites a TZ already in the environment, so a failing input fails alike
    // on machines in other zones.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Undecodable bytes become U+FFFD here, so the checks work on the replaced text, not the raw
    // bytes.
    const QString text = QString::fromUtf8(bytes);
    checkFolder(text);
    checkItem(text);
    checkPlaylist(text);
    // The first three readers take the text itself, JSON or not. These two take a parsed tree,
    // which may be any JSON value, not just an object.
    if (const auto json = parseJson(text)) {
        checkAccount(*json);
        checkSubtitle(*json);
    }
    return 0;
}
