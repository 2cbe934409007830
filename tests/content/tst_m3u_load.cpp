// The M3U load end to end against a loopback M3U host: statuses, bodies,
// encodings, redirects, time-outs, superseding, what is saved.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/content/m3u_parser.h"
#include "core/storage/storage_service.h"
#include "support/catalogue_views.h"
#include "support/corpus.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/synthetic_playlists.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::test;

namespace {

// Three entries in file order News, Films, News: two live links and one movie, so a load must
// regroup them. The tests rely on these counts (3 items, 2 live, 2 categories). The text is 305
// bytes long, which sets how many pieces the slow hosts send.
const QByteArray kList = "#EXTM3U\n"
                         "#EXTINF:-1 tvg-id=\"bbc1\" group-title=\"News\",BBC One\n"
                         "http://streams.example/live/u/p/1.ts\n"
                         "#EXTINF:-1 tvg-id=\"f1\" group-title=\"Films\",Film One\n"
                         "#EXTVLCOPT:http-user-agent=X\n"
                         "http://streams.example/movie/u/p/2.mkv\n"
                         "#EXTINF:-1 tvg-id=\"n2\" group-title=\"News\",News Two\n"
                         "http://streams.example/live/u/p/3.ts\n";

// The account of the credential tests; the password needs encoding in links.
const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("S3cr@t/Pw");

// A playlist whose links carry the account in the common forms. The first 300
// characters end inside the password of its last link.
QByteArray playlistWithCredentials()
{
    // kPassword percent-encoded: '@' becomes %40 and '/' becomes %2F. It must follow kPassword
    // when that changes and keep beginning with S3cr, since both the length sum below and the
    // search of the log for "S3c" build on that.
    const QByteArray pw = "S3cr%40t%2FPw";
    const QByteArray head = "#EXTM3U\n#EXTINF:-1,One\nhttp://h.tv/alice/" + pw
        + "/1001\n#EXTINF:-1 catchup-source=\"http://h.tv/timeshift/alice/" + pw
        + "/{duration}/{start}/1002.ts\",Two\nhttp://h.tv/live/alice/" + pw
        + "/1002.ts\n#EXTINF:-1 tvg-logo=\"http://h.tv/logo.php?pwd=" + pw + "\",";
    const QByteArray link = "http://h.tv/movie/alice/" + pw + "/77.mkv";
    // Solved from head + name + newline + the link up to the password + 3 = 300. With a head of
    // 267 bytes and the password at offset 24 of the link, the name is 300 - 3 - 267 - 1 - 24 = 5
    // letters, and the cut leaves just "S3c". Lengthening the head shortens the name by as much.
    const qsizetype nameLength = 300 - 3 - head.size() - 1 - link.indexOf("S3cr");
    // At least one letter is kept, so a head that has grown too long still gives a named entry.
    // The cut then falls elsewhere, which the check in the data function of the credential test
    // reports.
    return head + QByteArray(std::max<qsizetype>(nameLength, 1), 'F') + "\n" + link + "\n";
}

// Gives every state as one string, so a test compares a success and a failure in the same way: an
// error by its message, such as "err.http:404", any other state by its name, such as
// "ContentLoaded".
QString stateText(const ContentState& s)
{
    if (auto* e = std::get_if<ContentError>(&s))
        return e->message;
    return contentStateName(s);
}

// Playlist hosts that never end, send too much, or send compressed bodies
// that do not decode; each starts like a playlist, so a probe passes it.
enum class BadHost { trickle, endless, bigAnnounced, gzipBomb, gzipCut, notGzip };

FakeResponse badHostResponse(BadHost kind)
{
    // The generated bytes of the first four kinds follow this header line; the last two kinds
    // replace the body.
    FakeResponse r = FakeResponse::text("#EXTM3U\n", "audio/x-mpegurl");
    const QByteArray entry = "#EXTINF:-1,X\nhttp://h/x\n";
    switch (kind) {
    case BadHost::trickle: // a byte per tick, without end
        // Here -1 asks for a body without end. Both endless kinds are sent chunked, as a body of
        // unknown length has no length to announce.
        r.generatedBytes = -1;
        r.fillPattern = entry;
        r.chunked = true;
        r.chunkBytes = 1;
        r.chunkIntervalMs = ms(TestTimings::kTick);
        break;
    case BadHost::endless: // as fast as it goes, without end
        r.generatedBytes = -1;
        r.fillPattern = entry;
        r.chunked = true;
        break;
    case BadHost::bigAnnounced: // 64 times the limit, with its length
        r.generatedBytes = 64 * 1024 * 1024;
        r.fillPattern = entry;
        break;
    case BadHost::gzipBomb: // 16 times the limit of zeros, about 16 KB on the wire
        // About 16 KB on the wire is far below the 1 MiB limit of the tests, so this kind is
        // caught just when the limit counts the decoded bytes and not the received ones.
        r.generatedBytes = 16 * 1024 * 1024;
        r.gzip = true;
        break;
    case BadHost::gzipCut: { // a list, compressed, cut before the end of its stream
        const QByteArray gz = gzipCompress(kList + kList);
        // A gzip stream closes with an 8-byte trailer, so taking 20 bytes off removes it together
        // with the last 12 bytes of the compressed data.
        r.body = gz.left(gz.size() - 20);
        r.withHeader("Content-Encoding", "gzip");
        break;
    }
    case BadHost::notGzip: // said to be compressed, but is not
        r.body = kList;
        // Only the header claims gzip; the body goes out as plain text. The gzip field stays unset
        // here and in the cut case, as both set body and header themselves.
        r.withHeader("Content-Encoding", "gzip");
        break;
    }
    return r;
}

} // namespace

// Lets the enum travel as a column of a test table, which stores its values as QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(BadHost)

class M3uLoadTest : public QObject {
    Q_OBJECT
private:
    // The controller holds plain pointers to the storage and the observables, so it is declared
    // after both and destroyed before them. Keep this order, and reset c before replacing either
    // one.
    std::unique_ptr<TempAppFolder> folder;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ContentObservables> values;
    std::unique_ptr<ContentController> c;
    std::unique_ptr<FakeHttpServer> server;
    // One text per state change since the last restart or clear, in order. load() judges the end
    // of a load by the length of this list, so a second load on the same controller needs it
    // cleared first.
    QStringList states;
    QList<bool> viewsHeldAtPublish; // one per published catalogue: catalogueViewsAreHeld then

    // Starts from an empty folder and a new store, then from a new controller. init() has already
    // done this with long limits; a test that needs other timings, or a clean store between two
    // runs, calls it again. The server and its routes are left alone.
    void make(ContentTimings t)
    {
        c.reset();
        folder = std::make_unique<TempAppFolder>();
        StorageOptions so;
        so.settingsPath = folder->iniPath();
        so.supportDirectory = folder->path();
        storage = std::make_unique<StorageService>(so);
        storage->init();
        restart(t);
    }
    // A new controller over the same store, as at the next start.
    void restart(ContentTimings t)
    {
        // The old controller goes before its observables are replaced below, since it still points
        // to them.
        c.reset();
        states.clear();
        viewsHeldAtPublish.clear();
        values = std::make_unique<ContentObservables>(nullptr);
        ContentController::Options o;
        o.storage = storage.get();
        o.observables = values.get();
        o.timings = t;
        o.stageHook = [](const QString&) {};
        c = std::make_unique<ContentController>(o);
        // The state is read inside the signal, so each entry is the state at that moment. The
        // views are checked here as well because a check after the load could not tell whether
        // they were already held at the publish or were built later.
        connect(c.get(), &ContentController::stateChanged, this, [this] {
            states << stateText(c->state());
            if (const auto* loaded = std::get_if<ContentLoaded>(&c->state()))
                viewsHeldAtPublish << test::catalogueViewsAreHeld(*loaded);
        });
    }
    // Limits long enough that a busy machine does not run into them by chance. A test about one
    // limit starts from these and shortens just that one, so its error can come from nowhere else.
    static ContentTimings longTimings()
    {
        ContentTimings t;
        t.m3uConnectTimeout = TestTimings::kLongLimit;
        t.m3uSendTimeout = TestTimings::kLongLimit;
        t.m3uLoadReceiveTimeout = TestTimings::kLongLimit;
        return t;
    }
    // Short body rules: at least 1000 bytes a second after kShortLimit, at most 1 MiB.
    static ContentTimings bodyRuleTimings()
    {
        ContentTimings t = longTimings();
        // The speed rule is meant for the trickling host, which would never break a limit on
        // silence because a byte keeps arriving. The size limit is meant for the hosts that send
        // or unpack too much.
        t.m3uSlowBodyGrace = TestTimings::kShortLimit;
        t.m3uMinBodyBytesPerSecond = 1000;
        t.m3uBodySizeLimit = kSizeLimit;
        return t;
    }
    // 1 MiB. The tests with bad hosts also allow up to 8 times this in sent bytes, still far below
    // the 64 MiB that the largest announced body would bring.
    static constexpr qint64 kSizeLimit = 1024 * 1024;
    // Loads url and waits for the load to end; answers the last state's text.
    QString load(const QString& url, std::optional<QString> playlistId = std::nullopt)
    {
        // Without a playlist id the load may make an entry of its own; with one it is tied to that
        // entry, which goneEntryIsNotSaved uses.
        c->add(LoadM3uPlaylist { url, QStringLiteral("My List"), playlistId });
        // Both conditions are needed. Right after add() the busy flag may not be set yet, so at
        // least two states, the loading one and the result, must have been seen; and a result may
        // be published while the load still has work to do. A load that never gets there yields
        // "<no end>", which no test expects.
        if (!QTest::qWaitFor(
                [&] { return states.size() >= 2 && !values->contentLoadBusy(); }, TestTimings::kWaitMs))
            return QStringLiteral("<no end>");
        return states.last();
    }

private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around every row of a table, so recorded requests and
        // sent bytes start from zero for each row.
        server = std::make_unique<FakeHttpServer>();
        QVERIFY(server->listen());
        make(longTimings());
    }
    void cleanup()
    {
        // The controller goes first, so no load is still running against the host when that is
        // destroyed.
        c.reset();
        server.reset();
    }

    void loadsSavesAndPublishes()
    {
        server->route("/list.m3u", FakeResponse::text(kList, "audio/x-mpegurl"));
        QCOMPARE(load(server->urlString("/list.m3u")), QStringLiteral("ContentLoaded"));
        // std::get throws on any other state; the comparison above returns from the test before
        // that can happen.
        const ContentLoaded& l = std::get<ContentLoaded>(c->state());
        QCOMPARE(l.allItems->size(), size_t(3));
        QCOMPARE(l.visibleItems->size(), size_t(2)); // the live ones
        QCOMPARE(l.categories->size(), size_t(2));
        QCOMPARE((*l.allItems)[0].name, QStringLiteral("BBC One"));
        // In the file News Two comes after the film. It moves up to index 1 to join BBC One in
        // News, and the film goes to the end.
        QCOMPARE((*l.allItems)[1].name, QStringLiteral("News Two")); // categories contiguous
        QCOMPARE((*l.allItems)[2].type, QStringLiteral("movie"));
        QCOMPARE(l.playlist->name, QStringLiteral("My List"));
        QCOMPARE(l.playlist->type, QStringLiteral("m3u"));
        // Exactly one entry: the catalogue was published once, with its views already held.
        QCOMPARE(viewsHeldAtPublish, QList<bool> { true });
        QVERIFY(test::catalogueViewsAreHeld(l)); // and kept with the catalogue

        // The request as the host saw it.
        const RecordedRequest r = server->requestsTo("/list.m3u").value(0);
        QCOMPARE(r.header("User-Agent"), QByteArray("VLC/3.0.18 LibVLC/3.0.18"));
        QCOMPARE(r.header("Accept"), QByteArray("*/*"));
        QVERIFY(r.header("Accept-Encoding").contains("gzip"));

        // The entry is active and owns the cache files.
        const auto active = storage->activePlaylist();
        QVERIFY(active);
        QCOMPARE(active->url, server->urlString("/list.m3u"));
        QCOMPARE(active->id, l.playlist->id);
        // Polled, because the ownership of the cache files may be recorded after the load has
        // ended.
        QTRY_VERIFY(storage->cacheOwnedBy(active->id));
        QVERIFY(QFile::exists(storage->channelCacheFile("live")));
        QCOMPARE(c->items()->size(), size_t(3));

        // Loading the same source again keeps its id.
        states.clear();
        // The name is left empty on purpose: the stored entry must keep "My List" as well as its
        // id.
        c->add(LoadM3uPlaylist { server->urlString("/list.m3u"), QString() });
        // The busy flag alone could still be false from before this load, so the second request at
        // the host is awaited too.
        QTRY_VERIFY(!values->contentLoadBusy() && server->requestsTo("/list.m3u").size() == 2);
        QTRY_COMPARE(storage->activePlaylist()->id, active->id);
        QCOMPARE(storage->activePlaylist()->name, QStringLiteral("My List"));
    }

    // Each row is one answer of the host and the text the load must end with. The 206 row carries
    // a complete, valid list, so it shows that the status decides before the body does, and that
    // this status has a message of its own instead of an err.http code.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("206") << QByteArray("/p") << 206 << kList
                             << "Server returned HTTP 206. Please check the URL.";
        QTest::newRow("404") << QByteArray("/p") << 404 << QByteArray("nope") << "err.http:404";
        QTest::newRow("500") << QByteArray("/p") << 500 << QByteArray() << "err.http:500";
        QTest::newRow("empty") << QByteArray("/p") << 200 << QByteArray() << "err.emptyResponse";
        QTest::newRow("html") << QByteArray("/p") << 200 << QByteArray("<html><body>Login</body></html>")
                              << "The server did not return a valid M3U playlist.\n\nResponse starts with:\n"
                                 "<html><body>Login</body></html>";
        // An #EXTINF line without a link after it makes no entry, so the header is accepted but
        // nothing is left to show.
        QTest::newRow("no entries") << QByteArray("/p") << 200 << QByteArray("#EXTM3U\n#EXTINF:-1,Lost\n")
                                    << "err.noChannels";
        // The byte E9 is an accented letter in Latin-1. In UTF-8 it opens a three-byte sequence,
        // and the newline after it cannot continue one.
        QTest::newRow("not utf-8") << QByteArray("/p") << 200
                                   << QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://h/1\n") << "err.notM3U";
        QTest::newRow("bom and blanks")
            << QByteArray("/p") << 200 << QByteArray("\xEF\xBB\xBF\r\n \n\t") + kList << "ContentLoaded";
    }
    void outcomes()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server->route(target, FakeResponse::withStatus(status, body));
        QCOMPARE(load(server->urlString(target)), expected);
        // Failures, too, must pass through the loading state before they end.
        QCOMPARE(states.first(), QStringLiteral("ContentLoading"));
        // A failed load must not leave an entry behind: the active one is absent or still the
        // demo.
        if (expected != u"ContentLoaded")
            QVERIFY(!storage->activePlaylist() || storage->activePlaylist()->type == u"demo");
    }

    // Neither the user name nor the password reaches the log, in any form,
    // whole or cut: not from the link, not from the body's excerpts.
    void credentialsNeverReachTheLog_data()
    {
        QTest::addColumn<bool>("userInfo");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray list = playlistWithCredentials();
        // Guards the length sum in playlistWithCredentials(). If the cut no longer fell inside the
        // password, the test would pass without trying a cut password at all.
        QVERIFY(QString::fromLatin1(list.left(300)).endsWith(QLatin1String("/movie/alice/S3c")));
        // The raw strings keep the backslashes, so the body holds the password with an escaped
        // slash, as JSON may write it, and percent-encoded inside an escaped link. Masking just
        // the plain form would miss both.
        const QByteArray answer = R"({"user_info":{"username":"alice","password":"S3cr@t\/Pw","auth":1},)"
                                  R"("url":"http:\/\/streams.example\/live\/alice\/S3cr%40t%2FPw\/1.ts"})";
        QTest::newRow("query link") << false << list << "ContentLoaded";
        QTest::newRow("user-info link") << true << list << "ContentLoaded";
        // Just the beginning of the message is given in these rows, as the rest is a masked
        // excerpt; the test compares with startsWith.
        QTest::newRow("panel answer instead of a list")
            << false << answer << "The server did not return a valid M3U playlist.";
        QTest::newRow("page naming the account")
            << true << QByteArray("<html><body>Account alice (S3cr@t/Pw) has expired</body></html>")
            << "The server did not return a valid M3U playlist.";
    }
    void credentialsNeverReachTheLog()
    {
        QFETCH(bool, userInfo);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Encoding is required for the link to work at all: a bare '/' in the user info would end
        // the host part of the link too early.
        const QByteArray encoded = QUrl::toPercentEncoding(kPassword);
        server->route("/list.m3u", FakeResponse::text(body), FakeHttpServer::Match::AnyQuery);
        QString url = server->urlString("/list.m3u?username=alice&password=" + encoded + "&output=ts");
        if (userInfo)
            url = server->urlString("/list.m3u")
                      .replace(QLatin1String("://"),
                          QLatin1String("://alice:") + QString::fromLatin1(encoded) + u'@');

        // Capturing has to begin before the load, or the line with the link would be missed.
        const LogCapture log;
        QVERIFY(load(url).startsWith(expected));
        const QString text = log.text();
        // This and the next two checks show that the link and the excerpt were logged and
        // something was masked. Without them an empty log would pass the searches below.
        QVERIFY(text.contains(QLatin1String("[LOAD M3U] URL: ")));
        QVERIFY(text.contains(
            QLatin1String(body.startsWith('#') ? "First 300 chars: #EXTM3U" : "Response start: ")));
        QVERIFY(text.contains(QLatin1String("***")));
        QCOMPARE(log.formsFound(kUser), QStringList());
        QCOMPARE(log.formsFound(kPassword), QStringList());
        QVERIFY2(!text.contains(QLatin1String("S3c")), "a cut password"); // every form begins so
        // The error shown holds the same masked excerpt.
        QVERIFY(!states.last().contains(QLatin1String("S3c")));
    }

    void gzipBodyIsDecoded()
    {
        FakeResponse r = FakeResponse::text(kList);
        r.gzip = true;
        server->route("/gz.m3u", r);
        QCOMPARE(load(server->urlString("/gz.m3u")), QStringLiteral("ContentLoaded"));
        QCOMPARE(c->items()->size(), size_t(3));
    }

    void redirects()
    {
        const QByteArray five = server->redirectChain("/five", 5, FakeResponse::text(kList));
        QCOMPARE(load(server->urlString(five)), QStringLiteral("ContentLoaded"));
        // load() would otherwise see the two states of the first load and return its result at
        // once. Five redirects are followed; the sixth ends in a network error, even though a good
        // list waits behind it.
        states.clear();
        const QByteArray six = server->redirectChain("/six", 6, FakeResponse::text(kList));
        QCOMPARE(load(server->urlString(six)), QStringLiteral("err.network"));
    }

    void slowChunkedBodyArrives()
    {
        FakeResponse r = FakeResponse::text(kList);
        r.chunked = true;
        // The 305 bytes arrive as five chunks, four of 64 and one of 49, so lines are split
        // between them.
        r.chunkBytes = 64;
        r.chunkIntervalMs = 10;
        server->route("/slow.m3u", r);
        QCOMPARE(load(server->urlString("/slow.m3u")), QStringLiteral("ContentLoaded"));
    }

    void connectionRefused()
    {
        // Listening first and then closing gives a port that was free a moment ago and has no
        // listener now. The link is taken while the server is still open, as it needs the port.
        FakeHttpServer closed;
        QVERIFY(closed.listen());
        const QString url = closed.urlString("/x.m3u");
        closed.close();
        QCOMPARE(load(url), QStringLiteral("err.connection"));
    }

    void badBodiesEndTheLoad_data()
    {
        QTest::addColumn<BadHost>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trickle") << BadHost::trickle << "err.timeout";
        QTest::newRow("endless") << BadHost::endless << "err.tooLarge";
        QTest::newRow("too large, announced") << BadHost::bigAnnounced << "err.tooLarge";
        QTest::newRow("gzip bomb") << BadHost::gzipBomb << "err.tooLarge";
        QTest::newRow("gzip cut short") << BadHost::gzipCut << "err.notM3U";
        QTest::newRow("not gzip") << BadHost::notGzip << "err.notM3U";
    }
    void badBodiesEndTheLoad()
    {
        QFETCH(BadHost, host);
        QFETCH(QString, expected);
        // Replaces the long limits from init() with the short body rules; with the long ones the
        // trickle would outlast the wait.
        make(bodyRuleTimings());
        server->route("/bad.m3u", badHostResponse(host));
        QCOMPARE(load(server->urlString("/bad.m3u")), expected);
        QVERIFY(!storage->activePlaylist() || storage->activePlaylist()->type == u"demo");
        // Polled, as the host notices the closed connection a little later. A load that reported
        // its error but went on receiving would keep it open.
        QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(), 0, TestTimings::kWaitMs);
        // The load stopped reading at the limit.
        QVERIFY2(
            server->bodyBytesSent() < 8 * kSizeLimit, qPrintable(QString::number(server->bodyBytesSent())));
    }

    // The next start refreshes the saved list first; when that download
    // fails this way, the saved list is shown with its notice.
    void startupRefreshWithABadBodyShowsTheSavedList_data() { badBodiesEndTheLoad_data(); }
    void startupRefreshWithABadBodyShowsTheSavedList()
    {
        QFETCH(BadHost, host);
        QFETCH(QString, expected);
        make(bodyRuleTimings());
        server->route("/list.m3u", FakeResponse::text(kList, "audio/x-mpegurl"));
        QCOMPARE(load(server->urlString("/list.m3u")), QStringLiteral("ContentLoaded"));
        const QString id = storage->activePlaylist()->id;
        // The restart below depends on this: without finished cache files there would be no saved
        // list to fall back on.
        QTRY_VERIFY(storage->cacheOwnedBy(id));

        // The same link now gives the bad answer, so the stored entry itself stays unchanged. The
        // requests are cleared so that the count below covers just the second start.
        server->route("/list.m3u", badHostResponse(host));
        server->clearRequests();
        restart(bodyRuleTimings());
        c->add(LoadStoredPlaylist { false });
        // The live channels come first, the rest is merged in after them.
        auto savedListShown = [&] {
            const ContentLoaded* shown = std::get_if<ContentLoaded>(&c->state());
            return shown && shown->allItems->size() == 3 && !values->startupRefreshRunning()
                && !values->contentLoadBusy();
        };
        QTRY_VERIFY_WITH_TIMEOUT(savedListShown(), TestTimings::kWaitMs);
        // The whole list's live channels are the ones shown first, not a copy.
        const ContentLoaded& merged = std::get<ContentLoaded>(c->state());
        QCOMPARE(merged.visibleItems->size(), size_t(2));
        // Compares the pointers, not the contents: an equal copy of the live list would fail here.
        QCOMPARE(liveItemsOf(merged.allItems).get(), merged.visibleItems.get());
        // The live part and the whole list each came with their views.
        QCOMPARE(viewsHeldAtPublish, QList<bool>({ true, true }));
        QVERIFY(test::catalogueViewsAreHeld(merged));
        QVERIFY(server->requestsTo("/list.m3u").size() >= 2); // the probe and the refresh
        QCOMPARE(std::get<ContentLoaded>(c->state()).playlist->id, id);
        QCOMPARE(values->contentNotice(), QStringLiteral("content.refreshFailedSaved"));
        // The error of the refresh is told by the notice alone: it must neither appear as a state,
        // even for a moment, nor wait as a pending error.
        QVERIFY2(!states.contains(expected), qPrintable(states.join(", ")));
        QVERIFY(!c->pendingError());
        // The saved list and its entry are kept as they were.
        QCOMPARE(storage->activePlaylist()->id, id);
        QVERIFY(storage->cacheOwnedBy(id));
        // The probe and the refresh both stopped early.
        QVERIFY2(
            server->bodyBytesSent() < 8 * kSizeLimit, qPrintable(QString::number(server->bodyBytesSent())));
    }

    void receiveTimeout()
    {
        ContentTimings t = longTimings();
        // The host answers with headers and then falls silent, so connecting and sending succeed
        // and this is the one limit left to run out.
        t.m3uLoadReceiveTimeout = TestTimings::kShortLimit;
        make(t);
        FakeResponse r = FakeResponse::text(kList);
        r.stallAfterHeaders = true;
        server->route("/stall.m3u", r);
        QCOMPARE(load(server->urlString("/stall.m3u")), QStringLiteral("err.timeout"));
    }

    // Qt's network classes can open file, data and qrc links themselves, so refusing them has to
    // be done by the load. The last row shows that a link without a scheme is not completed to
    // http.
    void onlyHttpLinksAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("data") << "data:text/plain,#EXTM3U";
        QTest::newRow("qrc") << "qrc:/x.m3u";
        QTest::newRow("no scheme") << "list.m3u";
    }
    void onlyHttpLinksAreFetched()
    {
        QFETCH(QString, url);
        QCOMPARE(load(url), QStringLiteral("err.playlist"));
    }

    void supersededDuringTheDownload()
    {
        FakeResponse slow = FakeResponse::text(kList);
        slow.delayBeforeHeadersMs = ms(TestTimings::kDelay);
        server->route("/old.m3u", slow);
        server->route("/new.m3u", FakeResponse::text("#EXTM3U\n#EXTINF:-1,Only\nhttp://h/only\n"));
        c->add(LoadM3uPlaylist { server->urlString("/old.m3u"), "Old" });
        // The old request must have reached the host before the newer load starts; otherwise this
        // would test a load stopped before its download.
        QTRY_COMPARE(server->requestsTo("/old.m3u").size(), 1);
        c->add(LoadM3uPlaylist { server->urlString("/new.m3u"), "New" });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        QTRY_VERIFY(!values->contentLoadBusy());
        // Waits past the moment when the old answer is due, so that a late result would still show
        // up in the checks below.
        QTest::qWait(ms(TestTimings::kDelay) + 100);
        // Two loads but two states: the newer load takes over the running loading state, and the
        // old one adds nothing. The single item also tells the new list from the old one with
        // three.
        QCOMPARE(states, (QStringList { "ContentLoading", "ContentLoaded" }));
        QCOMPARE(std::get<ContentLoaded>(c->state()).playlist->name, QStringLiteral("New"));
        QCOMPARE(c->items()->size(), size_t(1));
        QCOMPARE(storage->activePlaylist()->name, QStringLiteral("New"));
    }

    void goneEntryIsNotSaved()
    {
        server->route("/list.m3u", FakeResponse::text(kList));
        QCOMPARE(
            load(server->urlString("/list.m3u"), QStringLiteral("1234")), QStringLiteral("ContentLoaded"));
        // The id 1234 is in no stored entry, as for a playlist removed while it loads. The list is
        // shown all the same, but no entry is made for it and the cache files are not put in its
        // name.
        QCOMPARE(storage->activePlaylist()->type, QStringLiteral("demo"));
        QVERIFY(!storage->cacheOwnedBy(std::get<ContentLoaded>(c->state()).playlist->id));
    }

    void getPhpLinkWithoutPanelIsDownloaded()
    {
        // Only this path is routed, so nothing behind the link answers as a panel and the list has
        // to come from the download itself.
        server->route("/get.php", FakeResponse::text(kList), FakeHttpServer::Match::AnyQuery);
        const QString url = server->urlString("/get.php?username=u1&password=p1&type=m3u_plus&output=ts");
        c->add(LoadM3uPlaylist { url, "Panel", std::nullopt, true, true });
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()));
        QCOMPARE(c->items()->size(), size_t(3));
    }

    void corpusPlaylistsLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("base") << "m3u/iptv-playlist-parser_base.m3u" << 6;
        QTest::newRow("kodi") << "m3u/iptv-playlist-parser_kodi.m3u" << 1;
        QTest::newRow("pipe") << "m3u/iptv-playlist-parser_pipe.m3u" << 2;
        QTest::newRow("vlcopt") << "m3u/iptv-playlist-parser_vlcopt.m3u" << 1;
    }
    void corpusPlaylistsLoad()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        const QString path = corpusPath(file);
        // The sample files are optional; without them the row is skipped and not failed.
        if (path.isEmpty())
            QSKIP("corpus not present");
        server->route("/c.m3u", FakeResponse::file(path, "audio/x-mpegurl"));
        QCOMPARE(load(server->urlString("/c.m3u")), QStringLiteral("ContentLoaded"));
        QCOMPARE(int(c->items()->size()), count);
    }

    // The body is checked and parsed as it arrives: sent whole or a few
    // bytes at a time (each piece read apart), a load ends the same way,
    // with the same items or the same failure, and logs the same lines.
    void bodyInPiecesEndsAsWhole_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("expected");
        // Made to break at awkward places in pieces of 5 bytes: the first piece ends between the
        // CR and the LF, and the first emoji begins on the last byte of the sixth piece. The text
        // also ends without a newline, so the last link must be taken at the end of the body.
        QByteArray mixed
            = "\xEF\xBB\xBF \r\n#EXTM3U\r\n#EXTGRP:Caf\xC3\xA9 \xF0\x9F\x98\x80\r\n"
              "#EXTINF:-1 tvg-id=\"\xD8\xA7\",\xE2\x80\x83Title \xF0\x9F\x93\xBA\r\n"
              "http://h/\xC3\xA9/1.ts\r\n#EXTINF:-1 group-title=\"Films\",Film\r\nhttp://h/movie/2.mkv";
        QTest::newRow("list") << 200 << kList << qint64(-1) << "ContentLoaded";
        QTest::newRow("marks, blanks, CRLF, sequences") << 200 << mixed << qint64(-1) << "ContentLoaded";
        QTest::newRow("HTML page")
            << 200 << QByteArray("<html><body>Log in \xC3\xA9</body></html>") << qint64(-1)
            << "The server did not return a valid M3U playlist.\n\nResponse starts with:\n"
               "<html><body>Log in \u00e9</body></html>";
        // The bad byte comes after two complete lists, so entries have already been parsed when it
        // arrives; the load must still fail as a whole.
        QTest::newRow("bad UTF-8 late") << 200 << kList + kList + "#EXTINF:-1,Caf\xE9\nhttp://h/9\n"
                                        << qint64(-1) << "err.notM3U";
        QTest::newRow("empty") << 200 << QByteArray() << qint64(-1) << "err.emptyResponse";
        QTest::newRow("no entries") << 200 << QByteArray("#EXTM3U\n#EXTINF:-1,Lost\n") << qint64(-1)
                                    << "err.noChannels";
        QTest::newRow("404") << 404 << QByteArray("nope") << qint64(-1) << "err.http:404";
        QTest::newRow("206") << 206 << kList << qint64(-1)
                             << "Server returned HTTP 206. Please check the URL.";
        // The host closes after 152 of the 305 bytes. What arrived is a valid list by itself, but
        // it must not be taken for the whole one. In the other rows -1 leaves the body uncut.
        QTest::newRow("dropped mid-body") << 200 << kList << qint64(kList.size() / 2) << "err.connection";
    }
    void bodyInPiecesEndsAsWhole()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, dropAfter);
        QFETCH(QString, expected);
        struct Outcome {
            QString end;
            QStringList log;
            QStringList items;
        };
        const auto run = [&](bool inPieces) {
            // Both runs begin with an empty store, so the second cannot profit from an entry or
            // cache of the first. The server stays, which keeps the address in the logged lines
            // the same.
            make(longTimings());
            FakeResponse r = FakeResponse::withStatus(status, body);
            r.closeAfterBodyBytes = dropAfter;
            if (inPieces) {
                r.chunkBytes = 5;
                r.chunkIntervalMs = 1;
            }
            server->route("/p.m3u", r);
            // Started after make(), so that lines from the start of the store and controller stay
            // out of the comparison.
            LogCapture log;
            Outcome o;
            o.end = load(server->urlString("/p.m3u"));
            // The time lines are left out because durations differ from run to run.
            for (const QString& line : log.lines())
                if (line.startsWith(u"[LOAD M3U] ") && !line.startsWith(u"[LOAD M3U] Time: "))
                    o.log << line;
            if (const auto* l = std::get_if<ContentLoaded>(&c->state()))
                for (const ContentItem& it : *l->allItems)
                    o.items << it.name + u'|' + it.category + u'|' + it.type + u'|' + it.streamUrl + u'|'
                            + it.logoUrl.value_or(QString());
            // For a failure the type of the active entry is added as the last line, so the check
            // at the end can tell that nothing was saved.
            if (o.end != u"ContentLoaded")
                o.log << (storage->activePlaylist() ? storage->activePlaylist()->type : u"none"_qs);
            return o;
        };
        const Outcome whole = run(false);
        const Outcome pieces = run(true);
        QCOMPARE(whole.end, expected);
        QCOMPARE(pieces.end, expected);
        QCOMPARE(pieces.log, whole.log);
        QCOMPARE(pieces.items, whole.items);
        if (expected == u"ContentLoaded")
            QVERIFY(!pieces.items.isEmpty());
        else
            QCOMPARE(pieces.log.last(), QStringLiteral("demo")); // nothing saved
    }

    // A list of many pieces, over a step of the mapping of its text's room
    // (made from its announced size): the catalogue, its live list and its
    // categories are those of the plain parse of the body, and the saved
    // files hold the catalogue.
    void bigListLoadsAsTheWholeParse()
    {
        make(longTimings());
        const QByteArray body = test::panelPlaylist(25000) + test::attributeHeavyPlaylist(2000, 3);
        // Keeps the test honest if the playlist makers change: a body that became too small would
        // no longer reach the step it is about.
        QVERIFY(body.size() > M3uStreamParser::kMapStep / 2);
        server->route("/big.m3u", FakeResponse::text(body, "audio/x-mpegurl"));
        QCOMPARE(load(server->urlString("/big.m3u")), QStringLiteral("ContentLoaded"));
        const auto* l = std::get_if<ContentLoaded>(&c->state());
        QVERIFY(l);
        // The reference: the same bytes parsed in one go, without network or pieces. The lists are
        // compared in order, so a changed order fails as well.
        const M3uParseResult want = buildM3uParseResult(QByteArrayView(body));
        const auto line = [](const ContentItem& it) {
            // Ids without a tvg-id begin with the time of the parse.
            return it.id.section(u'_', -1) + u'|' + it.name + u'|' + it.category + u'|'
                + it.categoryId.value_or(u"-"_qs) + u'|' + it.type + u'|' + it.streamUrl + u'|'
                + it.logoUrl.value_or(u"-"_qs);
        };
        QStringList got, expected, gotLive, expectedLive;
        for (const ContentItem& it : *l->allItems)
            got << line(it);
        for (const ContentItem& it : *l->visibleItems)
            gotLive << line(it);
        for (const ContentItem& it : want.items) {
            expected << line(it);
            // The live list must be the live items of the whole list in their order there.
            if (it.type == u"live")
                expectedLive << line(it);
        }
        QCOMPARE(got, expected);
        QCOMPARE(gotLive, expectedLive);
        QStringList gotCategories, expectedCategories;
        for (const ContentCategory& k : *l->categories)
            gotCategories << k.id + u'|' + k.name + u'|' + k.type;
        for (const ContentCategory& k : want.categories)
            expectedCategories << k.id + u'|' + k.name + u'|' + k.type;
        QCOMPARE(gotCategories, expectedCategories);
        // Saved before the catalogue was published.
        const ItemVector live = StorageService::decodeChannelCacheFile(storage->channelCacheFile(u"live"_qs));
        const ItemVector rest = StorageService::decodeChannelCacheFile(storage->channelCacheFile(u"rest"_qs));
        // The two files must share the items out without loss or repetition. Comparing the last
        // live item as well shows that the file was written to its end.
        QCOMPARE(live.size() + rest.size(), want.items.size());
        QCOMPARE(qsizetype(live.size()), expectedLive.size());
        QCOMPARE(line(live.back()), expectedLive.last());
    }

    // A newer load, or the controller closed, while the body of a load is
    // still coming in pieces: that load saves and publishes nothing.
    void stoppedMidBody_data()
    {
        QTest::addColumn<bool>("newerLoad");
        QTest::newRow("newer load") << true;
        QTest::newRow("closed") << false;
    }
    void stoppedMidBody()
    {
        QFETCH(bool, newerLoad);
        QByteArray big = "#EXTM3U\n";
        // About 20 KB in all. At 64 bytes a tick that takes over 300 ticks, while the wait below
        // for more than 1000 bytes is over after 16 pieces, so the load is stopped with most of
        // its body still to come.
        for (int i = 0; i < 400; ++i)
            big += "#EXTINF:-1 group-title=\"G\",Old " + QByteArray::number(i) + "\nhttp://h/old/"
                + QByteArray::number(i) + "\n";
        FakeResponse slow = FakeResponse::text(big);
        slow.chunkBytes = 64;
        slow.chunkIntervalMs = ms(TestTimings::kTick);
        server->route("/old.m3u", slow);
        server->route("/new.m3u", FakeResponse::text("#EXTM3U\n#EXTINF:-1,Only\nhttp://h/only\n"));
        c->add(LoadM3uPlaylist { server->urlString("/old.m3u"), "Old" });
        // Some pieces are in (and parsed) before the load is stopped.
        QTRY_VERIFY(server->bodyBytesSent() > 1000);
        if (newerLoad) {
            c->add(LoadM3uPlaylist { server->urlString("/new.m3u"), "New" });
            QTRY_VERIFY(std::holds_alternative<ContentLoaded>(c->state()) && !values->contentLoadBusy());
            QCOMPARE(std::get<ContentLoaded>(c->state()).playlist->name, QStringLiteral("New"));
        } else {
            // Destroys the controller with the download running. From here on c is null, so this
            // case is judged by the store and the server alone.
            c.reset();
        }
        QTRY_COMPARE(server->openConnections(), 0);
        // Leaves time for anything still under way to save or publish before the absence of both
        // is checked.
        QTest::qWait(ms(TestTimings::kDelay));
        if (newerLoad) {
            QCOMPARE(states, (QStringList { "ContentLoading", "ContentLoaded" }));
            QCOMPARE(c->items()->size(), size_t(1));
            QCOMPARE(storage->activePlaylist()->name, QStringLiteral("New"));
        } else {
            QVERIFY(!storage->activePlaylist() || storage->activePlaylist()->type == u"demo");
        }
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// meta-object code has to be included after it.
QTEST_MAIN(M3uLoadTest)
#include "tst_m3u_load.moc"
