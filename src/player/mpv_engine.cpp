/*
 * Drives one libmpv instance through its asynchronous client interface. Requests go out under a
 * numeric id with a PendingReply stored in m_pending; libmpv's wake-up callback queues
 * drainEvents() on the engine's thread, which reads the events and either resolves the matching
 * reply or turns the change into a signal. Opens are told apart by playlist entry ids and by
 * m_openSerial, so late events of replaced media do not disturb the current one. dispose() answers
 * everything still waiting and gives up the shared handle, which the video output may hold a
 * little longer.
 */
#include "player/mpv_engine.h"

#include "core/base/log.h"
#include "platform/mpv_api.h"
#include "player/mpv_names.h"

#include <QPointer>
#include <clocale>
#include <cmath>
#include <vector>

namespace vexo {

namespace {

// Counts the MpvHandle objects alive. It is atomic so that the count stays right whichever thread
// drops the last reference to a handle.
std::atomic<int> g_liveHandles { 0 };

// Passed to observe_property() and handed back as reply_userdata, where handlePropertyChange()
// switches on it. These numbers may equal request ids in m_pending without a clash, because
// property changes and replies go to different handlers.
enum ObservedId : quint64 {
    kObsTimePos = 1,
    kObsDuration,
    kObsPause,
    kObsPausedForCache,
    kObsVideoParams,
    kObsTrackList,
    kObsAid,
    kObsSid,
    kObsSubText,
    kObsSecondarySubText,
};

// The most log lines kept for one open; the 25th pushes out the oldest.
constexpr int kOpenLogLimit = 24;

// Answer for requests made after dispose() and for those still waiting when it runs.
EngineReply disposedReply()
{
    EngineReply r;
    r.error = MPV_ERROR_UNINITIALIZED;
    r.errorText = QStringLiteral("engine disposed");
    return r;
}

// A command that needs the media, when the open it waited for ended first.
EngineReply noMediaReply()
{
    EngineReply r;
    r.error = MPV_ERROR_COMMAND;
    r.errorText = QStringLiteral("no media loaded");
    return r;
}

// Reads a scalar node as text whatever its format, so a track id sent as the integer 2 becomes
// "2". Maps, arrays and empty nodes give an empty string.
QString nodeString(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_INT64:
        return QString::number(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return QString::number(node.u.double_);
    case MPV_FORMAT_FLAG:
        return node.u.flag ? QStringLiteral("yes") : QStringLiteral("no");
    default:
        return {};
    }
}

// Accepts both number formats; a double loses its fraction, so 29.97 gives 29. Any other format
// gives no value rather than zero, which lets callers choose their own default.
std::optional<qint64> nodeInt(const mpv_node& node)
{
    if (node.format == MPV_FORMAT_INT64)
        return node.u.int64;
    if (node.format == MPV_FORMAT_DOUBLE)
        return qint64(node.u.double_);
    return std::nullopt;
}

// Searches the map's keys in order and returns a pointer into the node itself. The node belongs to
// the event, so the pointer must not be kept past the next wait_event() call.
const mpv_node* mapValue(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

// Sorts the engine's flat track array into three lists by type. An entry without an id, or with a
// type other than the three known ones, is left out. With one video and two audio tracks the lists
// hold 3, 4 and 2 entries, since two pseudo-tracks come first in each.
EngineTracks parseTrackList(const mpv_node& node)
{
    EngineTracks tracks;
    // The pseudo-tracks "auto" and "no" lead every list.
    const std::pair<QList<EngineTrack>*, QString> lists[] = { { &tracks.video, QStringLiteral("video") },
        { &tracks.audio, QStringLiteral("audio") }, { &tracks.subtitle, QStringLiteral("sub") } };
    for (const auto& [list, type] : lists) {
        for (const QString& id : { QStringLiteral("auto"), QStringLiteral("no") }) {
            EngineTrack pseudo;
            pseudo.id = id;
            pseudo.type = type;
            list->append(pseudo);
        }
    }
    // A node that is not an array still yields the pseudo-tracks, so "auto" and "no" can be
    // offered before any media is known.
    if (node.format != MPV_FORMAT_NODE_ARRAY || !node.u.list)
        return tracks;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node& entry = node.u.list->values[i];
        EngineTrack t;
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeId))
            t.id = nodeString(*v);
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeType))
            t.type = nodeString(*v);
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeTitle))
            t.title = nodeString(*v);
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeLang))
            t.language = nodeString(*v);
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeSelected))
            t.selected = v->format == MPV_FORMAT_FLAG && v->u.flag;
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeExternal))
            t.external = v->format == MPV_FORMAT_FLAG && v->u.flag;
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeDemuxW))
            t.width = int(nodeInt(*v).value_or(0));
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeDemuxH))
            t.height = int(nodeInt(*v).value_or(0));
        if (const mpv_node* v = mapValue(entry, mpvname::kNodeHlsBitrate))
            t.bitrate = nodeInt(*v).value_or(0);
        // The bitrate from the HLS playlist wins; the demuxer's figure is used only when that one
        // is absent or zero.
        if (t.bitrate == 0) {
            if (const mpv_node* v = mapValue(entry, mpvname::kNodeDemuxBitrate))
                t.bitrate = nodeInt(*v).value_or(0);
        }
        if (t.id.isEmpty())
            continue;
        if (t.type == QLatin1String("video"))
            tracks.video.append(t);
        else if (t.type == QLatin1String("audio"))
            tracks.audio.append(t);
        else if (t.type == QLatin1String("sub"))
            tracks.subtitle.append(t);
    }
    return tracks;
}

} // namespace

// ---------------------------------------------------------------- MpvHandle

MpvHandle::MpvHandle(const MpvApi* api, mpv_handle* handle)
    : m_api(api)
    , m_handle(handle)
{
    ++g_liveHandles;
}

MpvHandle::~MpvHandle()
{
    // Runs when the last shared reference goes, which may be after the engine itself is gone if
    // the video output still holds one.
    if (m_handle)
        m_api->terminate_destroy(m_handle);
    --g_liveHandles;
}

int MpvHandle::liveCount()
{
    return g_liveHandles.load();
}

// ---------------------------------------------------------------- MpvEngine

QList<QPair<QByteArray, QByteArray>> mpvCreationOptions()
{
    // Settings applied before initialisation. The video output starts as "null" and
    // onRenderContextCreated() switches it later. The engine's own subtitle and on-screen drawing
    // is off because the subtitle texts are observed and reported by signal instead. Each demuxer
    // limit is 32 * 1024 * 1024 bytes.
    return {
        { mpvname::kVo, "null" },
        { mpvname::kDemuxerMaxBytes, "33554432" },
        { mpvname::kDemuxerMaxBackBytes, "33554432" },
        { mpvname::kDemuxerLavfO, "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]" },
        { mpvname::kSubVisibility, "no" },
        { mpvname::kSecondarySubVisibility, "no" },
        { mpvname::kSubAss, "no" },
        { mpvname::kOsc, "no" },
        { mpvname::kOsdLevel, "0" },
        // A failing link must never start an external downloader or script.
        { mpvname::kYtdl, "no" },
        { mpvname::kLoadScripts, "no" },
    };
}

// Builds a ready engine or returns null with the reason in *error. The order matters: locale,
// instance, options, initialisation, then the wake-up callback and the observed properties.
// Without an api argument the loaded library is used.
std::unique_ptr<MpvEngine> MpvEngine::create(
    const MpvEngineOptions& options, QString* error, const MpvApi* api)
{
    if (!api)
        api = mpvApi();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<MpvEngine>();
    };
    if (!api)
        return fail(QStringLiteral("libmpv is not loaded"));

    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* raw = api->create();
    if (!raw)
        return fail(QStringLiteral("mpv_create failed"));
    // Wrapped at once, so that the early return after a failed initialisation also destroys the
    // raw instance.
    auto handle = std::make_shared<MpvHandle>(api, raw);

    QList<QPair<QByteArray, QByteArray>> opts = mpvCreationOptions();
    // Appended last, so an extra option with the same name as a default overrides it.
    opts += options.extraOptions;
    for (const auto& [name, value] : opts) {
        const int rc = api->set_option_string(raw, name.constData(), value.constData());
        // A refused option is logged and skipped; the engine still starts, as libmpv builds differ
        // in the options they know.
        if (rc < 0) {
            debugLog(QStringLiteral("[PLAYER] Engine option %1=%2 refused: %3")
                         .arg(QString::fromUtf8(name), QString::fromUtf8(value),
                             QString::fromUtf8(api->error_string(rc))));
        }
    }
    // Warnings and worse arrive as events; they supply the explaining lines that
    // composeOpenError() puts into an open error.
    api->request_log_messages(raw, mpvname::kLogWarn);
    const int rc = api->initialize(raw);
    if (rc < 0)
        return fail(QStringLiteral("mpv_initialize failed: ") + QString::fromUtf8(api->error_string(rc)));

    std::unique_ptr<MpvEngine> engine(new MpvEngine(api, std::move(handle), options));
    // Set only now because the callback receives the engine's address. libmpv also reports the
    // starting value of each observed property, so no separate first read is needed.
    api->set_wakeup_callback(raw, &MpvEngine::onWakeup, engine.get());
    api->observe_property(raw, kObsTimePos, mpvname::kTimePos, MPV_FORMAT_DOUBLE);
    api->observe_property(raw, kObsDuration, mpvname::kDuration, MPV_FORMAT_DOUBLE);
    api->observe_property(raw, kObsPause, mpvname::kPause, MPV_FORMAT_FLAG);
    api->observe_property(raw, kObsPausedForCache, mpvname::kPausedForCache, MPV_FORMAT_FLAG);
    api->observe_property(raw, kObsVideoParams, mpvname::kVideoParams, MPV_FORMAT_NODE);
    api->observe_property(raw, kObsTrackList, mpvname::kTrackList, MPV_FORMAT_NODE);
    api->observe_property(raw, kObsAid, mpvname::kAid, MPV_FORMAT_STRING);
    api->observe_property(raw, kObsSid, mpvname::kSid, MPV_FORMAT_STRING);
    // The on-video renderer draws these; the engine's own drawing is off.
    api->observe_property(raw, kObsSubText, mpvname::kSubText, MPV_FORMAT_STRING);
    api->observe_property(raw, kObsSecondarySubText, mpvname::kSecondarySubText, MPV_FORMAT_STRING);
    return engine;
}

MpvEngine::MpvEngine(const MpvApi* api, std::shared_ptr<MpvHandle> handle, const MpvEngineOptions& options)
    : m_api(api)
    , m_handle(std::move(handle))
    , m_options(options)
{
    // Limits how often positions are emitted. While the timer runs, new positions only overwrite
    // the pending one; on timeout the latest is emitted, and if none came the timer stays stopped.
    m_positionTimer.setSingleShot(true);
    m_positionTimer.setInterval(m_options.positionInterval);
    connect(&m_positionTimer, &QTimer::timeout, this, [this]() {
        if (m_positionPending)
            emitPosition();
    });
}

MpvEngine::~MpvEngine()
{
    dispose();
}

void MpvEngine::onWakeup(void* ctx)
{
    // Runs on a libmpv thread: only queue the drain.
    auto* self = static_cast<MpvEngine*>(ctx);
    // Many wake-ups may come before the drain runs. Only the one that turns the flag from false to
    // true queues a call, so the event loop is not flooded.
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    // Cleared before reading, so that a wake-up during the loop queues another drain. Clearing it
    // afterwards could lose an event that arrived just after the last read.
    m_drainQueued = false;
    // A receiver of a signal may delete or dispose the engine inside handleEvent(), so the loop
    // checks both before touching a member again.
    QPointer<MpvEngine> guard(this);
    while (guard && !m_disposed && m_handle) {
        // A timeout of 0 never blocks the thread. One wake-up can stand for several events, hence
        // the loop until none is left.
        mpv_event* event = m_api->wait_event(m_handle->get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

QString MpvEngine::errorString(int error) const
{
    return QString::fromUtf8(m_api->error_string(error));
}

// Turns one libmpv event into state changes, signals or resolved replies. File events are first
// checked against m_minCurrentEntry, so those of media already replaced or stopped have no effect
// on the current state.
void MpvEngine::handleEvent(const mpv_event& event)
{
    // Signals are emitted last in each branch: a receiver may dispose the
    // engine, after which the event's memory is gone.
    switch (event.event_id) {
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_GET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY:
        handleReply(event);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        const QString prefix = QString::fromUtf8(msg->prefix);
        const QString level = QString::fromUtf8(msg->level);
        QString text = QString::fromUtf8(msg->text);
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // Lines are gathered only while an open is active; every line is still emitted below.
        if (m_openActive && isRelevantLogLine(prefix, text)) {
            m_openLog.append(text);
            if (m_openLog.size() > kOpenLogLimit)
                m_openLog.removeFirst();
        }
        emit logMessage(prefix, level, text);
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto* sf = static_cast<const mpv_event_start_file*>(event.data);
        // Updated even for outdated entries, since beginOpen() and stop() derive the next lower
        // limit from the highest id seen.
        m_maxEntrySeen = std::max<qint64>(m_maxEntrySeen, sf->playlist_entry_id);
        if (sf->playlist_entry_id < m_minCurrentEntry)
            break;
        m_currentStarted = true;
        // The new media has not shown a frame yet, so playing turns false until its own restart
        // event, and a position still pending from before is dropped.
        m_restartSeen = false;
        m_positionPending = false;
        updatePlaying();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // Noted for the timeout check at the end of the file: a failure after a load is not a
        // connection timeout.
        m_fileLoaded = true;
        // (A media replaced before it loaded may still report its load, but
        // before the current one starts.)
        if (m_currentStarted && m_openActive) {
            // From here libmpv accepts text tracks, so those held back by runCommand() can be
            // sent.
            m_currentLoaded = true;
            releaseHeldCommands();
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (!m_openActive)
            break;
        // Also comes after each seek; repeating it is harmless because updatePlaying() emits only
        // on a change.
        m_restartSeen = true;
        updatePlaying();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* ef = static_cast<const mpv_event_end_file*>(event.data);
        m_maxEntrySeen = std::max<qint64>(m_maxEntrySeen, ef->playlist_entry_id);
        if (ef->playlist_entry_id < m_minCurrentEntry)
            break;
        const int reason = ef->reason;
        m_restartSeen = false;
        m_currentLoaded = false;
        m_currentEnded = true;
        // The media these commands waited for will not load any more, so their callers get an
        // answer instead of waiting on.
        refuseHeldCommands(noMediaReply());
        if (reason == MPV_END_FILE_REASON_ERROR && m_openActive && !m_errorRaised) {
            // One error per open, raised once the explaining log lines are in.
            m_errorRaised = true;
            m_pendingErrorCode = ef->error;
            // Counts as a timeout when nothing was loaded, a network timeout is set and nearly all
            // of it has passed. The 250 ms margin allows for clocks that do not agree exactly:
            // with a timeout of 10 s, a failure after 9750 ms or more qualifies.
            m_pendingTimedOut = !m_fileLoaded && m_networkTimeoutSec > 0 && m_openClock.isValid()
                && m_openClock.elapsed() >= qint64(m_networkTimeoutSec * 1000) - 250;
            // The error waits for errorLogGrace so that late log lines can join it. If a new open
            // or a stop raises m_openSerial meanwhile, the captured number no longer matches and
            // the error is dropped.
            const quint64 serial = m_openSerial;
            QTimer::singleShot(m_options.errorLogGrace, this, [this, serial]() {
                if (serial == m_openSerial)
                    raiseOpenError();
            });
        }
        updatePlaying();
        break;
    }
    default:
        break;
    }
}

// Handles the properties observed in create(). A property without a value arrives with another
// format than the one asked for, so the format is checked before the data is read.
void MpvEngine::handlePropertyChange(const mpv_event& event)
{
    const auto* prop = static_cast<const mpv_event_property*>(event.data);
    switch (event.reply_userdata) {
    case kObsTimePos:
        if (prop->format == MPV_FORMAT_DOUBLE) {
            const double seconds = *static_cast<double*>(prop->data);
            // Seconds become whole microseconds, rounded: 1.5 gives 1500000.
            m_pendingPositionUs = qint64(std::llround(seconds * 1e6));
            m_positionPending = true;
            // The first position after a pause in updates goes out at once; later ones wait for
            // the timer.
            if (!m_positionTimer.isActive())
                emitPosition();
        }
        break;
    case kObsDuration: {
        // An unavailable duration, as with no media loaded, is reported as 0.
        qint64 us = 0;
        if (prop->format == MPV_FORMAT_DOUBLE)
            us = qint64(std::llround(*static_cast<double*>(prop->data) * 1e6));
        if (us != m_durationUs) {
            m_durationUs = us;
            emit durationChanged(us);
        }
        break;
    }
    case kObsPause:
        if (prop->format == MPV_FORMAT_FLAG) {
            m_paused = *static_cast<int*>(prop->data) != 0;
            updatePlaying();
        }
        break;
    case kObsPausedForCache: {
        // An unavailable property counts as not buffering, so the flag cannot stay set once the
        // media is gone.
        const bool value = prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data) != 0;
        if (value != m_buffering) {
            m_buffering = value;
            emit bufferingChanged(value);
        }
        break;
    }
    case kObsVideoParams:
        if (prop->format == MPV_FORMAT_NODE) {
            const mpv_node& node = *static_cast<mpv_node*>(prop->data);
            const mpv_node* pf = mapValue(node, mpvname::kNodePixelformat);
            // Before the first decoded frame libmpv fills only the demuxer's
            // size; wait for a real picture.
            if (!pf)
                break;
            VideoParams params;
            params.pixelFormat = nodeString(*pf);
            if (const mpv_node* w = mapValue(node, mpvname::kNodeW))
                if (auto v = nodeInt(*w))
                    params.width = int(*v);
            if (const mpv_node* h = mapValue(node, mpvname::kNodeH))
                if (auto v = nodeInt(*h))
                    params.height = int(*v);
            emit videoParamsChanged(params);
        }
        break;
    case kObsTrackList:
        if (prop->format == MPV_FORMAT_NODE)
            emit tracksChanged(parseTrackList(*static_cast<mpv_node*>(prop->data)));
        break;
    case kObsAid:
    case kObsSid: {
        const QString value = prop->format == MPV_FORMAT_STRING && prop->data
            ? QString::fromUtf8(*static_cast<char**>(prop->data))
            : QString();
        if (event.reply_userdata == kObsAid)
            m_audioIdSeen = value;
        else
            m_subtitleIdSeen = value;
        // An event carries only one of the two ids, so the last seen value of the other is sent
        // along to give the receiver the full selection.
        reportSelectedTracks(m_audioIdSeen, m_subtitleIdSeen);
        break;
    }
    case kObsSubText:
    case kObsSecondarySubText: {
        // Unavailable (no track, no line) reads as no text.
        const QString value = prop->format == MPV_FORMAT_STRING && prop->data
            ? QString::fromUtf8(*static_cast<char**>(prop->data))
            : QString();
        if (event.reply_userdata == kObsSubText)
            m_subTextSeen = value;
        else
            m_secondarySubTextSeen = value;
        // Both texts are passed together for the same reason: a change of one line must not lose
        // the other.
        reportSubtitleTexts({ m_subTextSeen, m_secondarySubTextSeen });
        break;
    }
    default:
        break;
    }
}

// Finds the request by its id and resolves its reply. An id without an entry, as used by
// writePropertyNoReply(), is ignored.
void MpvEngine::handleReply(const mpv_event& event)
{
    const auto it = m_pending.find(event.reply_userdata);
    if (it == m_pending.end())
        return;
    Pending pending = it.value();
    // Removed before resolving, so a request cannot be answered a second time by dispose().
    m_pending.erase(it);
    EngineReply reply;
    reply.error = event.error;
    if (event.error < 0)
        reply.errorText = errorString(event.error);
    if (pending.kind == ReplyKind::Get) {
        // A property that merely has no value now is a successful read: ok() holds and unavailable
        // tells the caller that the empty value means nothing.
        if (event.error == MPV_ERROR_PROPERTY_UNAVAILABLE) {
            reply.unavailable = true;
            reply.error = 0;
            reply.errorText.clear();
        } else if (event.error >= 0) {
            const auto* prop = static_cast<const mpv_event_property*>(event.data);
            if (prop && prop->format == MPV_FORMAT_STRING && prop->data)
                reply.value = QString::fromUtf8(*static_cast<char**>(prop->data));
            else
                reply.unavailable = true;
        }
    } else if (pending.kind == ReplyKind::Command && event.error >= 0 && event.data) {
        // Commands that add a track answer {"id": n}.
        const auto* cmd = static_cast<const mpv_event_command*>(event.data);
        // The new track's id is handed back as text, the form in which track properties are
        // written.
        if (const mpv_node* v = mapValue(cmd->result, "id"))
            if (const std::optional<qint64> n = nodeInt(*v))
                reply.value = QString::number(*n);
    } else if (pending.kind == ReplyKind::Set && reply.ok()
        && pending.name == QLatin1String(mpvname::kNetworkTimeout)) {
        // Remembered only once the engine has accepted it, so the timeout check at the end of a
        // file uses the value in force.
        m_networkTimeoutSec = pending.value.toDouble();
    }
    pending.reply->resolve(reply);
}

void MpvEngine::updatePlaying()
{
    // Playing only after the first restart of the current open and while not
    // paused; plain "not paused" is already true before any data arrived.
    const bool playing = m_restartSeen && !m_paused;
    // Emits only on a real change, which lets every handler call this freely.
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void MpvEngine::emitPosition()
{
    // Cleared before the signal, and the timer restarted, so the interval to the next position
    // counts from this emission.
    m_positionPending = false;
    m_positionTimer.start();
    emit positionChanged(m_pendingPositionUs);
}

// Only hands out the id and the reply object. The caller adds the entry to m_pending after libmpv
// has accepted the request, so a refused request leaves nothing behind.
std::shared_ptr<PendingReply> MpvEngine::newReply(quint64* id)
{
    *id = m_nextReplyId++;
    return std::make_shared<PendingReply>();
}

// Sends the value as text and lets libmpv convert it to the property's own type. A refusal at the
// call is answered at once; otherwise the task finishes when the reply event is drained.
QCoro::Task<EngineReply> MpvEngine::writeProperty(const QString& name, const QString& value)
{
    if (m_disposed)
        return readyReply(disposedReply());
    quint64 id = 0;
    auto reply = newReply(&id);
    const QByteArray n = name.toUtf8();
    QByteArray v = value.toUtf8();
    // For the string format libmpv expects the address of a char pointer, not the text itself.
    char* data = v.data();
    const int rc = m_api->set_property_async(m_handle->get(), id, n.constData(), MPV_FORMAT_STRING, &data);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    // Adding the entry after the send is early enough: even an immediate reply is only read by a
    // later drainEvents() on this thread.
    m_pending.insert(id, Pending { ReplyKind::Set, reply, name, value });
    return awaitReply(reply);
}

// For writes whose outcome nobody waits for. They go out under id 0 and get no entry in m_pending,
// so a refusal passes unnoticed.
void MpvEngine::writePropertyNoReply(const QString& name, const QString& value)
{
    if (m_disposed)
        return;
    const QByteArray n = name.toUtf8();
    QByteArray v = value.toUtf8();
    char* data = v.data();
    m_api->set_property_async(m_handle->get(), 0, n.constData(), MPV_FORMAT_STRING, &data);
}

// Asks for the value as text whatever the property's type. Check unavailable as well as ok()
// before using the value.
QCoro::Task<EngineReply> MpvEngine::readProperty(const QString& name)
{
    if (m_disposed)
        return readyReply(disposedReply());
    quint64 id = 0;
    auto reply = newReply(&id);
    const QByteArray n = name.toUtf8();
    const int rc = m_api->get_property_async(m_handle->get(), id, n.constData(), MPV_FORMAT_STRING);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    m_pending.insert(id, Pending { ReplyKind::Get, reply, name, {} });
    return awaitReply(reply);
}

void MpvEngine::raiseOpenError()
{
    QPointer<MpvEngine> guard(this);
    // Pulls in log lines still queued in libmpv, so the message can name the cause. The signals
    // emitted on the way may dispose the engine, hence the check that follows.
    drainEvents();
    if (!guard || m_disposed)
        return;
    emit errorOccurred(composeOpenError(errorString(m_pendingErrorCode), m_openLog, m_pendingTimedOut));
}

// Resets the state kept per open and starts a new generation. It must run before the load command
// is sent, so that its events already meet the new limits.
void MpvEngine::beginOpen()
{
    refuseHeldCommands(noMediaReply());
    m_currentStarted = false;
    m_currentLoaded = false;
    m_currentEnded = false;
    ++m_openSerial;
    // Playlist entry ids rise with each load. If the highest seen is 4, the limit becomes 5, and a
    // late end event of entry 4 is ignored.
    m_minCurrentEntry = m_maxEntrySeen + 1;
    m_openActive = true;
    m_errorRaised = false;
    m_fileLoaded = false;
    m_restartSeen = false;
    m_openLog.clear();
    // Start of the time compared with the network timeout when the open fails.
    m_openClock.start();
}

// Replaces the current media. The reply only says that libmpv accepted the command; whether the
// media opens shows later through the file events and errorOccurred.
QCoro::Task<EngineReply> MpvEngine::loadFile(const QString& url, const HttpHeaderList& headers)
{
    if (m_disposed)
        return readyReply(disposedReply());
    beginOpen();
    // beginOpen() cleared the restart flag, so this reports the end of playing now rather than
    // when the old media ends.
    updatePlaying();

    QStringList fields;
    for (const auto& [name, value] : headers)
        fields.append(name + QStringLiteral(": ") + value);
    // The option takes its headers as one comma-separated list, such as "A: 1,B: 2".
    QByteArray headerText = fields.join(QLatin1Char(',')).toUtf8();
    QByteArray urlBytes = url.toUtf8();

    // The named-argument form: the positional one changed in later libmpv.
    char* optKeys[] = { const_cast<char*>(mpvname::kHttpHeaderFields) };
    // The nodes only point to the local buffers and arrays, which must therefore stay alive until
    // command_node_async() returns; libmpv copies the arguments during the call.
    mpv_node optValues[1];
    optValues[0].format = MPV_FORMAT_STRING;
    optValues[0].u.string = headerText.data();
    mpv_node_list optList { 1, optValues, optKeys };

    char* keys[] = { const_cast<char*>(mpvname::kArgName), const_cast<char*>(mpvname::kArgUrl),
        const_cast<char*>(mpvname::kArgFlags), const_cast<char*>(mpvname::kArgOptions) };
    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = const_cast<char*>(mpvname::kCmdLoadfile);
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = urlBytes.data();
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = const_cast<char*>(mpvname::kFlagReplace);
    values[3].format = MPV_FORMAT_NODE_MAP;
    // The options argument is itself a map holding the header list, so the headers apply to this
    // file only and do not stay set for the next one.
    values[3].u.list = &optList;
    mpv_node_list list { 4, values, keys };
    mpv_node root;
    root.format = MPV_FORMAT_NODE_MAP;
    root.u.list = &list;

    quint64 id = 0;
    auto reply = newReply(&id);
    const int rc = m_api->command_node_async(m_handle->get(), id, &root);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    m_pending.insert(id, Pending { ReplyKind::Command, reply, QString::fromUtf8(mpvname::kCmdLoadfile), {} });
    return awaitReply(reply);
}

// Closes the current open before the command goes out, so playing turns false at once and the end
// event of the stopped media is not taken for a failure.
QCoro::Task<EngineReply> MpvEngine::stop()
{
    if (m_disposed)
        return readyReply(disposedReply());
    // Events of what played before the stop no longer count.
    m_minCurrentEntry = m_maxEntrySeen + 1;
    // Makes an open error still waiting for its log lines outdated.
    ++m_openSerial;
    m_openActive = false;
    m_restartSeen = false;
    m_currentStarted = false;
    m_currentLoaded = false;
    refuseHeldCommands(noMediaReply());
    updatePlaying();
    const char* args[] = { mpvname::kCmdStop, nullptr };
    quint64 id = 0;
    auto reply = newReply(&id);
    const int rc = m_api->command_async(m_handle->get(), id, args);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    m_pending.insert(id, Pending { ReplyKind::Command, reply, QString::fromUtf8(mpvname::kCmdStop), {} });
    return awaitReply(reply);
}

QCoro::Task<EngineReply> MpvEngine::seek(double seconds)
{
    if (m_disposed)
        return readyReply(disposedReply());
    // QByteArray::number always formats in the C locale.
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = { mpvname::kCmdSeek, target.constData(), mpvname::kFlagAbsolute, nullptr };
    quint64 id = 0;
    auto reply = newReply(&id);
    const int rc = m_api->command_async(m_handle->get(), id, args);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    m_pending.insert(id, Pending { ReplyKind::Command, reply, QString::fromUtf8(mpvname::kCmdSeek), {} });
    return awaitReply(reply);
}

QCoro::Task<EngineReply> MpvEngine::togglePause()
{
    if (m_disposed)
        return readyReply(disposedReply());
    // libmpv flips its own state, so the result does not depend on m_paused, which may lag behind.
    // The new state comes back through the observed pause property.
    const char* args[] = { mpvname::kCmdCycle, mpvname::kPause, nullptr };
    quint64 id = 0;
    auto reply = newReply(&id);
    const int rc = m_api->command_async(m_handle->get(), id, args);
    if (rc < 0)
        return readyReply(EngineReply { rc, errorString(rc), {}, false });
    m_pending.insert(id, Pending { ReplyKind::Command, reply, QString::fromUtf8(mpvname::kCmdCycle), {} });
    return awaitReply(reply);
}

// Sends any command given as a list of words, except that adding a text track during an open may
// be held until the media is loaded. The caller awaits the same reply in both cases.
QCoro::Task<EngineReply> MpvEngine::runCommand(QStringList args)
{
    if (m_disposed)
        return readyReply(disposedReply());
    // Must be caught here, since the code below reads the first argument.
    if (args.isEmpty())
        return readyReply(EngineReply { -4, errorString(-4), {}, false });
    quint64 id = 0;
    auto reply = newReply(&id);
    // libmpv refuses a text track while it is still turning to the media it
    // was asked to open (the open's acceptance comes before that): the track
    // waits for the media to be loaded.
    if (args.first() == QLatin1String(mpvname::kCmdSubAdd) && m_openActive && !m_currentLoaded
        && !m_currentEnded) {
        // The id taken above is left unused; releaseHeldCommands() draws a new one when it sends
        // the command. If the open ends, is replaced or is stopped first, refuseHeldCommands()
        // answers instead.
        m_heldForMedia.push_back(HeldCommand { std::move(args), reply });
        return awaitReply(reply);
    }
    issueCommand(id, args, reply);
    return awaitReply(reply);
}

// Shared by direct and held commands. It reports through the given reply rather than a return
// value, because the caller of a held command is already waiting on that object.
void MpvEngine::issueCommand(quint64 id, const QStringList& args, const std::shared_ptr<PendingReply>& reply)
{
    // Each argument is its own array entry: libmpv never parses them.
    QList<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString& a : args)
        bytes.append(a.toUtf8());
    std::vector<const char*> argv;
    // Room for the arguments and the closing null pointer that libmpv needs to find the end. The
    // pointers borrow from bytes, which must outlive the call.
    argv.reserve(std::size_t(bytes.size()) + 1);
    for (const QByteArray& b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const int rc = m_api->command_async(m_handle->get(), id, argv.data());
    if (rc < 0) {
        reply->resolve(EngineReply { rc, errorString(rc), {}, false });
        return;
    }
    m_pending.insert(id, Pending { ReplyKind::Command, reply, args.first(), {} });
}

void MpvEngine::releaseHeldCommands()
{
    // The member is emptied before the loop, so a caller that resumes and adds another command
    // cannot change the list being walked. Commands go out in the order they were held.
    for (HeldCommand& held : std::exchange(m_heldForMedia, {})) {
        quint64 id = 0;
        // Only the id is wanted; the reply stays the one the caller already holds.
        newReply(&id);
        issueCommand(id, held.args, held.reply);
    }
}

// Answers every held command with the given reply and forgets it, without sending it to libmpv.
void MpvEngine::refuseHeldCommands(const EngineReply& why)
{
    for (const HeldCommand& held : std::exchange(m_heldForMedia, {}))
        held.reply->resolve(why);
}

void MpvEngine::selectVideoTrack(const QString& id)
{
    writePropertyNoReply(QString::fromUtf8(mpvname::kVid), id);
}

void MpvEngine::attachVideoOutput()
{
    // Only records the wish. From now on renderHandle() gives out the handle, from which the
    // render context can be created.
    m_attachRequested = true;
}

// Shares ownership, so the instance outlives the engine for as long as the video output keeps its
// copy. Empty before attachVideoOutput() and after dispose().
std::shared_ptr<MpvHandle> MpvEngine::renderHandle() const
{
    if (m_disposed || !m_attachRequested)
        return {};
    return m_handle;
}

void MpvEngine::onRenderContextCreated()
{
    // The switch happens once per engine; a render context created again does not repeat it.
    if (m_disposed || m_videoOutputReady)
        return;
    // libmpv takes requests in the order they were sent, so every request
    // after this write (the open first of all) already finds the output
    // switched: the output is ready once the write is sent. Its answer only
    // matters for the log.
    auto task = writeProperty(QString::fromUtf8(mpvname::kVo), QStringLiteral("libmpv"));
    QCoro::connect(std::move(task), this, [](const EngineReply& reply) {
        if (!reply.ok())
            debugLog(QStringLiteral("[PLAYER] Video output refused: ") + reply.errorText);
    });
    m_videoOutputReady = true;
    emit videoOutputReady();
}

// Ends the engine's work and may be called repeatedly; the destructor relies on that. Later
// requests get the disposed reply, and a drain already queued finds the flag set and reads
// nothing.
void MpvEngine::dispose()
{
    if (m_disposed)
        return;
    // Set first, because callers resumed further down may call back into the engine and must be
    // turned away.
    m_disposed = true;
    m_positionTimer.stop();
    // The handle may outlive this object, so libmpv must stop calling onWakeup() with its address.
    if (m_handle)
        m_api->set_wakeup_callback(m_handle->get(), nullptr, nullptr);
    refuseHeldCommands(disposedReply());
    // Taken out of the member before resolving, so that a resumed caller cannot alter the map
    // during the loop.
    const auto pending = std::exchange(m_pending, {});
    for (const Pending& p : pending)
        p.reply->resolve(disposedReply());
    // The video output drops its reference on its next synchronisation; the
    // instance ends with the last reference.
    emit disposed();
    m_handle.reset();
}

// Chooses the log lines worth showing in an open error: those of the network, demuxer and player
// modules, without empty lines and without messages about hardware decoding or audio devices,
// which do not explain why media failed to open.
bool MpvEngine::isRelevantLogLine(const QString& prefix, const QString& text)
{
    static const QStringList prefixes = { QStringLiteral("stream"), QStringLiteral("ffmpeg"),
        QStringLiteral("ffmpeg/demuxer"), QStringLiteral("lavf"), QStringLiteral("cplayer") };
    if (!prefixes.contains(prefix))
        return false;
    static const QStringList hardware = { QStringLiteral("AVHWDeviceContext"), QStringLiteral("v4l2m2m"),
        QStringLiteral("vaapi"), QStringLiteral("vdpau"), QStringLiteral("cuda"), QStringLiteral("d3d11"),
        QStringLiteral("dxva") };
    for (const QString& word : hardware) {
        if (text.contains(word, Qt::CaseInsensitive))
            return false;
    }
    if (text.contains(QLatin1String("audio device"), Qt::CaseInsensitive))
        return false;
    return !text.trimmed().isEmpty();
}

// Builds "code | engine error | cause line | last line", leaving out what is missing. With the
// lines "HTTP error 404 Not Found" and "Failed to open" and the engine error "loading failed", the
// result is "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | HTTP error 404 Not Found | Failed to
// open".
QString MpvEngine::composeOpenError(const QString& engineError, const QStringList& logLines, bool timedOut)
{
    static const QStringList connectionFailed = { QStringLiteral("Connection refused"),
        QStringLiteral("Failed to resolve hostname"), QStringLiteral("Network is unreachable") };
    // The code, and the line that gave it, which is kept in the text.
    QString code;
    QString causeLine;
    for (const QString& line : logLines) {
        if (line.contains(QLatin1String("HTTP error"), Qt::CaseInsensitive)) {
            // No early exit, so the latest matching line is the one kept.
            causeLine = line;
            code = QStringLiteral("ERROR_CODE_IO_BAD_HTTP_STATUS");
        }
    }
    // An HTTP status proves the server answered, so it takes precedence over connection failures.
    if (code.isEmpty()) {
        for (const QString& line : logLines) {
            for (const QString& needle : connectionFailed) {
                if (line.contains(needle, Qt::CaseInsensitive)) {
                    causeLine = line;
                    code = QStringLiteral("ERROR_CODE_IO_NETWORK_CONNECTION_FAILED");
                }
            }
        }
    }
    // The elapsed time is the weakest sign and counts only when no line names a cause; there is
    // then no cause line to add.
    if (code.isEmpty() && timedOut)
        code = QStringLiteral("ERROR_CODE_IO_NETWORK_CONNECTION_TIMEOUT");

    QStringList parts;
    if (!code.isEmpty())
        parts.append(code);
    parts.append(engineError.isEmpty() ? QStringLiteral("playback failed") : engineError);
    const QString last = logLines.isEmpty() ? QString() : logLines.last().trimmed();
    // When the cause is also the last line it is added once, by the step below.
    if (!causeLine.isEmpty() && causeLine.trimmed() != last)
        parts.append(causeLine.trimmed());
    if (!last.isEmpty())
        parts.append(last);
    return parts.join(QStringLiteral(" | "));
}

} // namespace vexo
