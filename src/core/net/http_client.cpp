#include "core/net/http_client.h"

#include "core/base/prefault.h"
#include "core/net/body_decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>

namespace vexo::net {

namespace {

constexpr qsizetype kRefusedBodyCap = 64 * 1024;
// The most room reserved ahead for a body of announced length.
constexpr qint64 kMaxReservedBody = qint64(1) << 30;
// How far ahead of the received bytes the body's pages are mapped.
constexpr qsizetype kMapStep = qsizetype(8) << 20;
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// What the client announces; it decodes these itself (BodyDecoder).
constexpr char kAcceptEncoding[] = "gzip, deflate";

// Same scheme, host and port (the scheme's default port when none is given).
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    auto defaultPort = [](const QUrl& u) {
        return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isHttpScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool statusAccepted(StatusRule rule, int status)
{
    switch (rule) {
    case StatusRule::Only2xx:
        return status >= 200 && status <= 299;
    case StatusRule::Below500:
        return status > 0 && status < 500;
    }
    return false;
}

// Qt turns 4xx / 5xx answers into these codes; the client applies its own
// status rule to them instead.
bool isStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || (e >= QNetworkReply::ProtocolInvalidOperationError
            && e <= QNetworkReply::ProtocolInvalidOperationError)
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

HttpError makeError(HttpErrorKind kind, const QString& message, int status = 0)
{
    HttpError e;
    e.kind = kind;
    e.message = message;
    e.status = status;
    return e;
}

void mergeHeaders(HttpHeaders& into, const HttpHeaders& more)
{
    for (const auto& [name, value] : more) {
        bool replaced = false;
        for (auto& existing : into) {
            if (existing.first.compare(name, Qt::CaseInsensitive) == 0) {
                existing.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            into.append({ name, value });
    }
}

// Why the client itself aborted a reply. Qt reports every abort (its own
// transfer time-out included) as OperationCanceledError, so the cause is
// kept here to give the error its right kind.
enum class AbortCause {
    None,
    BodyLimit,
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    Cancelled,
    SinkStopped,
    Closed,
    RefusedRedirect,
    TooLarge,
    BadEncoding,
    SlowBody,
    TotalTimeout
};

// One running request: owns the reply's timers and the result being built.
class RequestRun : public QObject {
public:
    RequestRun(QNetworkAccessManager* nam, HttpClient* client, const HttpClientConfig& config,
        HttpRequest request, RequestOptions options, CancelToken* token)
        : m_nam(nam)
        , m_client(client)
        , m_config(config)
        , m_request(std::move(request))
        , m_options(std::move(options))
        , m_token(token)
    {
        m_rule = m_options.statusRule.value_or(m_config.statusRule);
    }

    ~RequestRun() override
    {
        if (m_options.bodyGate)
            m_options.bodyGate->setWake({});
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

    void start()
    {
        m_result.response.finalUrl = m_request.url;
        if (m_token && m_token->isCancelled()) {
            HttpError e = makeError(HttpErrorKind::Cancelled, QStringLiteral("The request was cancelled."));
            e.cancelReason = m_token->reason();
            finish(std::move(e));
            return;
        }
        if (!isFetchableUrl(m_request.url)) {
            finish(makeError(HttpErrorKind::UnsupportedScheme,
                QStringLiteral("Only http and https addresses can be fetched.")));
            return;
        }

        QNetworkRequest req(m_request.url);
        // Qt follows redirects itself (refusing https -> http); the redirected
        // handler below also refuses any scheme but http and https. (Qt 6.4's
        // user-verified policy resends requests on kept-alive connections.)
        // A client that keeps its redirects on the origin lets Qt refuse the
        // hop itself: aborting in the redirected handler comes too late, as
        // Qt has already queued the request to the new address by then.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            m_config.sameOriginRedirects ? QNetworkRequest::SameOriginRedirectPolicy
                                         : QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setMaximumRedirectsAllowed(m_options.maxRedirects.value_or(m_config.maxRedirects));
        req.setTransferTimeout(0);
        HttpHeaders headers = m_config.headers;
        mergeHeaders(headers, m_request.headers);
        mergeHeaders(headers, m_options.headers);
        for (const auto& [name, value] : headers) {
            if (name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0)
                continue;
            req.setRawHeader(name, value);
        }
        // Set here, the header also turns off Qt's own decoding, which lets a
        // broken or oversized compressed body through as a success; the body
        // is decoded in onReadyRead instead.
        req.setRawHeader("Accept-Encoding", kAcceptEncoding);

        m_connectTimer.setSingleShot(true);
        m_sendTimer.setSingleShot(true);
        m_receiveTimer.setSingleShot(true);
        connect(&m_connectTimer, &QTimer::timeout, this, [this] { abortWith(AbortCause::ConnectTimeout); });
        connect(&m_sendTimer, &QTimer::timeout, this, [this] { abortWith(AbortCause::SendTimeout); });
        connect(&m_receiveTimer, &QTimer::timeout, this, [this] { abortWith(AbortCause::ReceiveTimeout); });
        m_totalTimer.setSingleShot(true);
        m_slowBodyTimer.setSingleShot(true);
        connect(&m_totalTimer, &QTimer::timeout, this, [this] { abortWith(AbortCause::TotalTimeout); });
        connect(&m_slowBodyTimer, &QTimer::timeout, this, [this] { checkBodyRate(); });

        if (m_token) {
            connect(m_token, &CancelToken::cancelled, this, [this](const QString& reason) {
                m_cancelReason = reason;
                abortWith(AbortCause::Cancelled);
            });
        }
        if (m_client) {
            connect(m_client, &HttpClient::closing, this, [this] { abortWith(AbortCause::Closed); });
        }

        const QByteArray method = m_request.method.isEmpty() ? QByteArray("GET") : m_request.method;
        const bool hasBody = !m_request.body.isEmpty() || method == "POST" || method == "PUT";
        m_reply = hasBody ? m_nam->sendCustomRequest(req, method, m_request.body)
                          : m_nam->sendCustomRequest(req, method);

        // Qt reads the connection in a thread of its own; without a bound on
        // its buffer it takes in what the server sends however fast that is,
        // also when this thread is slow to take it.
        m_reply->setReadBufferSize(kReadBufferBytes);
        m_hasBody = hasBody && !m_request.body.isEmpty();
        connect(m_reply, &QNetworkReply::requestSent, this, [this] { onRequestSent(); });
        connect(m_reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent, qint64 total) { onUploadProgress(sent, total); });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { onDataSeen(); });
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64) { onDataSeen(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
        connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) { onRedirected(to); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        connect(m_reply, &QObject::destroyed, this, [this] {
            // The manager went away under a running request.
            m_reply = nullptr;
            if (!m_done)
                finish(makeError(HttpErrorKind::Other, QStringLiteral("The client was closed.")));
        });

        if (m_options.bodyGate) {
            // An opened gate reads on in a turn of this thread's event loop
            // (the event goes with this object).
            m_options.bodyGate->setWake([this] {
                QMetaObject::invokeMethod(
                    this, [this] { onReadyRead(); }, Qt::QueuedConnection);
            });
        }
        m_connectTimer.start(connectTimeout());
        if (m_config.timings.totalTimeout.count() > 0)
            m_totalTimer.start(m_config.timings.totalTimeout);
    }

    bool isDone() const { return m_done; }
    HttpResult takeResult() { return std::move(m_result); }
    void setWaiter(std::coroutine_handle<> h) { m_waiter = h; }

private:
    std::chrono::milliseconds connectTimeout() const
    {
        return m_options.connectTimeout.value_or(m_config.timings.connectTimeout);
    }
    std::chrono::milliseconds sendTimeout() const
    {
        return m_options.sendTimeout.value_or(m_config.timings.sendTimeout);
    }
    std::chrono::milliseconds receiveTimeout() const
    {
        return m_options.receiveTimeout.value_or(m_config.timings.receiveTimeout);
    }

    // Qt reports requestSent once the request head is written; a body may
    // still be on its way. The send time-out covers the body (no upload
    // progress for that long), the receive time-out starts once it is out.
    void onRequestSent()
    {
        if (m_done || m_sent)
            return;
        m_connectTimer.stop();
        if (m_hasBody && !m_bodySent) {
            if (!m_sendTimer.isActive())
                m_sendTimer.start(sendTimeout());
            return;
        }
        m_sent = true;
        m_receiveTimer.start(receiveTimeout());
    }

    void onUploadProgress(qint64 sent, qint64 total)
    {
        if (m_done || m_sent || !m_hasBody || sent <= 0)
            return;
        m_connectTimer.stop();
        if (total >= 0 && sent >= total) {
            m_bodySent = true;
            m_sendTimer.stop();
            m_sent = true;
            m_receiveTimer.start(receiveTimeout());
            return;
        }
        m_sendTimer.start(sendTimeout());
    }

    void onDataSeen()
    {
        if (m_done)
            return;
        if (!m_sent) {
            // An answer implies the request went out.
            m_sent = true;
            m_connectTimer.stop();
            m_sendTimer.stop();
        }
        m_receiveTimer.start(receiveTimeout());
    }

    void readStatus()
    {
        if (!m_reply)
            return;
        const QVariant s = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (s.isValid())
            m_result.response.status = s.toInt();
        m_result.response.reason
            = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    }

    // What arrived; while the sink's gate is closed the bytes wait in the
    // reply (all of them are read once it finished).
    void onReadyRead(bool last = false)
    {
        if (m_done || !m_reply)
            return;
        onDataSeen();
        if (!m_statusKnown && !readHeaders())
            return;
        if (m_streaming && !last && m_options.bodyGate && m_options.bodyGate->isClosed())
            return;
        const QByteArray wire = m_streaming ? readPiece() : m_reply->readAll();
        if (wire.isEmpty())
            return;
        if (m_result.response.wireBytes == 0)
            startBodyRate();
        m_result.response.wireBytes += wire.size();
        if (sizeLimit() > 0 && m_result.response.wireBytes > sizeLimit()) {
            abortWith(AbortCause::TooLarge);
            return;
        }
        QByteArray chunk;
        bool refusedKept = false; // the start of a refused answer that is kept is all there
        switch (m_decoder->feed(wire, chunk)) {
        case BodyDecoder::Result::Ok:
            break;
        case BodyDecoder::Result::OverLimit:
            if (!m_accepted) {
                refusedKept = true;
                break;
            }
            // The body is over the size limit, unless the decoder stopped at
            // the bytes the caller asked to keep (handled below).
            if (m_options.maxBodyBytes <= 0 || m_decoder->decodedBytes() < m_options.maxBodyBytes) {
                abortWith(AbortCause::TooLarge);
                return;
            }
            break;
        case BodyDecoder::Result::Corrupt:
            if (m_accepted) {
                abortWith(
                    AbortCause::BadEncoding, QStringLiteral("The compressed body could not be decoded."));
                return;
            }
            break; // a refused answer keeps what decoded; its status is the error
        }
        if (chunk.isEmpty()) {
            if (refusedKept)
                abortWith(AbortCause::BodyLimit);
            return;
        }
        bool limitReached = false;
        if (m_options.maxBodyBytes > 0
            && m_result.response.bodyBytes + chunk.size() >= m_options.maxBodyBytes) {
            chunk.truncate(m_options.maxBodyBytes - m_result.response.bodyBytes);
            limitReached = true;
        }
        m_result.response.bodyBytes += chunk.size();
        if (m_streaming) {
            if (!m_options.onData(chunk)) {
                abortWith(AbortCause::SinkStopped);
                return;
            }
        } else if (!m_options.onData || m_result.response.body.size() < kRefusedBodyCap) {
            appendBody(chunk);
        }
        // Of a refused answer its start is enough: the rest is not read (its
        // status is the error).
        if (!m_accepted && (refusedKept || m_result.response.body.size() >= kRefusedBodyCap)) {
            abortWith(AbortCause::BodyLimit);
            return;
        }
        if (m_options.onProgress && m_streamingOrAccepted()) {
            m_options.onProgress(m_result.response.bodyBytes, m_total);
        }
        if (limitReached && !m_done) {
            m_result.response.truncated = true;
            abortWith(AbortCause::BodyLimit);
        }
    }

    // What arrived, for a body handed on in pieces: read into one of a few
    // kept buffers that nobody holds any longer (the sink is done with the
    // piece it was in), so that a big body goes through memory the process
    // has written before instead of a fresh buffer per piece. (A buffer
    // still held would be copied before it is written: its piece stays.)
    QByteArray readPiece()
    {
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return m_reply->readAll();
        QByteArray* free = nullptr;
        for (QByteArray& b : m_pieces) {
            // Acquire: the sink's last reads of the piece come before.
            if (b.data_ptr().d_ptr() && b.data_ptr().d_ptr()->ref_.loadAcquire() == 1) {
                free = &b;
                break;
            }
        }
        if (!free) {
            if (m_pieces.size() >= kKeptPieces)
                return m_reply->readAll();
            m_pieces.emplace_back();
            free = &m_pieces.back();
            free->reserve(qsizetype(std::max<qint64>(available, kReadBufferBytes)));
        }
        free->resize(qsizetype(available));
        const qint64 got = m_reply->read(free->data(), available);
        free->resize(qsizetype(std::max<qint64>(got, 0)));
        return *free;
    }

    // Appends to the kept body; inside reserved room, the pages are mapped
    // in steps of kMapStep ahead of the bytes (one system call per step
    // instead of a page fault per page).
    void appendBody(const QByteArray& chunk)
    {
        QByteArray& body = m_result.response.body;
        const qsizetype end = body.size() + chunk.size();
        if (end <= body.capacity() && end > m_mappedTo) {
            const qsizetype to = std::min(body.capacity(), end + kMapStep);
            prefaultMemory(body.data() + m_mappedTo, size_t(to - m_mappedTo));
            m_mappedTo = to;
        }
        body.append(chunk);
    }

    // The response head, once, before the first body bytes: status, content
    // coding, announced length. False when the request was ended here.
    bool readHeaders()
    {
        readStatus();
        m_statusKnown = true;
        m_accepted = statusAccepted(m_rule, m_result.response.status);
        m_streaming = bool(m_options.onData) && m_accepted;
        m_total = -1;
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding");
        const std::optional<BodyDecoder::Coding> coding = BodyDecoder::codingOf(encoding);
        if (!coding && m_accepted) {
            abortWith(AbortCause::BadEncoding,
                QStringLiteral("The body uses a content coding that cannot be decoded (%1).")
                    .arg(QString::fromLatin1(encoding.left(40))));
            return false;
        }
        // A refused answer in an unknown coding is kept as it came; of a
        // refused answer no more is decoded than is kept of it.
        const qint64 limit = m_accepted
            ? decodeLimit()
            : (decodeLimit() > 0 ? std::min<qint64>(decodeLimit(), kRefusedBodyCap) : kRefusedBodyCap);
        m_decoder = std::make_unique<BodyDecoder>(coding.value_or(BodyDecoder::Coding::Identity), limit);
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").toLongLong(&ok);
        if (ok && length >= 0 && m_decoder->coding() == BodyDecoder::Coding::Identity)
            m_total = length;
        if (m_streaming && m_options.onBodyStart && m_request.method != "HEAD")
            m_options.onBodyStart(m_result.response.status, m_total);
        // A kept body of announced length gets its room at once (bounded,
        // whatever the length claims): no regrowth copies. Its pages are
        // mapped a step ahead of the bytes that came (appendBody), so a
        // length that lies costs no memory.
        if (m_total > 0 && m_accepted && !m_options.onData && m_request.method != "HEAD") {
            qint64 room = std::min<qint64>(m_total, kMaxReservedBody);
            if (sizeLimit() > 0)
                room = std::min(room, sizeLimit());
            if (m_options.maxBodyBytes > 0)
                room = std::min(room, m_options.maxBodyBytes);
            m_result.response.body.reserve(qsizetype(room));
            m_mappedTo = 0;
        }
        // (A caller that keeps only the start reads no further than that.)
        if (ok && sizeLimit() > 0 && length > sizeLimit() && m_request.method != "HEAD"
            && m_options.maxBodyBytes <= 0) {
            abortWith(AbortCause::TooLarge);
            return false;
        }
        return true;
    }

    qint64 sizeLimit() const { return m_config.bodySizeLimit; }

    // Most decoded bytes worth decoding: the size limit, or the bytes the
    // caller keeps when that is less.
    qint64 decodeLimit() const
    {
        const qint64 keep = m_options.maxBodyBytes;
        if (keep <= 0)
            return sizeLimit();
        return sizeLimit() > 0 ? std::min(sizeLimit(), keep) : keep;
    }

    // The slow-body rule starts with the first body bytes.
    void startBodyRate()
    {
        const HttpTimings& t = m_config.timings;
        if (t.slowBodyGrace.count() <= 0 || t.minBodyBytesPerSecond <= 0)
            return;
        m_firstBodyAt.start();
        m_slowBodyTimer.start(t.slowBodyGrace);
    }

    // Fails the request when the average since the first body bytes is below
    // the minimum; otherwise checks again when, with nothing more arriving,
    // it would fall below.
    void checkBodyRate()
    {
        if (m_done || !m_reply)
            return;
        const qint64 elapsedMs = m_firstBodyAt.elapsed();
        const qint64 dueMs = m_result.response.wireBytes * 1000 / m_config.timings.minBodyBytesPerSecond;
        if (elapsedMs >= dueMs) {
            abortWith(AbortCause::SlowBody);
            return;
        }
        m_slowBodyTimer.start(std::chrono::milliseconds(std::max<qint64>(1, dueMs - elapsedMs)));
    }

    bool m_streamingOrAccepted() const
    {
        return m_streaming || statusAccepted(m_rule, m_result.response.status);
    }

    void onRedirected(const QUrl& to)
    {
        if (m_done || !m_reply)
            return;
        const QUrl from = m_result.response.finalUrl;
        if (!isFetchableUrl(to)
            || (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                && to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)) {
            abortWith(AbortCause::RefusedRedirect);
            return;
        }
        if (m_config.sameOriginRedirects && !sameOrigin(from, to)) {
            abortWith(AbortCause::RefusedRedirect);
            return;
        }
        m_result.response.redirectCount += 1;
        m_result.response.finalUrl = to;
        m_receiveTimer.start(receiveTimeout());
    }

    void abortWith(AbortCause cause, const QString& message = {})
    {
        if (m_done || !m_reply)
            return;
        if (m_cause == AbortCause::None) {
            m_cause = cause;
            m_abortMessage = message;
        }
        m_reply->abort(); // emits finished
    }

    void onFinished()
    {
        if (m_done || !m_reply)
            return;
        stopTimers();
        if (m_cause == AbortCause::None)
            onReadyRead(true); // the last bytes
        if (m_done)
            return;
        readStatus();
        HttpResponse& resp = m_result.response;
        resp.headers.clear();
        for (const auto& pair : m_reply->rawHeaderPairs())
            resp.headers.append({ pair.first, pair.second });
        if (m_reply->url().isValid())
            resp.finalUrl = m_reply->url();

        std::optional<HttpError> error = classify();
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
        if (error) {
            finish(std::move(*error));
        } else {
            finishOk();
        }
    }

    void stopTimers()
    {
        m_connectTimer.stop();
        m_sendTimer.stop();
        m_receiveTimer.stop();
        m_totalTimer.stop();
        m_slowBodyTimer.stop();
    }

    HttpError refusedStatusError(int status) const
    {
        return makeError(HttpErrorKind::BadResponse,
            QStringLiteral("The server answered with HTTP %1.").arg(status), status);
    }

    std::optional<HttpError> classify()
    {
        const int status = m_result.response.status;
        switch (m_cause) {
        case AbortCause::None:
            break;
        case AbortCause::BodyLimit:
            if (!statusAccepted(m_rule, status)) {
                return makeError(HttpErrorKind::BadResponse,
                    QStringLiteral("The server answered with HTTP %1.").arg(status), status);
            }
            return std::nullopt;
        case AbortCause::ConnectTimeout:
            return makeError(HttpErrorKind::ConnectTimeout, QStringLiteral("The connection timed out."));
        case AbortCause::SendTimeout:
            return makeError(HttpErrorKind::SendTimeout, QStringLiteral("Sending the request timed out."));
        case AbortCause::ReceiveTimeout:
            return makeError(
                HttpErrorKind::ReceiveTimeout, QStringLiteral("The server sent no data in time."), status);
        case AbortCause::Cancelled: {
            HttpError e
                = makeError(HttpErrorKind::Cancelled, QStringLiteral("The request was cancelled."), status);
            e.cancelReason = m_cancelReason;
            return e;
        }
        case AbortCause::SinkStopped:
            return makeError(
                HttpErrorKind::Other, QStringLiteral("The response body could not be stored."), status);
        case AbortCause::Closed:
            return makeError(HttpErrorKind::Other, QStringLiteral("The client was closed."), status);
        case AbortCause::RefusedRedirect:
            return makeError(HttpErrorKind::Other,
                QStringLiteral("A redirect to an address that is not allowed was refused."), status);
        case AbortCause::TooLarge:
            m_result.response.body = QByteArray();
            if (!m_accepted)
                return refusedStatusError(status);
            return makeError(HttpErrorKind::TooLarge,
                QStringLiteral("The response body is larger than %1 bytes.").arg(sizeLimit()), status);
        case AbortCause::BadEncoding:
            m_result.response.body = QByteArray();
            return makeError(HttpErrorKind::BadEncoding, m_abortMessage, status);
        case AbortCause::SlowBody:
            return makeError(HttpErrorKind::ReceiveTimeout,
                QStringLiteral("The response body arrived too slowly (under %1 bytes per second).")
                    .arg(m_config.timings.minBodyBytesPerSecond),
                status);
        case AbortCause::TotalTimeout:
            if (!m_sent)
                return makeError(HttpErrorKind::ConnectTimeout, QStringLiteral("The connection timed out."));
            return makeError(
                HttpErrorKind::ReceiveTimeout, QStringLiteral("The response took too long in all."), status);
        }

        const QNetworkReply::NetworkError code = m_reply->error();
        if (code == QNetworkReply::NoError || (isStatusError(code) && status > 0)) {
            if (status <= 0)
                return makeError(HttpErrorKind::Other, QStringLiteral("The server sent no status."));
            if (bodyShorterThanAnnounced()) {
                return makeError(
                    HttpErrorKind::Connection, QStringLiteral("Remote host closed the connection"), status);
            }
            if (!statusAccepted(m_rule, status))
                return refusedStatusError(status);
            if (m_decoder && !m_decoder->complete()) {
                m_result.response.body = QByteArray();
                return makeError(HttpErrorKind::BadEncoding,
                    QStringLiteral("The compressed body ended before the end of its stream."), status);
            }
            return std::nullopt;
        }
        switch (code) {
        case QNetworkReply::SslHandshakeFailedError:
            return makeError(HttpErrorKind::BadCertificate,
                QStringLiteral("The TLS handshake failed or the certificate was refused."));
        case QNetworkReply::ConnectionRefusedError:
            return makeError(HttpErrorKind::Connection, QStringLiteral("Connection refused"));
        case QNetworkReply::RemoteHostClosedError:
            return makeError(
                HttpErrorKind::Connection, QStringLiteral("Remote host closed the connection"), status);
        case QNetworkReply::HostNotFoundError:
            return makeError(HttpErrorKind::Connection, QStringLiteral("Host lookup failed"));
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return makeError(HttpErrorKind::Connection, QStringLiteral("Network unreachable"));
        case QNetworkReply::UnknownNetworkError:
            return makeError(HttpErrorKind::Connection, QStringLiteral("Network error"), status);
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return makeError(HttpErrorKind::Connection, QStringLiteral("Proxy error"));
        case QNetworkReply::TimeoutError:
            return m_sent
                ? makeError(
                    HttpErrorKind::ReceiveTimeout, QStringLiteral("The server sent no data in time."), status)
                : makeError(HttpErrorKind::ConnectTimeout, QStringLiteral("The connection timed out."));
        case QNetworkReply::OperationCanceledError:
            return makeError(HttpErrorKind::Other, QStringLiteral("The request was aborted."), status);
        case QNetworkReply::TooManyRedirectsError:
            return makeError(HttpErrorKind::Other, QStringLiteral("Too many redirects."), status);
        case QNetworkReply::InsecureRedirectError:
            return makeError(HttpErrorKind::Other,
                QStringLiteral("A redirect to an address that is not allowed was refused."), status);
        case QNetworkReply::ProtocolUnknownError:
            return makeError(HttpErrorKind::UnsupportedScheme,
                QStringLiteral("Only http and https addresses can be fetched."));
        case QNetworkReply::ProtocolFailure:
            return makeError(
                HttpErrorKind::Other, QStringLiteral("The server's answer could not be read."), status);
        default:
            return makeError(
                HttpErrorKind::Other, QStringLiteral("Network error (code %1).").arg(int(code)), status);
        }
    }

    // A body cut short must not pass for a whole one. Content-Length counts
    // the bytes on the wire, compressed or not.
    bool bodyShorterThanAnnounced() const
    {
        if (!m_reply || m_request.method == "HEAD" || m_result.response.truncated)
            return false;
        bool ok = false;
        const qint64 len = m_reply->rawHeader("Content-Length").toLongLong(&ok);
        return ok && len > 0 && m_result.response.wireBytes < len;
    }

    void finishOk()
    {
        m_done = true;
        if (m_options.bodyGate)
            m_options.bodyGate->setWake({});
        resumeWaiter();
    }

    void finish(HttpError error)
    {
        m_result.error = std::move(error);
        m_done = true;
        if (m_options.bodyGate)
            m_options.bodyGate->setWake({});
        resumeWaiter();
    }

    void resumeWaiter()
    {
        if (!m_waiter)
            return;
        auto h = std::exchange(m_waiter, {});
        // Resume on a fresh event-loop turn, never inside a reply's signal.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    QNetworkAccessManager* m_nam;
    QPointer<HttpClient> m_client;
    HttpClientConfig m_config;
    HttpRequest m_request;
    RequestOptions m_options;
    QPointer<CancelToken> m_token;
    StatusRule m_rule;

    QNetworkReply* m_reply = nullptr;
    QTimer m_connectTimer;
    QTimer m_sendTimer;
    QTimer m_receiveTimer;
    QTimer m_totalTimer;
    QTimer m_slowBodyTimer;
    QElapsedTimer m_firstBodyAt;
    std::unique_ptr<BodyDecoder> m_decoder;
    AbortCause m_cause = AbortCause::None;
    QString m_abortMessage;
    QString m_cancelReason;
    bool m_sent = false; // request (head and body) fully sent
    bool m_hasBody = false;
    bool m_bodySent = false;
    bool m_statusKnown = false;
    bool m_accepted = false; // the status passes the rule
    bool m_streaming = false;
    qint64 m_total = -1;
    qsizetype m_mappedTo = 0; // the kept body's room mapped so far
    static constexpr size_t kKeptPieces = 16;
    std::deque<QByteArray> m_pieces; // the buffers of pieces handed on (readPiece)
    bool m_done = false;
    HttpResult m_result;
    std::coroutine_handle<> m_waiter;
};

struct RunAwaiter {
    std::shared_ptr<RequestRun> run;
    bool await_ready() const noexcept { return run->isDone(); }
    void await_suspend(std::coroutine_handle<> h) { run->setWaiter(h); }
    HttpResult await_resume() { return run->takeResult(); }
};

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

QString HttpResponse::text() const
{
    return QString::fromUtf8(body);
}

bool isFetchableUrl(const QUrl& url)
{
    return url.isValid() && isHttpScheme(url.scheme()) && !url.host().isEmpty();
}

HttpClient::HttpClient(HttpClientConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_nam(new QNetworkAccessManager(this))
{
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::close()
{
    emit closing();
}

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request, RequestOptions options, CancelToken* token)
{
    auto run
        = std::make_shared<RequestRun>(m_nam, this, m_config, std::move(request), std::move(options), token);
    run->start();
    // A named awaiter: g++ 12 destroys a braced temporary awaiter of a
    // co_await expression twice (its shared pointer is released twice).
    RunAwaiter awaiter { run };
    HttpResult result = co_await awaiter;
    co_return result;
}

QCoro::Task<HttpResult> HttpClient::get(QUrl url, RequestOptions options, CancelToken* token)
{
    HttpRequest request;
    request.url = std::move(url);
    return send(std::move(request), std::move(options), token);
}

} // namespace vexo::net
