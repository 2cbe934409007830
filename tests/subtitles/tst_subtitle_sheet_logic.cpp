// The pure parts of the subtitle and audio sheets and of the on-video
// subtitles: track labels, the sheet's Up/Down stacks, the renderer's
// layout numbers and the timing section's texts.
#include "core/i18n/translations.h"
#include "subtitles/subtitle_sheet_logic.h"
#include "support/memory_language.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::subs;
using namespace std::chrono;

namespace {

// The type is fixed to audio, yet the same track is also passed to the embedded-title function and
// the list filter, so the results expected here hold for a track that is not marked as a subtitle.
EngineTrack track(const QString& id, const QString& lang, const QString& title, bool external = false)
{
    EngineTrack t;
    t.id = id;
    t.type = QStringLiteral("audio");
    t.language = lang;
    t.title = title;
    t.external = external;
    return t;
}

} // namespace

class SubtitleSheetLogicTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first case. The expected words, such as "not stated", "Track 7" and
    // "none", are English interface texts, so the language has to be in place before they are
    // compared.
    void initTestCase() { test::installMemoryLanguage(this); }

    // Each row sends one track through both title functions. They differ for the codes und, mul
    // and zxx: the audio title says "not stated" and appends a title if there is one, while the
    // embedded title shows the code in capitals and leaves the title out.
    void audioTitles_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("embedded");
        QTest::newRow("und with title") << "und"
                                        << "Stereo"
                                        << "not stated \u2014 Stereo"
                                        << "UND";
        QTest::newRow("fre alone") << "fre"
                                   << ""
                                   << "FRE"
                                   << "FRE";
        // The special codes are recognised whatever their case.
        QTest::newRow("MUL in capitals") << "MUL"
                                         << ""
                                         << "not stated"
                                         << "MUL";
        QTest::newRow("zxx") << "zxx"
                             << ""
                             << "not stated"
                             << "ZXX";
        // A language of blanks counts as no language, so the title stands alone.
        QTest::newRow("title alone, trimmed") << "  "
                                              << "  Director's cut "
                                              << "Director's cut"
                                              << "Director's cut";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Track 7"
                                 << "Track 7";
        // Markup is passed on unchanged, neither stripped nor escaped, so whatever draws a title
        // has to draw it as plain text.
        QTest::newRow("markup stays text") << ""
                                           << "<b>x</b>"
                                           << "<b>x</b>"
                                           << "<b>x</b>";
    }
    void audioTitles()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, audio);
        QFETCH(QString, embedded);
        // The id supplies the number in the "Track 7" fallback.
        const EngineTrack t = track(QStringLiteral("7"), lang, title);
        QCOMPARE(audioTrackTitle(t), audio);
        QCOMPARE(embeddedTrackTitle(t), embedded);
    }

    // The pseudo-tracks and the player's own external text are not listed.
    void realTracksOnly()
    {
        // The external track sits between the two real ones, so the checks below also show that
        // filtering keeps the order.
        const QList<EngineTrack> list = { track("auto", "", ""), track("no", "", ""), track("1", "eng", ""),
            track("3", "", "ext", true), track("2", "fre", "") };
        const QList<EngineTrack> real = realTracks(list);
        QCOMPARE(real.size(), 2);
        QCOMPARE(real[0].id, QStringLiteral("1"));
        QCOMPARE(real[1].id, QStringLiteral("2"));
        QVERIFY(!isRealTrack(list[0]));
        QVERIFY(!isRealTrack(list[1]));
    }

    // The second argument is true for Down and false for Up. An empty result means the stack names
    // no neighbour, and the key is left to the ordinary focus traversal.
    void sheetRows()
    {
        using R = SubSheetRow;
        QCOMPARE(neighbourSheetRow(R::reset, true), std::optional(R::timingChips));
        QCOMPARE(neighbourSheetRow(R::timingChips, true), std::nullopt);
        QCOMPARE(neighbourSheetRow(R::reset, false), std::nullopt);
        QCOMPARE(neighbourSheetRow(R::rateMark, false), std::optional(R::syncNow));
        QCOMPARE(neighbourSheetRow(R::rateMark, true), std::nullopt);
        QCOMPARE(neighbourSheetRow(R::darkBox, false), std::optional(R::colour));
        QCOMPARE(neighbourSheetRow(R::colour, false), std::optional(R::textSize));
        QCOMPARE(neighbourSheetRow(R::textSize, false), std::nullopt);
        // The colour index is held to the chips 0 to 5: 7 gives chip 5 and -2 gives chip 0, so an
        // out-of-range stored value still leads to an existing focus label.
        QCOMPARE(sheetRowFocusLabel(R::colour, 7), QStringLiteral("sub-colour-5"));
        QCOMPARE(sheetRowFocusLabel(R::colour, -2), QStringLiteral("sub-colour-0"));
        // The reverse lookup accepts the label of any control tried from a row, not just the one a
        // move lands on; a label outside the stacks gives no row.
        QCOMPARE(sheetRowOfLabel(QStringLiteral("sub-delay-chip-4")), std::optional(R::timingChips));
        QCOMPARE(sheetRowOfLabel(QStringLiteral("sub-size-plus")), std::optional(R::textSize));
        QCOMPARE(sheetRowOfLabel(QStringLiteral("sub-online-first")), std::nullopt);
        QCOMPARE(subSheetRowName(R::darkBox), QStringLiteral("SubSheetRow.darkBox"));
    }

    // 1280 / 1920 and 720 / 1080 both give 2/3. Twice the reference size would give 2 but is held
    // to 1, and an empty area gives 0.
    void overlayLayout_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("scale");
        QTest::newRow("1280x720") << 1280.0 << 720.0 << 2.0 / 3.0;
        QTest::newRow("1920x1080") << 1920.0 << 1080.0 << 1.0;
        QTest::newRow("3840x2160") << 3840.0 << 2160.0 << 1.0;
        QTest::newRow("empty") << 0.0 << 0.0 << 0.0;
    }
    void overlayLayout()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, scale);
        // The absolute tolerance also suits the expected 0, where a relative comparison would
        // accept only an exact 0.
        QVERIFY(qAbs(subtitleTextScale(w, h) - scale) < 1e-9);
    }

    // Each text is trimmed and blank ones are dropped before joining, so no stray line break
    // remains; a break inside a text is kept.
    void overlayText()
    {
        QCOMPARE(joinSubtitleTexts({ " word ", "" }), QStringLiteral("word"));
        QCOMPARE(joinSubtitleTexts({ "first", "second" }), QStringLiteral("first\nsecond"));
        QCOMPARE(joinSubtitleTexts({ "a\nb", "  " }), QStringLiteral("a\nb"));
        QCOMPARE(joinSubtitleTexts({}), QString());
        QCOMPARE(subtitleBoxBottom(0, 1080), 28.0);
        // Lift 10 adds half the height, 540 of 1080, to the fixed 28 px margin.
        QCOMPARE(subtitleBoxBottom(10, 1080), 568.0);
    }

    // A whole number keeps one decimal, and other values get just the digits they need, without
    // binary rounding noise.
    void timingTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("25") << 25.0 << "25.0";
        QTest::newRow("23.976") << 23.976 << "23.976";
        QTest::newRow("29.97") << 29.97 << "29.97";
        QTest::newRow("0.1") << 0.1 << "0.1";
    }
    void timingTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, shortest);
        QCOMPARE(formatShortestDecimal(value), shortest);
    }

    void rateAndApplied()
    {
        // A ratio matching a known pair of frame rates is shown as that pair; any other, like 1.01
        // below, as a factor with four decimals.
        QCOMPARE(subtitleRateText(25.0 / 23.976), QStringLiteral("25 \u2192 23.976"));
        QCOMPARE(subtitleRateText(1.01), QStringLiteral("\u00D71.0100"));
        QCOMPARE(appliedCorrectionText(1.0, 0.0), QStringLiteral("none"));
        // "none" needs both neutral values. With a delay alone the factor is still written, as
        // ×1.0000, and a positive delay carries a plus sign.
        QCOMPARE(appliedCorrectionText(1.0, 1.5), QStringLiteral("\u00D71.0000  \u00B7  +1.5s"));
        QCOMPARE(
            appliedCorrectionText(25.0 / 23.976, -0.25), QStringLiteral("25 \u2192 23.976  \u00B7  -0.25s"));
    }

    // 98 / 110 minutes is 0.8909, shown as 89%. In the second case 1999 / 2999 ms would give 67%,
    // but 1 / 2 whole seconds gives 50%. The hours appear only in the longer times.
    void spanAndRelease()
    {
        QCOMPARE(subtitleSpanText(minutes(98), minutes(110)), QStringLiteral("01:38:00 / 01:50:00  (89%)"));
        // Both truncated to whole seconds before the division.
        QCOMPARE(
            subtitleSpanText(milliseconds(1999), milliseconds(2999)), QStringLiteral("00:01 / 00:02  (50%)"));
        // 999 ms truncates to 0 seconds, which cannot be divided by, so there is no text at all.
        QCOMPARE(subtitleSpanText(minutes(1), milliseconds(999)), std::nullopt);
        // A release name without a rate and no release at all are told apart: "not stated" against
        // a dash.
        QCOMPARE(releaseRateText(QStringLiteral("Film.2010.1080p.BluRay")), QStringLiteral("not stated"));
        QCOMPARE(releaseRateText(std::nullopt), QStringLiteral("\u2014"));
    }
};

// Runs without a GUI application, which is enough for functions on text and numbers; a case that
// needs a window belongs in the other test.
QTEST_GUILESS_MAIN(SubtitleSheetLogicTest)
#include "tst_subtitle_sheet_logic.moc"
