#pragma once
// The pure parts of opening a stream and recovering from its failure: how a
// failure text is classified, how long a fast retry waits, how an Xtream play
// link is rebuilt on the playlist's current server and credentials, which
// message explains a final failure, and the short form of a failure for the
// debug log. The two-byte link probe is here too.

#include "core/models/content_item.h"
#include "core/models/playlist_identity.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

// The text of a failure the no-data watchdog reports.
inline constexpr char kWatchdogFailureText[] = "No data received from the server (timeout).";

// The engine's network error codes (BAD_HTTP_STATUS, NETWORK_CONNECTION_FAILED,
// NETWORK_CONNECTION_TIMEOUT), case-sensitive.
bool isIoError(const QString& text);
// Words of a format or decoding failure, in any letter case.
bool isFormatError(const QString& text);
// A 404 status or "not found", in any letter case.
bool isNotFoundError(const QString& text);

// Delay of fast retry number `attempt` (1..3): attempt long units for the
// engine's network error codes, attempt short units otherwise.
std::chrono::milliseconds retryDelay(
    const QString& text, int attempt, std::chrono::milliseconds ioUnit, std::chrono::milliseconds unit);

// Not empty and only the digits 0 to 9.
bool isAllDigits(const QString& text);
// 1 to 5 characters, the first a letter, all letters or digits.
bool isStreamExtension(const QString& text);

// The link rebuilt as server/[prefix/]user/password/name.ext; none when the
// link is not an http(s) play link that can be rebuilt.
std::optional<QString> buildXtreamLink(const QString& link, const QString& itemId,
    const std::optional<XtreamCredentials>& credentials, const QString& kind);

// The panel credentials the item carries in its extra data ("_server",
// "_username", "_password", all three not empty); none otherwise.
std::optional<XtreamCredentials> itemPanelCredentials(const ContentItem& item);

// The series id of an episode: "series_id" of the extra data, else of its
// "info" map, as trimmed text that is all digits; none otherwise.
std::optional<QString> seriesIdFromInfo(const ExtraData& extra);

// The translation key of a final failure (first rule that applies): a web
// page; not served (404/410 or a not-found text); gone; refused statuses;
// 404/410; 511; a format text; 200..399; a not-found text; else offline.
QString failureMessageKey(
    const QString& text, bool notServed, bool gone, bool html, std::optional<int> status);

// The answer of a link probe: the status, none when nothing answered,
// whether the answer was a web page, and whether any of the asked bytes came.
struct LinkProbeAnswer {
    std::optional<int> status;
    bool html = false;
    bool bytesReceived = false;
};

// A format failure text is also what the engine says about a web page or a
// server that stops sending after its headers. The text counts as a format
// failure only when the probe shows the link serving media bytes; otherwise
// the probe's own verdict is given.
QString finalFailureMessageKey(
    const QString& text, bool notServed, bool gone, const std::optional<LinkProbeAnswer>& probe);

// Short form of a failure: the error code (without "ERROR_CODE_") and the
// last " | " part cut to 90 characters, joined by " · "; none with neither.
std::optional<QString> errorDigest(const QString& text);

// One GET of link asking for its first two bytes, with the player's
// User-Agent, redirects followed (at most 5) and every status taken as an
// answer. The request ends at the first body bytes (nothing of the body is
// kept). Never fails: no answer within `limit` (connect and receive) gives
// no status.
QCoro::Task<LinkProbeAnswer> probeLink(QString link, std::chrono::milliseconds limit);

} // namespace vexo
