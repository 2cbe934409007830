// What the top-bar panels show and decide, without a window: the scroll step
// and its clamp, the account panel's subscription line and first focus, the
// copy confirmation's timer, and the messages panel's release blocks (which
// releases, their order, dimming, dates and the text of each change).
#include "core/i18n/translations.h"
#include "portal/top_bar_panels.h"
#include "support/memory_language.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vexo;

// Lets the test tables carry optional values through QVariant. The macro has to stand at global
// scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<vexo::XtreamAccountInfo>)

namespace {

// Mid-day, so "an hour ago" is the same calendar day.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// The base case for the subscription tests; the M3U row changes its type and address and leaves
// the name, so the name check holds for every row.
PlaylistEntry xtreamPlaylist()
{
    return PlaylistEntry(QStringLiteral("7"), QStringLiteral("My Panel"),
        QStringLiteral("http://panel.example:8080"), QStringLiteral("xtream"), QStringLiteral("user"),
        QStringLiteral("pw"));
}

// An empty expires stands for an account without an end date, which is a different case from
// having no stored account at all.
XtreamAccountInfo account(const QString& status, std::optional<QDateTime> expires)
{
    XtreamAccountInfo a;
    a.status = status;
    a.expiresAt = expires;
    return a;
}

ChangelogChange change(const QString& kind, QList<std::pair<QString, QString>> texts)
{
    return ChangelogChange { kind, std::move(texts) };
}

} // namespace

// The scroll, subscription and message functions get the offsets, time, language and version as
// arguments, so their results do not depend on the machine's clock or on a window. Only the copy
// test waits on real time.
class TopBarPanelsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, because the expected texts are the English sentences and not
    // their translation keys.
    void initTestCase() { test::installMemoryLanguage(this); }

    void scrollStep_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<bool>("down");
        // An empty target means there is nothing to scroll, so the key is left for whatever comes
        // next, such as moving the focus.
        QTest::addColumn<std::optional<double>>("target");
        // Content 40 px shorter than the view gives a negative maximum; it must not be taken as a
        // target.
        QTest::newRow("short content does not scroll") << 0.0 << -40.0 << true << std::optional<double>();
        QTest::newRow("one step down") << 0.0 << 1000.0 << true << std::optional<double>(150.0);
        // 900 + 150 would be 1050, past the end, so the target is clamped to 1000.
        QTest::newRow("the last step is shorter") << 900.0 << 1000.0 << true << std::optional<double>(1000.0);
        QTest::newRow("at the end the key passes on") << 1000.0 << 1000.0 << true << std::optional<double>();
        // Only 0.3 px is left. Without this tolerance a rounding remainder would swallow a key
        // press with no visible movement.
        QTest::newRow("less than half a pixel passes on")
            << 999.7 << 1000.0 << true << std::optional<double>();
        // 100 - 150 gives -50, which is clamped to the start at 0.
        QTest::newRow("up stops at the start") << 100.0 << 1000.0 << false << std::optional<double>(0.0);
        QTest::newRow("up at the start passes on") << 0.0 << 1000.0 << false << std::optional<double>();
    }
    void scrollStep()
    {
        QFETCH(double, offset);
        QFETCH(double, maxOffset);
        QFETCH(bool, down);
        QFETCH(std::optional<double>, target);
        // The arguments after the offset are the lowest and highest offset, the direction and the
        // step of 150 px.
        QCOMPARE(panelScrollTarget(offset, 0.0, maxOffset, down, 150.0), target);
    }

    void subscriptionLine_data()
    {
        QTest::addColumn<bool>("xtream");
        QTest::addColumn<std::optional<XtreamAccountInfo>>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        QTest::addColumn<QString>("icon");
        const QString dot = QStringLiteral("  \u00B7  ");
        // March 10 plus 5 days is March 15. The account is active, yet the near end turns the line
        // amber, unlike the green of an account with no expiry.
        QTest::newRow("expires in 5 days") << true << std::optional(account("Active", kNow.addDays(5)))
                                           << QStringLiteral("Active") + dot
                + QStringLiteral("Expires on Mar 15, 2026") + dot + QStringLiteral("5 days left")
                                           << uint(panel_colors::kAmber) << "hourglass";
        QTest::newRow("no expiry") << true << std::optional(account("Active", std::nullopt))
                                   << QStringLiteral("Active") + dot + QStringLiteral("No expiry date")
                                   << uint(panel_colors::kGreen) << "verified";
        // The stored status still says Active, but the passed date wins. At -2 days the "days
        // left" part is dropped.
        QTest::newRow("expired 2 days ago")
            << true << std::optional(account("Active", kNow.addDays(-2)))
            << QStringLiteral("Expired") + dot + QStringLiteral("Expired on Mar 8, 2026")
            << uint(panel_colors::kRed) << "error";
        // An hour is a fraction of a day and is cut toward zero, giving 0 and not -1, so the "days
        // left" part stays although the account has expired.
        QTest::newRow("expired an hour ago counts 0 days")
            << true << std::optional(account("Active", kNow.addSecs(-3600)))
            << QStringLiteral("Expired") + dot + QStringLiteral("Expired on Mar 10, 2026") + dot
                + QStringLiteral("0 days left")
            << uint(panel_colors::kRed) << "error";
        // With 20 days to go the date part reads as for a running account; the status alone makes
        // the line Inactive and red.
        QTest::newRow("disabled before its expiry is inactive, not expired")
            << true << std::optional(account("Disabled", kNow.addDays(20)))
            << QStringLiteral("Inactive") + dot + QStringLiteral("Expires on Mar 30, 2026") + dot
                + QStringLiteral("20 days left")
            << uint(panel_colors::kRed) << "error";
        QTest::newRow("no stored account") << true << std::optional<XtreamAccountInfo>()
                                           << QStringLiteral("No subscription information for this playlist.")
                                           << uint(panel_colors::kGrey) << "info";
        // An active account is stored here as well, and it must be ignored because of the
        // playlist's type.
        QTest::newRow("an M3U playlist has none")
            << false << std::optional(account("Active", kNow.addDays(5)))
            << QStringLiteral("No subscription information for this playlist.") << uint(panel_colors::kGrey)
            << "info";
    }
    void subscriptionLine()
    {
        QFETCH(bool, xtream);
        QFETCH(std::optional<XtreamAccountInfo>, stored);
        QFETCH(QString, text);
        QFETCH(uint, color);
        QFETCH(QString, icon);
        PlaylistEntry playlist = xtreamPlaylist();
        if (!xtream) {
            playlist.type = QStringLiteral("m3u");
            playlist.url = QStringLiteral("http://lists.example/tv.m3u");
        }
        const SubscriptionSummary s = subscriptionSummary(playlist, stored, kNow, QStringLiteral("en"));
        QCOMPARE(s.text, text);
        QCOMPARE(s.color, QRgb(color));
        QCOMPARE(s.icon, icon);
        QCOMPARE(s.playlistName, QStringLiteral("My Panel"));
        // With no active playlist the line falls back to the info icon, whatever account is
        // stored; every row repeats this check.
        QCOMPARE(subscriptionSummary(std::nullopt, stored, kNow, QStringLiteral("en")).icon,
            QStringLiteral("info"));
    }

    void accountPanelFirstFocus_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("keyFocus");
        QTest::addColumn<bool>("idFocus");
        // Both values are present, and the key row takes the focus. At most one row may ask for
        // it, or the two would compete when the panel opens.
        QTest::newRow("key") << "123456"
                             << "0a:1b:2c:3d:4e:5f" << true << false;
        QTest::newRow("id only") << ""
                                 << "0a:1b:2c:3d:4e:5f" << false << true;
        // With nothing to copy the content declines the focus, which leaves it to the OK button.
        QTest::newRow("neither: OK") << ""
                                     << "" << false << false;
    }
    void accountPanelFirstFocus()
    {
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(bool, keyFocus);
        QFETCH(bool, idFocus);
        AccountPanelState panel(key, id, {});
        QCOMPARE(panel.keyRow()->autofocus(), keyFocus);
        QCOMPARE(panel.idRow()->autofocus(), idFocus);
        QCOMPARE(panel.contentTakesFocus(), keyFocus || idFocus);
        QCOMPARE(panel.keyRow()->canCopy(), !key.isEmpty());
        // An empty key is shown as a dash, so the row does not look broken, and it cannot be
        // copied.
        if (key.isEmpty())
            QCOMPARE(panel.keyRow()->shownValue(), QStringLiteral("\u2014"));
    }

    // Copying again within the confirmation time keeps "copied" until that
    // time after the last copy; an empty value copies nothing.
    void copyConfirmationRestarts()
    {
        PanelTimings t;
        // The copies come at about 0 and 200 ms and the check at 400. A timer left over from the
        // first copy would have ended at 300; a restarted one runs until 500.
        t.copyConfirmation = std::chrono::milliseconds(300);
        QStringList clipboard;
        // The callback stands in for the system clipboard and records each copy, so repeated
        // copies of the same value can be counted.
        CopyableValueState row(QStringLiteral("Device Key"), QStringLiteral("123456"), true, t,
            [&clipboard](const QString& v) { clipboard << v; });
        row.copyValue();
        QVERIFY(row.copied());
        QCOMPARE(row.copiedText(), QStringLiteral("Device Key copied"));
        QTest::qWait(200);
        row.copyValue();
        QTest::qWait(200);
        QVERIFY(row.copied()); // 400 ms after the first copy, 200 after the second
        QTRY_VERIFY(!row.copied());
        // The second copy reached the clipboard although the confirmation of the first was still
        // showing.
        QCOMPARE(clipboard, QStringList({ "123456", "123456" }));

        CopyableValueState empty(QStringLiteral("Device ID"), QString(), false, t,
            [&clipboard](const QString& v) { clipboard << v; });
        empty.copyValue();
        QVERIFY(!empty.copied());
        QCOMPARE(clipboard.size(), 2);
    }

    void messageBlocksOfTheInstalledVersion()
    {
        // Newest first. The entries cover a valid date, a date that is no date, an empty date with
        // no changes, and a change that has no English text.
        const std::vector<ChangelogRelease> releases {
            { "2.3.1", "2026-01-05",
                { change("new", { { "en", "Faster start" } }), change("fixed", { { "en", "Crash" } }) } },
            { "2.3.0", "soon", { change("changed", { { "de", "Neu" }, { "fr", "Nouveau" } }) } },
            { "2.2.5", "", {} },
            { "2.2.0", "2025-06-01", { change("new", { { "en", "Old" } }) } },
        };
        const std::vector<MessageBlock> blocks
            = messageBlocks(releases, QStringLiteral("2.3.1"), QStringLiteral("en"));
        // Four releases go in and three blocks come out: the installed 2.3.1 and the two after it.
        // 2.2.0 is left out.
        QCOMPARE(blocks.size(), size_t(3));
        QCOMPARE(blocks[0].heading, QStringLiteral("What's new in 2.3.1"));
        QCOMPARE(blocks[0].date, QStringLiteral("Jan 5, 2026"));
        QVERIFY(!blocks[0].dimmed);
        QCOMPARE(blocks[0].changes.size(), size_t(2));
        QCOMPARE(blocks[0].changes[0].label, QStringLiteral("New"));
        // The kind of a change sets both its label and its colour: new is green, fixed is amber
        // and changed is blue.
        QCOMPARE(blocks[0].changes[0].color, panel_colors::kGreen);
        QCOMPARE(blocks[0].changes[1].label, QStringLiteral("Fixed"));
        QCOMPARE(blocks[0].changes[1].color, panel_colors::kAmber);
        QCOMPARE(blocks[1].heading, QStringLiteral("v2.3.0"));
        // A date that cannot be read is shown as it was written, and an empty one stays empty;
        // neither drops the release.
        QCOMPARE(blocks[1].date, QStringLiteral("soon"));
        QVERIFY(blocks[1].dimmed);
        // Neither the language, "en" nor "ar": the first text read.
        QCOMPARE(blocks[1].changes[0].text, QStringLiteral("Neu"));
        QCOMPARE(blocks[1].changes[0].color, panel_colors::kBlue);
        QCOMPARE(blocks[2].heading, QStringLiteral("v2.2.5"));
        QCOMPARE(blocks[2].date, QString());
        QVERIFY(blocks[2].dimmed);

        // An older installed version shows only what is older than it.
        const std::vector<MessageBlock> older
            = messageBlocks(releases, QStringLiteral("2.2.5"), QStringLiteral("en"));
        // From 2.2.5 on only two releases remain, itself and 2.2.0; the newer 2.3.x entries are
        // not announced.
        QCOMPARE(older.size(), size_t(2));
        QCOMPARE(older[1].heading, QStringLiteral("v2.2.0"));
        QVERIFY(messageBlocks(releases, QString(), QStringLiteral("en")).empty());
        // The installed version has to be in the list. 9.9 is newer than all of them, yet it gives
        // no blocks instead of the latest ones.
        QVERIFY(messageBlocks(releases, QStringLiteral("9.9"), QStringLiteral("en")).empty());
    }

    void messagesPanelForQml()
    {
        MessagesPanelState panel({ MessageBlock { "What's new in 1.0", "Jan 5, 2026", false,
            { MessageChange { "new", "New", panel_colors::kGreen, "<b>Bold</b>" } } } });
        QCOMPARE(panel.title(), QStringLiteral("Messages"));
        QCOMPARE(panel.accent(), QColor::fromRgba(panel_colors::kBlue));
        QVERIFY(!panel.contentTakesFocus());
        // QML gets the blocks as nested variant maps, so the keys read here are part of the
        // contract with the panel; a renamed key gives an empty value, not an error.
        const QVariantMap block = panel.blocks().first().toMap();
        const QVariantMap row = block.value("changes").toList().first().toMap();
        // The markup comes through as plain characters, neither stripped nor escaped on the way.
        QCOMPARE(row.value("text").toString(), QStringLiteral("<b>Bold</b>"));
        // The colour is stored as a number but handed over as a QColor, which QML can use
        // directly.
        QCOMPARE(row.value("color").value<QColor>(), QColor::fromRgba(panel_colors::kGreen));
    }
};

QTEST_MAIN(TopBarPanelsTest)
#include "tst_top_bar_panels.moc"
