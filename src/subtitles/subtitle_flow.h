#pragma once
// The pure decisions of the player's online subtitle flow: the languages of
// a search, the version to offer next, the plan and the judging of an
// automatic pick, the release picker's row marks, the sync prompt's policy
// and what a vote changes in the listed versions. None of them keeps state
// beyond its arguments or fails.
#include "subtitles/subtitle_client.h"
#include "subtitles/subtitle_types.h"

#include <QSet>
#include <QString>
#include <chrono>
#include <limits>
#include <optional>

namespace vexo::subs {

using Micros = std::chrono::microseconds;

// ---- search and automatic pick ---------------------------------------------------
// The first option of each language, in order of first appearance, then
// sorted by langName (plain code-unit comparison, stable).
QList<SubtitleOption> optionLanguages(const QList<SubtitleOption>& options);
// The options of lang, in their order.
QList<SubtitleOption> optionsOfLanguage(const QList<SubtitleOption>& options, const QString& lang);
// The first option other than currentRef that neither the relay nor this
// visit marks tried; else the first other than currentRef; else none.
std::optional<QString> nextUntriedRef(const QList<SubtitleOption>& options,
    const std::optional<QString>& currentRef, const QSet<QString>& tried);

struct AutoPickPlan {
    std::optional<SubtitleOption> direct; // load it at once
    QList<SubtitleOption> candidates; // try them by timing
};
// A confirmed option first; else, with two or more options and a known
// duration, the first three as candidates; else the first option.
AutoPickPlan planAutoPick(const QList<SubtitleOption>& options, bool durationKnown);

struct AutoPickAttempt {
    Micros videoDuration { 0 };
    int tries = 0;
    std::optional<SubtitleOption> bestOption;
    std::optional<QString> bestText;
    double bestMismatch = std::numeric_limits<double>::infinity();
    SubtitleFailure lastError;
};
// Counts the try; true when the text fits the video, otherwise keeps it
// as the best so far when its mismatch is the smallest.
bool considerCandidate(AutoPickAttempt& attempt, const SubtitleOption& option, const QString& text);
// The failures that end an automatic pick: no further candidate is tried.
bool stopsAutoPick(const QString& failureKey);

// "<langName> · Version n", or "<langName> · <provider>" without n.
QString subtitleTrackTitle(const QString& langName, std::optional<int> n, const QString& provider);

// ---- release picker ----------------------------------------------------------------
struct ReleaseRowStatus {
    bool isCurrent = false;
    bool tried = false;
    bool confirmed = false;
    int upVotes = 0;
    bool operator==(const ReleaseRowStatus&) const = default;
};
ReleaseRowStatus releaseRowStatus(const SubtitleOption& option, bool externalShowing,
    const std::optional<QString>& loadedRef, const QSet<QString>& triedVariantKeys);
// Shown when an external subtitle is active with its text and the engine's
// subtitle track is not "no".
bool externalSubtitleShowing(bool active, bool hasText, const QString& engineSid);

// ---- sync prompt -----------------------------------------------------------------------
enum class SyncAnswer { Yes, No, Later };
// "SyncAnswer.yes", "SyncAnswer.no", "SyncAnswer.later"
QString describe(SyncAnswer answer);

// How long a version must be watched before it is asked about, and how
// often it is asked.
struct SyncPromptPolicy {
    Micros firstAfter = std::chrono::seconds(180);
    Micros nextAfter = std::chrono::seconds(600);
    Micros maxGap = std::chrono::seconds(2);
    int maxAsks = 2;
    std::optional<QString> key;
    int asked = 0;
    bool suppressed = true;
    bool due = false;
    Micros watched { 0 };
    std::optional<Micros> lastPosition;

    void arm(const QString& ledgerKey, bool handled, int askedBefore);
    void disarm();
    // Counts watched time; true when this tick made the prompt due.
    bool tick(Micros position, bool eligible, bool playing);
    // The watched time counted so far; the asking is counted.
    Micros markShown();
    void answer(SyncAnswer answer);
};

// The 29 days after a download during which a version may be asked about.
inline constexpr qint64 kSyncAskWindowSeconds = 29LL * 24 * 3600; // 2,505,600
bool syncPromptAllowed(bool hasQuery, bool isLive, const QDateTime& now, std::optional<int> n,
    const QString& ref, const QDateTime& loadedAt);
// itemKey|lang|variantKey
QString syncLedgerKey(const QString& itemKey, const QString& lang, const QString& variantKey);

// What an answer votes on.
struct SubtitleFeedback {
    QString ledgerKey;
    QString ref;
    QString lang;
    std::optional<QueryParams> query;
    double delay = 0.0;
    double speed = 1.0;
    Micros videoDuration { 0 };
    Micros watched { 0 };

    // A copy with the new timing when ref is this feedback's and the timing differs.
    SubtitleFeedback withTiming(const QString& otherRef, double newDelay, double newSpeed) const;
};

SubtitleOption withVote(const SubtitleOption& option, const QString& ref, const VoteResult& result, bool yes);
QList<SubtitleOption> applyVoteResult(const QList<SubtitleOption>& options, const QString& lang,
    const QString& ref, const VoteResult& result, bool yes);

} // namespace vexo::subs
