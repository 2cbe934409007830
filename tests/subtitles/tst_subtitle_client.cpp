// The relay client against a fake relay: the wire format, the answers and
// their failures, the messages made of them, and the redirect rule of the
// device key.
#include "core/i18n/translations.h"
#include "storage/storage_fixture.h"
#include "subtitles/subtitle_client.h"
#include "support/fake_relay.h"
#include "support/memory_language.h"
#include "support/test_timings.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;
using vexo::test::FakeResponse;
using namespace std::chrono_literals;

namespace {
// Blocks until the task is done and returns its result. QCoro::waitFor spins a nested event loop
// meanwhile, so timers and sockets of this thread keep working while a test waits.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds a client wired to its own relay and storage, so no answers or recorded calls pass from
// one test to the next. Member order matters: members are destroyed in reverse, so the client goes
// first, while the storage it holds by raw pointer and the relay still exist.
struct Harness {
    test::StorageFixture fx;
    std::unique_ptr<StorageService> storage;
    test::FakeRelay relay;
    std::unique_ptr<SubtitleClient> client;

    explicit Harness(SubtitleTimings timings = shortTimings())
    {
        // The id and key are the relay's own values, stored before the service is made. That way
        // the client's requests carry the identity the relay expects; wrongKeyIsRefused() breaks
        // this match on purpose.
        fx.seed(QStringLiteral("device_id"), relay.deviceId);
        fx.seed(QStringLiteral("device_key"), relay.deviceKey);
        storage = fx.make();
        // Ends the whole run, because a test that went on from here would work with a null client.
        if (!relay.listen())
            qFatal("relay does not listen");
        SubtitleClientOptions o;
        // The extra slashes check that the client copes with a base address ending in them:
        // wireFormat() still expects a path that starts with a single slash before "api".
        o.baseUrl = relay.baseUrl() + QStringLiteral("//");
        o.storage = storage.get();
        o.timings = timings;
        // Time stands still at 20:00 UTC and the zone is two hours ahead, which makes messages
        // with a clock time exact. A retry time of 21:05 UTC has to read 23:05.
        o.clock = [] { return QDateTime(QDate(2026, 1, 1), QTime(20, 0), QTimeZone::utc()); };
        o.zone = QTimeZone(2 * 3600);
        client = std::make_unique<SubtitleClient>(o);
    }
    // Gives all three waits the long test limit, so a slow machine does not cause a timeout by
    // accident. A test that wants a timeout lowers one of them itself, as receiveTimeout() does.
    static SubtitleTimings shortTimings()
    {
        SubtitleTimings t;
        t.relayConnectTimeout = test::TestTimings::kLongLimit;
        t.relayReceiveTimeout = test::TestTimings::kLongLimit;
        t.voteReceiveTimeout = test::TestTimings::kLongLimit;
        return t;
    }
    // The query carries a stale "ref" on purpose. Downloads and votes have to put the option's own
    // "os:42" in its place instead of sending "old" or two refs.
    SubtitleOption option(const QString& provider = QStringLiteral("OpenSubtitles"))
    {
        SubtitleOption o;
        o.provider = provider;
        o.lang = QStringLiteral("en");
        o.ref = QStringLiteral("os:42");
        o.query = QueryParams { { "title", "Heat" }, { "year", "1995" }, { "ref", "old" } };
        return o;
    }
};

// The title holds a space, an ampersand and a plus, the characters that would change the meaning
// of a query string if they were sent unescaped.
SubtitleQuery heat()
{
    SubtitleQuery q;
    q.imdb = QStringLiteral("tt0113277");
    q.title = QStringLiteral("Heat & Dust+");
    q.year = 1995;
    return q;
}

// The header is left out only for a null array, which is what the default argument gives. An empty
// but non-null value would still be sent as an empty Retry-After.
FakeResponse relayError(int status, const QByteArray& body, const QByteArray& retryAfter = {})
{
    FakeResponse r = FakeResponse::withStatus(status, body);
    r.withHeader("Content-Type", "application/json");
    if (!retryAfter.isNull())
        r.withHeader("Retry-After", retryAfter);
    return r;
}
} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase(), which runs once before
// them, and the slots ending in "_data", which supply rows to the test of the same name.
class TstSubtitleClient : public QObject {
    Q_OBJECT
private slots:
    // Must come before the tests, since many of them compare whole English sentences.
    void initTestCase() { test::installMemoryLanguage(this); }

    // Sends one search, one download and one vote, and checks what the relay received. Parameters
    // and members are compared as lists, so their order is part of the check and not just their
    // content.
    void wireFormat()
    {
        Harness h;
        h.relay.answer("search", FakeResponse::json(R"({"v":2,"options":[{"ref":"os:1","lang":"en"}]})"));
        const QList<SubtitleOption> options = await(h.client->searchSubtitles(heat()));
        QCOMPARE(options.size(), 1);
        const test::RelayCall search = h.relay.calls("search").first();
        // The colons of the device id have to arrive as %3A within the path segment.
        QVERIFY(search.target.startsWith("/api/devices/0a%3A1b%3A2c%3A3d%3A4e%3A5f/subs/search?"));
        QCOMPARE(search.method, QByteArray("GET"));
        QCOMPARE(search.deviceKey, QByteArray("123456"));
        QCOMPARE(search.query,
            (QList<std::pair<QString, QString>> {
                { "imdb", "tt0113277" }, { "title", "Heat & Dust+" }, { "year", "1995" }, { "v", "2" } }));
        // The list above holds decoded values, so the raw target is checked too. The space must be
        // %20, the ampersand %26 and the plus %2B; a bare ampersand would end the title early.
        QVERIFY(search.target.contains("title=Heat%20%26%20Dust%2B"));
        // The option carries the search parameters without "v".
        QCOMPARE(options.first().query->size(), 3);

        await(h.client->downloadSubtitle(h.option()));
        const test::RelayCall download = h.relay.calls("download").first();
        // The new ref stands third, where "old" stood, so the value is replaced in place. "lang"
        // and "v" are added at the end.
        QCOMPARE(download.query,
            (QList<std::pair<QString, QString>> { { "title", "Heat" }, { "year", "1995" }, { "ref", "os:42" },
                { "lang", "en" }, { "v", "2" } }));

        // The first time is the length of the film and the second the time watched; 0.5 is the
        // delay in seconds and 1.0 the speed.
        const auto vote = await(h.client->voteSubtitle(
            100s, h.option().query, QStringLiteral("en"), QStringLiteral("os:42"), 50s, 0.5, 1.0, true));
        QVERIFY(vote);
        const test::RelayCall v = h.relay.calls("vote").first();
        QCOMPARE(v.method, QByteArray("POST"));
        QCOMPARE(v.contentType, QByteArray("application/json"));
        // Unlike search and download, a vote does not carry the format version in its address.
        QVERIFY(!v.hasQuery("v"));
        QStringList keys;
        for (const auto& [k, value] : v.jsonMembers)
            keys << k;
        // The members from the option's query come first, with "ref" again keeping its old place,
        // followed by those of the vote itself.
        QCOMPARE(keys,
            (QStringList {
                "title", "year", "ref", "lang", "vote", "delayMs", "speed", "durationSec", "watchedSec" }));
    }

    // An empty "lastError" in a row means that the search must leave no error, because
    // searchAnswers() turns a missing error into an empty string.
    void searchAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("provider");
        // Status 200 alone is not enough: a body that is no JSON object counts as a server error,
        // not as an empty result.
        QTest::newRow("plain text") << FakeResponse::text("hello") << 0 << "subErr.server"
                                    << "";
        QTest::newRow("html page") << FakeResponse::text("<html>{}</html>", "text/html") << 0
                                   << "subErr.server"
                                   << "";
        QTest::newRow("empty options") << FakeResponse::json(R"({"options":[]})") << 0 << "subErr.noResults"
                                       << "";
        // Usable options win over an error code in the same answer. In this row and the next the
        // option is returned and no error is kept.
        QTest::newRow("options and quota")
            << FakeResponse::json(R"({"options":[{"ref":"a","lang":"en"}],"error":"quota"})") << 1 << ""
            << "";
        QTest::newRow("options and no_results")
            << FakeResponse::json(R"({"options":[{"ref":"a","lang":"en"}],"error":"no_results"})") << 1 << ""
            << "";
        // The provider to blame can come from "errorProvider", as here, or from "provider", as in
        // the next row. A code the client does not know becomes the general server error but keeps
        // the provider.
        QTest::newRow("code without options")
            << FakeResponse::json(R"({"error":"no_link","errorProvider":"SubDL"})") << 0 << "subErr.noLink"
            << "SubDL";
        QTest::newRow("unknown code")
            << FakeResponse::json(R"({"error":"weird","provider":"P"})") << 0 << "subErr.server"
            << "P";
        // Each of the four entries is dropped on its own: no ref, no language, not an object, and
        // a ref that is blank once trimmed. With nothing left, the answer counts as one without
        // results.
        QTest::newRow("unusable options")
            << FakeResponse::json(R"({"options":[{"lang":"en"},{"ref":"x"},7,{"ref":" ","lang":"en"}]})") << 0
            << "subErr.noResults"
            << "";
        // The code in the body decides between two meanings of 429. With "rate_limited" the search
        // limit is reached; without a code, further down, the server is merely busy.
        QTest::newRow("429 rate_limited")
            << relayError(429, R"({"error":"rate_limited"})", "120") << 0 << "subErr.searchLimit"
            << "";
        // A provider error that names nobody is reported as the service being unavailable. Once a
        // provider is named, the next row expects the server error with that name.
        QTest::newRow("provider_error without provider")
            << relayError(502, R"({"error":"provider_error"})") << 0 << "subErr.unavailable"
            << "";
        QTest::newRow("provider_error with provider")
            << relayError(502, R"({"error":"provider_error","provider":"OS"})") << 0 << "subErr.server"
            << "OS";
        QTest::newRow("401") << relayError(401, "") << 0 << "subErr.device"
                             << "";
        QTest::newRow("400") << relayError(400, "nope") << 0 << "subErr.unknown"
                             << "";
        QTest::newRow("429 without code") << relayError(429, "") << 0 << "subErr.busy"
                                          << "";
        QTest::newRow("500 html") << relayError(500, "<html>down</html>") << 0 << "subErr.unavailable"
                                  << "";
    }
    void searchAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, options);
        QFETCH(QString, lastError);
        QFETCH(QString, provider);
        Harness h;
        h.relay.answer("search", answer);
        QCOMPARE(await(h.client->searchSubtitles(heat())).size(), options);
        // Maps "no error" to an empty string so that it can be compared with the table's column.
        QCOMPARE(h.client->lastError().value_or(QString()), lastError);
        QCOMPARE(h.client->lastErrorProvider(), provider);
    }

    // Calls the parser directly, without a relay, to pin down how loosely typed, missing and
    // out-of-range fields are read. The first option mixes many odd values, the second tests
    // strings in place of numbers, and the third an unknown source and fractions.
    void optionFields()
    {
        const QByteArray body
            = R"({"v":2,"partial":"rate_limited","options":[)"
              R"({"ref":" os:1 ","lang":" EN ","downloads":-5,"n":0,"stored":true,"confirmed":"true",)"
              R"("up":"3","down":-1,"mine":{"tried":true,"vote":"maybe"},"release":" Heat.1995 "},)"
              R"({"ref":"subdl:2","lang":"xx","langName":" Klingon ","downloads":" 7","n":"2",)"
              R"("mine":{"vote":"no"}},{"ref":"zz:3","lang":"qq","downloads":12.9,"n":3.7}]})";
        const SearchOutcome out = parseSearchResponse(body);
        QVERIFY(out.extended);
        QCOMPARE(out.partialNotice, std::optional<QString>(QStringLiteral("sub.partialLimit")));
        QCOMPARE(out.options.size(), 3);
        const SubtitleOption& a = out.options[0];
        // Ref and language are trimmed and the language is lowered, so " EN " becomes "en". The
        // release name further down keeps its spaces.
        QCOMPARE(a.ref, QStringLiteral("os:1"));
        QCOMPARE(a.lang, QStringLiteral("en"));
        // The answer has no provider field here; the name follows from the prefix of the ref. "os"
        // and "subdl" are known, while "zz" gives an empty provider.
        QCOMPARE(a.provider, QStringLiteral("OpenSubtitles"));
        // Without a "langName" the name is looked up from the code. The unknown code "qq" falls
        // back to its upper-case form, and a given name such as " Klingon " is used trimmed.
        QCOMPARE(a.langName, QStringLiteral("English"));
        // Negative counts are raised to zero, here -5 and below the -1 of "down". For "n" a zero
        // means no value at all.
        QCOMPARE(a.downloads, 0);
        QCOMPARE(a.n, std::nullopt);
        QVERIFY(a.stored);
        // Flags must be real JSON booleans, so the string "true" does not count. Numbers are more
        // lenient: the string "3" for "up" is read as 3.
        QVERIFY(!a.confirmed);
        QCOMPARE(a.up, 3);
        QCOMPARE(a.down, 0);
        QVERIFY(a.triedByMe);
        // Only known votes are taken over; "maybe" leaves the vote unset, although "tried" from
        // the same object still counts.
        QCOMPARE(a.myVote, std::nullopt);
        QCOMPARE(a.release, QStringLiteral(" Heat.1995 "));
        const SubtitleOption& b = out.options[1];
        QCOMPARE(b.provider, QStringLiteral("SubDL"));
        QCOMPARE(b.langName, QStringLiteral("Klingon"));
        QCOMPARE(b.downloads, 0); // not trimmed: " 7" does not read
        QCOMPARE(b.n, std::optional<int>(2));
        QCOMPARE(b.myVote, std::optional<QString>(QStringLiteral("no")));
        const SubtitleOption& c = out.options[2];
        QCOMPARE(c.provider, QString());
        QCOMPARE(c.langName, QStringLiteral("QQ"));
        // Fractions are cut off, not rounded: 12.9 gives 12 and 3.7 gives 3.
        QCOMPARE(c.downloads, 12);
        QCOMPARE(c.n, std::optional<int>(3));

        // Without "v": 2 the extended fields and "partial" do not count.
        const SearchOutcome plain
            = parseSearchResponse(R"({"v":"2","partial":"provider_error","options":[)"
                                  R"({"ref":"os:1","lang":"en","n":4,"stored":true,"confirmed":true,)"
                                  R"("up":3,"down":2,"mine":{"tried":true,"vote":"yes"}}]})");
        // The version here is the string "2", which is not accepted in place of the number 2. All
        // the extended fields then stay at their defaults even though they are filled in.
        QVERIFY(!plain.extended);
        QCOMPARE(plain.partialNotice, std::nullopt);
        const SubtitleOption& p = plain.options.first();
        QVERIFY(!p.n && !p.stored && !p.confirmed && p.up == 0 && p.down == 0 && !p.triedByMe && !p.myVote);
    }

    // A successful search answer may be much longer than 4096 bytes and must still give every
    // option. An error body of such a length is treated differently, as the last row of
    // downloadFailures_data() shows.
    void bigSearchAnswerIsParsedWhole()
    {
        QByteArray body = R"({"v":2,"options":[)";
        for (int i = 0; i < 200; ++i)
            body += QByteArray(i ? "," : "") + "{\"ref\":\"os:" + QByteArray::number(i)
                + "\",\"lang\":\"en\",\"release\":\"Some.Long.Release.Name.2010.1080p.BluRay\"}";
        body += "]}";
        // Guards the test itself: if the entries were shortened, the body might no longer be long
        // enough to prove anything.
        QVERIFY(body.size() > 4096);
        Harness h;
        h.relay.answer("search", FakeResponse::json(body));
        QCOMPARE(await(h.client->searchSubtitles(heat())).size(), 200);
        QCOMPARE(h.client->lastError(), std::nullopt);
    }

    // Each row gives the relay's answer, the expected key and provider, and the full sentence the
    // user would see. Where the body names no provider, that of the option is mostly expected,
    // since the download was asked for through it.
    void downloadFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("message");
        // The wait is rounded up to whole minutes: 90 seconds are one and a half, so the text says
        // 2 min.
        QTest::newRow("429 with Retry-After 90")
            << relayError(429, R"({"error":"rate_limited"})", "90") << "subErr.hourly"
            << "OpenSubtitles"
            << "This device has used its 20 subtitle downloads for this hour — try again in 2 min.";
        // A wait of zero is no use to the user, so the text without minutes is chosen. The next
        // row expects the same for a header that is not a number.
        QTest::newRow("429 with Retry-After 0")
            << relayError(429, R"({"error":"rate_limited"})", "0") << "subErr.hourly"
            << "OpenSubtitles"
            << "Hourly subtitle limit reached on this device — try again in a little while.";
        QTest::newRow("429 with Retry-After abc")
            << relayError(429, R"({"error":"rate_limited"})", "abc") << "subErr.hourly"
            << "OpenSubtitles"
            << "Hourly subtitle limit reached on this device — try again in a little while.";
        // With status 200 the "X" in the body is ignored in favour of the option's provider. The
        // 403 in the next row does take its provider from the body.
        QTest::newRow("200 quota names the option's provider")
            << FakeResponse::json(R"({"error":"quota","provider":"X"})") << "subErr.quota"
            << "OpenSubtitles"
            << "All VEXO users together have used up the daily download allowance from OpenSubtitles. It "
               "renews every "
               "day — choose another version, or try again later.";
        // The retry time is UTC and is shown in the client's zone: 21:05 plus two hours is 23:05.
        // Having a time also switches to the sentence that names it.
        QTest::newRow("quota until, local time")
            << relayError(403, R"({"error":"quota","provider":"SubDL","retryAt":"2026-01-01T21:05:00Z"})")
            << "subErr.quota"
            << "SubDL"
            << "All VEXO users together have used up the daily download allowance from SubDL. Choose another "
               "version, or try again after 23:05.";
        QTest::newRow("401")
            << relayError(401, "") << "subErr.device"
            << "OpenSubtitles"
            << "The VEXO server did not recognise this device. Restart the app and try again.";
        // The transfer itself succeeds, but a file without content is still a failure. It names no
        // provider.
        QTest::newRow("empty file") << FakeResponse::text("") << "subErr.empty"
                                    << ""
                                    << "The subtitle file is empty.";
        // The padding is legal JSON whitespace, so the body would parse as a quota error if it
        // were read. At 5017 bytes it is not read as an error object, and the status 500 alone
        // decides.
        QByteArray big = R"({"error":"quota"})";
        big += QByteArray(5000, ' ');
        QTest::newRow("big error body is no object")
            << relayError(500, big) << "subErr.unavailable"
            << "OpenSubtitles"
            << "Online subtitles are not available right now. Try again later.";
    }
    void downloadFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, key);
        QFETCH(QString, provider);
        QFETCH(QString, message);
        Harness h;
        h.relay.answer("download", answer);
        const SubtitleText t = await(h.client->downloadSubtitle(h.option()));
        // Has to come before the lines that dereference the error: QVERIFY leaves the test when it
        // fails, so they are not reached without one.
        QVERIFY(!t.ok());
        QCOMPARE(t.error->key, key);
        QCOMPARE(t.error->provider, provider);
        QCOMPARE(h.client->errorText(*t.error), message);
    }

    void downloadBodies()
    {
        Harness h;
        // Starts like an error object but is long and not valid JSON. It must come back as
        // subtitle text, byte for byte, and not be taken for a quota error.
        QByteArray srt = R"({"error":"quota"} is how this odd file starts)";
        srt += "\n1\n00:00:01,000 --> 00:00:02,000\n" + QByteArray(5000, 'x') + "\n";
        h.relay.answer("download", FakeResponse::text(srt));
        const SubtitleText t = await(h.client->downloadSubtitle(h.option()));
        QVERIFY(t.ok());
        QCOMPARE(t.text.toUtf8(), srt);

        h.relay.clearAnswers();
        // The literal is split because a hex escape takes in every hex digit that follows; joined
        // up, the letters "caf" would become part of the last escape. The three bytes before the
        // text are a UTF-8 byte order mark, which must not reach the result.
        h.relay.answer("download",
            FakeResponse::text("\xEF\xBB\xBF"
                               "caf\xC3\xA9\n"));
        QCOMPARE(await(h.client->downloadSubtitle(h.option())).text, QStringLiteral("café\n"));

        // An option without a ref fails before anything is sent. The relay therefore still counts
        // just the two downloads made above.
        SubtitleOption noRef = h.option();
        noRef.ref.clear();
        const SubtitleText none = await(h.client->downloadSubtitle(noRef));
        QCOMPARE(none.error->key, QStringLiteral("subErr.noLink"));
        QCOMPARE(h.relay.calls("download").size(), 2);
    }

    // Checks that the wait is kept in seconds after a failed search, while the sentence rounds it
    // up: 30 seconds become 1 min.
    void searchLimitMessages()
    {
        Harness h;
        h.relay.answer("search", relayError(429, R"({"error":"rate_limited"})", "30"));
        await(h.client->searchSubtitles(heat()));
        QCOMPARE(h.client->lastError(), std::optional<QString>(QStringLiteral("subErr.searchLimit")));
        QCOMPARE(h.client->lastRetryAfter(), std::optional<std::chrono::seconds>(30s));
        QCOMPARE(h.client->lastSearchErrorText(),
            QStringLiteral(
                "This device has made too many subtitle searches this hour — try again in 1 min."));
    }

    // Tests the helpers that choose keys and build sentences, with no client or relay involved.
    void messages()
    {
        // Minutes are rounded up and capped at an hour: 30 seconds give 1, 90 seconds give 2, and
        // two hours give 60 instead of 120.
        QCOMPARE(waitMinutes(30s), 1);
        QCOMPARE(waitMinutes(90s), 2);
        QCOMPARE(waitMinutes(2h), 60);
        QCOMPARE(
            subtitleErrorText(std::monostate {}), QStringLiteral("No subtitles available for this title."));
        // An unknown key must not show up in the interface; a general sentence takes its place.
        QCOMPARE(subtitleErrorText(QStringLiteral("not a key")),
            QStringLiteral("The subtitle could not be downloaded."));
        QCOMPARE(subtitleErrorText(QStringLiteral("subErr.timeout"), QStringLiteral("SubDL")),
            QStringLiteral("SubDL did not answer in time. Try again."));
        // With no provider to name, a dash fills the gap in the sentence.
        QCOMPARE(subtitleErrorText(QStringLiteral("subErr.http")), QStringLiteral("— refused the request."));
        net::HttpError e { net::HttpErrorKind::BadResponse, 404, {}, {} };
        net::HttpResponse r;
        r.status = 404;
        QCOMPARE(messageKeyOf(HttpFailure { e, r, false }), QStringLiteral("subErr.notFound"));
        // Only the response changes to 406 while the error object keeps its 404. The key changes
        // with it, so the status is taken from the response.
        r.status = 406;
        QCOMPARE(messageKeyOf(HttpFailure { e, r, false }), QStringLiteral("subErr.quota"));
        QCOMPARE(relayFailureKey(QStringLiteral("boom")), QStringLiteral("subErr.unknown"));
        // No retry time is given, just a wait of 3600 seconds, so the time is worked out from the
        // clock: 20:00 UTC plus one hour is 21:00, or 23:00 in the zone. The key changes to the
        // variant that has a place for the time.
        const KeyedMessage quota = rateLimitMessage(QStringLiteral("subErr.quota"), QString(), std::nullopt,
            3600s, QDateTime(QDate(2026, 1, 1), QTime(20, 0), QTimeZone::utc()), QTimeZone(2 * 3600));
        QCOMPARE(quota.key, QStringLiteral("subErr.quotaUntil"));
        QCOMPARE(quota.args, (TrArgs { { "p", "—" }, { "t", "23:00" } }));
    }

    void networkFailureNamesTheBackend()
    {
        Harness h;
        const QString base = h.relay.baseUrl();
        // Closed after the client was built with this address, so the search finds nobody
        // listening. No provider is involved yet, so the backend itself is named.
        h.relay.http().close();
        await(h.client->searchSubtitles(heat()));
        QCOMPARE(h.client->lastError(), std::optional<QString>(QStringLiteral("subErr.network")));
        QCOMPARE(h.client->lastErrorProvider(), QStringLiteral("VEXO"));
        QCOMPARE(
            h.client->lastSearchErrorText(), QStringLiteral("No connection to VEXO. Check your internet."));
    }

    void receiveTimeout()
    {
        SubtitleTimings t = Harness::shortTimings();
        // Lowered before the Harness is built, because its constructor hands the timings to the
        // client. Connecting keeps its long limit, so the wait for the answer is what runs out.
        t.relayReceiveTimeout = test::TestTimings::kShortLimit;
        Harness h(t);
        FakeResponse slow = FakeResponse::json(R"({"options":[]})");
        // Holds back even the headers for longer than the client is willing to wait.
        slow.delayBeforeHeadersMs = test::ms(test::TestTimings::kLongLimit);
        h.relay.answer("search", slow);
        await(h.client->searchSubtitles(heat()));
        QCOMPARE(h.client->lastError(), std::optional<QString>(QStringLiteral("subErr.serverTimeout")));
    }

    // Covers the limits on what a vote sends and the conditions under which its answer counts.
    void votes()
    {
        Harness h;
        h.relay.answer("vote",
            FakeResponse::json(R"({"ok":true,"n":2,"confirmed":true,"confirmedN":2,"up":5,"down":1})"));
        // Most values here lie outside their range. The delay of 2000 seconds is cut to 600000 ms,
        // the speed 3.0 to 2.0 and the watched time to 86400 seconds. A length of zero is unknown,
        // so "durationSec" is left out.
        const auto r = await(h.client->voteSubtitle(
            0s, std::nullopt, QStringLiteral("en"), QStringLiteral("r"), 100000s, 2000, 3.0, false));
        QCOMPARE(r, std::optional<VoteResult>(VoteResult { 2, true, 2, 5, 1 }));
        const test::RelayCall v = h.relay.calls("vote").first();
        // Values are compared as raw JSON, which is why the strings carry their quotes.
        QCOMPARE(v.jsonMembers,
            (QList<std::pair<QString, QByteArray>> { { "ref", "\"r\"" }, { "lang", "\"en\"" },
                { "vote", "\"no\"" }, { "delayMs", "600000" }, { "speed", "2.0" },
                { "watchedSec", "86400" } }));

        // The other ends of the ranges: -0.0125 seconds are -12.5 ms, rounded away from zero to
        // -13, and the speed 0.1 is raised to 0.5. Lengths are cut to whole seconds, 90.5 to 90
        // and 1.5 to 1.
        const OrderedJson body = voteBody(90500ms, std::nullopt, "en", "r", 1500ms, -0.0125, 0.1, true);
        QCOMPARE(body["delayMs"].get<qint64>(), -13);
        QCOMPARE(body["speed"].get<double>(), 0.5);
        QCOMPARE(body["durationSec"].get<qint64>(), 90);
        QCOMPARE(body["watchedSec"].get<qint64>(), 1);

        h.relay.clearAnswers();
        // "ok" has to be a boolean; the string "true" does not confirm the vote.
        h.relay.answer("vote", FakeResponse::json(R"({"ok":"true"})"));
        QCOMPARE(await(h.client->voteSubtitle(1s, {}, "en", "r", 1s, 0, 1, true)), std::nullopt);
        h.relay.clearAnswers();
        // An error status outweighs a body that claims success.
        h.relay.answer("vote", relayError(500, R"({"ok":true})"));
        QCOMPARE(await(h.client->voteSubtitle(1s, {}, "en", "r", 1s, 0, 1, true)), std::nullopt);
    }

    // Redirects are followed up to a limit of five, and only within the relay's own origin.
    void redirects()
    {
        Harness h;
        // The first answer and four hops of the chain: five redirects.
        const QByteArray first = h.relay.http().redirectChain(
            "/hop", 4, FakeResponse::json(R"({"options":[{"ref":"os:1","lang":"en"}]})"));
        h.relay.answer("search", FakeResponse::redirect(first));
        QCOMPARE(await(h.client->searchSubtitles(heat())).size(), 1);

        // Six hops in all are one too many.
        h.relay.clearAnswers();
        const QByteArray six
            = h.relay.http().redirectChain("/six", 5, FakeResponse::json(R"({"options":[]})"));
        h.relay.answer("search", FakeResponse::redirect(six));
        await(h.client->searchSubtitles(heat()));
        QVERIFY(h.client->lastError().has_value());
        // The last page of the chain was never asked for, so the client stopped at the limit
        // instead of following first and complaining later.
        QCOMPARE(h.relay.http().requestsTo("/six5").size(), 0);

        // Another origin never sees the device key.
        test::FakeHttpServer other;
        // A different loopback address makes this server a different origin from the relay. It
        // would answer with a valid option, so a followed redirect would show in the result as
        // well as in the request count.
        QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        other.route("/steal", FakeResponse::json(R"({"options":[{"ref":"os:1","lang":"en"}]})"));
        h.relay.clearAnswers();
        h.relay.answer("search", FakeResponse::redirect(other.url("/steal").toEncoded()));
        QCOMPARE(await(h.client->searchSubtitles(heat())).size(), 0);
        // Gives a stray request time to arrive; without the pause the count could be zero merely
        // because it was read too early.
        QTest::qWait(50);
        QCOMPARE(other.requestCount(), 0);
        // The same rule has to hold for downloads, which would otherwise carry the key along too.
        h.relay.answer("download", FakeResponse::redirect(other.url("/steal").toEncoded()));
        QVERIFY(!await(h.client->downloadSubtitle(h.option())).ok());
        QCOMPARE(other.requestCount(), 0);
    }

    void wrongKeyIsRefused()
    {
        Harness h;
        // Changes the relay's side after the client's storage was filled, so the client sends a
        // key that no longer matches. No answer is set up: the refusal comes from the relay's own
        // check.
        h.relay.deviceKey = QStringLiteral("999999");
        await(h.client->searchSubtitles(heat()));
        QCOMPARE(h.client->lastError(), std::optional<QString>(QStringLiteral("subErr.device")));
    }
};

// Supplies main() with an application object and runs the class. As the class is declared in a
// .cpp file, its moc output has to be included after it.
QTEST_MAIN(TstSubtitleClient)
#include "tst_subtitle_client.moc"
