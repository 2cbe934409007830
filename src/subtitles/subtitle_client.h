#pragma once
// SubtitleClient: the only component that talks to the backend's subtitle
// relay. Three operations (search, download, vote) under
//   <base>/api/devices/<device id, percent-encoded>/subs/<operation>
// with the header "X-Device-Key". Every failure becomes a "subErr." key;
// the last search's failure is kept for the player, which turns it into a
// message with errorText / subtitleErrorText.
//
// Requests carrying the device key follow redirects only within the same
// origin (scheme, host and port) and never from https to http, so the key
// is never handed to another host. The key is never logged.
#include "core/i18n/translations.h"
#include "core/models/json_text.h"
#include "core/net/http_client.h"
#include "core/storage/storage_service.h"
#include "subtitles/subtitle_timings.h"
#include "subtitles/subtitle_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <variant>

namespace vexo::subs {

// Bodies of at most this many bytes are read for a download's error object.
inline constexpr qsizetype kErrorBodyCap = 4096;
// The largest answer the client takes in (a subtitle file is far smaller).
inline constexpr qint64 kRelayBodyLimit = qint64(32) * 1024 * 1024;
// The per-device hourly download allowance named by "subErr.hourlyWait".
inline constexpr char kHourlyAllowance[] = "20";

// A failed HTTP exchange: the client's error and what arrived with it.
struct HttpFailure {
    net::HttpError error;
    net::HttpResponse response;
    // The body is a download's: only up to kErrorBodyCap bytes can hold an
    // error object.
    bool cappedBody = false;
};

// Any error value the messages are made from: none, a key (or other text),
// a SubtitleError, or a failed HTTP exchange.
using SubtitleFailure = std::variant<std::monostate, QString, SubtitleError, HttpFailure>;

// ---- answers -----------------------------------------------------------------
// The body as a JSON object: with capped, a body over kErrorBodyCap bytes is
// none; otherwise it is decoded as UTF-8 (malformed sequences replaced),
// trimmed, and must begin with "{" and parse as an object.
std::optional<OrderedJson> jsonErrorBody(const QByteArray& body, bool capped);
// "error" when a non-empty string; else none.
std::optional<QString> errorCodeOf(const std::optional<OrderedJson>& object);
// "provider", else "errorProvider", as text; else empty.
QString errorProviderOf(const std::optional<OrderedJson>& object);
// "retryAt" parsed as an ISO-8601 date-time; none when absent or unreadable.
std::optional<QDateTime> retryAtOf(const std::optional<OrderedJson>& object);
// The key of a relay error code; none for a code outside the table.
std::optional<QString> relayCodeKey(const QString& code);

std::optional<SubtitleOption> parseOption(const OrderedJson& json, bool extended);
SearchOutcome parseSearchResponse(const QByteArray& body);
std::optional<VoteResult> parseVoteResult(const QByteArray& body);

// ---- failures and messages ------------------------------------------------------
QString relayFailureKey(const SubtitleFailure& error, bool forSearch = false);
std::optional<std::chrono::seconds> retryAfterOf(const SubtitleFailure& error);
// (whole seconds + 59) / 60, within 1..60.
int waitMinutes(std::chrono::seconds wait);
// The provider; else "VEXO" for "subErr.network"; else fallback.
QString providerText(const QString& key, const QString& provider, const QString& fallback = {});

struct KeyedMessage {
    QString key;
    TrArgs args;
};
KeyedMessage rateLimitMessage(const QString& key, const QString& provider,
    const std::optional<QDateTime>& resetAt, const std::optional<std::chrono::seconds>& retryAfter,
    const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The key subtitleErrorText shows for an error (before the rate-limit forms).
QString messageKeyOf(const SubtitleFailure& error);
// The translated message. fallbackProvider is the client's lastErrorProvider.
QString subtitleErrorText(const SubtitleFailure& error, const QString& provider = {},
    std::optional<std::chrono::seconds> retryAfter = {}, const QString& fallbackProvider = {},
    const QDateTime& now = QDateTime::currentDateTime(), const QTimeZone& zone = QTimeZone::systemTimeZone());

// ---- requests ---------------------------------------------------------------------
// The vote's JSON body (see voteSubtitle).
OrderedJson voteBody(std::chrono::microseconds videoDuration, const std::optional<QueryParams>& query,
    const QString& lang, const QString& ref, std::chrono::microseconds watched, double delay, double speed,
    bool yes);

struct SubtitleClientOptions {
    // The backend base URL; empty: the build setting.
    QString baseUrl;
    // Read for "device_id" and "device_key"; null: StorageService::instance().
    StorageService* storage = nullptr;
    SubtitleTimings timings;
    // Now, for the quota reset time; empty: the current time.
    std::function<QDateTime()> clock;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

class SubtitleClient : public QObject {
    Q_OBJECT
public:
    // The application's instance, created on first use and kept for the run.
    static SubtitleClient& instance();

    explicit SubtitleClient(SubtitleClientOptions options = {}, QObject* parent = nullptr);

    // Never fails: an empty list means nothing usable came back, and the
    // last-search fields say why.
    QCoro::Task<QList<SubtitleOption>> searchSubtitles(SubtitleQuery query);
    // The decoded subtitle text, or the SubtitleError that stopped it.
    QCoro::Task<SubtitleText> downloadSubtitle(SubtitleOption option);
    // None on any failure and on an answer without "ok": true.
    QCoro::Task<std::optional<VoteResult>> voteSubtitle(std::chrono::microseconds videoDuration,
        std::optional<QueryParams> query, QString lang, QString ref, std::chrono::microseconds watched,
        double delay, double speed, bool yes);

    // subtitleErrorText with this client's lastErrorProvider, clock and zone.
    QString errorText(const SubtitleFailure& error, const QString& provider = {},
        std::optional<std::chrono::seconds> retryAfter = {}) const;

    // The message of the last search's failure (lastError, lastErrorProvider
    // and lastRetryAfter); "sub.noneFound" without one.
    QString lastSearchErrorText() const;

    // The last search.
    const std::optional<QString>& lastError() const { return m_lastError; }
    const QString& lastErrorProvider() const { return m_lastErrorProvider; }
    const std::optional<std::chrono::seconds>& lastRetryAfter() const { return m_lastRetryAfter; }
    const std::optional<QString>& partialNotice() const { return m_partialNotice; }

    // <base>/api/devices/<id>/subs/<operation>?<params, each percent-encoded>
    QUrl relayUrl(const QString& operation, const QueryParams& params) const;

private:
    StorageService& storage() const;
    QDateTime now() const;
    // A client for one request, with its receive time-out.
    std::unique_ptr<net::HttpClient> makeHttp(std::chrono::milliseconds receiveTimeout) const;

    SubtitleClientOptions m_options;
    std::optional<QString> m_lastError;
    QString m_lastErrorProvider;
    std::optional<std::chrono::seconds> m_lastRetryAfter;
    std::optional<QString> m_partialNotice;
};

} // namespace vexo::subs
