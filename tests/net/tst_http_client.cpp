#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/net/http_client.h"
#include "support/fake_http_server.h"
#include "support/test_timings.h"

using namespace vexo::net;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;
using vexo::test::TestTimings;

Q_DECLARE_METATYPE(vexo::net::StatusRule)
Q_DECLARE_METATYPE(vexo::net::HttpErrorKind)

namespace {

HttpClientConfig testConfig(StatusRule rule = StatusRule::Only2xx) {
  HttpClientConfig c;
  c.timings = vexo::test::testHttpTimings();
  c.statusRule = rule;
  return c;
}

HttpResult fetch(HttpClient& client, const QUrl& url, RequestOptions options = {},
                 CancelToken* token = nullptr) {
  return QCoro::waitFor(client.get(url, std::move(options), token));
}

QString kindName(const HttpResult& r) {
  return r.error ? httpErrorKindName(r.error->kind) : QStringLiteral("ok");
}

}  // namespace

class TstHttpClient : public QObject {
  Q_OBJECT

 private:
  FakeHttpServer* m_server = nullptr;

 private slots:
  void init() {
    m_server = new FakeHttpServer(this);
    QVERIFY(m_server->listen());
  }
  void cleanup() {
    delete m_server;
    m_server = nullptr;
  }

  void plainGetReturnsBodyAndHeaders() {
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

  void statusRules_data() {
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
  void statusRules() {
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

  void perRequestStatusRuleOverridesClient() {
    m_server->route("/s", FakeResponse::withStatus(404, "x"));
    HttpClient client(testConfig(StatusRule::Only2xx));
    RequestOptions o;
    o.statusRule = StatusRule::Below500;
    QVERIFY(fetch(client, m_server->url("/s"), o).ok());
    QVERIFY(!fetch(client, m_server->url("/s")).ok());
  }

  void unsupportedSchemesAreRefusedBeforeIO_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
    QTest::newRow("qrc") << QStringLiteral("qrc:/qt/qml/x.qml");
    QTest::newRow("ftp to the server") << QStringLiteral("ftp://127.0.0.1:%1/a");
    QTest::newRow("no scheme") << QStringLiteral("/a");
    QTest::newRow("http without host") << QStringLiteral("http:///a");
    QTest::newRow("empty") << QString();
  }
  void unsupportedSchemesAreRefusedBeforeIO() {
    QFETCH(QString, url);
    if (url.contains(QLatin1String("%1"))) url = url.arg(m_server->port());
    m_server->route("/a", FakeResponse::text("x"), FakeHttpServer::Match::Prefix);
    HttpClient client(testConfig());
    const HttpResult res = fetch(client, QUrl(url));
    QVERIFY(!res.ok());
    QCOMPARE(res.error->kind, HttpErrorKind::UnsupportedScheme);
    QVERIFY(res.response.body.isEmpty());
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(), 0);
  }

  void redirectLimit_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("ok");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("5") << 5 << true;
    QTest::newRow("6") << 6 << false;
  }
  void redirectLimit() {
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

  void redirectToOtherSchemeIsRefused() {
    m_server->route("/r", FakeResponse::redirect("file:///etc/hostname"));
    HttpClient client(testConfig());
    const HttpResult res = fetch(client, m_server->url("/r"));
    QVERIFY(!res.ok());
    QVERIFY(res.response.body.isEmpty());
  }

  void gzipBodyIsDecoded() {
    const QByteArray text = QByteArray("#EXTM3U\n") + QByteArray(5000, 'a');
    FakeResponse r = FakeResponse::text(text);
    r.gzip = true;
    m_server->route("/g", r);
    HttpClient client(testConfig());
    const HttpResult res = fetch(client, m_server->url("/g"));
    QVERIFY2(res.ok(), qPrintable(kindName(res)));
    QCOMPARE(res.response.body, text);
    QVERIFY(m_server->requests().at(0).header("Accept-Encoding").contains("gzip"));
  }

  void receiveTimeoutAndCancelGiveDifferentKinds() {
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

  void cancelledTokenSendsNothing() {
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

  void stallAfterHeadersIsReceiveTimeout() {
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

  void connectTimeout() {
    vexo::test::StalledListener blackhole;
    if (!blackhole.isValid()) QSKIP("no stalled listener on this platform");
    HttpClientConfig c = testConfig();
    c.timings.connectTimeout = TestTimings::kShortLimit;
    HttpClient client(c);
    QElapsedTimer clock;
    clock.start();
    const HttpResult res = fetch(client, blackhole.url("/a"));
    QCOMPARE(kindName(res), QStringLiteral("ConnectTimeout"));
    QVERIFY(clock.elapsed() < TestTimings::kLongLimit.count());
  }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_http_client.moc"
