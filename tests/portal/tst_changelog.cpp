// The changelog: the document read in its order with its text rules, the
// release of a version, the older releases shown with it, the fetch that
// keeps the last good releases, and the top bar's two badges.
#include "core/models/json_text.h"
#include "portal/changelog.h"
#include "portal/update_counts.h"
#include "support/fake_http_server.h"
#include "support/test_timings.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;

namespace {

// Dereferences the parse result unchecked, so the text must be valid JSON. The broken body is
// tested through the fetch instead.
OrderedJson doc(const char* text)
{
    return *parseJson(std::string_view(text));
}

// Keeps the given order and gives each version one English change, so each release has notes to
// show. Tests rely on the order when they compare with releases[1] or list[0].
std::vector<ChangelogRelease> releasesOf(const QStringList& versions)
{
    std::vector<ChangelogRelease> out;
    for (const QString& v : versions)
        out.push_back({ v, QString(),
            { { QStringLiteral("new"), { { QStringLiteral("en"), QStringLiteral("x") } } } } });
    return out;
}

// Reads through the pointers, so the releases they point into must still be alive. Plain strings
// make a failed comparison readable.
QStringList versionsOf(const std::vector<const ChangelogRelease*>& releases)
{
    QStringList out;
    for (const ChangelogRelease* r : releases)
        out.append(r->version);
    return out;
}

// The installed version stays at 2.3.1, so the argument alone decides whether there is an update:
// 2.4.0 is one, 2.3.1 is not.
UpdateInfo offered(const QString& latest)
{
    UpdateInfo info;
    info.latestVersion = latest;
    info.installedVersion = QStringLiteral("2.3.1");
    return info;
}

} // namespace

class ChangelogTest : public QObject {
    Q_OBJECT

private slots:
    void parsing()
    {
        // Of the five changes in the first release two survive. "Fixed" and the language codes are
        // lower-cased and the text is trimmed, while the null and blank texts drop out. "added"
        // comes back as "changed", and its plain string counts as English. The changes left
        // without text and the bare 7 are skipped.
        const std::vector<ChangelogRelease> releases = parseChangelog(doc(R"({"versions":[
            {"version":" 2.0 ","date":" 2025-03-01 ","changes":[
                {"type":"Fixed","text":{"EN":"  Hi  ","De":"Hallo","fr":null,"es":"   "}},
                {"type":"added","text":"Plain"},
                {"text":{"en":""}},
                {"type":"new","text":"   "},
                7]},
            {"date":"no version"},
            {"version":2.5,"changes":"none"},
            {"version":"1.0","changes":[{"text":""}]},
            "x"]})"));
        // Five entries give three releases: the one without a version and the bare string are
        // dropped. The numeric 2.5 is read as the text "2.5", and its "changes", being no array,
        // leaves it without changes.
        QCOMPARE(releases.size(), size_t(3));
        const ChangelogRelease& first = releases[0];
        QCOMPARE(first.version, QStringLiteral("2.0"));
        QCOMPARE(first.date, QStringLiteral("2025-03-01"));
        QCOMPARE(first.changes.size(), size_t(2));
        QCOMPARE(first.changes[0].kind, QStringLiteral("fixed"));
        QCOMPARE(first.changes[0].texts,
            (QList<std::pair<QString, QString>> { { "en", "Hi" }, { "de", "Hallo" } }));
        QCOMPARE(first.changes[1].kind, QStringLiteral("changed"));
        QCOMPARE(first.changes[1].texts, (QList<std::pair<QString, QString>> { { "en", "Plain" } }));
        QCOMPARE(releases[1].version, QStringLiteral("2.5"));
        QVERIFY(releases[1].changes.empty());
        QCOMPARE(releases[2].version, QStringLiteral("1.0")); // kept without changes
        QVERIFY(releases[2].changes.empty());

        // JSON of the wrong shape gives an empty list, not a failure: here an object where the
        // array belongs, then an array at the top level.
        QVERIFY(parseChangelog(doc(R"({"versions":{}})")).empty());
        QVERIFY(parseChangelog(doc("[]")).empty());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("its own") << "fr"
                                 << "Bonjour";
        QTest::newRow("English next") << "it"
                                      << "Hello";
        QTest::newRow("upper-case code") << "FR"
                                         << "Bonjour";
    }

    void texts()
    {
        QFETCH(QString, language);
        const ChangelogChange change { QStringLiteral("new"),
            { { "ar", "مرحبا" }, { "en", "Hello" }, { "fr", "Bonjour" } } };
        // The fallback goes from the asked language to English, then Arabic, then the first text
        // listed. Arabic stands first in this change, so the Italian row shows that English wins
        // over both Arabic and list order.
        QTEST(changeText(change, language), "expected");
        const ChangelogChange noEnglish { QStringLiteral("new"), { { "de", "Hallo" }, { "fr", "Salut" } } };
        QCOMPARE(changeText(noEnglish, QStringLiteral("en")), QStringLiteral("Hallo"));
        // German is listed first, yet Arabic is chosen, so Arabic ranks above list order once
        // English is absent.
        const ChangelogChange arabic { QStringLiteral("new"), { { "de", "Hallo" }, { "ar", "مرحبا" } } };
        QCOMPARE(changeText(arabic, QStringLiteral("en")), QStringLiteral("مرحبا"));
        QCOMPARE(changeText(ChangelogChange {}, QStringLiteral("en")), QString());
    }

    void releaseOfAVersion()
    {
        const auto releases = releasesOf({ "2.0.0", "2.0", "1.2.0" });
        // The exact spelling wins: "2.0.0" stands earlier and means the same version, but "2.0"
        // finds the second entry. Without an exact match, "1.2" still finds "1.2.0". The result
        // points into the list itself, hence the comparison of addresses.
        QCOMPARE(releaseFor(releases, QStringLiteral("2.0")), &releases[1]);
        QCOMPARE(releaseFor(releases, QStringLiteral("1.2")), &releases[2]);
        QCOMPARE(releaseFor(releases, QStringLiteral("3.0")), nullptr);
        QCOMPARE(releaseFor(releases, QString()), nullptr);

        const auto list = releasesOf({ "2.3.1", "2.3.0", "2.2.5", "2.2.0" });
        // The chosen release is not repeated among the older ones, and 2.2.0 is left out although
        // it is older too.
        QCOMPARE(versionsOf(olderReleases(list, list[0])), (QStringList { "2.3.0", "2.2.5" }));
    }

    // A good document replaces the releases; an error status, a broken
    // body or an empty list keeps them.
    void fetchKeepsTheLastGoodReleases()
    {
        FakeHttpServer backend;
        QVERIFY(backend.listen());
        // The base address ends in a slash and the route starts with one, so joining them must not
        // double it.
        Changelog changelog({ backend.baseUrl().toString() + QStringLiteral("/") });
        backend.route("/dl/changelog.json",
            FakeResponse::json(R"({"versions":[{"version":"2.3.1","changes":[{"text":"A"}]}]})"));
        // Runs the event loop until the coroutine is done, so the releases can be read on the next
        // line.
        QCoro::waitFor(changelog.fetchChangelog());
        QCOMPARE(changelog.releases().size(), size_t(1));
        // Far larger than any changelog (valid JSON after its blanks), sent
        // as a small gzip body.
        FakeResponse huge = FakeResponse::json(QByteArray(8 * 1024 * 1024, ' ')
            + R"({"versions":[{"version":"9.9","changes":[{"text":"B"}]},)"
              R"({"version":"2.3.1","changes":[{"text":"A"}]}]})");
        // The 8 MiB of blanks shrink to very little under gzip, so a limit on the bytes received
        // would not catch this body. It lists two releases, 9.9 and 2.3.1, so a size still at 1
        // afterwards shows that it was refused.
        huge.gzip = true;
        // The same Changelog goes through the whole loop, so each bad answer must leave alone what
        // the good fetch stored.
        for (const FakeResponse& r :
            { FakeResponse::json(R"({"versions":[]})"), FakeResponse::withStatus(404),
                FakeResponse::withStatus(500), FakeResponse::json("{\"versions\":"), huge }) {
            backend.route("/dl/changelog.json", r);
            QCoro::waitFor(changelog.fetchChangelog());
            QCOMPARE(changelog.releases().size(), size_t(1));
            QVERIFY(changelog.releaseFor(QStringLiteral("2.3.1")));
        }
    }

    void counts_data()
    {
        QTest::addColumn<QString>("latest"); // "" = no check result
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("noticeSeen"); // "-" = absent
        QTest::addColumn<QString>("changelogSeen");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("messages");
        // 2.4.0 is newer than the installed 2.3.1 and its notice is unseen: one notification. The
        // notes of 2.3.1 are unread: one message.
        QTest::newRow("new version, nothing seen") << "2.4.0"
                                                   << "2.3.1"
                                                   << "-"
                                                   << "-" << 1 << 1;
        QTest::newRow("after both panels") << "2.4.0"
                                           << "2.3.1"
                                           << "2.4.0"
                                           << "2.3.1" << 0 << 0;
        // The notice was seen for 2.4.0, which does not cover 2.5.0, so the notification returns.
        // The notes of 2.3.1 stay read.
        QTest::newRow("a later version again") << "2.5.0"
                                               << "2.3.1"
                                               << "2.4.0"
                                               << "2.3.1" << 1 << 0;
        // Offered and installed are equal, so there is no notification. The notes were last read
        // at 2.3.0, so those of 2.3.1 count as one message.
        QTest::newRow("notes of the installed version unread") << "2.3.1"
                                                               << "2.3.1"
                                                               << "-"
                                                               << "2.3.0" << 0 << 1;
        QTest::newRow("no version yet, no check") << ""
                                                  << ""
                                                  << "-"
                                                  << "-" << 0 << 0;
        // 2.9 is not in the list of releases, so there is nothing to read and no message, though
        // nothing was marked as seen.
        QTest::newRow("a version without notes") << ""
                                                 << "2.9"
                                                 << "-"
                                                 << "-" << 0 << 0;
    }

    void counts()
    {
        QFETCH(QString, latest);
        QFETCH(QString, appVersion);
        QFETCH(QString, noticeSeen);
        QFETCH(QString, changelogSeen);
        std::optional<UpdateInfo> info;
        if (!latest.isEmpty())
            info = offered(latest);
        // Turns "-" into an absent value, which keeps "never stored" apart from a stored empty
        // string.
        auto seen = [](const QString& v) { return v == u"-" ? std::optional<QString>() : v; };
        const auto releases = releasesOf({ "2.3.1", "2.3.0" });
        const TopBarCounts counts
            = computeTopBarCounts(info, appVersion, seen(noticeSeen), seen(changelogSeen), releases);
        QTEST(counts.notifications, "notifications");
        QTEST(counts.messages, "messages");
        QCOMPARE((TopBarCounts { 1, 0 }).text(), QStringLiteral("TopBarCounts(notifications=1, messages=0)"));
    }

    // Opening the panels marks the offered version and the messages'
    // version, only when there is one to mark.
    void markedAsSeen()
    {
        const auto releases = releasesOf({ "2.3.1" });
        QCOMPARE(noticeToMarkSeen(offered(QStringLiteral("2.4.0"))),
            std::optional<QString>(QStringLiteral("2.4.0")));
        // The offered version equals the installed one, so there is no notice to mark.
        QCOMPARE(noticeToMarkSeen(offered(QStringLiteral("2.3.1"))), std::optional<QString>());
        QCOMPARE(changelogToMarkSeen(QStringLiteral("2.3.1"), std::nullopt, releases),
            std::optional<QString>(QStringLiteral("2.3.1")));
        // Before the installed version is known the check's own is used.
        QCOMPARE(changelogToMarkSeen(QString(), offered(QStringLiteral("2.4.0")), releases),
            std::optional<QString>(QStringLiteral("2.3.1")));
        // With neither an installed version nor a check result there is no version to look up, so
        // nothing is marked.
        QCOMPARE(changelogToMarkSeen(QString(), std::nullopt, releases), std::optional<QString>());
    }
};

// No window is needed, but the fetch test does need the event loop that the core application
// provides.
QTEST_GUILESS_MAIN(ChangelogTest)
#include "tst_changelog.moc"
