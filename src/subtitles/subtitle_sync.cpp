/*
 * Retimes SRT text and works out which speed and delay fit it to a video, using time stamps found
 * by regular expressions rather than a full parse. Every function here shares one model: video
 * time = subtitle time × speed + delay. Retiming applies it forwards, the cue search applies it
 * backwards, and "sync now" and the two-point fit solve it for the delay. The drift estimate and
 * span check look only at the latest time stamp in the text. Calls depend on no earlier call; the
 * only statics are constant patterns and tables.
 */
#include "subtitles/subtitle_sync.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vexo::subs {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

QString shortest(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Milliseconds of h, m, s and a fraction whose digits are right-padded to 3.
qint64 timeMs(QStringView h, QStringView m, QStringView s, QStringView fraction)
{
    // Without the padding ",5" would count as 5 ms; padded to "500" it is half a second, and "05"
    // becomes 50 ms.
    const QString frac = fraction.toString().leftJustified(3, QLatin1Char('0'), true);
    return h.toLongLong() * 3600000 + m.toLongLong() * 60000 + s.toLongLong() * 1000 + frac.toLongLong();
}

QString writeTime(qint64 ms, QStringView separator)
{
    // A negative delay can push early cues before zero, which a time stamp cannot express, so they
    // are held at 00:00:00.
    if (ms < 0)
        ms = 0;
    const qint64 h = ms / 3600000;
    const qint64 m = (ms / 60000) % 60;
    const qint64 s = (ms / 1000) % 60;
    const qint64 f = ms % 1000;
    // Padding widens but never cuts, so 100 hours or more keep all their digits. 3725045 ms gives
    // 01:02:05 and 045.
    auto pad = [](qint64 v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    return pad(h, 2) + QLatin1Char(':') + pad(m, 2) + QLatin1Char(':') + pad(s, 2) + separator.toString()
        + pad(f, 3);
}

const QRegularExpression& retimePattern()
{
    // Groups 1-5 are the start, 6 the arrow with its blanks, 7-11 the end; retimeSrt reads them by
    // number. Minutes and seconds above 59 do not match, so such a line is left as it stands.
    static const QRegularExpression re(
        QStringLiteral("(\\d{1,3}):([0-5]\\d):([0-5]\\d)([,.])(\\d{1,3})(\\s*-->\\s*)(\\d{1,3}):([0-5]\\d):(["
                       "0-5]\\d)([,.])(\\d{1,3})"));
    return re;
}

qint64 wholeSeconds(Micros d)
{
    // Truncates towards zero: 5400.9 s counts as 5400.
    return duration_cast<seconds>(d).count();
}

qint64 wholeMs(Micros d)
{
    return duration_cast<milliseconds>(d).count();
}

} // namespace

QString SubtitleSync::describe() const
{
    return QStringLiteral("SubtitleSync(speed: ") + shortest(speed) + QStringLiteral(", delay: ")
        + shortest(delay) + QLatin1Char(')');
}

double roundTo(double x, int decimals)
{
    // Going through decimal text yields the double nearest to the written digits, so a rounded
    // speed prints as 1.042709 without a tail.
    return QString::number(x, 'f', decimals).toDouble();
}

QString retimeSrt(const QString& text, const SubtitleSync& sync)
{
    // The identity returns the text untouched; otherwise even an unshifted time would be rewritten
    // with padded hours and three fraction digits.
    if (sync.speed == 1.0 && sync.delay == 0.0)
        return text;
    const qint64 delayMs = std::llround(sync.delay * 1000.0);
    // Speed first, then delay, each rounded to whole milliseconds: 60000 ms at speed 1.042709 and
    // delay -2.5 becomes 62563 - 2500 = 60063.
    auto shift = [&](qint64 ms) { return qint64(std::llround(double(ms) * sync.speed)) + delayMs; };
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = retimePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies what lies between two timing matches unchanged, such as cue numbers, dialogue and
        // anything after the end time.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const qint64 start
            = timeMs(m.capturedView(1), m.capturedView(2), m.capturedView(3), m.capturedView(5));
        const qint64 end
            = timeMs(m.capturedView(7), m.capturedView(8), m.capturedView(9), m.capturedView(11));
        out += writeTime(shift(start), m.capturedView(4));
        out += m.capturedView(6);
        out += writeTime(shift(end), m.capturedView(10));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The maximum over all time stamps, starts and ends alike, so cues need not be in order. A time
// written in the dialogue counts too.
std::optional<Micros> lastCueTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}):(\\d{2}):(\\d{2})[,.](\\d{1,3})"));
    std::optional<qint64> best;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qint64 t = timeMs(m.capturedView(1), m.capturedView(2), m.capturedView(3), m.capturedView(4));
        if (!best || t > *best)
            best = t;
    }
    if (!best)
        return std::nullopt;
    return Micros(milliseconds(*best));
}

std::optional<double> timingMismatch(const QString& text, Micros videoDuration)
{
    const qint64 d = wholeSeconds(videoDuration);
    if (d <= 0)
        return std::nullopt;
    const std::optional<Micros> last = lastCueTime(text);
    if (!last)
        return std::nullopt;
    // The gap as a share of the video's length, in either direction: a last cue at 5400 s in a
    // 6000 s video gives 0.1.
    return std::abs(double(wholeSeconds(*last) - d)) / double(d);
}

bool timingFits(const QString& text, Micros videoDuration)
{
    const std::optional<double> m = timingMismatch(text, videoDuration);
    // With no usable duration or no time stamp there is nothing to object to, so the text passes.
    // For 6000 s, last cues from 5520 to 6480 s fit.
    return !m || *m <= 0.08;
}

bool driftFactorAllowed(std::optional<double> videoFps, double factor)
{
    if (!videoFps || *videoFps <= 0)
        return true;
    for (double x : { 23.976, 24.0, 25.0 }) {
        // A factor belongs to video rate x when it is 25, 23.976 or 24 divided by x. For a 25 fps
        // video 0.95904 and 0.96 pass, while 1.042709 does not.
        const bool belongs = std::abs(factor - 25.0 / x) < 0.0005 || std::abs(factor - 23.976 / x) < 0.0005
            || std::abs(factor - 24.0 / x) < 0.0005;
        if (belongs && std::abs(*videoFps - x) < 0.05)
            return true;
    }
    return false;
}

std::optional<double> estimateDriftRate(
    const QString& text, Micros videoDuration, std::optional<double> videoFps)
{
    const qint64 d = wholeSeconds(videoDuration);
    const std::optional<Micros> last = lastCueTime(text);
    if (d <= 0 || !last || wholeSeconds(*last) <= 0)
        return std::nullopt;
    const double r = double(wholeSeconds(*last)) / double(d);
    // Subtitles that already reach 92% of the video show no drift worth correcting.
    if (r >= 0.92)
        return std::nullopt;
    std::optional<double> chosen;
    double bestDistance = 0;
    for (double f : kFrameRateFactors) {
        if (!driftFactorAllowed(videoFps, f))
            continue;
        // The share of the video covered after correction. With r = 0.9, 1.042709 gives 0.9384 and
        // 1.041667 gives 0.9375; the first is nearer 0.96 and wins.
        const double c = f * r;
        if (c < 0.92 || c > 1.02)
            continue;
        const double distance = std::abs(c - 0.96);
        if (!chosen || distance < bestDistance) {
            chosen = f;
            bestDistance = distance;
        }
    }
    if (!chosen)
        return std::nullopt;
    return roundTo(*chosen, 6);
}

std::optional<double> rateFromReleaseName(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return std::nullopt;
    const QString lower = name->toLower();
    // Tested on the whole name, because the split below would break "23.976" into "23" and "976".
    // These therefore win over any tag.
    if (lower.contains(QLatin1String("23.976")) || lower.contains(QLatin1String("23,976")))
        return 23.976;
    if (lower.contains(QLatin1String("29.97")) || lower.contains(QLatin1String("29,97")))
        return 29.97;
    static const QRegularExpression split(QStringLiteral("[^a-z0-9]+"));
    static const QList<std::pair<QString, double>> tags = {
        { QStringLiteral("pal"), 25 },
        { QStringLiteral("ntsc"), 23.976 },
        { QStringLiteral("25fps"), 25 },
        { QStringLiteral("25r"), 25 },
        { QStringLiteral("24fps"), 24 },
        { QStringLiteral("23fps"), 23.976 },
        { QStringLiteral("2997fps"), 29.97 },
        { QStringLiteral("30fps"), 30 },
        { QStringLiteral("50fps"), 50 },
        { QStringLiteral("60fps"), 60 },
    };
    // Whole tokens only, so "palace" is not "pal". The first matching token in the name decides,
    // not the order of the table.
    for (const QString& token : lower.split(split, Qt::SkipEmptyParts)) {
        for (const auto& [tag, rate] : tags) {
            if (token == tag)
                return rate;
        }
    }
    return std::nullopt;
}

std::optional<double> rateFromFps(std::optional<double> subtitleFps, std::optional<double> videoFps)
{
    if (!subtitleFps || !videoFps || *subtitleFps <= 0 || *videoFps <= 0)
        return std::nullopt;
    const double r = *subtitleFps / *videoFps;
    // Ratios near 1 need no correction, such as 24 / 23.976 = 1.001; those outside 0.8 to 1.25 are
    // not taken as a conversion.
    if (std::abs(r - 1.0) < 0.005 || r < 0.8 || r > 1.25)
        return std::nullopt;
    return roundTo(r, 6);
}

std::optional<QString> frameRateLabel(double rate)
{
    static constexpr std::pair<double, double> kPairs[]
        = { { 25, 23.976 }, { 23.976, 25 }, { 25, 24 }, { 24, 25 } };
    auto number = [](double v) { return v == std::floor(v) ? QString::number(qint64(v)) : shortest(v); };
    for (const auto& [a, b] : kPairs) {
        // The tolerance must stay small: 25/23.976 and 25/24 differ by only about 0.001.
        if (std::abs(rate - a / b) < 0.0005)
            return number(a) + QStringLiteral(" → ") + number(b);
    }
    return std::nullopt;
}

QList<Micros> cueStarts(const QString& text)
{
    // Needs a full "start --> end" pair, so a lone time in the dialogue is no cue, unlike in
    // lastCueTime.
    static const QRegularExpression re(QStringLiteral(
        "(\\d{1,2}):(\\d{2}):(\\d{2})[,.](\\d{1,3})\\s*-->\\s*\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3}"));
    QList<Micros> starts;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        starts.append(Micros(milliseconds(
            timeMs(m.capturedView(1), m.capturedView(2), m.capturedView(3), m.capturedView(4)))));
    }
    std::stable_sort(starts.begin(), starts.end());
    return starts;
}

std::optional<Micros> nearestCue(const QList<Micros>& starts, Micros target)
{
    if (starts.isEmpty())
        return std::nullopt;
    const qint64 t = wholeMs(target);
    Micros best = starts.first();
    qint64 bestDistance = std::abs(wholeMs(best) - t);
    for (const Micros& s : starts) {
        const qint64 distance = std::abs(wholeMs(s) - t);
        // Strictly less, so on a tie the earlier list entry stays, which is the earlier cue in a
        // list from cueStarts.
        if (distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Micros> nearestCueStart(const QString& text, Micros position, const SubtitleSync& sync)
{
    const QList<Micros> starts = cueStarts(text);
    // Written as a negation so that a NaN speed is refused along with zero and negative ones
    // before the division.
    if (starts.isEmpty() || !(sync.speed > 0))
        return std::nullopt;
    // Undoes the retiming to search in the subtitle's own times: position 100 s, delay 4 and speed
    // 0.96 look for a cue at 100 s.
    const double mapped = (double(wholeMs(position)) - sync.delay * 1000.0) / sync.speed;
    const Micros t = Micros(milliseconds(std::llround(mapped)));
    const std::optional<Micros> c = nearestCue(starts, t);
    // The limit is 90 s in microseconds, measured in subtitle time.
    if (!c || std::abs((*c - t).count()) > 90000000)
        return std::nullopt;
    return c;
}

std::optional<double> syncNowDelay(const QString& text, Micros position, const SubtitleSync& sync)
{
    const std::optional<Micros> c = nearestCueStart(text, position, sync);
    if (!c)
        return std::nullopt;
    // The old delay only helped to pick the cue; the result replaces it rather than adding to it.
    // Position 100 s and a cue at 97.5 s at speed 1 give 2.5.
    return roundTo((double(wholeMs(position)) - double(wholeMs(*c)) * sync.speed) / 1000.0, 2);
}

double snapSyncRate(double rate)
{
    // The first factor within 0.004 in table order is taken, so 1.04 becomes 1.042709.
    for (double f : kFrameRateFactors) {
        if (std::abs(rate - f) <= 0.004)
            return roundTo(f, 6);
    }
    if (std::abs(rate - 1.0) <= 0.004)
        return 1.0;
    return roundTo(rate, 6);
}

std::optional<SubtitleSync> fitTwoPointSync(Micros video1, Micros video2, Micros sub1, Micros sub2)
{
    const qint64 subSpan = wholeMs(sub2) - wholeMs(sub1);
    const qint64 videoSpan = wholeMs(video2) - wholeMs(video1);
    // Points at least 300 s apart keep small marking errors harmless: one second off over 300 s
    // moves the rate by about 0.0033.
    if (std::abs(subSpan) < 300000 || std::abs(videoSpan) < 300000)
        return std::nullopt;
    double rate = double(videoSpan) / double(subSpan);
    // Also refuses pairs in opposite order, whose rate is negative. If both pairs run backwards,
    // the signs cancel.
    if (rate < 0.8 || rate > 1.25)
        return std::nullopt;
    rate = snapSyncRate(rate);
    // Uses the snapped rate, so the first point still lines up. Subtitle times 600 and 3600 s
    // against video 630 and 3758 s give 1.042667, snapped to 1.042709, and a delay of 4.37.
    const double delay = (double(wholeMs(video1)) - double(wholeMs(sub1)) * rate) / 1000.0;
    if (std::abs(delay) > 600)
        return std::nullopt;
    return SubtitleSync { rate, roundTo(delay, 2) };
}

} // namespace vexo::subs
