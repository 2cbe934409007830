/*
 * Runs one visit to the player: it opens the item at the current index in the engine, follows the
 * engine's events and recovers when a stream fails. start() prepares the engine and enters
 * offerResume(), which may ask about a saved position before openCurrent(). A failure goes from
 * reportPlaybackFailure() to fastRetry(), then on to rebuildStreamLink(), askPanelForLink() and
 * finishFailure(). Opens, item changes, stops and dispose() raise m_openGeneration, so a step that
 * was waiting can tell that its result is stale. Code resumed after a wait must check its QPointer
 * first and the generation next.
 */
#include "player/player_screen_state.h"

#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/traversal_policy.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "player/mpv_names.h"
#include "player/player_keys.h"
#include "player/player_profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <qcoro/qcorotimer.h>

namespace vexo {

namespace {

// The failed reply for text track requests that find the visit disposed or without an engine.
// dispose() also settles a request still waiting with it, so that its caller is not left
// suspended.
EngineReply engineGoneReply()
{
    EngineReply r;
    r.error = -1;
    r.errorText = QStringLiteral("engine disposed");
    return r;
}

// Whether a link from a list is a stream the engine may be given: one of
// the protocols its demuxer may open (a "crypto+" wrapper of http or https
// included), or a local path (no scheme, or a drive letter). The engine's
// own prefixes ("av://lavfi:" runs a filter graph that reads any file,
// "edl://" stitches sources, "memory://", "fd://" and the like) are not
// streams, and a list does not get to use them.
bool isStreamLink(const QString& url)
{
    const QString link = url.trimmed();
    qsizetype end = 0;
    while (end < link.size()) {
        const char16_t c = link[end].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(end > 0 && other))
            break;
        ++end;
    }
    // Without a colon right after the run there is no scheme: "movie.ts" runs to the end, "my
    // file.ts" stops at the space. The size test has to come before link[end], which would
    // otherwise read past the text.
    if (end == 0 || end == link.size() || link[end] != u':')
        return true; // no scheme: a path
    if (end == 1)
        return true; // a drive letter
    QString scheme = link.left(end).toLower();
    // A wrapped link is judged by what it wraps: "crypto+https" becomes "https" and passes,
    // "crypto+edl" becomes "edl" and is refused. One wrapper is taken off, so "crypto+crypto+http"
    // is refused too.
    if (scheme.startsWith(u"crypto+"))
        scheme = scheme.mid(7);
    static const char* const kStreams[]
        = { "http", "https", "udp", "rtp", "rtsp", "rtsps", "tcp", "tls", "data", "file", "crypto" };
    return std::any_of(
        std::begin(kStreams), std::end(kStreams), [&](const char* s) { return scheme == QLatin1String(s); });
}

} // namespace

// Takes the list and the services but opens nothing; the engine is made in start(). A null list
// becomes an empty one, so m_items can be dereferenced without a check. The host and subtitle
// services are read from m_deps because deps has been moved from by then, and a null one is
// replaced by the state's own default.
PlayerScreenState::PlayerScreenState(ItemList items, int initialIndex, PlayerScreenDeps deps, QObject* parent)
    : QObject(parent)
    , m_items(items ? std::move(items) : std::make_shared<const ItemVector>())
    , m_initialIndex(initialIndex)
    , m_deps(std::move(deps))
    , m_host(m_deps.host ? m_deps.host : &m_defaultHost)
    , m_subtitles(m_deps.subtitles ? m_deps.subtitles : &m_defaultSubtitles)
{
    const int count = int(m_items->size());
    // With 5 items an index of 9 becomes 4 and -1 becomes 0. The empty list is handled apart,
    // because clamp with an upper bound of -1 under a lower bound of 0 is undefined.
    m_currentIndex = count > 0 ? std::clamp(initialIndex, 0, count - 1) : 0;
    for (QTimer* t : { &m_watchdogTimer, &m_subtitleMessageTimer, &m_syncPromptTimer, &m_pictureModeTimer,
             &m_videoOutputTimer, &m_floatingTimer })
        t->setSingleShot(true);
    m_clock.start();
    // The generation test drops a timeout that belongs to an earlier open, and m_started drops one
    // that fires just after playback began.
    connect(&m_watchdogTimer, &QTimer::timeout, this, [this]() {
        if (isCurrent(m_watchdogGeneration) && !m_started)
            reportPlaybackFailure(QString::fromLatin1(kWatchdogFailureText));
    });
    connect(&m_pictureModeTimer, &QTimer::timeout, this, [this]() {
        if (!m_shown)
            return;
        m_badgeKey.clear();
        emit stateChanged();
    });
    connect(&m_floatingTimer, &QTimer::timeout, this, [this]() {
        if (!m_shown)
            return;
        m_floatingKey.clear();
        m_floatingText.clear();
        emit stateChanged();
    });
    // Limits the wait for the video output: when it is not ready in time the gate opens anyway, so
    // that openCurrent() does not wait on it forever.
    m_videoOutputTimer.setInterval(m_deps.timings.videoOutputWait);
    connect(&m_videoOutputTimer, &QTimer::timeout, this, [this]() {
        if (!m_videoOutputGate.isOpen())
            debugLog(QStringLiteral("[PLAYER] Video output not ready; opening without it"));
        m_videoOutputGate.open();
    });
    // The shown texts follow the language in place.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, [this] {
        // The error, the badge and a status beginning with "player." are stored as keys and
        // translated when read, so announcing a change is enough to have them read again in the
        // new language.
        emit stateChanged();
        emit debugRowsChanged();
    });
}

// dispose() returns at once when it has already run, so a visit may be ended explicitly and
// destroyed later.
PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

// Returns a copy, so a step that waits keeps its own item even when the index moves meanwhile. An
// empty list gives a blank item, whose empty link ends in the "player.noUrl" branch of
// openCurrent().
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

// Runs once per visit. The order counts: the focus nodes exist before the picture asks for focus,
// and setupEngine() has prepared the profile and video output gates before offerResume() can reach
// openCurrent(), which waits on both.
void PlayerScreenState::start()
{
    if (m_started_visit || m_disposed)
        return;
    m_started_visit = true;
    m_shown = true;

    // 1. Current index (set at construction) and the subtitle style.
    PlayerSubtitleStyle style = m_host->storedSubtitleStyle();
    // The stored style is brought into range before use. With 6 colours an index of 9 becomes 5;
    // with no colours the upper bound is held at 0, so that clamp still gets a valid range.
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
    // 5. (6., the focus-inside tracking, is reported by the controls overlay.)
    createFocusNodes();
    // The page's own node takes focus as soon as the view binds it.
    m_mainFocus->requestFocus();
    // 7. The engine of the visit.
    if (m_deps.createEngine)
        m_engine = m_deps.createEngine();
    emit engineChanged();
    // The failure is set directly here rather than through the recovery steps: openCurrent()
    // returns at once while there is no engine, so a retry could not change the outcome.
    if (!m_engine) {
        debugLog(QStringLiteral("[PLAYER] No engine for this visit"));
        m_loading = false;
        m_errorMessage = QStringLiteral("player.failed");
        emit stateChanged();
        return;
    }
    // 8.
    setupEngine();
    // 9. The resume step of the first item, which ends by opening it.
    offerResume();
}

// Empties the image cache, then asks the host to release memory twice: now and again after the
// next frame. A host that throws is passed over, since the visit can go on without the release.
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
    // The release lambda holds a bare host pointer, and that host may be the state's own
    // m_defaultHost. The test of self therefore also guards the host, which would be gone with the
    // state.
    m_host->afterNextFrame([self, release]() {
        if (self && !self->m_disposed)
            release();
    });
}

// Prepares the engine for the opens that follow. It waits for nothing itself: the output and the
// profile each open a gate when they are done, and openCurrent() waits on those gates before it
// loads.
void PlayerScreenState::setupEngine()
{
    PlayerEngine* engine = m_engine.get();
    // An output that is ready already needs no wait. Otherwise the gate opens on the engine's
    // signal or when m_videoOutputTimer runs out, whichever comes first.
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
    // The profile is applied in a task of its own, and its end opens the gate that holds back the
    // first loadFile(). If the page is gone by then, there is no gate left to open.
    QCoro::connect(
        applyPlayerProfile(QPointer<PlayerEngine>(engine), vexo::isLiveItem(currentItem())), this, [self]() {
            if (self)
                self->m_profileReady.open();
        });

    // A second set of connections would have each engine event handled twice. They all have this
    // object as receiver, which lets dispose() remove them with a single disconnect.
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
        connect(engine, &PlayerEngine::subtitleTextsChanged, this, [this]() {
            if (m_shown)
                emit subtitleTextsChanged();
        });
        connect(engine, &PlayerEngine::selectedTracksChanged, this, [this]() {
            if (m_shown)
                emit stateChanged();
        });
    }
    emit stateChanged();
}

// A link found by recovery stands in for the item's own until changeIndex() clears it, so retry()
// goes on using the replaced link.
QString PlayerScreenState::currentLink() const
{
    return m_linkOverride.value_or(currentItem().streamUrl).trimmed();
}

void PlayerScreenState::setStatus(const QString& status)
{
    m_statusText = status;
    emit debugRowsChanged();
}

// Begins a new open of the item at the current index. With fastRetry the recovery counters are
// kept, so that a chain of retries comes to an end; a plain open clears them. The part up to the
// first closed gate runs within the call, the rest later. Callers do not wait for it: a load that
// fails goes to reportPlaybackFailure().
QCoro::Task<> PlayerScreenState::openCurrent(bool fastRetry)
{
    if (m_disposed || !m_engine)
        co_return;
    // 1.
    const quint64 generation = ++m_openGeneration;
    // The watchdog of the previous open must not judge this one, and with m_recovering cleared
    // this open can report a failure of its own.
    m_watchdogTimer.stop();
    m_recovering = false;
    QPointer<PlayerScreenState> self(this);
    // 2.
    if (!fastRetry) {
        // The link rebuild and the panel question may each be used once per plain open. Clearing
        // their flags on a fast retry as well would let a dead link go round the recovery steps
        // without end.
        m_fastRetryCount = 0;
        m_linkRebuilt = false;
        m_panelAsked = false;
        m_retrying = false;
    }
    // 3.
    const QString url = currentLink();
    // 4.
    m_resumeStepDone = false;
    // What belongs to one open is cleared before the first wait, because engine events that arrive
    // meanwhile are judged by these flags. -1 for the last saved second equals no real second, so
    // the first save is not taken for a repeat.
    m_videoTrackChosen = false;
    m_started = false;
    m_lastSavedSecond = -1;
    m_subtitles->beginOpen();
    m_subtitles->hideSyncPrompt();
    // 5.
    m_playing = false;
    m_loading = true;
    // This has to be empty for the new open: reportPlaybackFailure() reads a filled message as a
    // failure already shown and would then just record the next one.
    m_errorMessage.clear();
    m_lastErrorText.clear();
    m_shownLink = url;
    m_statusText = QStringLiteral("Initializing...");
    m_positionUs = 0;
    m_durationUs = 0;
    emit stateChanged();
    emit debugRowsChanged();
    emit positionSecondChanged();
    // 6.
    const ContentItem item = currentItem();
    debugLog(QStringLiteral("[PLAYER] Channel: ") + item.name);
    debugLog(QStringLiteral("[PLAYER] Type: ") + item.type);
    debugLog(QStringLiteral("[PLAYER] Category: ") + item.category);
    // 7. (A link that is no stream is handled as none.)
    const bool playable = !url.isEmpty() && isStreamLink(url);
    // Such a link goes neither to the engine nor into recovery, so there are no retries, no
    // rebuild and no panel question. The loading state has to be ended here by hand, since neither
    // markStarted() nor finishFailure() will follow.
    if (!playable) {
        if (!url.isEmpty())
            debugLog(QStringLiteral("[PLAYER] Not a stream link: ") + redactStreamUrl(url));
        m_loading = false;
        m_errorMessage = QStringLiteral("player.noUrl");
        m_statusText = url.isEmpty() ? QStringLiteral("Empty URL") : QStringLiteral("Not a stream link");
        emit stateChanged();
        emit debugRowsChanged();
        afterFailureSteps();
        co_return;
    }
    // 8.
    co_await m_profileReady.wait();
    // The gate may have been opened by dispose(), or a newer open may have begun during the wait.
    // self is tested first because isCurrent() needs the object to be there.
    if (!self || !isCurrent(generation))
        co_return;
    co_await m_videoOutputGate.wait();
    if (!self || !isCurrent(generation))
        co_return;
    QPointer<PlayerEngine> engine(m_engine.get());
    if (m_openedBefore) {
        // The deadline is set before stop(), so that errors raised by ending the old stream
        // already fall inside the settle window and are not taken for failures of the new one.
        m_settleDeadlineMs = m_clock.elapsed() + m_deps.timings.settleWindow.count();
        (void)co_await engine->stop();
        if (!self || !isCurrent(generation) || !engine)
            co_return;
    }
    // Set before the load is tried, so that after a failed load the next open also stops the
    // engine first.
    m_openedBefore = true;
    // Pause persists across opens; every open plays. The engine takes
    // requests in order, so the open below already finds it unpaused.
    engine->writePropertyNoReply(QString::fromUtf8(mpvname::kPause), QStringLiteral("no"));
    debugLog(QStringLiteral("[PLAYER] Opening ") + redactStreamUrl(url));
    const EngineReply reply = co_await engine->loadFile(url, streamHttpHeaders());
    if (!self || !isCurrent(generation))
        co_return;
    // A refused load takes the same way as an error event, retries included. A reply without a
    // text is given one, so that the failure has something to show in the debug panel.
    if (!reply.ok()) {
        const QString text = reply.errorText.isEmpty() ? QStringLiteral("open failed") : reply.errorText;
        debugLog(QStringLiteral("[PLAYER] EXCEPTION: ") + redactStreamUrl(text));
        reportPlaybackFailure(text);
        co_return;
    }
    setStatus(QStringLiteral("Media opened"));
    // The watchdog begins once the load is accepted, so time spent at the gates or in stop() does
    // not count against the stream. If playback started even before this point, the m_started test
    // in the timeout handler ignores the timer.
    startWatchdog(generation);
    m_subtitles->restoreSavedSubtitle();
}

// A plain open: the three fast retries, the link rebuild and the panel question are all available
// again.
void PlayerScreenState::retry()
{
    openCurrent(false);
}

// Quiets the engine while the resume question is asked. Raising the generation drops open steps
// still waiting, and m_resumePhase keeps failures from being reported and progress from being
// saved until offerResume() clears it.
QCoro::Task<> PlayerScreenState::stopForReload()
{
    if (m_disposed)
        co_return;
    m_resumePhase = true;
    const quint64 generation = ++m_openGeneration;
    m_watchdogTimer.stop();
    m_recovering = false;
    m_loading = false;
    m_errorMessage.clear();
    m_lastErrorText.clear();
    m_positionUs = 0;
    m_durationUs = 0;
    emit stateChanged();
    emit positionSecondChanged();
    // Before the first open there is nothing to stop. Otherwise the settle window is renewed, as
    // in openCurrent(), for errors that the ending stream still raises.
    if (m_openedBefore && m_engine) {
        m_settleDeadlineMs = m_clock.elapsed() + m_deps.timings.settleWindow.count();
        QPointer<PlayerScreenState> self(this);
        (void)co_await m_engine->stop();
        if (!self || generation != m_openGeneration)
            co_return;
    }
}

// Keeps the generation being watched beside the timer, so that the timeout handler can tell
// whether that open is still the current one.
void PlayerScreenState::startWatchdog(quint64 generation)
{
    m_watchdogTimer.stop();
    m_watchdogGeneration = generation;
    m_watchdogTimer.start(m_deps.timings.watchdog);
}

// Called at a sign of real playback: the playing state, a position above zero or a video size. The
// first sign of an open ends its watchdog and its recovery; after that reportPlaybackFailure()
// records further errors without acting on them.
void PlayerScreenState::markStarted()
{
    if (m_started)
        return;
    m_started = true;
    m_watchdogTimer.stop();
    m_recovering = false;
    // A stream that comes to life after its failure was shown takes the message away again. The
    // signal is sent just when one of these three had something to clear.
    if (m_shown && (m_loading || m_retrying || !m_errorMessage.isEmpty())) {
        m_loading = false;
        m_retrying = false;
        m_errorMessage.clear();
        emit stateChanged();
    }
}

// The common entry for engine errors, refused loads and the watchdog's timeout. The tests run from
// passing the text over, through recording it, to acting on it, so their order decides both what
// the debug panel shows and which failures start a recovery.
void PlayerScreenState::reportPlaybackFailure(const QString& text)
{
    // 1.
    if (!m_shown || m_disposed || m_resumePhase)
        return;
    // 2.
    if (m_recovering) {
        // m_lastErrorText has to stay the text that began the recovery, because finishFailure()
        // chooses its message from it. A later error, often a consequence of the first, is
        // therefore logged and not stored.
        debugLog(QStringLiteral("[PLAYER] Already recovering; not replacing the failure with: ")
            + redactStreamUrl(text));
        return;
    }
    // One failure per open: once it shows, later errors of the open are
    // only kept for the debug panel.
    if (!m_errorMessage.isEmpty()) {
        m_lastErrorText = text;
        debugLog(QStringLiteral("[PLAYER] Failure already shown; recorded: ") + redactStreamUrl(text));
        emit debugRowsChanged();
        return;
    }
    // 3.
    m_lastErrorText = text;
    // Recorded before the test for running playback, so an error in the middle of a stream still
    // reaches the debug panel although it does not interrupt the stream.
    emit debugRowsChanged();
    // 4.
    if (m_started)
        return;
    // 5.
    if (m_settleDeadlineMs >= 0 && m_clock.elapsed() < m_settleDeadlineMs) {
        // With a stop at 12000 ms and a window of, say, 500 ms, an error at 12300 ms is put down
        // to the old stream. The watchdog is left as it is, so a new stream that really is dead
        // still ends in its timeout.
        debugLog(QStringLiteral("[PLAYER] Ignoring settle-window error: ") + redactStreamUrl(text));
        return;
    }
    // 6.
    m_watchdogTimer.stop();
    fastRetry();
}

// Chooses the next recovery step for the recorded error. The same link is tried up to three more
// times after growing delays; a not-found or format text skips those tries and goes straight on to
// finding another link.
void PlayerScreenState::fastRetry()
{
    const quint64 generation = m_openGeneration;
    // While this is set, the delay below included, further errors are just logged, so a burst of
    // errors uses up one retry and not all three.
    m_recovering = true;
    const QString text = m_lastErrorText;
    if (m_fastRetryCount >= 3 || isNotFoundError(text) || isFormatError(text)) {
        // When the rebuild and the panel question have both been used in this chain, the final
        // message is all that is left.
        if (m_linkRebuilt && m_panelAsked)
            finishFailure(generation);
        else
            rebuildStreamLink(generation);
        return;
    }
    ++m_fastRetryCount;
    debugLog(QStringLiteral("[PLAYER] Fast retry %1/3").arg(m_fastRetryCount));
    // The wait grows with the attempt: if ioRetryUnit were 2 s, a network error would wait 2, 4
    // and then 6 s. Other texts count in retryUnit instead.
    const std::chrono::milliseconds delay
        = retryDelay(text, m_fastRetryCount, m_deps.timings.ioRetryUnit, m_deps.timings.retryUnit);
    m_retrying = true;
    m_errorMessage.clear();
    m_loading = true;
    m_statusText = QStringLiteral("Retry %1/3").arg(m_fastRetryCount);
    emit stateChanged();
    emit debugRowsChanged();
    QPointer<PlayerScreenState> self(this);
    // The delay is started from the event loop, after the engine event or load reply that reported
    // the failure has returned. Both callbacks test again, since in the meantime another item may
    // have been chosen or the stream may have started after all.
    QTimer::singleShot(0, this, [self, generation, delay]() {
        if (!self || !self->isCurrent(generation) || self->m_started)
            return;
        QTimer::singleShot(delay, self, [self, generation]() {
            if (!self || !self->isCurrent(generation) || self->m_started)
                return;
            self->openCurrent(true);
        });
    });
}

// Credentials carried by the item come before those of the playlist, so an item that names its own
// panel is rebuilt and asked about there.
std::optional<XtreamCredentials> PlayerScreenState::xtreamCredentialsForItem(const ContentItem& item) const
{
    if (auto own = itemPanelCredentials(item))
        return own;
    if (!m_deps.playlistCredentials)
        return std::nullopt;
    // A callback that throws counts as having no credentials. Recovery then moves on to its next
    // step instead of breaking off with the page still loading.
    try {
        return m_deps.playlistCredentials();
    } catch (...) {
        return std::nullopt;
    }
}

// Tries the link that can be put together from known credentials, which needs no request, before
// the panel is asked. The flag is set ahead of the attempt, so a link that cannot be rebuilt is
// not tried a second time in the same chain.
void PlayerScreenState::rebuildStreamLink(quint64 generation)
{
    if (!isCurrent(generation) || m_started)
        return;
    const ContentItem item = currentItem();
    const QString link = currentLink();
    if (!m_linkRebuilt) {
        m_linkRebuilt = true;
        const std::optional<QString> rebuilt
            = buildXtreamLink(link, item.id, xtreamCredentialsForItem(item), item.type);
        // A rebuilt link equal to the failed one would just repeat the failure, so that case falls
        // through to the panel question as well.
        if (rebuilt && *rebuilt != link) {
            debugLog(QStringLiteral("[PLAYER] Link rebuilt: ") + redactStreamUrl(*rebuilt));
            replaceLinkAndReopen(*rebuilt);
            return;
        }
    }
    askPanelForLink(generation, item, link);
}

// Gives the new link three fast retries of its own, while m_linkRebuilt and m_panelAsked stay set
// because openCurrent(true) does not clear them. The longest chain is thus three retries of the
// first link, three of the rebuilt one, three of the panel's, and then the final message.
void PlayerScreenState::replaceLinkAndReopen(const QString& link)
{
    m_retrying = true;
    m_errorMessage.clear();
    m_loading = true;
    m_statusText = QStringLiteral("player.refreshingLinks");
    // Must be stored before openCurrent() is called, which reads it through currentLink() before
    // its first wait.
    m_linkOverride = link;
    m_fastRetryCount = 0;
    emit stateChanged();
    openCurrent(true);
}

// Builds the question to the panel for a movie or an episode. There is none for other types, nor
// when the ids are not all digits, as with a movie id such as "m12". The request for a link is
// made when the returned callable runs, not here.
std::optional<std::function<QCoro::Task<ResolvedLink>()>> xtreamPanelAsk(
    const ContentItem& item, const XtreamCredentials& credentials)
{
    auto client
        = std::make_shared<XtreamClient>(credentials.server, credentials.username, credentials.password);
    if (item.type == QLatin1String("movie")) {
        if (!isAllDigits(item.id))
            return std::nullopt;
        const QString id = item.id;
        return [client, id]() -> QCoro::Task<ResolvedLink> {
            // This copy lives in the coroutine's own frame, so the client lasts until the answer
            // is in, even if the callable holding the capture is destroyed first.
            auto keep = client;
            co_return co_await keep->resolveMovieLink(id);
        };
    }
    if (item.type == QLatin1String("series_episode") || item.type == QLatin1String("episode")
        || item.type == QLatin1String("series")) {
        const std::optional<QString> seriesId = seriesIdFromInfo(item.extraData);
        QString episodeId = extraText(item, "episode_id");
        if (episodeId.isEmpty())
            episodeId = item.id;
        if (!seriesId || !isAllDigits(episodeId))
            return std::nullopt;
        const QString number = extraText(item, "episode_num");
        const QString season = extraText(item, "season");
        // An empty number or season is passed on as none, so that the client can tell a missing
        // value from a text.
        const std::optional<QString> episodeNumber = number.isEmpty() ? std::nullopt : std::optional(number);
        const std::optional<QString> seasonText = season.isEmpty() ? std::nullopt : std::optional(season);
        const QString series = *seriesId;
        return [client, episodeId, episodeNumber, seasonText, series]() -> QCoro::Task<ResolvedLink> {
            auto keep = client;
            co_return co_await keep->resolveEpisodeLink(episodeId, episodeNumber, seasonText, series);
        };
    }
    return std::nullopt;
}

// Asks the panel for a current link, within a time limit. A different link is opened; the other
// outcomes end in finishFailure(). item and link are taken by value because they must last through
// the wait, and link is what the answer is compared with.
QCoro::Task<> PlayerScreenState::askPanelForLink(quint64 generation, ContentItem item, QString link)
{
    // 1.
    m_panelAsked = true;
    // 2.
    std::optional<std::function<QCoro::Task<ResolvedLink>()>> ask;
    // A live item, or one without credentials, leaves ask empty, and recovery then ends at once
    // with the link probe and the final message.
    if (item.type != QLatin1String("live")) {
        if (const auto credentials = xtreamCredentialsForItem(item)) {
            const PanelAskFactory factory
                = m_deps.panelAsk ? m_deps.panelAsk : PanelAskFactory(&xtreamPanelAsk);
            ask = factory(item, *credentials);
        }
    }
    if (!ask) {
        co_await finishFailure(generation);
        co_return;
    }
    // 3.
    m_retrying = true;
    m_errorMessage.clear();
    m_loading = true;
    m_statusText = QStringLiteral("player.refreshingLinks");
    emit stateChanged();
    emit debugRowsChanged();
    // 4. The answer, or unreachable after the limit.
    QPointer<PlayerScreenState> self(this);
    // Shared by the answer, the time limit and the waiting step, since these can end in different
    // orders. Whichever opens done first decides the outcome.
    struct Race {
        std::optional<ResolvedLink> answer;
        CompletionGate done;
    };
    auto race = std::make_shared<Race>();
    // The question's callable lives until its task ends (a coroutine
    // lambda's captures belong to the callable, not to the task).
    auto question = std::make_shared<std::function<QCoro::Task<ResolvedLink>()>>(std::move(*ask));
    // An answer that comes after the limit finds the gate open and is dropped. race->answer then
    // stays empty, and the step goes on as if the panel could not be reached.
    QCoro::connect((*question)(), this, [race, question](ResolvedLink answer) {
        if (race->done.isOpen())
            return;
        race->answer = std::move(answer);
        race->done.open();
    });
    QTimer::singleShot(m_deps.timings.panelLimit, this, [race]() { race->done.open(); });
    // The answer and the limit go with the page: when it closes first, the
    // wait ends there (and finds the page's open steps dropped).
    m_endPanelWait = [race] { race->done.open(); };
    (void)co_await race->done.wait();
    // Cleared so that dispose() does not later call into a question that is over. When dispose()
    // itself ended the wait, it had emptied the member before calling it.
    if (self)
        m_endPanelWait = nullptr;
    ResolvedLink answer;
    if (race->answer) {
        answer = *race->answer;
    } else {
        debugLog(QStringLiteral("[PLAYER] Panel ask failed: no answer in time"));
    }
    // 5.
    if (!self || !isCurrent(generation) || m_started)
        co_return;
    // 6.
    switch (answer.answer) {
    case PanelAnswer::unreachable:
        co_await finishFailure(generation);
        co_return;
    case PanelAnswer::gone:
        co_await finishFailure(generation, true);
        co_return;
    case PanelAnswer::link:
        break;
    }
    // The panel may also answer with an empty link or with the one that just failed. Opening that
    // again would lead back here, so it ends as a link the panel lists but does not serve.
    const QString fresh = answer.link.value_or(QString()).trimmed();
    if (!fresh.isEmpty() && fresh != link) {
        debugLog(QStringLiteral("[PLAYER] Panel gave a fresh link: ") + redactStreamUrl(fresh));
        replaceLinkAndReopen(fresh);
        co_return;
    }
    co_await finishFailure(generation, false, true);
}

// Ends the recovery with a message. gone stands for the panel's answer that the item is no longer
// there, notServed for an answer that brought no different link. Otherwise the recorded error text
// and a probe of the link decide.
QCoro::Task<> PlayerScreenState::finishFailure(quint64 generation, bool gone, bool notServed)
{
    // 1.
    if (!isCurrent(generation) || m_started)
        co_return;
    // 2.
    const QString link = currentLink();
    const QString text = m_lastErrorText;
    // 3. A format text is probed too: a web page and a server that went
    // silent after its headers end with the same engine text.
    std::optional<LinkProbeAnswer> probe;
    QPointer<PlayerScreenState> self(this);
    // No request is made when its result would not be needed, as for a gone item or a not-found
    // text, or when there is no link to ask. The message is then chosen without a probe.
    if (!gone && !link.isEmpty() && !isNotFoundError(text)) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !isCurrent(generation) || m_started)
            co_return;
        const LinkProbeAnswer answer = co_await probeLink(link, m_deps.timings.probeLimit);
        // The stream may have started while the probe was running, or another open may have begun;
        // in both cases the failure no longer holds and must not be shown.
        if (!self || !isCurrent(generation) || m_started)
            co_return;
        probe = answer;
        debugLog(QStringLiteral("[PLAYER] Link probe answered ")
            + (answer.status ? QString::number(*answer.status) : QStringLiteral("nothing"))
            + (answer.html ? QStringLiteral(" (a web page, not video)") : QString()));
    }
    // 4.
    const QString key = finalFailureMessageKey(text, notServed, gone, probe);
    // 5.
    const QString digest = text == QLatin1String(kWatchdogFailureText)
        ? QStringLiteral("WATCHDOG · no activity")
        : redactStreamUrl(errorDigest(text).value_or(QString()));
    debugLog(QStringLiteral("[LAB] failed: ") + digest);
    // 6.
    m_retrying = false;
    // The flags and the message change together before the signal, so the view does not see a
    // state that is loading and failed at once. From here on the filled message makes later errors
    // of this open record-only.
    m_loading = false;
    m_recovering = false;
    m_errorMessage = key;
    emit stateChanged();
    emit debugRowsChanged();
    afterFailureSteps();
}

// Brings focus to the retry button after a failure. With the channel panel open, focus is left
// there, and closeChannelPanel() does this step when the panel goes.
void PlayerScreenState::afterFailureSteps()
{
    m_subtitles->hideSyncPrompt();
    if (m_focusInsideControls) {
        m_focusInsideControls = false;
        emit stateChanged();
    }
    if (m_channelPanelOpen)
        return;
    QPointer<PlayerScreenState> self(this);
    // The button appears with the failure, so focus waits for the next frame. By then a retry may
    // have cleared the message or the panel may have been opened, hence the second look.
    m_host->afterNextFrame([self]() {
        if (!self || !self->m_shown || self->m_errorMessage.isEmpty() || self->m_channelPanelOpen)
            return;
        if (self->m_retryFocus)
            focusAndReveal(self->m_retryFocus);
    });
}

// Ends the visit, once. The flags fall first, so that code reached from the steps below, or by a
// callback later, finds the page closed. Progress is saved while the item and position still
// stand, and waiting steps are released before the engine goes.
void PlayerScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    const bool wasStarted = m_started_visit;
    m_shown = false;
    // A visit that was never started has no engine, no focus nodes and no host settings to undo.
    if (!wasStarted)
        return;
    // 1.
    m_host->setMemoryStage(QStringLiteral("left the player"));
    // 2.
    m_pictureModeTimer.stop();
    m_floatingTimer.stop();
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
    // The member is emptied before the reply is resolved, because resolving may run the waiting
    // code at once, and that must not find the same request still in place. The panel wait and the
    // resume answer are handled in the same way.
    if (m_textTrackWaiting)
        std::exchange(m_textTrackWaiting, std::nullopt)->reply->resolve(engineGoneReply());
    if (m_endPanelWait)
        std::exchange(m_endPanelWait, nullptr)();
    // Drops a startItem() step that is still queued in the event loop.
    ++m_resumeGeneration;
    // 7.
    saveProgressNow();
    // -1 is the answer for a dismissed question. It lets offerResume() leave its wait, after which
    // it finds the page closed and does nothing more.
    if (m_resumeAnswer)
        std::exchange(m_resumeAnswer, {})->resolve(EngineReply { -1, {}, {}, false });
    // 9.
    releaseFocusNodes();
    // 10. The engine ends, and with it its listeners and the video output.
    m_profileReady.open();
    // An openCurrent() may be waiting at either gate. Opening them lets it go on to its next
    // check, where the raised generation makes it give up.
    m_videoOutputGate.open();
    if (m_engine) {
        // The listeners are removed before the engine is disposed, so that events raised while it
        // ends do not come back into a visit that is being taken apart.
        disconnect(m_engine.get(), nullptr, this, nullptr);
        m_engine->dispose();
        // Ownership is passed to the event loop, which deletes the engine later. Deleting it here
        // could pull it away from under one of its own calls still on the stack.
        m_engine.release()->deleteLater();
        emit engineChanged();
    }
    // 11., 12.
    m_host->setPreferredLandscapeOrientations();
    m_host->enterImmersiveMode();
}

// The names under which subtitleFocusNode() finds the nodes; createFocusNodes() makes one for
// each. The loops add "sub-delay-chip-0" to "sub-delay-chip-5" and "sub-colour-0" to
// "sub-colour-5", which brings the list to 29 labels. It is built on first use and then shared.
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

// Makes the page's focus nodes and the controls overlay, and wires the overlay in both directions:
// its requests arrive at seekTo(), playOrPause() and setFocusInsideControls(), and changes here
// are pushed to it through updateControlsInputs().
void PlayerScreenState::createFocusNodes()
{
    m_mainFocus = new FocusNode(QStringLiteral("playerPicture"), this);
    // The picture receives keys but is no stop for focus movement. It gets focus through explicit
    // requests, as from hideControls() or focusVideo().
    m_mainFocus->setSkipTraversal(true);
    m_mainFocus->setKeyHandler([this](FocusNode&, QKeyEvent& e) { return handlePlayerKey(e); });
    m_retryFocus = new FocusNode(QStringLiteral("playerRetry"), this);
    m_resumeContinueFocus = new FocusNode(QStringLiteral("resumeContinue"), this);
    PlayerControlsOverlayState::Hooks hooks;
    // The hooks hold a guarded pointer rather than this, since the overlay is deleted later than
    // it is released and could still call them.
    QPointer<PlayerScreenState> self(this);
    hooks.focusVideo = [self]() { return self && self->focusVideo(); };
    hooks.afterNextFrame = [self](std::function<void()> fn) {
        if (self)
            self->m_host->afterNextFrame(std::move(fn));
    };
    m_controls = new PlayerControlsOverlayState(m_deps.timings, std::move(hooks), this);
    connect(m_controls, &PlayerControlsOverlayState::seekRequested, this, &PlayerScreenState::seekTo);
    connect(
        m_controls, &PlayerControlsOverlayState::playPauseRequested, this, &PlayerScreenState::playOrPause);
    connect(m_controls, &PlayerControlsOverlayState::focusInsideChanged, this,
        &PlayerScreenState::setFocusInsideControls);
    // The position reaches the overlay through positionSecondChanged, sent when the whole second
    // changes, and so not on each of the engine's position reports.
    connect(this, &PlayerScreenState::stateChanged, this, &PlayerScreenState::updateControlsInputs);
    connect(this, &PlayerScreenState::positionSecondChanged, this, &PlayerScreenState::updateControlsInputs);
    connect(this, &PlayerScreenState::resumeDialogChanged, this, &PlayerScreenState::updateControlsInputs);
    connect(this, &PlayerScreenState::sheetChanged, this, &PlayerScreenState::updateControlsInputs);
    for (const QString& label : subtitleFocusLabels())
        m_subtitleFocus.emplace_back(new FocusNode(label, this));
    emit focusNodesChanged();
}

// The nodes are children of this object but are given up early, when the visit ends. deleteLater()
// keeps a node that is just handling a key valid until control is back in the event loop, while
// the cleared pointers make later focus requests do nothing.
void PlayerScreenState::releaseFocusNodes()
{
    for (QPointer<FocusNode>* node : { &m_mainFocus, &m_retryFocus, &m_resumeContinueFocus }) {
        if (*node)
            (*node)->deleteLater();
        *node = nullptr;
    }
    for (QPointer<FocusNode>& node : m_subtitleFocus) {
        if (node)
            node->deleteLater();
    }
    m_subtitleFocus.clear();
    releasePanel();
    if (m_controls) {
        m_controls->dispose();
        m_controls->deleteLater();
        m_controls = nullptr;
    }
    emit focusNodesChanged();
}

// Null for an unknown label and, after releaseFocusNodes(), for the known ones too, so callers
// test the result.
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
    // The flag remembers that full screen was turned on from here, which is how leavePlayer() and
    // dispose() know to turn it off again.
    m_fullScreen = !m_fullScreen;
    emit stateChanged();
    m_host->setFullScreen(m_fullScreen);
}

void PlayerScreenState::playOrPause()
{
    if (m_engine && !m_disposed)
        m_engine->togglePause();
}

// The page counts in microseconds and the engine's seek in seconds: 90500000 becomes 90.5.
void PlayerScreenState::seekTo(qint64 positionUs)
{
    if (m_engine && !m_disposed)
        m_engine->seek(double(positionUs) / 1e6);
}

// Moves by a number of seconds within the item: from 5 s, -10 gives 0; from 95 s of 100 s, +30
// gives 100 s. It returns false while the duration is unknown, as there is no end to stay within.
// The product is made in 64 bits, because an int would overflow beyond 2147 seconds.
bool PlayerScreenState::seekBy(int seconds)
{
    if (m_durationUs < 1)
        return false;
    const qint64 target = std::clamp<qint64>(m_positionUs + qint64(seconds) * 1000000, 0, m_durationUs);
    seekTo(target);
    return true;
}

// Each opening gets a new panel state, and a return point left from an earlier opening is
// forgotten. Closing goes through closeChannelPanel(), which also decides where focus goes.
void PlayerScreenState::toggleChannelPanel()
{
    if (m_disposed)
        return;
    if (!m_channelPanelOpen) {
        m_subtitles->deferSyncPrompt();
        m_returnPoint.reset();
        releasePanel();
        PlayerChannelPanelState::Hooks hooks;
        QPointer<PlayerScreenState> self(this);
        hooks.currentIndex = [self]() { return self ? self->m_currentIndex : -1; };
        hooks.select = [self](int index) {
            if (self)
                self->selectItem(index);
        };
        hooks.close = [self]() {
            if (self)
                self->closeChannelPanel();
        };
        hooks.afterNextFrame = [self](std::function<void()> fn) {
            if (self)
                self->m_host->afterNextFrame(std::move(fn));
        };
        m_panel = new PlayerChannelPanelState(
            m_currentIndex, m_deps.timings.doubleActivation, std::move(hooks), this);
        m_channelPanelOpen = true;
        emit channelPanelChanged();
        emit stateChanged();
    } else {
        closeChannelPanel();
    }
}

// m_panel is null from here on, but the object lives until the event loop deletes it, so a panel
// that closes itself through its own hook can still finish the call.
void PlayerScreenState::releasePanel()
{
    if (!m_panel)
        return;
    m_panel->dispose();
    m_panel->deleteLater();
    m_panel = nullptr;
    emit channelPanelChanged();
}

QString PlayerScreenState::nameOf(int index) const
{
    return index >= 0 && index < int(m_items->size()) ? (*m_items)[std::size_t(index)].name : QString();
}

QString PlayerScreenState::categoryOf(int index) const
{
    return index >= 0 && index < int(m_items->size()) ? (*m_items)[std::size_t(index)].category : QString();
}

// Passes on logos with an http, https or file address. One without a scheme, such as "logo.png",
// or with another scheme gives an empty text, as does an index outside the list.
QString PlayerScreenState::logoOf(int index) const
{
    if (index < 0 || index >= int(m_items->size()))
        return {};
    const QString logo = (*m_items)[std::size_t(index)].logoUrl.value_or(QString()).trimmed();
    const QString scheme = QUrl(logo).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("file"))
        return logo;
    return {};
}

bool PlayerScreenState::isRightToLeft() const
{
    return AppLanguage::instance() && AppLanguage::instance()->isRtl();
}

// Closes the panel and hands focus on: to the retry button if a failure is showing, otherwise to
// the controls, or to the picture when there are none. With the return point gone, dismissing a
// resume question still on screen leaves the player instead of going back to the earlier item.
void PlayerScreenState::closeChannelPanel()
{
    if (!m_channelPanelOpen)
        return;
    m_returnPoint.reset();
    m_channelPanelOpen = false;
    releasePanel();
    emit stateChanged();
    if (!m_errorMessage.isEmpty()) {
        QPointer<PlayerScreenState> self(this);
        // Looked at again after the frame, because a retry may have cleared the failure or the
        // panel may be open once more.
        m_host->afterNextFrame([self]() {
            if (self && self->m_shown && !self->m_errorMessage.isEmpty() && !self->m_channelPanelOpen
                && self->m_retryFocus)
                focusAndReveal(self->m_retryFocus);
        });
        return;
    }
    if (m_controls) {
        m_controls->showControls(false);
        return;
    }
    if (m_mainFocus)
        m_mainFocus->requestFocus();
}

// The item is taken at the time of the call, so the change applies to it even if the index moves
// before the host reports back. The report itself is ignored once the page has closed.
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

// Takes over the restored subtitles and works out which variants are known: those tried before
// plus those of the entries, without repeats. Tried a and b, with entries b, c and one without a
// key, gives a, b, c.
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

// ------------------------------------------------- progress, resume, moving

StorageService* PlayerScreenState::storage() const
{
    return m_deps.storage ? m_deps.storage : &StorageService::instance();
}

void PlayerScreenState::saveProgressTick(qint64 positionUs)
{
    // Nothing is saved before the resume step of this open has run or while its seek is under way.
    // A stream that begins at its start would otherwise overwrite the saved position before the
    // jump to it.
    if (m_resumePhase || m_resumeSeekRunning || !m_resumeStepDone)
        return;
    const ContentItem item = currentItem();
    const std::optional<QString> kind = progressKind(item);
    if (!kind)
        return;
    const qint64 second = positionUs / 1000000;
    if (second <= 0 || second == m_lastSavedSecond || second % 5 != 0)
        return;
    m_lastSavedSecond = second;
    // Kept in memory before the storage is looked at, so a reopened stream returns to about this
    // point even when nothing can be stored.
    m_resumePosition = second;
    StorageService* store = storage();
    if (!store->isInitialized())
        return;
    const QString episode = extraText(item, "episode_id");
    // A failed write is logged and goes no further: it must not disturb playback, and a later tick
    // saves again.
    try {
        store->saveWatchProgress(*kind, progressEntryKey(item), second, m_durationUs / 1000000, item.name,
            episode.isEmpty() ? std::nullopt : std::optional<QString>(episode));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PLAYER] Progress not saved: ") + QString::fromUtf8(e.what()));
    }
}

// Saves the present second, divisible by five or not, when an item is left. It reads currentItem()
// and m_positionUs, so it has to be called before changeIndex() and before another open sets the
// position back.
void PlayerScreenState::saveProgressNow()
{
    if (m_resumePhase || m_resumeSeekRunning || !m_resumeStepDone)
        return;
    const ContentItem item = currentItem();
    const std::optional<QString> kind = progressKind(item);
    const qint64 second = m_positionUs / 1000000;
    // A position inside the first second is not saved, so leaving an item right at its start does
    // not replace an earlier entry with zero.
    if (!kind || second <= 0)
        return;
    StorageService* store = storage();
    if (!store->isInitialized())
        return;
    const QString episode = extraText(item, "episode_id");
    try {
        store->saveWatchProgress(*kind, progressEntryKey(item), second, m_durationUs / 1000000, item.name,
            episode.isEmpty() ? std::nullopt : std::optional<QString>(episode));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PLAYER] Progress not saved: ") + QString::fromUtf8(e.what()));
    }
}

// The step shared by moves to another item. The replaced link belongs to the item being left, so
// it goes together with the index; kept, it would open the old stream under the new name. The
// index is not checked here: callers do that first.
void PlayerScreenState::changeIndex(int index)
{
    m_currentIndex = index;
    m_linkOverride.reset();
    m_subtitles->resetSubtitleState();
    emit stateChanged();
    emit debugRowsChanged();
}

// Stops at the first item and does not wrap round. Progress is saved while the index still points
// at the item being left.
void PlayerScreenState::previousItem()
{
    if (m_disposed || m_currentIndex <= 0)
        return;
    saveProgressNow();
    changeIndex(m_currentIndex - 1);
    startItem();
}

// Stops at the last item. With an empty list the comparison is 0 against -1, so nothing happens
// there either; the size is cast to int to allow that negative number.
void PlayerScreenState::nextItem()
{
    if (m_disposed || m_currentIndex >= int(m_items->size()) - 1)
        return;
    saveProgressNow();
    changeIndex(m_currentIndex + 1);
    startItem();
}

// Moves to an item picked in the channel panel. Unlike the next and previous steps it first notes
// where playback stood, so that dismissing the new item's resume question can go back there.
void PlayerScreenState::selectItem(int index)
{
    if (m_disposed || index == m_currentIndex || index < 0 || index >= int(m_items->size()))
        return;
    // Has to come before changeIndex() and the save below, since it is made from the index,
    // position and phase as they were before the move.
    m_returnPoint = makeReturnPoint(
        m_resumePhase, m_returnPoint, m_currentIndex, m_positionUs / 1000000, m_resumePosition);
    saveProgressNow();
    changeIndex(index);
    if (m_panel)
        m_panel->noteIndexChanged();
    startItem();
}

// Begins the item at the new index on the next turn of the event loop. Each move raises
// m_resumeGeneration, so three quick moves open the last item alone. Until then the raised open
// generation, the stopped watchdog and m_resumePhase keep the old stream from reporting failures
// or saving progress under the new item.
void PlayerScreenState::startItem()
{
    const quint64 r = ++m_resumeGeneration;
    ++m_openGeneration;
    m_watchdogTimer.stop();
    m_resumePhase = true;
    QPointer<PlayerScreenState> self(this);
    QTimer::singleShot(0, this, [self, r]() {
        if (self && self->m_shown && !self->m_disposed && self->m_resumeGeneration == r)
            self->offerResume();
    });
}

// Decides how the item at the current index begins. With no saved position worth asking about it
// opens at once; otherwise it stops the engine and asks. Answer 1 continues at the saved point, 0
// begins again, and a dismissal goes back to the item played before or leaves the player.
QCoro::Task<> PlayerScreenState::offerResume()
{
    if (m_disposed)
        co_return;
    // 1.
    m_resumePhase = false;
    // 2.
    if (m_resumeHandledIndex == m_currentIndex) {
        // Reached, for one, by moving on and back again within a single turn of the event loop.
        // The item is not asked about twice, and m_resumePosition still holds its own position.
        openCurrent();
        co_return;
    }
    // 3.
    m_resumeHandledIndex = m_currentIndex;
    m_resumePosition = 0;
    // 4., 5.
    const ContentItem item = currentItem();
    qint64 d = 0;
    qint64 p = 0;
    if (const std::optional<QString> kind = progressKind(item)) {
        StorageService* store = storage();
        if (store->isInitialized()) {
            if (const std::optional<OrderedJson> entry
                = store->watchProgressEntry(*kind, progressEntryKey(item))) {
                // A field that is missing or no number counts as 0, and fractions are cut off:
                // 83.7 becomes 83.
                auto seconds = [&](const char* key) -> qint64 {
                    const auto it = entry->find(key);
                    return it != entry->end() && it->is_number() ? qint64(it->get<double>()) : 0;
                };
                d = seconds("dur");
                p = seconds("pos");
            }
        }
    }
    // 6.
    if (!shouldAskResume(p, d)) {
        openCurrent();
        co_return;
    }
    // 7.
    const int index = m_currentIndex;
    // From here on the method waits three times: for the engine to stop, for a frame and for the
    // user. After each wait the page may be gone or another item chosen, so the index is compared
    // with the one taken above.
    QPointer<PlayerScreenState> self(this);
    co_await stopForReload();
    if (!self || !m_shown || m_disposed || m_currentIndex != index)
        co_return;
    // 8. The end of the current frame.
    {
        auto frame = std::make_shared<PendingReply>();
        m_host->afterNextFrame([frame]() { frame->resolve({}); });
        (void)co_await awaitReply(frame);
    }
    if (!self || !m_shown || m_disposed || m_currentIndex != index)
        co_return;
    // 9.
    m_resumeTitle = item.name;
    m_resumeDialogPosition = p;
    m_resumeDialogDuration = d;
    m_resumeDialogShown = true;
    m_resumeAnswer = std::make_shared<PendingReply>();
    // The wait is on this local copy, because answerResume() and dispose() empty the member before
    // they resolve it. Afterwards the member is cleared only if it is still this same question.
    auto pending = m_resumeAnswer;
    emit resumeDialogChanged();
    QPointer<FocusNode> continueNode = m_resumeContinueFocus;
    m_host->afterNextFrame([self, continueNode]() {
        if (self && self->m_resumeDialogShown && continueNode && !continueNode->hasFocus())
            focusAndReveal(continueNode);
    });
    const EngineReply reply = co_await awaitReply(pending);
    if (!self)
        co_return;
    if (m_resumeAnswer == pending)
        m_resumeAnswer.reset();
    m_resumeDialogShown = false;
    emit resumeDialogChanged();
    // 10.
    if (m_shown && m_channelPanelOpen && m_panel) {
        // The question took focus from the channel panel, which gets it back after the next frame.
        // If the panel was closed or replaced by then, focus is left alone.
        QPointer<PlayerChannelPanelState> panel = m_panel;
        m_host->afterNextFrame([self, panel]() {
            if (!self || !self->m_shown || !panel || self->m_panel != panel)
                return;
            FocusNode* node = panel->panelNode();
            if (node && !node->hasFocus())
                panel->refocusPanel();
        });
    }
    // 11.
    if (!m_shown || m_disposed || m_currentIndex != index)
        co_return;
    // Here the reply's error field carries the user's choice and not a failure: 1 to continue, 0
    // to begin again, -1 for a dismissal.
    const int answer = reply.error;
    if (answer == 1 || answer == 0) {
        // 12., 13.
        m_resumePhase = false;
        // The position is just noted here. seekToResumePoint() uses it once the engine has
        // reported the duration of the opened stream.
        m_resumePosition = answer == 1 ? p : 0;
        if (m_mainFocus)
            m_mainFocus->requestFocus();
        openCurrent();
        co_return;
    }
    // 14.
    const bool counts = m_returnPoint && m_channelPanelOpen && m_returnPoint->index >= 0
        && m_returnPoint->index < int(m_items->size());
    // The dismissed item had been picked in the channel panel, so playback returns to the item and
    // position from before. The point is copied and cleared first, and marking the index as
    // handled keeps that item from being asked about again.
    if (counts) {
        const ReturnPoint back = *m_returnPoint;
        m_returnPoint.reset();
        changeIndex(back.index);
        m_resumeHandledIndex = back.index;
        m_resumePosition = back.position;
        m_resumePhase = false;
        openCurrent();
        co_return;
    }
    leavePlayer();
}

// The member is emptied before it is resolved, so a second answer to the same question, as from a
// key and a click together, finds nothing to do.
void PlayerScreenState::answerResume(int answer)
{
    if (m_resumeAnswer)
        std::exchange(m_resumeAnswer, {})->resolve(EngineReply { answer, {}, {}, false });
}

// Back keys dismiss the question and the play keys continue at the saved point. Other keys return
// false, which leaves the arrows and the activation keys to the focused button.
bool PlayerScreenState::handleResumeDialogKey(int key)
{
    if (!m_resumeDialogShown)
        return false;
    if (key == Qt::Key_Escape || key == Qt::Key_Backspace) {
        answerResume(-1);
        return true;
    }
    if (key == Qt::Key_MediaPlay || key == Qt::Key_MediaTogglePlayPause) {
        answerResume(1);
        return true;
    }
    return false;
}

// Called with each duration the engine reports, but acts once per open, on the first of at least a
// second. The step counts as done even when no seek is needed, since that is what allows progress
// to be saved.
QCoro::Task<> PlayerScreenState::seekToResumePoint(qint64 durationUs)
{
    // 1.
    if (m_resumeStepDone || !progressKind(currentItem()))
        co_return;
    // 2.
    const qint64 d = durationUs / 1000000;
    if (d <= 0)
        co_return;
    // 3.
    m_resumeStepDone = true;
    // Numbers the seeks, so that one belonging to an earlier open does not, on its late end, clear
    // the running flag of a newer seek.
    const quint64 s = ++m_resumeSeekGeneration;
    m_resumeSeekRunning = false;
    // 4.
    const qint64 p = m_resumePosition;
    if (!shouldSeekToResume(p, d) || !m_engine)
        co_return;
    m_resumeSeekRunning = true;
    QPointer<PlayerScreenState> self(this);
    (void)co_await m_engine->seek(double(p));
    if (self && m_resumeSeekGeneration == s)
        m_resumeSeekRunning = false;
}

// ------------------------------------------------------------------ layers

QString PlayerScreenState::loadingText() const
{
    // The rebuild flag comes before the counter, so retries of a replaced link still read as
    // refreshing the links and not as "1 of 3".
    if (m_retrying) {
        if (m_linkRebuilt)
            return vexo::tr(u"player.refreshingLinks");
        return vexo::trArgs(u"player.retrying",
            { { QStringLiteral("n"), QString::number(m_fastRetryCount) },
                { QStringLiteral("max"), QStringLiteral("3") } });
    }
    return vexo::tr(u"player.loading");
}

// The status holds either a translation key or a plain debug text such as "Media opened"; the
// "player." prefix tells them apart.
QString PlayerScreenState::statusText() const
{
    if (m_statusText.startsWith(QLatin1String("player.")))
        return vexo::tr(m_statusText);
    return m_statusText;
}

QString PlayerScreenState::badgeText() const
{
    return m_badgeKey.isEmpty() ? QString() : vexo::tr(m_badgeKey);
}

// A finished text comes before a key. Whoever sets one of the two clears the other, or an old text
// would hide a newer key.
QString PlayerScreenState::floatingMessage() const
{
    if (!m_floatingText.isEmpty())
        return m_floatingText;
    return m_floatingKey.isEmpty() ? QString() : vexo::tr(m_floatingKey);
}

// Starting the timer again restarts it, so a message that replaces another is shown for its own
// full duration.
void PlayerScreenState::showFloating(const QString& key, std::chrono::milliseconds duration)
{
    m_floatingKey = key;
    m_floatingText.clear();
    m_floatingTimer.start(duration);
    emit stateChanged();
}

// The rows are one flat list of names and values in turn, so a row has to be added as a pair or
// the ones after it shift. The error pair is present just when an error was recorded. The index is
// shown as it is kept, counted from 0: the first of 20 items reads "0 / 20".
QStringList PlayerScreenState::debugRows() const
{
    const ContentItem item = currentItem();
    auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList rows
        = { QStringLiteral("URL"), redactStreamUrl(m_shownLink), QStringLiteral("State"), statusText(),
              QStringLiteral("Buffering"), flag(m_buffering), QStringLiteral("Playing"), flag(m_playing),
              QStringLiteral("Position"), positionText(), QStringLiteral("Duration"), durationText() };
    if (!m_lastErrorText.isEmpty())
        rows << QStringLiteral("Error") << redactStreamUrl(m_lastErrorText);
    rows << QStringLiteral("Channel") << item.name << QStringLiteral("Category") << item.category
         << QStringLiteral("Type") << item.type << QStringLiteral("Index")
         << QString::number(m_currentIndex) + QStringLiteral(" / ") + QString::number(m_items->size())
         << QStringLiteral("Resolution")
         << (m_videoWidth < 1
                    ? QStringLiteral("Detecting...")
                    : QString::number(m_videoWidth) + QLatin1Char('x') + QString::number(m_videoHeight))
         << QStringLiteral("Codec") << (m_pixelFormat.isEmpty() ? QStringLiteral("N/A") : m_pixelFormat)
         << QStringLiteral("Fit") << fitModeName();
    return rows;
}

// Episodes are looked up in the series section, under their own id and not that of the series.
// Types not named here count as live.
bool PlayerScreenState::isPlayingItemFavorite() const
{
    const ContentItem item = currentItem();
    QString section = QStringLiteral("live");
    if (item.type == QLatin1String("movie"))
        section = QStringLiteral("movie");
    else if (item.type == QLatin1String("series") || item.type == QLatin1String("series_episode"))
        section = QStringLiteral("series");
    return m_host->isFavorite(item.id, section);
}

// Goes round the picture modes: with four of them, index 3 is followed by 0. The badge timer
// starts afresh, so quick presses keep the badge up until a full badge time after the last one.
void PlayerScreenState::cyclePictureMode()
{
    if (m_disposed)
        return;
    m_pictureModeIndex = (m_pictureModeIndex + 1) % int(pictureModes().size());
    m_pictureModeTimer.stop();
    m_badgeKey = QString::fromLatin1(pictureModes()[std::size_t(m_pictureModeIndex)].nameKey);
    emit stateChanged();
    emit debugRowsChanged();
    m_pictureModeTimer.start(m_deps.timings.badge);
}

void PlayerScreenState::toggleDebugPanel()
{
    m_debugPanelShown = !m_debugPanelShown;
    emit stateChanged();
}

// Copies the item's own link from the list, not one that recovery may have put in its place.
void PlayerScreenState::copyStreamLink()
{
    // The user's own action: the link as it is, credentials included.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(currentItem().streamUrl);
    showFloating(QStringLiteral("player.copied"), m_deps.timings.copiedMessage);
}

// One press of Back undoes one layer. decideBackStep() picks the layer from the flags given to it,
// and this method carries the choice out.
void PlayerScreenState::handleBack()
{
    switch (decideBackStep(positionAdjustMode(), syncPromptShown(), m_channelPanelOpen,
        !m_errorMessage.isEmpty(), m_focusInsideControls)) {
    case BackStep::ClosePositionAdjust:
        m_subtitles->closePositionAdjust(true);
        break;
    case BackStep::AnswerSyncPromptLater:
        m_subtitles->answerSyncPromptLater();
        break;
    case BackStep::CloseChannelPanel:
        closeChannelPanel();
        break;
    case BackStep::Leave:
        leavePlayer();
        break;
    case BackStep::HideControls:
        hideControls();
        break;
    }
}

// Asks the owner to close the page; the visit itself ends later, in dispose(). The settings that
// reach beyond the page are undone here already, and clearing m_fullScreen keeps dispose() from
// turning full screen off a second time.
void PlayerScreenState::leavePlayer()
{
    m_host->setVideoModeActive(false);
    if (m_fullScreen) {
        m_fullScreen = false;
        m_host->setFullScreen(false);
    }
    if (m_shown)
        emit leaveRequested();
}

void PlayerScreenState::hideControls()
{
    if (m_controls)
        m_controls->hideControlsNow();
    if (m_mainFocus)
        m_mainFocus->requestFocus();
}

void PlayerScreenState::wakeControls()
{
    if (m_controls && m_shown)
        m_controls->wakeControls();
}

// Pushes a complete set of values to the overlay, which keeps no link back to this state. The test
// is needed because resumeDialogChanged can still be sent after dispose() has let the overlay go.
void PlayerScreenState::updateControlsInputs()
{
    if (!m_controls)
        return;
    // A dialog or sheet over the page keeps the controls up behind it.
    m_controls->setInputs(m_playing, m_positionUs, m_durationUs, !isLiveItem(),
        m_channelPanelOpen || positionAdjustMode(),
        m_resumeDialogShown || m_sheet || m_subtitles->sheetOpen());
}

bool PlayerScreenState::focusVideo()
{
    if (!m_shown || !m_mainFocus)
        return false;
    m_mainFocus->requestFocus();
    return true;
}

// Follows the overlay's report of focus entering or leaving it. On leaving it waits a frame to see
// where focus went, because a dialog or another part of the page may just be about to receive it.
void PlayerScreenState::setFocusInsideControls(bool inside)
{
    if (inside != m_focusInsideControls) {
        m_focusInsideControls = inside;
        emit stateChanged();
    }
    if (inside)
        return;
    // Focus that leaves the controls falls back to the page.
    QPointer<PlayerScreenState> self(this);
    m_host->afterNextFrame([self]() {
        // These layers have focus targets of their own, and asking for the picture now would pull
        // focus away from them. The last flag covers focus that has returned to the controls
        // within the frame.
        if (!self || !self->m_shown || self->positionAdjustMode() || self->m_channelPanelOpen
            || !self->m_errorMessage.isEmpty() || self->syncPromptShown() || self->m_focusInsideControls
            || self->m_resumeDialogShown || self->m_sheet || self->m_subtitles->sheetOpen())
            return;
        if (!self->m_mainFocus || self->m_mainFocus->hasPrimaryFocus())
            return;
        // Focus held by something shown outside the page (a dialog opened
        // over the player) stays where it is; only focus that went nowhere,
        // or to something hidden, comes back to the picture.
        QQuickItem* page = self->m_mainFocus->item();
        if (FocusNode* primary = page ? FocusManager::instance()->primaryFocus(page->window()) : nullptr) {
            QQuickItem* held = primary->item();
            if (held && held->isVisible() && held != page && !page->isAncestorOf(held))
                return;
        }
        self->m_mainFocus->requestFocus();
    });
}

// Goes through the keys by priority, and the first match decides. Handled stops a key here;
// Ignored leaves it to the focused control or to focus movement. Keys tested above the check for
// the channel panel and a shown failure work there too; those below do not, and the ones after the
// test for focused controls work with focus on the picture alone. A new key's place therefore
// decides where it works.
KeyResult PlayerScreenState::handlePlayerKey(QKeyEvent& e)
{
    // While the resume question is up, keys are its own: what it does not
    // take (the arrows between its buttons) is left to the focus movement.
    if (m_disposed || m_resumeDialogShown)
        return KeyResult::Ignored;
    const int key = e.key();
    // The first press of a key, without its release and without repeats. Most steps ask for this,
    // so a held arrow seeks once and a held Back key closes one layer.
    const bool down = e.type() == QEvent::KeyPress && !e.isAutoRepeat();
    const bool downOrRepeat = e.type() == QEvent::KeyPress;
    auto closing = [this]() {
        wakeControls();
        return KeyResult::Handled;
    };
    // 1.
    if (positionAdjustMode())
        return m_subtitles->handlePositionAdjustKey(e) ? KeyResult::Handled : KeyResult::Ignored;
    // 2.
    if (syncPromptShown() && isArrowKey(key)) {
        // Left and Right, repeats included, move between the prompt's chips. Up, Down and key
        // releases are taken without effect, so that focus cannot wander off while the prompt
        // waits for an answer.
        if (downOrRepeat && (key == Qt::Key_Left || key == Qt::Key_Right))
            moveSyncPromptFocus(key);
        return KeyResult::Handled;
    }
    // 3.
    if (isBackKey(key)) {
        // Press, repeat and release are all taken although just the first press acts; otherwise
        // the remaining events of the same key would go on to another handler.
        if (down)
            handleBack();
        return KeyResult::Handled;
    }
    // 4.
    if (!down)
        return KeyResult::Ignored;
    // 5.
    if (syncPromptShown() && isActivateKey(key)) {
        // A focused chip gets the key itself. When none is focused, this press just brings focus
        // to the "sync-later" chip, so an activation meant for the picture answers nothing.
        for (const char* label : { "sync-yes", "sync-no", "sync-later" }) {
            FocusNode* chip = subtitleFocusNode(QString::fromLatin1(label));
            if (chip && chip->hasFocus())
                return KeyResult::Ignored;
        }
        if (FocusNode* later = subtitleFocusNode(QStringLiteral("sync-later")))
            later->requestFocus();
        return KeyResult::Handled;
    }
    const bool shift = e.modifiers() & Qt::ShiftModifier;
    // 6.
    if (key == Qt::Key_D && shift) {
        toggleDebugPanel();
        return KeyResult::Handled;
    }
    // 7.-9.
    if (key == Qt::Key_MediaTogglePlayPause) {
        playOrPause();
        return closing();
    }
    if (key == Qt::Key_MediaPlay) {
        // playOrPause() is a toggle, so the separate play and pause keys look at m_playing first;
        // without that, a play key would pause a running stream.
        if (!m_playing)
            playOrPause();
        return closing();
    }
    if (key == Qt::Key_MediaPause) {
        if (m_playing)
            playOrPause();
        return closing();
    }
    // 10.
    if (m_channelPanelOpen || !m_errorMessage.isEmpty())
        return KeyResult::Ignored;
    // The same keys seek in on-demand items and change the item in live ones. While the duration
    // is unknown seekBy() does nothing, but the key still counts as handled and wakes the
    // controls.
    const bool onDemand = !isLiveItem();
    // 11., 12.
    if (key == Qt::Key_AudioForward || key == Qt::Key_MediaNext) {
        if (onDemand)
            seekBy(30);
        else
            nextItem();
        return closing();
    }
    if (key == Qt::Key_AudioRewind || key == Qt::Key_MediaPrevious) {
        if (onDemand)
            seekBy(-30);
        else
            previousItem();
        return closing();
    }
    // 13.
    if (m_focusInsideControls)
        return KeyResult::Ignored;
    // 14.
    if ((isArrowKey(key) || isActivateKey(key)) && m_controls && m_controls->restoreControlsFocus())
        return KeyResult::Handled;
    // Reached with no panel, no failure and no focused control in the way, and after hidden
    // controls had their chance to take focus back. With Shift a seek covers 30 seconds instead of
    // 10.
    switch (key) {
    case Qt::Key_Up: // 15.
        if (m_controls)
            m_controls->showControls(true);
        return KeyResult::Handled;
    case Qt::Key_Down: // 16.
        if (m_controls)
            m_controls->showControls(false);
        return KeyResult::Handled;
    case Qt::Key_Left: // 17.
        if (onDemand)
            seekBy(shift ? -30 : -10);
        else
            previousItem();
        return closing();
    case Qt::Key_Right: // 18.
        if (onDemand)
            seekBy(shift ? 30 : 10);
        else
            nextItem();
        return closing();
    case Qt::Key_F: // 19.
        toggleFullScreen();
        return closing();
    case Qt::Key_R: // 20.
        retry();
        return closing();
    case Qt::Key_G: // 21.
        m_subtitles->adjustSubtitleDelay(-0.25);
        showDelayToast();
        return KeyResult::Handled;
    case Qt::Key_H: // 22.
        m_subtitles->adjustSubtitleDelay(0.25);
        showDelayToast();
        return KeyResult::Handled;
    case Qt::Key_S: // 23.
        m_subtitles->syncNow();
        return KeyResult::Handled;
    case Qt::Key_Y: // 24.
        m_subtitles->rateSyncPoint();
        return KeyResult::Handled;
    default:
        break;
    }
    // 25.
    if (isActivateKey(key)) {
        playOrPause();
        wakeControls();
        return KeyResult::Handled;
    }
    // 26.
    return KeyResult::Ignored;
}

// In a right-to-left layout the chips run the other way, so Left moves forward there. With no chip
// focused the step is counted from index 2, "sync-later", the chip that an activation key would
// focus.
void PlayerScreenState::moveSyncPromptFocus(int key)
{
    int direction = key == Qt::Key_Left ? -1 : 1;
    if (m_mainFocus && m_mainFocus->isRightToLeft())
        direction = -direction;
    static const char* labels[] = { "sync-yes", "sync-no", "sync-later" };
    int current = -1;
    for (int i = 0; i < 3; ++i) {
        FocusNode* chip = subtitleFocusNode(QString::fromLatin1(labels[i]));
        if (chip && chip->hasFocus())
            current = i;
    }
    const int from = current < 0 ? 2 : current;
    const int target = stepFocusIndex(from, direction, 3);
    if (target >= 0 && target != current)
        if (FocusNode* chip = subtitleFocusNode(QString::fromLatin1(labels[target])))
            chip->requestFocus();
}

void PlayerScreenState::showDelayToast()
{
    // A finished text is shown here instead of a key because it contains the delay's value, and an
    // older key is cleared along with it.
    m_floatingKey.clear();
    m_floatingText
        = vexo::tr(u"sub.delayTitle") + QStringLiteral(":  ") + formatSubtitleDelay(m_subtitleDelay);
    m_floatingTimer.start(m_deps.timings.delayToast);
    emit stateChanged();
}

// Applies the limits that start() applies to the stored style, so a style set during the visit
// cannot leave them either. It changes what is shown and stores nothing through the host.
void PlayerScreenState::setSubtitleStyle(const PlayerSubtitleStyle& style)
{
    PlayerSubtitleStyle s = style;
    s.size = std::clamp(s.size, 16.0, 60.0);
    s.colorIndex = std::clamp(s.colorIndex, 0, std::max(0, m_host->subtitleColorCount() - 1));
    s.lift = std::clamp(s.lift, 0, 10);
    m_subtitleStyle = s;
    emit subtitleStyleChanged();
    emit stateChanged();
}

// Empty without an engine and after dispose(), so a view that is still bound while the page closes
// reads nothing from an engine about to be deleted.
QStringList PlayerScreenState::subtitleTexts() const
{
    return m_engine && !m_disposed ? m_engine->subtitleTexts() : QStringList();
}

EngineTracks PlayerScreenState::engineTracks() const
{
    return m_engine && !m_disposed ? m_engine->tracks() : EngineTracks();
}

// Takes the place of a sheet already shown. Just the pointer and the address of its view are kept;
// closing is the sheet's own matter, through closeSheet().
void PlayerScreenState::showSheet(QObject* sheet, const QUrl& view)
{
    if (m_disposed || !sheet)
        return;
    m_sheet = sheet;
    m_sheetView = view;
    emit sheetChanged();
}

// Acts just for the sheet on show, so a late call from one that was replaced does not close its
// successor. Focus then goes to the controls, or to the picture when a failure is shown or there
// are no controls; in position adjustment it stays where it is.
void PlayerScreenState::closeSheet(QObject* sheet)
{
    if (!m_sheet || m_sheet != sheet)
        return;
    m_sheet = nullptr;
    m_sheetView.clear();
    emit sheetChanged();
    if (!m_shown)
        return;
    if (m_controls && m_errorMessage.isEmpty() && !positionAdjustMode())
        m_controls->showControls(false);
    else if (m_mainFocus && !positionAdjustMode())
        m_mainFocus->requestFocus();
}

void PlayerScreenState::notifySubtitleStateChanged()
{
    emit stateChanged();
}

// Keeps the value the page shows. The engine is given its delay separately, through
// applyEngineSubDelay().
void PlayerScreenState::setSubtitleDelay(double seconds)
{
    m_subtitleDelay = seconds;
    emit stateChanged();
}

void PlayerScreenState::setSubtitleSpeed(double speed)
{
    m_subtitleSpeed = speed;
    emit stateChanged();
}

// "auto" and "no" are choices rather than tracks, so a list in which one of them is the selected
// entry also gives "no".
QString PlayerScreenState::currentSubtitleTrack() const
{
    for (const EngineTrack& t : m_subtitleTracks) {
        if (t.selected && t.id != QLatin1String("auto") && t.id != QLatin1String("no"))
            return t.id;
    }
    return QStringLiteral("no");
}

// Shows a text as a subtitle track. One request runs at a time and one can wait: a newer one takes
// the place of the waiting one, which is answered with a default reply and does not reach the
// engine. With A running and B then C coming in, A and C are shown.
QCoro::Task<EngineReply> PlayerScreenState::showSubtitleText(QString srt, QString title, QString lang)
{
    if (m_disposed || !m_engine)
        co_return engineGoneReply();
    auto reply = std::make_shared<PendingReply>();
    if (m_textTrackWaiting)
        m_textTrackWaiting->reply->resolve(EngineReply {});
    m_textTrackWaiting = TextTrackRequest { std::move(srt), std::move(title), std::move(lang), reply };
    if (!m_textTrackRunning)
        runTextTrackRequests();
    co_return co_await awaitReply(reply);
}

// Works off requests until none is waiting. The job is moved out and its place emptied before the
// wait, so that a newer request can settle there meanwhile. The job is local, so its reply is
// still given when the page goes during the wait; the loop condition then ends the work.
QCoro::Task<> PlayerScreenState::runTextTrackRequests()
{
    QPointer<PlayerScreenState> self(this);
    m_textTrackRunning = true;
    while (self && m_textTrackWaiting) {
        TextTrackRequest job = std::move(*m_textTrackWaiting);
        m_textTrackWaiting.reset();
        const EngineReply r = co_await replaceTextTrack(job.srt, job.title, job.lang);
        job.reply->resolve(r);
    }
    if (self)
        m_textTrackRunning = false;
}

QCoro::Task<EngineReply> PlayerScreenState::replaceTextTrack(QString srt, QString title, QString lang)
{
    if (m_disposed || !m_engine)
        co_return engineGoneReply();
    QPointer<PlayerScreenState> self(this);
    QPointer<PlayerEngine> engine(m_engine.get());
    // Taken before the commands. If another open begins while they run, the id is stored with the
    // old generation and is not used for a removal in the new media, where the same number may
    // mean another track.
    const quint64 open = m_openGeneration;
    // Text tracks go with each open; one of an earlier open is gone already.
    if (m_textTrackOpen == open && !m_textTrackId.isEmpty()) {
        QStringList removeArgs;
        removeArgs << QString::fromUtf8(mpvname::kCmdSubRemove) << m_textTrackId;
        const EngineReply removed = co_await engine->runCommand(std::move(removeArgs));
        if (!self || !engine)
            co_return engineGoneReply();
        // A failed removal is just logged: the new subtitle matters more, and the old id is
        // forgotten either way.
        if (!removed.ok())
            debugLog(QStringLiteral("[PLAYER] sub-remove failed: ") + removed.errorText);
        m_textTrackId.clear();
    }
    QStringList args;
    args << QString::fromUtf8(mpvname::kCmdSubAdd) << QString::fromLatin1("memory://") + srt
         << QString::fromUtf8(mpvname::kFlagSelect) << title << lang;
    const EngineReply added = co_await engine->runCommand(std::move(args));
    if (!self || !engine)
        co_return engineGoneReply();
    if (!added.ok()) {
        debugLog(QStringLiteral("[PLAYER] sub-add failed: ") + added.errorText);
        co_return added;
    }
    QString id = added.value;
    if (id.isEmpty()) {
        // Engines that do not answer the new id: the selected track is it.
        const EngineReply sid = co_await engine->readProperty(QString::fromUtf8(mpvname::kSid));
        if (!self || !engine)
            co_return engineGoneReply();
        id = sid.value;
    }
    m_textTrackId = id;
    m_textTrackOpen = open;
    co_return added;
}

QCoro::Task<> PlayerScreenState::applyEngineSubDelay(double seconds)
{
    if (m_disposed || !m_engine)
        co_return;
    co_await setSubDelay(QPointer<PlayerEngine>(m_engine.get()), seconds);
}

void PlayerScreenState::selectSubtitleTrack(const QString& id)
{
    if (m_disposed || !m_engine)
        return;
    m_engine->selectSubtitleTrack(id);
}

// Answers with the known frame rate, or asks the engine for it. A rate found meanwhile by
// readFrameRate() is not overwritten, and the caller gets what was read even if the page has gone.
QCoro::Task<std::optional<double>> PlayerScreenState::readSubtitleVideoFps()
{
    if (m_videoFrameRate)
        co_return m_videoFrameRate;
    if (m_disposed || !m_engine)
        co_return std::nullopt;
    QPointer<PlayerScreenState> self(this);
    const std::optional<double> fps = co_await readVideoFps(QPointer<PlayerEngine>(m_engine.get()));
    if (self && fps && !m_videoFrameRate)
        m_videoFrameRate = fps;
    co_return fps;
}

void PlayerScreenState::showFloatingText(const QString& text, std::chrono::milliseconds duration)
{
    if (!m_shown)
        return;
    m_floatingKey.clear();
    m_floatingText = text;
    m_floatingTimer.start(duration);
    emit stateChanged();
}

bool PlayerScreenState::controlsVisible() const
{
    return m_controls && m_controls->isVisible();
}

// ------------------------------------------------------------ engine events

void PlayerScreenState::onEngineError(const QString& text)
{
    // An empty text would be recorded as the cause of a failure and set the retries going with
    // nothing to classify.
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

// A true value counts as a sign that the stream has started, and that is settled first, so the
// loading state and an old message are gone before m_playing is announced.
void PlayerScreenState::onEnginePlaying(bool value)
{
    if (value)
        markStarted();
    if (!m_shown)
        return;
    m_playing = value;
    emit stateChanged();
}

// Position 0 is no sign of playback, as a stream that is still loading may report it too. The
// exact value is kept each time, but the signal is sent on a new whole second: from 4.9 to 5.1 s
// it is, from 5.1 to 5.4 s it is not.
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
    saveProgressTick(us);
}

// The first known duration is the moment when a jump to the saved position can be judged. It also
// sets off the reading of the frame rate, unless one is known or being read.
void PlayerScreenState::onEngineDuration(qint64 us)
{
    if (m_shown) {
        m_durationUs = us;
        emit stateChanged();
    }
    seekToResumePoint(us);
    if (us > 0 && !m_videoFrameRate && !m_fpsReading)
        readFrameRate();
}

// Reads the frame rate in the background for the open that is current now. The calling code makes
// sure that no other read is running; this method just marks its own.
QCoro::Task<> PlayerScreenState::readFrameRate()
{
    m_fpsReading = true;
    // The rate belongs to the media of this open only.
    const quint64 generation = m_openGeneration;
    QPointer<PlayerScreenState> self(this);
    const std::optional<double> fps = co_await readVideoFps(QPointer<PlayerEngine>(m_engine.get()));
    if (!self)
        co_return;
    // Has to come before the nested call below, which sets the flag again for its own read.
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

// A size with both sides above zero is taken as the start of playback and, the first time, sets
// the diagnostics going. An absent size is stored as 0, which the debug rows show as
// "Detecting...".
void PlayerScreenState::onEngineVideoParams(const VideoParams& params)
{
    const int w = params.width.value_or(0);
    const int h = params.height.value_or(0);
    if (w > 0 && h > 0) {
        if (!m_diagnosticsStarted) {
            m_diagnosticsStarted = true;
            QPointer<PlayerScreenState> self(this);
            DiagnosticsHooks hooks;
            // The diagnostics go on beside the page and may outlast it, so their hooks test self
            // on each call and read the size and pixel format as they are at that time.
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

// Track lists may come several times in one open, for example after a track was selected. The
// video track is therefore chosen once per open, or the choice made here could set off the next
// one.
void PlayerScreenState::onEngineTracks(const EngineTracks& tracks)
{
    m_subtitleTracks = tracks.subtitle;
    setHlsBitrateMax(m_engine.get());
    if (!m_videoTrackChosen)
        chooseVideoTrackOf(tracks);
    if (m_shown)
        emit stateChanged();
}

// When the list offers nothing to choose, the flag stays unset and the next track report tries
// again.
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
