/*
 * Builds the labels, numbers and focus targets that the subtitle and audio sheets and the on-video
 * subtitles show. The functions are free and change no state, so they can be called in any order.
 * Key navigation goes through three of them: a focus label becomes a row, the row's neighbour is
 * looked up in its stack, and that neighbour becomes a label again. The timing texts build on each
 * other, down to the shortest decimal form and the rate label.
 */
#include "subtitles/subtitle_sheet_logic.h"

#include "core/i18n/language_names.h"
#include "core/i18n/translations.h"
#include "subtitles/subtitle_sync.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vexo::subs {

bool isRealTrack(const EngineTrack& track)
{
    return track.id != QLatin1String("no") && track.id != QLatin1String("auto");
}

QList<EngineTrack> realTracks(const QList<EngineTrack>& tracks)
{
    QList<EngineTrack> out;
    for (const EngineTrack& t : tracks) {
        if (isRealTrack(t) && !t.external)
            out.append(t);
    }
    return out;
}

QString embeddedTrackTitle(const EngineTrack& track)
{
    // Trimming comes before the test, so a language of blanks counts as missing and the title gets
    // its turn.
    const QString lang = track.language.trimmed();
    if (!lang.isEmpty())
        return lang.toUpper();
    const QString title = track.title.trimmed();
    if (!title.isEmpty())
        return title;
    return QStringLiteral("Track ") + track.id;
}

QString trackLanguageLabel(const QString& code)
{
    // The entries are lower case because the code is lowered before the lookup. Blanks are not
    // removed here, so callers trim first.
    static const QStringList unstated = { "und", "undefined", "unknown", "zxx", "mul" };
    if (unstated.contains(code.toLower()))
        return vexo::tr(u"sub.diagNotStated");
    return code.toUpper();
}

QString audioTrackTitle(const EngineTrack& track)
{
    const QString lang = track.language.trimmed();
    const QString title = track.title.trimmed();
    // "eng" with "Commentary" gives "ENG", the dash and "Commentary". A language of "und" still
    // counts as present and shows as not stated.
    if (!lang.isEmpty() && !title.isEmpty())
        return trackLanguageLabel(lang) + QStringLiteral(" \u2014 ") + title;
    if (!lang.isEmpty())
        return trackLanguageLabel(lang);
    if (!title.isEmpty())
        return title;
    return QStringLiteral("Track ") + track.id;
}

QString languageFlagUrl(const QString& code)
{
    const QString c = code.trimmed().toLower();
    if (c.isEmpty())
        return {};
    const std::optional<QString> country = languageFlagCode(c);
    return country ? flagImageUrl(*country) : QString();
}

QString subSheetRowName(SubSheetRow row)
{
    // Indexed by the enum's value, so the order must match SubSheetRow and a new row needs its
    // name at the same position.
    static const char* names[]
        = { "reset", "timingChips", "syncNow", "rateMark", "textSize", "colour", "darkBox" };
    return QStringLiteral("SubSheetRow.") + QString::fromLatin1(names[int(row)]);
}

std::optional<SubSheetRow> neighbourSheetRow(SubSheetRow row, bool down)
{
    static const QList<QList<SubSheetRow>> stacks = {
        { SubSheetRow::reset, SubSheetRow::timingChips },
        { SubSheetRow::syncNow, SubSheetRow::rateMark },
        { SubSheetRow::textSize, SubSheetRow::colour, SubSheetRow::darkBox },
    };
    for (const QList<SubSheetRow>& stack : stacks) {
        const qsizetype i = stack.indexOf(row);
        if (i < 0)
            continue;
        // For timingChips i is 1: down gives j = 2, which is the stack's size, so none; up gives j
        // = 0, the reset row.
        const qsizetype j = down ? i + 1 : i - 1;
        if (j < 0 || j >= stack.size())
            return std::nullopt;
        return stack[j];
    }
    return std::nullopt;
}

std::optional<SubSheetRow> sheetRowOfLabel(const QString& label)
{
    if (label == QLatin1String("sub-timing-reset"))
        return SubSheetRow::reset;
    if (label.startsWith(QLatin1String("sub-delay-chip-")))
        return SubSheetRow::timingChips;
    if (label == QLatin1String("sub-sync-now"))
        return SubSheetRow::syncNow;
    if (label == QLatin1String("sub-rate-mark"))
        return SubSheetRow::rateMark;
    if (label == QLatin1String("sub-size-minus") || label == QLatin1String("sub-size-plus"))
        return SubSheetRow::textSize;
    if (label.startsWith(QLatin1String("sub-colour-")))
        return SubSheetRow::colour;
    if (label == QLatin1String("sub-dark-box"))
        return SubSheetRow::darkBox;
    return std::nullopt;
}

QString sheetRowFocusLabel(SubSheetRow row, int colourIndex)
{
    switch (row) {
    case SubSheetRow::reset:
        return QStringLiteral("sub-timing-reset");
    case SubSheetRow::timingChips:
        // Entering the row lands on the first chip, though sheetRowOfLabel accepts a label of any
        // chip as this row.
        return QStringLiteral("sub-delay-chip-0");
    case SubSheetRow::syncNow:
        return QStringLiteral("sub-sync-now");
    case SubSheetRow::rateMark:
        return QStringLiteral("sub-rate-mark");
    case SubSheetRow::textSize:
        return QStringLiteral("sub-size-minus");
    case SubSheetRow::colour:
        return QStringLiteral("sub-colour-") + QString::number(std::clamp(colourIndex, 0, 5));
    case SubSheetRow::darkBox:
        return QStringLiteral("sub-dark-box");
    }
    return {};
}

QString joinSubtitleTexts(const QStringList& texts)
{
    QStringList kept;
    for (const QString& t : texts) {
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QLatin1Char('\n'));
}

double subtitleTextScale(double width, double height)
{
    // The root turns an area ratio into a length ratio: 1280 x 720 gives 0.444 and a scale of
    // about 0.667. Layers larger than the reference stay at 1.
    const double factor = std::clamp(width * height / kReferenceArea, 0.0, 1.0);
    return std::sqrt(factor);
}

double subtitleBoxBottom(int lift, double height)
{
    // A lift of 2 on a height of 1080 gives 28 + 2 * 0.05 * 1080 = 136.
    return kOverlayBaseBottom + double(lift) * kLiftStep * height;
}

QString formatShortestDecimal(double value)
{
    char buf[64];
    // to_chars ignores the locale and writes no terminator, so the length has to come from
    // res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));
    // Whole numbers such as "25" gain ".0"; the letter tests keep exponent forms, "nan" and "inf"
    // as they are.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n'))
        && !s.contains(QLatin1Char('i')))
        s += QStringLiteral(".0");
    return s;
}

QString subtitleRateText(double speed)
{
    if (const std::optional<QString> label = frameRateLabel(speed))
        return *label;
    return QStringLiteral("\u00D7") + QString::number(speed, 'f', 4);
}

std::optional<QString> subtitleSpanText(std::chrono::microseconds span, std::chrono::microseconds duration)
{
    const qint64 spanS = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    const qint64 durS = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (durS < 1)
        return std::nullopt;
    // Computed from the truncated seconds, so it agrees with the two clocks shown: 5880 of 6600
    // gives 89. A span longer than the video gives more than 100.
    const qint64 percent = std::llround(double(spanS) / double(durS) * 100.0);
    return formatClock(std::chrono::seconds(spanS)) + QStringLiteral(" / ")
        + formatClock(std::chrono::seconds(durS)) + QStringLiteral("  (") + QString::number(percent)
        + QStringLiteral("%)");
}

QString releaseRateText(const std::optional<QString>& releaseName)
{
    if (const std::optional<double> rate = rateFromReleaseName(releaseName))
        return formatShortestDecimal(*rate);
    if (releaseName && !releaseName->isEmpty())
        return vexo::tr(u"sub.diagNotStated");
    return QStringLiteral("\u2014");
}

QString appliedCorrectionText(double speed, double delay)
{
    // Exact comparison is fine for these neutral values, and one of them being off is enough to
    // show both parts.
    if (speed == 1.0 && delay == 0.0)
        return vexo::tr(u"sub.diagNone");
    return subtitleRateText(speed) + QStringLiteral("  \u00B7  ") + formatSubtitleDelay(delay);
}

} // namespace vexo::subs
