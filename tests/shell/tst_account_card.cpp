// The provider account card's view of one account at a fixed "now": status
// colour, icon and text, the expiry line, the days line and the connections
// line. Runs with TZ=UTC (see CMakeLists.txt) so the dates are fixed.
#include "core/i18n/translations.h"
#include "core/shell/account_card.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::account_colors;

// Makes AccountIcon usable as a test data column. The macro must stand outside any namespace and
// before the first addColumn<AccountIcon>(), hence the full name.
Q_DECLARE_METATYPE(vexo::AccountIcon)

class AccountCardTest : public QObject {
    Q_OBJECT
    // Midday, so "hours ago" stays on the same date.
    const QDateTime now = QDateTime(QDate(2026, 6, 5), QTime(12, 0), Qt::UTC).toLocalTime();

private slots:
    // Each row gives an account as offsets and plain numbers, with the whole card expected for it.
    // 0 and -1 stand for missing values because the columns hold plain numbers; view() turns them
    // back into unset fields.
    void view_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("expirySecs"); // from now; 0 = none
        QTest::addColumn<bool>("trial");
        QTest::addColumn<qint64>("maxConn"); // -1 = none
        QTest::addColumn<qint64>("activeConn"); // -1 = none
        QTest::addColumn<uint>("colour");
        QTest::addColumn<AccountIcon>("icon");
        QTest::addColumn<QString>("statusKey");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("days"); // "" = no line
        QTest::addColumn<QString>("connections"); // "" = no line
        // Expected lines go through the same translation calls as the card, so a row fixes the key
        // and its arguments, not the wording.
        const auto n = [](const char* key, int v) {
            return trArgs(QString::fromLatin1(key), { { "n", QString::number(v) } });
        };
        const auto d = [](const char* key, const char* date) {
            return trArgs(QString::fromLatin1(key), { { "date", QString::fromLatin1(date) } });
        };
        const qint64 h = 3600, day = 86400;
        // The blanks around the status and its capital letter must not matter; the next row uses
        // lower case.
        QTest::newRow("active, no expiry")
            << " Active " << qint64(0) << false << qint64(-1) << qint64(-1) << uint(kGreen)
            << AccountIcon::Shield << "acct.active" << vexo::tr(u"acct.unlimited") << ""
            << "";
        // 3 * 86400 s after midday on 5 June is midday on 8 June. Three days left gives amber and
        // the "soon" line, while the eight days of the next row are green with the plain count.
        QTest::newRow("3 days ahead") << "active" << 3 * day << false << qint64(-1) << qint64(-1)
                                      << uint(kAmber) << AccountIcon::Hourglass << "acct.active"
                                      << d("acct.expiresOn", "2026-06-08") << n("acct.expiringSoon", 3) << "";
        QTest::newRow("8 days ahead")
            << "Active" << 8 * day << false << qint64(-1) << qint64(-1) << uint(kGreen) << AccountIcon::Shield
            << "acct.active" << d("acct.expiresOn", "2026-06-13") << n("acct.daysLeft", 8) << "";
        // 3 * 3600 s ahead is 15:00 on the same date: less than one whole day, so the count is 0.
        QTest::newRow("later today") << "Active" << 3 * h << false << qint64(-1) << qint64(-1) << uint(kAmber)
                                     << AccountIcon::Hourglass << "acct.active"
                                     << d("acct.expiresOn", "2026-06-05") << n("acct.expiringSoon", 0) << "";
        // 09:00 on the same date is already expired, yet less than a whole day past, so the days
        // line stays with 0.
        QTest::newRow("3 hours ago") << "Active" << -3 * h << false << qint64(-1) << qint64(-1) << uint(kRed)
                                     << AccountIcon::Error << "acct.expired"
                                     << d("acct.expiredOn", "2026-06-05") << n("acct.expiringSoon", 0) << "";
        // 11:00 on 4 June is more than a whole day past, and now the days line disappears.
        QTest::newRow("25 hours ago")
            << "Active" << -25 * h << false << qint64(-1) << qint64(-1) << uint(kRed) << AccountIcon::Error
            << "acct.expired" << d("acct.expiredOn", "2026-06-04") << ""
            << "";
        // The status alone makes the card red and expired. The two lines below follow the date, so
        // they still speak of a future expiry, 20 days on.
        QTest::newRow("disabled, future expiry")
            << "Disabled" << 20 * day << false << qint64(-1) << qint64(-1) << uint(kRed) << AccountIcon::Error
            << "acct.expired" << d("acct.expiresOn", "2026-06-25") << n("acct.daysLeft", 20) << "";
        // An unknown number of active connections is shown as 0 as long as a maximum is known.
        QTest::newRow("connections, none active")
            << "Active" << qint64(0) << true << qint64(2) << qint64(-1) << uint(kGreen) << AccountIcon::Shield
            << "acct.active" << vexo::tr(u"acct.unlimited") << ""
            << trArgs(u"acct.connections", { { "active", "0" }, { "max", "2" } });
        QTest::newRow("connections 1 of 3")
            << "Active" << qint64(0) << false << qint64(3) << qint64(1) << uint(kGreen) << AccountIcon::Shield
            << "acct.active" << vexo::tr(u"acct.unlimited") << ""
            << trArgs(u"acct.connections", { { "active", "1" }, { "max", "3" } });
        // A maximum of 0 is treated like no maximum: there is no connections line, although both
        // numbers are given.
        QTest::newRow("max 0") << "Active" << qint64(0) << false << qint64(0) << qint64(0) << uint(kGreen)
                               << AccountIcon::Shield << "acct.active" << vexo::tr(u"acct.unlimited") << ""
                               << "";
    }
    void view()
    {
        QFETCH(QString, status);
        QFETCH(qint64, expirySecs);
        QFETCH(bool, trial);
        QFETCH(qint64, maxConn);
        QFETCH(qint64, activeConn);
        XtreamAccountInfo a;
        a.status = status;
        // Left unset for 0, so no row can describe an expiry at exactly "now".
        if (expirySecs != 0)
            a.expiresAt = now.addSecs(expirySecs);
        a.isTrial = trial;
        if (maxConn >= 0)
            a.maxConnections = maxConn;
        if (activeConn >= 0)
            a.activeConnections = activeConn;
        // "now" is passed in, so the result does not depend on the clock.
        const AccountCardView v = accountCardView(a, now);
        QTEST(uint(v.statusColor), "colour");
        QTEST(v.icon, "icon");
        QTEST(v.statusKey, "statusKey");
        QCOMPARE(v.trial, trial);
        QTEST(v.expiryLine, "expiry");
        // A missing line becomes "", which is how the rows write "no line"; the same holds for the
        // connections.
        QTEST(v.daysLine.value_or(QString()), "days");
        QTEST(v.connectionsLine.value_or(QString()), "connections");
        // The map must carry the same state as the view: the key already translated to text, and
        // the colour as a QColor with the same RGBA value.
        const QVariantMap data = accountCardData(v);
        QCOMPARE(data.value("statusText").toString(), vexo::tr(v.statusKey));
        QCOMPARE(data.value("statusColor").value<QColor>().rgba(), v.statusColor);
    }
};

// QColor and QVariantMap work without a window system, so no GUI application is created.
QTEST_GUILESS_MAIN(AccountCardTest)
#include "tst_account_card.moc"
