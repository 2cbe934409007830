#pragma once
// The state of one visit of the player screen: the engine of the visit, its
// video output, the profile, the values the page draws and every decision of
// the page's life cycle. The QML view only lays out and binds.

#include "catalogue/xtream/xtream_client.h"
#include "core/focus/focus_node.h"
#include "core/models/content_item.h"
#include "core/storage/storage_service.h"
#include "player/completion_gate.h"
#include "player/engine_types.h"
#include "player/player_channel_panel.h"
#include "player/player_controls_state.h"
#include "player/player_engine.h"
#include "player/player_helpers.h"
#include "player/player_host.h"
#include "player/player_layers.h"
#include "player/player_progress.h"
#include "player/player_recovery.h"
#include "player/player_timings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexo {

using PlayerEngineFactory = std::function<std::unique_ptr<PlayerEngine>()>;

// One fresh-link question to the panel, for an item and the credentials of
// its playlist; the answer may come late or never (the screen limits the wait).
using PanelLinkAsk = std::function<QCoro::Task<ResolvedLink>(XtreamCredentials, ContentItem)>;
// The panel question of an item: none when the item cannot be asked about
// (a live channel, a film without a numeric id, an episode without its ids).
using PanelAskFactory = std::function<std::optional<std::function<QCoro::Task<ResolvedLink>()>>(
    const ContentItem&, const XtreamCredentials&)>;

struct PlayerScreenDeps {
    PlayerHost* host = nullptr; // not owned; a do-nothing host when null
    PlayerSubtitleHooks* subtitles = nullptr; // not owned; do-nothing hooks when null
    PlayerEngineFactory createEngine; // the engine of the visit
    PlayerTimings timings;
    // The credentials of the active playlist when it is an Xtream panel
    // (items that carry their own are asked with those); none by default.
    std::function<std::optional<XtreamCredentials>()> playlistCredentials;
    // The panel's questions; by default an XtreamClient on the credentials.
    PanelAskFactory panelAsk;
    // The watch-progress store; StorageService::instance() when null.
    // Nothing is read or written while it is not initialised.
    StorageService* storage = nullptr;
};

// The panel question made with XtreamClient (the default of PanelAskFactory).
std::optional<std::function<QCoro::Task<ResolvedLink>()>> xtreamPanelAsk(
    const ContentItem& item, const XtreamCredentials& credentials);

class PlayerScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the opener of the player")
    Q_PROPERTY(QObject* engine READ engineObject NOTIFY engineChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool liveItem READ isLiveItem NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool started READ started NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionSecondChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionSecondChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY stateChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY stateChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY stateChanged)
    Q_PROPERTY(QString pixelFormat READ pixelFormat NOTIFY stateChanged)
    Q_PROPERTY(bool videoOutputAttached READ videoOutputAttached NOTIFY stateChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY stateChanged)
    Q_PROPERTY(bool channelPanelOpen READ channelPanelOpen NOTIFY stateChanged)
    Q_PROPERTY(bool debugPanelShown READ debugPanelShown NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY stateChanged)
    Q_PROPERTY(vexo::FocusNode* mainFocusNode READ mainFocusNode NOTIFY focusNodesChanged)
    Q_PROPERTY(vexo::FocusNode* retryFocusNode READ retryFocusNode NOTIFY focusNodesChanged)
    // Opening and recovery.
    Q_PROPERTY(bool retrying READ retrying NOTIFY stateChanged)
    Q_PROPERTY(int fastRetryCount READ fastRetryCount NOTIFY stateChanged)
    Q_PROPERTY(bool linkRebuilt READ linkRebuilt NOTIFY stateChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    // Layers.
    Q_PROPERTY(QString fitMode READ fitModeName NOTIFY stateChanged)
    Q_PROPERTY(double pictureScale READ pictureScale NOTIFY stateChanged)
    Q_PROPERTY(int pictureModeIndex READ pictureModeIndex NOTIFY stateChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY stateChanged)
    Q_PROPERTY(QString floatingMessage READ floatingMessage NOTIFY stateChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabelText NOTIFY stateChanged)
    Q_PROPERTY(bool focusInsideControls READ focusInsideControls NOTIFY stateChanged)
    Q_PROPERTY(QStringList debugRows READ debugRows NOTIFY debugRowsChanged)
    Q_PROPERTY(bool positionAdjustMode READ positionAdjustMode NOTIFY stateChanged)
    Q_PROPERTY(bool syncPromptShown READ syncPromptShown NOTIFY stateChanged)
    Q_PROPERTY(QString category READ category NOTIFY stateChanged)
    Q_PROPERTY(int itemCount READ itemCount CONSTANT)
    Q_PROPERTY(vexo::PlayerControlsOverlayState* controls READ controls NOTIFY focusNodesChanged)
    Q_PROPERTY(vexo::PlayerChannelPanelState* channelPanel READ channelPanel NOTIFY channelPanelChanged)
    Q_PROPERTY(bool rightToLeft READ isRightToLeft NOTIFY stateChanged)
    Q_PROPERTY(bool favorite READ isPlayingItemFavorite NOTIFY favoriteChanged)
    // The resume question.
    Q_PROPERTY(bool resumeDialogShown READ resumeDialogShown NOTIFY resumeDialogChanged)
    Q_PROPERTY(QString resumeTitle READ resumeTitle NOTIFY resumeDialogChanged)
    Q_PROPERTY(qint64 resumeDialogPosition READ resumeDialogPosition NOTIFY resumeDialogChanged)
    Q_PROPERTY(qint64 resumeDialogDuration READ resumeDialogDuration NOTIFY resumeDialogChanged)
    Q_PROPERTY(vexo::FocusNode* resumeContinueFocusNode READ resumeContinueFocusNode NOTIFY focusNodesChanged)
    // The subtitle style and the engine's current subtitle texts.
    Q_PROPERTY(double subtitleTextSize READ subtitleTextSize NOTIFY subtitleStyleChanged)
    Q_PROPERTY(int subtitleColourIndex READ subtitleColourIndex NOTIFY subtitleStyleChanged)
    Q_PROPERTY(bool subtitleDarkBox READ subtitleDarkBox NOTIFY subtitleStyleChanged)
    Q_PROPERTY(int subtitleLift READ subtitleLift NOTIFY subtitleStyleChanged)
    Q_PROPERTY(QStringList subtitleTexts READ subtitleTexts NOTIFY subtitleTextsChanged)
    Q_PROPERTY(QUrl subtitleLayerView READ subtitleLayerView CONSTANT)
    // The open sheet over the player (its state object and view); null and
    // empty while none shows.
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
    Q_PROPERTY(QUrl sheetView READ sheetView NOTIFY sheetChanged)
    // The subtitle subsystem's state for the subtitle layers; null without one.
    Q_PROPERTY(QObject* subtitles READ subtitleStateObject CONSTANT)
    Q_PROPERTY(QUrl subtitleLayerUrl READ subtitleLayerUrl CONSTANT)

public:
    PlayerScreenState(ItemList items, int initialIndex, PlayerScreenDeps deps, QObject* parent = nullptr);
    ~PlayerScreenState() override;

    // Start of the visit (once): video mode, memory release, engine, profile,
    // event subscriptions, and the opening of the first item.
    void start();
    // End of the visit (once; the destructor runs it when still needed).
    void dispose();

    // The list being played; never changed by the page.
    const ItemList& items() const { return m_items; }
    ContentItem currentItem() const;
    int currentIndex() const { return m_currentIndex; }
    QString title() const { return currentItem().name; }
    bool isLiveItem() const { return vexo::isLiveItem(currentItem()); }

    PlayerEngine* engine() const { return m_engine.get(); }
    QObject* engineObject() const { return m_engine.get(); }
    bool loading() const { return m_loading; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool started() const { return m_started; }
    // The shown failure text, in the current language; empty without one.
    QString errorMessage() const;
    QString lastErrorText() const { return m_lastErrorText; }
    qint64 position() const { return m_positionUs; }
    qint64 duration() const { return m_durationUs; }
    QString positionText() const;
    QString durationText() const;
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    QSize videoSize() const { return QSize(m_videoWidth, m_videoHeight); }
    QString pixelFormat() const { return m_pixelFormat; }
    std::optional<double> videoFrameRate() const { return m_videoFrameRate; }
    bool videoTrackChosen() const { return m_videoTrackChosen; }
    bool diagnosticsStarted() const { return m_diagnosticsStarted; }
    bool videoOutputAttached() const { return m_videoOutputAttached; }
    bool isProfileReady() const { return m_profileReady.isOpen(); }
    bool fullScreen() const { return m_fullScreen; }
    bool channelPanelOpen() const { return m_channelPanelOpen; }
    bool debugPanelShown() const { return m_debugPanelShown; }
    bool isShown() const { return m_shown; }
    bool isDisposed() const { return m_disposed; }
    quint64 openGeneration() const { return m_openGeneration; }
    std::optional<QString> linkOverride() const { return m_linkOverride; }

    // ---- opening and recovery --------------------------------------------------
    bool retrying() const { return m_retrying; }
    bool recovering() const { return m_recovering; }
    int fastRetryCount() const { return m_fastRetryCount; }
    bool linkRebuilt() const { return m_linkRebuilt; }
    bool panelAsked() const { return m_panelAsked; }
    // The loading overlay's line: refreshing links, retrying n/3 or loading.
    QString loadingText() const;
    // The open's status for the debug panel ("Initializing...", "Media
    // opened", "Empty URL", "Retry n/3" or the refreshing-links text).
    QString statusText() const;
    // The link the last open used (not redacted).
    QString shownLink() const { return m_shownLink; }
    // The translation key of the shown failure; empty without one.
    QString errorMessageKey() const { return m_errorMessage; }
    bool resumePhase() const { return m_resumePhase; }

    // ---- layers ---------------------------------------------------------------
    FitMode fitMode() const { return pictureModes()[std::size_t(m_pictureModeIndex)].fit; }
    QString fitModeName() const { return vexo::fitModeName(fitMode()); }
    double pictureScale() const { return pictureModes()[std::size_t(m_pictureModeIndex)].scale; }
    int pictureModeIndex() const { return m_pictureModeIndex; }
    QString badgeText() const;
    // "player.copied" while it shows (3 s), or the subtitle delay toast.
    QString floatingMessage() const;
    QString qualityLabelText() const { return qualityLabel(m_videoHeight); }
    bool focusInsideControls() const { return m_focusInsideControls; }
    bool positionAdjustMode() const { return m_subtitles->positionAdjustMode(); }
    bool syncPromptShown() const { return m_subtitles->syncPromptVisible(); }
    QString category() const { return currentItem().category; }
    // The debug panel's rows as label, value pairs (flattened); every link
    // and error text in them is redacted.
    QStringList debugRows() const;
    // The favourite flag of the playing item.
    Q_INVOKABLE bool isPlayingItemFavorite() const;
    int itemCount() const { return int(m_items->size()); }
    // The controls overlay's state; null before the start and after the end.
    PlayerControlsOverlayState* controls() const { return m_controls; }
    // The open channel panel's state; null while it is closed.
    PlayerChannelPanelState* channelPanel() const { return m_panel; }
    bool isRightToLeft() const;
    // Row texts of the channel panel (the list is shared, not copied).
    Q_INVOKABLE QString nameOf(int index) const;
    Q_INVOKABLE QString categoryOf(int index) const;
    // The logo link when it is an http(s) or file link; empty otherwise.
    Q_INVOKABLE QString logoOf(int index) const;
    // Shows the controls when hidden and restarts their auto-hide.
    Q_INVOKABLE void wakeControls();
    Q_INVOKABLE void openSubtitleSheet() { m_subtitles->openSubtitleSheet(); }
    Q_INVOKABLE void openAudioSheet() { m_subtitles->openAudioSheet(); }

    // ---- watch progress and resume ---------------------------------------------
    bool resumeStepDone() const { return m_resumeStepDone; }
    qint64 resumePosition() const { return m_resumePosition; }
    bool resumeSeekRunning() const { return m_resumeSeekRunning; }
    std::optional<ReturnPoint> returnPoint() const { return m_returnPoint; }
    bool resumeDialogShown() const { return m_resumeDialogShown; }
    QString resumeTitle() const { return m_resumeTitle; }
    qint64 resumeDialogPosition() const { return m_resumeDialogPosition; }
    qint64 resumeDialogDuration() const { return m_resumeDialogDuration; }
    FocusNode* resumeContinueFocusNode() const { return m_resumeContinueFocus; }
    // The formatted minutes and seconds (or hours) of a resume position.
    Q_INVOKABLE QString resumeTimeText(qint64 seconds) const { return formatResumeTime(seconds); }

    // The page's own focus target ("playerPicture", not a stop of directional
    // traversal), the RETRY button's node, and the subtitle tools' nodes;
    // null before the start and after the end of the visit.
    FocusNode* mainFocusNode() const { return m_mainFocus; }
    FocusNode* retryFocusNode() const { return m_retryFocus; }
    Q_INVOKABLE vexo::FocusNode* subtitleFocusNode(const QString& label) const;
    // The labels of every subtitle node, in creation order.
    static const QStringList& subtitleFocusLabels();

    // Subtitle values that live on the page.
    const PlayerSubtitleStyle& subtitleStyle() const { return m_subtitleStyle; }
    double subtitleTextSize() const { return m_subtitleStyle.size; }
    int subtitleColourIndex() const { return m_subtitleStyle.colorIndex; }
    bool subtitleDarkBox() const { return m_subtitleStyle.darkBox; }
    int subtitleLift() const { return m_subtitleStyle.lift; }
    // Sets the style the page draws (storing it is the caller's part).
    void setSubtitleStyle(const PlayerSubtitleStyle& style);
    QStringList subtitleTexts() const;
    QUrl subtitleLayerView() const { return m_subtitles->subtitleLayerView(); }
    // The engine's last track list (empty without an engine).
    EngineTracks engineTracks() const;

    // One sheet at a time over the player: showSheet replaces the open one;
    // closeSheet(sheet) closes it when it is the one showing. Closing gives
    // the focus back to the controls. The sheet object is not owned.
    void showSheet(QObject* sheet, const QUrl& view);
    void closeSheet(QObject* sheet);
    QObject* sheet() const { return m_sheet; }
    QUrl sheetView() const { return m_sheet ? m_sheetView : QUrl(); }
    double subtitleDelay() const { return m_subtitleDelay; }
    double subtitleSpeed() const { return m_subtitleSpeed; }
    void setSubtitleSpeed(double speed);
    QObject* subtitleStateObject() const { return m_subtitles->stateObject(); }
    QUrl subtitleLayerUrl() const { return m_subtitles->layerUrl(); }

    // ---- the engine's subtitle tracks --------------------------------------------
    // The subtitle tracks of the engine's last track list, the pseudo-tracks
    // "auto" and "no" first.
    const QList<EngineTrack>& subtitleTracks() const { return m_subtitleTracks; }
    // The id of the selected subtitle track, "no" when none is selected.
    QString currentSubtitleTrack() const;
    // The id of the text track showSubtitleText added in this open; empty
    // without one.
    QString textSubtitleTrackId() const { return m_textTrackId; }
    // Makes a text track of the SRT text (not a link), with its title and
    // language, and selects it; the text track of an earlier call is removed
    // first. Every argument goes to the engine as its own argument. Calls
    // made while one runs wait; a newer call replaces an older waiting one,
    // which is answered as done.
    QCoro::Task<EngineReply> showSubtitleText(QString srt, QString title, QString lang);
    // The engine's own subtitle delay (two decimals); a refusal is logged.
    QCoro::Task<> applyEngineSubDelay(double seconds);
    // Selects an engine subtitle track ("no", "auto" or a track id).
    void selectSubtitleTrack(const QString& id);
    // The frame rate of the video: the one read at the duration, else read now.
    QCoro::Task<std::optional<double>> readSubtitleVideoFps();
    // Runs fn after the next frame of the page is drawn.
    void runAfterNextFrame(std::function<void()> fn) { m_host->afterNextFrame(std::move(fn)); }
    // A text on the floating message line for duration.
    void showFloatingText(const QString& text, std::chrono::milliseconds duration);
    // Whether the controls overlay is on screen.
    bool controlsVisible() const;
    // The resume question or its seek is still pending.
    bool resumePending() const { return m_resumePhase || m_resumeDialogShown; }
    bool resumeSeekPending() const { return m_resumeSeekRunning; }
    const QList<CachedSubtitle>& cachedSubtitles() const { return m_cachedSubtitles; }
    const QStringList& knownVariantKeys() const { return m_knownVariantKeys; }

    // Actions of the controls.
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void seekTo(qint64 positionUs);
    Q_INVOKABLE bool seekBy(int seconds);
    Q_INVOKABLE void toggleChannelPanel();
    Q_INVOKABLE void closeChannelPanel();
    Q_INVOKABLE void toggleItemFavorite();

    // For the subtitle services.
    static std::optional<CachedSubtitle> findCachedSubtitle(
        const QList<CachedSubtitle>& entries, const QString& language, const QString& variantKey)
    {
        return vexo::findCachedSubtitle(entries, language, variantKey);
    }
    void applyRestoredSubtitleList(const QList<CachedSubtitle>& entries, const QStringList& triedVariantKeys);
    // The subtitle services changed what their hooks report (adjust mode,
    // sync prompt) or the delay: the page draws again.
    void notifySubtitleStateChanged();
    void setSubtitleDelay(double seconds);

    // Opens the item at the current index (waits for the profile and the
    // video output first). Later opens of the same visit reuse the engine.
    // A fast retry keeps the retry counters; every other open resets them.
    QCoro::Task<> openCurrent(bool fastRetry = false);
    // The RETRY button, the controls' retry and the R key: a fresh open.
    Q_INVOKABLE void retry();
    // Stops the running stream before the resume question.
    QCoro::Task<> stopForReload();
    // The failure intake: engine errors, the watchdog and failed opens.
    void reportPlaybackFailure(const QString& text);

    // ---- moving between items -----------------------------------------------------
    Q_INVOKABLE void previousItem();
    Q_INVOKABLE void nextItem();
    // The item chosen in the channel panel.
    Q_INVOKABLE void selectItem(int index);
    // The periodic save (every position event) and the save on leaving.
    void saveProgressTick(qint64 positionUs);
    void saveProgressNow();
    // The resume dialog's answer: 1 continue, 0 start over, -1 closed.
    Q_INVOKABLE void answerResume(int answer);
    // Keys while the resume dialog has focus: Escape and Backspace close it,
    // Play and Play/Pause continue. Whether the key was taken.
    Q_INVOKABLE bool handleResumeDialogKey(int key);

    // ---- layers ---------------------------------------------------------------
    Q_INVOKABLE void cyclePictureMode();
    Q_INVOKABLE void toggleDebugPanel();
    Q_INVOKABLE void copyStreamLink();
    // One step of the back chain.
    Q_INVOKABLE void handleBack();
    // Asks the opener to remove the page (leaveRequested); the window leaves
    // full screen and the video mode ends at once.
    Q_INVOKABLE void leavePlayer();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE bool focusVideo();
    // The controls overlay reports whether the primary focus lies strictly
    // inside its scope.
    Q_INVOKABLE void setFocusInsideControls(bool inside);

    // The page's key handler (on the main focus node): handled or ignored.
    KeyResult handlePlayerKey(QKeyEvent& event);

signals:
    // A rebuild: the page draws its values again.
    void stateChanged();
    // The whole second of the position changed.
    void positionSecondChanged();
    void favoriteChanged();
    void engineChanged();
    void focusNodesChanged();
    void debugRowsChanged();
    void resumeDialogChanged();
    void channelPanelChanged();
    void subtitleStyleChanged();
    void subtitleTextsChanged();
    void sheetChanged();
    // The page is to be removed from navigation (the opener does it).
    void leaveRequested();

private:
    void setupEngine();
    void createFocusNodes();
    void releaseFocusNodes();
    void releaseNativeMemory();
    void markStarted();
    void startWatchdog(quint64 generation);
    void fastRetry();
    void rebuildStreamLink(quint64 generation);
    void replaceLinkAndReopen(const QString& link);
    QCoro::Task<> askPanelForLink(quint64 generation, ContentItem item, QString link);
    QCoro::Task<> finishFailure(quint64 generation, bool gone = false, bool notServed = false);
    void afterFailureSteps();
    void changeIndex(int index);
    void startItem();
    QCoro::Task<> offerResume();
    QCoro::Task<> seekToResumePoint(qint64 durationUs);
    StorageService* storage() const;
    std::optional<XtreamCredentials> xtreamCredentialsForItem(const ContentItem& item) const;
    bool isCurrent(quint64 generation) const
    {
        return m_shown && !m_disposed && generation == m_openGeneration;
    }
    QString currentLink() const;
    void setStatus(const QString& status);
    void showFloating(const QString& key, std::chrono::milliseconds duration);
    void chooseVideoTrackOf(const EngineTracks& tracks);
    QCoro::Task<> readFrameRate();

    // Engine events.
    void onEngineError(const QString& text);
    void onEngineBuffering(bool value);
    void onEnginePlaying(bool value);
    void onEnginePosition(qint64 us);
    void onEngineDuration(qint64 us);
    void onEngineVideoParams(const VideoParams& params);
    void onEngineTracks(const EngineTracks& tracks);
    void onEngineLog(const QString& prefix, const QString& level, const QString& text);

    ItemList m_items;
    int m_initialIndex;
    PlayerScreenDeps m_deps;
    PlayerHost m_defaultHost;
    PlayerSubtitleHooks m_defaultSubtitles;
    PlayerHost* m_host;
    PlayerSubtitleHooks* m_subtitles;

    std::unique_ptr<PlayerEngine> m_engine;
    bool m_started_visit = false;
    bool m_disposed = false;
    bool m_shown = false;
    bool m_subscribed = false;
    bool m_videoOutputAttached = false;
    CompletionGate m_profileReady { true };
    CompletionGate m_videoOutputGate;
    QTimer m_videoOutputTimer;

    int m_currentIndex = 0;
    std::optional<QString> m_linkOverride;
    quint64 m_openGeneration = 0;
    bool m_loading = true;
    bool m_started = false;
    // A translation key (see translateErrorText), or empty.
    QString m_errorMessage;
    QString m_lastErrorText;
    // Recovery of the current item.
    bool m_openedBefore = false;
    bool m_retrying = false;
    bool m_recovering = false;
    int m_fastRetryCount = 0;
    bool m_linkRebuilt = false;
    bool m_panelAsked = false;
    bool m_resumePhase = false;
    QString m_statusText;
    QString m_shownLink;
    QElapsedTimer m_clock;
    qint64 m_settleDeadlineMs = -1;
    quint64 m_watchdogGeneration = 0;

    // Layers.
    int m_pictureModeIndex = 0;
    QString m_badgeKey;
    QString m_floatingKey;
    QString m_floatingText;
    QTimer m_floatingTimer;
    bool m_focusInsideControls = false;

    bool m_playing = false;
    bool m_buffering = false;
    qint64 m_positionUs = 0;
    qint64 m_durationUs = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    QString m_pixelFormat;
    std::optional<double> m_videoFrameRate;
    bool m_fpsReading = false;
    bool m_videoTrackChosen = false;
    bool m_diagnosticsStarted = false;

    bool m_fullScreen = false;
    bool m_debugPanelShown = false;
    bool m_channelPanelOpen = false;

    // Watch progress and resume.
    qint64 m_lastSavedSecond = -1;
    bool m_resumeStepDone = false;
    qint64 m_resumePosition = 0;
    std::optional<int> m_resumeHandledIndex;
    bool m_resumeSeekRunning = false;
    quint64 m_resumeSeekGeneration = 0;
    quint64 m_resumeGeneration = 0;
    std::optional<ReturnPoint> m_returnPoint;
    bool m_resumeDialogShown = false;
    QString m_resumeTitle;
    qint64 m_resumeDialogPosition = 0;
    qint64 m_resumeDialogDuration = 0;
    std::shared_ptr<PendingReply> m_resumeAnswer;
    QPointer<FocusNode> m_resumeContinueFocus;
    QPointer<PlayerControlsOverlayState> m_controls;
    QPointer<PlayerChannelPanelState> m_panel;
    void releasePanel();
    void updateControlsInputs();
    void moveSyncPromptFocus(int key);
    void showDelayToast();

    QPointer<FocusNode> m_mainFocus;
    QPointer<FocusNode> m_retryFocus;
    std::vector<QPointer<FocusNode>> m_subtitleFocus;

    PlayerSubtitleStyle m_subtitleStyle;
    QPointer<QObject> m_sheet;
    QUrl m_sheetView;
    double m_subtitleDelay = 0.0;
    double m_subtitleSpeed = 1.0;
    QList<CachedSubtitle> m_cachedSubtitles;
    QStringList m_knownVariantKeys;
    QList<EngineTrack> m_subtitleTracks;
    QString m_textTrackId;
    quint64 m_textTrackOpen = 0;
    // Text tracks are replaced one after another; of the requests that wait,
    // only the newest is carried out (the older ones are answered as done).
    struct TextTrackRequest {
        QString srt;
        QString title;
        QString lang;
        std::shared_ptr<PendingReply> reply;
    };
    std::optional<TextTrackRequest> m_textTrackWaiting;
    // Ends the wait for the panel's answer on a fresh link, while there is one.
    std::function<void()> m_endPanelWait;
    bool m_textTrackRunning = false;
    QCoro::Task<> runTextTrackRequests();
    QCoro::Task<EngineReply> replaceTextTrack(QString srt, QString title, QString lang);

    // Timers the later layers run; all are stopped when the visit ends.
    QTimer m_watchdogTimer;
    QTimer m_subtitleMessageTimer;
    QTimer m_syncPromptTimer;
    QTimer m_pictureModeTimer;
};

} // namespace vexo
