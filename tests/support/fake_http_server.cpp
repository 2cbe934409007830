/*
 * Serves scripted HTTP/1.1 responses over TCP and records what was asked, driven by the Qt event
 * loop. Each accepted socket gets a FakeConnection, which parses one request at a time, lets the
 * server record it and choose a response, and then writes head and body in pieces paced by the
 * socket's backlog and a timer. Requests arriving meanwhile wait in the connection's buffer until
 * the current answer ends. Separately, StalledListener holds a port on which new connects hang,
 * and the compression helpers pack large made bodies piece by piece.
 */
#include "support/fake_http_server.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <zlib.h>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vexo::test {

namespace {

// Codes not listed get the word "Status", so the status line has a phrase for them too. A
// response's own reason takes precedence in sendResponse.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The first header of that name wins. A missing header and an empty one look the same here;
// hasHeader tells them apart.
QByteArray headerValue(const RawHeaders& headers, const QByteArray& name)
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

// Lets sendResponse see that a route brings its own Content-Length, which then goes out unchanged
// even if it differs from the body size.
bool hasHeader(const RawHeaders& headers, const QByteArray& name)
{
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// "bytes=a-b", "bytes=a-", "bytes=-n" against a body of size total.
bool parseRange(const QByteArray& value, qint64 total, qint64* from, qint64* to)
{
    QByteArray v = value.trimmed();
    if (!v.startsWith("bytes="))
        return false;
    v = v.mid(6);
    // Only the first range of a list is served: "bytes=0-1,5-9" is read as 0-1.
    if (v.contains(','))
        v = v.left(v.indexOf(','));
    const int dash = v.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray a = v.left(dash).trimmed();
    const QByteArray b = v.mid(dash + 1).trimmed();
    bool okA = false, okB = false;
    // A suffix range counts from the end: "-200" of 1000 bytes is 800 to 999. One longer than the
    // body starts at 0.
    if (a.isEmpty()) {
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n <= 0)
            return false;
        *from = std::max<qint64>(0, total - n);
        *to = total - 1;
    } else {
        *from = a.toLongLong(&okA);
        if (!okA)
            return false;
        *to = b.isEmpty() ? total - 1 : std::min<qint64>(b.toLongLong(&okB), total - 1);
        // The end was clamped to the last byte, so "900-2000" of 1000 bytes becomes 900 to 999.
        // Unreadable text converts to 0, so only okB separates it from a real 0.
        if (!b.isEmpty() && !okB)
            return false;
    }
    // Both ends are inclusive. An empty body satisfies no range, since no start is below 0 bytes.
    return *from >= 0 && *from < total && *from <= *to;
}

} // namespace

// ---- RecordedRequest -------------------------------------------------------

QByteArray RecordedRequest::path() const
{
    // The target is kept as it came over the wire, so path and query are still percent-encoded and
    // tests compare raw bytes.
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const
{
    const int q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Splits at the first '=', so "a=b=c" gives "b=c", and the first of repeated keys wins. An absent
// key and one without a value both give an empty result; hasQueryKey separates them.
QByteArray RecordedRequest::queryValue(const QByteArray& key) const
{
    for (const QByteArray& part : query().split('&')) {
        const int eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        if (k == key)
            return eq < 0 ? QByteArray() : part.mid(eq + 1);
    }
    return {};
}

bool RecordedRequest::hasQueryKey(const QByteArray& key) const
{
    for (const QByteArray& part : query().split('&')) {
        const int eq = part.indexOf('=');
        if ((eq < 0 ? part : part.left(eq)) == key)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

// ---- FakeResponse ----------------------------------------------------------

FakeResponse FakeResponse::text(const QByteArray& body, const QByteArray& contentType)
{
    FakeResponse r;
    r.body = body;
    r.headers.append({ QByteArray("Content-Type"), contentType });
    return r;
}

FakeResponse FakeResponse::json(const QByteArray& body)
{
    return text(body, "application/json");
}

FakeResponse FakeResponse::file(const QString& path, const QByteArray& contentType)
{
    // The file is read when the response is made, not when it is sent. A missing fixture therefore
    // shows up as a 404 at the client.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return withStatus(404, "no such fixture");
    return text(f.readAll(), contentType);
}

FakeResponse FakeResponse::withStatus(int status, const QByteArray& body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    return r;
}

FakeResponse FakeResponse::redirect(const QByteArray& location, int status)
{
    // Only the target is stored here; sendResponse writes the Location header from it.
    FakeResponse r;
    r.status = status;
    r.redirectTo = location;
    return r;
}

// ---- one connection ----------------------------------------------------------

class FakeConnection : public QObject {
public:
    // The server owns the connection and the connection owns the socket, so destroying either one
    // closes what is below it. The open-connection count rises here and drops once, in gone() or
    // in the destructor.
    FakeConnection(FakeHttpServer* server, QTcpSocket* socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        socket->setParent(this);
        m_server->m_openConnections += 1;
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { gone(); });
        // An error may come with or without a disconnected signal. gone() acts only the first
        // time, so both arriving does no harm.
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                gone();
        });
        m_pumpTimer.setSingleShot(true);
        connect(&m_pumpTimer, &QTimer::timeout, this, [this] { pump(); });
        // Resumes the body only when pump() stopped because of the backlog. Without the flag,
        // bytes leaving the socket would cut short the pause between chunks or run pump() after
        // the answer had ended.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_waitingForWrite && m_socket->bytesToWrite() <= kWriteAhead) {
                m_waitingForWrite = false;
                pump();
            }
        });
    }

    ~FakeConnection() override
    {
        // The socket is a child and dies after this body has run; cutting its signals first keeps
        // a late disconnected from calling into a half-destroyed object.
        m_socket->disconnect(this);
        // While the server itself is being destroyed, the QPointer already reads null and the
        // counter is left alone.
        if (m_server && !m_gone)
            m_server->m_openConnections -= 1;
    }

private:
    void gone()
    {
        if (m_gone)
            return;
        m_gone = true;
        if (m_server)
            m_server->m_openConnections -= 1;
        m_pumpTimer.stop();
        // This runs inside a signal of the socket, which is a child of this object, so deletion
        // has to wait for the event loop.
        deleteLater();
    }

    void onReadyRead()
    {
        m_buffer.append(m_socket->readAll());
        processBuffer();
    }

    void processBuffer()
    {
        // Takes requests off the buffer until one is being answered. pump() calls this again when
        // the answer ends, which keeps pipelined requests in order.
        while (!m_busy && !m_gone) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            RecordedRequest req;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                // Skips lines without a colon or with an empty name.
                if (colon <= 0)
                    continue;
                req.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
            }
            bool ok = false;
            const qint64 length = headerValue(req.headers, "Content-Length").toLongLong(&ok);
            // A missing, unreadable or negative length counts as no body.
            const qint64 bodyLength = ok && length > 0 ? length : 0;
            // Nothing has been removed from the buffer yet, so the next read simply parses the
            // head again.
            if (m_buffer.size() < end + 4 + bodyLength)
                return; // body still coming
            req.body = m_buffer.mid(end + 4, bodyLength);
            m_buffer.remove(0, end + 4 + bodyLength);
            // Set before the signal and the handler run, and cleared only by pump(). With a
            // delayed response it is what stops the loop from taking the next request.
            m_busy = true;
            m_server->record(req);
            FakeResponse response = m_server->answer(req);
            if (response.delayBeforeHeadersMs > 0) {
                // Passing this as context cancels the timer if the connection is destroyed first;
                // the request and response are captured by copy.
                QTimer::singleShot(response.delayBeforeHeadersMs, this,
                    [this, req, response] { sendResponse(req, response); });
            } else {
                sendResponse(req, response);
            }
        }
    }

    void sendResponse(const RecordedRequest& req, FakeResponse r)
    {
        // The client may have left during the delay.
        if (m_gone)
            return;
        QByteArray body = r.body;
        RawHeaders headers = r.headers;
        int status = r.status;
        if (!r.redirectTo.isEmpty()) {
            if (status == 200)
                status = 302;
            headers.append({ QByteArray("Location"), r.redirectTo });
        }
        qint64 generated = r.generatedBytes;
        // The made bytes are compressed together with the given body, so none are left to send
        // afterwards. An endless count (-1) is treated as 0, since compression has to finish.
        if (r.gzip) {
            body = gzipCompress(body, std::max<qint64>(0, generated), r.fillPattern);
            generated = 0;
            headers.append({ QByteArray("Content-Encoding"), "gzip" });
        }
        const QByteArray range = req.header("Range");
        // Comes after compression, so a range selects from the encoded bytes.
        if (r.honourRange && !range.isEmpty()) {
            qint64 from = 0, to = 0;
            const qint64 total = body.size();
            if (parseRange(range, total, &from, &to)) {
                status = 206;
                const QByteArray contentRange = "bytes " + QByteArray::number(from) + "-"
                    + QByteArray::number(to) + "/" + QByteArray::number(total);
                headers.append({ QByteArray("Content-Range"), contentRange });
                // The end is inclusive: 100 to 199 is 199 - 100 + 1 = 100 bytes.
                body = body.mid(from, to - from + 1);
            } else {
                status = 416;
                headers.append({ QByteArray("Content-Range"), "bytes */" + QByteArray::number(total) });
                body.clear();
            }
        }
        // The head is still built as for GET, with the length the body would have; only the body
        // is dropped below.
        if (req.method == "HEAD")
            m_headOnly = true;
        // An endless body without chunks has no length to state, so closing the connection is what
        // marks its end.
        const bool omitLength = r.omitContentLength || (generated < 0 && !r.chunked);
        m_closeWhenDone = r.closeAfter || omitLength
            || req.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        m_chunked = r.chunked;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " "
            + (r.reason.isEmpty() ? reasonPhrase(status) : r.reason) + "\r\n";
        for (const auto& [n, v] : headers)
            head += n + ": " + v + "\r\n";
        if (m_chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!omitLength && !hasHeader(headers, "Content-Length")) {
            head += "Content-Length: " + QByteArray::number(body.size() + generated) + "\r\n";
        }
        head += m_closeWhenDone ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        m_socket->write(head);
        // The busy flag stays set, so later requests on this connection are not read from the
        // buffer.
        if (r.stallAfterHeaders)
            return; // stays busy until the client leaves

        m_pending = m_headOnly ? QByteArray() : body;
        m_pendingAt = 0;
        m_generateLeft = m_headOnly ? 0 : generated;
        // takeBody steps and wraps by the pattern's size, which must not be zero, so an empty
        // pattern becomes one zero byte.
        m_fill = r.fillPattern.isEmpty() ? QByteArray(1, '\0') : r.fillPattern;
        m_fillOffset = 0;
        m_sent = 0;
        m_chunkBytes = r.chunkBytes;
        m_chunkIntervalMs = r.chunkIntervalMs;
        m_closeAfterBytes = r.closeAfterBodyBytes;
        pump();
    }

    // Tests for non-zero, so the endless count of -1 also means more to come.
    bool moreBody() const { return !m_pending.isEmpty() || m_generateLeft != 0; }

    // The next n bytes of the body: the given ones first, then made ones.
    QByteArray takeBody(qint64 n)
    {
        if (!m_pending.isEmpty()) {
            // Read from an offset: the body stays shared with the route (a
            // big body is not copied to be sent).
            const QByteArray piece
                = m_pending.sliced(m_pendingAt, std::min<qint64>(n, m_pending.size() - m_pendingAt));
            m_pendingAt += piece.size();
            if (m_pendingAt >= m_pending.size()) {
                m_pending = QByteArray();
                m_pendingAt = 0;
            }
            return piece;
        }
        // An endless body leaves n as asked; a finite one is cut to what remains.
        if (m_generateLeft >= 0)
            n = std::min(n, m_generateLeft);
        QByteArray piece;
        piece.reserve(n);
        while (piece.size() < n) {
            const qint64 take = std::min<qint64>(n - piece.size(), m_fill.size() - m_fillOffset);
            piece.append(m_fill.constData() + m_fillOffset, take);
            // The offset outlives the call, so the pattern runs on across pieces: "abc" taken 4
            // bytes at a time gives "abca", then "bcab".
            m_fillOffset = (m_fillOffset + take) % m_fill.size();
        }
        if (m_generateLeft > 0)
            m_generateLeft -= n;
        return piece;
    }

    // Entered from sendResponse, from the timer and from bytesWritten. All progress is in members,
    // so it can return at a pause and continue from there.
    void pump()
    {
        if (m_gone)
            return;
        // A limit of 0 closes after the head, before any body byte.
        if (m_closeAfterBytes == 0) {
            closeNow();
            return;
        }
        while (moreBody()) {
            // Only so much waits in the socket: a made body is never held whole.
            if (m_socket->bytesToWrite() > kWriteAhead) {
                m_waitingForWrite = true;
                return;
            }
            // Without a chunk size, what is left of the given body goes out as one piece, and made
            // bytes in pieces of 64 KiB.
            qint64 n = m_chunkBytes > 0
                ? m_chunkBytes
                : (m_pending.isEmpty() ? kPieceBytes : m_pending.size() - m_pendingAt);
            // Cuts the last piece to the limit: with chunks of 4 and a limit of 10, the pieces are
            // 4, 4 and 2.
            if (m_closeAfterBytes >= 0)
                n = std::min<qint64>(n, m_closeAfterBytes - m_sent);
            const QByteArray piece = takeBody(n);
            if (m_chunked) {
                // The chunk size is written in hex, so 16 bytes are announced as "10".
                m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            } else {
                m_socket->write(piece);
            }
            m_sent += piece.size();
            if (m_server)
                m_server->m_bodyBytesSent += piece.size();
            if (m_closeAfterBytes >= 0 && m_sent >= m_closeAfterBytes) {
                // Leaves before the final chunk is written, so a chunked body cut here reaches the
                // client as incomplete.
                closeNow();
                return;
            }
            // No pause follows the last piece, so the end of the body is not held back.
            if (m_chunkIntervalMs > 0 && moreBody()) {
                m_pumpTimer.start(m_chunkIntervalMs);
                return;
            }
        }
        // The zero-length chunk ends a chunked body; a HEAD answer has no body to end.
        if (m_chunked && !m_headOnly)
            m_socket->write("0\r\n\r\n");
        // Returns with the busy flag still set, so no further request is answered while the socket
        // closes.
        if (m_closeWhenDone) {
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        m_headOnly = false;
        // Another request may already be complete in the buffer, and no new readyRead would
        // announce it.
        processBuffer();
    }

    void closeNow()
    {
        m_socket->flush();
        // Pending bytes are still written before the socket closes, so the client gets all that
        // was sent up to the cut.
        m_socket->disconnectFromHost();
    }

    QPointer<FakeHttpServer> m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_gone = false;
    bool m_headOnly = false;
    bool m_closeWhenDone = false;
    bool m_chunked = false;
    // Checked before each piece is written, so the backlog can exceed this by one piece: with made
    // bytes of the default size, at most 256 + 64 KiB plus chunk framing.
    static constexpr qint64 kWriteAhead = 256 * 1024;
    static constexpr qint64 kPieceBytes = 64 * 1024;
    QByteArray m_pending;
    qint64 m_pendingAt = 0; // what of m_pending was sent
    qint64 m_generateLeft = 0; // -1: without end
    QByteArray m_fill;
    qint64 m_fillOffset = 0;
    bool m_waitingForWrite = false;
    qint64 m_sent = 0;
    int m_chunkBytes = 0;
    int m_chunkIntervalMs = 0;
    qint64 m_closeAfterBytes = -1;
    QTimer m_pumpTimer;
};

// ---- FakeHttpServer ----------------------------------------------------------

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting sockets, hence the loop.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            new FakeConnection(this, socket);
        }
    });
}

FakeHttpServer::~FakeHttpServer()
{
    m_server.close();
    // Connections are children of this object and go with it.
}

bool FakeHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void FakeHttpServer::close()
{
    // Stops accepting only; connections already open go on being served.
    m_server.close();
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

QHostAddress FakeHttpServer::address() const
{
    return m_server.serverAddress();
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(address().toString()).arg(port()));
}

QUrl FakeHttpServer::url(const QByteArray& target) const
{
    // QUrl may mend or re-encode characters of the target. Use urlString where the exact text
    // matters.
    return QUrl(urlString(target), QUrl::TolerantMode);
}

QString FakeHttpServer::urlString(const QByteArray& target) const
{
    return baseUrl().toString() + QString::fromUtf8(target);
}

void FakeHttpServer::route(const QByteArray& pattern, const FakeResponse& response, Match match)
{
    // The response is copied into the handler, so changing the caller's object later has no
    // effect; call route again to replace it.
    route(
        pattern, [response](const RecordedRequest&) { return response; }, match);
}

void FakeHttpServer::route(const QByteArray& pattern, FakeHandler handler, Match match)
{
    // The same pattern with the same kind of match is replaced in place, so a test can change an
    // answer midway. With another kind of match it is a separate route.
    for (Route& r : m_routes) {
        if (r.pattern == pattern && r.match == match) {
            r.handler = std::move(handler);
            return;
        }
    }
    m_routes.append({ pattern, match, std::move(handler) });
}

void FakeHttpServer::clearRoutes()
{
    m_routes.clear();
}

QByteArray FakeHttpServer::redirectChain(const QByteArray& prefix, int n, const FakeResponse& finalResponse)
{
    // With prefix "/r" and n = 2, /r0 leads to /r1 and /r1 to /r2, which holds the final response.
    // So n is the number of redirects, and with 0 the final response sits at /r0.
    for (int i = 0; i < n; ++i) {
        route(prefix + QByteArray::number(i), FakeResponse::redirect(prefix + QByteArray::number(i + 1)));
    }
    route(prefix + QByteArray::number(n), finalResponse);
    return prefix + "0";
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray& path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : m_requests) {
        // Compares without the query, so requests that differ only in parameters are returned
        // together, in order of arrival.
        if (r.path() == path)
            out.append(r);
    }
    return out;
}

FakeResponse FakeHttpServer::answer(const RecordedRequest& request) const
{
    // The kind of match decides before the order of registration: the full target with its query,
    // then the path with any query, then the longest prefix. For "/a/b?x=1", an exact route beats
    // "/a/b", which beats the prefix "/a/".
    const Route* best = nullptr;
    for (const Route& r : m_routes) {
        if (r.match == Match::Exact && r.pattern == request.target)
            return r.handler(request);
    }
    for (const Route& r : m_routes) {
        if (r.match == Match::AnyQuery && r.pattern == request.path())
            return r.handler(request);
    }
    for (const Route& r : m_routes) {
        if (r.match == Match::Prefix && request.target.startsWith(r.pattern)
            && (!best || r.pattern.size() > best->pattern.size())) {
            best = &r;
        }
    }
    if (best)
        return best->handler(request);
    return FakeResponse::withStatus(404, "not found");
}

void FakeHttpServer::record(const RecordedRequest& request)
{
    m_requests.append(request);
    // Emitted before answer() is called, so a directly connected slot can still change the route
    // that serves this very request.
    emit requestReceived(request);
}

// ---- StalledListener ---------------------------------------------------------

StalledListener::StalledListener()
{
#ifdef Q_OS_LINUX
    // Plain sockets are used because the connections must stay unaccepted. The port is stored as
    // the last step, so an early return leaves m_port at its initial value.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listenFd < 0)
        return;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname then writes the chosen port into addr,
    // which the connects below use.
    addr.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(m_listenFd, 0) != 0) {
        return;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    // With a backlog of 0 one finished handshake fills the accept queue; the
    // kernel then drops further SYNs and a new connect() waits and retries.
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Stored before the wait, so the destructor closes it even when the setup stops early.
        m_fillers.append(fd);
        if (i == 0) {
            pollfd p { fd, POLLOUT, 0 };
            // Waits up to 2 s for the first handshake, so that the queue is full before the second
            // connect starts. The second is not waited for, which is why the sockets are
            // non-blocking.
            if (::poll(&p, 1, 2000) != 1)
                return;
        }
    }
    m_port = ntohs(addr.sin_port);
#endif
}

StalledListener::~StalledListener()
{
#ifdef Q_OS_LINUX
    // The descriptors have to stay open for the whole life of the object, because the fillers are
    // what keep the queue full.
    for (int fd : m_fillers)
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
#endif
}

QUrl StalledListener::url(const QByteArray& target) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromUtf8(target));
}

// ---- gzip --------------------------------------------------------------------

namespace {

// Runs deflate over data followed by fillBytes bytes of fill, a piece at a time.
QByteArray compressPieces(int windowBits, const QByteArray& data, qint64 fillBytes, const QByteArray& fill)
{
    z_stream zs {};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    QByteArray piece;
    char buffer[64 * 1024];
    qint64 fillLeft = fillBytes;
    qint64 fillOffset = 0;
    bool dataDone = false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        int flush = Z_NO_FLUSH;
        // next_in points into piece, so piece may be refilled only after deflate has used up all
        // of it.
        if (zs.avail_in == 0) {
            if (!dataDone) {
                piece = data;
                dataDone = true;
            } else {
                // At most 1 MiB of fill exists at a time, so a huge body costs only its compressed
                // size. fillOffset carries the pattern on from one piece to the next.
                const qint64 n = std::min<qint64>(fillLeft, 1 << 20);
                piece.clear();
                while (piece.size() < n && !fill.isEmpty()) {
                    const qint64 take = std::min<qint64>(n - piece.size(), fill.size() - fillOffset);
                    piece.append(fill.constData() + fillOffset, take);
                    fillOffset = (fillOffset + take) % fill.size();
                }
                fillLeft -= piece.size();
            }
            zs.next_in = reinterpret_cast<Bytef*>(piece.data());
            zs.avail_in = uInt(piece.size());
        }
        // fillLeft drops when a piece is loaded, so Z_FINISH goes along with the last input and is
        // repeated until deflate reports the end of the stream.
        if (dataDone && fillLeft <= 0)
            flush = Z_FINISH;
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = deflate(&zs, flush);
        // Other return codes let the loop go on; Z_BUF_ERROR only means that this call could make
        // no progress.
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            return {};
        }
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        // An empty pattern yields no bytes, so fillLeft would never fall, Z_FINISH would never be
        // passed and the loop would not end.
        if (fill.isEmpty())
            fillLeft = 0;
    }
    deflateEnd(&zs);
    return out;
}

} // namespace

QByteArray gzipCompress(const QByteArray& data, qint64 fillBytes, const QByteArray& fill)
{
    // In zlib, 15 is the largest window and adding 16 selects the gzip header and trailer.
    return compressPieces(15 + 16, data, fillBytes, fill);
}

QByteArray deflateCompress(const QByteArray& data, bool zlibWrapped)
{
    // A positive value writes the zlib wrapper, a negative one a raw deflate stream with neither
    // header nor checksum.
    return compressPieces(zlibWrapped ? 15 : -15, data, 0, {});
}

} // namespace vexo::test
