// Any bytes as a subtitle file: decoded in an Arabic-script language, in a
// Latin one and in none, then every timing function that reads cue text run
// on what came out. No crash, no sanitizer report, no hang, and:
//   - only the empty file fails to decode, and valid UTF-8 without a byte
//     order mark decodes to the same text whatever the language;
//   - retiming with no speed change and no delay gives the text back, and
//     a retiming by less than a millisecond moves no cue (hours of one or
//     two digits);
//   - at a cue's own start (no sync), the nearest cue starts at that time
//     and "sync now" asks for no delay;
//   - a release-name rate is one of the standard frame rates.
#include "subtitles/subtitle_decoding.h"
#include "subtitles/subtitle_sync.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <simdjson.h>

namespace {

using namespace vexo::subs;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_subtitles: %s\n", what);
    std::abort();
}

qint64 wholeMs(Micros d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The syncs the player can set (speeds 0.5 to 2, delays within ten
// minutes), a frame-rate correction and one far outside those bounds.
constexpr SubtitleSync kSyncs[] = {
    { 1.0427093760427095, -2.5 },
    { 0.5, -600.0 },
    { 2.0, 600.0 },
    { 25.0, 86400.0 },
};

void checkTimings(const QString& text)
{
    if (retimeSrt(text, SubtitleSync {}) != text)
        fail("retiming without a change changed the text");
    const QList<Micros> starts = cueStarts(text);
    if (!std::is_sorted(starts.begin(), starts.end()))
        fail("cue starts out of order");
    // A retiming by less than a millisecond only writes the times in full
    // (two-digit hours, three-digit fractions), and the cue search finds the
    // same cues at the same times in what it writes. Not where hours have
    // three digits: the retiming reads them, the cue search (as SRT has it)
    // only one or two, so writing "-->000:00:01,000" in full adds a cue.
    static const QRegularExpression longHours(QStringLiteral("\\d{3}:"));
    if (!text.contains(longHours) && cueStarts(retimeSrt(text, SubtitleSync { 1.0, 0.0004 })) != starts)
        fail("retiming by less than a millisecond moved a cue");
    for (const SubtitleSync& sync : kSyncs) {
        const QString retimed = retimeSrt(text, sync);
        (void)cueStarts(retimed);
        (void)lastCueTime(retimed);
        (void)nearestCueStart(text, Micros(61'500'000), sync);
        (void)syncNowDelay(text, Micros(7'200'000'000), sync);
    }
    for (Micros position : { Micros(0), Micros(61'500'000), Micros(7'200'000'000) })
        (void)nearestCue(starts, position);
    if (!starts.isEmpty()) {
        const Micros first = starts.first();
        const std::optional<Micros> nearest = nearestCueStart(text, first, SubtitleSync {});
        if (!nearest || wholeMs(*nearest) != wholeMs(first))
            fail("the nearest cue to a cue's own start is another");
        const std::optional<double> delay = syncNowDelay(text, first, SubtitleSync {});
        if (!delay || *delay != 0.0)
            fail("sync now at a cue's own start asks for a delay");
    }
    (void)lastCueTime(text);
    for (Micros duration : { Micros(0), Micros(1'000'000), Micros(5'400'000'000) }) {
        const std::optional<double> mismatch = timingMismatch(text, duration);
        if (mismatch && !(*mismatch >= 0))
            fail("negative timing mismatch");
        (void)timingFits(text, duration);
        (void)estimateDriftRate(text, duration, 25.0);
    }
    const std::optional<double> rate = rateFromReleaseName(text.left(256));
    if (rate
        && std::find(std::begin(kStandardFrameRates), std::end(kStandardFrameRates), *rate)
            == std::end(kStandardFrameRates))
        fail("release-name rate not a standard one");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SubtitleText arabic = decodeSubtitleBytes(bytes, u"ar");
    const SubtitleText english = decodeSubtitleBytes(bytes, u"en");
    const SubtitleText none = decodeSubtitleBytes(bytes, u"");
    for (const SubtitleText* t : { &arabic, &english, &none }) {
        if (t->ok() == (size == 0))
            fail("decoding failed on a non-empty file or passed on an empty one");
    }
    if (size == 0)
        return 0;
    if (english.text != none.text)
        fail("Latin and no language decode differently");
    const bool bom
        = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!bom && simdjson::validate_utf8(bytes.data(), size)) {
        const QString utf8 = QString::fromUtf8(bytes);
        if (arabic.text != utf8 || english.text != utf8)
            fail("valid UTF-8 decoded otherwise");
    }
    checkTimings(english.text);
    if (arabic.text != english.text)
        checkTimings(arabic.text);
    return 0;
}
