/*
 * Loads whole panels from a fake server and checks the outcome: ok, failed, timeout or stale.
 * fetchPanelSnapshot asks for live, films and series one after the other, each with its category
 * names first, and for the live categories at the end; the tests break or slow one step and count
 * which later requests were still sent. The account request under its own limit is tested the same
 * way. Knobs, routes and account data must be set before the fetch starts, because QCoro::waitFor
 * returns only once it is over.
 */
#include "catalogue/xtream/account_fetch.h"
#include "catalogue/xtream/panel_snapshot.h"
#include "support/corpus.h"
#include "support/fake_panel.h"
#include "support/test_timings.h"
#include "xtream_test_util.h"

#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakePanel;
using vexo::test::TestTimings;
using Outcome = PanelSnapshotResult::Outcome;

Q_DECLARE_METATYPE(vexo::PanelSnapshotResult::Outcome)

class TstPanelSnapshot : public QObject {
    Q_OBJECT

private:
    FakePanel* m_panel = nullptr;
    // Counts the markProgress calls made through snapshot(); init() sets it back to zero, so each
    // test sees its own loads alone.
    int m_marks = 0;

    XtreamCredentials credentials() const
    {
        // The extra slash is deliberate: the routes set by hand below hold a single slash before
        // player_api.php, so they are only hit if the fetch drops this one.
        return XtreamCredentials { m_panel->server() + QStringLiteral("/"), QStringLiteral("u"),
            QStringLiteral("p") };
    }
    // Blocks until the load is over, with long timings unless a test shortens one. The hooks set
    // no isStale, so here only the token can make a load stale.
    PanelSnapshotResult snapshot(
        XtreamTimings timings = vexo::test::longXtreamTimings(), CancelTokenPtr token = {})
    {
        if (!token)
            token = std::make_shared<net::CancelToken>();
        PanelSnapshotHooks hooks;
        hooks.markProgress = [this] { ++m_marks; };
        return QCoro::waitFor(fetchPanelSnapshot(credentials(), token, hooks, timings));
    }

private slots:
    void init()
    {
        m_panel = new FakePanel(this);
        QVERIFY(m_panel->listen());
        m_marks = 0;
    }
    void cleanup()
    {
        delete m_panel;
        m_panel = nullptr;
    }

    void wholePanelInOrder()
    {
        const PanelSnapshotResult r = snapshot();
        QCOMPARE(r.outcome, Outcome::ok);
        QVERIFY(r.snapshot);
        const PanelSnapshot& s = *r.snapshot;
        QCOMPARE(int(s.liveItems.size()), FakePanel::kSeedLiveRows);
        // Three films and three series follow the live rows. With 7 live rows that makes 13 items,
        // and index 7 below is the first film.
        QCOMPARE(s.allItems.size(), s.liveItems.size() + 3 + 3);
        // live, then films, then series
        QCOMPARE(s.allItems.front().type, QStringLiteral("live"));
        QCOMPARE(s.allItems[s.liveItems.size()].type, QStringLiteral("movie"));
        QCOMPARE(s.allItems.back().type, QStringLiteral("series"));
        QCOMPARE(s.liveCategories.size(), size_t(6));
        // One mark for each of the three lists; the category requests add none, although seven
        // requests are made in all.
        QCOMPARE(m_marks, 3);
        // One after the other, the live categories last.
        QCOMPARE(m_panel->actions(),
            (QStringList { "get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                "get_series_categories", "get_series", "get_live_categories" }));
    }

    // A failed list fails the snapshot (the caller keeps what it shows) and
    // the lists after it are not asked for.
    void failedListFailsTheSnapshot_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("nonJson");
        QTest::addColumn<QString>("notAsked");
        QTest::newRow("live 500") << "get_live_streams" << 500 << false << "get_vod_categories";
        // The status is 200 here, so the failure has to come from reading the body.
        QTest::newRow("films not JSON") << "get_vod_streams" << 200 << true << "get_series_categories";
        // A failed names request counts as much as a failed list, and the list it belongs to is
        // not asked for.
        QTest::newRow("series names 404") << "get_series_categories" << 404 << false << "get_series";
        // Series is the last of the three lists, so the column stays empty and the count check is
        // skipped.
        QTest::newRow("series 503") << "get_series" << 503 << false << "";
    }
    void failedListFailsTheSnapshot()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(bool, nonJson);
        QFETCH(QString, notAsked);
        m_panel->knob(action).status = status;
        m_panel->knob(action).nonJson = nonJson;
        const PanelSnapshotResult r = snapshot();
        QCOMPARE(r.outcome, Outcome::failed);
        // No partial result is handed out, even when live and films had already arrived.
        QVERIFY(!r.snapshot);
        if (!notAsked.isEmpty())
            QCOMPARE(m_panel->count(notAsked), 0);
    }

    void wrongCredentialsFail()
    {
        // Changes what the panel expects, while credentials() goes on sending "p".
        m_panel->password = QStringLiteral("other");
        QCOMPARE(snapshot().outcome, Outcome::failed);
    }

    void slowListTimesOut_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notAsked");
        QTest::newRow("live streams") << "get_live_streams"
                                      << "get_vod_streams";
        QTest::newRow("series names") << "get_series_categories"
                                      << "get_series";
    }
    void slowListTimesOut()
    {
        QFETCH(QString, action);
        QFETCH(QString, notAsked);
        m_panel->knob(action).delayMs = vexo::test::ms(TestTimings::kDelay);
        auto t = vexo::test::longXtreamTimings();
        // The one short limit. The "series names" row shows that it covers the names request too,
        // not just the list after it.
        t.listLimit = TestTimings::kShortLimit;
        const PanelSnapshotResult r = snapshot(t);
        QCOMPARE(r.outcome, Outcome::timeout);
        QCOMPARE(m_panel->count(notAsked), 0);
    }

    void slowCategoriesTimeOut()
    {
        // The first live-categories request is the name map; delay only the
        // second one (the categories at the end).
        int calls = 0;
        // The route must match the request to the letter, including the order of the parameters.
        // It is needed because a knob would act on both get_live_categories requests alike.
        m_panel->http().route("/player_api.php?username=u&password=p&action=get_live_categories&show_adult=1",
            [this, &calls](const vexo::test::RecordedRequest&) {
                vexo::test::FakeResponse r = vexo::test::FakeResponse::json(m_panel->liveCategories);
                // The first call raises the counter to 1 and is answered at once; the second
                // raises it to 2 and is held back.
                if (++calls > 1)
                    r.delayBeforeHeadersMs = vexo::test::ms(TestTimings::kDelay);
                return r;
            });
        auto t = vexo::test::longXtreamTimings();
        t.categoriesLimit = TestTimings::kShortLimit;
        QCOMPARE(snapshot(t).outcome, Outcome::timeout);
        // Two calls prove that the names came through and that the time-out belongs to the request
        // at the end.
        QCOMPARE(calls, 2);
    }

    // Unlike a failed list, a failure of the closing categories request does not fail the load:
    // the categories are then taken from the live items, 3 of them where the panel would have
    // named 6.
    void failedCategoriesFallBackToTheItems()
    {
        if (vexo::test::corpusPath(QStringLiteral("xtream/xtream-api_raw_channels.json")).isEmpty())
            QSKIP("the expected rows come from the shared corpus, which is not on this machine");
        int calls = 0;
        m_panel->http().route("/player_api.php?username=u&password=p&action=get_live_categories&show_adult=1",
            [this, &calls](const vexo::test::RecordedRequest&) {
                return ++calls > 1 ? vexo::test::FakeResponse::withStatus(500)
                                   : vexo::test::FakeResponse::json(m_panel->liveCategories);
            });
        const PanelSnapshotResult r = snapshot();
        QCOMPARE(r.outcome, Outcome::ok);
        QCOMPARE(r.snapshot->liveCategories.size(), size_t(3)); // the three categories of the live items
    }

    void emptyPanel()
    {
        m_panel->emptyAllLists();
        const PanelSnapshotResult r = snapshot();
        // An empty list is a valid answer, so a panel with no rows gives an empty snapshot and not
        // a failure.
        QCOMPARE(r.outcome, Outcome::ok);
        QVERIFY(r.snapshot->allItems.empty());
        QVERIFY(r.snapshot->liveCategories.empty());
        // No categories request at the end when nothing came back.
        QCOMPARE(m_panel->count(QStringLiteral("get_live_categories")), 1);
    }

    void supersededIsStale()
    {
        auto token = std::make_shared<net::CancelToken>();
        m_panel->knob(QStringLiteral("get_vod_streams")).delayMs = vexo::test::ms(TestTimings::kDelay);
        // The cancel comes while the films are held back, so the load has live rows already but
        // must drop them and report stale, not failed.
        QTimer::singleShot(vexo::test::ms(TestTimings::kShortLimit),
            [token] { token->cancel(QStringLiteral("superseded")); });
        const PanelSnapshotResult r = snapshot(vexo::test::longXtreamTimings(), token);
        QCOMPARE(r.outcome, Outcome::stale);
        QCOMPARE(m_panel->count(QStringLiteral("get_series")), 0);
    }

    void staleHookEndsTheSnapshot()
    {
        bool stale = false;
        // Built by hand because snapshot() offers no isStale hook. The token is never cancelled
        // here, so the hook alone has to end the load.
        PanelSnapshotHooks hooks;
        hooks.markProgress = [&] { stale = true; }; // a newer load starts after the first list
        hooks.isStale = [&] { return stale; };
        const auto r = QCoro::waitFor(fetchPanelSnapshot(
            credentials(), std::make_shared<net::CancelToken>(), hooks, vexo::test::longXtreamTimings()));
        QCOMPARE(r.outcome, Outcome::stale);
        QCOMPARE(m_panel->count(QStringLiteral("get_series")), 0);
    }

    // ---- the account under a limit ---------------------------------------------------

    void accountWithin_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("hasAccount");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("cancelled");
        // In each row exactly one of the last three columns is true: an account, a time-out or a
        // cancel.
        QTest::newRow("answers") << 0 << false << true << false << false;
        QTest::newRow("slower than the limit")
            << vexo::test::ms(TestTimings::kDelay) << false << false << true << false;
        QTest::newRow("cancelled by the owner")
            << vexo::test::ms(TestTimings::kDelay) << true << false << false << true;
    }
    void accountWithin()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, cancel);
        QFETCH(bool, hasAccount);
        QFETCH(bool, timedOut);
        QFETCH(bool, cancelled);
        // The account request carries no action, hence the empty name for its knob.
        m_panel->knob(QString()).delayMs = delayMs;
        auto token = std::make_shared<net::CancelToken>();
        if (cancel)
            QTimer::singleShot(TestTimings::kTick, [token] { token->cancel(QStringLiteral("superseded")); });
        // The cancelled row gets the long limit so that the cancel after one tick comes first;
        // with the short one the two could race.
        const std::chrono::milliseconds limit = cancel ? TestTimings::kLongLimit : TestTimings::kShortLimit;
        const AccountFetch f = QCoro::waitFor(
            fetchAccountWithin(credentials(), token, limit, vexo::test::longXtreamTimings()));
        QCOMPARE(f.account.has_value(), hasAccount);
        QCOMPARE(f.timedOut, timedOut);
        QCOMPARE(f.cancelled, cancelled);
    }

    void accountStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("expiryOffsetDays"); // 0 = no expiry
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("expired");
        QTest::newRow("active") << "Active" << qint64(30) << true << false;
        // The status is matched without regard to case, and a missing expiry means no end.
        QTest::newRow("active, unlimited") << "active" << qint64(0) << true << false;
        // The date overrules the status: "Active" with an expiry 30 days back is expired and not
        // usable.
        QTest::newRow("expired") << "Active" << qint64(-30) << false << true;
        // Not usable, yet not expired either, so the two checks cannot be replaced by one another.
        QTest::newRow("banned") << "Banned" << qint64(0) << false << false;
    }
    void accountStatuses()
    {
        QFETCH(QString, status);
        QFETCH(qint64, expiryOffsetDays);
        QFETCH(bool, usable);
        QFETCH(bool, expired);
        // Counted from the current time so the rows do not age: 30 days add 2,592,000 seconds, and
        // 0 becomes no expiry at all.
        m_panel->setAccount(status,
            expiryOffsetDays == 0
                ? std::nullopt
                : std::optional<qint64>(QDateTime::currentSecsSinceEpoch() + expiryOffsetDays * 86400));
        const AccountFetch f = QCoro::waitFor(fetchAccountWithin(
            credentials(), nullptr, TestTimings::kLongLimit, vexo::test::longXtreamTimings()));
        QVERIFY(f.account);
        // The namespace is needed because the fetched bool of the same name hides the function.
        QCOMPARE(vexo::usable(*f.account), usable);
        QCOMPARE(isAccountExpired(*f.account), expired);
        // The text is kept as the panel sent it, so "active" stays in lower case.
        QCOMPARE(f.account->status, status);
    }
};

QTEST_GUILESS_MAIN(TstPanelSnapshot)
#include "tst_panel_snapshot.moc"
