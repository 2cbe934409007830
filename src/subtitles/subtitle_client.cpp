/*
 * Sends the search, download and vote requests to the relay and turns the answers into options,
 * subtitle text, vote results or message keys. A search stores its request's parameters in each
 * option it returns, and a download sends them back with the option's ref and language. Failures
 * of a request pass through relayFailureKey, which weighs the transport error, the code in a JSON
 * body and the HTTP status, in that order; subtitleErrorText later makes the translated sentence.
 * The error, its provider, the wait and the partial notice of a search are kept in the client, so
 * read them before the next search starts, because it clears them. Downloads carry their error in
 * the returned value instead.
 */
#include "subtitles/subtitle_client.h"

#include "core/base/log.h"
#include "core/i18n/language_names.h"
#include "subtitles/subtitle_decoding.h"

#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cmath>

#ifndef VEXO_BACKEND_BASE_URL
// Used only when the build defines no base URL; a non-empty baseUrl in the client's options takes
// precedence over either.
#define VEXO_BACKEND_BASE_URL "http://127.0.0.1"
#endif

namespace vexo::subs {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

const QString kTag = QStringLiteral("[SUBTITLES] ");

QString lossyUtf8(QByteArrayView bytes)
{
    // Invalid bytes become replacement characters instead of failing. The flag keeps a leading
    // byte order mark in the text, so a body that begins with one does not start with a brace when
    // jsonErrorBody tests it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Absent, null and "not an object" all give a null pointer, so callers need a single test. The
// pointer refers into the given object and must not outlive it.
const OrderedJson* member(const OrderedJson& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The text of a member: empty when absent or null.
QString textOf(const OrderedJson& object, const char* key)
{
    const OrderedJson* v = member(object, key);
    return v ? jsonValueText(*v) : QString();
}

// A finite number's integer part, or a text that parses as an integer
// (trimmed first when trim is set).
std::optional<qint64> integerOf(const OrderedJson* v, bool trim = true)
{
    if (!v)
        return std::nullopt;
    if (v->is_number())
        return jsonInteger(*v);
    if (v->is_string()) {
        QString t = toQString(v->get<std::string>());
        if (trim)
            t = t.trimmed();
        else if (t != t.trimmed())
            return std::nullopt; // QString::toLongLong would skip the spaces
        bool ok = false;
        // The whole text has to be an integer in range: "12" gives 12, while "12.5", "12 files" or
        // a number beyond 64 bits leaves ok false and gives no value.
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Zero and negative numbers count as missing here, unlike in countOf. Large values are capped
// before the narrowing cast, so 3000000000 gives 2147483647 and does not wrap to a negative
// number.
std::optional<int> positiveInt(const OrderedJson& object, const char* key)
{
    const std::optional<qint64> n = integerOf(member(object, key));
    if (!n || *n < 1)
        return std::nullopt;
    return int(std::min<qint64>(*n, std::numeric_limits<int>::max()));
}

// For tallies: a missing, malformed or negative number becomes 0, so callers need no separate
// "unknown" case.
int countOf(const OrderedJson& object, const char* key)
{
    const std::optional<qint64> n = integerOf(member(object, key));
    if (!n || *n < 0)
        return 0;
    return int(std::min<qint64>(*n, std::numeric_limits<int>::max()));
}

// Accepts only the JSON boolean; the text "true" or the number 1 counts as false.
bool isTrue(const OrderedJson& object, const char* key)
{
    const OrderedJson* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

const HttpFailure* httpFailureOf(const SubtitleFailure& error)
{
    return std::get_if<HttpFailure>(&error);
}

// The failure itself remembers whether the size cap applies to its body: searches set it to false,
// downloads to true.
std::optional<OrderedJson> failureBody(const HttpFailure& f)
{
    return jsonErrorBody(f.response.body, f.cappedBody);
}

bool isTimeout(net::HttpErrorKind kind)
{
    using K = net::HttpErrorKind;
    return kind == K::ConnectTimeout || kind == K::SendTimeout || kind == K::ReceiveTimeout;
}

// A rejected certificate is grouped with an unreachable host, so both lead to the network message.
bool isConnectionFailure(net::HttpErrorKind kind)
{
    using K = net::HttpErrorKind;
    return kind == K::Connection || kind == K::BadCertificate;
}

QString percentEncoded(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// For the log only; the text shown to the user comes from subtitleErrorText.
QString failureText(const SubtitleFailure& error)
{
    if (const auto* f = httpFailureOf(error))
        return f->error.text();
    if (const auto* e = std::get_if<SubtitleError>(&error))
        return e->describe();
    if (const auto* s = std::get_if<QString>(&error))
        return *s;
    return QStringLiteral("none");
}

} // namespace

// ---- answers -------------------------------------------------------------------

std::optional<OrderedJson> jsonErrorBody(const QByteArray& body, bool capped)
{
    // The size test comes first, so a large subtitle file is not decoded to text and trimmed just
    // to look for an error in it. A body of exactly the cap is still examined.
    if (capped && body.size() > kErrorBodyCap)
        return std::nullopt;
    const QString text = lossyUtf8(body).trimmed();
    // A cheap test before parsing: ordinary subtitle text normally stops here. A JSON array or a
    // bare value is turned away too, since callers look up members by name.
    if (!text.startsWith(QLatin1Char('{')))
        return std::nullopt;
    std::optional<OrderedJson> json = parseJson(text);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// Gives a code only for a non-empty string, so a successful answer with no error, a null error or
// an empty one reads as "no code".
std::optional<QString> errorCodeOf(const std::optional<OrderedJson>& object)
{
    if (!object)
        return std::nullopt;
    const OrderedJson* v = member(*object, "error");
    if (!v || !v->is_string())
        return std::nullopt;
    const QString code = toQString(v->get<std::string>());
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

QString errorProviderOf(const std::optional<OrderedJson>& object)
{
    if (!object)
        return {};
    // A non-null "provider" decides even when its text is empty; "errorProvider" is consulted only
    // when the first member is absent or null.
    if (member(*object, "provider"))
        return textOf(*object, "provider");
    return textOf(*object, "errorProvider");
}

std::optional<QDateTime> retryAtOf(const std::optional<OrderedJson>& object)
{
    if (!object)
        return std::nullopt;
    const OrderedJson* v = member(*object, "retryAt");
    if (!v || !v->is_string())
        return std::nullopt;
    // Expects an ISO date and time, with or without milliseconds. One without an offset is read as
    // local time; an unreadable one gives no reset time and does not fail the whole answer.
    const QDateTime t = QDateTime::fromString(toQString(v->get<std::string>()), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// An unlisted code gives no value, so that each caller picks its own fallback: the parsers of a
// 2xx answer use the server error, while relayFailureKey goes on to the HTTP status.
std::optional<QString> relayCodeKey(const QString& code)
{
    static const QList<std::pair<QString, QString>> table = {
        { QStringLiteral("rate_limited"), QStringLiteral("subErr.hourly") },
        { QStringLiteral("quota"), QStringLiteral("subErr.quota") },
        { QStringLiteral("provider_error"), QStringLiteral("subErr.server") },
        { QStringLiteral("no_results"), QStringLiteral("subErr.noResults") },
        { QStringLiteral("no_link"), QStringLiteral("subErr.noLink") },
        { QStringLiteral("not_configured"), QStringLiteral("subErr.unavailable") },
        { QStringLiteral("unavailable"), QStringLiteral("subErr.unavailable") },
        { QStringLiteral("bad_request"), QStringLiteral("subErr.unknown") },
    };
    for (const auto& [c, key] : table) {
        if (c == code)
            return key;
    }
    return std::nullopt;
}

std::optional<SubtitleOption> parseOption(const OrderedJson& json, bool extended)
{
    if (!json.is_object())
        return std::nullopt;
    SubtitleOption o;
    // The ref and the language are the two required members; without either the option is dropped,
    // since a download sends both. The other members have defaults.
    o.ref = textOf(json, "ref").trimmed();
    if (o.ref.isEmpty())
        return std::nullopt;
    o.lang = textOf(json, "lang").trimmed().toLower();
    if (o.lang.isEmpty())
        return std::nullopt;
    o.provider = textOf(json, "provider").trimmed();
    if (o.provider.isEmpty()) {
        // The prefix of the ref names the provider when the answer does not. The match is
        // case-sensitive, and with another prefix the provider stays empty.
        if (o.ref.startsWith(QLatin1String("subdl:")))
            o.provider = QStringLiteral("SubDL");
        else if (o.ref.startsWith(QLatin1String("os:")))
            o.provider = QStringLiteral("OpenSubtitles");
    }
    // The language's own name wins over the one the relay sends, and the last resort is the code
    // in capitals: an unknown "xx" without a langName is shown as "XX".
    if (std::optional<QString> native = nativeLanguageName(o.lang)) {
        o.langName = *native;
    } else {
        o.langName = textOf(json, "langName").trimmed();
        if (o.langName.isEmpty())
            o.langName = o.lang.toUpper();
    }
    // Parsed without trimming, so a text such as " 12 " counts as 0 downloads, while "12" gives
    // 12. Negative counts also become 0.
    const std::optional<qint64> downloads = integerOf(member(json, "downloads"), false);
    o.downloads = downloads && *downloads > 0
        ? int(std::min<qint64>(*downloads, std::numeric_limits<int>::max()))
        : 0;
    // The fields below are read only from a version 2 answer; otherwise they keep the defaults of
    // SubtitleOption even if the JSON happens to contain them.
    if (extended) {
        o.n = positiveInt(json, "n");
        o.stored = isTrue(json, "stored");
        o.confirmed = isTrue(json, "confirmed");
        o.up = countOf(json, "up");
        o.down = countOf(json, "down");
        if (const OrderedJson* mine = member(json, "mine"); mine && mine->is_object()) {
            o.triedByMe = isTrue(*mine, "tried");
            const OrderedJson* vote = member(*mine, "vote");
            if (vote && vote->is_string()) {
                const QString v = toQString(vote->get<std::string>());
                // Any other vote text is ignored, so myVote holds "yes", "no" or its default.
                if (v == QLatin1String("yes") || v == QLatin1String("no"))
                    o.myVote = v;
            }
        }
    }
    o.release = textOf(json, "release");
    return o;
}

SearchOutcome parseSearchResponse(const QByteArray& body)
{
    SearchOutcome out;
    // Read without the size cap: here the JSON is the expected content, and a long list of options
    // may exceed what an error body would. A body that is not a JSON object becomes a server
    // error.
    const std::optional<OrderedJson> json = jsonErrorBody(body, false);
    if (!json) {
        out.errorKey = QStringLiteral("subErr.server");
        return out;
    }
    const OrderedJson* v = member(*json, "v");
    // The number 2 or 2.0 switches on the extended fields; the text "2" does not.
    out.extended = v && v->is_number() && v->get<double>() == 2.0;
    if (const OrderedJson* options = member(*json, "options"); options && options->is_array()) {
        for (const OrderedJson& element : *options) {
            // A malformed entry is skipped on its own and the rest of the list survives, in the
            // order the relay sent it.
            if (std::optional<SubtitleOption> o = parseOption(element, out.extended))
                out.options.append(std::move(*o));
        }
    }
    const std::optional<QString> code = errorCodeOf(json);
    auto keyOf = [](const QString& c) { return relayCodeKey(c).value_or(QStringLiteral("subErr.server")); };
    if (!out.options.isEmpty()) {
        // Options together with a code mean a partly failed search, so the code's key is kept
        // beside them. A "no_results" code contradicts a non-empty list and is dropped.
        if (code && *code != QLatin1String("no_results"))
            out.errorKey = keyOf(*code);
    } else {
        // An empty list always ends up with a key: that of the code if there is one, otherwise "no
        // results".
        out.errorKey = code ? keyOf(*code) : QStringLiteral("subErr.noResults");
    }
    out.errorProvider = errorProviderOf(json);
    if (out.extended) {
        const QString partial = textOf(*json, "partial");
        if (partial == QLatin1String("provider_error"))
            out.partialNotice = QStringLiteral("sub.partialProviders");
        else if (partial == QLatin1String("rate_limited"))
            out.partialNotice = QStringLiteral("sub.partialLimit");
    }
    return out;
}

std::optional<VoteResult> parseVoteResult(const QByteArray& body)
{
    const std::optional<OrderedJson> json = jsonErrorBody(body, false);
    // Requires "ok" to be boolean true, so an answer that is merely valid JSON is not taken for a
    // counted vote.
    if (!json || !isTrue(*json, "ok"))
        return std::nullopt;
    VoteResult r;
    r.n = positiveInt(*json, "n");
    r.confirmed = isTrue(*json, "confirmed");
    r.confirmedN = positiveInt(*json, "confirmedN");
    r.up = countOf(*json, "up");
    r.down = countOf(*json, "down");
    return r;
}

// ---- failures and messages ------------------------------------------------------

QString relayFailureKey(const SubtitleFailure& error, bool forSearch)
{
    if (const auto* e = std::get_if<SubtitleError>(&error))
        return e->key;
    const HttpFailure* f = httpFailureOf(error);
    if (!f)
        return QStringLiteral("subErr.unknown");
    // Transport errors are settled before the body and the status are read.
    if (isTimeout(f->error.kind))
        return QStringLiteral("subErr.serverTimeout");
    if (isConnectionFailure(f->error.kind))
        return QStringLiteral("subErr.network");
    const std::optional<OrderedJson> body = failureBody(*f);
    const std::optional<QString> code = errorCodeOf(body);
    // The same code has two meanings: for a search it is the search limit, while for a download
    // relayCodeKey turns it into the hourly limit.
    if (forSearch && code == QStringLiteral("rate_limited"))
        return QStringLiteral("subErr.searchLimit");
    // A provider error that names no provider cannot be blamed on one of them, so a search reports
    // the whole service as unavailable.
    if (forSearch && code == QStringLiteral("provider_error") && errorProviderOf(body).isEmpty())
        return QStringLiteral("subErr.unavailable");
    if (code) {
        if (std::optional<QString> key = relayCodeKey(*code))
            return *key;
    }
    // Reached when the body gave no known code. A bare 429 is thus "busy", while a 429 carrying
    // "rate_limited" has already become a limit message. Statuses not listed, such as 404 or 500,
    // mean unavailable, and 0 means that no response came.
    const int status = f->response.status;
    if (status == 400)
        return QStringLiteral("subErr.unknown");
    if (status == 401 || status == 403)
        return QStringLiteral("subErr.device");
    if (status == 429)
        return QStringLiteral("subErr.busy");
    if (status != 0)
        return QStringLiteral("subErr.unavailable");
    return QStringLiteral("subErr.network");
}

std::optional<seconds> retryAfterOf(const SubtitleFailure& error)
{
    if (const auto* e = std::get_if<SubtitleError>(&error))
        return e->retryAfter;
    const HttpFailure* f = httpFailureOf(error);
    // The header counts only on a 429; on another status a wait would not describe a limit.
    if (!f || f->response.status != 429)
        return std::nullopt;
    bool ok = false;
    // Only the form in seconds is understood. A header holding a date fails the conversion and
    // gives no wait, as do zero and negative numbers.
    const qint64 s = QString::fromLatin1(f->response.header("retry-after")).trimmed().toLongLong(&ok);
    if (!ok || s <= 0)
        return std::nullopt;
    return seconds(s);
}

int waitMinutes(seconds wait)
{
    const qint64 s = wait.count();
    // Rounds up, so the message does not promise too short a wait: 60 s gives 1 and 61 s gives (61
    // + 59) / 60 = 2. The clamp turns 0 s into 1 minute and two hours into 60.
    return int(std::clamp<qint64>((s + 59) / 60, 1, 60));
}

QString providerText(const QString& key, const QString& provider, const QString& fallback)
{
    if (!provider.isEmpty())
        return provider;
    // A network failure happened on the way to the relay, so the fallback, which for a download is
    // the option's provider, must not be named as its cause.
    if (key == QLatin1String("subErr.network"))
        return QStringLiteral("VEXO");
    return fallback;
}

KeyedMessage rateLimitMessage(const QString& key, const QString& provider,
    const std::optional<QDateTime>& resetAt, const std::optional<seconds>& retryAfter, const QDateTime& now,
    const QTimeZone& zone)
{
    // Keeps the sentence readable when no provider is known; without it the placeholder would be
    // filled with nothing.
    const QString p = provider.isEmpty() ? QStringLiteral("—") : provider;
    // The sentences with a waiting time need one; without it the plain key is used at the end of
    // the function.
    if (key == QLatin1String("subErr.hourly") && retryAfter) {
        return { QStringLiteral("subErr.hourlyWait"),
            { { QStringLiteral("n"), QString::fromLatin1(kHourlyAllowance) },
                { QStringLiteral("m"), QString::number(waitMinutes(*retryAfter)) } } };
    }
    if (key == QLatin1String("subErr.searchLimit") && retryAfter)
        return { QStringLiteral("subErr.searchWait"),
            { { QStringLiteral("m"), QString::number(waitMinutes(*retryAfter)) } } };
    if (key == QLatin1String("subErr.quota")) {
        std::optional<QDateTime> reset = resetAt;
        // An explicit reset time wins over the wait. With only a wait of 1800 s at 14:10 the
        // message says 14:40, shown in the given zone.
        if (!reset && retryAfter)
            reset = now.addSecs(retryAfter->count());
        if (reset) {
            return { QStringLiteral("subErr.quotaUntil"),
                { { QStringLiteral("p"), p },
                    { QStringLiteral("t"), reset->toTimeZone(zone).toString(QStringLiteral("HH:mm")) } } };
        }
    }
    return { key, { { QStringLiteral("p"), p } } };
}

QString messageKeyOf(const SubtitleFailure& error)
{
    // A string is either a message key already, as searchSubtitles stores it, and passes
    // unchanged, or free text such as an exception's, which must not be looked up as a key.
    if (const auto* s = std::get_if<QString>(&error))
        return s->startsWith(QLatin1String("subErr.")) ? *s : QStringLiteral("subErr.unknown");
    if (const auto* e = std::get_if<SubtitleError>(&error))
        return e->key;
    if (const HttpFailure* f = httpFailureOf(error)) {
        if (isTimeout(f->error.kind))
            return QStringLiteral("subErr.timeout");
        if (isConnectionFailure(f->error.kind))
            return QStringLiteral("subErr.network");
        // Works from the status alone and ignores the body, unlike relayFailureKey; the same 429
        // is "quota" here and "busy" there.
        const int status = f->response.status;
        if (status == 401 || status == 403)
            return QStringLiteral("subErr.badKey");
        if (status == 404)
            return QStringLiteral("subErr.notFound");
        if (status == 406 || status == 429)
            return QStringLiteral("subErr.quota");
        // The specific statuses above must be tested first, because this range would swallow them.
        // Only a status of 0 or less falls through to the network message.
        if (status > 0 && status < 500)
            return QStringLiteral("subErr.http");
        if (status >= 500)
            return QStringLiteral("subErr.server");
        return QStringLiteral("subErr.network");
    }
    return QStringLiteral("subErr.unknown");
}

QString subtitleErrorText(const SubtitleFailure& error, const QString& provider,
    std::optional<seconds> retryAfter, const QString& fallbackProvider, const QDateTime& now,
    const QTimeZone& zone)
{
    // The empty failure means that nothing went wrong but nothing was found either, so it has its
    // own sentence and needs no provider or wait.
    if (std::holds_alternative<std::monostate>(error))
        return tr(u"sub.noneFound");
    const QString key = messageKeyOf(error);
    const auto* subtitleError = std::get_if<SubtitleError>(&error);
    QString p = provider;
    // The provider is taken from the caller, then from the error, then from the fallback; the
    // first non-empty one is used.
    if (p.isEmpty() && subtitleError)
        p = subtitleError->provider;
    if (p.isEmpty())
        p = fallbackProvider;
    // A wait passed by the caller is kept; the error is asked only when there is none.
    if (!retryAfter)
        retryAfter = retryAfterOf(error);
    const std::optional<QDateTime> resetAt = subtitleError ? subtitleError->resetAt : std::nullopt;
    const KeyedMessage m = rateLimitMessage(key, p, resetAt, retryAfter, now, zone);
    return trArgs(m.key, m.args);
}

// ---- requests ---------------------------------------------------------------------

OrderedJson voteBody(std::chrono::microseconds videoDuration, const std::optional<QueryParams>& query,
    const QString& lang, const QString& ref, std::chrono::microseconds watched, double delay, double speed,
    bool yes)
{
    OrderedJson body = OrderedJson::object();
    if (query) {
        // The search parameters go in first so that the fields set below replace any of the same
        // name; in the reverse order an old "lang" or "ref" could override the one voted on.
        for (const auto& [k, v] : *query)
            body[toStdString(k)] = toStdString(v);
    }
    body["ref"] = toStdString(ref);
    body["lang"] = toStdString(lang);
    body["vote"] = yes ? "yes" : "no";
    // Whole milliseconds within ten minutes either way: 0.25 s gives 250 and 700 s gives 600000.
    // NaN and infinity become 0, because clamping does not remove a NaN and converting it to an
    // integer is undefined.
    const double delayMs
        = std::isfinite(delay) ? std::clamp(std::round(delay * 1000.0), -600000.0, 600000.0) : 0.0;
    body["delayMs"] = qint64(delayMs);
    // A speed that is not finite is sent as 1.0, normal speed; others are held between half and
    // double.
    body["speed"] = std::isfinite(speed) ? std::clamp(speed, 0.5, 2.0) : 1.0;
    const qint64 durationSec = duration_cast<seconds>(videoDuration).count();
    // Left out when under one second, so an unknown duration is not reported as a real 0. The cap
    // is 86400 s, one day; the watched time below follows the same rule.
    if (durationSec > 0)
        body["durationSec"] = std::min<qint64>(durationSec, 86400);
    const qint64 watchedSec = duration_cast<seconds>(watched).count();
    if (watchedSec > 0)
        body["watchedSec"] = std::min<qint64>(watchedSec, 86400);
    return body;
}

SubtitleClient& SubtitleClient::instance()
{
    // Created on first use and never deleted, so it is not torn down among the static objects at
    // exit, when others may still hold the reference.
    static SubtitleClient* client = new SubtitleClient();
    return *client;
}

SubtitleClient::SubtitleClient(SubtitleClientOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

StorageService& SubtitleClient::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

QDateTime SubtitleClient::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QUrl SubtitleClient::relayUrl(const QString& operation, const QueryParams& params) const
{
    QString base = m_options.baseUrl.isEmpty() ? QStringLiteral(VEXO_BACKEND_BASE_URL) : m_options.baseUrl;
    // Removes all trailing slashes, since the path appended below starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString url = base + QStringLiteral("/api/devices/") + percentEncoded(storage().deviceId())
        + QStringLiteral("/subs/") + operation;
    QStringList pairs;
    // Both name and value are encoded, so an ampersand or equals sign inside a title cannot split
    // the query. The order of the parameters is kept.
    for (const auto& [k, v] : params)
        pairs << percentEncoded(k) + QLatin1Char('=') + percentEncoded(v);
    if (!pairs.isEmpty())
        url += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return QUrl(url, QUrl::StrictMode);
}

// Each request builds its own client, so the device key is read from storage every time and a
// changed key applies from the next request. Sending shares the connect timeout; only the receive
// timeout differs between callers.
std::unique_ptr<net::HttpClient> SubtitleClient::makeHttp(std::chrono::milliseconds receiveTimeout) const
{
    net::HttpClientConfig config;
    config.timings.connectTimeout = m_options.timings.relayConnectTimeout;
    config.timings.sendTimeout = m_options.timings.relayConnectTimeout;
    config.timings.receiveTimeout = receiveTimeout;
    config.statusRule = net::StatusRule::Only2xx;
    config.maxRedirects = 5;
    config.sameOriginRedirects = true;
    config.bodySizeLimit = kRelayBodyLimit;
    config.headers = { { QByteArrayLiteral("X-Device-Key"), storage().deviceKey().toUtf8() } };
    return std::make_unique<net::HttpClient>(config);
}

QCoro::Task<QList<SubtitleOption>> SubtitleClient::searchSubtitles(SubtitleQuery query)
{
    // The client may be destroyed while the request waits. The guard lives in the coroutine's
    // frame and has to be tested after the wait before a member is touched.
    QPointer<SubtitleClient> self(this);
    // Cleared before the first wait, so the outcome of an earlier search is not shown while this
    // one runs or after it succeeds.
    m_lastError.reset();
    m_lastErrorProvider.clear();
    m_lastRetryAfter.reset();
    m_partialNotice.reset();
    debugLog(kTag + QStringLiteral("search ") + query.describe());

    const QueryParams params = query.toParams();
    // The version goes only into the copy that is sent. The options keep the plain parameters,
    // which downloads extend with their own version and votes copy into their body.
    QueryParams sent = params;
    sent.append({ QStringLiteral("v"), QStringLiteral("2") });

    SubtitleFailure failure;
    net::HttpResult result;
    try {
        std::unique_ptr<net::HttpClient> http = makeHttp(m_options.timings.relayReceiveTimeout);
        const QUrl url = relayUrl(QStringLiteral("search"), sent);
        auto request = http->get(url);
        result = co_await std::move(request);
    } catch (const std::exception& e) {
        // Covers failures while building the client or the URL as well as during the wait. As free
        // text it becomes the unknown error below.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return {};
    // The result is inspected only if nothing was thrown, because it was never assigned otherwise.
    // The false lets the error body be read whatever its size.
    if (std::holds_alternative<std::monostate>(failure) && !result.ok())
        failure = HttpFailure { *result.error, result.response, false };
    if (!std::holds_alternative<std::monostate>(failure)) {
        m_lastError = relayFailureKey(failure, true);
        const HttpFailure* f = httpFailureOf(failure);
        m_lastErrorProvider = providerText(*m_lastError, f ? errorProviderOf(failureBody(*f)) : QString());
        m_lastRetryAfter = retryAfterOf(failure);
        debugLog(kTag + QStringLiteral("search error: ") + failureText(failure));
        co_return {};
    }

    SearchOutcome outcome = parseSearchResponse(result.response.body);
    m_partialNotice = outcome.partialNotice;
    // Each option carries the parameters that found it, so it can be downloaded later even after
    // another search has run.
    for (SubtitleOption& o : outcome.options)
        o.query = params;
    QString line = kTag + QStringLiteral("proxy returned ") + QString::number(outcome.options.size())
        + QStringLiteral(" options");
    if (outcome.extended)
        line += QStringLiteral(" (v2)");
    if (outcome.errorKey)
        line += QStringLiteral(" (") + *outcome.errorKey + QLatin1Char(')');
    debugLog(line);
    // An error that came with options is only logged: the caller has something to offer, so the
    // last error stays empty. The partial notice above is kept in either case.
    if (outcome.options.isEmpty()) {
        m_lastError = outcome.errorKey.value_or(QStringLiteral("subErr.noResults"));
        m_lastErrorProvider = outcome.errorProvider;
    }
    co_return outcome.options;
}

QCoro::Task<SubtitleText> SubtitleClient::downloadSubtitle(SubtitleOption option)
{
    QPointer<SubtitleClient> self(this);
    // Without a ref there is nothing to ask for, so this fails at once and makes no request.
    if (option.ref.isEmpty())
        co_return SubtitleText::failure(QStringLiteral("subErr.noLink"));
    debugLog(kTag + QStringLiteral("download ") + option.provider + QLatin1Char(' ') + option.lang
        + QLatin1Char(' ') + option.ref);
    // An option with no stored search parameters is still requested, with just its ref, language
    // and version.
    QueryParams params = option.query.value_or(QueryParams {});
    setParam(params, QStringLiteral("ref"), option.ref);
    setParam(params, QStringLiteral("lang"), option.lang);
    setParam(params, QStringLiteral("v"), QStringLiteral("2"));

    net::HttpResult result;
    try {
        std::unique_ptr<net::HttpClient> http = makeHttp(m_options.timings.relayReceiveTimeout);
        const QUrl url = relayUrl(QStringLiteral("download"), params);
        auto request = http->get(url);
        result = co_await std::move(request);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("download error: ") + QString::fromUtf8(e.what()));
        // Returns before the guard is tested, which is allowed because this path uses only the
        // coroutine's own copies and no member.
        co_return SubtitleText::failure(QStringLiteral("subErr.unknown"), option.provider);
    }
    if (!self)
        co_return SubtitleText::failure(QStringLiteral("subErr.unknown"), option.provider);

    if (!result.ok()) {
        // The true applies the size cap to both reads of this body, the one here and the one
        // inside relayFailureKey.
        const HttpFailure f { *result.error, result.response, true };
        const std::optional<OrderedJson> body = failureBody(f);
        SubtitleError e;
        e.key = relayFailureKey(f);
        e.provider = providerText(e.key, errorProviderOf(body), option.provider);
        e.retryAfter = retryAfterOf(f);
        e.resetAt = retryAtOf(body);
        debugLog(kTag + QStringLiteral("download error: ") + f.error.text());
        SubtitleText t;
        t.error = std::move(e);
        co_return t;
    }
    const QByteArray& bytes = result.response.body;
    // A 2xx answer can still be a JSON error, so this comes before decoding; otherwise the error
    // object would be handled as subtitle text. A body over the cap, or an object without an error
    // code, goes on to the decoder.
    const std::optional<OrderedJson> body = jsonErrorBody(bytes, true);
    if (const std::optional<QString> code = errorCodeOf(body)) {
        SubtitleText t = SubtitleText::failure(
            relayCodeKey(*code).value_or(QStringLiteral("subErr.server")), option.provider);
        t.error->resetAt = retryAtOf(body);
        debugLog(kTag + QStringLiteral("download error: ") + t.error->describe());
        co_return t;
    }
    SubtitleText decoded = decodeSubtitleBytes(bytes, option.lang);
    if (!decoded.ok())
        debugLog(kTag + QStringLiteral("download error: ") + decoded.error->describe());
    co_return decoded;
}

QCoro::Task<std::optional<VoteResult>> SubtitleClient::voteSubtitle(std::chrono::microseconds videoDuration,
    std::optional<QueryParams> query, QString lang, QString ref, std::chrono::microseconds watched,
    double delay, double speed, bool yes)
{
    // A vote reports failure only by returning nothing and writing to the log; it leaves the last
    // search's error fields alone.
    QPointer<SubtitleClient> self(this);
    net::HttpResult result;
    try {
        std::unique_ptr<net::HttpClient> http = makeHttp(m_options.timings.voteReceiveTimeout);
        net::HttpRequest request;
        request.url = relayUrl(QStringLiteral("vote"), {});
        request.method = "POST";
        request.body = QByteArray::fromStdString(
            dumpJson(voteBody(videoDuration, query, lang, ref, watched, delay, speed, yes)));
        request.headers = { { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") } };
        auto sending = http->send(std::move(request));
        result = co_await std::move(sending);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("vote error: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        debugLog(kTag + QStringLiteral("vote error: ") + result.error->text());
        co_return std::nullopt;
    }
    co_return parseVoteResult(result.response.body);
}

QString SubtitleClient::lastSearchErrorText() const
{
    if (!m_lastError)
        return errorText(std::monostate {});
    // The stored key is passed as a string failure and comes through messageKeyOf unchanged,
    // together with the provider and the wait kept by the search.
    return errorText(*m_lastError, m_lastErrorProvider, m_lastRetryAfter);
}

QString SubtitleClient::errorText(
    const SubtitleFailure& error, const QString& provider, std::optional<seconds> retryAfter) const
{
    // The last search's provider is the fallback, so an error that names none, and whose caller
    // names none, is shown with that one.
    return subtitleErrorText(error, provider, retryAfter, m_lastErrorProvider, now(), m_options.zone);
}

} // namespace vexo::subs
