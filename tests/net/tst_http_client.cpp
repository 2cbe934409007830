#include "core/net/body_decoder.h"
#include "core/net/http_client.h"
#include "support/fake_http_server.h"
#include "support/test_timings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <thread>

using namespace vexo::net;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;
using vexo::test::TestTimings;

Q_DECLARE_METATYPE(vexo::net::StatusRule)
Q_DECLARE_METATYPE(vexo::net::HttpErrorKind)
Q_DECLARE_METATYPE(vexo::net::BodyDecoder::Coding)
Q_DECLARE_METATYPE(vexo::net::BodyDecoder::Result)

namespace {

HttpClientConfig testConfig(StatusRule rule = StatusRule::Only2xx)
{
    HttpClientConfig c;
    c.timings = vexo::test::testHttpTimings();
    c.statusRule = rule;
    return c;
}

HttpResult fetch(
    HttpClient& client, const QUrl& url, RequestOptions options = {}, CancelToken* token = nullptr)
{
    return QCoro::waitFor(client.get(url, std::move(options), token));
}

QString kindName(const HttpResult& r)
{
    return r.error ? httpErrorKindName(r.error->kind) : QStringLiteral("ok");
}

} // namespace

class TstHttpClient : public QObject {
    Q_OBJECT

private:
    FakeHttpServer* m_server = nullptr;

private slots:
    void init()
    {
        m_server = new FakeHttpServer(this);
        QVERIFY(m_server->listen());
    }
    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    void plainGetReturnsBodyAndHeaders()
    {
        FakeResponse r = FakeResponse::text("hello", "text/plain; charset=utf-8");
        r.withHeader("X-Extra", "1");
        m_server->route("/a?x=1&y=2", r);
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url("/a?x=1&y=2"));
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.status, 200);
        QCOMPARE(res.response.body, QByteArray("hello"));
        QCOMPARE(res.response.text(), QStringLiteral("hello"));
        QCOMPARE(res.response.header("content-type"), QByteArray("text/plain; charset=utf-8"));
        QCOMPARE(res.response.header("x-extra"), QByteArray("1"));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().at(0).method, QByteArray("GET"));
        QCOMPARE(m_server->requests().at(0).target, QByteArray("/a?x=1&y=2"));
    }

    void statusRules_data()
    {
        QTest::addColumn<StatusRule>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2xx: 200") << StatusRule::Only2xx << 200 << true;
        QTest::newRow("2xx: 204") << StatusRule::Only2xx << 204 << true;
        QTest::newRow("2xx: 299") << StatusRule::Only2xx << 299 << true;
        QTest::newRow("2xx: 304") << StatusRule::Only2xx << 304 << false;
        QTest::newRow("2xx: 404") << StatusRule::Only2xx << 404 << false;
        QTest::newRow("2xx: 500") << StatusRule::Only2xx << 500 << false;
        QTest::newRow("<500: 200") << StatusRule::Below500 << 200 << true;
        QTest::newRow("<500: 206") << StatusRule::Below500 << 206 << true;
        QTest::newRow("<500: 403") << StatusRule::Below500 << 403 << true;
        QTest::newRow("<500: 404") << StatusRule::Below500 << 404 << true;
        QTest::newRow("<500: 499") << StatusRule::Below500 << 499 << true;
        QTest::newRow("<500: 500") << StatusRule::Below500 << 500 << false;
        QTest::newRow("<500: 503") << StatusRule::Below500 << 503 << false;
    }
    void statusRules()
    {
        QFETCH(StatusRule, rule);
        QFETCH(int, status);
        QFETCH(bool, accepted);
        m_server->route("/s", FakeResponse::withStatus(status, status == 204 || status == 304 ? "" : "body"));
        HttpClient client(testConfig(rule));
        const HttpResult res = fetch(client, m_server->url("/s"));
        QCOMPARE(res.response.status, status);
        if (accepted) {
            QVERIFY2(res.ok(), qPrintable(kindName(res)));
        } else {
            QVERIFY(!res.ok());
            QCOMPARE(res.error->kind, HttpErrorKind::BadResponse);
            QCOMPARE(res.error->status, status);
        }
    }

    void perRequestStatusRuleOverridesClient()
    {
        m_server->route("/s", FakeResponse::withStatus(404, "x"));
        HttpClient client(testConfig(StatusRule::Only2xx));
        RequestOptions o;
        o.statusRule = StatusRule::Below500;
        QVERIFY(fetch(client, m_server->url("/s"), o).ok());
        QVERIFY(!fetch(client, m_server->url("/s")).ok());
    }

    void unsupportedSchemesAreRefusedBeforeIO_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
        QTest::newRow("qrc") << QStringLiteral("qrc:/qt/qml/x.qml");
        QTest::newRow("ftp to the server") << QStringLiteral("ftp://127.0.0.1:%1/a");
        QTest::newRow("no scheme") << QStringLiteral("/a");
        QTest::newRow("http without host") << QStringLiteral("http:///a");
        QTest::newRow("empty") << QString();
    }
    void unsupportedSchemesAreRefusedBeforeIO()
    {
        QFETCH(QString, url);
        if (url.contains(QLatin1String("%1")))
            url = url.arg(m_server->port());
        m_server->route("/a", FakeResponse::text("x"), FakeHttpServer::Match::Prefix);
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, QUrl(url));
        QVERIFY(!res.ok());
        QCOMPARE(res.error->kind, HttpErrorKind::UnsupportedScheme);
        QVERIFY(res.response.body.isEmpty());
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("ok");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("6") << 6 << false;
    }
    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(bool, ok);
        const QByteArray first = m_server->redirectChain("/r", hops, FakeResponse::text("final"));
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url(first));
        if (ok) {
            QVERIFY2(res.ok(), qPrintable(kindName(res)));
            QCOMPARE(res.response.body, QByteArray("final"));
            QCOMPARE(res.response.redirectCount, hops);
            QCOMPARE(res.response.finalUrl, m_server->url("/r" + QByteArray::number(hops)));
        } else {
            QVERIFY(!res.ok());
            QCOMPARE(res.error->kind, HttpErrorKind::Other);
            QVERIFY(res.error->message.contains(QLatin1String("redirect"), Qt::CaseInsensitive));
            QVERIFY(m_server->requestsTo("/r" + QByteArray::number(hops)).isEmpty());
        }
    }

    void redirectToOtherSchemeIsRefused()
    {
        m_server->route("/r", FakeResponse::redirect("file:///etc/hostname"));
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url("/r"));
        QVERIFY(!res.ok());
        QVERIFY(res.response.body.isEmpty());
    }

    void gzipBodyIsDecoded_data()
    {
        QTest::addColumn<bool>("handSetAcceptEncoding");
        QTest::newRow("default headers") << false;
        QTest::newRow("Accept-Encoding in the client's headers") << true;
    }
    void gzipBodyIsDecoded()
    {
        QFETCH(bool, handSetAcceptEncoding);
        const QByteArray text = QByteArray("#EXTM3U\n") + QByteArray(5000, 'a');
        FakeResponse r = FakeResponse::text(text);
        r.gzip = true;
        m_server->route("/g", r);
        HttpClientConfig c = testConfig();
        if (handSetAcceptEncoding)
            c.headers = { { "Accept-Encoding", "gzip, deflate" }, { "Accept", "*/*" } };
        HttpClient client(c);
        const HttpResult res = fetch(client, m_server->url("/g"));
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.body, text);
        QVERIFY(m_server->requests().at(0).header("Accept-Encoding").contains("gzip"));
    }

    void receiveTimeoutAndCancelGiveDifferentKinds()
    {
        FakeResponse slow = FakeResponse::text("late");
        slow.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kLongLimit);
        m_server->route("/slow", slow);
        HttpClient client(testConfig());

        RequestOptions o;
        o.receiveTimeout = TestTimings::kShortLimit;
        const HttpResult timedOut = fetch(client, m_server->url("/slow"), o);
        QCOMPARE(kindName(timedOut), QStringLiteral("ReceiveTimeout"));

        CancelToken token;
        QTimer::singleShot(vexo::test::ms(TestTimings::kShortLimit), &token,
            [&token] { token.cancel(QStringLiteral("superseded")); });
        const HttpResult cancelled = fetch(client, m_server->url("/slow"), {}, &token);
        QCOMPARE(kindName(cancelled), QStringLiteral("Cancelled"));
        QCOMPARE(cancelled.error->cancelReason, QStringLiteral("superseded"));
    }

    void cancelledTokenSendsNothing()
    {
        m_server->route("/a", FakeResponse::text("x"));
        CancelToken token;
        token.cancel(QStringLiteral("closed"));
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url("/a"), {}, &token);
        QCOMPARE(kindName(res), QStringLiteral("Cancelled"));
        QCOMPARE(res.error->cancelReason, QStringLiteral("closed"));
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void stallAfterHeadersIsReceiveTimeout()
    {
        FakeResponse r = FakeResponse::text(QByteArray(1000, 'x'));
        r.stallAfterHeaders = true;
        m_server->route("/stall", r);
        HttpClientConfig c = testConfig();
        c.timings.receiveTimeout = TestTimings::kShortLimit;
        HttpClient client(c);
        const HttpResult res = fetch(client, m_server->url("/stall"));
        QCOMPARE(kindName(res), QStringLiteral("ReceiveTimeout"));
        QCOMPARE(res.response.status, 200);
    }

    void connectTimeout()
    {
        vexo::test::StalledListener blackhole;
        if (!blackhole.isValid())
            QSKIP("no stalled listener on this platform");
        HttpClientConfig c = testConfig();
        c.timings.connectTimeout = TestTimings::kShortLimit;
        HttpClient client(c);
        QElapsedTimer clock;
        clock.start();
        const HttpResult res = fetch(client, blackhole.url("/a"));
        QCOMPARE(kindName(res), QStringLiteral("ConnectTimeout"));
        QVERIFY(clock.elapsed() < TestTimings::kLongLimit.count());
    }

    void slowBodyWithinReceiveTimeoutSucceedsWithProgress_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("content-length") << false;
        QTest::newRow("chunked") << true;
    }
    void slowBodyWithinReceiveTimeoutSucceedsWithProgress()
    {
        QFETCH(bool, chunked);
        const QByteArray body(1000, 'z');
        FakeResponse r = FakeResponse::text(body);
        r.chunkBytes = 100;
        r.chunkIntervalMs = vexo::test::ms(TestTimings::kTick) * 2;
        r.chunked = chunked;
        m_server->route("/slow", r);
        HttpClientConfig c = testConfig();
        // Ten pieces 40 ms apart take longer than this limit in total, but no
        // gap between pieces reaches it: the limit is on silence, not on the whole.
        c.timings.receiveTimeout = TestTimings::kShortLimit * 2;
        HttpClient client(c);
        QList<std::pair<qint64, qint64>> progress;
        RequestOptions o;
        o.onProgress = [&](qint64 got, qint64 total) { progress.append({ got, total }); };
        QElapsedTimer clock;
        clock.start();
        const HttpResult res = fetch(client, m_server->url("/slow"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QVERIFY(clock.elapsed() >= c.timings.receiveTimeout.count());
        QCOMPARE(res.response.body, body);
        QVERIFY2(progress.size() >= 5, qPrintable(QString::number(progress.size())));
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first > progress[i - 1].first);
        QCOMPARE(progress.last().first, qint64(body.size()));
        for (const auto& p : progress)
            QCOMPARE(p.second, chunked ? qint64(-1) : qint64(body.size()));
    }

    void streamedBodyGoesToSink()
    {
        QByteArray body;
        for (int i = 0; i < 2000; ++i)
            body += QByteArray::number(i) + ',';
        FakeResponse r = FakeResponse::text(body);
        r.chunkBytes = 997;
        r.chunkIntervalMs = 5;
        r.gzip = true;
        m_server->route("/file", r);
        HttpClient client(testConfig());
        QByteArray sunk;
        int chunks = 0;
        qint64 lastTotal = 0;
        RequestOptions o;
        o.onData = [&](const QByteArray& chunk) {
            sunk += chunk;
            ++chunks;
            return true;
        };
        o.onProgress = [&](qint64, qint64 total) { lastTotal = total; };
        const HttpResult res = fetch(client, m_server->url("/file"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(sunk, body);
        QVERIFY(chunks >= 1);
        QVERIFY(res.response.body.isEmpty());
        QCOMPARE(res.response.bodyBytes, qint64(body.size()));
        QCOMPARE(lastTotal, qint64(-1)); // compressed: the decoded size is unknown
    }

    // The pieces of a plain body handed to a sink stay as they were handed
    // over while later ones arrive, whether the sink keeps them or not: a
    // piece's buffer is written again only once nobody holds it.
    void piecesStayAsHanded_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("chunkBytes");
        QTest::newRow("kept, small pieces") << true << 65536;
        QTest::newRow("kept, large pieces") << true << 200000;
        QTest::newRow("dropped, large pieces") << false << 200000;
    }
    void piecesStayAsHanded()
    {
        QFETCH(bool, keep);
        QFETCH(int, chunkBytes);
        QByteArray body;
        for (int i = 0; body.size() < 6 * 1024 * 1024; ++i)
            body += QByteArray::number(i) + ',';
        FakeResponse r = FakeResponse::text(body);
        r.chunkBytes = chunkBytes;
        r.chunkIntervalMs = 1;
        m_server->route("/file", r);
        HttpClient client(testConfig());
        QList<QByteArray> kept;
        QByteArray sunk;
        RequestOptions o;
        o.onData = [&](const QByteArray& piece) {
            if (keep)
                kept << piece;
            else
                sunk += piece;
            return true;
        };
        const HttpResult res = fetch(client, m_server->url("/file"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        if (keep) {
            QVERIFY(kept.size() > 16); // more pieces than buffers are kept
            sunk = kept.join();
        }
        QCOMPARE(sunk.size(), body.size());
        QVERIFY(sunk == body);
    }

    // While the sink keeps its gate closed nothing more of the body is read
    // (the connection holds the server back); opened from another thread,
    // the rest comes, in order, and the body ends whole.
    void closedGateHoldsTheBodyBack()
    {
        QByteArray body;
        for (int i = 0; body.size() < 24 * 1024 * 1024; ++i)
            body += QByteArray::number(i) + ',';
        FakeResponse r = FakeResponse::text(body);
        r.chunkBytes = 65536;
        m_server->route("/file", r);
        HttpClient client(testConfig());
        auto gate = std::make_shared<BodyGate>();
        QByteArray sunk;
        qsizetype atClose = -1;
        qsizetype whileClosed = -1;
        qint64 sentWhileClosed = -1;
        std::thread opener;
        RequestOptions o;
        o.bodyGate = gate;
        o.onData = [&](const QByteArray& piece) {
            sunk += piece;
            if (atClose < 0) {
                atClose = sunk.size();
                gate->close();
                QTimer::singleShot(TestTimings::kDelay, [&] {
                    whileClosed = sunk.size();
                    sentWhileClosed = m_server->bodyBytesSent();
                    opener = std::thread([gate] { gate->open(); });
                });
            }
            return true;
        };
        const HttpResult res = fetch(client, m_server->url("/file"), o);
        if (opener.joinable())
            opener.join();
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(whileClosed, atClose);
        QVERIFY2(sentWhileClosed < body.size() / 2, qPrintable(QString::number(sentWhileClosed)));
        QCOMPARE(sunk.size(), body.size());
        QVERIFY(sunk == body);
    }

    void sinkCanStopTheTransfer()
    {
        FakeResponse r = FakeResponse::text(QByteArray(4000, 'q'));
        r.chunkBytes = 500;
        r.chunkIntervalMs = 10;
        m_server->route("/file", r);
        HttpClient client(testConfig());
        RequestOptions o;
        int calls = 0;
        o.onData = [&](const QByteArray&) { return ++calls < 2; };
        const HttpResult res = fetch(client, m_server->url("/file"), o);
        QCOMPARE(kindName(res), QStringLiteral("Other"));
        QCOMPARE(calls, 2);
    }

    void refusedStatusIsNotStreamed()
    {
        m_server->route("/missing", FakeResponse::withStatus(404, "<html>gone</html>"));
        HttpClient client(testConfig());
        bool sinkCalled = false;
        RequestOptions o;
        o.onData = [&](const QByteArray&) {
            sinkCalled = true;
            return true;
        };
        const HttpResult res = fetch(client, m_server->url("/missing"), o);
        QCOMPARE(kindName(res), QStringLiteral("BadResponse"));
        QCOMPARE(res.error->status, 404);
        QVERIFY(!sinkCalled);
        QCOMPARE(res.response.body, QByteArray("<html>gone</html>"));
    }

    void connectionErrors_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << QStringLiteral("refused") << QStringLiteral("Connection refused");
        QTest::newRow("closed mid-body")
            << QStringLiteral("mid-body") << QStringLiteral("Remote host closed the connection");
        QTest::newRow("closed mid-chunked-body")
            << QStringLiteral("mid-chunked") << QStringLiteral("Remote host closed the connection");
    }
    void connectionErrors()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        QUrl url;
        if (what == QLatin1String("refused")) {
            FakeHttpServer gone;
            QVERIFY(gone.listen());
            url = gone.url("/a");
            gone.close();
        } else {
            FakeResponse r = FakeResponse::text(QByteArray(5000, 'm'));
            r.chunked = what == QLatin1String("mid-chunked");
            r.chunkBytes = 1000;
            r.closeAfterBodyBytes = 2000;
            // Pieces apart, so the cut comes after the client has read the headers
            // and part of the body.
            r.chunkIntervalMs = vexo::test::ms(TestTimings::kTick);
            m_server->route("/cut", r);
            url = m_server->url("/cut");
        }
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, url);
        QCOMPARE(kindName(res), QStringLiteral("Connection"));
        QCOMPARE(res.error->message, message);
    }

    void bodyEndsWithConnectionWhenNoLength()
    {
        FakeResponse r = FakeResponse::text("until close");
        r.omitContentLength = true;
        m_server->route("/eof", r);
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url("/eof"));
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.body, QByteArray("until close"));
    }

    void headersFromClientAndRequest()
    {
        m_server->route("/h", FakeResponse::text("ok"));
        HttpClientConfig c = testConfig();
        c.headers
            = { { "User-Agent", "VEXO Player/2.0" }, { "Accept", "*/*" }, { "Connection", "keep-alive" } };
        HttpClient client(c);
        const HttpResult res = QCoro::waitFor(client.get(m_server->url("/h"),
            { .headers = { { "user-agent", "VLC/3.0.18 LibVLC/3.0.18" }, { "Range", "bytes=0-9" } } }));
        QVERIFY(res.ok());
        const auto req = m_server->requests().at(0);
        QCOMPARE(req.header("User-Agent"), QByteArray("VLC/3.0.18 LibVLC/3.0.18"));
        QCOMPARE(req.header("Accept"), QByteArray("*/*"));
        QCOMPARE(req.header("Range"), QByteArray("bytes=0-9"));
        QVERIFY(req.header("Accept-Encoding").contains("gzip"));
    }

    void rangeRequests_data()
    {
        QTest::addColumn<bool>("honour");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray full = "#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n";
        QTest::newRow("honoured") << true << QByteArray("bytes=0-6") << 206 << QByteArray("#EXTM3U");
        QTest::newRow("open end") << true << QByteArray("bytes=8-") << 206 << full.mid(8);
        QTest::newRow("beyond the end") << true << QByteArray("bytes=0-4095") << 206 << full;
        QTest::newRow("ignored") << false << QByteArray("bytes=0-6") << 200 << full;
    }
    void rangeRequests()
    {
        QFETCH(bool, honour);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeResponse r = FakeResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n");
        r.honourRange = honour;
        m_server->route("/list.m3u", r);
        HttpClient client(testConfig(StatusRule::Below500));
        RequestOptions o;
        o.headers = { { "Range", range } };
        const HttpResult res = fetch(client, m_server->url("/list.m3u"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.status, status);
        QCOMPARE(res.response.body, body);
    }

    void postBodyIsRecorded()
    {
        m_server->route("/api", FakeResponse::json(R"({"ok":true})"), FakeHttpServer::Match::AnyQuery);
        HttpClient client(testConfig());
        HttpRequest req;
        req.url = m_server->url("/api?x=1");
        req.method = "POST";
        req.body = R"({"device":"abc"})";
        req.headers = { { "Content-Type", "application/json" } };
        const HttpResult res = QCoro::waitFor(client.send(req));
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.body, QByteArray(R"({"ok":true})"));
        const auto rec = m_server->requestsTo("/api");
        QCOMPARE(rec.size(), 1);
        QCOMPARE(rec[0].method, QByteArray("POST"));
        QCOMPARE(rec[0].body, req.body);
        QCOMPARE(rec[0].queryValue("x"), QByteArray("1"));
    }

    void listensOnSecondLoopbackAddress()
    {
        FakeHttpServer other;
        if (!other.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
            QSKIP("127.0.0.2 not available");
        other.route("/p", FakeResponse::text("two"));
        QVERIFY(other.baseUrl().toString().startsWith(QLatin1String("http://127.0.0.2:")));
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, other.url("/p"));
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.body, QByteArray("two"));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void linkedTokenCancelsRunningRequest()
    {
        FakeResponse slow = FakeResponse::text("late");
        slow.stallAfterHeaders = true;
        m_server->route("/slow", slow);
        CancelToken load;
        CancelToken inner;
        inner.linkTo(&load);
        HttpClient client(testConfig());
        QTimer::singleShot(vexo::test::ms(TestTimings::kTick), &load,
            [&load] { load.cancel(QStringLiteral("superseded")); });
        const HttpResult res = fetch(client, m_server->url("/slow"), {}, &inner);
        QCOMPARE(kindName(res), QStringLiteral("Cancelled"));
        QCOMPARE(res.error->cancelReason, QStringLiteral("superseded"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, TestTimings::kWaitMs);
    }

    void closingTheClientEndsRunningRequests()
    {
        FakeResponse slow = FakeResponse::text("late");
        slow.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kLongLimit);
        m_server->route("/slow", slow);
        auto* client = new HttpClient(testConfig());
        QTimer::singleShot(vexo::test::ms(TestTimings::kTick), client, [client] { client->deleteLater(); });
        const HttpResult res = fetch(*client, m_server->url("/slow"));
        QCOMPARE(kindName(res), QStringLiteral("Other"));
    }

    void perRequestReceiveTimeoutOverridesClient()
    {
        FakeResponse slow = FakeResponse::text("late");
        slow.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kDelay);
        m_server->route("/slow", slow);
        HttpClientConfig c = testConfig();
        c.timings.receiveTimeout = TestTimings::kShortLimit;
        HttpClient client(c);
        QCOMPARE(kindName(fetch(client, m_server->url("/slow"))), QStringLiteral("ReceiveTimeout"));
        RequestOptions o;
        o.receiveTimeout = TestTimings::kLongLimit;
        QCOMPARE(kindName(fetch(client, m_server->url("/slow"), o)), QStringLiteral("ok"));
    }

    void errorTextsCarryNoUrl_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        QTest::newRow("bad response") << QStringLiteral("404") << QStringLiteral("BadResponse");
        QTest::newRow("receive time-out") << QStringLiteral("stall") << QStringLiteral("ReceiveTimeout");
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringLiteral("Cancelled");
        QTest::newRow("too many redirects") << QStringLiteral("redirects") << QStringLiteral("Other");
        QTest::newRow("closed mid-body") << QStringLiteral("cut") << QStringLiteral("Connection");
        QTest::newRow("refused") << QStringLiteral("refused") << QStringLiteral("Connection");
        QTest::newRow("scheme") << QStringLiteral("scheme") << QStringLiteral("UnsupportedScheme");
    }
    void errorTextsCarryNoUrl()
    {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QByteArray query = "/get.php?username=secretuser&password=secretpass&type=m3u_plus";
        m_server->route("/get.php", FakeResponse::withStatus(404, "nope"), FakeHttpServer::Match::AnyQuery);
        FakeResponse stall = FakeResponse::text("x");
        stall.stallAfterHeaders = true;
        FakeResponse cut = FakeResponse::text(QByteArray(3000, 'c'));
        cut.closeAfterBodyBytes = 10;
        const QByteArray chain = m_server->redirectChain(
            "/get.php?username=secretuser&password=secretpass&hop=", 6, FakeResponse::text("x"));
        HttpClientConfig c = testConfig();
        c.timings.receiveTimeout = TestTimings::kShortLimit;
        HttpClient client(c);
        CancelToken token;
        QString url = QStringLiteral("http://secretuser:secretpass@127.0.0.1:%1").arg(m_server->port());
        if (what == QLatin1String("404")) {
            url += QString::fromUtf8(query);
        } else if (what == QLatin1String("stall")) {
            m_server->route("/get.php", stall, FakeHttpServer::Match::AnyQuery);
            url += QString::fromUtf8(query);
        } else if (what == QLatin1String("cancel")) {
            m_server->route("/get.php", stall, FakeHttpServer::Match::AnyQuery);
            QTimer::singleShot(vexo::test::ms(TestTimings::kTick), &token,
                [&token] { token.cancel(QStringLiteral("superseded")); });
            url += QString::fromUtf8(query);
        } else if (what == QLatin1String("redirects")) {
            m_server->clearRoutes();
            m_server->redirectChain(
                "/get.php?username=secretuser&password=secretpass&hop=", 6, FakeResponse::text("x"));
            url += QString::fromUtf8(chain);
        } else if (what == QLatin1String("cut")) {
            m_server->route("/get.php", cut, FakeHttpServer::Match::AnyQuery);
            url += QString::fromUtf8(query);
        } else if (what == QLatin1String("refused")) {
            FakeHttpServer gone;
            QVERIFY(gone.listen());
            url = QStringLiteral("http://secretuser:secretpass@127.0.0.1:%1").arg(gone.port())
                + QString::fromUtf8(query);
        } else {
            url = QStringLiteral("ftp://secretuser:secretpass@127.0.0.1/get.php?password=secretpass");
        }
        const HttpResult res = fetch(client, QUrl(url), {}, &token);
        QCOMPARE(kindName(res), kind);
        for (const QString& text : { res.error->text(), res.error->message, res.error->cancelReason }) {
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("127.0.0.1")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("get.php")), qPrintable(text));
            QVERIFY2(!text.contains(QString::number(m_server->port())), qPrintable(text));
        }
    }

    void selfSignedCertificateIsRefused()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl not installed: cannot make a test certificate");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess gen;
        gen.start(openssl,
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });
        QVERIFY(gen.waitForFinished(20000));
        QCOMPARE(gen.exitCode(), 0);
        QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        QSslServer tls;
        tls.setSslConfiguration(conf);
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> accepted;
        connect(&tls, &QTcpServer::pendingConnectionAvailable, &tls, [&] {
            while (QTcpSocket* s = tls.nextPendingConnection())
                accepted.append(s);
        });
        HttpClient client(testConfig());
        const QUrl url(QStringLiteral("https://user:secretpass@127.0.0.1:%1/get.php?password=secretpass")
                           .arg(tls.serverPort()));
        const HttpResult res = fetch(client, url);
        QCOMPARE(kindName(res), QStringLiteral("BadCertificate"));
        QVERIFY(!res.error->text().contains(QLatin1String("secret")));
        QVERIFY(!res.error->text().contains(QLatin1String("127.0.0.1")));
    }

    void stuckUploadIsSendTimeout()
    {
        // A peer that accepts the connection but never reads: the request body
        // fills the socket buffers and stops moving.
        QTcpServer sink;
        QVERIFY(sink.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&sink, &QTcpServer::newConnection, &sink, [&] {
            while (QTcpSocket* s = sink.nextPendingConnection()) {
                s->setReadBufferSize(1);
                held.append(s);
            }
        });
        HttpClientConfig c = testConfig();
        c.timings.sendTimeout = TestTimings::kShortLimit;
        HttpClient client(c);
        HttpRequest req;
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(sink.serverPort()));
        req.method = "POST";
        req.body = QByteArray(64 * 1024 * 1024, 'u');
        const HttpResult res = QCoro::waitFor(client.send(req));
        QCOMPARE(kindName(res), QStringLiteral("SendTimeout"));
    }

    void bodyLimitStopsReadingAndSucceeds()
    {
        // A server that ignores Range sends the whole list; the probe keeps the start.
        FakeResponse r = FakeResponse::text("#EXTM3U\n" + QByteArray(200000, 'x'));
        r.chunkBytes = 1000;
        r.chunkIntervalMs = 2;
        m_server->route("/list.m3u", r);
        HttpClient client(testConfig(StatusRule::Below500));
        RequestOptions o;
        o.headers = { { "Range", "bytes=0-4095" } };
        o.maxBodyBytes = 4096;
        const HttpResult res = fetch(client, m_server->url("/list.m3u"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QCOMPARE(res.response.status, 200);
        QCOMPARE(res.response.body.size(), 4096);
        QVERIFY(res.response.body.startsWith("#EXTM3U\n"));
        QVERIFY(res.response.truncated);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, TestTimings::kWaitMs);
    }

    // ---- body limits: time, size, content coding ----------------------------------

    void slowOrLongBodiesEndAsTimeOuts_data()
    {
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<qint64>("generatedBytes");
        QTest::addColumn<bool>("rateRule");
        QTest::addColumn<bool>("totalLimit");
        QTest::addColumn<QString>("kind");
        // A byte per tick after a head: each byte restarts the receive time-out.
        QTest::newRow("trickle, rate rule") << 1 << qint64(-1) << true << false << "ReceiveTimeout";
        QTest::newRow("trickle, total limit") << 1 << qint64(-1) << false << true << "ReceiveTimeout";
        // Steady and far above the minimum rate, but longer than the total.
        QTest::newRow("steady, total limit") << 2000 << qint64(200000) << false << true << "ReceiveTimeout";
        QTest::newRow("steady, rate rule") << 2000 << qint64(40000) << true << false << "ok";
    }
    void slowOrLongBodiesEndAsTimeOuts()
    {
        QFETCH(int, chunkBytes);
        QFETCH(qint64, generatedBytes);
        QFETCH(bool, rateRule);
        QFETCH(bool, totalLimit);
        QFETCH(QString, kind);
        FakeResponse r = FakeResponse::text("#EXTM3U\n");
        r.generatedBytes = generatedBytes;
        r.fillPattern = "x";
        r.chunked = true;
        r.chunkBytes = chunkBytes;
        r.chunkIntervalMs = vexo::test::ms(TestTimings::kTick);
        m_server->route("/trickle", r);
        HttpClientConfig c = testConfig();
        if (rateRule) {
            c.timings.slowBodyGrace = TestTimings::kShortLimit;
            c.timings.minBodyBytesPerSecond = 1000; // the steady body sends 100000 per second
        }
        if (totalLimit)
            c.timings.totalTimeout = TestTimings::kDelay;
        HttpClient client(c);
        QElapsedTimer clock;
        clock.start();
        const HttpResult res = fetch(client, m_server->url("/trickle"));
        QCOMPARE(kindName(res), kind);
        QVERIFY(clock.elapsed() < vexo::test::ms(TestTimings::kLongLimit));
        if (res.ok()) {
            QCOMPARE(res.response.body.size(), 8 + generatedBytes);
        } else {
            QVERIFY2(!res.error->message.isEmpty(), qPrintable(res.error->text()));
            QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, TestTimings::kWaitMs);
        }
    }

    void bodySizeLimit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("sink");
        QTest::addColumn<QString>("kind");
        constexpr qint64 limit = 64 * 1024;
        QTest::newRow("at the limit") << 200 << limit << false << false << false << "ok";
        QTest::newRow("one over, announced") << 200 << limit + 1 << false << false << false << "TooLarge";
        QTest::newRow("one over, chunked") << 200 << limit + 1 << true << false << false << "TooLarge";
        QTest::newRow("one over, to a sink") << 200 << limit + 1 << true << false << true << "TooLarge";
        QTest::newRow("decoded at the limit") << 200 << limit << false << true << false << "ok";
        // A few hundred bytes on the wire.
        QTest::newRow("decoded one over") << 200 << limit + 1 << false << true << false << "TooLarge";
        QTest::newRow("refused status") << 404 << 4 * limit << false << false << false << "BadResponse";
    }
    void bodySizeLimit()
    {
        QFETCH(int, status);
        QFETCH(qint64, bytes);
        QFETCH(bool, chunked);
        QFETCH(bool, gzip);
        QFETCH(bool, sink);
        QFETCH(QString, kind);
        FakeResponse r = FakeResponse::withStatus(status, "#EXTM3U\n");
        r.generatedBytes = bytes - 8;
        r.fillPattern = "#EXTINF:-1,x\n";
        r.chunked = chunked;
        r.gzip = gzip;
        m_server->route("/big", r);
        HttpClientConfig c = testConfig();
        c.bodySizeLimit = 64 * 1024;
        HttpClient client(c);
        qint64 sunk = 0;
        RequestOptions o;
        if (sink) {
            o.onData = [&](const QByteArray& chunk) {
                sunk += chunk.size();
                return true;
            };
        }
        const HttpResult res = fetch(client, m_server->url("/big"), o);
        QCOMPARE(kindName(res), kind);
        QCOMPARE(res.response.status, status);
        QVERIFY(sunk <= c.bodySizeLimit);
        if (res.ok()) {
            QCOMPARE(res.response.body.size(), bytes);
            QVERIFY(res.response.body.startsWith("#EXTM3U\n#EXTINF:-1,x\n"));
        } else if (kind == u"TooLarge") {
            QVERIFY(res.response.body.isEmpty());
            QVERIFY(res.error->message.contains(QString::number(c.bodySizeLimit)));
        }
    }

    // A refused answer is kept only as far as its start: a small compressed
    // one that expands to 16 MiB (of a probe, say, with the default limit)
    // is decoded and read no further than that, instead of up to the limit.
    void refusedCompressedAnswerIsReadOnlyToItsStart()
    {
        FakeResponse r = FakeResponse::withStatus(404, "not here ");
        r.generatedBytes = 16 * 1024 * 1024; // about 16 KB once compressed
        r.gzip = true;
        r.chunkBytes = 1024;
        r.chunkIntervalMs = 5;
        m_server->route("/bomb", r);
        // (The fake compresses the whole body before it answers: slow in a
        // sanitizer build on a busy machine.)
        HttpClientConfig c = testConfig();
        c.timings.receiveTimeout = std::chrono::seconds(30);
        HttpClient client(c);
        const HttpResult res = fetch(client, m_server->url("/bomb"));
        QCOMPARE(kindName(res), QStringLiteral("BadResponse"));
        QCOMPARE(res.response.status, 404);
        QVERIFY(res.response.body.startsWith("not here "));
        QVERIFY(res.response.body.size() <= 64 * 1024);
        QVERIFY2(res.response.wireBytes < 8 * 1024, QByteArray::number(res.response.wireBytes));
    }

    // A body without end over a fast connection: the client stops at the
    // limit instead of taking in what comes.
    void endlessBodyStopsAtTheSizeLimit()
    {
        FakeResponse r = FakeResponse::text("#EXTM3U\n");
        r.generatedBytes = -1;
        r.chunked = true;
        m_server->route("/endless", r);
        HttpClientConfig c = testConfig();
        c.bodySizeLimit = 1024 * 1024;
        HttpClient client(c);
        qint64 peakHeld = 0;
        RequestOptions o;
        o.onProgress = [&](qint64 received, qint64) { peakHeld = std::max(peakHeld, received); };
        const HttpResult res = fetch(client, m_server->url("/endless"), o);
        QCOMPARE(kindName(res), QStringLiteral("TooLarge"));
        QVERIFY(res.response.body.isEmpty());
        QVERIFY(peakHeld <= c.bodySizeLimit);
        QVERIFY(res.response.wireBytes <= c.bodySizeLimit + 1024 * 1024);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, TestTimings::kWaitMs);
        // What the server could still push into the buffers (the connection's
        // and the client's own) before the client hung up.
        QVERIFY2(m_server->bodyBytesSent() < 8 * c.bodySizeLimit,
            qPrintable(QString::number(m_server->bodyBytesSent())));
    }

    void encodedBodiesAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("chunkBytes");
        const QByteArray text = "#EXTM3U\n" + QByteArray(3000, 'a') + "\nend\n";
        const QByteArray half1 = text.left(1000), half2 = text.mid(1000);
        using vexo::test::deflateCompress;
        using vexo::test::gzipCompress;
        QTest::newRow("gzip, a byte at a time") << QByteArray("gzip") << gzipCompress(text) << 1;
        QTest::newRow("two gzip members")
            << QByteArray("gzip") << gzipCompress(half1) + gzipCompress(half2) << 7;
        QTest::newRow("x-gzip") << QByteArray("x-gzip") << gzipCompress(text) << 0;
        QTest::newRow("deflate, zlib-wrapped") << QByteArray("Deflate") << deflateCompress(text) << 1;
        QTest::newRow("deflate, raw") << QByteArray("deflate") << deflateCompress(text, false) << 1;
        QTest::newRow("identity") << QByteArray("identity") << text << 0;
    }
    void encodedBodiesAreDecoded()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, wire);
        QFETCH(int, chunkBytes);
        FakeResponse r = FakeResponse::text(wire).withHeader("Content-Encoding", encoding);
        r.chunkBytes = chunkBytes;
        r.chunkIntervalMs = chunkBytes > 0 ? 1 : 0;
        m_server->route("/enc", r);
        HttpClient client(testConfig());
        const HttpResult res = fetch(client, m_server->url("/enc"));
        QVERIFY2(res.ok(), qPrintable(res.error ? res.error->text() : QString()));
        QCOMPARE(res.response.body, "#EXTM3U\n" + QByteArray(3000, 'a') + "\nend\n");
        QCOMPARE(res.response.wireBytes, qint64(wire.size()));
        QCOMPARE(m_server->requests().at(0).header("Accept-Encoding"), QByteArray("gzip, deflate"));
    }

    void brokenOrOversizedCompressedBodiesFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QString>("kind");
        using vexo::test::gzipCompress;
        const QByteArray text = "#EXTM3U\n" + QByteArray(20000, 'a');
        const QByteArray gz = gzipCompress(text);
        // 16 MiB of zeros behind a playlist head, four times the limit; about
        // 16 KB on the wire.
        const QByteArray bomb = gzipCompress("#EXTM3U\n", 16 * 1024 * 1024);
        QTest::newRow("not compressed at all") << 200 << QByteArray("gzip") << text << true << "BadEncoding";
        QTest::newRow("cut short, length of the cut")
            << 200 << QByteArray("gzip") << gz.left(gz.size() / 2) << true << "BadEncoding";
        QTest::newRow("cut short, closed without length")
            << 200 << QByteArray("gzip") << gz.left(gz.size() / 2) << false << "BadEncoding";
        QTest::newRow("stream without its trailer")
            << 200 << QByteArray("gzip") << gz.left(gz.size() - 8) << true << "BadEncoding";
        QTest::newRow("bytes after the stream")
            << 200 << QByteArray("gzip") << gz + "trailing" << true << "BadEncoding";
        QTest::newRow("coding it does not know") << 200 << QByteArray("br") << gz << true << "BadEncoding";
        QTest::newRow("bomb") << 200 << QByteArray("gzip") << bomb << true << "TooLarge";
        QTest::newRow("bomb without length") << 200 << QByteArray("gzip") << bomb << false << "TooLarge";
        QTest::newRow("refused status, broken body")
            << 503 << QByteArray("gzip") << text << true << "BadResponse";
    }
    void brokenOrOversizedCompressedBodiesFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, wire);
        QFETCH(bool, announceLength);
        QFETCH(QString, kind);
        FakeResponse r = FakeResponse::withStatus(status, wire).withHeader("Content-Encoding", encoding);
        r.omitContentLength = !announceLength;
        r.chunkBytes = 4096;
        r.chunkIntervalMs = 1;
        m_server->route("/gz", r);
        HttpClientConfig c = testConfig();
        c.bodySizeLimit = 4 * 1024 * 1024;
        HttpClient client(c);
        const HttpResult res = fetch(client, m_server->url("/gz"));
        QCOMPARE(kindName(res), kind);
        QCOMPARE(res.response.status, status);
        if (status == 200)
            QVERIFY(res.response.body.isEmpty());
        QVERIFY(!res.error->text().contains(QString::number(m_server->port())));
    }

    // The decoder on its own: what comes out, the result of the last chunk
    // and complete() are the same whether the body comes whole, a byte at a
    // time or in chunks of 7, and a failure stays what it was for every
    // chunk after it.
    void decodingDoesNotDependOnChunks_data()
    {
        QTest::addColumn<BodyDecoder::Coding>("coding");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<BodyDecoder::Result>("result");
        QTest::addColumn<bool>("complete");
        using vexo::test::deflateCompress;
        using vexo::test::gzipCompress;
        using Coding = BodyDecoder::Coding;
        using Result = BodyDecoder::Result;
        const QByteArray text = "#EXTM3U\n" + QByteArray(3000, 'a') + "\nend\n";
        // The check value at the end no longer matches: all of the body
        // decodes before the fault shows.
        QByteArray badCheck = gzipCompress(text);
        badCheck[badCheck.size() - 8] = char(badCheck[badCheck.size() - 8] ^ 0x01);
        QTest::newRow("gzip") << Coding::Gzip << qint64(0) << gzipCompress(text) << text << Result::Ok
                              << true;
        QTest::newRow("deflate, raw")
            << Coding::Deflate << qint64(0) << deflateCompress(text, false) << text << Result::Ok << true;
        QTest::newRow("gzip past the limit") << Coding::Gzip << qint64(100) << gzipCompress(text)
                                             << text.left(100) << Result::OverLimit << false;
        QTest::newRow("deflate past the limit") << Coding::Deflate << qint64(100) << deflateCompress(text)
                                                << text.left(100) << Result::OverLimit << false;
        QTest::newRow("identity past the limit")
            << Coding::Identity << qint64(100) << text << text.left(100) << Result::OverLimit << false;
        QTest::newRow("gzip with a wrong check value")
            << Coding::Gzip << qint64(0) << badCheck << text << Result::Corrupt << false;
        QTest::newRow("gzip with a wrong check value, past the limit")
            << Coding::Gzip << qint64(100) << badCheck << text.left(100) << Result::OverLimit << false;
    }
    void decodingDoesNotDependOnChunks()
    {
        QFETCH(BodyDecoder::Coding, coding);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, decoded);
        QFETCH(BodyDecoder::Result, result);
        QFETCH(bool, complete);
        for (const qsizetype chunk : { wire.size(), qsizetype(1), qsizetype(7) }) {
            const QByteArray how = "chunks of " + QByteArray::number(chunk);
            BodyDecoder d(coding, limit);
            QByteArray out;
            BodyDecoder::Result last = BodyDecoder::Result::Ok;
            for (qsizetype at = 0; at < wire.size(); at += chunk) {
                const BodyDecoder::Result r = d.feed(wire.mid(at, chunk), out);
                QVERIFY2(last == BodyDecoder::Result::Ok || r == last, how);
                last = r;
            }
            QVERIFY2(out == decoded, how);
            QVERIFY2(last == result, how);
            QVERIFY2(d.complete() == complete, how);
            QVERIFY2(d.decodedBytes() == out.size(), how);
        }
    }

    // The start of a compressed body, as a probe keeps it, without decoding the rest.
    void startOfACompressedBodyIsKept()
    {
        FakeResponse r = FakeResponse::text("#EXTM3U\n");
        r.generatedBytes = 16 * 1024 * 1024;
        r.gzip = true;
        m_server->route("/gz", r);
        HttpClientConfig c = testConfig(StatusRule::Below500);
        c.bodySizeLimit = 1024 * 1024;
        HttpClient client(c);
        RequestOptions o;
        o.maxBodyBytes = 4096;
        const HttpResult res = fetch(client, m_server->url("/gz"), o);
        QVERIFY2(res.ok(), qPrintable(kindName(res)));
        QVERIFY(res.response.truncated);
        QCOMPARE(res.response.body, "#EXTM3U\n" + QByteArray(4096 - 8, '\0'));
    }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_http_client.moc"
