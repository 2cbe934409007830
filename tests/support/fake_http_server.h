#pragma once
// A scripted HTTP/1.1 server on loopback, inside the test process.
//
//   FakeHttpServer server;
//   QVERIFY(server.listen());                      // 127.0.0.1, any free port
//   FakeResponse r; r.body = "#EXTM3U\n";
//   server.route("/list.m3u", r);                  // exact path and query
//   server.route("/player_api.php", handler, FakeHttpServer::Match::AnyQuery);
//   client.get(server.url("/list.m3u"));
//   QCOMPARE(server.requests().size(), 1);
//
// Routes match the raw request target (path and query, as sent): Exact, the
// path with any query (AnyQuery), or a Prefix of the target. Exact routes win
// over AnyQuery ones, and those over Prefix ones (longest prefix first).
// Unmatched targets get 404. Clients may abort at any moment.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <utility>

namespace vexo::test {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // raw path with query, as sent
    RawHeaders headers;
    QByteArray body;

    QByteArray path() const; // target before "?"
    QByteArray query() const; // target after "?" (empty when none)
    // Value of a query parameter as sent (not percent-decoded); empty when absent.
    QByteArray queryValue(const QByteArray& key) const;
    bool hasQueryKey(const QByteArray& key) const;
    // First header of that name, compared without case; empty when missing.
    QByteArray header(const QByteArray& name) const;
};

struct FakeResponse {
    int status = 200;
    QByteArray reason; // default: the usual phrase of the status
    RawHeaders headers; // extra headers (Content-Type, ...)
    QByteArray body;

    // Wait this long after the request before sending anything.
    int delayBeforeHeadersMs = 0;
    // Send the status line and headers, then nothing more (the connection
    // stays open until the client goes away).
    bool stallAfterHeaders = false;
    // Slow body: send chunkBytes bytes every chunkIntervalMs (0 = all at once).
    // chunkBytes = 1 trickles a byte per interval.
    int chunkBytes = 0;
    int chunkIntervalMs = 0;
    // A body made while it is sent and never held whole: after body, this
    // many more bytes repeating fillPattern; -1 = without end (then sent
    // without Content-Length and ended by the client). Sent in pieces as the
    // connection takes them. With gzip the count must be finite: the whole
    // body is compressed up front, a piece at a time, so only the compressed
    // bytes are held (a gzip bomb of zeros is about a kilobyte per megabyte).
    qint64 generatedBytes = 0;
    QByteArray fillPattern = QByteArray(1, '\0');
    // Transfer-Encoding: chunked instead of Content-Length (each slow piece is
    // one chunk; without a slow body, the body goes as one chunk).
    bool chunked = false;
    // Close the connection after this many body bytes (-1 = send all).
    qint64 closeAfterBodyBytes = -1;
    // Send the body gzip-compressed with "Content-Encoding: gzip".
    bool gzip = false;
    // Answer "Range: bytes=a-b" with 206 and those bytes (416 when outside the
    // body); otherwise Range is ignored.
    bool honourRange = false;
    // Send "Location: <redirectTo>" (a target such as "/next" or a full URL);
    // status becomes 302 when it was left at 200.
    QByteArray redirectTo;
    // Send no Content-Length (the body then ends when the connection closes).
    bool omitContentLength = false;
    // Close the connection after this response even when the client asked
    // for keep-alive.
    bool closeAfter = false;

    // Adds a header and returns *this, for chaining (a braced pair passed to
    // headers.append() is ambiguous).
    FakeResponse& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append(std::pair<QByteArray, QByteArray>(name, value));
        return *this;
    }

    static FakeResponse text(const QByteArray& body, const QByteArray& contentType = "text/plain");
    static FakeResponse json(const QByteArray& body);
    // The file's bytes as the body (a fixture); status 404 when it cannot be read.
    static FakeResponse file(const QString& path, const QByteArray& contentType = "application/octet-stream");
    static FakeResponse withStatus(int status, const QByteArray& body = {});
    static FakeResponse redirect(const QByteArray& location, int status = 302);
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Match { Exact, AnyQuery, Prefix };

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listen on address (127.0.0.1 by default; 127.0.0.2 works too) and port
    // (0 = any free port).
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    quint16 port() const;
    QHostAddress address() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // baseUrl() followed by target ("/path?query").
    QUrl url(const QByteArray& target) const;
    QString urlString(const QByteArray& target) const;

    // Adding a route with the same pattern and match replaces the old one.
    void route(const QByteArray& pattern, const FakeResponse& response, Match match = Match::Exact);
    void route(const QByteArray& pattern, FakeHandler handler, Match match = Match::Exact);
    void clearRoutes();
    // A chain of n redirects: prefix + "0" -> prefix + "1" -> ... -> prefix + n,
    // which answers finalResponse. Returns the first target (prefix + "0").
    QByteArray redirectChain(const QByteArray& prefix, int n, const FakeResponse& finalResponse);

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Requests whose path equals path.
    QList<RecordedRequest> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections that are open right now.
    int openConnections() const { return m_openConnections; }
    // Body bytes handed to connections so far (compressed ones as sent).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

signals:
    void requestReceived(const vexo::test::RecordedRequest& request);

private:
    struct Route {
        QByteArray pattern;
        Match match;
        FakeHandler handler;
    };
    friend class FakeConnection;
    FakeResponse answer(const RecordedRequest& request) const;
    void record(const RecordedRequest& request);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    int m_openConnections = 0;
    qint64 m_bodyBytesSent = 0;
};

// A listening TCP socket whose accept queue is full, so that a further
// connection attempt hangs in the TCP handshake: the way to make a client's
// connect time-out happen on loopback. Linux only (elsewhere isValid() is
// false and the test should skip).
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;
    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QUrl url(const QByteArray& target = "/") const;

private:
    int m_listenFd = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

// gzip-compress data (as "Content-Encoding: gzip" carries it), followed by
// fillBytes bytes repeating fill, compressed a piece at a time so that the
// uncompressed body is never held whole.
QByteArray gzipCompress(
    const QByteArray& data, qint64 fillBytes = 0, const QByteArray& fill = QByteArray(1, '\0'));
// data compressed as "Content-Encoding: deflate": zlib-wrapped, or raw
// deflate without the wrapping (as some servers send it).
QByteArray deflateCompress(const QByteArray& data, bool zlibWrapped = true);

} // namespace vexo::test
