/*
 * Chooses which listed subtitle to load, when to ask about its sync, and how a vote changes the
 * list. An automatic pick begins with planAutoPick; considerCandidate then judges the candidates
 * one by one and gathers the closest miss in a shared AutoPickAttempt. SyncPromptPolicy holds
 * state between calls: arm selects a version, tick adds up watched time, markShown counts the
 * asking, and answer decides whether to go on.
 */
#include "subtitles/subtitle_flow.h"

#include "core/i18n/translations.h"
#include "subtitles/subtitle_store.h"
#include "subtitles/subtitle_sync.h"

#include <algorithm>

namespace vexo::subs {

QList<SubtitleOption> optionLanguages(const QList<SubtitleOption>& options)
{
    QList<SubtitleOption> kept;
    QSet<QString> seen;
    for (const SubtitleOption& o : options) {
        if (seen.contains(o.lang))
            continue;
        seen.insert(o.lang);
        kept.append(o);
    }
    // Sorted only after the duplicates are gone, so each language keeps its first listed option.
    // Two codes sharing a langName both stay.
    std::stable_sort(kept.begin(), kept.end(),
        [](const SubtitleOption& a, const SubtitleOption& b) { return a.langName < b.langName; });
    return kept;
}

QList<SubtitleOption> optionsOfLanguage(const QList<SubtitleOption>& options, const QString& lang)
{
    QList<SubtitleOption> out;
    for (const SubtitleOption& o : options) {
        if (o.lang == lang)
            out.append(o);
    }
    return out;
}

std::optional<QString> nextUntriedRef(const QList<SubtitleOption>& options,
    const std::optional<QString>& currentRef, const QSet<QString>& tried)
{
    for (const SubtitleOption& o : options) {
        if (currentRef && o.ref == *currentRef)
            continue;
        // Either source marks a version tried: the option's own flag or this visit's set. The set
        // holds variant keys, so the ref is converted before the lookup.
        if (!o.triedByMe && !tried.contains(subtitleVariantKey(o.ref)))
            return o.ref;
    }
    for (const SubtitleOption& o : options) {
        if (!currentRef || o.ref != *currentRef)
            return o.ref;
    }
    return std::nullopt;
}

AutoPickPlan planAutoPick(const QList<SubtitleOption>& options, bool durationKnown)
{
    AutoPickPlan plan;
    if (options.isEmpty())
        return plan;
    for (const SubtitleOption& o : options) {
        if (o.confirmed) {
            plan.direct = o;
            return plan;
        }
    }
    if (options.size() >= 2 && durationKnown) {
        plan.candidates = options.mid(0, 3);
        return plan;
    }
    plan.direct = options.first();
    return plan;
}

bool considerCandidate(AutoPickAttempt& attempt, const SubtitleOption& option, const QString& text)
{
    ++attempt.tries;
    if (timingFits(text, attempt.videoDuration))
        return true;
    const std::optional<double> m = timingMismatch(text, attempt.videoDuration);
    // Starting from infinity, the first finite mismatch is kept. The comparison is strict, so a
    // tie keeps the earlier candidate: 0.4, 0.2, 0.2 ends with the second.
    if (m && *m < attempt.bestMismatch) {
        attempt.bestMismatch = *m;
        attempt.bestOption = option;
        attempt.bestText = text;
    }
    return false;
}

bool stopsAutoPick(const QString& failureKey)
{
    // Keys outside this set, such as "subErr.empty" for an empty input, let the pick go on to the
    // next candidate.
    static const QSet<QString> stops = { QStringLiteral("subErr.hourly"), QStringLiteral("subErr.quota"),
        QStringLiteral("subErr.busy"), QStringLiteral("subErr.device"), QStringLiteral("subErr.unavailable"),
        QStringLiteral("subErr.network"), QStringLiteral("subErr.timeout"),
        QStringLiteral("subErr.serverTimeout") };
    return stops.contains(failureKey);
}

QString subtitleTrackTitle(const QString& langName, std::optional<int> n, const QString& provider)
{
    const QString tail
        = n ? vexo::trArgs(u"sub.version", { { QStringLiteral("n"), QString::number(*n) } }) : provider;
    return langName + QStringLiteral(" \u00B7 ") + tail;
}

ReleaseRowStatus releaseRowStatus(const SubtitleOption& option, bool externalShowing,
    const std::optional<QString>& loadedRef, const QSet<QString>& triedVariantKeys)
{
    ReleaseRowStatus s;
    s.isCurrent = externalShowing && loadedRef && *loadedRef == option.ref;
    s.tried = option.triedByMe || triedVariantKeys.contains(subtitleVariantKey(option.ref));
    s.confirmed = option.confirmed;
    s.upVotes = option.up;
    return s;
}

bool externalSubtitleShowing(bool active, bool hasText, const QString& engineSid)
{
    return active && hasText && engineSid != QLatin1String("no");
}

QString describe(SyncAnswer answer)
{
    switch (answer) {
    case SyncAnswer::Yes:
        return QStringLiteral("SyncAnswer.yes");
    case SyncAnswer::No:
        return QStringLiteral("SyncAnswer.no");
    case SyncAnswer::Later:
        break;
    }
    return QStringLiteral("SyncAnswer.later");
}

void SyncPromptPolicy::arm(const QString& ledgerKey, bool handled, int askedBefore)
{
    // Arming the same version again must not restart its count, so watched time and a pending
    // prompt survive, and the new handled and askedBefore are ignored.
    if (key && *key == ledgerKey)
        return;
    key = ledgerKey;
    asked = askedBefore;
    suppressed = handled || askedBefore >= maxAsks;
    due = false;
    watched = Micros { 0 };
}

void SyncPromptPolicy::disarm()
{
    key.reset();
    suppressed = true;
    due = false;
    watched = Micros { 0 };
}

bool SyncPromptPolicy::tick(Micros position, bool eligible, bool playing)
{
    const std::optional<Micros> previous = lastPosition;
    // Stored before the checks, so that time spent paused or not eligible is not added as one step
    // when counting resumes.
    lastPosition = position;
    if (!key || suppressed || due || !playing || !eligible || !previous)
        return false;
    const Micros step = position - *previous;
    // Seeks are not watched time. With the default maxGap, 10 s to 10.5 s adds 0.5 s; a jump to 60
    // s adds nothing, and the next step is measured from there.
    if (step <= Micros { 0 } || step > maxGap)
        return false;
    watched += step;
    // By default the first asking needs 180 s and a later one 600 s, counted anew because
    // markShown zeroes the count.
    if ((asked == 0 && watched >= firstAfter) || (asked >= 1 && watched >= nextAfter)) {
        due = true;
        return true;
    }
    return false;
}

Micros SyncPromptPolicy::markShown()
{
    const Micros w = watched;
    due = false;
    ++asked;
    watched = Micros { 0 };
    return w;
}

void SyncPromptPolicy::answer(SyncAnswer a)
{
    // Expects markShown to have counted this asking. With maxAsks at 2, the first Later (asked 1)
    // keeps the policy running and the second (asked 2) ends it.
    if (a != SyncAnswer::Later || asked >= maxAsks)
        suppressed = true;
}

bool syncPromptAllowed(bool hasQuery, bool isLive, const QDateTime& now, std::optional<int> n,
    const QString& ref, const QDateTime& loadedAt)
{
    if (isLive || ref.isEmpty() || !n || !hasQuery)
        return false;
    return loadedAt.secsTo(now) < kSyncAskWindowSeconds;
}

QString syncLedgerKey(const QString& itemKey, const QString& lang, const QString& variantKey)
{
    return itemKey + QLatin1Char('|') + lang + QLatin1Char('|') + variantKey;
}

SubtitleFeedback SubtitleFeedback::withTiming(const QString& otherRef, double newDelay, double newSpeed) const
{
    if (otherRef != ref || (newDelay == delay && newSpeed == speed))
        return *this;
    SubtitleFeedback f = *this;
    f.delay = newDelay;
    f.speed = newSpeed;
    return f;
}

SubtitleOption withVote(const SubtitleOption& option, const QString& ref, const VoteResult& result, bool yes)
{
    SubtitleOption o = option;
    if (o.ref == ref) {
        o.up = result.up;
        o.down = result.down;
        o.myVote = yes ? QStringLiteral("yes") : QStringLiteral("no");
    }
    // Confirmation can move between versions, so it is set on any numbered option, not just the
    // one voted on: with confirmedN 3, version 3 gains the mark and version 1 loses it. A result
    // without n leaves the marks alone.
    if (result.n && o.n)
        o.confirmed = result.confirmedN && *result.confirmedN == *o.n;
    return o;
}

QList<SubtitleOption> applyVoteResult(const QList<SubtitleOption>& options, const QString& lang,
    const QString& ref, const VoteResult& result, bool yes)
{
    QList<SubtitleOption> out;
    out.reserve(options.size());
    for (const SubtitleOption& o : options)
        out.append(o.lang == lang ? withVote(o, ref, result, yes) : o);
    return out;
}

} // namespace vexo::subs
