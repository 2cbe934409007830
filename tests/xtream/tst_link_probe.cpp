/*
 * Checks how a playlist address is judged ok, dead or unknown. The verdict rule is first tested
 * alone on a status and a text, then the whole probe runs against a local HTTP server that cuts,
 * slows, stalls or refuses its answer. A route has to be set before the probe starts, and
 * QCoro::waitFor spins the event loop until the coroutine ends, so server, probe and timers share
 * one thread. Which limit can run out is chosen by the two option helpers, and that decides the
 * unknown rows.
 */
#include "catalogue/xtream/account_fetch.h"
#include "support/fake_http_server.h"
#include "support/fake_panel.h"
#include "support/test_timings.h"
#include "xtream_test_util.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;
using vexo::test::TestTimings;

Q_DECLARE_METATYPE(vexo::ProbeVerdict)

namespace {

// Grows by at least 54 bytes an entry after the 8-byte marker line: 3 entries make 170 bytes, 500
// make over 27,000, far more than the 4096 the probe asks for.
QByteArray playlist(int entries)
{
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i)
        text += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://h/"
            + QByteArray::number(i) + ".ts\n";
    return text;
}

ProbeOptions shortProbe()
{
    ProbeOptions o;
    // Everything else stays long, so an answer held back before or after its headers can only run
    // into one of the two probe limits.
    o.timings = vexo::test::longXtreamTimings();
    o.timings.probeResponseLimit = TestTimings::kShortLimit;
    o.timings.probeBodyLimit = TestTimings::kShortLimit;
    return o;
}

// For answers that come at once: only the body limit is short, so a slow
// first connection on a loaded machine cannot run out the response limit.
ProbeOptions promptAnswerProbe()
{
    ProbeOptions o = shortProbe();
    o.timings.probeResponseLimit = TestTimings::kLongLimit;
    return o;
}

} // namespace

class TstLinkProbe : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test function and each data row, so request 0 is the first one of that row
    // and no route is left over from the row before.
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

    void verdicts_data()
    {
        QTest::addColumn<int>("status"); // 0 = none
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ProbeVerdict>("verdict");
        // The marker is present, yet without a status the text is not looked at.
        QTest::newRow("no status") << 0 << QByteArray("#EXTM3U") << ProbeVerdict::unknown;
        QTest::newRow("206 playlist") << 206 << QByteArray("#EXTM3U\n#EXTINF") << ProbeVerdict::ok;
        // The three mark bytes and the two blanks are skipped before the marker is looked for.
        QTest::newRow("marker after a BOM and blanks")
            << 200 << QByteArray("\xEF\xBB\xBF  #EXTM3U") << ProbeVerdict::ok;
        QTest::newRow("blank") << 200 << QByteArray(" \n ") << ProbeVerdict::dead;
        QTest::newRow("HTML") << 200 << QByteArray("<html>") << ProbeVerdict::dead;
        // The status outranks the text: a list sent with an error status is still dead.
        QTest::newRow("404 with a playlist") << 404 << QByteArray("#EXTM3U") << ProbeVerdict::dead;
        QTest::newRow("884") << 884 << QByteArray() << ProbeVerdict::dead;
    }
    void verdicts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, text);
        QFETCH(ProbeVerdict, verdict);
        QCOMPARE(probeVerdict(status ? std::optional<int>(status) : std::nullopt, text), verdict);
    }

    void probe_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<ProbeVerdict>("verdict");
        FakeResponse ranged = FakeResponse::text(playlist(500));
        ranged.honourRange = true;
        QTest::newRow("honours Range: 206") << ranged << ProbeVerdict::ok;
        // The whole list, slowly: alive as soon as the marker arrives.
        FakeResponse slow = FakeResponse::text(playlist(5000));
        // Over 270,000 bytes at 64 a tick are more than 4,000 chunks, while the marker sits in the
        // first one, so the probe must stop there and not read on.
        slow.chunkBytes = 64;
        slow.chunkIntervalMs = vexo::test::ms(TestTimings::kTick);
        QTest::newRow("ignores Range, slow body") << slow << ProbeVerdict::ok;
        QTest::newRow("HTML page") << FakeResponse::text("<!doctype html><html><body>Login</body></html>",
            "text/html") << ProbeVerdict::dead;
        QTest::newRow("404") << FakeResponse::withStatus(404, "#EXTM3U") << ProbeVerdict::dead;
        QTest::newRow("500") << FakeResponse::withStatus(500) << ProbeVerdict::dead;
        QTest::newRow("884 empty (panel get.php)") << FakeResponse::withStatus(884) << ProbeVerdict::dead;
        QTest::newRow("empty 200") << FakeResponse::text("") << ProbeVerdict::dead;
        FakeResponse late = FakeResponse::text(playlist(3));
        late.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kDelay);
        QTest::newRow("no response in time") << late << ProbeVerdict::unknown;
        FakeResponse stalled = FakeResponse::text(playlist(3));
        // A status arrives but no body byte, so there is nothing to judge by; the "empty 200" row
        // differs because its body is complete.
        stalled.stallAfterHeaders = true;
        QTest::newRow("headers, then nothing") << stalled << ProbeVerdict::unknown;
        // Slow bytes without the marker when the body limit runs out: what
        // came decides.
        FakeResponse slowHtml = FakeResponse::text(QByteArray(20000, 'x'), "text/html");
        // 20,000 bytes at 16 a tick make 1,250 chunks, which keeps the body unfinished when the
        // limit ends it.
        slowHtml.chunkBytes = 16;
        slowHtml.chunkIntervalMs = vexo::test::ms(TestTimings::kTick);
        QTest::newRow("slow body without the marker") << slowHtml << ProbeVerdict::dead;
    }
    void probe()
    {
        QFETCH(FakeResponse, response);
        QFETCH(ProbeVerdict, verdict);
        m_server->route("/list.m3u", response);
        QElapsedTimer clock;
        clock.start();
        // The rows that end unknown are the ones whose limits must run out.
        const ProbeOptions options = verdict == ProbeVerdict::unknown ? shortProbe() : promptAnswerProbe();
        const ProbeVerdict got
            = QCoro::waitFor(probePlaylistUrl(m_server->urlString("/list.m3u"), nullptr, options));
        QCOMPARE(got, verdict);
        QVERIFY(clock.elapsed() < TestTimings::kLongLimit.count());
        // value(0) gives an empty record if nothing was sent, so a missing request fails the
        // comparison below and does not index past the end.
        const auto request = m_server->requests().value(0);
        QCOMPARE(request.header("Range"), QByteArray("bytes=0-4095"));
    }

    void refusedOrCancelledIsUnknown()
    {
        // Read while the server still listens; after close() the same address refuses the
        // connection.
        const QString url = m_server->urlString("/list.m3u");
        m_server->close();
        QCOMPARE(QCoro::waitFor(probePlaylistUrl(url, nullptr, shortProbe())), ProbeVerdict::unknown);

        FakeHttpServer other;
        QVERIFY(other.listen());
        FakeResponse late = FakeResponse::text(playlist(3));
        late.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kDelay);
        other.route("/list.m3u", late);
        auto token = std::make_shared<net::CancelToken>();
        QTimer::singleShot(TestTimings::kTick, [token] { token->cancel(QStringLiteral("superseded")); });
        ProbeOptions o;
        // With long limits and a delayed answer, the cancel after one tick is what ends this
        // probe, not a time-out.
        o.timings = vexo::test::longXtreamTimings();
        QCOMPARE(
            QCoro::waitFor(probePlaylistUrl(other.urlString("/list.m3u"), token, o)), ProbeVerdict::unknown);
    }

    void panelGetPhpIsDead()
    {
        vexo::test::FakePanel panel;
        QVERIFY(panel.listen());
        QCOMPARE(QCoro::waitFor(probePlaylistUrl(panel.getPhpUrl(), nullptr, promptAnswerProbe())),
            ProbeVerdict::dead);
    }
};

QTEST_GUILESS_MAIN(TstLinkProbe)
#include "tst_link_probe.moc"
