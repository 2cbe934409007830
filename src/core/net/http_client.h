#pragma once
// HttpClient: the one wrapper over QNetworkAccessManager that every service
// uses. Per client: connect / send / receive time-outs, a status rule and
// default headers; per request: overrides of those, extra headers, a
// receive-progress callback and an optional streaming body sink.
//
//   HttpClient client({.timings = t, .headers = {{"User-Agent", "X"}}});
//   HttpResult r = co_await client.get(url, {.headers = {{"Range", "bytes=0-4095"}}}, token);
//   if (!r) debugLog("[TAG] " + r.error->text());
//
// Only http and https URLs are fetched; every other scheme fails with
// UnsupportedScheme before any I/O. At most 5 redirects are followed by
// default; a redirect to another scheme or from https to http is refused,
// and with sameOriginRedirects any redirect that leaves the origin.
// TLS uses the platform's certificate verification.
//
// Bodies: the client announces "Accept-Encoding: gzip, deflate" itself (an
// Accept-Encoding header given here is not sent) and decodes the answer; a
// body that does not decode, stops before the end of its stream or uses
// another coding fails with BadEncoding. A body over the size limit, on the
// wire or decoded, fails with TooLarge as soon as that is known. The
// timings can end a body that arrives too slowly or a request that takes
// too long in all (ReceiveTimeout).
#include "core/net/cancel_token.h"
#include "core/net/http_error.h"
#include "core/net/http_timings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;

namespace vexo::net {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

enum class StatusRule {
    Only2xx, // 200 to 299 succeed; every other final status is BadResponse
    Below500, // every final status below 500 succeeds; 500 and above are BadResponse
};

struct HttpClientConfig {
    // Far above any answer the services expect; see bodySizeLimit.
    static constexpr qint64 kDefaultBodySizeLimit = qint64(512) * 1024 * 1024;

    HttpTimings timings;
    // Most body bytes of one response, counted on the wire and again after
    // decoding; a larger body fails with TooLarge. 0 = no limit.
    qint64 bodySizeLimit = kDefaultBodySizeLimit;
    StatusRule statusRule = StatusRule::Only2xx;
    int maxRedirects = 5;
    // Refuse a redirect to another origin (scheme, host or port), for
    // clients whose headers carry a credential.
    bool sameOriginRedirects = false;
    HttpHeaders headers; // sent with every request of this client
};

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QByteArray body; // sent when non-empty (or for POST / PUT)
    HttpHeaders headers; // added to the client's headers; same name replaces
};

// Body sink for streaming: called with each chunk as it arrives, only for a
// response whose status the rule accepts. Answer false to stop the request
// (it then ends with an Other error "The response body could not be stored.").
using BodySink = std::function<bool(const QByteArray& chunk)>;
// Receive progress: bytes of body received so far (after decoding) and the
// announced total, -1 when unknown (no Content-Length, or a compressed body).
using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

// The flow of a body handed to a sink: while the sink keeps the gate
// closed, the client reads no more of the answer (the connection then holds
// the sender back, instead of the body piling up in memory); opening it lets
// the client read on. Closed and opened from any thread.
class BodyGate {
public:
    void close() { m_closed.store(true, std::memory_order_release); }
    void open()
    {
        m_closed.store(false, std::memory_order_release);
        const std::lock_guard lock(m_mutex);
        if (m_wake)
            m_wake();
    }
    bool isClosed() const { return m_closed.load(std::memory_order_acquire); }

    // The request's side: called by open() while it is set (with the gate's
    // lock held, so it is never called once it was cleared).
    void setWake(std::function<void()> wake)
    {
        const std::lock_guard lock(m_mutex);
        m_wake = std::move(wake);
    }

private:
    std::atomic<bool> m_closed { false };
    std::mutex m_mutex;
    std::function<void()> m_wake;
};

struct RequestOptions {
    // Added to the client's (and the request's) headers; same name replaces.
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<StatusRule> statusRule;
    std::optional<int> maxRedirects;
    // Keep at most this many body bytes, then stop reading and succeed with
    // HttpResponse::truncated set (a probe that needs only the start). 0 = all.
    qint64 maxBodyBytes = 0;
    ProgressCallback onProgress;
    // When set, an accepted body goes to the sink and HttpResponse::body stays
    // empty; the body of a refused status is still collected (at most 64 KiB).
    BodySink onData;
    // With onData: called once for an accepted body, before its first
    // piece, with the status and the announced length (-1 when unknown).
    std::function<void(int status, qint64 total)> onBodyStart;
    // With onData: the sink's gate (see BodyGate); none = always open.
    std::shared_ptr<BodyGate> bodyGate;
};

struct HttpResponse {
    int status = 0; // 0 when no response was received
    QByteArray reason; // the status line's reason phrase
    HttpHeaders headers; // as received (names as sent by the server)
    QByteArray body; // decoded (gzip / deflate undone) body, unless streamed; empty after TooLarge
    QUrl finalUrl; // the address after redirects
    int redirectCount = 0;
    qint64 bodyBytes = 0; // decoded body bytes received (also counts streamed bytes)
    qint64 wireBytes = 0; // body bytes as they came over the connection, before decoding
    bool truncated = false; // reading stopped at RequestOptions::maxBodyBytes

    // First header of that name, compared without case; empty when missing.
    QByteArray header(const QByteArray& name) const;
    // The body decoded as UTF-8.
    QString text() const;
};

struct HttpResult {
    HttpResponse response; // what arrived, also on most errors
    std::optional<HttpError> error; // set when the request failed

    bool ok() const { return !error.has_value(); }
    explicit operator bool() const { return ok(); }
};

// True for http and https URLs with a host.
bool isFetchableUrl(const QUrl& url);

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientConfig config = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const HttpClientConfig& config() const { return m_config; }

    // Aborts every running request (they end with an Other error "The client
    // was closed."). The client can be used again afterwards.
    void close();

    QCoro::Task<HttpResult> send(
        HttpRequest request, RequestOptions options = {}, CancelToken* token = nullptr);
    QCoro::Task<HttpResult> get(QUrl url, RequestOptions options = {}, CancelToken* token = nullptr);

signals:
    void closing();

private:
    HttpClientConfig m_config;
    QNetworkAccessManager* m_nam;
};

} // namespace vexo::net
