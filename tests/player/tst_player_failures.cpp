// Every way a stream can fail before it plays, with the real libmpv against
// the loopback server: each ends in its explained message, and a good stream
// opened afterwards plays.

#include "mpv_test_support.h"
#include "player/mpv_video_item.h"
#include "player/player_profile.h"
#include "player/player_screen.h"
#include "player_test_timings.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace vexo;
using namespace vexo::test;
using namespace std::chrono_literals;

namespace {

// Listening without a port number lets the system pick a free one. The number is read before the
// server is destroyed on return; after that nobody listens there, and a connection is refused.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

// One window, one QML engine and one loopback server serve all rows; the page and its player are
// new for each row. A row sets the server's answer, waits for the message, counts the probes, then
// mends the answer and retries.
class PlayerFailuresTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeHttpServer m_server;
    // The bytes of a good transport stream, kept in memory: the trickle row sends them slowly, and
    // the retry sends them normally.
    QByteArray m_ts;
    // Held by pointer because the window may be made only after initTestCase has chosen the
    // graphics API.
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_qml;

private slots:
    void initTestCase()
    {
        usePlayerGraphicsApi();
        // libmpv refuses to start unless numbers use the C locale, and the Qt application object
        // has by now taken the locale from the environment.
        std::setlocale(LC_NUMERIC, "C");
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString ts = m_dir.filePath(QStringLiteral("live.ts"));
        QString error;
        TestVideo video;
        video.outputOptions = QStringList { "-f", "mpegts" };
        QVERIFY2(makeTestVideo(ts, video, &error), qPrintable(error));
        QFile f(ts);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_ts = f.readAll();
        QVERIFY(m_server.listen());

        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(640, 360);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_qml = std::make_unique<QQmlEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void cleanupTestCase()
    {
        // The pages are gone by now. reset() on an empty pointer does nothing, so this also works
        // when initTestCase skipped before making them. The count is polled, as a handle may close
        // a little later than its page.
        m_qml.reset();
        m_window.reset();
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
    }

    // failureMatrix compares the route names one by one, so a new row needs a branch there too;
    // without one the server gives a default FakeResponse.
    void failureMatrix_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("key");
        QTest::newRow("connection refused") << "refused"
                                            << "player.failedOffline";
        QTest::newRow("404") << "404"
                             << "player.failedGone";
        QTest::newRow("403 with a web page") << "html403"
                                             << "player.failedBlocked";
        QTest::newRow("200 with a web page") << "html"
                                             << "player.failedBlocked";
        QTest::newRow("headers then silence") << "silent"
                                              << "player.failedOffline";
        QTest::newRow("trickle too slow to play") << "trickle"
                                                  << "player.failedOffline";
        QTest::newRow("garbage bytes") << "garbage"
                                       << "player.failedFormat";
        QTest::newRow("redirect to a dead host") << "dead"
                                                 << "player.failedOffline";
    }
    void failureMatrix()
    {
        QFETCH(QString, route);
        QFETCH(QString, key);
        // A play link the rebuild keeps as it is: numeric name, the item's id.
        static int serial = 100;
        // Counts up before use, so the first row gets 101. A path of its own keeps a row's answer
        // and requests apart from those of other rows.
        const QString id = QString::number(++serial);
        const QByteArray path = "/live/joe/s3cr3t/" + id.toUtf8() + ".ts";
        QString link = m_server.urlString(path);
        FakeResponse r;
        if (route == "refused") {
            link = QStringLiteral("http://127.0.0.1:%1/live/joe/s3cr3t/%2.ts").arg(closedPort()).arg(id);
        } else if (route == "404") {
            r = FakeResponse::withStatus(404, "not here");
        } else if (route == "html403") {
            r = FakeResponse::text("<html><body>Access denied</body></html>", "text/html; charset=utf-8");
            r.status = 403;
        } else if (route == "html") {
            r = FakeResponse::text(
                "<html><body>Welcome to our portal</body></html>", "text/html; charset=utf-8");
        } else if (route == "silent") {
            r.headers = { { "Content-Type", "video/mp2t" } };
            r.stallAfterHeaders = true;
        } else if (route == "trickle") {
            r = FakeResponse::text(m_ts, "video/mp2t");
            // 16 bytes every 50 ms is 320 bytes a second, so only about 480 arrive within the 1500
            // ms watchdog.
            r.chunkBytes = 16;
            r.chunkIntervalMs = 50;
        } else if (route == "garbage") {
            QByteArray noise(200 * 1024, '\0');
            // The fixed seed gives the same 200 KiB of noise in every run, so a failure can be
            // repeated.
            QRandomGenerator rng(7);
            for (char& c : noise)
                c = char(rng.bounded(256));
            r = FakeResponse::text(noise, "video/mp2t");
        } else if (route == "dead") {
            // The first hop answers properly and the second is refused, so the server sees
            // requests although the stream is never reached.
            r = FakeResponse::redirect(QStringLiteral("http://127.0.0.1:%1/x.ts").arg(closedPort()).toUtf8());
        }
        m_server.route(path, r);
        m_server.clearRequests();

        ContentItem item;
        item.id = id;
        item.name = "Failing channel";
        item.type = "live";
        item.streamUrl = link;
        PlayerScreenDeps deps;
        deps.createEngine = &makeSilentEngine;
        deps.timings = fastPlayerTimings();
        // The fast timings leave the watchdog at 60 s, which is as long as the wait for the
        // message below. At 1500 ms the silent and trickle rows end well inside it.
        deps.timings.watchdog = 1500ms;
        deps.timings.ioRetryUnit = 20ms;
        deps.timings.probeLimit = 1500ms;
        LogCapture log;
        QString error;
        // The page also has a visual parent in the window, but the unique_ptr removes it even when
        // a failed check returns early.
        std::unique_ptr<QQuickItem> view(
            PlayerScreen(std::make_shared<const ItemVector>(ItemVector { item }), 0)
                .build(*m_qml, m_window->contentItem(), deps, &error));
        QVERIFY2(view, qPrintable(error));
        PlayerScreenState* state = PlayerScreen::stateOf(view.get());
        QVERIFY2(waitUntil([&] { return !state->errorMessage().isEmpty(); }, 60000),
            qPrintable(QStringLiteral("no message; last error: ") + state->lastErrorText()));
        QCOMPARE(state->errorMessageKey(), key);
        QVERIFY(!state->started());
        // The probe asked for two bytes, once (not for a not-found text).
        int probes = 0;
        // The comparison gives true or false, which adds 1 or 0.
        for (const RecordedRequest& req : m_server.requestsTo(path))
            probes += req.header("Range") == "bytes=0-1";
        if (route == "dead") {
            // Qt sends the GET once more when the redirect's own connection
            // closes; either way it is the one probe of this failure.
            QVERIFY2(probes == 1 || probes == 2, qPrintable(QString::number(probes)));
        } else {
            // A refused link leads to another port, so this server has nothing to count.
            QCOMPARE(probes, route == "refused" || route == "404" ? 0 : 1);
        }
        // The log and the debug rows are checked together: the password part of the link may
        // appear in neither.
        const QString shown = log.text() + state->debugRows().join('\n');
        QVERIFY(!shown.contains(QLatin1String("s3cr3t")));

        // The same page then plays a good stream: the server mends the link.
        if (route != "refused") {
            // Replaces the answer on the same path, so retry() can succeed with the link
            // unchanged. The refused row is left out because its link does not lead to this
            // server.
            FakeResponse good = FakeResponse::text(m_ts, "video/mp2t");
            good.honourRange = true;
            m_server.route(path, good);
            state->retry();
            QVERIFY2(waitUntil([&] { return state->started() && state->errorMessage().isEmpty(); }, 20000),
                qPrintable(state->lastErrorText()));
        }
        // The player must be gone before the next row starts, or it would be counted there.
        view.reset();
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
    }
};

QTEST_MAIN(PlayerFailuresTest)
#include "tst_player_failures.moc"
