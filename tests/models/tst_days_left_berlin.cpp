// Runs with TZ=Europe/Berlin (see CMakeLists.txt): the day count must follow
// calendar dates across the spring-forward change of 29 March 2026.
#include "core/models/xtream_account.h"

#include <QtTest>

using namespace vexo;

class TestDaysLeftBerlin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Midnight to midnight across the change is 47 hours in this zone.
        const QDateTime a(QDate(2026, 3, 28), QTime(0, 0));
        const QDateTime b(QDate(2026, 3, 30), QTime(0, 0));
        if (a.secsTo(b) != 47 * 3600)
            QSKIP("the time zone of this run has no clock change on 29 March 2026");
    }
    void acrossSpringForward_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expiry");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("soon");
        QTest::newRow("two days") << QDateTime(QDate(2026, 3, 28), QTime(10, 0))
                                  << QDateTime(QDate(2026, 3, 30), QTime(9, 0)) << 2 << true;
        QTest::newRow("eight days") << QDateTime(QDate(2026, 3, 25), QTime(23, 30))
                                    << QDateTime(QDate(2026, 4, 2), QTime(0, 30)) << 8 << false;
        QTest::newRow("autumn back") << QDateTime(QDate(2026, 10, 24), QTime(12, 0))
                                     << QDateTime(QDate(2026, 10, 26), QTime(0, 0)) << 2 << true;
    }
    void acrossSpringForward()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expiry);
        XtreamAccountInfo info;
        info.expiresAt = expiry;
        QVERIFY(daysLeft(info, now));
        QTEST(*daysLeft(info, now), "days");
        QTEST(isExpiringSoon(info, now), "soon");
    }
};

QTEST_GUILESS_MAIN(TestDaysLeftBerlin)
#include "tst_days_left_berlin.moc"
