/*
 * Builds the ordered mpv property lists for a live or an on-demand visit and carries them, single
 * properties and read-backs to the engine as coroutines. A refused write or read ends up in a log
 * line and is not thrown at the caller. The coroutines hold the engine through a QPointer, because
 * it can be destroyed while they are suspended; they test it again before they use it after a
 * wait.
 */
#include "player/player_profile.h"

#include "core/base/log.h"
#include "player/mpv_names.h"
#include "player/player_helpers.h"

#include <qcoro/qcorotimer.h>
#include <utility>
#include <vector>

namespace vexo {

namespace {

QString n(const char* name)
{
    return QString::fromUtf8(name);
}

void configLine(const QString& text)
{
    vexoStdout(QStringLiteral("[PLAYER_CONFIG] ") + text);
}

void logSkipped(const QString& name, const QString& value, const QString& error)
{
    configLine(
        QStringLiteral("Skipped \"") + name + QLatin1Char('=') + value + QStringLiteral("\": ") + error);
}

} // namespace

PlayerProfileSets playerProfileSets(bool isLive)
{
    using namespace mpvname;
    PlayerProfileSets sets;
    // These bound how much input is examined before playback starts and keep the initial cache
    // fill from holding it back.
    sets.fastStart = {
        { n(kDemuxerLavfAnalyzeduration), QStringLiteral("0.6") },
        { n(kDemuxerLavfProbesize), QStringLiteral("1000000") },
        { n(kCachePauseInitial), QStringLiteral("no") },
        { n(kAudioBuffer), QStringLiteral("0.2") },
    };
    if (isLive)
        sets.fastStart.append({ n(kVideoLatencyHacks), QStringLiteral("yes") });

    // Live trades buffer for delay: 3 s of cache and 1 s of read-ahead against 30 s and 10 s on
    // demand, and it gives up on a silent network after 5 s instead of 10 s. With cache-pause off,
    // a drained cache does not pause playback by itself.
    sets.stream = {
        { n(kCache), QStringLiteral("yes") },
        { n(kCachePause), QStringLiteral("no") },
        { n(kCacheSecs), isLive ? QStringLiteral("3") : QStringLiteral("30") },
        { n(kDemuxerReadaheadSecs), isLive ? QStringLiteral("1") : QStringLiteral("10") },
        { n(kDemuxerMaxBytes), isLive ? QStringLiteral("25M") : QStringLiteral("32M") },
        { n(kDemuxerMaxBackBytes), isLive ? QStringLiteral("10M") : QStringLiteral("16M") },
        { n(kNetworkTimeout), isLive ? QStringLiteral("5") : QStringLiteral("10") },
        { n(kForceSeekable), isLive ? QStringLiteral("no") : QStringLiteral("yes") },
        { n(kVdLavcThreads), QStringLiteral("0") },
        { n(kHwdec), QStringLiteral("auto") },
    };

    // The profile has to be written first: mpv applies a profile as a group of options, so the
    // scaler and dither entries after it override its values. Moved to the end, it could overwrite
    // them.
    if (!isLive)
        sets.picture.append({ n(kProfile), QStringLiteral("gpu-hq") });
    sets.picture.append(
        { n(kScale), isLive ? QStringLiteral("spline36") : QStringLiteral("ewa_lanczossharp") });
    sets.picture.append({ n(kDscale), QStringLiteral("mitchell") });
    sets.picture.append({ n(kDither), QStringLiteral("fruit") });
    sets.picture.append({ n(kTargetPrim), QStringLiteral("auto") });
    sets.picture.append({ n(kTargetTrc), QStringLiteral("auto") });
    // On-demand only. The last two belong together: mpv interpolates frames only when video-sync
    // is one of its display modes, and tscale is the filter that interpolation uses.
    if (!isLive) {
        sets.picture.append({ n(kTscale), QStringLiteral("oversample") });
        sets.picture.append({ n(kHdrComputePeak), QStringLiteral("yes") });
        sets.picture.append({ n(kToneMapping), QStringLiteral("bt.2390") });
        sets.picture.append({ n(kDeband), QStringLiteral("yes") });
        sets.picture.append({ n(kInterpolation), QStringLiteral("yes") });
        sets.picture.append({ n(kVideoSync), QStringLiteral("display-resample") });
    }
    return sets;
}

// Name and value are taken by copy because the coroutine frame must still own them for the log
// line after the wait.
QCoro::Task<> setMpvProperty(QPointer<PlayerEngine> engine, QString name, QString value)
{
    if (!engine)
        co_return;
    const EngineReply reply = co_await engine->writeProperty(name, value);
    if (!reply.ok())
        logSkipped(name, value, reply.errorText);
}

QCoro::Task<> applyPlayerProfile(QPointer<PlayerEngine> engine, bool isLive)
{
    const PlayerProfileSets sets = playerProfileSets(isLive);
    // The steps point into sets, which lives in the coroutine frame and so stays valid across the
    // waits below.
    const std::pair<QString, const PropertyList*> steps[] = {
        { QStringLiteral("Applying fast-start (probe) settings"), &sets.fastStart },
        { isLive ? QStringLiteral("Applying LIVE low-latency settings")
                 : QStringLiteral("Applying VOD settings"),
            &sets.stream },
        { QStringLiteral("Applying desktop high-quality settings"), &sets.picture },
    };
    // Every write is handed to the engine at once, in order: the engine
    // applies them in the order they came and acknowledges each, so the whole
    // profile costs one wait instead of one per property. The answers are
    // then taken in the same order, each set under its heading.
    std::vector<QCoro::Task<EngineReply>> replies;
    // Without an engine no write is made and replies stays empty; the headings are still logged.
    if (engine) {
        for (const auto& [heading, set] : steps) {
            for (const auto& [name, value] : *set)
                replies.push_back(engine->writeProperty(name, value));
        }
    }
    // Runs on across the three sets, as replies is one flat list: live has five fast-start
    // entries, so its first stream answer is number 5, on demand it is number 4. Both loops must
    // therefore walk the sets in the same order.
    std::size_t next = 0;
    for (const auto& [heading, set] : steps) {
        configLine(heading);
        for (const auto& [name, value] : *set) {
            if (next >= replies.size())
                break;
            const EngineReply reply = co_await replies[next++];
            if (!reply.ok())
                logSkipped(name, value, reply.errorText);
        }
    }
}

QString subDelayText(double seconds)
{
    // QString::number ignores the user's locale, so the engine gets a decimal point: -1.5 becomes
    // "-1.50".
    return QString::number(seconds, 'f', 2);
}

QCoro::Task<> setSubDelay(QPointer<PlayerEngine> engine, double seconds)
{
    if (!engine)
        co_return;
    const EngineReply reply = co_await engine->writeProperty(n(mpvname::kSubDelay), subDelayText(seconds));
    if (!reply.ok())
        configLine(QStringLiteral("sub-delay failed: ") + reply.errorText);
}

QCoro::Task<std::optional<double>> readVideoFps(QPointer<PlayerEngine> engine)
{
    // A failed read ends the search. The second property is asked only when the first one's value
    // does not parse or is out of range, such as "0".
    for (const char* name : { mpvname::kContainerFps, mpvname::kEstimatedVfFps }) {
        if (!engine)
            co_return std::nullopt;
        const EngineReply reply = co_await engine->readProperty(n(name));
        if (!reply.ok()) {
            configLine(QStringLiteral("fps read failed: ") + reply.errorText);
            co_return std::nullopt;
        }
        bool ok = false;
        const double v = reply.value.trimmed().toDouble(&ok);
        // Both limits are exclusive, and a NaN fails the comparisons, so neither reaches
        // snapFrameRate.
        if (ok && v > 5 && v < 130)
            co_return snapFrameRate(v);
    }
    co_return std::nullopt;
}

void setHlsBitrateMax(PlayerEngine* engine)
{
    // Nothing is awaited here, so a plain pointer is enough.
    if (engine)
        engine->writePropertyNoReply(n(mpvname::kHlsBitrate), QStringLiteral("max"));
}

QCoro::Task<> reportPlaybackDiagnostics(QPointer<PlayerEngine> engine, DiagnosticsHooks hooks)
{
    QString previous;
    for (int i = 0; i < hooks.passes; ++i) {
        if (!engine || !hooks.stillShown())
            co_return;
        const EngineReply decoder = co_await engine->readProperty(n(mpvname::kHwdecCurrent));
        // Stays default-constructed when the first read failed or the engine went away; the two
        // checks below return before its value is used.
        EngineReply output;
        if (engine && decoder.ok())
            output = co_await engine->readProperty(n(mpvname::kCurrentVo));
        // The page may have closed during the reads. No wait lies between this check and the hook
        // calls below, so they run while the page is still shown.
        if (!engine || !hooks.stillShown())
            co_return;
        if (!decoder.ok() || !output.ok()) {
            debugLog(QStringLiteral("[LAB] video path read failed: ")
                + (decoder.ok() ? output.errorText : decoder.errorText));
            co_return;
        }
        const QString dec = decoder.value.trimmed();
        const QString vo = output.value.trimmed();
        const QString line = QStringLiteral("hwdec=") + (dec.isEmpty() ? QStringLiteral("?") : dec)
            + QStringLiteral("  vo=") + (vo.isEmpty() ? QStringLiteral("?") : vo);
        // Logs only a changed line, while the stage is set on each pass that gets this far.
        if (line != previous) {
            // Two seconds per pass, matching the default interval: the third pass (i = 2) prints
            // "t+4s".
            debugLog(QStringLiteral("[LAB] t+") + QString::number(2 * i) + QStringLiteral("s  ") + line);
            previous = line;
        }
        hooks.setStage(QStringLiteral("player ") + hooks.videoSummary() + QLatin1Char(' ') + line);
        // No wait follows the last pass, so six passes take five intervals.
        if (i + 1 < hooks.passes)
            co_await QCoro::sleepFor(hooks.interval);
    }
}

} // namespace vexo
