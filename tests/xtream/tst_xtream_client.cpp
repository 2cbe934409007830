/*
 * Tests the panel client from the links it builds to the rows, records and error texts it returns.
 * Most tests set a knob or field on a fake panel, make a client, wait for one call and compare the
 * value, the failure kind and the recorded requests; the parsers, the link builder, the episode
 * search and the error texts are also called directly, without a server. List calls fetch category
 * names before the rows, so a fault in either shows up in the same result. A list reports its
 * failure in the result, the account call through lastError(), and a record by an empty object.
 */
#include "catalogue/xtream/network_error_text.h"
#include "catalogue/xtream/xtream_client.h"
#include "catalogue/xtream/xtream_rows.h"
#include "support/corpus.h"
#include "support/fake_panel.h"
#include "support/nested_json.h"
#include "support/test_timings.h"
#include "xtream_test_util.h"

#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakePanel;
using vexo::test::TestTimings;

namespace {

// Keeps the order of the items, so comparing the result checks the grouping as well as the ids.
QStringList idsOf(const ItemVector& items)
{
    QStringList ids;
    for (const ContentItem& i : items)
        ids.append(i.id);
    return ids;
}

// Returns the first match as a pointer into the given vector, so that vector must outlive it and
// stay unchanged. It is null when no id matches; check it before use.
const ContentItem* byId(const ItemVector& items, const QString& id)
{
    for (const ContentItem& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}

RowContext liveContext()
{
    return RowContext { QStringLiteral("live"), QStringLiteral("http://p:8080"), QStringLiteral("u"),
        QStringLiteral("p"), {} };
}

} // namespace

class TstXtreamClient : public QObject {
    Q_OBJECT

private:
    FakePanel* m_panel = nullptr;
    // Makes a new client on each call, with no cancel token and long timings. The default user and
    // password are the ones the expected links and the hand-made routes contain, so changing them
    // means changing those too.
    std::unique_ptr<XtreamClient> client(
        const QString& user = QStringLiteral("u"), const QString& pass = QStringLiteral("p"))
    {
        return std::make_unique<XtreamClient>(
            m_panel->server(), user, pass, nullptr, vexo::test::longXtreamTimings());
    }

private slots:
    void init()
    {
        m_panel = new FakePanel(this);
        QVERIFY(m_panel->listen());
    }
    void cleanup()
    {
        delete m_panel;
        m_panel = nullptr;
    }

    // ---- links -----------------------------------------------------------------

    void links_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("live");
        QTest::newRow("trailing slash")
            << "http://p:8080/"
            << "u"
            << "p"
            << "http://p:8080/player_api.php?username=u&password=p&action=get_live_streams&show_adult=1"
            << "http://p:8080/live/u/p/12.ts";
        QTest::newRow("no trailing slash")
            << "http://p:8080"
            << "u"
            << "p"
            << "http://p:8080/player_api.php?username=u&password=p&action=get_live_streams&show_adult=1"
            << "http://p:8080/live/u/p/12.ts";
        QTest::newRow("double slash keeps one")
            << "http://p:8080//"
            << "u"
            << "p"
            << "http://p:8080//player_api.php?username=u&password=p&action=get_live_streams&show_adult=1"
            << "http://p:8080//live/u/p/12.ts";
        // Each delimiter is percent-encoded in the query and in the path alike: & to %26, = to
        // %3D, # to %23, / to %2F and % to %25. The dots stay, which does no harm once the slashes
        // around them are encoded.
        QTest::newRow("delimiters encoded") << "http://p"
                                            << "a&action=x"
                                            << "p#1/../%"
                                            << "http://p/"
                                               "player_api.php?username=a%26action%3Dx&password=p%231%2F..%"
                                               "2F%25&action=get_live_streams&show_adult=1"
                                            << "http://p/live/a%26action%3Dx/p%231%2F..%2F%25/12.ts";
    }
    void links()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, api);
        QFETCH(QString, live);
        XtreamClient c(server, user, pass);
        QCOMPARE(c.xtreamApiUrl(QStringLiteral("get_live_streams")), api);
        QCOMPARE(c.liveLink(QStringLiteral("12"), QStringLiteral("ts")), live);
        // The account address is the same one cut before its action. In the encoded row the user's
        // own "&action=" reads %26action%3D, so the search finds the real parameter and not the
        // name.
        QCOMPARE(c.accountUrl(), api.left(api.indexOf(QLatin1String("&action="))));
        QVERIFY(c.movieLink(QStringLiteral("5"), QStringLiteral("mkv")).contains(QLatin1String("/movie/")));
        QVERIFY(
            c.episodeLink(QStringLiteral("9"), QStringLiteral("mp4")).contains(QLatin1String("/series/")));
    }

    // Credentials that hold URL delimiters reach the panel unchanged, and the
    // request keeps its own parameters.
    void credentialsReachPanelIntact_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        // Left as it is, this name would add an action of its own to the query, and the password a
        // second show_adult.
        QTest::newRow("ampersand") << "ali&action=get_series"
                                   << "p&show_adult=0";
        QTest::newRow("hash") << "user#1"
                              << "#secret";
        // Unencoded, the slashes would split into extra path segments and the dots could be
        // resolved away from the play link.
        QTest::newRow("slash") << "a/b"
                               << "../../etc";
        // "%41" must not be taken for something already encoded, or the panel would receive "A".
        QTest::newRow("percent") << "100%"
                                 << "%41%";
        // A bare plus can be read as a blank in a query, so the plus and the blank have to arrive
        // as different characters.
        QTest::newRow("question and plus") << "who?"
                                           << "a+b c";
        QTest::newRow("non-ASCII") << QString::fromUtf8("usér") << QString::fromUtf8("пароль");
    }
    void credentialsReachPanelIntact()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        // The panel has to expect the same pair. Its "Active" status below then shows that the
        // values matched, since a wrong pair gives an empty status.
        m_panel->username = user;
        m_panel->password = pass;
        auto c = client(user, pass);
        const auto account = QCoro::waitFor(c->fetchAccountInfo());
        QVERIFY(account.has_value());
        QCOMPARE(account->status, QStringLiteral("Active"));
        const auto live = QCoro::waitFor(c->getLiveStreams());
        QVERIFY(live.ok());
        QVERIFY(!live.value.empty());
        const auto requests = m_panel->apiRequests();
        // The account request, the category names and the list, in that order; index 2 is
        // therefore the list request.
        QCOMPARE(requests.size(), 3);
        QVERIFY(!requests[0].hasQueryKey("action"));
        QCOMPARE(vexo::test::decodedQueryValue(requests[2], "action"), QStringLiteral("get_live_streams"));
        QCOMPARE(requests[2].queryValue("show_adult"), QByteArray("1"));
        // The play link's path keeps the credentials in their own segments.
        const QUrl link(live.value.front().streamUrl);
        // The path is split while still encoded, so the user "a/b" stays one segment, a%2Fb;
        // decoding first would give six segments and not five.
        const QStringList segments = link.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        QCOMPARE(segments.size(), 5); // "", "live", user, password, id.ext
        QCOMPARE(QUrl::fromPercentEncoding(segments[2].toLatin1()), user);
        QCOMPARE(QUrl::fromPercentEncoding(segments[3].toLatin1()), pass);
    }

    void requestHeaders()
    {
        auto c = client();
        QVERIFY(QCoro::waitFor(c->getVodCategoryNames()).ok());
        // value(0) gives a blank record if nothing was sent, so the header checks fail without
        // reading past the end.
        const auto r = m_panel->apiRequests().value(0);
        QCOMPARE(r.header("User-Agent"), QByteArray("VEXO Player/2.0"));
        QCOMPARE(r.header("Accept"), QByteArray("*/*"));
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.queryValue("show_adult"), QByteArray("1"));
    }

    // ---- account -------------------------------------------------------------------

    void accountAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasAccount");
        // The beginning of the text, not the whole: the part after "Network error: " is left open.
        QTest::addColumn<QString>("lastError");
        // An empty body in this table means that the panel's own account answer is used.
        QTest::newRow("user_info") << 200 << QByteArray() << true << QString();
        QTest::newRow("no user_info") << 200 << QByteArray(R"({"server_info":{}})") << false
                                      << "Unexpected response from server (no user_info).";
        QTest::newRow("user_info not an object") << 200 << QByteArray(R"({"user_info":[]})") << false
                                                 << "Unexpected response from server (no user_info).";
        QTest::newRow("a list") << 200 << QByteArray("[]") << false
                                << "Unexpected response from server (no user_info).";
        // A 204 is a success in HTTP but carries no account, so it gets a text of its own and not
        // the network error of the 404 row.
        QTest::newRow("204") << 204 << QByteArray() << false << "Server returned HTTP 204";
        QTest::newRow("404") << 404 << QByteArray("nope") << false << "Network error: ";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << "The answer is not valid JSON.";
    }
    void accountAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasAccount);
        QFETCH(QString, lastError);
        m_panel->knob(QString()).status = status;
        if (!body.isEmpty())
            m_panel->knob(QString()).body = body;
        auto c = client();
        const auto account = QCoro::waitFor(c->fetchAccountInfo());
        QCOMPARE(account.has_value(), hasAccount);
        if (hasAccount) {
            QVERIFY(usable(*account));
            QCOMPARE(account->maxConnections, std::optional<qint64>(5));
            // A good answer leaves no error behind; callers can tell the two cases apart by
            // lastError() as well as by the account.
            QVERIFY(!c->lastError());
        } else {
            QVERIFY(c->lastError().has_value());
            QVERIFY2(c->lastError()->startsWith(lastError), qPrintable(*c->lastError()));
            // The text may be shown to the user, so it must not carry the address of the server.
            QVERIFY(!c->lastError()->contains(QLatin1String("127.0.0.1")));
        }
    }

    void wrongCredentialsGiveAnInactiveAccount()
    {
        auto c = client(QStringLiteral("u"), QStringLiteral("wrong"));
        const auto account = QCoro::waitFor(c->fetchAccountInfo());
        // The panel did answer, so there is an account object, only an unusable one with an empty
        // status. That keeps a wrong password apart from a request that failed.
        QVERIFY(account.has_value());
        QVERIFY(!usable(*account));
        QVERIFY(account->status.isEmpty());
        // A list asked with wrong credentials is not a list: a failure.
        const auto live = QCoro::waitFor(c->getLiveStreams());
        QVERIFY(!live.ok());
        QCOMPARE(live.failure->kind, PanelFailure::Kind::badBody);
    }

    void refusedConnection()
    {
        // The address is read before the server closes, so the client afterwards meets a refused
        // connection.
        const QString server = m_panel->server();
        m_panel->http().close();
        XtreamClient c(
            server, QStringLiteral("u"), QStringLiteral("p"), nullptr, vexo::test::longXtreamTimings());
        QVERIFY(!QCoro::waitFor(c.fetchAccountInfo()));
        QVERIFY2(c.lastError()->startsWith(QLatin1String("Cannot connect: ")), qPrintable(*c.lastError()));
        const auto info = QCoro::waitFor(c.getSeriesInfo(QStringLiteral("77")));
        // A record call has no failure to return: it gives an empty object, so callers can look up
        // keys without checking for another type.
        QVERIFY(info.is_object() && info.empty());
        const auto link = QCoro::waitFor(c.resolveMovieLink(QStringLiteral("100000")));
        // No answer says nothing about the film, so the result is unreachable and not gone, which
        // is kept for a panel that did answer.
        QCOMPARE(link.answer, PanelAnswer::unreachable);
    }

    // ---- lists ---------------------------------------------------------------------

    void liveStreamsOfARealPanel()
    {
        // Without the shared corpus the panel has no such rows to offer, so the exact ids below
        // could not match.
        if (vexo::test::corpusPath(QStringLiteral("xtream/xtream-api_raw_channels.json")).isEmpty())
            QSKIP("the expected rows come from the shared corpus, which is not on this machine");
        auto c = client();
        const auto live = QCoro::waitFor(c->getLiveStreams());
        QVERIFY(live.ok());
        QCOMPARE(int(live.value.size()), FakePanel::kSeedLiveRows);
        // Grouped by category in the order of first rows: 1, then 2, then 7.
        QCOMPARE(idsOf(live.value), (QStringList { "1", "2", "3", "4", "106", "107", "105" }));
        const QString base = m_panel->server();
        const ContentItem* radio = byId(live.value, QStringLiteral("105"));
        QVERIFY(radio);
        QCOMPARE(radio->type, QStringLiteral("live"));
        // The row's link is put together from server, type, credentials and id, with "ts" as the
        // ending.
        QCOMPARE(radio->streamUrl, base + QStringLiteral("/live/u/p/105.ts"));
        QCOMPARE(radio->categoryId, std::optional<QString>(QStringLiteral("7")));
        // The name belongs to category id 7 and is looked up in the names fetched before the list.
        QCOMPARE(radio->category, QStringLiteral("Radio"));
        const ContentItem* numberName = byId(live.value, QStringLiteral("107"));
        QVERIFY(numberName);
        QCOMPARE(numberName->name, QStringLiteral("2024"));
        const ContentItem* created = byId(live.value, QStringLiteral("106"));
        QVERIFY(created);
        QCOMPARE(created->name, QStringLiteral("My Mix"));
        QVERIFY(!created->logoUrl);
        // The names come first because the rows need them to fill in their category.
        QCOMPARE(m_panel->actions(), (QStringList { "get_live_categories", "get_live_streams" }));
    }

    void filmsAndSeries()
    {
        auto c = client();
        const QString base = m_panel->server();
        const auto films = QCoro::waitFor(c->getVodStreams());
        QVERIFY(films.ok());
        QCOMPARE(films.value.size(), size_t(3));
        const ContentItem* direct = byId(films.value, QStringLiteral("100000"));
        QVERIFY(direct);
        // A full web address given by the panel replaces the built link, so neither the server nor
        // the credentials appear in it.
        QCOMPARE(direct->streamUrl, QStringLiteral("https://example.com/streaming/movie.mp4"));
        QCOMPARE(direct->type, QStringLiteral("movie"));
        const ContentItem* rtmp = byId(films.value, QStringLiteral("556"));
        QVERIFY(rtmp);
        QCOMPARE(rtmp->streamUrl, base + QStringLiteral("/movie/u/p/556.mkv"));
        QCOMPARE(rtmp->categoryId, std::optional<QString>(QStringLiteral("101")));
        const ContentItem* numOnly = byId(films.value, QStringLiteral("3"));
        QVERIFY(numOnly);
        // The ending falls back to "ts" for films too, not only for live channels.
        QCOMPARE(numOnly->streamUrl, base + QStringLiteral("/movie/u/p/3.ts"));

        const auto series = QCoro::waitFor(c->getSeries());
        QVERIFY(series.ok());
        QCOMPARE(idsOf(series.value), (QStringList { "77", "79", "78" }));
        const ContentItem* titled = byId(series.value, QStringLiteral("78"));
        QVERIFY(titled);
        // The title stands in where the row has no usable name.
        QCOMPARE(titled->name, QStringLiteral("Only A Title"));
        QCOMPARE(titled->logoUrl,
            std::optional<QString>(QStringLiteral("https://example-iptv.com/images/title-big.jpg")));
        // A series cannot be played itself, so its link is empty. The extra data carries the
        // series id together with the server and credentials.
        QVERIFY(titled->streamUrl.isEmpty());
        QVERIFY(titled->extraData);
        const OrderedJson& extra = *titled->extraData;
        QCOMPARE(jsonValueText(extra.at("series_id")), QStringLiteral("78"));
        QCOMPARE(QString::fromStdString(extra.at("_server").get<std::string>()), base);
        QCOMPARE(QString::fromStdString(extra.at("_username").get<std::string>()), QStringLiteral("u"));
        QCOMPARE(QString::fromStdString(extra.at("_password").get<std::string>()), QStringLiteral("p"));
        // Long texts and pictures the extra data does not need are dropped, which keeps each row
        // small.
        QVERIFY(!extra.contains("plot"));
        QVERIFY(!extra.contains("backdrop_path"));
    }

    void streamRows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("links");
        const QString b = QStringLiteral("http://p:8080/live/u/p/");
        QTest::newRow("stream id 12, no extension") << QByteArray(R"([{"stream_id":12}])") << true
                                                    << QStringList { "12" } << QStringList { b + "12.ts" };
        // The id is looked for in stream_id, then in num, and ends as "0" when both are missing,
        // so a row without an id is kept.
        QTest::newRow("num only, then neither")
            << QByteArray(R"([{"num":"9","name":"A"},{"name":"B"}])") << true << QStringList { "9", "0" }
            << QStringList { b + "9.ts", b + "0.ts" };
        // This is 2^53 + 1, the first whole number a double cannot hold; read as a double it would
        // turn into 9007199254740992 and the link would name another stream.
        QTest::newRow("big id kept exactly")
            << QByteArray(R"([{"stream_id":9007199254740993}])") << true << QStringList { "9007199254740993" }
            << QStringList { b + "9007199254740993.ts" };
        QTest::newRow("direct source trimmed")
            << QByteArray("[{\"stream_id\":1,\"direct_source\":\" https://cdn/x.m3u8 \"}]") << true
            << QStringList { "1" } << QStringList { "https://cdn/x.m3u8" };
        // None of these three is a full web address: one has another scheme, one has no scheme and
        // one has no host. The built link is used for each, and the first still keeps its "m3u8"
        // ending.
        QTest::newRow("rtmp and relative direct sources")
            << QByteArray("[{\"stream_id\":1,\"direct_source\":\"rtmp://cdn/"
                          "x\",\"container_extension\":\"m3u8\"},{\"stream_id\":2,\"direct_source\":\"x/"
                          "y.ts\"},{\"stream_id\":3,\"direct_source\":\"http://\"}]")
            << true << QStringList { "1", "2", "3" } << QStringList { b + "1.m3u8", b + "2.ts", b + "3.ts" };
        // Groups stand in the order of their first row, and rows keep their order inside a group:
        // A holds 1 and 3, B holds 2 and 4, which gives 1, 3, 2, 4.
        QTest::newRow("categories A B A B come back A A B B") << QByteArray(
            R"([{"stream_id":1,"category_id":"A"},{"stream_id":2,"category_id":"B"},{"stream_id":3,"category_id":"A"},{"stream_id":4,"category_id":"B"}])")
                                                              << true << QStringList { "1", "3", "2", "4" }
                                                              << QStringList { b + "1.ts", b + "3.ts",
                                                                     b + "2.ts", b + "4.ts" };
        // An empty list is a success with no rows, unlike the empty body further down, which is an
        // error.
        QTest::newRow("empty list") << QByteArray("[]") << true << QStringList {} << QStringList {};
        // One bad row fails the whole list: row 1 is fine, but it is not returned either.
        QTest::newRow("name is an object")
            << QByteArray(R"([{"stream_id":1,"name":"ok"},{"stream_id":2,"name":{"x":1}}])") << false
            << QStringList {} << QStringList {};
        QTest::newRow("not a list") << QByteArray(R"({"user_info":{"auth":0}})") << false << QStringList {}
                                    << QStringList {};
        QTest::newRow("row not an object")
            << QByteArray(R"([{"stream_id":1},7])") << false << QStringList {} << QStringList {};
        // A body broken off in transit must not pass for a shorter list, so the complete first row
        // is thrown away.
        QTest::newRow("cut off") << QByteArray(R"([{"stream_id":1},{"stream_id":)") << false << QStringList {}
                                 << QStringList {};
        QTest::newRow("HTML") << QByteArray("<html></html>") << false << QStringList {} << QStringList {};
        QTest::newRow("empty body") << QByteArray() << false << QStringList {} << QStringList {};
        QTest::newRow("trailing garbage") << QByteArray("[] x") << false << QStringList {} << QStringList {};
        // A byte-order mark first, as the account answer of such a panel has
        // too (and is read with it); a mark alone is still no list.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{\"stream_id\":1}]") << true
                                         << QStringList { "1" } << QStringList { b + "1.ts" };
        QTest::newRow("byte-order mark alone")
            << QByteArray("\xEF\xBB\xBF") << false << QStringList {} << QStringList {};
    }
    void streamRows()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, links);
        const RowsResult r = parseStreamRows(body, liveContext());
        QCOMPARE(r.ok, ok);
        // A failed parse has to give a reason; rows that are ok are not checked for one.
        QVERIFY(ok || !r.error.isEmpty());
        QCOMPARE(idsOf(r.items), ids);
        QStringList got;
        for (const ContentItem& i : r.items)
            got.append(i.streamUrl);
        QCOMPARE(got, links);
    }

    void seriesRowsMustBeObjects()
    {
        RowContext ctx = liveContext();
        ctx.type = QStringLiteral("series");
        QVERIFY(!parseSeriesRows(R"([{"series_id":1},"x"])", ctx).ok);
        // A title that is a list is refused, as an object for a stream name is.
        QVERIFY(!parseSeriesRows(R"([{"series_id":1,"title":[1]}])", ctx).ok);
        // A null name counts as missing, so it neither fails the row nor hides the title.
        const RowsResult r = parseSeriesRows(R"([{"series_id":1,"name":null,"title":"T"}])", ctx);
        QVERIFY(r.ok);
        QCOMPARE(r.items.at(0).name, QStringLiteral("T"));
    }

    // The extra data of a series row is its compact form: the kept keys in
    // their order with the panel credentials, the other keys left out,
    // however many there are.
    void seriesExtraData_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("extra");
        // The three credential keys come last and in this order; the comparison is on the written
        // text, so moving them would fail every row.
        const QByteArray credentials = R"("_server":"http://p:8080","_username":"u","_password":"p")";
        // Of six keys only series_id and tmdb_id are kept, in the order the row had them. The
        // value "9" stays a text and 5 a number.
        QTest::newRow("unread keys left out, kept keys in their order")
            << QByteArray(R"([{"plot":"p","tmdb_id":"9","rating":7,"series_id":5,"name":"N","cover":"c"}])")
            << "5" << (R"({"series_id":5,"tmdb_id":"9",)" + credentials + "}");
        // series_id comes as 1 and then 2, season as 1 and then 3; the later values win, and the
        // item's id follows the same rule.
        QTest::newRow("a repeated key keeps its last value")
            << QByteArray(R"([{"series_id":1,"season":1,"series_id":2,"name":"N","season":3}])") << "2"
            << (R"({"series_id":2,"season":3,)" + credentials + "}");
        // A list is no value for season, so the 2 before it stays; it is neither replaced by [4]
        // nor removed.
        QTest::newRow("a list after a kept key leaves the value before it")
            << QByteArray(R"([{"series_id":1,"season":2,"season":[4],"name":"N"}])") << "1"
            << (R"({"series_id":1,"season":2,)" + credentials + "}");
        QByteArray many = R"([{"name":"N",)";
        for (int i = 0; i < 5000; ++i)
            many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
        // The one kept key stands behind 5,000 others and is a text, so the reader has to go
        // through the whole row. The repeated "k0" is an unread key and must change nothing.
        many += R"("series_id":"s7","k0":"again"}])";
        QTest::newRow("thousands of unread keys")
            << many << "s7" << (R"({"series_id":"s7",)" + credentials + "}");
    }
    void seriesExtraData()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QFETCH(QByteArray, extra);
        RowContext ctx = liveContext();
        ctx.type = QStringLiteral("series");
        const RowsResult r = parseSeriesRows(body, ctx);
        QVERIFY(r.ok);
        QCOMPARE(r.items.size(), size_t(1));
        QCOMPARE(r.items[0].id, id);
        QVERIFY(r.items[0].extraData);
        // Compared as written text, because that checks the order of the keys too, which comparing
        // single values would miss.
        QCOMPARE(QByteArray::fromStdString(dumpJson(*r.items[0].extraData)), extra);
    }

    void listFailures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("nonJson");
        QTest::addColumn<QByteArray>("body");
        // Failure kinds travel through the table as plain ints and are cast again for the
        // comparison, so the enum needs no meta-type declaration.
        QTest::addColumn<int>("kind");
        QTest::newRow("500 on the list")
            << "get_live_streams" << 500 << false << QByteArray() << int(PanelFailure::Kind::network);
        // The names request is part of loading the list, so its failure fails the call even though
        // the list itself would be fine.
        QTest::newRow("404 on the names")
            << "get_live_categories" << 404 << false << QByteArray() << int(PanelFailure::Kind::network);
        // A 204 counts as an unexpected status, whereas 404 and 500 count as network errors.
        QTest::newRow("204") << "get_live_streams" << 204 << false << QByteArray()
                             << int(PanelFailure::Kind::status);
        QTest::newRow("HTML") << "get_live_streams" << 200 << true << QByteArray()
                              << int(PanelFailure::Kind::badBody);
        // The answer is valid JSON of the wrong shape, which is told apart from an empty list and
        // given the same kind as HTML.
        QTest::newRow("object for a list")
            << "get_live_streams" << 200 << false << QByteArray("{}") << int(PanelFailure::Kind::badBody);
    }
    void listFailures()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(bool, nonJson);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        auto& k = m_panel->knob(action);
        k.status = status;
        k.nonJson = nonJson;
        if (!body.isEmpty())
            k.body = body;
        auto c = client();
        const auto live = QCoro::waitFor(c->getLiveStreams());
        QVERIFY(!live.ok());
        QCOMPARE(int(live.failure->kind), kind);
        // The value is empty on failure, so a caller that forgets the check sees no half-read
        // rows.
        QVERIFY(live.value.empty());
        // Request addresses hold the password in their query, so the detail must not repeat the
        // address.
        QVERIFY(!live.failure->detail.contains(QLatin1String("password=")));
    }

    // Answers the checked readers refuse: a failed request with the reason,
    // never a crash.
    void refusedAnswers_data()
    {
        using vexo::test::nestedArrays;
        using vexo::test::nestedObjects;
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("reason");
        // Uses the constant itself, so the expected text follows when the depth limit is changed.
        const QString deep = QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth);
        const QString nul = QStringLiteral("a NUL byte outside a string");
        const QString notJson = QStringLiteral("The answer is not valid JSON.");
        QTest::newRow("user_info 100,000 levels deep")
            << QString() << "{\"user_info\":{\"status\":" + nestedArrays(100000) + "}}"
            << "account" << notJson;
        // nestedObjects() fills the bound by itself and the outer object adds one more level, so
        // this is the smallest depth that is refused.
        QTest::newRow("user_info one level past the bound")
            << QString() << "{\"user_info\":" + nestedObjects(kMaxJsonDepth) + "}"
            << "account" << notJson;
        // The text before the NUL is a good account by itself, so a reader that stops at the NUL
        // would accept it.
        QTest::newRow("account, junk after a NUL")
            << QString() << vexo::test::junkAfterNul("{\"user_info\":{\"status\":\"Active\"}}") << "account"
            << notJson;
        QTest::newRow("live categories 60,000 levels deep")
            << "get_live_categories" << nestedArrays(60000) << "liveCategories" << deep;
        QTest::newRow("live categories, junk after a NUL")
            << "get_live_categories" << vexo::test::junkAfterNul("[]") << "liveCategories" << nul;
        // The fault lies in the names, but the call is for the streams: it must end with the depth
        // error and not go on without names.
        QTest::newRow("category names 60,000 levels deep") << "get_live_categories"
                                                           << "[" + nestedObjects(60000) + "]"
                                                           << "liveStreams" << deep;
        // The member "x" is of no use to the row, but its depth still counts; skipping a member
        // does not mean skipping the check.
        QTest::newRow("live streams, 100,000 levels in a member")
            << "get_live_streams"
            << "[{\"stream_id\":1,\"x\":" + nestedArrays(100000) + "}]"
            << "liveStreams" << deep;
        QTest::newRow("live streams, junk after a NUL")
            << "get_live_streams" << vexo::test::junkAfterNul("[{\"stream_id\":1}]") << "liveStreams" << nul;
        // The largest double is about 1.8e308, so 1e400 cannot be held. The number is refused and
        // not turned into infinity.
        QTest::newRow("live stream id beyond a double")
            << "get_live_streams" << QByteArray("[{\"stream_id\":1e400}]") << "liveStreams"
            << "not valid JSON";
        QTest::newRow("series 100,000 levels deep")
            << "get_series" << nestedArrays(100000) << "series" << deep;
        // The same bound on the negative side, in a member other than the id.
        QTest::newRow("series number beyond a double")
            << "get_series" << QByteArray("[{\"series_id\":1,\"rating_5based\":-1e400}]") << "series"
            << "not valid JSON";
    }
    void refusedAnswers()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, body);
        QFETCH(QString, call);
        QFETCH(QString, reason);
        m_panel->knob(action).body = body;
        auto c = client();
        if (call == QLatin1String("account")) {
            QVERIFY(!QCoro::waitFor(c->fetchAccountInfo()));
            // The account call gives one general text for each of these answers, so the exact
            // reason, depth or NUL, is seen only in the list calls.
            QCOMPARE(c->lastError(), std::optional<QString>(reason));
            return;
        }
        // The calls return different result types, so only the failure is copied out and the
        // checks after the branches are shared.
        std::optional<PanelFailure> failure;
        if (call == QLatin1String("liveCategories")) {
            const auto r = QCoro::waitFor(c->getLiveCategories());
            QVERIFY(r.value.empty());
            failure = r.failure;
        } else if (call == QLatin1String("liveStreams")) {
            const auto r = QCoro::waitFor(c->getLiveStreams());
            QVERIFY(r.value.empty());
            failure = r.failure;
        } else {
            const auto r = QCoro::waitFor(c->getSeries());
            QVERIFY(r.value.empty());
            failure = r.failure;
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind, PanelFailure::Kind::badBody);
        QVERIFY2(failure->detail.contains(reason), qPrintable(failure->detail));
    }

    void receiveTimeoutIsATimeout()
    {
        m_panel->knob(QStringLiteral("get_live_streams")).delayMs = vexo::test::ms(TestTimings::kDelay);
        auto t = vexo::test::longXtreamTimings();
        // Only the receive limit is short, and only the list is delayed, so the names request
        // passes and the time-out comes from the second request.
        t.receiveTimeout = TestTimings::kShortLimit;
        XtreamClient c(m_panel->server(), QStringLiteral("u"), QStringLiteral("p"), nullptr, t);
        const auto live = QCoro::waitFor(c.getLiveStreams());
        QVERIFY(!live.ok());
        QCOMPARE(live.failure->kind, PanelFailure::Kind::timeout);
    }

    void cancelledToken()
    {
        auto token = std::make_shared<net::CancelToken>();
        // Holds back the names request, so the cancel arrives while the list has not been asked
        // for yet.
        m_panel->knob(QStringLiteral("get_vod_categories")).delayMs = vexo::test::ms(TestTimings::kDelay);
        XtreamClient c(m_panel->server(), QStringLiteral("u"), QStringLiteral("p"), token,
            vexo::test::longXtreamTimings());
        QTimer::singleShot(TestTimings::kTick, [token] { token->cancel(QStringLiteral("superseded")); });
        const auto films = QCoro::waitFor(c.getVodStreams());
        QVERIFY(!films.ok());
        QCOMPARE(films.failure->kind, PanelFailure::Kind::cancelled);
        // The reason given to cancel() comes back word for word, so a caller can tell why the
        // request ended.
        QCOMPARE(films.failure->detail, QStringLiteral("superseded"));
        QCOMPARE(m_panel->count(QStringLiteral("get_vod_streams")), 0);
    }

    void liveCategories()
    {
        auto c = client();
        const auto cats = QCoro::waitFor(c->getLiveCategories());
        QVERIFY(cats.ok());
        QCOMPARE(cats.value.size(), size_t(6));
        QCOMPARE(cats.value.back().id, QStringLiteral("7"));
        QCOMPARE(cats.value.back().type, QStringLiteral("live"));
        // The first row has an id but an empty name, the second a name but no id. They come out as
        // "Live Channels" with id 3 and as a category with id 0, so neither row is dropped.
        const auto unnamed
            = parseJsonList(R"([{"category_id":3,"category_name":""},{"category_name":"Films"}])");
        QVERIFY(unnamed);
        const auto fromRows = liveCategoriesFromRows(*unnamed);
        QCOMPARE(fromRows.at(0).name, QStringLiteral("Live Channels"));
        QCOMPARE(fromRows.at(0).id, QStringLiteral("3"));
        QCOMPARE(fromRows.at(1).id, QStringLiteral("0"));
    }

    // ---- single records and links ------------------------------------------------------

    void records_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("empty");
        // An empty body leaves the panel's own series record in place.
        QTest::newRow("map") << 200 << QByteArray() << QByteArray() << false;
        // The body decides, not the declared type: JSON labelled as HTML is still read.
        QTest::newRow("map as text/html")
            << 200 << QByteArray(R"({"info":{},"episodes":{}})") << QByteArray("text/html") << false;
        // A list in place of a record becomes an empty object, so the caller can always look up
        // keys.
        QTest::newRow("list") << 200 << QByteArray("[]") << QByteArray() << true;
        QTest::newRow("204") << 204 << QByteArray() << QByteArray() << true;
        QTest::newRow("404") << 404 << QByteArray() << QByteArray() << true;
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << QByteArray() << true;
        QTest::newRow("100,000 levels deep")
            << 200 << "{\"episodes\":" + vexo::test::nestedArrays(100000) + "}" << QByteArray() << true;
        QTest::newRow("junk after a NUL")
            << 200 << vexo::test::junkAfterNul("{\"episodes\":{}}") << QByteArray() << true;
    }
    void records()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, empty);
        auto& k = m_panel->knob(QStringLiteral("get_series_info"));
        k.status = status;
        if (!body.isEmpty())
            k.body = body;
        // The id 42 gives this route an address of its own, so the row with a content type is
        // answered here while the others go to the panel's record 77.
        if (!contentType.isEmpty()) {
            // Served through a plain route, so the content type is the given one.
            vexo::test::FakeResponse r = vexo::test::FakeResponse::text(body, contentType);
            m_panel->http().route(
                "/player_api.php?username=u&password=p&action=get_series_info&show_adult=1&series_id=42", r);
        }
        auto c = client();
        const OrderedJson info = QCoro::waitFor(
            c->getSeriesInfo(contentType.isEmpty() ? QStringLiteral("77") : QStringLiteral("42")));
        QVERIFY(info.is_object());
        QCOMPARE(info.empty(), empty);
        if (!empty)
            QVERIFY(info.contains("episodes"));
        // Checks that the id went out under the name series_id, also in the rows whose answer is
        // empty.
        const auto request = m_panel->http().requests().value(0);
        QCOMPARE(vexo::test::decodedQueryValue(request, "series_id"),
            contentType.isEmpty() ? QStringLiteral("77") : QStringLiteral("42"));
    }

    void vodInfoKeepsDocumentOrderAndBigIds()
    {
        // "z" stands before "a" on purpose: a map sorted by key would put "a" first. The tmdb_id
        // is 2^53 + 1, which a double would round to 9007199254740992.
        m_panel->vodInfo.insert(QStringLiteral("9"),
            R"({"info":{"z":1,"a":2,"tmdb_id":9007199254740993},"movie_data":{"stream_id":9,"container_extension":"mp4"}})");
        auto c = client();
        const OrderedJson info = QCoro::waitFor(c->getVodInfo(QStringLiteral("9")));
        QCOMPARE(info.at("info").begin().key(), std::string("z"));
        QCOMPARE(jsonValueText(info.at("info").at("tmdb_id")), QStringLiteral("9007199254740993"));
    }

    void findEpisode_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("episodeId");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("season");
        QTest::addColumn<QString>("foundId"); // empty = none
        QTest::addColumn<QString>("extension");
        // Episodes 12 and 99 have no season of their own, and the numbers come partly as texts and
        // partly as numbers, so every lookup has to cope with both forms.
        const QByteArray twoSeasons = R"({"episodes":{
            "1":[{"id":"11","episode_num":"1","season":1,"container_extension":"mp4"},
                 {"id":"12","episode_num":2,"container_extension":"mkv"}],
            "2":[{"id":"21","episode_num":1,"season":"2","container_extension":"avi"},
                 {"id":"99","episode_num":"2","container_extension":" ts "}]}})";
        // Number 2 in season 1 fits episode 12, which comes first, but the id 99 decides. The
        // search by id must therefore cover all seasons before numbers are tried. The blanks
        // around " ts " are trimmed.
        QTest::newRow("id in a later season beats an earlier number match") << twoSeasons << "99"
                                                                            << "2"
                                                                            << "1"
                                                                            << "99"
                                                                            << "ts";
        // Episode 12 names no season, so it takes the key "1" it is listed under and matches
        // number 2, season 1.
        QTest::newRow("no id: first season and number match") << twoSeasons << "none"
                                                              << "2"
                                                              << "1"
                                                              << "12"
                                                              << "mkv";
        // The same number as in the row before, but season 2: only the key tells 99 apart from 12.
        QTest::newRow("season from the key") << twoSeasons << "none"
                                             << "2"
                                             << "2"
                                             << "99"
                                             << "ts";
        // Without a number and a season there is nothing to fall back on, so an unknown id finds
        // nothing and no episode is guessed.
        QTest::newRow("no id and no numbers") << twoSeasons << "none"
                                              << ""
                                              << ""
                                              << ""
                                              << "";
        // Id, number and season all fit, yet a link needs the file ending, so the episode is
        // passed over.
        QTest::newRow("no extension never chosen")
            << QByteArray(R"({"episodes":{"1":[{"id":"5","episode_num":"1","season":1}]}})") << "5"
            << "1"
            << "1"
            << ""
            << "";
        // The place in the outer list is the season, counted from 0: season 1 is the second list,
        // hence id 2 and not id 1.
        QTest::newRow("list of lists, index is the season") << QByteArray(
            R"({"episodes":[[{"id":"1","episode_num":"1","container_extension":"mp4"}],[{"id":"2","episode_num":"1","container_extension":"mkv"}]]})")
                                                            << "x"
                                                            << "1"
                                                            << "1"
                                                            << "2"
                                                            << "mkv";
        // An empty list where an object of seasons is usual means no episodes and must not be
        // treated as an error.
        QTest::newRow("[] for the episodes") << QByteArray(R"({"seasons":[],"info":[],"episodes":[]})") << "1"
                                             << "1"
                                             << "1"
                                             << ""
                                             << "";
        // The id is the number 301 in the answer and a text in the search, so the two are compared
        // as text.
        QTest::newRow("numbers as numbers")
            << QByteArray(R"({"episodes":{"3":[{"id":301,"episode_num":4,"container_extension":"mp4"}]}})")
            << "301"
            << ""
            << ""
            << "301"
            << "mp4";
    }
    void findEpisode()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, episodeId);
        QFETCH(QString, number);
        QFETCH(QString, season);
        QFETCH(QString, foundId);
        QFETCH(QString, extension);
        const auto json = parseJsonObject(answer);
        QVERIFY(json);
        // An empty cell stands for a value the caller does not know; passing an empty text would
        // be a different question from passing nothing.
        const auto found = findEpisodeInSeriesInfo(*json, episodeId,
            number.isEmpty() ? std::nullopt : std::optional<QString>(number),
            season.isEmpty() ? std::nullopt : std::optional<QString>(season));
        QCOMPARE(found.has_value(), !foundId.isEmpty());
        if (found) {
            QCOMPARE(found->id, foundId);
            QCOMPARE(found->extension, extension);
        }
    }

    void resolveLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("linkTail");
        QTest::newRow("film of the corpus") << "movie"
                                            << "100000" << int(PanelAnswer::link) << "/movie/u/p/100000.mp4";
        QTest::newRow("film with an empty stream id and [] info")
            << "movie"
            << "556" << int(PanelAnswer::link) << "/movie/u/p/556.mkv";
        // The panel answers but has no such film, so the result is gone. That differs from
        // unreachable, where nothing is known.
        QTest::newRow("film the panel does not list") << "movie"
                                                      << "404" << int(PanelAnswer::gone) << "";
        QTest::newRow("episode of the corpus")
            << "episode"
            << "935727" << int(PanelAnswer::link) << "/series/u/p/935727.mp4";
        QTest::newRow("episode from a list of lists")
            << "episode"
            << "9001" << int(PanelAnswer::link) << "/series/u/p/9001.mkv";
        // The episode exists without a file to play, which has the same result for the caller as a
        // missing one.
        QTest::newRow("episode without a file") << "episode"
                                                << "9002" << int(PanelAnswer::gone) << "";
    }
    void resolveLinks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(int, answer);
        QFETCH(QString, linkTail);
        auto c = client();
        ResolvedLink r;
        if (kind == u"movie") {
            r = QCoro::waitFor(c->resolveMovieLink(id));
        } else {
            // Ids that start with 900 are looked up in series 78 and the rest in 77, so a new
            // episode row has to follow this split.
            const QString series
                = id.startsWith(QLatin1String("900")) ? QStringLiteral("78") : QStringLiteral("77");
            // Number and season are left out, so the episode can be found by its id alone.
            r = QCoro::waitFor(c->resolveEpisodeLink(id, std::nullopt, std::nullopt, series));
        }
        QCOMPARE(int(r.answer), answer);
        // A link is present only with the answer "link"; the rows that end in gone have an empty
        // tail and must return none.
        QCOMPARE(r.link.has_value(), !linkTail.isEmpty());
        if (r.link)
            QCOMPARE(*r.link, m_panel->server() + linkTail);
    }

    void askPanelTimeoutIsUnreachable()
    {
        m_panel->knob(QStringLiteral("get_vod_info")).delayMs = vexo::test::ms(TestTimings::kDelay);
        auto t = vexo::test::longXtreamTimings();
        // A separate limit for the requests that look up a link; the receive limit for other
        // requests stays long.
        t.askReceiveTimeout = TestTimings::kShortLimit;
        XtreamClient c(m_panel->server(), QStringLiteral("u"), QStringLiteral("p"), nullptr, t);
        QCOMPARE(
            QCoro::waitFor(c.resolveMovieLink(QStringLiteral("100000"))).answer, PanelAnswer::unreachable);
        // The other requests keep the long receive time-out.
        QVERIFY(QCoro::waitFor(c.getVodInfo(QStringLiteral("100000"))).contains("movie_data"));
        QCOMPARE(panelAnswerText(PanelAnswer::gone), QStringLiteral("PanelAnswer.gone"));
    }

    // ---- error texts ------------------------------------------------------------------

    void networkErrorTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        using K = net::HttpErrorKind;
        // The message is empty, so the kind alone picks the text, and both kinds of time-out share
        // one.
        QTest::newRow("receive time-out") << int(K::ReceiveTimeout) << ""
                                          << "Connection timed out — server slow or blocked by the network.";
        QTest::newRow("connect time-out") << int(K::ConnectTimeout) << ""
                                          << "Connection timed out — server slow or blocked by the network.";
        // The message "x" does not show up in the result; for certificates it is ignored.
        QTest::newRow("certificate") << int(K::BadCertificate) << "x"
                                     << "TLS certificate rejected by the device.";
        // For this kind the message has to be read: a failed lookup and an unreachable network get
        // their own texts, and another message, such as a refused connection, is put after "Cannot
        // connect: ".
        QTest::newRow("lookup")
            << int(K::Connection) << "Host lookup failed"
            << "DNS lookup failed — device cannot resolve the server (turn off Private DNS / VPN).";
        QTest::newRow("refused") << int(K::Connection) << "Connection refused"
                                 << "Cannot connect: Connection refused";
        QTest::newRow("unreachable")
            << int(K::Connection) << "Network unreachable"
            << "Network unreachable — the app has no internet access on this device.";
        QTest::newRow("bad response") << int(K::BadResponse) << "HTTP 503"
                                      << "Network error: HTTP 503";
    }
    void networkErrorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, text);
        net::HttpError e;
        e.kind = net::HttpErrorKind(kind);
        e.message = message;
        QCOMPARE(networkErrorText(e), text);
        // The overload for plain text works from the words alone: it knows a handshake error by
        // its name, and a text it does not know, such as "odd", comes back unchanged.
        QCOMPARE(networkErrorText(QStringLiteral("HandshakeException: x")),
            QStringLiteral("TLS handshake failed — could not establish a secure connection."));
        QCOMPARE(networkErrorText(QStringLiteral("odd")), QStringLiteral("odd"));
    }
};

// Starts a core application without a GUI, which still gives the event loop that the sockets, the
// timers and QCoro::waitFor rely on.
QTEST_GUILESS_MAIN(TstXtreamClient)
#include "tst_xtream_client.moc"
