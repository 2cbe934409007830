/*
 * Checks stored playlist entries, the account details a panel sends, and the rules by which two
 * playlists count as the same source. Text goes in through the JSON readers, and the resulting
 * records are compared field by field or written out again and compared as text. The account
 * checks run from panel JSON to record to stored JSON and back, then on to the values derived from
 * a record at a given time. Fixed times are passed in wherever a result depends on the clock, so
 * the outcome does not change with the day of the run. The source checks build entries by hand and
 * compare them in pairs and in lists.
 */
#include "core/models/json_text.h"
#include "core/models/playlist_entry.h"
#include "core/models/playlist_identity.h"
#include "core/models/xtream_account.h"
#include "support/corpus.h"

#include <QtTest>

using namespace vexo;

namespace {
// The id doubles as the name. Leaving out user or pass gives an entry without that value, which is
// not the same as an entry with an empty one.
PlaylistEntry entry(const QString& id, const QString& url, const QString& type = QStringLiteral("m3u"),
    std::optional<QString> user = std::nullopt, std::optional<QString> pass = std::nullopt)
{
    // The creation time is the same for every entry built here, so it can never be what makes two
    // of them differ in a comparison.
    return PlaylistEntry(id, id, url, type, user, pass, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
}

// The parse result is dereferenced unchecked, so the text must be valid JSON. Use parseJson
// directly where a refusal is expected.
OrderedJson json(const char* text)
{
    return *parseJson(std::string_view(text));
}
} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills the table, then the slot without that
// ending runs once per row. Renaming one of a pair without the other breaks the link, and QFETCH
// then finds no data.
class TestPlaylistModels : public QObject {
    Q_OBJECT
private slots:
    void playlistEntryJsonForm();
    void playlistEntryReader_data();
    void playlistEntryReader();
    void accountFromPanelExpiry_data();
    void accountFromPanelExpiry();
    void accountFromPanelTrial_data();
    void accountFromPanelTrial();
    void accountStoredForm();
    void accountFromRealPanelAnswer();
    void accountDerivedValues();
    void normalizeSourceUrl_data();
    void normalizeSourceUrl();
    void parseGetPhpLink_data();
    void parseGetPhpLink();
    void identityKeys();
    void xtreamAgainstGetPhp();
    void shadowsToDrop();
    void findFunctions();
};

void TestPlaylistModels::playlistEntryJsonForm()
{
    const PlaylistEntry e(QStringLiteral("p1"), QStringLiteral("Mine"),
        QStringLiteral("http://x/get.php?a=1"), QStringLiteral("xtream"), QStringLiteral("u"), std::nullopt,
        QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7, 25)));
    // The whole text is compared, so key order, the null for a missing password and the
    // three-digit milliseconds (25 becomes .025) are all fixed here. The url field is written
    // under the key source_url.
    QCOMPARE(e.toJsonText(),
        QStringLiteral("{\"id\":\"p1\",\"name\":\"Mine\",\"source_url\":\"http://x/"
                       "get.php?a=1\",\"type\":\"xtream\",\"username\":\"u\",\"password\":null,\"created_"
                       "at\":\"2026-03-09T14:05:07.025\"}"));
    const auto back = playlistEntryFromJsonText(e.toJsonText());
    QVERIFY(back);
    QCOMPARE(back->createdAt, e.createdAt);
    QCOMPARE(back->username, e.username);
    // The null must come back as no password at all, not as an empty one.
    QVERIFY(!back->password);
}

// Rows that expect a refusal leave the remaining columns empty, because the test returns before it
// reads them.
void TestPlaylistModels::playlistEntryReader_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("type");
    // An entry without an id gets the current time in milliseconds as its id. This must be the
    // same moment that playlistEntryReader passes in, so change both together. It is computed
    // because the number for local noon depends on the time zone of the run.
    const QString nowId = QString::number(QDateTime(QDate(2026, 5, 1), QTime(12, 0)).toMSecsSinceEpoch());
    // With no source_url present, the address is taken from url.
    QTest::newRow("url fallback") << "{\"id\":\"a\",\"url\":\"http://u\"}" << true << "a"
                                  << "Untitled"
                                  << "http://u"
                                  << "m3u";
    QTest::newRow("no url") << "{\"id\":\"a\"}" << true << "a"
                            << "Untitled"
                            << ""
                            << "m3u";
    QTest::newRow("defaults") << "{}" << true << nowId << "Untitled"
                              << ""
                              << "m3u";
    QTest::newRow("six fraction digits")
        << "{\"id\":\"a\",\"created_at\":\"2025-01-02T03:04:05.123456\"}" << true << "a"
        << "Untitled"
        << ""
        << "m3u";
    // A created_at that is present but unreadable refuses the whole entry, whereas a missing one,
    // as in the row of defaults, is filled in.
    QTest::newRow("bad created_at") << "{\"id\":\"a\",\"created_at\":\"yesterday\"}" << false << ""
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("created_at with an offset")
        << "{\"id\":\"a\",\"created_at\":\"2025-01-02T03:04:05.000+02:00\"}" << true << "a"
        << "Untitled"
        << ""
        << "m3u";
    // Past the year 9999 in every zone: there is no stored text for that
    // time, so it would be written back as one that does not read.
    QTest::newRow("created_at past the year 9999 in local time")
        << "{\"id\":\"a\",\"created_at\":\"9999-12-31T23:30:00.000-14:00\"}" << false << ""
        << ""
        << ""
        << "";
    // A value of the wrong type is refused, not turned into text; the same holds for the password
    // in the next row.
    QTest::newRow("number id") << "{\"id\":5}" << false << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("number password") << "{\"id\":\"a\",\"password\":1234}" << false << ""
                                     << ""
                                     << ""
                                     << "";
    QTest::newRow("not json") << "{\"id\":" << false << ""
                              << ""
                              << ""
                              << "";
}

void TestPlaylistModels::playlistEntryReader()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    const auto e = playlistEntryFromJsonText(json, QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
    QCOMPARE(bool(e), ok);
    // A refused text gives an empty optional, which must not be dereferenced below.
    if (!ok)
        return;
    QTEST(e->id, "id");
    QTEST(e->name, "name");
    QTEST(e->url, "url");
    QTEST(e->type, "type");
    // This also covers the rows without created_at, which must still end up with a real time.
    QVERIFY(e->createdAt.isValid());
    // What reads writes back to a text that reads.
    QVERIFY(playlistEntryFromJsonText(e->toJsonText()));
}

void TestPlaylistModels::accountFromPanelExpiry_data()
{
    QTest::addColumn<QString>("userInfo");
    // Zero can stand for "none" because a panel value of zero itself means no expiry.
    QTest::addColumn<qint64>("expirySeconds"); // 0 = none
    QTest::newRow("zero") << "{\"exp_date\":\"0\"}" << qint64(0);
    QTest::newRow("null text") << "{\"exp_date\":\"null\"}" << qint64(0);
    QTest::newRow("null") << "{\"exp_date\":null}" << qint64(0);
    // Case and surrounding spaces do not matter for this word.
    QTest::newRow("unlimited") << "{\"exp_date\":\" Unlimited \"}" << qint64(0);
    QTest::newRow("negative") << "{\"exp_date\":\"-5\"}" << qint64(0);
    QTest::newRow("empty") << "{\"exp_date\":\"\"}" << qint64(0);
    QTest::newRow("garbage") << "{\"exp_date\":\"soon\"}" << qint64(0);
    QTest::newRow("missing") << "{}" << qint64(0);
    QTest::newRow("text seconds") << "{\"exp_date\":\"1767225600\"}" << qint64(1767225600);
    QTest::newRow("number seconds") << "{\"exp_date\":1767225600}" << qint64(1767225600);
    // Beyond any date: none (it read as expired, dated 0000-00-00).
    QTest::newRow("beyond any date") << "{\"exp_date\":9999999999999999}" << qint64(0);
    // This is the largest 64-bit integer, so it reads as a number, but turning it from seconds
    // into milliseconds multiplies it by 1000 and no longer fits.
    QTest::newRow("beyond any date, text") << "{\"exp_date\":\"9223372036854775807\"}" << qint64(0);
    // In milliseconds this still fits 64 bits, but it lies about 2.31 billion days ahead, more
    // than the 2,147,483,647 an int holds. It therefore tests that daysLeft stays positive when
    // the true count does not fit its type.
    QTest::newRow("millions of years ahead")
        << "{\"exp_date\":\"200000000000000\"}" << qint64(200000000000000);
}

void TestPlaylistModels::accountFromPanelExpiry()
{
    QFETCH(QString, userInfo);
    QFETCH(qint64, expirySeconds);
    const auto info = xtreamAccountFromPanel(*parseJson(userInfo));
    // Exactly one day before the expiry used in the two plain seconds rows, so those are not yet
    // expired and count as expiring soon.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600 - 86400);
    if (expirySeconds == 0) {
        QVERIFY(!info.expiresAt);
        QVERIFY(!isAccountExpired(info, now));
    } else {
        QVERIFY(info.expiresAt);
        QCOMPARE(info.expiresAt->toSecsSinceEpoch(), expirySeconds);
        // Far ahead is far ahead: not expired, and not "expiring soon" by a
        // day count that wrapped around.
        QVERIFY(!isAccountExpired(info, now));
        QVERIFY(*daysLeft(info, now) >= 1);
        // The comparison with 8 is enough only because the count was just shown to be at least 1;
        // a negative count is not "soon", as accountDerivedValues checks.
        QCOMPARE(isExpiringSoon(info, now), *daysLeft(info, now) < 8);
    }
}

void TestPlaylistModels::accountFromPanelTrial_data()
{
    QTest::addColumn<QString>("userInfo");
    QTest::addColumn<bool>("trial");
    QTest::newRow("text 1") << "{\"is_trial\":\"1\"}" << true;
    QTest::newRow("number 1") << "{\"is_trial\":1}" << true;
    QTest::newRow("TRUE") << "{\"is_trial\":\"TRUE\"}" << true;
    QTest::newRow("bool") << "{\"is_trial\":true}" << true;
    QTest::newRow("text 0") << "{\"is_trial\":\"0\"}" << false;
    // Text that merely sounds affirmative is not a trial: of the texts in these rows, only 1 and
    // TRUE count.
    QTest::newRow("yes") << "{\"is_trial\":\"yes\"}" << false;
    QTest::newRow("missing") << "{}" << false;
}

void TestPlaylistModels::accountFromPanelTrial()
{
    QFETCH(QString, userInfo);
    QTEST(xtreamAccountFromPanel(*parseJson(userInfo)).isTrial, "trial");
}

void TestPlaylistModels::accountStoredForm()
{
    const auto info = xtreamAccountFromPanel(
        json("{\"username\":\"u1\",\"status\":\"Active\",\"exp_date\":\"1767225600\",\"is_trial\":\"0\","
             "\"active_cons\":1,\"max_connections\":\"2\"}"));
    // The panel sent this limit as text and the active count as a number; both must end up as
    // integers.
    QCOMPARE(info.maxConnections, std::optional<qint64>(2));
    QCOMPARE(info.activeConnections, std::optional<qint64>(1));
    const std::string stored = dumpJson(xtreamAccountToJson(info));
    // The panel gives the expiry in seconds and the stored form keeps milliseconds, so 1767225600
    // becomes 1767225600000. The two readers are therefore not interchangeable: each expects its
    // own unit.
    QCOMPARE(stored,
        std::string("{\"status\":\"Active\",\"exp\":1767225600000,\"max\":2,\"active\":1,\"trial\":false,"
                    "\"username\":\"u1\"}"));
    const auto back = xtreamAccountFromStoredJson(*parseJson(stored));
    QVERIFY(back);
    QCOMPARE(back->expiresAt->toMSecsSinceEpoch(), qint64(1767225600000));
    QCOMPARE(back->username, std::optional<QString>(QStringLiteral("u1")));

    // An account with nothing set still writes every key. A missing status is empty text, while
    // the other missing values are null.
    XtreamAccountInfo none;
    QCOMPARE(dumpJson(xtreamAccountToJson(none)),
        std::string(
            "{\"status\":\"\",\"exp\":null,\"max\":null,\"active\":null,\"trial\":false,\"username\":null}"));
    // A wrong type for exp or status refuses the stored account, but a wrong type for trial only
    // reads as false. The last line dereferences the result, so it relies on that account being
    // accepted.
    QVERIFY(!xtreamAccountFromStoredJson(json("{\"exp\":\"soon\"}")));
    QVERIFY(!xtreamAccountFromStoredJson(json("{\"status\":3}")));
    QVERIFY(!xtreamAccountFromStoredJson(json("{\"trial\":\"yes\"}"))->isTrial);
}

void TestPlaylistModels::accountFromRealPanelAnswer()
{
    const QByteArray bytes = vexo::test::readCorpus(QStringLiteral("xtream/xtream-api_raw_profile.json"));
    // An empty result is taken to mean that the sample is absent, so an empty sample file also
    // skips the test instead of failing it.
    if (bytes.isEmpty())
        QSKIP("corpus not present");
    const auto parsed = parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
    QVERIFY(parsed);
    const XtreamAccountInfo info = xtreamAccountFromPanel(*parsed);
    QCOMPARE(info.status, QStringLiteral("Active"));
    QCOMPARE(info.expiresAt->toSecsSinceEpoch(), qint64(1767542400));
    QCOMPARE(info.maxConnections, std::optional<qint64>(5)); // sent as text
    QCOMPARE(info.activeConnections, std::optional<qint64>(0)); // sent as a number
    QVERIFY(!info.isTrial);
    QCOMPARE(info.username, std::optional<QString>(QStringLiteral("testuser")));
    // Local noon on 1 January is more than two days before the expiry in any time zone, so this
    // check does not depend on where it runs.
    const QDateTime before(QDate(2026, 1, 1), QTime(12, 0));
    QVERIFY(usable(info, before));
    // One second past the expiry the account is no longer usable, although its status is still
    // Active.
    QVERIFY(!usable(info, QDateTime::fromSecsSinceEpoch(1767542401)));
}

void TestPlaylistModels::accountDerivedValues()
{
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0));
    XtreamAccountInfo info;
    // The status is matched without regard to case or outer spaces, but it is stored untouched:
    // the debug text below still shows the spaces around ACTIVE.
    info.status = QStringLiteral(" ACTIVE ");
    QVERIFY(usable(info, now));
    // Without an expiry there is no day count at all; a zero would mean "expires today".
    QVERIFY(!daysLeft(info, now));
    QVERIFY(!isExpiringSoon(info, now));
    QCOMPARE(toDebugText(info, now),
        QStringLiteral("XtreamAccountInfo(status= ACTIVE  expires=null usable=true)"));

    info.expiresAt = QDateTime(QDate(2026, 6, 10), QTime(23, 0)); // later today
    QCOMPARE(daysLeft(info, now), std::optional<int>(0));
    QVERIFY(isExpiringSoon(info, now));
    // Only 12 hours and 1 minute ago, yet the count is -1, because calendar dates are subtracted
    // and not hours. Negative counts are expired, not expiring soon.
    info.expiresAt = QDateTime(QDate(2026, 6, 9), QTime(23, 59)); // yesterday
    QCOMPARE(daysLeft(info, now), std::optional<int>(-1));
    QVERIFY(!isExpiringSoon(info, now));
    QVERIFY(isAccountExpired(info, now));
    QVERIFY(!usable(info, now));
    // This is 6 days, 12 hours and 1 minute ahead, which is 7 by calendar dates and the last count
    // that is still "soon".
    info.expiresAt = QDateTime(QDate(2026, 6, 17), QTime(0, 1));
    QCOMPARE(daysLeft(info, now), std::optional<int>(7));
    QVERIFY(isExpiringSoon(info, now));
    // By dates this is 8 days and no longer soon. Counting whole elapsed days would give 7 and
    // wrongly keep the warning.
    info.expiresAt = QDateTime(QDate(2026, 6, 18), QTime(0, 1));
    QVERIFY(!isExpiringSoon(info, now));
    // A year below 1000 is padded to four digits.
    info.expiresAt = QDateTime(QDate(987, 3, 9), QTime(12, 0));
    QCOMPARE(expiryDateText(info), std::optional<QString>(QStringLiteral("0987-03-09")));
    info.status = QStringLiteral("Banned");
    // With the expiry cleared, only the status can make the account unusable.
    info.expiresAt.reset();
    QVERIFY(!usable(info, now));
}

void TestPlaylistModels::normalizeSourceUrl_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Scheme and host are lower-cased, the default port and trailing slashes go, and the case of
    // the path stays, since paths may be case-sensitive.
    QTest::newRow("https default port, case, slashes") << "  HTTPS://Host.COM:443/Path///"
                                                       << "https://host.com/Path";
    // The last slash belongs to the query value, so it is not stripped.
    QTest::newRow("http port kept with query slash") << "http://h:8080/p?a=1/"
                                                     << "http://h:8080/p?a=1/";
    QTest::newRow("http default port") << "http://H:80"
                                       << "http://h";
    // Port 80 is the default for http only; dropping it here would make the address mean port 443.
    QTest::newRow("https with :80 kept") << "https://h:80/x/"
                                         << "https://h:80/x";
    QTest::newRow("slash") << "/"
                           << "/";
    // Stripping slashes stops at the last character, so a text made only of slashes never becomes
    // empty.
    QTest::newRow("double slash") << "//"
                                  << "/";
    QTest::newRow("user info lower-cased") << "http://User:PW@Host/Path/"
                                           << "http://user:pw@host/Path";
    // The fragment mark ends the lower-cased part even when there is no path, so Frag keeps its
    // capital.
    QTest::newRow("fragment head end") << "http://H#Frag/"
                                       << "http://h#Frag";
    // Without a scheme nothing is recognised as a host, so the case stays and only the trailing
    // slash is removed.
    QTest::newRow("no scheme") << "Host/Path/"
                               << "Host/Path";
}

void TestPlaylistModels::normalizeSourceUrl()
{
    QFETCH(QString, in);
    // The qualifier is needed: inside the class, the slot of the same name hides the free
    // function.
    QTEST(vexo::normalizeSourceUrl(in), "out");
}

void TestPlaylistModels::parseGetPhpLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("server"); // "" = none
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::newRow("http :80") << "http://h:80/get.php?username=u&password=p"
                              << "http://h"
                              << "u"
                              << "p";
    QTest::newRow("http :8080") << "http://h:8080/get.php?username=u&password=p&type=m3u"
                                << "http://h:8080"
                                << "u"
                                << "p";
    QTest::newRow("https :80") << "https://h:80/get.php?username=u&password=p"
                               << "https://h:80"
                               << "u"
                               << "p";
    QTest::newRow("https default") << "https://H/get.php?username=u&password=p"
                                   << "https://h"
                                   << "u"
                                   << "p";
    QTest::newRow("upper case path") << " http://h/GET.PHP?username=u&password=p "
                                     << "http://h"
                                     << "u"
                                     << "p";
    // Percent escapes are decoded, but a plus sign stays a plus and is not read as a space, which
    // would corrupt such a password.
    QTest::newRow("decoded values") << "http://h/get.php?username=a%40b&password=p+q"
                                    << "http://h"
                                    << "a@b"
                                    << "p+q";
    // A link must carry both values: a missing or an empty password yields no credentials at all,
    // not a partial result.
    QTest::newRow("no password") << "http://h/get.php?username=u"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("empty password") << "http://h/get.php?username=u&password="
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("not get.php") << "http://h/list.m3u?username=u&password=p"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("no host") << "file:///get.php?username=u&password=p"
                             << ""
                             << ""
                             << "";
}

void TestPlaylistModels::parseGetPhpLink()
{
    QFETCH(QString, url);
    QFETCH(QString, server);
    const auto c = vexo::parseGetPhpLink(url);
    // An empty server column marks a link that must be refused, so the user and password columns
    // are not looked at.
    if (server.isEmpty()) {
        QVERIFY(!c);
        return;
    }
    QVERIFY(c);
    QCOMPARE(c->server, server);
    QTEST(c->username, "user");
    QTEST(c->password, "pass");
}

void TestPlaylistModels::identityKeys()
{
    QCOMPARE(playlistIdentityKey(entry("a", "https://Host.example/list/")),
        playlistIdentityKey(entry("b", "https://host.example:443/list")));
    // The key of an Xtream entry holds type, normalized address and user but not the password, so
    // a changed password leaves the playlist's identity as it was.
    QCOMPARE(playlistIdentityKey(
                 entry("x", "http://Panel:8080/", "xtream", QStringLiteral("u"), QStringLiteral("p"))),
        QStringLiteral("xtream|http://panel:8080|u"));
    // Without a user the key ends after the address, with no trailing separator.
    QCOMPARE(playlistIdentityKey(entry("x", "http://Panel:8080/", "xtream")),
        QStringLiteral("xtream|http://panel:8080"));
    QVERIFY(!isNetworkSource(entry("d", "demo://vexo", "demo")));
    QVERIFY(!isNetworkSource(entry("l", "x", "m3u_local")));
    QVERIFY(!isNetworkSource(entry("l", "x", "direct")));
    // An unknown type counts as a network source; the types that do not are the ones named above.
    QVERIFY(isNetworkSource(entry("o", "x", "other")));
    QVERIFY(!hasXtreamCredentials(entry("x", "http://panel", "xtream", QStringLiteral("u"))));
    // The type here is m3u: the credentials are found in the link itself.
    QVERIFY(hasXtreamCredentials(entry("g", "http://panel/get.php?username=u&password=p")));

    // The two entries differ only in the password. That makes the playlist changed, yet it is
    // still the same source shown, as the last check confirms.
    const PlaylistEntry a
        = entry("same", "http://panel", "xtream", QStringLiteral("u"), QStringLiteral("p1"));
    const PlaylistEntry b
        = entry("same", "http://panel", "xtream", QStringLiteral("u"), QStringLiteral("p2"));
    QVERIFY(isPlaylistChanged(&a, &b));
    QVERIFY(!isPlaylistChanged(&a, &a));
    QVERIFY(isPlaylistChanged(&a, nullptr));
    QVERIFY(!isPlaylistChanged(nullptr, nullptr));
    QVERIFY(!isSameSourceShown(nullptr, a, std::nullopt));
    // The addresses differ, so the match comes from the id passed last, which equals that of the
    // first entry.
    QVERIFY(isSameSourceShown(&a, entry("other", "http://elsewhere"), QStringLiteral("same")));
    QVERIFY(isSameSourceShown(&a, b, std::nullopt));
}

void TestPlaylistModels::xtreamAgainstGetPhp()
{
    const PlaylistEntry x
        = entry("x", "http://panel:8080/", "xtream", QStringLiteral("a"), QStringLiteral("p1"));
    // The password differs from the one in x on purpose: server and user alone decide that both
    // reach the same account.
    const PlaylistEntry g = entry("g", "http://panel:8080/get.php?username=a&password=other&type=m3u_plus");
    QVERIFY(isSameSource(x, g));
    QVERIFY(isSameSource(g, x));
    // The keys differ even though the sources match, so comparing keys cannot replace isSameSource
    // for this pair.
    QVERIFY(playlistIdentityKey(x) != playlistIdentityKey(g));
    const PlaylistEntry otherUser = entry("g2", "http://panel:8080/get.php?username=b&password=p1");
    QVERIFY(!isSameSource(x, otherUser));
}

void TestPlaylistModels::shadowsToDrop()
{
    const PlaylistEntry x
        = entry("x", "http://panel:8080", "xtream", QStringLiteral("a"), QStringLiteral("p"));
    const PlaylistEntry g = entry("g", "http://panel:8080/get.php?username=a&password=p");
    const PlaylistEntry other
        = entry("o", "http://other", "xtream", QStringLiteral("a"), QStringLiteral("p"));
    // Only x goes, because g reaches the same panel as the same user. The third entry has that
    // user too, but on another server, so it stays.
    auto dropped = xtreamShadowsToDrop({ x, g, other }, {});
    QCOMPARE(dropped.size(), size_t(1));
    QCOMPARE(dropped[0].id, QStringLiteral("x"));
    // The get.php link may come from the portal.
    QCOMPARE(xtreamShadowsToDrop({ x }, { g }).size(), size_t(1));
    // The portal lists the panel as Xtream too: not a shadow.
    const PlaylistEntry remoteX
        = entry("rx", "http://panel:8080/", "xtream", QStringLiteral("a"), QStringLiteral("q"));
    // The match with the portal's entry holds despite its trailing slash and other password, and
    // it keeps x even though g is in the list.
    QVERIFY(xtreamShadowsToDrop({ x, g }, { remoteX }).empty());
}

void TestPlaylistModels::findFunctions()
{
    const PlaylistEntry demo = entry("__vexo_demo__", "demo://vexo", "demo");
    const PlaylistEntry m = entry("m", "https://Host.example/list/");
    const PlaylistEntry g = entry("g", "http://panel/get.php?username=a&password=p");
    const PlaylistList stored { demo, m, g };
    QCOMPARE(
        findStoredBySource(stored, entry("new", "https://host.example:443/list"))->id, QStringLiteral("m"));
    // The stored list holds an entry with this very address, but demo entries are not network
    // sources and are never matched by source.
    QVERIFY(!findStoredBySource(stored, entry("d2", "demo://vexo", "demo")));
    // The server is normalized before comparing and the password is ignored, so PANEL/ with a
    // wrong password still finds g. Another user on the same server, checked next, does not.
    QCOMPARE(
        findGetPhpEntryFor(stored,
            XtreamCredentials { QStringLiteral("http://PANEL/"), QStringLiteral("a"), QStringLiteral("zzz") })
            ->id,
        QStringLiteral("g"));
    QVERIFY(!findGetPhpEntryFor(stored,
        XtreamCredentials { QStringLiteral("http://panel"), QStringLiteral("b"), QStringLiteral("p") }));
    const PlaylistEntry x = entry("x", "http://panel", "xtream", QStringLiteral("a"), QStringLiteral("p"));
    QCOMPARE(findGetPhpSource(x, stored)->id, QStringLiteral("g"));
    QVERIFY(hasStoredPlaylist(stored, QStringLiteral("m")));
    QVERIFY(!hasStoredPlaylist(stored, QStringLiteral("zz")));
}

// This main creates a core application without any GUI, so no display is needed. The .moc include
// has to follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlaylistModels)
#include "tst_playlist_models.moc"
