// The pure timing functions: retiming, span and drift checks, frame rates,
// the cue search and the two-point fit.
#include "subtitles/subtitle_sync.h"

#include <QTest>

using namespace vexo::subs;
using namespace std::chrono;
using namespace std::chrono_literals;

// Table columns and QFETCH pass values through Qt's meta-type system, so the optional type is
// declared here before drift_data and releaseNames_data use it as a column type.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// The minutes may exceed 59: mmss(90, 0) is 5,400 seconds, the video length most span and drift
// checks use.
Micros mmss(int minutes, int seconds)
{
    return Micros(std::chrono::minutes(minutes) + std::chrono::seconds(seconds));
}
// Builds two cues, the second of which starts and ends at the given time. Any time after
// 00:00:02,000 is thus the largest in the text, which is what the span and drift checks measure.
QString srtEndingAt(const QString& time)
{
    return QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n") + time + QStringLiteral(" --> ")
        + time + QStringLiteral("\nB\n");
}
} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data, and runs it once for each row,
// so the two must be renamed together.
class TstSubtitleSync : public QObject {
    Q_OBJECT
private slots:
    // Each row expects old time * speed + delay. The text around the times has to come back as it
    // was.
    void retime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("expected");
        // The start, 1 - 2 = -1 s, stops at zero while the end still moves to 3.5 - 2 = 1.5 s, so
        // the cue gets shorter instead of sliding its end.
        QTest::newRow("shift earlier, clamp at zero")
            << "00:00:01,000 --> 00:00:03,500" << 1.0 << -2.0 << "00:00:00,000 --> 00:00:01,500";
        // The separator found in the input is kept, but a rewritten fraction is widened to three
        // digits.
        QTest::newRow("point separator, spacing kept")
            << "00:00:01.5 --> 00:00:02.5" << 1.0 << 1.0 << "00:00:02.500 --> 00:00:03.500";
        QTest::newRow("odd arrow spacing kept")
            << "1\r\n00:00:01,000-->  00:00:02,000\r\nHi\r\n"
            << 1.0 << 0.5 << "1\r\n00:00:01,500-->  00:00:02,500\r\nHi\r\n";
        // The digits are a decimal fraction, not a count of milliseconds: "05" is 50 ms and "5" is
        // 500 ms. The 1 ms delay then gives 051 and 501.
        QTest::newRow("fraction 05 is 50 ms")
            << "00:00:01,05 --> 00:00:01,5" << 1.0 << 0.001 << "00:00:01,051 --> 00:00:01,501";
        // 3600 s * 1.042709 = 3753.752 s, which is 01:02:33,752, and 3601 s gives 3754.795 s.
        QTest::newRow("speed then delay")
            << "01:00:00,000 --> 01:00:01,000" << 1.042709 << 0.0 << "01:02:33,752 --> 01:02:34,795";
        // The hours field grows to three digits; it neither wraps nor gets cut.
        QTest::newRow("hundred hours")
            << "99:59:59,999 --> 99:59:59,999" << 1.0 << 1.0 << "100:00:00,999 --> 100:00:00,999";
        // The delay is rounded on its own: -0.5 ms becomes -1 ms, and 1000 - 1 = 999. Rounding the
        // sum 999.5 half away from zero would give 1000 and fail this row.
        QTest::newRow("delay rounds half away")
            << "00:00:01,000 --> 00:00:01,000" << 1.0 << -0.0005 << "00:00:00,999 --> 00:00:00,999";
        QTest::newRow("no pair unchanged")
            << "no times here\n12:00 at noon" << 1.5 << 3.0 << "no times here\n12:00 at noon";
        // Any rewriting would pad "0:0:1,0", so speed 1 with delay 0 must hand the text back
        // character for character.
        QTest::newRow("identity is exact") << "0:0:1,0 --> 0:00:02,5\n"
                                           << 1.0 << 0.0 << "0:0:1,0 --> 0:00:02,5\n";
    }
    void retime()
    {
        QFETCH(QString, text);
        QFETCH(double, speed);
        QFETCH(double, delay);
        QFETCH(QString, expected);
        QCOMPARE(retimeSrt(text, { speed, delay }), expected);
    }

    void spanChecks()
    {
        // Half a second of video gives no mismatch to judge, and timingFits counts that as a fit.
        QCOMPARE(timingMismatch(srtEndingAt("01:30:00,000"), 500ms), std::nullopt);
        QVERIFY(timingFits(srtEndingAt("01:30:00,000"), 500ms));
        QCOMPARE(timingMismatch(QStringLiteral("nothing"), mmss(90, 0)), std::nullopt);
        // 01:22:48 is 4,968 s, and 4968 / 5400 = 0.92, a mismatch of 0.08. That value still fits,
        // while one second less (about 0.0802) does not.
        const std::optional<double> m = timingMismatch(srtEndingAt("01:22:48,000"), mmss(90, 0));
        QVERIFY(m && std::abs(*m - 0.08) < 1e-9);
        QVERIFY(timingFits(srtEndingAt("01:22:48,000"), mmss(90, 0)));
        QVERIFY(!timingFits(srtEndingAt("01:22:47,000"), mmss(90, 0)));
        // The largest time anywhere counts, also one inside a text line.
        QCOMPARE(lastCueTime(QStringLiteral("00:00:01,000 --> 00:00:02,000\nat 01:00:00.5 exactly\n")),
            std::optional<Micros>(3600500ms));
    }

    // The rows vary the last cue time and the video's frame rate; drift() fixes the video at 90
    // minutes.
    void drift_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<std::optional<double>>("fps");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> none;
        // 4800 / 5400 is about 0.889, below 0.92. The expected factor is 25 / 23.976 to six
        // places; with it the text ends at about 5,005 s, 0.927 of the video.
        QTest::newRow("80 of 90 at 23.976")
            << "01:20:00,000" << std::optional<double>(23.976) << std::optional<double>(1.042709);
        // The same span as above, but factorAllowed() shows that 25 / 23.976 is refused for a 25
        // fps video.
        QTest::newRow("80 of 90 at 25") << "01:20:00,000" << std::optional<double>(25.0) << none;
        QTest::newRow("84 of 90") << "01:24:00,000" << std::optional<double>(23.976) << none;
        QTest::newRow("no fps: all factors") << "01:20:00,000" << none << std::optional<double>(1.042709);
        // r = 0.93 is not below 0.92: no candidate, whatever the factors.
        QTest::newRow("r 0.93 at 23.976") << "01:23:42,000" << std::optional<double>(23.976) << none;
        // A 24 fps video: the steps allow 25/23.976 too (23.976 is within
        // 0.05 of 24), and its c is the nearer to 0.96.
        QTest::newRow("80 of 90 at 24")
            << "01:20:00,000" << std::optional<double>(24.0) << std::optional<double>(1.042709);
        QTest::newRow("r 0.8 at 25") << "01:12:00,000" << std::optional<double>(25.0) << none;
    }
    // Optionals are compared with ==, without the tolerance QCOMPARE has for plain doubles, so the
    // result must be exactly the constant 1.042709 and not the unrounded quotient 1.0427094.
    void drift()
    {
        QFETCH(QString, last);
        QFETCH(std::optional<double>, fps);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(estimateDriftRate(srtEndingAt(last), mmss(90, 0), fps), expected);
    }

    // A factor is the text's rate over the video's rate, so it is the second rate that has to
    // agree with the given fps. An unknown fps, passed as nullopt or 0.0, refuses neither call
    // here.
    void factorAllowed()
    {
        QVERIFY(driftFactorAllowed(std::nullopt, 0.96));
        QVERIFY(driftFactorAllowed(0.0, 0.96));
        QVERIFY(driftFactorAllowed(23.976, 25.0 / 23.976));
        QVERIFY(driftFactorAllowed(23.976, 25.0 / 24.0)); // the steps bind
        QVERIFY(driftFactorAllowed(24.0, 25.0 / 23.976));
        QVERIFY(driftFactorAllowed(25.0, 0.96));
        QVERIFY(driftFactorAllowed(25.0, 0.95904));
        QVERIFY(!driftFactorAllowed(25.0, 25.0 / 23.976));
        QVERIFY(!driftFactorAllowed(29.97, 0.96));
    }

    // 24 and 30 snap to their NTSC neighbours, and 27 stays since no known rate is near. A ratio
    // too close to 1 (24 / 23.976 = 1.001) or too far from it (60 / 23.976 = 2.5) yields no
    // factor.
    void frameRates()
    {
        QCOMPARE(snapFrameRate(24.0), 23.976);
        QCOMPARE(snapFrameRate(25.0), 25.0);
        QCOMPARE(snapFrameRate(27.0), 27.0);
        QCOMPARE(snapFrameRate(30.0), 29.97);
        QCOMPARE(rateFromFps(25.0, 23.976), std::optional<double>(1.042709));
        QCOMPARE(rateFromFps(24.0, 23.976), std::nullopt);
        QCOMPARE(rateFromFps(60.0, 23.976), std::nullopt);
        QCOMPARE(rateFromFps(std::nullopt, 25.0), std::nullopt);
        QCOMPARE(frameRateLabel(0.96), std::optional<QString>(QStringLiteral("24 → 25")));
        QCOMPARE(frameRateLabel(1.042709), std::optional<QString>(QStringLiteral("25 → 23.976")));
        QCOMPARE(frameRateLabel(1.0), std::nullopt);
    }

    // The tag must stand as a token of its own, in any case and with point or comma. Digits such
    // as 2010 or 1080p must not be taken for a rate.
    void releaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<double>>("rate");
        QTest::newRow("PAL any case") << "Film.2010.Pal.DVDRip" << std::optional<double>(25);
        QTest::newRow("23,976") << "Film 23,976 fps" << std::optional<double>(23.976);
        QTest::newRow("29.97") << "Film.29.97.x264" << std::optional<double>(29.97);
        QTest::newRow("token 25fps") << "film-25fps-rip" << std::optional<double>(25);
        QTest::newRow("tag inside a word does not count") << "Palace.2010" << std::optional<double>();
        QTest::newRow("none") << "Film.2010.1080p" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
    }
    void releaseNames()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<double>, rate);
        QCOMPARE(rateFromReleaseName(name), rate);
    }

    void cueSearch()
    {
        // The cues are out of time order on purpose: cueStarts has to sort them, and the
        // nearest-cue checks depend on that order.
        const QString srt
            = QStringLiteral("1\n00:01:00,000 --> 00:01:02,000\nA\n\n2\n00:00:10,000 --> 00:00:11,000\nB\n"
                             "\n3\n00:05:00,000 --> 00:05:01,000\nC\n");
        QCOMPARE(cueStarts(srt), (QList<Micros> { 10s, 60s, 300s }));
        QCOMPARE(cueStarts(QStringLiteral("no cues")), QList<Micros>());
        QCOMPARE(nearestCue({ 10s, 20s }, 15s), std::optional<Micros>(10s)); // a tie: the earlier
        QCOMPARE(nearestCueStart(srt, 150s, {}), std::optional<Micros>(60s)); // exactly 90 s away
        QCOMPARE(nearestCueStart(srt, 151s, {}), std::nullopt); // 91 s from 60, 149 s from 300
        // Mapping back divides by the speed, so a speed of 0 has to end in nullopt.
        QCOMPARE(nearestCueStart(srt, 151s, { 0.0, 0.0 }), std::nullopt);
        QCOMPARE(nearestCueStart(QStringLiteral("none"), 10s, {}), std::nullopt);
        // Mapped back through the timing: (70 s - 5 s) / 1.0 = 65 s, nearest 60 s.
        QCOMPARE(nearestCueStart(srt, 70s, { 1.0, 5.0 }), std::optional<Micros>(60s));
        // The delay is the position minus the nearest cue: 62.5 - 60 = 2.5 s here, and 2 - 10 = -8
        // s below.
        QCOMPARE(syncNowDelay(srt, 62500ms, {}), std::optional<double>(2.5));
        QCOMPARE(syncNowDelay(srt, 2000ms, { 1.0, 0.0 }), std::optional<double>(-8.0));
    }

    void twoPointFit()
    {
        QCOMPARE(fitTwoPointSync(60s, 300s, 60s, 300s), std::nullopt); // 4 min apart
        // The first two arguments are the wanted times, the last two the cue times: speed = (1100
        // - 100) / (1000 - 0) = 1 and delay = 100 - 0 * 1 = 100.
        const auto fit = fitTwoPointSync(100s, 1100s, 0s, 1000s);
        QVERIFY(fit);
        QCOMPARE(fit->speed, 1.0);
        QCOMPARE(fit->delay, 100.0);
        QCOMPARE(fitTwoPointSync(700s, 1700s, 50s, 1050s), std::nullopt); // delay 650 s
        // 25/24 snaps to the first factor within 0.004.
        const auto snapped = fitTwoPointSync(0s, 1250s, 0s, 1200s);
        QVERIFY(snapped);
        QCOMPARE(snapped->speed, 1.042709);
        // Swapping the two points must not change the speed.
        const auto reversed = fitTwoPointSync(1250s, 0s, 1200s, 0s);
        QVERIFY(reversed);
        QCOMPARE(reversed->speed, snapped->speed);
        // 1.003 lies within 0.004 of 1. The next value is near no factor and is only rounded to
        // six places.
        QCOMPARE(snapSyncRate(1.003), 1.0);
        QCOMPARE(snapSyncRate(1.1234567), 1.123457);
    }

    void texts()
    {
        QCOMPARE(formatSubtitleDelay(0.0), QStringLiteral("0.0s"));
        QCOMPARE(formatSubtitleDelay(0.25), QStringLiteral("+0.25s"));
        QCOMPARE(formatSubtitleDelay(2.0), QStringLiteral("+2.0s"));
        QCOMPARE(formatSubtitleDelay(-0.1), QStringLiteral("-0.1s"));
        // Zero shows as a placeholder, and the hours field appears only from one hour on.
        QCOMPARE(formatClock(0us), QStringLiteral("--:--"));
        QCOMPARE(formatClock(mmss(59, 59)), QStringLiteral("59:59"));
        QCOMPARE(formatClock(mmss(62, 3)), QStringLiteral("01:02:03"));
        // 0.125 is exact in binary, so this is a true tie: half to even would give 0.12.
        QCOMPARE(roundTo(0.125, 2), 0.13);
        QCOMPARE((SubtitleSync { 1.042709, -2.5 }).describe(),
            QStringLiteral("SubtitleSync(speed: 1.042709, delay: -2.5)"));
    }
};

// The functions under test need no application object. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TstSubtitleSync)
#include "tst_subtitle_sync.moc"
