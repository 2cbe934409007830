#pragma once
// The subtitle side of the player: the hooks the player calls at its fixed
// points (start of a visit, every open, every item switch, position events,
// keys) and the state of the online subtitle flow that the subtitle layers
// over the video bind to (the release picker, the sync prompt, the
// position-adjust bar and the subtitle sheet).
//
// What the flow needs of the player is the small PlayerSubtitleTarget
// interface (the page's values, its engine's subtitle tracks, its message
// line), so the subtitle code does not depend on the whole screen state;
// PlayerStateTarget adapts a PlayerScreenState to it. The app area hands one
// instance to PlayerScreenDeps::subtitles and attaches it to each visit.
//
// Every flow is a coroutine; after each wait it checks that the page is
// still shown and that the generation (bumped by every item switch) has not
// moved, and otherwise drops its result.
#include "player/player_host.h"
#include "player/player_screen_state.h"
#include "subtitles/subtitle_client.h"
#include "subtitles/subtitle_flow.h"
#include "subtitles/subtitle_query.h"
#include "subtitles/subtitle_sheet_flow.h"
#include "subtitles/subtitle_store.h"
#include "subtitles/subtitle_sync.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vexo {
class StorageService;
class FocusNode;
} // namespace vexo

namespace vexo::subs {

// The parts of the page the subtitle flow reads and acts on.
class PlayerSubtitleTarget {
public:
    virtual ~PlayerSubtitleTarget() = default;
    // False once the page has left the navigation stack.
    virtual bool isShown() const = 0;
    virtual ContentItem currentItem() const = 0;
    // The item's saved subtitles and tried variant keys, for the player's
    // own record.
    virtual void applyRestoredSubtitleList(const QList<CachedSubtitle>& entries, const QStringList& tried)
        = 0;

    // Playback.
    virtual Micros duration() const { return Micros { 0 }; }
    virtual Micros position() const { return Micros { 0 }; }
    virtual bool isPlaying() const { return false; }
    // The page's delay and speed (the page shows them).
    virtual double subtitleDelay() const { return 0.0; }
    virtual void setSubtitleDelay(double seconds) { Q_UNUSED(seconds); }
    virtual double subtitleSpeed() const { return 1.0; }
    virtual void setSubtitleSpeed(double speed) { Q_UNUSED(speed); }
    virtual PlayerSubtitleStyle subtitleStyle() const { return {}; }
    virtual void setSubtitleStyle(const PlayerSubtitleStyle& style) { Q_UNUSED(style); }

    // The engine. showSubtitleText replaces the text track of the open; false
    // when the engine refused it.
    virtual QCoro::Task<bool> showSubtitleText(QString srt, QString title, QString lang);
    virtual QCoro::Task<> setEngineSubDelay(double seconds);
    virtual void selectSubtitleTrack(const QString& id) { Q_UNUSED(id); }
    // The selected subtitle track's id; "no" when none.
    virtual QString currentSubtitleTrack() const { return QStringLiteral("no"); }
    // The engine's subtitle tracks (the pseudo-tracks included) and the id
    // of the flow's own text track (empty without one).
    virtual QList<EngineTrack> subtitleTracks() const { return {}; }
    virtual QString textSubtitleTrackId() const { return {}; }
    virtual QCoro::Task<std::optional<double>> readVideoFps();

    // What else is on screen.
    virtual bool controlsVisible() const { return false; }
    virtual bool channelPanelOpen() const { return false; }
    virtual bool loadingShown() const { return false; }
    virtual bool errorShown() const { return false; }
    virtual bool resumePending() const { return false; }
    virtual bool resumeSeekPending() const { return false; }
    virtual bool isRightToLeft() const { return false; }

    // The floating message line, the page's rebuild, focus.
    virtual void showFloatingText(const QString& text, std::chrono::milliseconds duration)
    {
        Q_UNUSED(text);
        Q_UNUSED(duration);
    }
    virtual void rebuild() { }
    virtual void afterNextFrame(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }
    virtual FocusNode* focusNode(const QString& label) const
    {
        Q_UNUSED(label);
        return nullptr;
    }
    // The page's own focus (the video).
    virtual void focusPlayer() { }
    // The page the sheets show over; null when there is none.
    virtual PlayerScreenState* page() const { return nullptr; }
};

// The player's own record of a saved subtitle (language, variant, title, file).
vexo::CachedSubtitle toPlayerEntry(const CachedSubtitle& entry);

class PlayerStateTarget : public PlayerSubtitleTarget {
public:
    explicit PlayerStateTarget(PlayerScreenState* state)
        : m_state(state)
    {
    }
    PlayerScreenState* state() const { return m_state; }
    PlayerScreenState* page() const override { return m_state; }
    bool isShown() const override { return m_state && m_state->isShown() && !m_state->isDisposed(); }
    ContentItem currentItem() const override { return m_state ? m_state->currentItem() : ContentItem {}; }
    void applyRestoredSubtitleList(const QList<CachedSubtitle>& entries, const QStringList& tried) override;

    Micros duration() const override { return Micros { m_state ? m_state->duration() : 0 }; }
    Micros position() const override { return Micros { m_state ? m_state->position() : 0 }; }
    bool isPlaying() const override { return m_state && m_state->playing(); }
    double subtitleDelay() const override { return m_state ? m_state->subtitleDelay() : 0.0; }
    void setSubtitleDelay(double seconds) override;
    double subtitleSpeed() const override { return m_state ? m_state->subtitleSpeed() : 1.0; }
    void setSubtitleSpeed(double speed) override;
    PlayerSubtitleStyle subtitleStyle() const override;
    void setSubtitleStyle(const PlayerSubtitleStyle& style) override;

    QCoro::Task<bool> showSubtitleText(QString srt, QString title, QString lang) override;
    QCoro::Task<> setEngineSubDelay(double seconds) override;
    void selectSubtitleTrack(const QString& id) override;
    QString currentSubtitleTrack() const override;
    QList<EngineTrack> subtitleTracks() const override;
    QString textSubtitleTrackId() const override;
    QCoro::Task<std::optional<double>> readVideoFps() override;

    bool controlsVisible() const override { return m_state && m_state->controlsVisible(); }
    bool channelPanelOpen() const override { return m_state && m_state->channelPanelOpen(); }
    bool loadingShown() const override { return m_state && m_state->loading(); }
    bool errorShown() const override { return m_state && !m_state->errorMessageKey().isEmpty(); }
    bool resumePending() const override { return m_state && m_state->resumePending(); }
    bool resumeSeekPending() const override { return m_state && m_state->resumeSeekPending(); }
    bool isRightToLeft() const override { return m_state && m_state->isRightToLeft(); }

    void showFloatingText(const QString& text, std::chrono::milliseconds duration) override;
    void rebuild() override;
    void afterNextFrame(std::function<void()> fn) override;
    FocusNode* focusNode(const QString& label) const override;
    void focusPlayer() override;

private:
    QPointer<PlayerScreenState> m_state;
};

struct PlayerSubtitlesOptions {
    // The relay client; null: SubtitleClient::instance().
    SubtitleClient* client = nullptr;
    // How a film's ids are asked of the panel; empty: the active playlist's panel.
    VodIdsSource vodIds;
    // Where the lift and the dark box are saved; null: StorageService::instance().
    StorageService* storage = nullptr;
    SubtitleTimings timings;
    // Now; empty: the current time.
    std::function<QDateTime()> clock;
};

class PlayerSubtitles : public QObject, public PlayerSubtitleHooks {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")

    // The playing item.
    Q_PROPERTY(bool live READ currentItemIsLive NOTIFY changed)
    Q_PROPERTY(QString itemKey READ subtitleItemKey NOTIFY changed)

    // Search, download and automatic pick. Options are maps with ref, lang,
    // langName, provider, release, downloads, n (0 = none), stored,
    // confirmed, up, down, triedByMe, myVote ("" = none).
    Q_PROPERTY(QVariantList onlineOptions READ onlineOptionsList NOTIFY changed)
    Q_PROPERTY(QVariantList onlineLanguages READ onlineLanguagesList NOTIFY changed)
    // A search of this item has finished (onlineLanguages is meaningful).
    Q_PROPERTY(bool onlineSearched READ onlineSearched NOTIFY changed)
    Q_PROPERTY(bool searchingOnline READ searchingOnline NOTIFY changed)
    Q_PROPERTY(QString onlineError READ onlineError NOTIFY changed)
    Q_PROPERTY(QString onlineNotice READ onlineNotice NOTIFY changed)
    // What the last search looked for (SubtitleQuery::describe); empty before one.
    Q_PROPERTY(QString lastQueryText READ lastQueryText NOTIFY changed)
    Q_PROPERTY(QString downloadingRef READ downloadingRefText NOTIFY changed)
    Q_PROPERTY(QString autoPickLang READ autoPickLangText NOTIFY changed)
    Q_PROPERTY(int autoPickTotal READ autoPickTotal NOTIFY changed)
    Q_PROPERTY(int autoPickTry READ autoPickTry NOTIFY changed)
    // A download or an automatic pick runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QStringList triedVariantKeys READ triedVariantKeyList NOTIFY changed)
    // The item's saved subtitles, newest first: maps with lang, name,
    // provider, release, ref, n (0 = none), variantKey, ts, title.
    Q_PROPERTY(QVariantList savedSubtitles READ savedSubtitleList NOTIFY changed)

    // The loaded external subtitle and its timing.
    Q_PROPERTY(bool externalSubtitleActive READ externalSubtitleActive NOTIFY changed)
    Q_PROPERTY(bool externalSubtitleShowing READ externalSubtitleShowing NOTIFY changed)
    // The engine's selected subtitle track ("no" when none) and the flow's text track.
    Q_PROPERTY(QString engineSubtitleTrack READ engineSubtitleTrack NOTIFY changed)
    Q_PROPERTY(QString textTrackId READ textTrackId NOTIFY changed)
    Q_PROPERTY(QString loadedRef READ loadedRefText NOTIFY changed)
    Q_PROPERTY(QString loadedLang READ loadedLangText NOTIFY changed)
    Q_PROPERTY(QString loadedVariantKey READ loadedVariantKey NOTIFY changed)
    Q_PROPERTY(int loadedVersion READ loadedVersionNumber NOTIFY changed)
    Q_PROPERTY(QString loadedTitle READ loadedTitle NOTIFY changed)
    Q_PROPERTY(QString loadedReleaseName READ loadedReleaseNameText NOTIFY changed)
    Q_PROPERTY(double subtitleDelay READ subtitleDelay NOTIFY changed)
    Q_PROPERTY(double subtitleSpeed READ subtitleSpeed NOTIFY changed)
    // formatSubtitleDelay of the delay ("+0.25s").
    Q_PROPERTY(QString delayText READ delayText NOTIFY changed)
    Q_PROPERTY(QString timingMismatchText READ timingMismatchTextValue NOTIFY changed)
    // The frame-rate factor offered after loading; 0 without one.
    Q_PROPERTY(double suggestedRate READ suggestedRateValue NOTIFY changed)
    Q_PROPERTY(QString suggestedRateLabel READ suggestedRateLabel NOTIFY changed)
    Q_PROPERTY(bool ratePointMarked READ ratePointMarked NOTIFY changed)

    // The subtitle sheet (its view calls sheetOpened / sheetClosed) and its
    // message line.
    Q_PROPERTY(bool subtitleSheetOpen READ subtitleSheetOpen NOTIFY changed)
    Q_PROPERTY(QString sheetMessage READ sheetMessage NOTIFY changed)
    // The engine's tracks captured when the sheet was asked for: maps with
    // id, title, lang, selected, external (without "auto" and "no").
    Q_PROPERTY(QVariantList sheetTracks READ sheetTracks NOTIFY changed)

    // The release picker.
    Q_PROPERTY(bool releasePickerOpen READ releasePickerOpen NOTIFY changed)
    Q_PROPERTY(QString releasePickerLang READ releasePickerLang NOTIFY changed)
    Q_PROPERTY(QString releasePickerLangName READ releasePickerLangName NOTIFY changed)
    // Rows: the option's map plus isCurrent, tried, confirmed, upVotes,
    // versionText, releaseText, detailText.
    Q_PROPERTY(QVariantList releaseRows READ releaseRows NOTIFY changed)
    // The row that takes the focus when the picker opens (-1: the first).
    Q_PROPERTY(int releasePickerFocusRow READ releasePickerFocusRow NOTIFY changed)

    // The sync prompt.
    Q_PROPERTY(bool syncPromptVisible READ syncPromptVisible NOTIFY changed)
    Q_PROPERTY(QString syncPromptTitle READ syncPromptTitle NOTIFY changed)

    // The position-adjust mode.
    Q_PROPERTY(bool positionAdjustActive READ positionAdjustMode NOTIFY changed)
    Q_PROPERTY(int liftLevel READ liftLevel NOTIFY changed)
    Q_PROPERTY(bool darkBoxOn READ darkBoxOn NOTIFY changed)

public:
    explicit PlayerSubtitles(
        SubtitleStore& store, PlayerSubtitlesOptions options = {}, QObject* parent = nullptr);
    ~PlayerSubtitles() override;

    // The page the hooks act on (not owned; it must outlive its attachment).
    // Attaching starts a fresh visit: the whole block is reset.
    void attach(PlayerSubtitleTarget* target);
    PlayerSubtitleTarget* target() const { return m_target; }

    // ---- hooks of the player ------------------------------------------------------
    QObject* stateObject() override { return this; }
    QUrl layerUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Subtitles/qml/PlayerSubtitleLayer.qml"));
    }
    // The on-video subtitles, under the controls.
    QUrl subtitleLayerView() const override
    {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Subtitles/qml/SubtitleOverlay.qml"));
    }
    void pruneSubtitlesOnce() override;
    void resetSubtitleState() override;
    void restoreSavedSubtitle() override;
    void beginOpen() override;
    void updateSyncPrompt(qint64 positionUs) override;
    void deferSyncPrompt() override;
    void hideSyncPrompt() override;
    bool positionAdjustMode() const override { return m_positionAdjustActive; }
    bool handlePositionAdjustKey(QKeyEvent& event) override;
    Q_INVOKABLE void closePositionAdjust(bool reopenSheet) override;
    bool sheetOpen() const override { return m_pickerOpen || m_subtitleSheetOpen; }
    bool syncPromptVisible() const override { return m_syncPromptVisible; }
    QString syncPromptTitle() const override { return m_loadedTitle; }
    void answerSyncPromptLater() override { answerSyncPrompt(SyncAnswer::Later); }
    Q_INVOKABLE void openSubtitleSheet() override;
    Q_INVOKABLE void openAudioSheet() override;
    Q_INVOKABLE void adjustSubtitleDelay(double delta) override { adjustDelay(delta); }
    Q_INVOKABLE void syncNow() override { syncNowTask(); }
    Q_INVOKABLE void rateSyncPoint() override { rateSyncPointTask(); }

    // ---- the item ------------------------------------------------------------------
    QString subtitleItemKey() const;
    bool currentItemIsLive() const;
    std::optional<QString> externalSubtitleLang() const;
    QList<SubtitleOption> optionsForLanguage(const QString& lang) const;
    SubtitleSync currentSync() const { return { subtitleSpeed(), subtitleDelay() }; }
    quint64 generation() const { return m_generation; }

    // ---- online flow (awaitable; the invokables start them) -------------------------
    QCoro::Task<> searchSubtitlesOnline();
    QCoro::Task<> autoPickSubtitle(QString lang);
    QCoro::Task<> downloadAndLoadOption(SubtitleOption option);
    QCoro::Task<bool> applyDownloadedSubtitle(
        SubtitleOption option, QString text, quint64 generation, QString itemKey);
    QCoro::Task<> finishAutoPick(
        SubtitleOption option, QString text, quint64 generation, QString itemKey, int tries);
    QCoro::Task<bool> setExternalSubtitle(QString lang, QString text, QString title);
    QCoro::Task<bool> reapplySubtitleTiming();
    QCoro::Task<> applyAutoRate(QString text, QString releaseName);
    QCoro::Task<> setSubtitleSpeed(double speed);
    void updateTimingMismatch(const QString& text);
    QCoro::Task<> tryAnotherVersion(QString lang);
    void refreshSubtitleSheet();
    void showPlayerMessage(const QString& text);

    Q_INVOKABLE void searchOnline() { searchSubtitlesOnline(); }
    Q_INVOKABLE void autoPick(const QString& lang) { autoPickSubtitle(lang); }
    // Starts the download of the option of that ref from the last search.
    Q_INVOKABLE void downloadRef(const QString& ref);
    Q_INVOKABLE void tryAnother(const QString& lang) { tryAnotherVersion(lang); }
    Q_INVOKABLE void applySpeed(double speed) { setSubtitleSpeed(speed); }
    Q_INVOKABLE void applySuggestedRate();

    // ---- release picker ---------------------------------------------------------------
    // Opens the picker for lang with the row of currentRef preselected (empty:
    // the loaded one); nothing with fewer than two options.
    Q_INVOKABLE void openReleasePicker(const QString& lang, const QString& currentRef = {});
    // Activates a row: closes the picker and downloads it, unless a download
    // or an automatic pick runs (then nothing). Whether it started.
    Q_INVOKABLE bool activateReleaseRow(int row);
    Q_INVOKABLE void closeReleasePicker();
    QList<ReleaseRowStatus> releaseRowStatuses() const;

    // ---- saved subtitles ---------------------------------------------------------------
    QCoro::Task<> restore();
    QCoro::Task<> loadSavedSubtitle(CachedSubtitle entry, QString text, bool announce = true);
    QCoro::Task<> pickSavedSubtitle(CachedSubtitle entry, bool announce);
    QCoro::Task<> deleteSavedSubtitle(CachedSubtitle entry);
    const QList<CachedSubtitle>& savedSubtitles() const { return m_savedSubtitles; }
    Q_INVOKABLE void pickSaved(int index, bool announce = true);
    Q_INVOKABLE void deleteSaved(int index);

    // ---- the sheet's track choice --------------------------------------------------------
    // An engine track ("no" for none) instead of the external subtitle: the
    // external subtitle stops counting and the sync prompt is disarmed.
    Q_INVOKABLE void selectEngineTrack(const QString& id);
    // The loaded external subtitle again, with its timing.
    Q_INVOKABLE void showExternalSubtitle();

    // ---- timing tools ---------------------------------------------------------------------
    // The delay (clamped to ±600 s, two decimals) set before the first wait.
    QCoro::Task<> adjustDelay(double delta, std::optional<double> absolute = std::nullopt);
    QCoro::Task<> syncNowTask();
    QCoro::Task<> rateSyncPointTask();
    QCoro::Task<> resetSubtitleTiming();
    Q_INVOKABLE void resetTiming() { resetSubtitleTiming(); }

    // ---- sync prompt -----------------------------------------------------------------------
    QCoro::Task<> evaluateSyncPrompt(QString itemKey);
    void showSyncPrompt();
    // 0 yes, 1 no, 2 later (the card's chips).
    Q_INVOKABLE void answerSync(int answer) { answerSyncPrompt(SyncAnswer(answer)); }
    void answerSyncPrompt(SyncAnswer answer);
    QCoro::Task<> sendSyncVote(SubtitleFeedback feedback, bool yes);
    const SyncPromptPolicy& syncPolicy() const { return m_syncPolicy; }
    const std::optional<SubtitleFeedback>& pendingFeedback() const { return m_pendingFeedback; }

    // ---- position-adjust mode -----------------------------------------------------------
    Q_INVOKABLE void startPositionAdjustFromSheet();
    Q_INVOKABLE void changeLift(int delta);
    Q_INVOKABLE void toggleDarkBox();
    void moveAdjustFocus(int delta);
    int liftLevel() const { return m_liftLevel; }
    bool darkBoxOn() const { return m_darkBoxOn; }

    // ---- the sheet -------------------------------------------------------------------------
    // The sheet's view reports that it opened and closed.
    Q_INVOKABLE void sheetOpened();
    Q_INVOKABLE void sheetClosed();
    // The open sheets' states (null while closed).
    class SubtitleSheetState* subtitleSheetState() const;
    class AudioSheetState* audioSheetState() const;
    // What the subtitle sheet reads and drives: this flow unless a test gives
    // its own (not owned).
    void setSheetFlow(SubtitleSheetFlow* flow) { m_sheetFlowOverride = flow; }
    SubtitleSheetFlow* sheetFlow();
    // Before a choice of the sheet that is not the external subtitle: when one
    // is active, no delay, speed 1, no rate point, no suggestion; then it no
    // longer counts and the sync prompt is disarmed.
    void dropExternalSubtitle();
    // The online section's refresh: the finished search is forgotten, a new one starts.
    Q_INVOKABLE void refreshOnlineSearch();
    bool subtitleSheetOpen() const { return m_subtitleSheetOpen; }
    QString sheetMessage() const { return m_sheetMessage; }

    // ---- values ------------------------------------------------------------------------------
    const QList<SubtitleOption>& onlineOptions() const { return m_onlineOptions; }
    const std::optional<QList<SubtitleOption>>& onlineLanguages() const { return m_onlineLanguages; }
    bool onlineSearched() const { return m_onlineLanguages.has_value(); }
    bool searchingOnline() const { return m_searchingOnline; }
    QString onlineError() const { return m_onlineError.value_or(QString()); }
    QString onlineNotice() const { return m_onlineNotice.value_or(QString()); }
    const std::optional<SubtitleQuery>& lastSubtitleQuery() const { return m_lastSubtitleQuery; }
    QString lastQueryText() const
    {
        return m_lastSubtitleQuery ? m_lastSubtitleQuery->describe() : QString();
    }
    const std::optional<QString>& downloadingRef() const { return m_downloadingRef; }
    const std::optional<QString>& autoPickLang() const { return m_autoPickLang; }
    QString downloadingRefText() const { return m_downloadingRef.value_or(QString()); }
    QString autoPickLangText() const { return m_autoPickLang.value_or(QString()); }
    int autoPickTotal() const { return m_autoPickTotal; }
    int autoPickTry() const { return m_autoPickTry; }
    bool busy() const { return m_downloadingRef || m_autoPickLang; }
    const QSet<QString>& triedVariantKeys() const { return m_triedVariantKeys; }
    QStringList triedVariantKeyList() const;
    bool externalSubtitleActive() const { return m_externalSubtitleActive; }
    bool externalSubtitleShowing() const;
    const std::optional<QString>& externalSubtitleText() const { return m_externalSubtitleText; }
    QString engineSubtitleTrack() const;
    QString textTrackId() const;
    const std::optional<QString>& loadedRef() const { return m_loadedRef; }
    const std::optional<QString>& loadedLang() const { return m_loadedLang; }
    QString loadedRefText() const { return m_loadedRef.value_or(QString()); }
    QString loadedLangText() const { return m_loadedLang.value_or(QString()); }
    QString loadedVariantKey() const { return m_loadedVariantKey; }
    std::optional<int> loadedVersion() const { return m_loadedVersion; }
    int loadedVersionNumber() const { return m_loadedVersion.value_or(0); }
    const std::optional<QueryParams>& loadedQuery() const { return m_loadedQuery; }
    std::optional<QDateTime> loadedAt() const { return m_loadedAt; }
    QString loadedTitle() const { return m_loadedTitle; }
    QString loadedReleaseNameText() const { return m_loadedReleaseName.value_or(QString()); }
    double subtitleDelay() const;
    double subtitleSpeed() const;
    QString delayText() const;
    const std::optional<QString>& timingMismatchText() const { return m_timingMismatchText; }
    QString timingMismatchTextValue() const { return m_timingMismatchText.value_or(QString()); }
    std::optional<double> suggestedRate() const { return m_suggestedRate; }
    double suggestedRateValue() const { return m_suggestedRate.value_or(0.0); }
    QString suggestedRateLabel() const;
    bool ratePointMarked() const { return m_firstRatePoint.has_value(); }
    std::optional<std::pair<Micros, Micros>> firstRatePoint() const { return m_firstRatePoint; }
    std::optional<double> videoFps() const { return m_videoFps; }
    QVariantList sheetTracks() const { return m_sheetTracks; }
    bool releasePickerOpen() const { return m_pickerOpen; }
    QString releasePickerLang() const { return m_pickerLang; }
    QString releasePickerLangName() const;
    QVariantList releaseRows() const;
    int releasePickerFocusRow() const { return m_pickerFocusRow; }
    QVariantList onlineOptionsList() const;
    QVariantList onlineLanguagesList() const;
    QVariantList savedSubtitleList() const;

signals:
    // Any value above changed: the views rebuild.
    void changed();
    // The player asks for the subtitle sheet (the controls' button, leaving
    // the position-adjust mode with a back key); the sheet's view opens on it.
    void subtitleSheetRequested();
    // The sheet is to close (entering the position-adjust mode).
    void subtitleSheetCloseRequested();
    void audioSheetRequested();

private:
    bool isStale(quint64 generation) const;
    Micros currentDuration() const;
    Micros currentPosition() const;
    // The language and variant key a timing is stored under: the external
    // subtitle's, empty for an embedded track.
    QString timingLang() const;
    QString timingVariantKey() const;
    QDateTime loadedAtOrEpoch() const;
    bool shown() const { return m_target && m_target->isShown(); }
    QDateTime now() const;
    SubtitleClient& client() const;
    StorageService& storage() const;
    void resetBlock();
    void setDelayValue(double seconds);
    void setSpeedValue(double speed);
    void markOptionTried(const QString& itemKey, const SubtitleOption& option);
    bool syncPromptBlocked() const;
    void setSyncPromptFocus(const char* label);

    SubtitleStore& m_store;
    PlayerSubtitlesOptions m_options;
    PlayerSubtitleTarget* m_target = nullptr;
    quint64 m_generation = 0;

    // Search, download and automatic pick.
    QList<SubtitleOption> m_onlineOptions;
    std::optional<QList<SubtitleOption>> m_onlineLanguages;
    bool m_searchingOnline = false;
    std::optional<QString> m_onlineError;
    std::optional<QString> m_onlineNotice;
    std::optional<SubtitleQuery> m_lastSubtitleQuery;
    std::optional<QString> m_downloadingRef;
    std::optional<QString> m_autoPickLang;
    int m_autoPickTotal = 0;
    int m_autoPickTry = 0;
    QSet<QString> m_triedVariantKeys;
    QList<CachedSubtitle> m_savedSubtitles;

    // The loaded external subtitle.
    bool m_externalSubtitleActive = false;
    std::optional<QString> m_externalSubtitleText;
    std::optional<QString> m_loadedRef;
    std::optional<QString> m_loadedLang;
    QString m_loadedVariantKey;
    std::optional<int> m_loadedVersion;
    std::optional<QueryParams> m_loadedQuery;
    std::optional<QDateTime> m_loadedAt;
    QString m_loadedTitle;
    std::optional<QString> m_loadedReleaseName;
    // Without a page: the values the page would keep.
    double m_delay = 0.0;
    double m_speed = 1.0;
    std::optional<QString> m_timingMismatchText;
    std::optional<double> m_suggestedRate;
    std::optional<double> m_videoFps;
    std::optional<std::pair<Micros, Micros>> m_firstRatePoint; // cue start, video position
    // The engine refused the text track of the last apply.
    bool m_engineRefused = false;
    // Counts the messages shown, so a load's message does not hide one of its steps.
    quint64 m_messageSerial = 0;

    // Sync prompt.
    SyncPromptPolicy m_syncPolicy;
    bool m_syncPromptVisible = false;
    QTimer m_syncPromptTimer;
    std::optional<SubtitleFeedback> m_pendingFeedback;

    // Position-adjust mode.
    bool m_positionAdjustActive = false;
    int m_liftLevel = 0;
    bool m_darkBoxOn = false;
    QSet<int> m_adjustKeysDown;

    // Sheet.
    bool m_subtitleSheetOpen = false;
    QString m_sheetMessage;
    QTimer m_sheetMessageTimer;
    QVariantList m_sheetTracks;

    // Release picker.
    bool m_pickerOpen = false;
    QString m_pickerLang;
    QList<SubtitleOption> m_pickerOptions;
    int m_pickerFocusRow = -1;
    std::unique_ptr<SubtitleSheetFlow> m_sheetFlow;
    SubtitleSheetFlow* m_sheetFlowOverride = nullptr;
    QPointer<QObject> m_subtitleSheetState;
    QPointer<QObject> m_audioSheetState;
};

} // namespace vexo::subs
