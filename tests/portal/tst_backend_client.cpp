// BackendClient against the fake backend on 127.0.0.2: registration, the
// portal list read into the store (answer shapes, locked placeholders,
// Xtream shadows, entries without ids), the reveal, the portal links, the
// refused plain-http address, and what never reaches the log.
#include "core/storage/demo_playlist.h"
#include "portal/backend_address.h"
#include "portal/portal_fixture.h"
#include "support/log_capture.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// JSON written with single quotes (moc reads raw strings badly).
QByteArray j(const char* text)
{
    // The replace turns every single quote, so a text passed in here cannot hold an apostrophe of
    // its own: {'id': 1} becomes {"id": 1}, but a name such as O'Neil would break the JSON.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// Each slot that talks to a backend makes its own PortalFixture, so it starts with a fresh folder,
// store and fake server and does not depend on the order of the slots. The client's calls are
// coroutines; QCoro::waitFor runs an event loop until the task is done, which lets the slots read
// as straight-line code.
class BackendClientTest : public QObject {
    Q_OBJECT

    static PortalSyncResult sync(BackendClient& c) { return QCoro::waitFor(c.syncRemotePlaylists()); }

    // Builds an entry with no username or password, for seeding the store with playlists that the
    // portal did not send.
    static PlaylistEntry m3u(const QString& id, const QString& name, const QString& url)
    {
        return PlaylistEntry(id, name, url, QStringLiteral("m3u"));
    }

private slots:
    void registersTheDeviceIdentity()
    {
        PortalFixture f;
        // The store and the client do not exist until start() has run, so every use of f.client or
        // f.storage has to come after this check.
        QVERIFY(f.start());
        QVERIFY(QCoro::waitFor(f.client->registerDevice()));
        QCOMPARE(f.backend.registerCount(), 1);
        QCOMPARE(f.backend.registeredId, f.backend.deviceId);
        QCOMPARE(f.backend.registeredKey, f.backend.deviceKey);
        // value(0) gives a default-made request when none was recorded, so a missing request shows
        // as a failed comparison and not as an out-of-range access.
        const RecordedRequest r = f.backend.http().requestsTo("/api/devices/register").value(0);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));

        // Server errors and an unknown path must both come back as plain false; the caller gets no
        // further detail from registerDevice().
        f.backend.registerKnob.status = 500;
        QVERIFY(!QCoro::waitFor(f.client->registerDevice()));
        f.backend.registerKnob.status = 404;
        QVERIFY(!QCoro::waitFor(f.client->registerDevice()));
        // With the server closed there is no HTTP status at all, so this covers a failed
        // connection, unlike the two status cases before it.
        f.backend.http().close();
        QVERIFY(!QCoro::waitFor(f.client->registerDevice()));
    }

    // The device id travels percent-encoded in the path ("%3A"), the key in
    // X-Device-Key; a wrong key is a 401, so a failure.
    void listRequestCarriesTheIdentity()
    {
        PortalFixture f;
        QVERIFY(f.start());
        f.backend.setPlaylists(j("[{'id': 1, 'name': 'P', 'url': 'http://h/list.m3u'}]"));
        QVERIFY(sync(*f.client).success);
        // The list request is the latest one recorded, so last() finds it whatever was sent before
        // it.
        const RecordedRequest r = f.backend.http().requests().last();
        QCOMPARE(r.target, QByteArray("/api/devices/0a%3A1b%3A2c%3A3d%3A4e%3A5f/playlists"));
        QCOMPARE(r.header("X-Device-Key"), QByteArray("123456"));

        // start() has already copied the old key into the client's settings, so changing only the
        // backend's copy makes the two disagree from here on.
        f.backend.deviceKey = QStringLiteral("999999");
        // Taken after the successful sync, so the comparison below shows that the refused read
        // leaves the synced list in place.
        const QStringList before = f.storedIds();
        QCOMPARE(sync(*f.client), PortalSyncResult::failure());
        QCOMPARE(f.storedIds(), before);
    }

    // Status and body are what the backend answers; success and count are what the sync must
    // report. Rows that fail have a count of 0.
    void answerShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("count");
        // An empty portal list empties the store down to the demo; a
        // failure leaves it as it was.
        QTest::newRow("empty list") << 200 << QByteArray("[]") << true << 0;
        QTest::newRow("object, empty list") << 200 << QByteArray(j("{'playlists': []}")) << true << 0;
        // A "playlists" member that is present but null counts as an empty list, while the next
        // row, where the member is absent, is a failure. An error object must not be taken for an
        // empty portal, since that would clear the store.
        QTest::newRow("object, null list") << 200 << QByteArray(j("{'playlists': null}")) << true << 0;
        QTest::newRow("object without playlists")
            << 200 << QByteArray(j("{'error': 'maintenance'}")) << false << 0;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << false << 0;
        QTest::newRow("string") << 200 << QByteArray(j("'x'")) << false << 0;
        QTest::newRow("number") << 200 << QByteArray("42") << false << 0;
        QTest::newRow("playlists not a list") << 200 << QByteArray(j("{'playlists': 'x'}")) << false << 0;
        QTest::newRow("not json") << 200 << QByteArray("<html>down</html>") << false << 0;
        // The number, string, null and inner list are passed over and only the object with id 5
        // counts, so the count is 1. The spaces around its url must be gone once it is stored.
        QTest::newRow("non-objects skipped")
            << 200 << QByteArray(j("[1, 'x', null, [], {'id': 5, 'url': ' http://h/a.m3u '}]")) << true << 1;
        // The body here and in the 500 row is a valid list, so only the status can make the sync
        // fail.
        QTest::newRow("401") << 401 << QByteArray(j("[{'id': 5, 'url': 'http://h/a.m3u'}]")) << false << 0;
        QTest::newRow("500") << 500 << QByteArray(j("[{'id': 5, 'url': 'http://h/a.m3u'}]")) << false << 0;
    }
    void answerShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(int, count);
        PortalFixture f;
        QVERIFY(f.start());
        // This local entry tells the three outcomes apart: after a failure it is still there,
        // after an empty list the demo has taken its place, and after a list with one entry only
        // id 5 is left.
        f.storage->addPlaylist(
            m3u(QStringLiteral("10"), QStringLiteral("Mine"), QStringLiteral("http://mine/l.m3u")));
        FakeResponse answer = FakeResponse::json(body);
        // FakeResponse::json sets up the body first; the row's status then replaces the one it
        // came with.
        answer.status = status;
        f.backend.listAnswer = answer;

        const PortalSyncResult r = sync(*f.client);
        QCOMPARE(r.success, success);
        QCOMPARE(r.count, count);
        if (!success) {
            // Compares the whole result, so a failed sync may not carry a changed flag or an
            // active id that differs from failure().
            QCOMPARE(r, PortalSyncResult::failure());
            QCOMPARE(f.storedIds(), QStringList { QStringLiteral("10") });
        } else if (count == 0) {
            QCOMPARE(f.storedIds(), QStringList { QString::fromLatin1(kDemoPlaylistId) });
            QVERIFY(r.changed);
        } else {
            QCOMPARE(f.storedIds(), QStringList { QStringLiteral("5") });
            // Checks the trimmed address: the row's url has a space at each end.
            QCOMPARE(f.storage->activePlaylist()->url, QStringLiteral("http://h/a.m3u"));
            QCOMPARE(r.activeId, QStringLiteral("5"));
        }
    }

    // Members through their text forms, with their defaults.
    void readsEntryMembers()
    {
        PortalFixture f;
        QVERIFY(f.start());
        // The first id is above 2^53 (9007199254740992), where a double can hold only even
        // integers. Reading it through a double would change its last digit, so the exact text
        // checked below shows that integer ids keep full precision.
        f.backend.setPlaylists(
            j("["
              "            {'id': 12345678901234567, 'url': 'http://h/a.m3u'},"
              "            {'id': 'x7', 'name': 'Panel', 'url': 'http://p:8080', 'type': 'XTREAM',"
              "             'username': 'u', 'password': 1234},"
              "            {'id': 3, 'name': 'Other', 'url': 'http://h/b.m3u', 'type': 'demo'}]"));
        const PortalSyncResult r = sync(*f.client);
        QCOMPARE(r.count, 3);
        // The checks by index rely on the store keeping the order of the portal's list.
        const std::vector<PlaylistEntry> stored = f.storage->playlists();
        QCOMPARE(stored.size(), std::size_t(3));
        QCOMPARE(stored[0].id, QStringLiteral("12345678901234567"));
        // The first entry has neither name nor type, so this and the next check show the defaults.
        QCOMPARE(stored[0].name, QStringLiteral("Remote Playlist"));
        QCOMPARE(stored[0].type, QStringLiteral("m3u"));
        // The portal sent the type in capitals; it is matched without regard to case and stored in
        // lower case.
        QCOMPARE(stored[1].type, QStringLiteral("xtream"));
        QCOMPARE(stored[1].username, QStringLiteral("u"));
        // The password came as a JSON number and is stored as its text.
        QCOMPARE(stored[1].password, QStringLiteral("1234"));
        // A portal cannot make a demo entry (the merge keeps those).
        QCOMPARE(stored[2].type, QStringLiteral("m3u"));
    }

    // Locked entries: a placeholder only for an integer id, never counted,
    // and the stored entry of the same name is kept.
    void lockedEntries()
    {
        PortalFixture f;
        QVERIFY(f.start());
        // "Kids" shares its name with a locked portal entry and must survive the sync. "Old",
        // added next, matches nothing in the portal's list and must be dropped.
        f.storage->addPlaylist(
            m3u(QStringLiteral("40"), QStringLiteral("Kids"), QStringLiteral("http://k/kids.m3u")));
        f.storage->addPlaylist(
            m3u(QStringLiteral("41"), QStringLiteral("Old"), QStringLiteral("http://o/old.m3u")));
        // An entry with an empty or absent url is locked. 'abc' is no integer, so it gives no
        // placeholder but still protects the stored "Kids"; 7 and 8 become placeholders, 8 with
        // the default name; only 1 has an address, so the count is 1.
        f.backend.setPlaylists(j("["
                                 "            {'id': 'abc', 'name': 'Kids', 'url': ''},"
                                 "            {'id': 7, 'name': 'Sport'},"
                                 "            {'id': 8},"
                                 "            {'id': 1, 'name': 'News', 'url': 'http://n/news.m3u'}]"));
        // The spy has to be connected before the sync, as it records only signals emitted from now
        // on. Two placeholders must arrive with one signal, not one each.
        QSignalSpy changed(f.client.get(), &BackendClient::lockedPlaylistsChanged);
        const PortalSyncResult r = sync(*f.client);
        QVERIFY(r.success);
        QCOMPARE(r.count, 1);
        QCOMPARE(changed.count(), 1);
        const std::vector<LockedPlaylist> expected { { 7, QStringLiteral("Sport") },
            { 8, QStringLiteral("Playlist") } };
        QCOMPARE(f.client->lockedPlaylists(), expected);
        // The kept entry comes first and the portal's new one after it; 41 is gone.
        QCOMPARE(f.storedIds(), (QStringList { QStringLiteral("40"), QStringLiteral("1") }));

        // Removing 7 leaves 8. The shorter list then serves as the starting point for the failed
        // read below, which must neither clear it nor bring 7 back.
        f.client->removeLockedPlaylist(7);
        QCOMPARE(f.client->lockedPlaylists().size(), std::size_t(1));
        // A failed read keeps the placeholders.
        f.backend.listKnob.status = 500;
        QVERIFY(!sync(*f.client).success);
        QCOMPARE(f.client->lockedPlaylists().size(), std::size_t(1));
    }

    // The active local Xtream copy of a get.php link that the portal now
    // lists is dropped, and the link becomes active.
    void dropsTheActiveXtreamShadow()
    {
        PortalFixture f;
        QVERIFY(f.start());
        // Host, port, username and password are the same as those inside the link the portal sends
        // below, which is what makes this entry a copy of that link.
        f.storage->addPlaylist(
            PlaylistEntry(QStringLiteral("x1"), QStringLiteral("Copy"), QStringLiteral("http://h:81"),
                QStringLiteral("xtream"), QStringLiteral("Uq7user"), QStringLiteral("Zq9pass")));
        // Made before the sync so that the lines written while the copy is dropped are captured.
        LogCapture log;
        f.backend.setPlaylists(
            j("[{'id': 2, 'name': 'Link', 'url': "
              "'http://h:81/get.php?username=Uq7user&password=Zq9pass&type=m3u'},"
              "                                   {'id': 3, 'name': 'More', 'url': 'http://m/more.m3u'}]"));
        const PortalSyncResult r = sync(*f.client);
        QVERIFY(r.success);
        QVERIFY(r.changed);
        // The active id moves from the dropped entry to the link that stands for the same source,
        // not to whatever else is in the list.
        QCOMPARE(r.activeId, QStringLiteral("2"));
        QCOMPARE(f.storage->activePlaylist()->id, QStringLiteral("2"));
        QVERIFY(!f.storedIds().contains(QStringLiteral("x1")));
        QVERIFY(
            log.text().contains(QStringLiteral("[SYNC] Dropping xtream shadow of a get.php link: \"Copy\"")));
        QVERIFY(log.text().contains(QStringLiteral("(2)")));
        // The credentials are in the local entry and in the link's query, so the log line about
        // the drop could give them away from either. An empty result means that no form of the
        // value was found.
        QCOMPARE(log.formsFound(QStringLiteral("Uq7user")), QStringList());
        QCOMPARE(log.formsFound(QStringLiteral("Zq9pass")), QStringList());
    }

    // An entry without "id" keeps one id across syncs, so an unchanged
    // portal list is no change.
    void entriesWithoutIdAreStable()
    {
        PortalFixture f;
        QVERIFY(f.start());
        // This sync uses the object form of the answer and the last one below the bare list, so
        // the two forms are both read for an entry without an id.
        f.backend.setPlaylists(j("{'playlists': [{'name': 'A', 'url': 'http://a/a.m3u'}]}"));
        const PortalSyncResult first = sync(*f.client);
        QVERIFY(first.changed);
        QVERIFY(first.activeId->startsWith(QStringLiteral("portal-")));
        // The store's clock reads nowMs, so this moves it on by a minute. An id made from the time
        // would differ at the next sync and show up as a change.
        f.nowMs += 60000;
        const PortalSyncResult second = sync(*f.client);
        QVERIFY(second.success);
        QVERIFY(!second.changed);
        QCOMPARE(second.activeId, first.activeId);
        // A changed password is a change.
        f.backend.setPlaylists(j("[{'name': 'A', 'url': 'http://a/a.m3u', 'password': 'new'}]"));
        // Only the password differs from the earlier answer; name and url are the same. The entry
        // must still count as changed, or the new password would go unnoticed.
        QVERIFY(sync(*f.client).changed);
    }

    // Two portal entries under one id get ids of their own, the same at
    // every sync: the active one stays active and an unchanged list is no
    // change (the active playlist flipped at every sync).
    void repeatedIdsAreToldApart()
    {
        PortalFixture f;
        QVERIFY(f.start());
        f.backend.setPlaylists(j("[{'id': 5, 'name': 'A', 'url': 'http://a/a.m3u'},"
                                 " {'id': 5, 'name': 'B', 'url': 'http://b/b.m3u'}]"));
        // The first result and the stored ids are the reference that the later rounds are held
        // against.
        const PortalSyncResult first = sync(*f.client);
        QVERIFY(first.success);
        const QStringList ids = f.storedIds();
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] != ids[1]);
        // One of the two entries keeps the id the portal gave it; the other gets a different one.
        QVERIFY(ids.contains(QStringLiteral("5")));
        // Each round moves the clock on and is compared with the first sync, not with the round
        // before, so an id that drifts or an active entry that alternates is caught.
        for (int round = 0; round < 2; ++round) {
            f.nowMs += 60000;
            const PortalSyncResult again = sync(*f.client);
            QVERIFY(again.success);
            QVERIFY(!again.changed);
            QCOMPARE(again.activeId, first.activeId);
            // Compares the order too, so the two entries may not swap places or ids.
            QCOMPARE(f.storedIds(), ids);
        }
    }

    // The list request carries the device key: a redirect to another origin
    // is not followed, and the stored list stays as it is.
    void redirectToAnotherOriginIsRefused()
    {
        PortalFixture f;
        QVERIFY(f.start());
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        // The other server would answer with a valid list. If the redirect were followed, the sync
        // would succeed and store id 9, so the checks below could not pass by accident.
        elsewhere.route("/x", FakeResponse::json(j("[{'id': 9, 'name': 'X', 'url': 'http://x/x.m3u'}]")));
        const QStringList before = f.storedIds();
        f.backend.listAnswer = FakeResponse::redirect(elsewhere.urlString("/x").toUtf8());
        QCOMPARE(sync(*f.client), PortalSyncResult::failure());
        // No request at all may arrive there, since even a refused one would already have carried
        // the key in its header.
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(f.storedIds(), before);
    }

    // A server that accepts the request and then stalls must end in an ordinary failure once the
    // receive limit is reached.
    void timesOut()
    {
        BackendTimings t = PortalFixture::shortTimings();
        // Only the receive limit is cut; the connect limit stays long, so the short one is what
        // should end this wait.
        t.receiveTimeout = TestTimings::kShortLimit;
        PortalFixture f;
        QVERIFY(f.start(std::nullopt, t));
        f.backend.listKnob.stall = true;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(sync(*f.client), PortalSyncResult::failure());
        // Finishing before the long limit shows that the timings handed to start() reached the
        // request.
        QVERIFY(clock.elapsed() < TestTimings::kLongLimit.count());
    }

    // Checks addresses built from the base, so the fixture's client gets a made-up host and no
    // request is sent.
    void links()
    {
        PortalFixture f;
        QVERIFY(f.start(QStringLiteral("https://backend.example//")));
        // Both trailing slashes of the base are dropped before "/portal" is added, so the path has
        // a single slash there.
        QCOMPARE(f.client->portalBaseUrl(), QStringLiteral("https://backend.example/portal"));
        // The id and key sit after the "#". A browser does not send that part to the server, so
        // they stay out of the request for the page. The colons of the id are percent-encoded here
        // as well.
        QCOMPARE(f.client->portalUrl(),
            QStringLiteral("https://backend.example/portal#id=0a%3A1b%3A2c%3A3d%3A4e%3A5f&key=123456"));
        QVERIFY(f.client->isBackendRemote());
        QVERIFY(!f.client->baseUrlProblem());
    }

    void baseAddressRules_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.vexo.tv" << true << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << false << true;
        // The host is compared without regard to case.
        QTest::newRow("http localhost") << "http://LOCALHOST" << false << true;
        QTest::newRow("http 127.0.0.2") << "http://127.0.0.2:9" << true << true;
        QTest::newRow("http ::1") << "http://[::1]:9" << true << true;
        QTest::newRow("http remote") << "http://api.vexo.tv" << true << false;
        // An address in a private network gets no exception: plain http to it is refused like any
        // other remote host.
        QTest::newRow("http private") << "http://192.168.1.5" << true << false;
        QTest::newRow("ftp") << "ftp://api.vexo.tv" << true << false;
        // The scheme alone is not enough; an https address without a host is refused.
        QTest::newRow("no host") << "https://" << true << false;
    }
    void baseAddressRules()
    {
        QFETCH(QString, base);
        QFETCH(bool, remote);
        QFETCH(bool, allowed);
        QCOMPARE(isRemoteBackendUrl(base), remote);
        // backendBaseUrlProblem() returns a value when the address is refused, so an empty result
        // means allowed.
        QCOMPARE(!backendBaseUrlProblem(base).has_value(), allowed);
    }

    // A plain-http remote address sends nothing: the key would travel in
    // the clear.
    void refusedAddressSendsNothing()
    {
        PortalFixture f;
        // Capturing starts before start(), so that lines written while the client is being made
        // are caught as well.
        LogCapture log;
        // start() does not judge the address and still returns true; the refusal shows in
        // baseUrlProblem() and in the result of each call.
        QVERIFY(f.start(QStringLiteral("http://user:pw@backend.example")));
        QVERIFY(f.client->baseUrlProblem());
        QVERIFY(!QCoro::waitFor(f.client->registerDevice()));
        QCOMPARE(sync(*f.client), PortalSyncResult::failure());
        // The PIN is not blank, so "dev.syncFailed" comes from the refused address; a blank one
        // would give "dev.pinWrong".
        QCOMPARE(QCoro::waitFor(f.client->revealPlaylist(7, QStringLiteral("1234"), QStringLiteral("K"))),
            std::optional<QString>(QStringLiteral("dev.syncFailed")));
        QVERIFY(log.text().contains(QStringLiteral("[SYNC] Backend refused")));
        // The refusal is logged, but the password written into the address must not be part of
        // that line.
        QCOMPARE(log.formsFound(QStringLiteral("pw")), QStringList());
    }

    void environmentReplacesTheBuildAddress()
    {
        // The variable wins over the built-in address, and the spaces around its value are
        // trimmed.
        qputenv(kBackendUrlVariable, " https://dev.example ");
        QCOMPARE(configuredBackendBaseUrl(), QStringLiteral("https://dev.example"));
        // The environment belongs to the whole process, so the variable is removed before the
        // built-in address can be checked.
        qunsetenv(kBackendUrlVariable);
        QCOMPARE(configuredBackendBaseUrl(), builtInBackendBaseUrl());
    }

    // The device key, the list's passwords and the PIN never reach the log.
    void secretsStayOutOfTheLog()
    {
        PortalFixture f;
        // Has to be set before start(), which copies the key into the client's settings. Set
        // later, the client would send the old key and be refused.
        f.backend.deviceKey = QStringLiteral("864209");
        LogCapture log;
        QVERIFY(f.start());
        f.backend.setPlaylists(
            j("[{'id': 1, 'name': 'P', 'url': 'http://h:81', 'type': 'xtream',"
              "                                    'username': 'alice', 'password': 'Pa55-word'}]"));
        // Registration, list and reveal are each run with success, so the key, the list's
        // password, the PIN and the revealed password have all passed through the client before
        // the log is searched.
        QVERIFY(QCoro::waitFor(f.client->registerDevice()));
        QVERIFY(sync(*f.client).success);
        f.backend.reveal[QStringLiteral("8642")]
            = FakeResponse::json(j("{'url': 'http://h:81', 'username': 'bob', 'password': 'S3cret-pw'}"));
        QCOMPARE(QCoro::waitFor(f.client->revealPlaylist(9, QStringLiteral("8642"), QStringLiteral("K"))),
            std::nullopt);
        // An empty log would pass the search below without proving anything.
        QVERIFY(!log.lines().isEmpty());
        for (const QString& secret : { QStringLiteral("864209"), QStringLiteral("Pa55-word"),
                 QStringLiteral("S3cret-pw"), QStringLiteral("8642") })
            QCOMPARE(log.formsFound(secret), QStringList());
    }

    // "result" is the message key that revealPlaylist() must return, empty when the playlist was
    // stored. Type and url are filled in only for those rows, as the test returns before using
    // them in the others.
    void reveal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("result"); // empty: stored
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        const QString ok;
        const QString wrong = QStringLiteral("dev.pinWrong");
        const QString failed = QStringLiteral("dev.syncFailed");
        QTest::newRow("m3u") << 200 << QByteArray(j("{'url': 'http://h/list.m3u'}")) << false << ok << "m3u"
                             << "http://h/list.m3u";
        // The answer has no username member, so the type comes from the link itself. The path and
        // query are cut off, leaving scheme, host and port.
        QTest::newRow("player_api") << 200
                                    << QByteArray(
                                           j("{'url': 'http://h:81/player_api.php?username=u&password=p'}"))
                                    << false << ok << "xtream"
                                    << "http://h:81";
        // A username beside the url is enough to make the entry Xtream even though the address
        // looks like a plain list; that address is stored unchanged.
        QTest::newRow("username makes xtream")
            << 200 << QByteArray(j("{'url': 'http://h/list.m3u', 'username': 'u', 'password': 'p'}")) << false
            << ok << "xtream"
            << "http://h/list.m3u";
        // With a username given, a get.php link is stored as an Xtream entry and cut down to its
        // base, unlike the address in the row before.
        QTest::newRow("xtream get.php link")
            << 200 << QByteArray(j("{'url': 'http://h:81/get.php?username=u&password=p', 'username': 'u'}"))
            << false << ok << "xtream"
            << "http://h:81";
        QTest::newRow("429") << 429 << QByteArray() << false << QStringLiteral("dev.tooManyTries") << ""
                             << "";
        QTest::newRow("401") << 401 << QByteArray() << false << wrong << ""
                             << "";
        QTest::newRow("403") << 403 << QByteArray() << false << wrong << ""
                             << "";
        QTest::newRow("404") << 404 << QByteArray() << false << wrong << ""
                             << "";
        // A 200 answer without a usable address is reported like a wrong PIN, not as a failed
        // sync; the next two rows hold to the same rule.
        QTest::newRow("empty object") << 200 << QByteArray("{}") << false << wrong << ""
                                      << "";
        QTest::newRow("empty url") << 200 << QByteArray(j("{'url': ''}")) << false << wrong << ""
                                   << "";
        QTest::newRow("list") << 200 << QByteArray(j("[{'url': 'http://h/x.m3u'}]")) << false << wrong << ""
                              << "";
        QTest::newRow("500") << 500 << QByteArray() << false << failed << ""
                             << "";
        // If this body were read, the result would be "dev.pinWrong" as in the "empty object" row,
        // so "dev.syncFailed" can only come from the stall.
        QTest::newRow("time-out") << 200 << QByteArray("{}") << true << failed << ""
                                  << "";
    }
    void reveal()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(QString, result);
        QFETCH(QString, type);
        QFETCH(QString, url);
        BackendTimings t = PortalFixture::shortTimings();
        // The short limit holds for every row but matters for the stalled one, which would
        // otherwise wait for the long limit.
        t.receiveTimeout = TestTimings::kShortLimit;
        PortalFixture f;
        QVERIFY(f.start(std::nullopt, t));
        FakeResponse answer = FakeResponse::json(body);
        answer.status = status;
        answer.stallAfterHeaders = stall;
        // The answer is filed under the PIN without spaces, while the call below passes it with a
        // space on each side. It is found only if the client trims the PIN before sending it.
        f.backend.reveal[QStringLiteral("2468")] = answer;

        const QStringList before = f.storedIds();
        QCOMPARE(
            QCoro::waitFor(f.client->revealPlaylist(77, QStringLiteral(" 2468 "), QStringLiteral("Kids")))
                .value_or(QString()),
            result);
        // One call sends one request, also in the rows that fail, so a wrong PIN is not tried
        // again and does not use up further tries.
        QCOMPARE(f.backend.revealCount(), 1);
        QCOMPARE(f.backend.lastRevealPin, QStringLiteral("2468"));
        QVERIFY(f.backend.lastRevealAskedPassword);
        QCOMPARE(f.backend.lastRevealPath,
            QByteArray("/api/devices/0a%3A1b%3A2c%3A3d%3A4e%3A5f/playlists/77/reveal"));
        // Whatever the reason for a failure, the store must be as it was.
        if (!result.isEmpty()) {
            QCOMPARE(f.storedIds(), before);
            return;
        }
        const PlaylistEntry active = *f.storage->activePlaylist();
        // The revealed playlist is active at once, under the locked entry's number as text and the
        // name passed in by the caller, as the answer itself holds no name.
        QCOMPARE(active.id, QStringLiteral("77"));
        QCOMPARE(active.name, QStringLiteral("Kids"));
        QCOMPARE(active.type, type);
        QCOMPARE(active.url, url);
        QCOMPARE(f.storedIds(), QStringList { QStringLiteral("77") });
    }

    // A PIN of spaces only is empty after trimming. It is answered as a wrong PIN without a
    // request, so it costs none of the tries the backend counts.
    void revealOfBlanksSendsNothing()
    {
        PortalFixture f;
        QVERIFY(f.start());
        QCOMPARE(QCoro::waitFor(f.client->revealPlaylist(7, QStringLiteral("   "), QStringLiteral("K"))),
            std::optional<QString>(QStringLiteral("dev.pinWrong")));
        QCOMPARE(f.backend.revealCount(), 0);
    }

    // A revealed address already stored under another id replaces it.
    void revealReplacesTheSameSource()
    {
        PortalFixture f;
        QVERIFY(f.start());
        f.storage->addPlaylist(
            m3u(QStringLiteral("old"), QStringLiteral("Mine"), QStringLiteral("http://h/list.m3u")));
        f.storage->addPlaylist(
            m3u(QStringLiteral("keep"), QStringLiteral("Keep"), QStringLiteral("http://k/k.m3u")));
        // The host is in capitals here and in lower case in the stored entry, so the two match
        // only if the case of the host is ignored.
        f.backend.reveal[QStringLiteral("1111")] = FakeResponse::json(j("{'url': 'http://H/list.m3u'}"));
        QCOMPARE(QCoro::waitFor(f.client->revealPlaylist(5, QStringLiteral("1111"), QStringLiteral("Kids"))),
            std::nullopt);
        // "old" is gone, the unrelated "keep" stays, and the revealed entry is added at the end
        // under its own id.
        QCOMPARE(f.storedIds(), (QStringList { QStringLiteral("keep"), QStringLiteral("5") }));
    }
};

// Runs the slots under a QCoreApplication, which gives the event loop that the network calls and
// timers need without a display. The moc file has to be included after it because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(BackendClientTest)
#include "tst_backend_client.moc"
