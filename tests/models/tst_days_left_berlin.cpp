// Runs with TZ=Europe/Berlin (see CMakeLists.txt): the day count must follow
// calendar dates across the spring-forward change of 29 March 2026, and a
// stored local time in the hour that change skips must still be read.
#include "core/models/playlist_entry.h"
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

    // A playlist written at 02:30 on 29 March 2026 where that time exists
    // (another zone): here it is read just past the skipped hour, instead of
    // the whole entry being unreadable (it then vanished from the list).
    void playlistCreatedInTheSkippedHour()
    {
        const QString text = QStringLiteral(
            "{\"id\":\"1\",\"name\":\"P\",\"source_url\":\"http://h/p.m3u\",\"type\":\"m3u\","
            "\"created_at\":\"2026-03-29T02:30:00.000\"}");
        const auto e = playlistEntryFromJsonText(text, QDateTime::currentDateTime());
        QVERIFY(e);
        QCOMPARE(e->createdAt, QDateTime(QDate(2026, 3, 29), QTime(3, 30)));
        QCOMPARE(e->url, QStringLiteral("http://h/p.m3u"));
        // Texts that are no time at all are still refused.
        QVERIFY(!playlistEntryFromJsonText(QString(text).replace(u"02:30"_qs, u"25:30"_qs), QDateTime()));
    }
};

QTEST_GUILESS_MAIN(TestDaysLeftBerlin)
#include "tst_days_left_berlin.moc"
