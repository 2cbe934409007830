#pragma once
// The online side of the subtitle tests: a client of the fake relay with
// limits no test run reaches, the player's subtitle options over it, and a
// search answer's option.

#include "player/mpv_test_support.h"
#include "player/player_host.h"
#include "player/player_screen.h"
#include "subtitles/player_subtitles.h"
#include "subtitles/subtitle_client.h"
#include "support/fake_relay.h"
#include "support/test_timings.h"

namespace vexo::test {

inline subs::SubtitleClientOptions relayClientOptions(const FakeRelay& relay, StorageService* storage)
{
    subs::SubtitleClientOptions c;
    c.baseUrl = relay.baseUrl();
    c.storage = storage;
    c.timings.relayConnectTimeout = TestTimings::kLongLimit;
    c.timings.relayReceiveTimeout = TestTimings::kLongLimit;
    c.timings.voteReceiveTimeout = TestTimings::kLongLimit;
    return c;
}

// No item has panel ids.
inline subs::PlayerSubtitlesOptions playerSubtitlesOptions(
    subs::SubtitleClient* client, StorageService* storage)
{
    subs::PlayerSubtitlesOptions o;
    o.client = client;
    o.storage = storage;
    o.vodIds = [](ContentItem) -> QCoro::Task<std::optional<subs::PanelIds>> { co_return std::nullopt; };
    return o;
}

// One English option of a search answer.
inline QByteArray relayOption(const char* ref, int n, const char* release)
{
    return QStringLiteral(R"({"ref":"%1","lang":"en","provider":"OpenSubtitles","langName":"English",)"
                          R"("downloads":40,"release":"%2","n":%3})")
        .arg(QString::fromLatin1(ref), QString::fromLatin1(release))
        .arg(n)
        .toUtf8();
}

// A list of one film at url.
inline ItemList oneFilm(const QString& id, const QString& name, const QString& url)
{
    ContentItem film;
    film.id = id;
    film.name = name;
    film.type = QStringLiteral("movie");
    film.streamUrl = url;
    return std::make_shared<const ItemVector>(ItemVector { film });
}

// The player page over the real engine, its controls kept up, and its
// playback diagnostics ending within the test, not after it.
inline PlayerScreenDeps realEnginePlayerDeps(PlayerHost* host, subs::PlayerSubtitles* subtitles)
{
    using namespace std::chrono_literals;
    PlayerScreenDeps deps;
    deps.host = host;
    deps.subtitles = subtitles;
    deps.createEngine = &makeSilentEngine;
    deps.timings.controlsHide = 600s;
    deps.timings.diagnosticsInterval = 5ms;
    return deps;
}

} // namespace vexo::test
