#include "player/player_screen_state.h"

#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "player/mpv_names.h"
#include "player/player_profile.h"

#include <algorithm>

namespace vexo {

PlayerScreenState::PlayerScreenState(ItemList items, int initialIndex, PlayerScreenDeps deps, QObject* parent)
    : QObject(parent)
    , m_items(items ? std::move(items) : std::make_shared<const ItemVector>())
    , m_initialIndex(initialIndex)
    , m_deps(std::move(deps))
    , m_host(m_deps.host ? m_deps.host : &m_defaultHost)
    , m_subtitles(m_deps.subtitles ? m_deps.subtitles : &m_defaultSubtitles)
{
    const int count = int(m_items->size());
    m_currentIndex = count > 0 ? std::clamp(initialIndex, 0, count - 1) : 0;
    for (QTimer* t : { &m_watchdogTimer, &m_subtitleMessageTimer, &m_syncPromptTimer, &m_pictureModeTimer,
             &m_videoOutputTimer })
        t->setSingleShot(true);
    m_videoOutputTimer.setInterval(m_deps.timings.videoOutputWait);
    connect(&m_videoOutputTimer, &QTimer::timeout, this, [this]() {
        if (!m_videoOutputGate.isOpen())
            debugLog(QStringLiteral("[PLAYER] Video output not ready; opening without it"));
        m_videoOutputGate.open();
    });
    // The shown texts follow the language in place.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, [this] {
        if (!m_errorMessage.isEmpty())
            emit stateChanged();
    });
}

PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

ContentItem PlayerScreenState::currentItem() const
{
    if (m_items->empty())
        return {};
    return (*m_items)[std::size_t(m_currentIndex)];
}

QString PlayerScreenState::errorMessage() const
{
    return m_errorMessage.isEmpty() ? QString() : translateErrorText(m_errorMessage);
}

QString PlayerScreenState::positionText() const
{
    return formatClock(std::chrono::microseconds(m_positionUs));
}

QString PlayerScreenState::durationText() const
{
    return formatClock(std::chrono::microseconds(m_durationUs));
}

void PlayerScreenState::start()
{
    if (m_started_visit || m_disposed)
        return;
    m_started_visit = true;
    m_shown = true;

    // 1. Current index (set at construction) and the subtitle style.
    PlayerSubtitleStyle style = m_host->storedSubtitleStyle();
    style.size = std::clamp(style.size, 16.0, 60.0);
    style.colorIndex = std::clamp(style.colorIndex, 0, std::max(0, m_host->subtitleColorCount() - 1));
    style.lift = std::clamp(style.lift, 0, 10);
    m_subtitleStyle = style;

    // 2.
    m_host->setVideoModeActive(true);
    // 3.
    releaseNativeMemory();
    // 4.
    m_subtitles->pruneSubtitlesOnce();
    // 5. (6., the focus-inside tracking, belongs to the screen's layers.)
    createFocusNodes();
    // 7. The engine of the visit.
    if (m_deps.createEngine)
        m_engine = m_deps.createEngine();
    emit engineChanged();
    if (!m_engine) {
        debugLog(QStringLiteral("[PLAYER] No engine for this visit"));
        m_loading = false;
        m_errorMessage = QStringLiteral("player.failed");
        emit stateChanged();
        return;
    }
    // 8.
    setupEngine();
    // 9. The resume step comes first once watch progress exists; for now the
    // first item opens directly.
    openCurrent();
}

void PlayerScreenState::releaseNativeMemory()
{
    m_host->clearImageCache();
    auto release = [host = m_host]() {
        try {
            (void)host->releaseMemory();
        } catch (...) {
            // Counts as the answer false.
        }
    };
    release();
    QPointer<PlayerScreenState> self(this);
    m_host->afterNextFrame([self, release]() {
        if (self && !self->m_disposed)
            release();
    });
}

void PlayerScreenState::setupEngine()
{
    PlayerEngine* engine = m_engine.get();
    if (!m_videoOutputAttached) {
        engine->attachVideoOutput();
        m_videoOutputAttached = true;
        if (engine->isVideoOutputReady()) {
            m_videoOutputGate.open();
        } else {
            connect(engine, &PlayerEngine::videoOutputReady, this, [this]() {
                m_videoOutputTimer.stop();
                m_videoOutputGate.open();
            });
            m_videoOutputTimer.start();
        }
    }

    // The profile follows the item at the current index when the visit
    // starts, and is not applied again for later items.
    m_profileReady.reset();
    QPointer<PlayerScreenState> self(this);
    QCoro::connect(
        applyPlayerProfile(QPointer<PlayerEngine>(engine), vexo::isLiveItem(currentItem())), this, [self]() {
            if (self)
                self->m_profileReady.open();
        });

    if (!m_subscribed) {
        m_subscribed = true;
        connect(engine, &PlayerEngine::errorOccurred, this, &PlayerScreenState::onEngineError);
        connect(engine, &PlayerEngine::bufferingChanged, this, &PlayerScreenState::onEngineBuffering);
        connect(engine, &PlayerEngine::playingChanged, this, &PlayerScreenState::onEnginePlaying);
        connect(engine, &PlayerEngine::positionChanged, this, &PlayerScreenState::onEnginePosition);
        connect(engine, &PlayerEngine::durationChanged, this, &PlayerScreenState::onEngineDuration);
        connect(engine, &PlayerEngine::videoParamsChanged, this, &PlayerScreenState::onEngineVideoParams);
        connect(engine, &PlayerEngine::tracksChanged, this, &PlayerScreenState::onEngineTracks);
        connect(engine, &PlayerEngine::logMessage, this, &PlayerScreenState::onEngineLog);
    }
    emit stateChanged();
}

QCoro::Task<> PlayerScreenState::openCurrent()
{
    if (m_disposed || !m_engine)
        co_return;
    const quint64 generation = ++m_openGeneration;
    QPointer<PlayerScreenState> self(this);
    m_subtitles->hideSyncPrompt();
    m_videoTrackChosen = false;
    m_positionUs = 0;
    m_durationUs = 0;
    m_loading = true;
    m_started = false;
    m_playing = false;
    m_errorMessage.clear();
    emit stateChanged();
    emit positionSecondChanged();

    co_await m_profileReady.wait();
    if (!self || generation != m_openGeneration || m_disposed)
        co_return;
    co_await m_videoOutputGate.wait();
    if (!self || generation != m_openGeneration || m_disposed)
        co_return;

    const ContentItem item = currentItem();
    const QString url = m_linkOverride.value_or(item.streamUrl).trimmed();
    if (url.isEmpty()) {
        m_loading = false;
        m_errorMessage = QStringLiteral("player.noUrl");
        emit stateChanged();
        co_return;
    }
    QPointer<PlayerEngine> engine(m_engine.get());
    // Pause persists across opens; every open plays. The engine takes
    // requests in order, so the open below already finds it unpaused.
    engine->writePropertyNoReply(QString::fromUtf8(mpvname::kPause), QStringLiteral("no"));
    debugLog(QStringLiteral("[PLAYER] Opening ") + redactStreamUrl(url));
    const EngineReply reply = co_await engine->loadFile(url, streamHttpHeaders());
    if (!self || generation != m_openGeneration || m_disposed)
        co_return;
    if (!reply.ok()) {
        reportPlaybackFailure(reply.errorText);
        co_return;
    }
    m_subtitles->restoreSavedSubtitle();
}

void PlayerScreenState::markStarted()
{
    if (m_started)
        return;
    m_started = true;
    m_loading = false;
    m_errorMessage.clear();
    m_watchdogTimer.stop();
    emit stateChanged();
}

void PlayerScreenState::reportPlaybackFailure(const QString& text)
{
    m_lastErrorText = text;
    if (m_started) {
        // After playback started a failure is only kept for the debug panel.
        emit stateChanged();
        return;
    }
    m_loading = false;
    // The engine's own text (English, with the full link) is kept for the
    // debug panel; the page shows the translated failure.
    m_errorMessage = QStringLiteral("player.failed");
    m_subtitles->hideSyncPrompt();
    emit stateChanged();
}

void PlayerScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    const bool wasStarted = m_started_visit;
    m_shown = false;
    if (!wasStarted)
        return;
    // 1.
    m_host->setMemoryStage(QStringLiteral("left the player"));
    // 2.
    m_pictureModeTimer.stop();
    // 3.
    m_host->setVideoModeActive(false);
    // 4.
    if (m_fullScreen)
        m_host->setFullScreen(false);
    // 5.
    m_watchdogTimer.stop();
    m_subtitleMessageTimer.stop();
    m_syncPromptTimer.stop();
    m_videoOutputTimer.stop();
    // 6. Pending open steps drop their results.
    ++m_openGeneration;
    // 9.
    releaseFocusNodes();
    // 10. The engine ends, and with it its listeners and the video output.
    m_profileReady.open();
    m_videoOutputGate.open();
    if (m_engine) {
        disconnect(m_engine.get(), nullptr, this, nullptr);
        m_engine->dispose();
        m_engine.release()->deleteLater();
        emit engineChanged();
    }
    // 11., 12.
    m_host->setPreferredLandscapeOrientations();
    m_host->enterImmersiveMode();
}

const QStringList& PlayerScreenState::subtitleFocusLabels()
{
    static const QStringList labels = [] {
        QStringList l = { "sub-adjust-pill", "sub-lift-minus", "sub-lift-plus", "sub-lift-box",
            "sub-lift-done", "sync-yes", "sync-no", "sync-later", "sub-online-search", "sub-online-refresh",
            "sub-online-first", "sub-sync-now", "sub-rate-mark", "sub-timing-reset" };
        for (int i = 0; i < 6; ++i)
            l.append(QStringLiteral("sub-delay-chip-") + QString::number(i));
        l.append({ "sub-size-minus", "sub-size-plus" });
        for (int i = 0; i < 6; ++i)
            l.append(QStringLiteral("sub-colour-") + QString::number(i));
        l.append("sub-dark-box");
        return l;
    }();
    return labels;
}

void PlayerScreenState::createFocusNodes()
{
    m_mainFocus = new FocusNode(QStringLiteral("playerPicture"), this);
    m_mainFocus->setSkipTraversal(true);
    m_retryFocus = new FocusNode(QStringLiteral("playerRetry"), this);
    for (const QString& label : subtitleFocusLabels())
        m_subtitleFocus.emplace_back(new FocusNode(label, this));
    emit focusNodesChanged();
}

void PlayerScreenState::releaseFocusNodes()
{
    for (QPointer<FocusNode>* node : { &m_mainFocus, &m_retryFocus }) {
        if (*node)
            (*node)->deleteLater();
        *node = nullptr;
    }
    for (QPointer<FocusNode>& node : m_subtitleFocus) {
        if (node)
            node->deleteLater();
    }
    m_subtitleFocus.clear();
    emit focusNodesChanged();
}

FocusNode* PlayerScreenState::subtitleFocusNode(const QString& label) const
{
    for (const QPointer<FocusNode>& node : m_subtitleFocus) {
        if (node && node->label() == label)
            return node;
    }
    return nullptr;
}

// ------------------------------------------------------------------ actions

void PlayerScreenState::toggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    emit stateChanged();
    m_host->setFullScreen(m_fullScreen);
}

void PlayerScreenState::playOrPause()
{
    if (m_engine && !m_disposed)
        m_engine->togglePause();
}

void PlayerScreenState::seekTo(qint64 positionUs)
{
    if (m_engine && !m_disposed)
        m_engine->seek(double(positionUs) / 1e6);
}

bool PlayerScreenState::seekBy(int seconds)
{
    if (m_durationUs < 1)
        return false;
    const qint64 target = std::clamp<qint64>(m_positionUs + qint64(seconds) * 1000000, 0, m_durationUs);
    seekTo(target);
    return true;
}

void PlayerScreenState::toggleChannelPanel()
{
    if (!m_channelPanelOpen) {
        m_subtitles->deferSyncPrompt();
        m_returnPointIndex.reset();
        m_channelPanelOpen = true;
        emit stateChanged();
    } else {
        closeChannelPanel();
    }
}

void PlayerScreenState::closeChannelPanel()
{
    if (!m_channelPanelOpen)
        return;
    m_channelPanelOpen = false;
    emit stateChanged();
}

void PlayerScreenState::toggleItemFavorite()
{
    QPointer<PlayerScreenState> self(this);
    m_host->toggleFavorite(currentItem(), [self]() {
        if (self && self->m_shown) {
            emit self->favoriteChanged();
            emit self->stateChanged();
        }
    });
}

void PlayerScreenState::applyRestoredSubtitleList(
    const QList<CachedSubtitle>& entries, const QStringList& triedVariantKeys)
{
    m_cachedSubtitles = entries;
    QStringList known = triedVariantKeys;
    for (const CachedSubtitle& e : entries) {
        if (!e.variantKey.isEmpty() && !known.contains(e.variantKey))
            known.append(e.variantKey);
    }
    m_knownVariantKeys = known;
    emit stateChanged();
}

// ------------------------------------------------------------ engine events

void PlayerScreenState::onEngineError(const QString& text)
{
    if (text.isEmpty())
        return;
    debugLog(QStringLiteral("[PLAYER] Error stream: ") + redactStreamUrl(text));
    reportPlaybackFailure(text);
}

void PlayerScreenState::onEngineBuffering(bool value)
{
    if (!m_shown)
        return;
    m_buffering = value;
    emit stateChanged();
}

void PlayerScreenState::onEnginePlaying(bool value)
{
    if (value)
        markStarted();
    if (!m_shown)
        return;
    m_playing = value;
    emit stateChanged();
}

void PlayerScreenState::onEnginePosition(qint64 us)
{
    if (us > 0)
        markStarted();
    if (m_shown) {
        const bool newSecond = us / 1000000 != m_positionUs / 1000000;
        m_positionUs = us;
        if (newSecond)
            emit positionSecondChanged();
        m_subtitles->updateSyncPrompt(us);
    }
    // Watch progress ticks come here once it exists.
}

void PlayerScreenState::onEngineDuration(qint64 us)
{
    if (m_shown) {
        m_durationUs = us;
        emit stateChanged();
    }
    if (us > 0 && !m_videoFrameRate && !m_fpsReading)
        readFrameRate();
}

QCoro::Task<> PlayerScreenState::readFrameRate()
{
    m_fpsReading = true;
    // The rate belongs to the media of this open only.
    const quint64 generation = m_openGeneration;
    QPointer<PlayerScreenState> self(this);
    const std::optional<double> fps = co_await readVideoFps(QPointer<PlayerEngine>(m_engine.get()));
    if (!self)
        co_return;
    m_fpsReading = false;
    if (generation != m_openGeneration) {
        // Another open began meanwhile. Its duration may have come while this
        // read ran, which started no read of its own: read for it now.
        if (!m_disposed && m_durationUs > 0 && !m_videoFrameRate)
            readFrameRate();
        co_return;
    }
    if (fps && m_shown) {
        m_videoFrameRate = fps;
        emit stateChanged();
    }
}

void PlayerScreenState::onEngineVideoParams(const VideoParams& params)
{
    const int w = params.width.value_or(0);
    const int h = params.height.value_or(0);
    if (w > 0 && h > 0) {
        if (!m_diagnosticsStarted) {
            m_diagnosticsStarted = true;
            QPointer<PlayerScreenState> self(this);
            DiagnosticsHooks hooks;
            hooks.stillShown = [self]() { return self && self->m_shown; };
            hooks.videoSummary = [self]() {
                if (!self)
                    return QString();
                return QString::number(self->m_videoWidth) + QLatin1Char('x')
                    + QString::number(self->m_videoHeight) + QLatin1Char(' ') + self->m_pixelFormat;
            };
            hooks.setStage = [self](const QString& label) {
                if (self)
                    self->m_host->setMemoryStage(label);
            };
            hooks.interval = m_deps.timings.diagnosticsInterval;
            // Started without waiting; its first read answers after this
            // handler has stored the video's size.
            reportPlaybackDiagnostics(QPointer<PlayerEngine>(m_engine.get()), hooks);
        }
        markStarted();
    }
    if (!m_shown)
        return;
    m_videoWidth = w;
    m_videoHeight = h;
    m_pixelFormat = params.pixelFormat.value_or(QString());
    emit stateChanged();
}

void PlayerScreenState::onEngineTracks(const EngineTracks& tracks)
{
    setHlsBitrateMax(m_engine.get());
    if (!m_videoTrackChosen)
        chooseVideoTrackOf(tracks);
    if (m_shown)
        emit stateChanged();
}

void PlayerScreenState::chooseVideoTrackOf(const EngineTracks& tracks)
{
    const std::optional<QString> id = chooseVideoTrack(tracks.video);
    if (!id || !m_engine)
        return;
    m_engine->selectVideoTrack(*id);
    m_videoTrackChosen = true;
}

void PlayerScreenState::onEngineLog(const QString& prefix, const QString& level, const QString& text)
{
    debugLog(QStringLiteral("[PLAYER] Log: ") + prefix + QStringLiteral(" | ") + level + QStringLiteral(" | ")
        + redactStreamUrl(text));
}

} // namespace vexo
