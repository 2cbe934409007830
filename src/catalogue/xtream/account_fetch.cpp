/*
 * Asks a panel for its account record and tests whether a playlist link answers, each within time
 * limits. Both coroutines build an inner cancel token linked to the caller's token and hand that
 * one to the request. A timer that runs out cancels the inner token, so the caller's token stays
 * untouched and the two endings can be told apart afterwards. The probe gathers the first bytes of
 * the answer in a buffer and lets probeVerdict judge them together with the status.
 */
#include "catalogue/xtream/account_fetch.h"

#include "catalogue/xtream/step_limit.h"
#include "core/base/log.h"
#include "core/net/http_client.h"

#include <QTimer>
#include <QUrl>

namespace vexo {

QCoro::Task<AccountFetch> fetchAccountWithin(XtreamCredentials credentials, CancelTokenPtr token,
    std::chrono::milliseconds limit, XtreamTimings timings)
{
    auto inner = std::make_shared<net::CancelToken>();
    if (token)
        inner->linkTo(token.get());
    XtreamClient client(credentials.server, credentials.username, credentials.password, inner, timings);
    StepLimit step(inner.get(), limit);
    AccountFetch result;
    result.account = co_await client.fetchAccountInfo();
    // The timer is stopped before its flag is read, so it can no longer cancel the token while the
    // result is being filled in.
    step.stop();
    result.timedOut = step.fired();
    result.cancelled = token && token->isCancelled();
    if (!result.account)
        result.lastError = client.lastError().value_or(QString());
    // An account that arrives together with a time-out or a cancellation is dropped, so a set
    // account means that neither happened. In that case lastError stays empty, since it is filled
    // in only when the client returned nothing.
    if (result.timedOut || result.cancelled)
        result.account.reset();
    co_return result;
}

QString probeVerdictText(ProbeVerdict verdict)
{
    switch (verdict) {
    case ProbeVerdict::ok:
        return QStringLiteral("ok");
    case ProbeVerdict::dead:
        return QStringLiteral("dead");
    case ProbeVerdict::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ProbeVerdict probeVerdict(std::optional<int> status, const QByteArray& text)
{
    if (!status || *status <= 0)
        return ProbeVerdict::unknown;
    // A 200 with "#EXTM3U" in the text is ok, while a 200 with an HTML page, a 200 with an empty
    // body and a 404 all end as dead.
    if (*status < 400 && !text.trimmed().isEmpty() && text.contains("#EXTM3U"))
        return ProbeVerdict::ok;
    return ProbeVerdict::dead;
}

QCoro::Task<ProbeVerdict> probePlaylistUrl(QString url, CancelTokenPtr token, ProbeOptions options)
{
    net::HttpClientConfig config;
    config.timings.connectTimeout = options.timings.connectTimeout;
    config.timings.receiveTimeout = options.timings.probeReceiveTimeout;
    config.statusRule = net::StatusRule::Only2xx;
    config.headers = options.headers;
    net::HttpClient http(config);

    auto inner = std::make_shared<net::CancelToken>();
    if (token)
        inner->linkTo(token.get());

    // Which limit ran out, if any.
    bool responseLimitFired = false;
    bool bodyLimitFired = false;
    QTimer responseLimit;
    responseLimit.setSingleShot(true);
    QObject::connect(&responseLimit, &QTimer::timeout, [&] {
        responseLimitFired = true;
        inner->cancel(QStringLiteral("probe response limit"));
    });
    QTimer bodyLimit;
    bodyLimit.setSingleShot(true);
    QObject::connect(&bodyLimit, &QTimer::timeout, [&] {
        bodyLimitFired = true;
        inner->cancel(QStringLiteral("probe body limit"));
    });
    // The first sign of an answer swaps the response limit for the body limit. The isActive test
    // makes this happen once, so later chunks don't restart the body limit and it covers the whole
    // body.
    auto responseStarted = [&] {
        if (responseLimit.isActive()) {
            responseLimit.stop();
            bodyLimit.start(options.timings.probeBodyLimit);
        }
    };

    QByteArray head;
    bool decided = false; // stopped reading on purpose
    net::RequestOptions request;
    request.headers = { { "Range", "bytes=0-4095" } };
    // No more is decoded than was asked for, whatever the server sends (a
    // small compressed answer may expand to hundreds of megabytes).
    request.maxBodyBytes = 4096;
    request.onProgress = [&](qint64, qint64) { responseStarted(); };
    request.onData = [&](const QByteArray& chunk) {
        responseStarted();
        // The buffer never grows past 2048 bytes: with 2000 held, a chunk of 500 adds 48. The
        // marker is searched in the buffer and not in the chunk, so it is also found when two
        // chunks split it.
        head.append(chunk.left(kProbeDecisionBytes - head.size()));
        if (head.contains("#EXTM3U") || head.size() >= kProbeDecisionBytes) {
            decided = true;
            return false;
        }
        return true;
    };

    responseLimit.start(options.timings.probeResponseLimit);
    net::HttpResult r = co_await http.get(QUrl(url), request, inner.get());
    responseLimit.stop();
    bodyLimit.stop();
    http.close();

    std::optional<int> status;
    if (r.response.status > 0)
        status = r.response.status;
    ProbeVerdict verdict = ProbeVerdict::unknown;
    // Stopping on purpose counts as an answer even if the request then reports an error, so
    // decided is tested beside ok().
    if (r.ok() || decided) {
        verdict = probeVerdict(status, head);
    } else if (bodyLimitFired && !head.isEmpty()) {
        // The body is slow: judge the bytes that came.
        verdict = probeVerdict(status, head);
    } else if (r.error->kind == net::HttpErrorKind::BadResponse && status) {
        // A refused status is still an answer from the server. With no text, a 404 gives dead,
        // whereas a failure without a status falls through to unknown.
        verdict = probeVerdict(status, QByteArray());
    } else {
        QString why = r.error->text();
        // A limit ends the request by cancelling it, so the log names the limit instead of the
        // cancellation's own text.
        if (responseLimitFired)
            why = QStringLiteral("no response in time");
        else if (bodyLimitFired)
            why = QStringLiteral("no body in time");
        debugLog(QStringLiteral("[PROBE] Inconclusive (") + why + QLatin1Char(')'));
        co_return ProbeVerdict::unknown;
    }
    debugLog(QStringLiteral("[PROBE] HTTP %1 -> %2").arg(status.value_or(0)).arg(probeVerdictText(verdict)));
    co_return verdict;
}

} // namespace vexo
