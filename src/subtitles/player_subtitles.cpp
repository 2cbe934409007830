/*
 * Takes subtitles from an online search or a saved file to the screen: a text is downloaded or
 * read, retimed, handed to the engine, and later a prompt asks whether it fits. PlayerSubtitles
 * keeps the state and reaches the player through the target given to attach. Long steps are
 * coroutines that compare m_generation after a wait, and resetBlock raises it so that work for an
 * earlier item is dropped. m_downloadingRef and m_autoPickLang keep downloads from overlapping.
 * Views read the values again on changed.
 */
#include "subtitles/player_subtitles.h"

#include "core/base/log.h"
#include "core/focus/focus_node.h"
#include "core/i18n/language_names.h"
#include "core/i18n/translations.h"
#include "core/storage/storage_service.h"
#include "player/player_helpers.h"
#include "player/player_keys.h"
#include "subtitles/audio_sheet_state.h"
#include "subtitles/player_sheet_flow.h"
#include "subtitles/subtitle_sheet_state.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace vexo::subs {

namespace {

// The widest delay any timing tool sets (the rate tool's limit).
constexpr double kDelayLimit = 600.0;

// The array order is the order in which focus steps. moveAdjustFocus uses the index as the
// position and counts four entries, so a label added here needs the count changed there as well.
const char* const kAdjustLabels[] = { "sub-lift-minus", "sub-lift-plus", "sub-lift-box", "sub-lift-done" };
// Used to find out whether focus is on one of the prompt's answers, both when the prompt appears
// and when it goes away.
const char* const kSyncLabels[] = { "sync-yes", "sync-no", "sync-later" };

// Flattens an option for the view. A missing number becomes 0 and a missing vote an empty string,
// so no key is left undefined; releaseRows starts from this map and adds its own keys.
QVariantMap optionMap(const SubtitleOption& o)
{
    QVariantMap m;
    m.insert(QStringLiteral("ref"), o.ref);
    m.insert(QStringLiteral("lang"), o.lang);
    m.insert(QStringLiteral("langName"), o.langName);
    m.insert(QStringLiteral("provider"), o.provider);
    m.insert(QStringLiteral("release"), o.release);
    m.insert(QStringLiteral("downloads"), o.downloads);
    m.insert(QStringLiteral("n"), o.n.value_or(0));
    m.insert(QStringLiteral("stored"), o.stored);
    m.insert(QStringLiteral("confirmed"), o.confirmed);
    m.insert(QStringLiteral("up"), o.up);
    m.insert(QStringLiteral("down"), o.down);
    m.insert(QStringLiteral("triedByMe"), o.triedByMe);
    m.insert(QStringLiteral("myVote"), o.myVote.value_or(QString()));
    return m;
}

TrArgs langArg(const QString& name)
{
    return { { QStringLiteral("lang"), name } };
}

// A rate as its frame-rate label, else prefix and the rate with decimals.
QString rateText(double rate, int decimals, const QString& prefix = {})
{
    // A label replaces the prefix as well. With 4 decimals, a rate of 1.042 that has no label
    // gives the prefix followed by 1.0420, while a rate with a label gives the label alone.
    if (const std::optional<QString> label = frameRateLabel(rate))
        return *label;
    return prefix + QString::number(rate, 'f', decimals);
}

// Coroutines below take their values from plain functions: GCC 12 mishandles
// class temporaries of ?: and value_or inside coroutine frames.
QString voteThanks(bool confirmed)
{
    if (confirmed)
        return vexo::tr(u"sub.voteThanksConfirmed");
    return vexo::tr(u"sub.voteThanks");
}

QString textOr(const std::optional<QString>& value)
{
    if (value)
        return *value;
    return {};
}

} // namespace

// ------------------------------------------------------------------ targets

vexo::CachedSubtitle toPlayerEntry(const CachedSubtitle& entry)
{
    // Copies four fields. The ref, provider, release, number and time are not passed on, so the
    // full entries have to stay in m_savedSubtitles for loading, deleting and listing.
    vexo::CachedSubtitle p;
    p.language = entry.lang;
    p.variantKey = entry.variantKey;
    p.title = entry.name;
    p.file = entry.file;
    return p;
}

// A target that doesn't override this shows nothing. The false goes back through
// setExternalSubtitle to applyDownloadedSubtitle, which then marks the text as refused by the
// engine.
QCoro::Task<bool> PlayerSubtitleTarget::showSubtitleText(QString srt, QString title, QString lang)
{
    Q_UNUSED(srt);
    Q_UNUSED(title);
    Q_UNUSED(lang);
    co_return false;
}

QCoro::Task<> PlayerSubtitleTarget::setEngineSubDelay(double seconds)
{
    Q_UNUSED(seconds);
    co_return;
}

// Without a frame rate applyAutoRate still runs and passes the missing value on to its estimates.
QCoro::Task<std::optional<double>> PlayerSubtitleTarget::readVideoFps()
{
    co_return std::nullopt;
}

void PlayerStateTarget::applyRestoredSubtitleList(
    const QList<CachedSubtitle>& entries, const QStringList& tried)
{
    if (!m_state)
        return;
    QList<vexo::CachedSubtitle> list;
    list.reserve(entries.size());
    for (const CachedSubtitle& e : entries)
        list.append(toPlayerEntry(e));
    m_state->applyRestoredSubtitleList(list, tried);
}

void PlayerStateTarget::setSubtitleDelay(double seconds)
{
    if (m_state)
        m_state->setSubtitleDelay(seconds);
}

void PlayerStateTarget::setSubtitleSpeed(double speed)
{
    if (m_state)
        m_state->setSubtitleSpeed(speed);
}

PlayerSubtitleStyle PlayerStateTarget::subtitleStyle() const
{
    return m_state ? m_state->subtitleStyle() : PlayerSubtitleStyle {};
}

void PlayerStateTarget::setSubtitleStyle(const PlayerSubtitleStyle& style)
{
    if (m_state)
        m_state->setSubtitleStyle(style);
}

QCoro::Task<bool> PlayerStateTarget::showSubtitleText(QString srt, QString title, QString lang)
{
    // The weak pointer is copied into the coroutine, so the code after the wait uses the reply
    // alone and touches neither this target nor the player, both of which may be gone by then.
    QPointer<PlayerScreenState> state = m_state;
    if (!state)
        co_return false;
    const EngineReply reply
        = co_await state->showSubtitleText(std::move(srt), std::move(title), std::move(lang));
    co_return reply.ok();
}

QCoro::Task<> PlayerStateTarget::setEngineSubDelay(double seconds)
{
    QPointer<PlayerScreenState> state = m_state;
    if (state)
        co_await state->applyEngineSubDelay(seconds);
}

void PlayerStateTarget::selectSubtitleTrack(const QString& id)
{
    if (m_state)
        m_state->selectSubtitleTrack(id);
}

QString PlayerStateTarget::currentSubtitleTrack() const
{
    // With no player the answer is the engine's id for no track, so callers comparing ids need no
    // extra case for a missing player.
    return m_state ? m_state->currentSubtitleTrack() : QStringLiteral("no");
}

QList<EngineTrack> PlayerStateTarget::subtitleTracks() const
{
    return m_state ? m_state->subtitleTracks() : QList<EngineTrack> {};
}

QString PlayerStateTarget::textSubtitleTrackId() const
{
    return m_state ? m_state->textSubtitleTrackId() : QString();
}

QCoro::Task<std::optional<double>> PlayerStateTarget::readVideoFps()
{
    QPointer<PlayerScreenState> state = m_state;
    if (!state)
        co_return std::nullopt;
    co_return co_await state->readSubtitleVideoFps();
}

void PlayerStateTarget::showFloatingText(const QString& text, std::chrono::milliseconds duration)
{
    if (m_state)
        m_state->showFloatingText(text, duration);
}

void PlayerStateTarget::rebuild()
{
    if (m_state)
        m_state->notifySubtitleStateChanged();
}

void PlayerStateTarget::afterNextFrame(std::function<void()> fn)
{
    if (!m_state) {
        // Even without a player the function runs later from the event loop, not inside this call.
        // Callers can rely on their own code finishing first in both cases.
        QTimer::singleShot(0, std::move(fn));
        return;
    }
    m_state->runAfterNextFrame(std::move(fn));
}

FocusNode* PlayerStateTarget::focusNode(const QString& label) const
{
    return m_state ? m_state->subtitleFocusNode(label) : nullptr;
}

void PlayerStateTarget::focusPlayer()
{
    if (m_state)
        m_state->focusVideo();
}

// ------------------------------------------------------------------ the state

PlayerSubtitles::PlayerSubtitles(SubtitleStore& store, PlayerSubtitlesOptions options, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_options(std::move(options))
{
    m_syncPromptTimer.setSingleShot(true);
    m_sheetMessageTimer.setSingleShot(true);
    // A prompt left without an answer counts as Later: it closes, but sends no vote and is not
    // marked as answered.
    connect(&m_syncPromptTimer, &QTimer::timeout, this, [this]() { answerSyncPrompt(SyncAnswer::Later); });
    connect(&m_sheetMessageTimer, &QTimer::timeout, this, [this]() {
        if (!shown())
            return;
        m_sheetMessage.clear();
        emit changed();
    });
}

PlayerSubtitles::~PlayerSubtitles() = default;

// Binds the state to a player and starts it afresh. The target is stored first because resetBlock
// writes delay 0 and speed 1 through it. What resetBlock leaves alone, such as the open sheet, the
// adjust mode and the prompt's timings, is set by hand afterwards. A null target is accepted; the
// setters then change just the local copies.
void PlayerSubtitles::attach(PlayerSubtitleTarget* target)
{
    m_target = target;
    resetBlock();
    m_externalSubtitleActive = false;
    m_loadedTitle.clear();
    m_videoFps.reset();
    m_positionAdjustActive = false;
    m_adjustKeysDown.clear();
    m_subtitleSheetOpen = false;
    m_sheetMessage.clear();
    m_sheetMessageTimer.stop();
    m_sheetTracks.clear();
    m_syncPolicy = SyncPromptPolicy {};
    m_syncPolicy.firstAfter = m_options.timings.syncFirstAfter;
    m_syncPolicy.nextAfter = m_options.timings.syncNextAfter;
    // The lift and the dark box as stored when the player starts.
    const StorageService& s = storage();
    // Stored settings win over the player's current style. The lift is clamped in both cases, so a
    // value out of range doesn't reach m_liftLevel.
    if (s.isInitialized()) {
        m_liftLevel = StorageService::clampSubtitleLift(s.subtitleLift());
        m_darkBoxOn = s.subtitleDarkBox();
    } else if (m_target) {
        const PlayerSubtitleStyle style = m_target->subtitleStyle();
        m_liftLevel = StorageService::clampSubtitleLift(style.lift);
        m_darkBoxOn = style.darkBox;
    }
    emit changed();
}

QDateTime PlayerSubtitles::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

SubtitleClient& PlayerSubtitles::client() const
{
    return m_options.client ? *m_options.client : SubtitleClient::instance();
}

StorageService& PlayerSubtitles::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

// Tells a coroutine after a wait that its result no longer belongs here. A search that began at
// generation 4 finds 5 once resetBlock has run and drops its options. Where a busy flag must be
// cleared although nothing is shown, the callers compare the bare number instead.
bool PlayerSubtitles::isStale(quint64 generation) const
{
    return !shown() || generation != m_generation;
}

// While a target is attached its value counts; m_delay is the copy that setDelayValue keeps for
// the time without one. The speed works the same way.
double PlayerSubtitles::subtitleDelay() const
{
    return m_target ? m_target->subtitleDelay() : m_delay;
}

double PlayerSubtitles::subtitleSpeed() const
{
    return m_target ? m_target->subtitleSpeed() : m_speed;
}

void PlayerSubtitles::setDelayValue(double seconds)
{
    m_delay = seconds;
    if (m_target)
        m_target->setSubtitleDelay(seconds);
}

void PlayerSubtitles::setSpeedValue(double speed)
{
    m_speed = speed;
    if (m_target)
        m_target->setSubtitleSpeed(speed);
}

Micros PlayerSubtitles::currentDuration() const
{
    return m_target ? m_target->duration() : Micros { 0 };
}

Micros PlayerSubtitles::currentPosition() const
{
    return m_target ? m_target->position() : Micros { 0 };
}

// An empty language means that the delay belongs to the item itself and not to one subtitle.
// adjustDelay saves under it when no external subtitle is on, and restore reads the same entry
// back with an empty language.
QString PlayerSubtitles::timingLang() const
{
    return textOr(externalSubtitleLang());
}

QString PlayerSubtitles::timingVariantKey() const
{
    return externalSubtitleLang() ? m_loadedVariantKey : QString();
}

// The epoch stands in for a missing load time, so syncPromptAllowed is given a valid date in
// either case.
QDateTime PlayerSubtitles::loadedAtOrEpoch() const
{
    return m_loadedAt ? *m_loadedAt : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

QString PlayerSubtitles::delayText() const
{
    return formatSubtitleDelay(subtitleDelay());
}

QString PlayerSubtitles::suggestedRateLabel() const
{
    if (!m_suggestedRate)
        return {};
    return frameRateLabel(*m_suggestedRate).value_or(QString::number(*m_suggestedRate, 'f', 4));
}

QString PlayerSubtitles::engineSubtitleTrack() const
{
    return m_target ? m_target->currentSubtitleTrack() : QStringLiteral("no");
}

QString PlayerSubtitles::textTrackId() const
{
    return m_target ? m_target->textSubtitleTrackId() : QString();
}

bool PlayerSubtitles::externalSubtitleShowing() const
{
    // Flag and text don't settle it alone: the engine's current track goes into the answer too,
    // since the engine may have moved to another track while both were still set.
    return subs::externalSubtitleShowing(
        m_externalSubtitleActive, m_externalSubtitleText.has_value(), engineSubtitleTrack());
}

QStringList PlayerSubtitles::triedVariantKeyList() const
{
    QStringList l = m_triedVariantKeys.values();
    // A QSet has no fixed order, so sorting makes the same keys give the same list each time.
    l.sort();
    return l;
}

QVariantList PlayerSubtitles::onlineOptionsList() const
{
    QVariantList l;
    for (const SubtitleOption& o : m_onlineOptions)
        l.append(optionMap(o));
    return l;
}

QVariantList PlayerSubtitles::onlineLanguagesList() const
{
    QVariantList l;
    // No search yet and a search without results both give an empty list here; onlineLanguages
    // keeps the two apart.
    if (m_onlineLanguages) {
        for (const SubtitleOption& o : *m_onlineLanguages)
            l.append(optionMap(o));
    }
    return l;
}

QVariantList PlayerSubtitles::savedSubtitleList() const
{
    QVariantList l;
    for (const CachedSubtitle& e : m_savedSubtitles) {
        QVariantMap m;
        m.insert(QStringLiteral("lang"), e.lang);
        m.insert(QStringLiteral("name"), e.name);
        m.insert(QStringLiteral("provider"), e.provider);
        m.insert(QStringLiteral("release"), e.release);
        m.insert(QStringLiteral("ref"), e.ref);
        m.insert(QStringLiteral("n"), e.n.value_or(0));
        m.insert(QStringLiteral("variantKey"), e.variantKey);
        m.insert(QStringLiteral("ts"), e.ts);
        m.insert(QStringLiteral("title"), subtitleTrackTitle(e.name, e.n, e.provider));
        l.append(m);
    }
    return l;
}

// ------------------------------------------------------------------ the item

QString PlayerSubtitles::subtitleItemKey() const
{
    return m_target ? vexo::subtitleItemKey(m_target->currentItem()) : QString();
}

bool PlayerSubtitles::currentItemIsLive() const
{
    return m_target && m_target->currentItem().type == QLatin1String("live");
}

std::optional<QString> PlayerSubtitles::externalSubtitleLang() const
{
    // The loaded text and language outlive the moment the subtitle is switched off. Testing the
    // flag here stops a later timing change from being saved under a subtitle that isn't in use.
    if (m_externalSubtitleActive && m_externalSubtitleText)
        return m_loadedLang;
    return std::nullopt;
}

QList<SubtitleOption> PlayerSubtitles::optionsForLanguage(const QString& lang) const
{
    return optionsOfLanguage(m_onlineOptions, lang);
}

// ------------------------------------------------------------------ hooks

void PlayerSubtitles::pruneSubtitlesOnce()
{
    m_store.pruneSubtitlesOnce();
}

// Clears what belongs to one item, including the timing in the attached player. It emits nothing,
// so attach can set further fields before views read again; a caller has to emit changed itself.
void PlayerSubtitles::resetBlock()
{
    m_onlineLanguages.reset();
    m_onlineOptions.clear();
    m_onlineError.reset();
    m_timingMismatchText.reset();
    m_downloadingRef.reset();
    m_loadedRef.reset();
    m_lastSubtitleQuery.reset();
    m_loadedLang.reset();
    m_externalSubtitleText.reset();
    m_firstRatePoint.reset();
    m_suggestedRate.reset();
    m_loadedReleaseName.reset();
    m_onlineNotice.reset();
    m_loadedVersion.reset();
    m_loadedQuery.reset();
    m_loadedAt.reset();
    m_autoPickLang.reset();
    m_savedSubtitles.clear();
    setDelayValue(0.0);
    setSpeedValue(1.0);
    // Coroutines still waiting for the old item see a different number and return without clearing
    // the busy flags. That is why the search, download and automatic pick flags are reset here.
    ++m_generation;
    m_searchingOnline = false;
    m_loadedVariantKey.clear();
    m_triedVariantKeys.clear();
    m_autoPickTotal = 0;
    m_autoPickTry = 0;
    m_syncPolicy.disarm();
    m_syncPromptTimer.stop();
    m_syncPromptVisible = false;
    m_pendingFeedback.reset();
    // The picker lists the options of the previous item.
    m_pickerOpen = false;
    m_pickerOptions.clear();
}

void PlayerSubtitles::resetSubtitleState()
{
    resetBlock();
    emit changed();
}

void PlayerSubtitles::restoreSavedSubtitle()
{
    restore();
}

void PlayerSubtitles::beginOpen()
{
    // The engine drops its text tracks with every open.
    if (m_externalSubtitleActive) {
        // The flag alone is dropped. Text, language and timing stay, so showExternalSubtitle can
        // hand the same subtitle to the engine again.
        m_externalSubtitleActive = false;
        emit changed();
    }
}

void PlayerSubtitles::refreshSubtitleSheet()
{
    if (!shown())
        return;
    m_target->rebuild();
    emit changed();
}

void PlayerSubtitles::showPlayerMessage(const QString& text)
{
    if (!shown())
        return;
    // The serial lets a caller find out whether somebody else spoke during a wait: it keeps the
    // number, waits, and stays quiet if the number has grown. A message dropped above because
    // nothing is shown doesn't count.
    ++m_messageSerial;
    if (!m_subtitleSheetOpen) {
        m_target->showFloatingText(text, m_options.timings.playerMessage);
        return;
    }
    m_sheetMessage = text;
    // Starting a running timer begins it again, so a second message gets its full time instead of
    // the rest of the first one's.
    m_sheetMessageTimer.start(m_options.timings.sheetMessage);
    emit changed();
}

void PlayerSubtitles::markOptionTried(const QString& itemKey, const SubtitleOption& option)
{
    // The store is given the ref, while the set in memory holds variant keys. A ref without a
    // variant key is therefore recorded in the store alone.
    m_store.markTried(itemKey, option.ref);
    const QString vk = subtitleVariantKey(option.ref);
    if (!vk.isEmpty())
        m_triedVariantKeys.insert(vk);
}

// ------------------------------------------------------------------ search

QCoro::Task<> PlayerSubtitles::searchSubtitlesOnline()
{
    // One search runs at a time. A second call returns at once, and the running search fills in
    // the results for both.
    if (m_searchingOnline || !shown())
        co_return;
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    m_searchingOnline = true;
    m_onlineError.reset();
    m_onlineNotice.reset();
    refreshSubtitleSheet();
    const SubtitleQuery query = co_await buildSubtitleQuery(m_target->currentItem(), m_options.vodIds);
    if (!self)
        co_return;
    if (!isStale(generation)) {
        m_lastSubtitleQuery = query;
        const QList<SubtitleOption> options = co_await client().searchSubtitles(query);
        if (!self)
            co_return;
        if (!isStale(generation)) {
            m_onlineOptions = options;
            m_onlineLanguages = optionLanguages(options);
            if (m_onlineLanguages->isEmpty()) {
                // An empty result is treated as a failed search and takes the client's error text,
                // so an error and a notice are not set together.
                m_onlineError = client().lastSearchErrorText();
                m_onlineNotice.reset();
            } else {
                m_onlineError.reset();
                const std::optional<QString>& notice = client().partialNotice();
                if (notice)
                    m_onlineNotice = vexo::tr(*notice);
                else
                    m_onlineNotice.reset();
            }
        }
    }
    // After a reset the busy flag may already belong to a newer search, so an old run leaves it
    // alone. The bare generation is compared here because the flag has to be cleared even if the
    // player is no longer shown.
    if (generation != m_generation)
        co_return;
    // Focus is read before the refresh below, because the search button may disappear with it. If
    // the button had focus, focus moves to the first result or to the refresh button instead of
    // getting lost.
    FocusNode* searchButton = m_target ? m_target->focusNode(QStringLiteral("sub-online-search")) : nullptr;
    const bool searchHadFocus = searchButton && searchButton->hasFocus();
    m_searchingOnline = false;
    if (!shown())
        co_return;
    refreshSubtitleSheet();
    if (!searchHadFocus)
        co_return;
    const bool any = m_onlineLanguages && !m_onlineLanguages->isEmpty();
    // The nodes for the results exist once the view has been rebuilt, so the request waits for the
    // next frame and then checks again that the player is there.
    m_target->afterNextFrame([self, any]() {
        if (!self || !self->shown())
            return;
        if (FocusNode* n = self->m_target->focusNode(
                any ? QStringLiteral("sub-online-first") : QStringLiteral("sub-online-refresh")))
            n->requestFocus();
    });
}

// ------------------------------------------------------------------ automatic pick

QCoro::Task<> PlayerSubtitles::autoPickSubtitle(QString lang)
{
    // Downloads and automatic picks share the ref that is shown as downloading, so either one
    // running blocks a new start.
    if (m_autoPickLang || m_downloadingRef || !shown())
        co_return;
    // A length below one second counts as unknown. The plan learns of this, since candidates are
    // compared with the video's length.
    const AutoPickPlan plan
        = planAutoPick(optionsForLanguage(lang), m_target->duration() >= std::chrono::seconds(1));
    if (plan.direct) {
        // This comes before m_autoPickLang is set, because downloadAndLoadOption returns at once
        // while an automatic pick is marked as running.
        co_await downloadAndLoadOption(*plan.direct);
        co_return;
    }
    if (plan.candidates.isEmpty())
        co_return;
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    const QString itemKey = subtitleItemKey();
    AutoPickAttempt attempt;
    attempt.videoDuration = m_target->duration();
    m_autoPickLang = lang;
    m_autoPickTotal = int(plan.candidates.size());
    m_autoPickTry = 0;
    // Set before the first refresh, so the sheet shows a busy row from the start and no other
    // download can begin.
    m_downloadingRef = plan.candidates.first().ref;
    refreshSubtitleSheet();
    bool finished = false;
    bool stale = false;
    for (int i = 0; i < plan.candidates.size(); ++i) {
        const SubtitleOption& candidate = plan.candidates.at(i);
        // Counts from 1 for display: three candidates show as try 1, 2 and 3 of m_autoPickTotal.
        m_autoPickTry = i + 1;
        m_downloadingRef = candidate.ref;
        refreshSubtitleSheet();
        const SubtitleText text = co_await client().downloadSubtitle(candidate);
        if (!self)
            co_return;
        // The loop ends without an early return, so the code after it decides by the generation
        // whether the busy fields are still this run's to clear.
        if (isStale(generation)) {
            stale = true;
            break;
        }
        if (text.ok()) {
            markOptionTried(itemKey, candidate);
            // An accepted candidate ends the search. One that isn't accepted lets the loop go on,
            // while the attempt carries the best option and text so far as the fallback used after
            // the loop.
            if (considerCandidate(attempt, candidate, text.text)) {
                co_await finishAutoPick(candidate, text.text, generation, itemKey, attempt.tries);
                if (!self)
                    co_return;
                finished = true;
                break;
            }
            continue;
        }
        attempt.lastError = *text.error;
        // Some errors would meet the next candidate as well and end the loop; after the others the
        // next candidate is tried.
        if (stopsAutoPick(text.error->key))
            break;
    }
    if (!stale && !finished && !isStale(generation)) {
        // Reached when no candidate was accepted. If two texts were downloaded and neither fitted,
        // the better one is still loaded; if no text was obtained, the last error is shown
        // instead.
        if (attempt.bestOption && attempt.bestText) {
            co_await finishAutoPick(
                *attempt.bestOption, *attempt.bestText, generation, itemKey, attempt.tries);
            if (!self)
                co_return;
        } else {
            showPlayerMessage(client().errorText(attempt.lastError));
        }
    }
    if (generation != m_generation)
        co_return;
    m_autoPickLang.reset();
    m_autoPickTotal = 0;
    m_autoPickTry = 0;
    m_downloadingRef.reset();
    if (shown())
        refreshSubtitleSheet();
}

QCoro::Task<> PlayerSubtitles::finishAutoPick(
    SubtitleOption option, QString text, quint64 generation, QString itemKey, int tries)
{
    QPointer<PlayerSubtitles> self(this);
    const quint64 messages = m_messageSerial;
    const bool ok = co_await applyDownloadedSubtitle(option, text, generation, itemKey);
    if (!self || !ok)
        co_return;
    // A message that came while the text was applied, such as the one about a corrected rate, says
    // more than the plain success text and is left standing. With serial 7 before and 8 after,
    // this returns, unless there is a timing mismatch to report.
    if (!m_timingMismatchText && messages != m_messageSerial)
        co_return;
    // One try reads as an ordinary load; from the second on the message also gives the number of
    // tries. A mismatch is reported first, whatever the count.
    if (m_timingMismatchText)
        showPlayerMessage(
            vexo::trArgs(u"sub.autoNoFit", { { QStringLiteral("n"), QString::number(tries) } }));
    else if (tries < 2)
        showPlayerMessage(vexo::trArgs(u"sub.loaded", langArg(option.langName)));
    else
        showPlayerMessage(vexo::trArgs(u"sub.autoPicked",
            { { QStringLiteral("lang"), option.langName },
                { QStringLiteral("n"), QString::number(tries) } }));
}

// ------------------------------------------------------------------ download and apply

void PlayerSubtitles::downloadRef(const QString& ref)
{
    // An unknown ref does nothing. The option goes into the coroutine by value, so a search that
    // replaces m_onlineOptions during the download doesn't disturb it.
    for (const SubtitleOption& o : m_onlineOptions) {
        if (o.ref == ref) {
            downloadAndLoadOption(o);
            return;
        }
    }
}

QCoro::Task<> PlayerSubtitles::downloadAndLoadOption(SubtitleOption option)
{
    if (m_autoPickLang || m_downloadingRef || !shown())
        co_return;
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    const QString itemKey = subtitleItemKey();
    m_downloadingRef = option.ref;
    refreshSubtitleSheet();
    const SubtitleText text = co_await client().downloadSubtitle(option);
    if (!self)
        co_return;
    if (!isStale(generation)) {
        if (!text.ok()) {
            showPlayerMessage(client().errorText(*text.error));
        } else {
            markOptionTried(itemKey, option);
            // applyDownloadedSubtitle returns false both for a refused text and for a changed
            // item. This flag tells the two apart, so it must be cleared before the call; a
            // changed item then gives no error message.
            m_engineRefused = false;
            const quint64 messages = m_messageSerial;
            const bool ok = co_await applyDownloadedSubtitle(option, text.text, generation, itemKey);
            if (!self)
                co_return;
            // The frame-rate correction's message, when it came, says more.
            if (ok && messages == m_messageSerial)
                showPlayerMessage(vexo::trArgs(u"sub.loaded", langArg(option.langName)));
            else if (m_engineRefused && !isStale(generation))
                showPlayerMessage(client().errorText(QStringLiteral("subErr.unknown")));
        }
    }
    if (generation != m_generation)
        co_return;
    // Cleared after success and failure alike. As long as it is set, no other download, automatic
    // pick or sync prompt can start.
    m_downloadingRef.reset();
    if (shown())
        refreshSubtitleSheet();
}

// Saves the text, takes its stored timing, shows it, records it as last used, then arms the sync
// prompt and tries a rate correction. True means that the engine took the text and the same item
// is still shown. The save and the timing use the item key passed in, so a download that ends late
// is still filed under its own item.
QCoro::Task<bool> PlayerSubtitles::applyDownloadedSubtitle(
    SubtitleOption option, QString text, quint64 generation, QString itemKey)
{
    QPointer<PlayerSubtitles> self(this);
    const QString vk = subtitleVariantKey(option.ref);
    const std::optional<CachedSubtitle> saved = co_await m_store.saveSubtitle(text, option.query, itemKey,
        option.lang, option.langName, option.n, option.provider, option.ref, option.release);
    if (!self)
        co_return false;
    if (!saved)
        debugLog(QStringLiteral("[SUBS] The subtitle was not saved; it plays for this visit only"));
    const double delay = m_store.storedOffset(itemKey, option.lang, vk);
    const double speed = m_store.storedSpeed(itemKey, option.lang, vk);
    // Checked after the save's wait and before the first m_loaded field is written, so a late
    // download can't put its labels and timing on the next item.
    if (isStale(generation))
        co_return false;
    // The warning judges the text as it will be shown (with a stored speed).
    updateTimingMismatch(retimeSrt(text, SubtitleSync { speed, delay }));
    m_loadedRef = option.ref;
    m_loadedLang = option.lang;
    m_loadedVariantKey = vk;
    m_loadedVersion = option.n;
    m_loadedQuery = option.query;
    m_loadedAt = now();
    m_loadedTitle = subtitleTrackTitle(option.langName, option.n, option.provider);
    setDelayValue(delay);
    setSpeedValue(speed);
    m_firstRatePoint.reset();
    // Delay and speed have to be set before this call, because setExternalSubtitle retimes the
    // text with the current values.
    const bool shownOk = co_await setExternalSubtitle(option.lang, text, m_loadedTitle);
    if (!self)
        co_return false;
    if (!shownOk)
        m_engineRefused = true;
    co_await m_store.setLastUsed(itemKey, option.lang, vk);
    if (!self)
        co_return false;
    const QList<CachedSubtitle> savedList = m_store.cachedSubtitles(itemKey);
    // Checked again because the waits above may have outlasted the item; the lines below use the
    // target directly.
    if (isStale(generation))
        co_return false;
    m_savedSubtitles = savedList;
    if (!vk.isEmpty())
        m_triedVariantKeys.insert(vk);
    m_target->applyRestoredSubtitleList(m_savedSubtitles, triedVariantKeyList());
    evaluateSyncPrompt(itemKey);
    // Runs last, since a correction sends the loaded text to the engine a second time with the new
    // speed.
    co_await applyAutoRate(text, option.release);
    if (!self)
        co_return false;
    co_return !isStale(generation) && shownOk;
}

QCoro::Task<bool> PlayerSubtitles::setExternalSubtitle(QString lang, QString text, QString title)
{
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    // Flag and text are set before the engine answers, so the sheet shows the choice at once. The
    // text is kept with its original times; the engine gets a retimed copy.
    m_externalSubtitleActive = true;
    m_externalSubtitleText = text;
    emit changed();
    if (!m_target)
        co_return false;
    const bool ok = co_await m_target->showSubtitleText(retimeSrt(text, currentSync()), title, lang);
    // Another item or visit meanwhile: its engine delay is not this one's.
    if (!self || !m_target || generation != m_generation)
        co_return false;
    // The delay is already in the times of the text, so the engine's own delay must be zero or it
    // would count twice: a delay of 1.5 seconds would show as 3.
    co_await m_target->setEngineSubDelay(0.0);
    if (self)
        emit changed();
    co_return ok;
}

QCoro::Task<bool> PlayerSubtitles::reapplySubtitleTiming()
{
    // Having nothing to retime counts as success, so callers needn't check first whether an
    // external subtitle is on.
    if (!m_externalSubtitleActive || !m_externalSubtitleText || m_externalSubtitleText->isEmpty()
        || !m_target)
        co_return true;
    QPointer<PlayerSubtitles> self(this);
    // Each run starts from the original text, so changes don't add up: going from a delay of 0.5
    // to 1.0 shifts the cues by 1.0 and not by 1.5.
    QString retimed = retimeSrt(*m_externalSubtitleText, currentSync());
    QString lang = textOr(m_loadedLang);
    const quint64 generation = m_generation;
    const bool ok = co_await m_target->showSubtitleText(std::move(retimed), m_loadedTitle, std::move(lang));
    if (!self || !m_target || generation != m_generation)
        co_return false;
    co_await m_target->setEngineSubDelay(0.0);
    co_return ok;
}

void PlayerSubtitles::updateTimingMismatch(const QString& text)
{
    const Micros duration = m_target ? m_target->duration() : Micros { 0 };
    const std::optional<double> m = timingMismatch(text, duration);
    // A value must be above 0.08 to warn: 0.09 does, 0.08 itself doesn't, and neither does a
    // missing value. In those cases the warning of an earlier text is cleared.
    if (m && *m > 0.08) {
        m_timingMismatchText = vexo::trArgs(u"sub.timingMismatch",
            { { QStringLiteral("sub"), formatClock(lastCueTime(text).value_or(Micros { 0 })) },
                { QStringLiteral("video"), formatClock(duration) } });
    } else {
        m_timingMismatchText.reset();
    }
}

QCoro::Task<> PlayerSubtitles::applyAutoRate(QString text, QString releaseName)
{
    QPointer<PlayerSubtitles> self(this);
    m_loadedReleaseName = releaseName;
    m_suggestedRate.reset();
    // A speed other than exactly 1.0 was already chosen or stored for this subtitle, and it is not
    // overridden by a guess.
    if (subtitleSpeed() != 1.0)
        co_return;
    // The frame rate is kept after the first successful read. A read that gave nothing is tried
    // again with the next subtitle.
    if (!m_videoFps && m_target) {
        const std::optional<double> fps = co_await m_target->readVideoFps();
        if (!self)
            co_return;
        if (fps)
            m_videoFps = fps;
    }
    // There are two levels of certainty. A rate from the release name and the video's frame rate
    // is applied at once; failing that, an estimate from the drift is just stored as a suggestion,
    // which applySuggestedRate uses on request.
    const std::optional<double> rate = rateFromFps(rateFromReleaseName(releaseName), m_videoFps);
    if (rate) {
        // This also saves the speed, so the next load of the same subtitle starts with it and
        // stops at the check for 1.0 above.
        co_await setSubtitleSpeed(*rate);
        if (!self || !shown())
            co_return;
        const QString v = rateText(*rate, 3);
        showPlayerMessage(vexo::trArgs(u"sub.rateAuto", { { QStringLiteral("v"), v } }));
        co_return;
    }
    const std::optional<double> d = estimateDriftRate(text, currentDuration(), m_videoFps);
    if (d && shown()) {
        m_suggestedRate = d;
        m_target->rebuild();
        emit changed();
    }
}

QCoro::Task<> PlayerSubtitles::setSubtitleSpeed(double speed)
{
    QPointer<PlayerSubtitles> self(this);
    // Taken before the waits, so the speed is saved for the item it was set on even if another one
    // has started by then.
    const QString itemKey = subtitleItemKey();
    setSpeedValue(speed);
    // Choosing a speed settles the suggestion, whether or not it was the suggested one.
    m_suggestedRate.reset();
    emit changed();
    co_await reapplySubtitleTiming();
    if (!self)
        co_return;
    // A new speed moves the last cue, so the mismatch warning is judged again and may appear or go
    // away.
    if (m_externalSubtitleActive && m_externalSubtitleText && shown())
        updateTimingMismatch(retimeSrt(*m_externalSubtitleText, currentSync()));
    if (const std::optional<QString> lang = externalSubtitleLang()) {
        co_await m_store.saveSpeed(itemKey, *lang, m_loadedVariantKey, speed);
        if (!self)
            co_return;
    }
    if (shown()) {
        m_target->rebuild();
        emit changed();
    }
}

void PlayerSubtitles::applySuggestedRate()
{
    // The value is copied into the parameter before setSubtitleSpeed clears m_suggestedRate.
    if (m_suggestedRate)
        setSubtitleSpeed(*m_suggestedRate);
}

QCoro::Task<> PlayerSubtitles::tryAnotherVersion(QString lang)
{
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    if (!shown())
        co_return;
    // With fewer than two options there is nothing to switch to, so a search runs first. The
    // options are counted again after it, and fewer than two then ends with a message.
    if (optionsForLanguage(lang).size() < 2) {
        showPlayerMessage(vexo::tr(u"sub.searching"));
        co_await searchSubtitlesOnline();
        if (!self || isStale(generation))
            co_return;
    }
    // The search may have taken a while, so the picker doesn't open over something that has
    // appeared or been opened since.
    if (m_subtitleSheetOpen || m_pickerOpen || m_target->channelPanelOpen() || m_positionAdjustActive
        || m_target->controlsVisible() || m_target->loadingShown() || m_target->errorShown())
        co_return;
    const QList<SubtitleOption> options = optionsForLanguage(lang);
    if (options.size() < 2) {
        showPlayerMessage(vexo::tr(u"sub.noOtherVersion"));
        co_return;
    }
    // Empty when no untried version is left; openReleasePicker then falls back to the loaded one
    // as the row to focus.
    const QString next = textOr(nextUntriedRef(options, m_loadedRef, m_triedVariantKeys));
    openReleasePicker(lang, next);
}

// ------------------------------------------------------------------ release picker

void PlayerSubtitles::openReleasePicker(const QString& lang, const QString& currentRef)
{
    const QList<SubtitleOption> options = optionsForLanguage(lang);
    if (options.size() < 2 || !shown())
        return;
    m_pickerLang = lang;
    // A copy, so the rows stay put while the picker is open even if a new search replaces
    // m_onlineOptions. activateReleaseRow takes its row number from this same list.
    m_pickerOptions = options;
    const QString preselect = currentRef.isEmpty() ? m_loadedRef.value_or(QString()) : currentRef;
    // Stays at -1 when no option matches. If the current ref is empty and the loaded subtitle is
    // the third option, the row becomes 2.
    m_pickerFocusRow = -1;
    for (int i = 0; i < options.size(); ++i) {
        if (!preselect.isEmpty() && options.at(i).ref == preselect)
            m_pickerFocusRow = i;
    }
    m_pickerOpen = true;
    emit changed();
}

bool PlayerSubtitles::activateReleaseRow(int row)
{
    if (!m_pickerOpen || row < 0 || row >= m_pickerOptions.size())
        return false;
    // While a download runs the press is refused and the picker stays open, so the user can try
    // again afterwards.
    if (m_autoPickLang || m_downloadingRef)
        return false;
    // Copied before closing, because closeReleasePicker empties the list that holds the row.
    const SubtitleOption option = m_pickerOptions.at(row);
    closeReleasePicker();
    downloadAndLoadOption(option);
    return true;
}

void PlayerSubtitles::closeReleasePicker()
{
    if (!m_pickerOpen)
        return;
    m_pickerOpen = false;
    m_pickerOptions.clear();
    emit changed();
}

QString PlayerSubtitles::releasePickerLangName() const
{
    return m_pickerLang.isEmpty() ? QString() : languageDisplayName(m_pickerLang);
}

QList<ReleaseRowStatus> PlayerSubtitles::releaseRowStatuses() const
{
    QList<ReleaseRowStatus> out;
    const bool showing = externalSubtitleShowing();
    for (const SubtitleOption& o : m_pickerOptions)
        out.append(releaseRowStatus(o, showing, m_loadedRef, m_triedVariantKeys));
    return out;
}

QVariantList PlayerSubtitles::releaseRows() const
{
    QVariantList rows;
    const QList<ReleaseRowStatus> statuses = releaseRowStatuses();
    for (int i = 0; i < m_pickerOptions.size(); ++i) {
        const SubtitleOption& o = m_pickerOptions.at(i);
        // The statuses are built from m_pickerOptions in the same order, so one index serves both
        // lists.
        const ReleaseRowStatus& s = statuses.at(i);
        QVariantMap m = optionMap(o);
        m.insert(QStringLiteral("isCurrent"), s.isCurrent);
        m.insert(QStringLiteral("tried"), s.tried);
        m.insert(QStringLiteral("upVotes"), s.upVotes);
        m.insert(QStringLiteral("versionText"),
            o.n ? vexo::trArgs(u"sub.version", { { QStringLiteral("n"), QString::number(*o.n) } })
                : QString());
        // A name made of nothing but spaces counts as empty after trimming and shows as an unknown
        // release.
        const QString release = o.release.trimmed();
        m.insert(
            QStringLiteral("releaseText"), release.isEmpty() ? vexo::tr(u"sub.unknownRelease") : release);
        // The provider comes first and the rest is added when there is something to say: 120
        // downloads of a stored version give three parts, while 0 downloads of one that isn't
        // stored leave the provider alone.
        QStringList detail { o.provider };
        if (o.downloads > 0)
            detail.append(QString::number(o.downloads));
        if (o.stored)
            detail.append(vexo::tr(u"sub.versionStored"));
        m.insert(QStringLiteral("detailText"), detail.join(QStringLiteral(" \u00B7 ")));
        m.insert(QStringLiteral("confirmedText"),
            s.confirmed ? vexo::trArgs(
                u"sub.versionConfirmed", { { QStringLiteral("k"), QString::number(s.upVotes) } })
                        : QString());
        rows.append(m);
    }
    return rows;
}

// ------------------------------------------------------------------ saved subtitles

QCoro::Task<> PlayerSubtitles::restore()
{
    if (!shown())
        co_return;
    QPointer<PlayerSubtitles> self(this);
    // These resets come before the check for an item key, so an item without a key also starts
    // with neutral timing.
    m_firstRatePoint.reset();
    m_suggestedRate.reset();
    m_loadedReleaseName.reset();
    setSpeedValue(1.0);
    setDelayValue(0.0);
    const quint64 generation = m_generation;
    const QString itemKey = subtitleItemKey();
    if (itemKey.isEmpty())
        co_return;
    // The delay saved for the item itself, used for the engine's own tracks. A saved subtitle
    // found below replaces it with its own stored delay.
    const double itemDelay = m_store.storedOffset(itemKey, QString());
    const QList<CachedSubtitle> saved = m_store.cachedSubtitles(itemKey);
    const QSet<QString> tried = m_store.triedVariantKeysFor(itemKey);
    if (isStale(generation))
        co_return;
    setDelayValue(itemDelay);
    m_savedSubtitles = saved;
    m_triedVariantKeys = tried;
    // A saved subtitle has been tried by definition, so its key joins the set in memory even when
    // the store has no record of the try.
    for (const CachedSubtitle& e : saved) {
        if (!e.variantKey.isEmpty())
            m_triedVariantKeys.insert(e.variantKey);
    }
    // The player's record adds the saved entries' keys itself.
    QStringList storedTried = tried.values();
    storedTried.sort();
    m_target->applyRestoredSubtitleList(m_savedSubtitles, storedTried);
    m_target->rebuild();
    emit changed();
    bool loaded = false;
    if (!saved.isEmpty()) {
        const std::optional<LastUsed> last = m_store.lastUsedFor(itemKey);
        if (last) {
            std::optional<CachedSubtitle> entry;
            // The exact version is looked for first, then the first entry in the same language. If
            // the last one used was variant b in a language with a and c saved, a is loaded.
            for (const CachedSubtitle& e : saved) {
                if (e.lang == last->lang && e.variantKey == last->variantKey) {
                    entry = e;
                    break;
                }
            }
            if (!entry) {
                for (const CachedSubtitle& e : saved) {
                    if (e.lang == last->lang) {
                        entry = e;
                        break;
                    }
                }
            }
            if (entry) {
                // An unreadable file leaves loaded false, and the item then goes on as if nothing
                // had been saved.
                const std::optional<QString> text = co_await m_store.readSubtitleText(*entry);
                if (!self || isStale(generation))
                    co_return;
                if (text) {
                    co_await loadSavedSubtitle(*entry, *text, false);
                    loaded = true;
                }
            }
        }
    }
    if (!self || isStale(generation) || loaded)
        co_return;
    // Without an external subtitle the item's delay is the engine's own:
    // the delay shown is the delay in effect.
    if (itemDelay != 0.0)
        co_await m_target->setEngineSubDelay(itemDelay);
}

// Shows a saved text with its stored timing. It follows the same order as applyDownloadedSubtitle
// but saves no file and marks nothing as tried. The announce flag covers the plain loaded message
// alone; a rate correction can still report itself when restore passes false.
QCoro::Task<> PlayerSubtitles::loadSavedSubtitle(CachedSubtitle entry, QString text, bool announce)
{
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    const QString itemKey = subtitleItemKey();
    const double delay = m_store.storedOffset(itemKey, entry.lang, entry.variantKey);
    const double speed = m_store.storedSpeed(itemKey, entry.lang, entry.variantKey);
    if (isStale(generation))
        co_return;
    setDelayValue(delay);
    setSpeedValue(speed);
    m_firstRatePoint.reset();
    m_loadedLang = entry.lang;
    m_loadedVariantKey = entry.variantKey;
    m_loadedVersion = entry.n;
    // An entry without a ref leaves none set, and showSyncPrompt doesn't ask about a subtitle that
    // has no ref.
    if (entry.ref.isEmpty())
        m_loadedRef.reset();
    else
        m_loadedRef = entry.ref;
    m_loadedQuery = entry.film;
    // The load time is when the entry was saved, not now, so the prompt's rules see the true age
    // of an old file.
    m_loadedAt = QDateTime::fromMSecsSinceEpoch(entry.ts, Qt::UTC);
    m_loadedTitle = subtitleTrackTitle(entry.name, entry.n, entry.provider);
    // Judged on the text as it is shown, with its stored speed.
    updateTimingMismatch(retimeSrt(text, SubtitleSync { speed, delay }));
    co_await setExternalSubtitle(entry.lang, text, m_loadedTitle);
    if (!self)
        co_return;
    co_await m_store.setLastUsed(itemKey, entry.lang, entry.variantKey);
    if (!self || isStale(generation))
        co_return;
    m_target->rebuild();
    emit changed();
    evaluateSyncPrompt(itemKey);
    // Counted before the rate correction, so its message isn't replaced by the plain one below.
    const quint64 messages = m_messageSerial;
    co_await applyAutoRate(text, entry.release);
    if (!self || isStale(generation))
        co_return;
    if (announce && messages == m_messageSerial)
        showPlayerMessage(vexo::trArgs(u"sub.loaded", langArg(entry.name)));
}

QCoro::Task<> PlayerSubtitles::pickSavedSubtitle(CachedSubtitle entry, bool announce)
{
    QPointer<PlayerSubtitles> self(this);
    const std::optional<QString> text = co_await m_store.readSubtitleText(entry);
    if (!self)
        co_return;
    if (!text) {
        // A file that can't be read drops out of the list in memory, matched by language and
        // variant key, and the player's record is updated to agree. Nothing is loaded, and the
        // current subtitle stays as it is.
        m_savedSubtitles.erase(std::remove_if(m_savedSubtitles.begin(), m_savedSubtitles.end(),
                                   [&](const CachedSubtitle& e) {
                                       return e.lang == entry.lang && e.variantKey == entry.variantKey;
                                   }),
            m_savedSubtitles.end());
        if (m_target)
            m_target->applyRestoredSubtitleList(m_savedSubtitles, triedVariantKeyList());
    } else {
        co_await loadSavedSubtitle(entry, *text, announce);
        if (!self)
            co_return;
    }
    refreshSubtitleSheet();
}

QCoro::Task<> PlayerSubtitles::deleteSavedSubtitle(CachedSubtitle entry)
{
    QPointer<PlayerSubtitles> self(this);
    const QString itemKey = subtitleItemKey();
    const std::optional<QString> error = co_await m_store.deleteSubtitle(entry);
    if (!self)
        co_return;
    if (error)
        debugLog(QStringLiteral("[SUBS] The saved subtitle was not deleted: ") + *error);
    // The list is read again even if the deletion failed, so it shows what the store really holds.
    const QList<CachedSubtitle> saved = m_store.cachedSubtitles(itemKey);
    // The item may have changed during the wait. Comparing the keys keeps one item's list from
    // being shown under another.
    if (shown() && itemKey == subtitleItemKey()) {
        m_savedSubtitles = saved;
        m_target->applyRestoredSubtitleList(m_savedSubtitles, triedVariantKeyList());
    }
    refreshSubtitleSheet();
}

void PlayerSubtitles::pickSaved(int index, bool announce)
{
    // The index comes from the view, so one out of range is ignored. The entry is copied into the
    // coroutine, as the list can change while it waits.
    if (index >= 0 && index < m_savedSubtitles.size())
        pickSavedSubtitle(m_savedSubtitles.at(index), announce);
}

void PlayerSubtitles::deleteSaved(int index)
{
    if (index >= 0 && index < m_savedSubtitles.size())
        deleteSavedSubtitle(m_savedSubtitles.at(index));
}

void PlayerSubtitles::selectEngineTrack(const QString& id)
{
    if (!shown())
        return;
    // The external text stays loaded, so showExternalSubtitle can bring it back. The prompt is
    // hidden and disarmed because it asks about a subtitle that is no longer on screen.
    m_externalSubtitleActive = false;
    hideSyncPrompt();
    m_syncPolicy.disarm();
    m_target->selectSubtitleTrack(id);
    refreshSubtitleSheet();
}

void PlayerSubtitles::showExternalSubtitle()
{
    if (!shown() || !m_externalSubtitleText || !m_loadedLang)
        return;
    const QString itemKey = subtitleItemKey();
    QPointer<PlayerSubtitles> self(this);
    // Starts with the current timing and doesn't read the stored one again. When the engine has
    // answered, the prompt is armed again, since choosing an engine track had disarmed it.
    auto task = setExternalSubtitle(*m_loadedLang, *m_externalSubtitleText, m_loadedTitle);
    QCoro::connect(std::move(task), this, [self, itemKey](bool) {
        if (!self)
            return;
        self->evaluateSyncPrompt(itemKey);
        self->refreshSubtitleSheet();
    });
}

// ------------------------------------------------------------------ timing tools

QCoro::Task<> PlayerSubtitles::adjustDelay(double delta, std::optional<double> absolute)
{
    QPointer<PlayerSubtitles> self(this);
    // An absolute value replaces the sum, and the delta then has no effect.
    double value = subtitleDelay() + delta;
    if (absolute)
        value = *absolute;
    // Limited first, then rounded to two places: 599.98 plus 0.05 becomes 600, and 0.1 plus 0.2
    // becomes exactly the double for 0.3 instead of a little more. Repeated small steps therefore
    // don't pile up rounding errors.
    setDelayValue(roundTo(std::clamp(value, -kDelayLimit, kDelayLimit), 2));
    emit changed();
    const QString itemKey = subtitleItemKey();
    // Language and variant key are read before the waits below, during which another subtitle
    // could be chosen. Both are empty when an engine track is on.
    const QString storeLang = timingLang();
    const QString vk = timingVariantKey();
    if (!m_target)
        co_return;
    // An engine track is delayed by the engine; an external text is retimed and sent again with
    // the engine's delay at zero.
    if (!m_externalSubtitleActive || !m_externalSubtitleText)
        co_await m_target->setEngineSubDelay(subtitleDelay());
    else
        co_await reapplySubtitleTiming();
    if (!self)
        co_return;
    co_await m_store.saveOffset(itemKey, storeLang, vk, subtitleDelay());
    if (!self)
        co_return;
    if (shown()) {
        m_target->rebuild();
        emit changed();
    }
}

QCoro::Task<> PlayerSubtitles::syncNowTask()
{
    QPointer<PlayerSubtitles> self(this);
    QString message;
    if (!m_externalSubtitleActive || !m_externalSubtitleText || m_externalSubtitleText->isEmpty()) {
        message = vexo::tr(u"sub.syncNoSubtitle");
    } else {
        // Works from the original text, the position and the timing in effect, and gives a whole
        // new delay rather than a change. It is therefore passed on as the absolute value; the
        // speed stays as it is.
        const std::optional<double> d
            = syncNowDelay(*m_externalSubtitleText, currentPosition(), currentSync());
        if (!d) {
            message = vexo::tr(u"sub.syncNoCue");
        } else {
            co_await adjustDelay(0, *d);
            if (!self || !shown())
                co_return;
            message = vexo::trArgs(u"sub.syncDone", { { QStringLiteral("v"), delayText() } });
        }
    }
    showPlayerMessage(message);
}

// Finds speed and delay from two presses at different places in the video. The first press stores
// a cue and the position, the second adds its own pair and fits both. Two points are needed
// because one can fix a delay but not a speed.
QCoro::Task<> PlayerSubtitles::rateSyncPointTask()
{
    QPointer<PlayerSubtitles> self(this);
    if (!m_externalSubtitleActive || !m_externalSubtitleText || m_externalSubtitleText->isEmpty()) {
        showPlayerMessage(vexo::tr(u"sub.syncNoSubtitle"));
        co_return;
    }
    const Micros position = currentPosition();
    const std::optional<Micros> cue = nearestCueStart(*m_externalSubtitleText, position, currentSync());
    if (!cue) {
        showPlayerMessage(vexo::tr(u"sub.syncNoCue"));
        co_return;
    }
    if (!m_firstRatePoint) {
        // The cue's time comes first and the video position second. PlayerSheetFlow hands the
        // second one to the sheet.
        m_firstRatePoint = std::make_pair(*cue, position);
        if (m_target)
            m_target->rebuild();
        emit changed();
        showPlayerMessage(vexo::tr(u"sub.ratePointOne"));
        co_return;
    }
    const std::optional<SubtitleSync> fit
        = fitTwoPointSync(m_firstRatePoint->second, position, m_firstRatePoint->first, *cue);
    // The first point is kept when the fit fails, so the user can press again further into the
    // video without starting over.
    if (!fit) {
        showPlayerMessage(vexo::tr(u"sub.ratePointTooClose"));
        co_return;
    }
    const QString itemKey = subtitleItemKey();
    m_firstRatePoint.reset();
    // Speed and delay belong to one fit, so both are set before a single reapply. Setting them
    // through separate tools would send the text twice, the first time with a mixed timing.
    setSpeedValue(fit->speed);
    setDelayValue(fit->delay);
    emit changed();
    co_await reapplySubtitleTiming();
    if (!self)
        co_return;
    if (m_loadedLang) {
        co_await m_store.saveSpeed(itemKey, *m_loadedLang, m_loadedVariantKey, fit->speed);
        if (!self)
            co_return;
        co_await m_store.saveOffset(itemKey, *m_loadedLang, m_loadedVariantKey, fit->delay);
        if (!self)
            co_return;
    }
    if (!shown())
        co_return;
    m_target->rebuild();
    emit changed();
    const QString v = rateText(fit->speed, 4, QStringLiteral("\u00D7"));
    showPlayerMessage(
        vexo::trArgs(u"sub.rateDone", { { QStringLiteral("v"), v }, { QStringLiteral("d"), delayText() } }));
}

QCoro::Task<> PlayerSubtitles::resetSubtitleTiming()
{
    QPointer<PlayerSubtitles> self(this);
    // The neutral values go to the store further down as well, so the old timing doesn't come back
    // with the next load.
    setDelayValue(0.0);
    setSpeedValue(1.0);
    m_firstRatePoint.reset();
    emit changed();
    const QString itemKey = subtitleItemKey();
    const QString storeLang = timingLang();
    const QString vk = timingVariantKey();
    if (!m_target)
        co_return;
    if (!m_externalSubtitleActive || !m_externalSubtitleText)
        co_await m_target->setEngineSubDelay(0.0);
    else
        co_await reapplySubtitleTiming();
    if (!self)
        co_return;
    co_await m_store.saveOffset(itemKey, storeLang, vk, 0.0);
    if (!self)
        co_return;
    // With no external subtitle the language is empty here, and the neutral speed goes to the same
    // item entry as the delay.
    co_await m_store.saveSpeed(itemKey, storeLang, vk, 1.0);
    if (!self)
        co_return;
    if (shown()) {
        m_target->rebuild();
        emit changed();
    }
}

// ------------------------------------------------------------------ sync prompt

QCoro::Task<> PlayerSubtitles::evaluateSyncPrompt(QString itemKey)
{
    // Kept so that the check after the ledger is read can tell whether this is still the loaded
    // subtitle.
    const QString ref = textOr(m_loadedRef);
    const bool hasQuery = m_loadedQuery && !m_loadedQuery->isEmpty();
    const QDateTime loadedAt = loadedAtOrEpoch();
    if (!syncPromptAllowed(hasQuery, currentItemIsLive(), now(), m_loadedVersion, ref, loadedAt)) {
        m_syncPolicy.disarm();
        co_return;
    }
    const quint64 generation = m_generation;
    // Item, language and variant together form the key, so an answer for one version doesn't
    // silence the question for another.
    const QString key = syncLedgerKey(itemKey, textOr(m_loadedLang), m_loadedVariantKey);
    const SyncLedgerEntry entry = m_store.syncLedgerEntry(key);
    if (isStale(generation) || textOr(m_loadedRef) != ref)
        co_return;
    // An answer in the ledger or the user's own vote in the search results counts as handled. The
    // policy is armed in both cases and is told of it, along with how often the question was asked
    // before.
    bool handled = entry.answered;
    for (const SubtitleOption& o : m_onlineOptions) {
        if (o.ref == ref && o.myVote)
            handled = true;
    }
    m_syncPolicy.arm(key, handled, entry.asks);
}

void PlayerSubtitles::updateSyncPrompt(qint64 positionUs)
{
    if (!shown())
        return;
    const bool eligible = !currentItemIsLive() && !m_target->resumeSeekPending() && !m_target->resumePending()
        && externalSubtitleShowing();
    // The policy is also ticked while the prompt isn't eligible, and is told so, which leaves the
    // counting rules in one place.
    m_syncPolicy.tick(Micros { positionUs }, eligible, m_target->isPlaying());
    // A due prompt that is blocked returns before it is marked as shown, so a later position
    // update can try again.
    if (m_syncPolicy.due && !m_syncPromptVisible)
        showSyncPrompt();
}

// Uses the target without a check, so a caller has to make sure first that the player is shown.
bool PlayerSubtitles::syncPromptBlocked() const
{
    return m_subtitleSheetOpen || m_pickerOpen || m_target->channelPanelOpen() || m_positionAdjustActive
        || m_target->resumePending() || m_target->errorShown() || m_target->loadingShown()
        || m_target->controlsVisible();
}

void PlayerSubtitles::showSyncPrompt()
{
    if (m_syncPromptVisible || !m_syncPolicy.key || !m_loadedRef || !m_loadedLang || !shown())
        return;
    if (syncPromptBlocked())
        return;
    if (m_autoPickLang || m_downloadingRef)
        return;
    const Micros watched = m_syncPolicy.markShown();
    // The asking is recorded when the prompt appears, so one that runs out without an answer still
    // counts as asked.
    m_store.recordSyncAsked(*m_syncPolicy.key, false);
    // The feedback is filled in now, with the video's length and the time watched at this moment.
    // The ref and the timing are taken afresh on answering, as the user may adjust them while the
    // prompt is up.
    SubtitleFeedback f;
    f.ledgerKey = *m_syncPolicy.key;
    f.ref = *m_loadedRef;
    f.lang = *m_loadedLang;
    f.query = m_loadedQuery;
    f.delay = subtitleDelay();
    f.speed = subtitleSpeed();
    f.videoDuration = m_target->duration();
    f.watched = watched;
    m_pendingFeedback = f;
    m_syncPromptVisible = true;
    m_target->rebuild();
    emit changed();
    m_syncPromptTimer.start(m_options.timings.syncPromptAnswer);
    QPointer<PlayerSubtitles> self(this);
    m_target->afterNextFrame([self]() {
        if (!self || !self->shown() || !self->m_syncPromptVisible)
            return;
        // Focus already on an answer is left where it is. Otherwise it goes to Later, the answer
        // that sends no vote.
        for (const char* label : kSyncLabels) {
            FocusNode* n = self->m_target->focusNode(QString::fromLatin1(label));
            if (n && n->hasFocus())
                return;
        }
        self->setSyncPromptFocus("sync-later");
    });
}

void PlayerSubtitles::setSyncPromptFocus(const char* label)
{
    if (FocusNode* n = m_target ? m_target->focusNode(QString::fromLatin1(label)) : nullptr)
        n->requestFocus();
}

void PlayerSubtitles::answerSyncPrompt(SyncAnswer answer)
{
    // A second answer, such as a timeout just after a press, finds the prompt gone and does
    // nothing.
    if (!m_syncPromptVisible || !shown())
        return;
    m_syncPromptTimer.stop();
    std::optional<SubtitleFeedback> feedback;
    if (m_pendingFeedback)
        feedback = m_pendingFeedback->withTiming(
            m_loadedRef.value_or(QString()), subtitleDelay(), subtitleSpeed());
    m_pendingFeedback.reset();
    m_syncPolicy.answer(answer);
    // Focus is looked up before the rebuild removes the answers. It goes back to the video if an
    // answer had it, and otherwise stays wherever the user has moved it.
    bool chipFocused = false;
    for (const char* label : kSyncLabels) {
        FocusNode* n = m_target->focusNode(QString::fromLatin1(label));
        if (n && n->hasFocus())
            chipFocused = true;
    }
    m_syncPromptVisible = false;
    m_target->rebuild();
    emit changed();
    if (chipFocused)
        m_target->focusPlayer();
    if (!feedback || answer == SyncAnswer::Later)
        return;
    // Marked before the vote is sent, so a vote that fails on the way doesn't make the question
    // come back.
    m_store.markSyncAnswered(feedback->ledgerKey);
    sendSyncVote(*feedback, answer == SyncAnswer::Yes);
    // The language comes from the feedback, so the search for another version concerns the
    // subtitle that was asked about.
    if (answer == SyncAnswer::No)
        tryAnotherVersion(feedback->lang);
}

void PlayerSubtitles::deferSyncPrompt()
{
    if (m_syncPromptVisible)
        answerSyncPrompt(SyncAnswer::Later);
}

// Takes the prompt away because its subtitle is leaving. Unlike answerSyncPrompt it moves no focus
// and also works when the player isn't shown.
void PlayerSubtitles::hideSyncPrompt()
{
    if (!m_syncPromptVisible)
        return;
    m_syncPromptTimer.stop();
    m_pendingFeedback.reset();
    m_syncPolicy.answer(SyncAnswer::Later);
    m_syncPromptVisible = false;
    emit changed();
}

QCoro::Task<> PlayerSubtitles::sendSyncVote(SubtitleFeedback feedback, bool yes)
{
    QPointer<PlayerSubtitles> self(this);
    const quint64 generation = m_generation;
    const std::optional<VoteResult> result = co_await client().voteSubtitle(feedback.videoDuration,
        feedback.query, feedback.lang, feedback.ref, feedback.watched, feedback.delay, feedback.speed, yes);
    // A vote without a result ends quietly, with no thanks and no change to the options.
    if (!self || !result || !shown())
        co_return;
    // The options are updated if they still belong to the same item. The thanks below follow a yes
    // vote even when the item has changed, since the vote itself was taken.
    if (generation == m_generation) {
        m_onlineOptions = applyVoteResult(m_onlineOptions, feedback.lang, feedback.ref, *result, yes);
        // The language list is derived from the options, so it is built again to carry the new
        // votes as well.
        if (m_onlineLanguages)
            m_onlineLanguages = optionLanguages(m_onlineOptions);
        m_target->rebuild();
        emit changed();
    }
    if (yes)
        showPlayerMessage(voteThanks(result->confirmed));
}

// ------------------------------------------------------------------ position-adjust mode

void PlayerSubtitles::startPositionAdjustFromSheet()
{
    // The sheet goes first: an open one is dismissed during this signal, so its closing is
    // finished before the adjust mode claims the focus.
    emit subtitleSheetCloseRequested();
    m_adjustKeysDown.clear();
    if (!shown())
        return;
    m_positionAdjustActive = true;
    m_target->rebuild();
    emit changed();
    QPointer<PlayerSubtitles> self(this);
    m_target->afterNextFrame([self]() {
        // The mode can end within that one frame, so it is checked again before the focus is
        // taken.
        if (self && self->shown() && self->m_positionAdjustActive)
            if (FocusNode* n = self->m_target->focusNode(QStringLiteral("sub-lift-plus")))
                n->requestFocus();
    });
}

// True means that the key is used up. Up and Down change the lift wherever the focus is, Left and
// Right move between the buttons, and an activate key returns false so that the focused button
// gets it. Releases of the arrows are used up too, so they don't reach the player.
bool PlayerSubtitles::handlePositionAdjustKey(QKeyEvent& event)
{
    if (!m_positionAdjustActive)
        return false;
    const int key = event.key();
    const bool downOrRepeat = event.type() == QEvent::KeyPress;
    switch (key) {
    case Qt::Key_Up:
        if (downOrRepeat)
            changeLift(1);
        return true;
    case Qt::Key_Down:
        if (downOrRepeat)
            changeLift(-1);
        return true;
    case Qt::Key_Left:
        if (downOrRepeat)
            moveAdjustFocus(-1);
        return true;
    case Qt::Key_Right:
        if (downOrRepeat)
            moveAdjustFocus(1);
        return true;
    default:
        break;
    }
    if (isActivateKey(key))
        return false;
    if (!isBackKey(key))
        return true;
    // Closing needs the press and the release of the same back key in this mode. A release left
    // over from a press before it started is not in the set and doesn't close it, and by waiting
    // for the release none is left for the sheet that opens next.
    if (downOrRepeat) {
        m_adjustKeysDown.insert(key);
    } else if (event.type() == QEvent::KeyRelease && m_adjustKeysDown.remove(key)) {
        closePositionAdjust(true);
    }
    return true;
}

void PlayerSubtitles::changeLift(int delta)
{
    // At either end the level stays put: a step of -1 from 0 gives 0 again.
    m_liftLevel = std::clamp(m_liftLevel + delta, 0, StorageService::kSubtitleLiftMax);
    StorageService& s = storage();
    if (s.isInitialized())
        s.setSubtitleLift(m_liftLevel);
    if (m_target) {
        // The style is read, changed in one field and written back, so the player's other style
        // settings survive. toggleDarkBox does the same.
        PlayerSubtitleStyle style = m_target->subtitleStyle();
        style.lift = m_liftLevel;
        m_target->setSubtitleStyle(style);
    }
    emit changed();
}

void PlayerSubtitles::toggleDarkBox()
{
    m_darkBoxOn = !m_darkBoxOn;
    StorageService& s = storage();
    if (s.isInitialized())
        s.setSubtitleDarkBox(m_darkBoxOn);
    if (m_target) {
        PlayerSubtitleStyle style = m_target->subtitleStyle();
        style.darkBox = m_darkBoxOn;
        m_target->setSubtitleStyle(style);
    }
    emit changed();
}

void PlayerSubtitles::moveAdjustFocus(int delta)
{
    if (!m_target)
        return;
    // Stays at -1 when no button has focus, and stepFocusIndex then decides where to begin.
    int current = -1;
    for (int i = 0; i < 4; ++i) {
        FocusNode* n = m_target->focusNode(QString::fromLatin1(kAdjustLabels[i]));
        if (n && n->hasFocus())
            current = i;
    }
    const int next = stepFocusIndex(current, delta, 4);
    if (next >= 0 && next != current)
        if (FocusNode* n = m_target->focusNode(QString::fromLatin1(kAdjustLabels[next])))
            n->requestFocus();
}

void PlayerSubtitles::closePositionAdjust(bool reopenSheet)
{
    if (!m_positionAdjustActive || !shown())
        return;
    m_positionAdjustActive = false;
    m_target->rebuild();
    emit changed();
    // Focus leaves the buttons before they disappear, so it has a valid place until the sheet
    // opens in the next frame.
    m_target->focusPlayer();
    QPointer<PlayerSubtitles> self(this);
    m_target->afterNextFrame([self, reopenSheet]() {
        // If the mode was started again within that frame, the sheet must not open on top of it.
        if (!self || !self->shown() || self->m_positionAdjustActive)
            return;
        if (reopenSheet)
            self->openSubtitleSheet();
        else
            self->m_target->focusPlayer();
    });
}

// ------------------------------------------------------------------ sheets

void PlayerSubtitles::openSubtitleSheet()
{
    if (!shown())
        return;
    // A visible prompt is answered with Later first, as it would otherwise stay behind the sheet
    // with its timer running.
    deferSyncPrompt();
    m_sheetTracks.clear();
    for (const EngineTrack& t : m_target->subtitleTracks()) {
        // These two ids are choices of the engine and not real tracks, so the captured list leaves
        // them out.
        if (t.id == QLatin1String("no") || t.id == QLatin1String("auto"))
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("id"), t.id);
        m.insert(QStringLiteral("title"), t.title);
        m.insert(QStringLiteral("lang"), t.language);
        m.insert(QStringLiteral("selected"), t.selected);
        m.insert(QStringLiteral("external"), t.external);
        m_sheetTracks.append(m);
    }
    emit changed();
    emit subtitleSheetRequested();
    PlayerScreenState* page = m_target->page();
    // A target without a page stops here; the signal above is then all that tells others to show a
    // sheet.
    if (!page)
        return;
    SubtitleSheetFlow* flow = sheetFlow();
    auto* sheet = new SubtitleSheetState(page, this, flow, &storage());
    QPointer<SubtitleSheetState> guard(sheet);
    connect(this, &PlayerSubtitles::changed, sheet, &SubtitleSheetState::refresh);
    connect(this, &PlayerSubtitles::subtitleSheetCloseRequested, sheet, &SubtitleSheetState::dismiss);
    connect(sheet, &PlayerSheetState::closed, this, [this, guard, flow]() {
        // When a new sheet replaces an older one, m_subtitleSheetState already points to the new
        // one. A late closed from the old sheet then fails this test and doesn't mark the new one
        // as closed.
        if (m_subtitleSheetState == guard)
            flow->subtitleSheetClosed();
        // Deleted later because the sheet is still inside its own signal at this point.
        if (guard)
            guard->deleteLater();
    });
    if (m_subtitleSheetState)
        m_subtitleSheetState->deleteLater();
    // Stored before the sheet is shown, so a close that comes during show is recognised as this
    // sheet's. The open flag is set before show as well, so messages go to the sheet from the
    // start.
    m_subtitleSheetState = sheet;
    flow->subtitleSheetOpened();
    sheet->show(SubtitleSheetState::view());
}

void PlayerSubtitles::openAudioSheet()
{
    if (!shown())
        return;
    deferSyncPrompt();
    emit audioSheetRequested();
    PlayerScreenState* page = m_target->page();
    if (!page)
        return;
    auto* sheet = new AudioSheetState(page);
    // This sheet has no open flag to clear, so closing it does no more than delete it, once its
    // signal has finished.
    connect(sheet, &PlayerSheetState::closed, sheet, &QObject::deleteLater);
    if (m_audioSheetState)
        m_audioSheetState->deleteLater();
    m_audioSheetState = sheet;
    sheet->show(AudioSheetState::view());
}

SubtitleSheetState* PlayerSubtitles::subtitleSheetState() const
{
    return qobject_cast<SubtitleSheetState*>(m_subtitleSheetState.data());
}

AudioSheetState* PlayerSubtitles::audioSheetState() const
{
    return qobject_cast<AudioSheetState*>(m_audioSheetState.data());
}

// A flow set from outside takes precedence. Otherwise the adapter is made on first use and serves
// later sheets too, so the pointer captured in the closing handler stays valid while this object
// lives.
SubtitleSheetFlow* PlayerSubtitles::sheetFlow()
{
    if (m_sheetFlowOverride)
        return m_sheetFlowOverride;
    if (!m_sheetFlow)
        m_sheetFlow = std::make_unique<PlayerSheetFlow>(*this);
    return m_sheetFlow.get();
}

void PlayerSubtitles::dropExternalSubtitle()
{
    // Timing is reset when an external subtitle was on; otherwise the delay belongs to the
    // engine's track and must stay. The store isn't touched, so the subtitle's saved timing
    // returns when it is loaded again.
    if (m_externalSubtitleActive) {
        setDelayValue(0.0);
        setSpeedValue(1.0);
        m_firstRatePoint.reset();
        m_suggestedRate.reset();
    }
    m_externalSubtitleActive = false;
    hideSyncPrompt();
    m_syncPolicy.disarm();
    emit changed();
}

void PlayerSubtitles::refreshOnlineSearch()
{
    if (!shown())
        return;
    // The languages go back to no value, so the sheet stops listing old results at once.
    // m_onlineOptions stays until the new search has its answer.
    m_onlineLanguages.reset();
    emit changed();
    searchSubtitlesOnline();
}

void PlayerSubtitles::sheetOpened()
{
    m_subtitleSheetOpen = true;
    emit changed();
}

void PlayerSubtitles::sheetClosed()
{
    m_subtitleSheetOpen = false;
    // Stopped so that a timeout from this visit can't clear a message shown after the sheet is
    // opened again.
    m_sheetMessageTimer.stop();
    if (shown())
        m_sheetMessage.clear();
    emit changed();
}

} // namespace vexo::subs
