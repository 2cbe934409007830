#pragma once
// The engine over libmpv. One MpvEngine owns one mpv_handle for one player
// visit. libmpv's wakeup callback only queues a drain of the event queue on
// the UI thread; the drain turns replies, property changes and events into
// the typed signals of PlayerEngine.
//
// Every libmpv call goes through the run-time table of platform/mpv_api.h.

#include "player/pending_reply.h"
#include "player/player_engine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

struct mpv_handle;
struct mpv_event;

namespace vexo {

struct MpvApi;

// The native instance, shared with the video output's renderer so that the
// render context is always freed before the instance is destroyed: whoever
// drops the last reference destroys it.
class MpvHandle {
public:
    MpvHandle(const MpvApi* api, mpv_handle* handle);
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    const MpvApi* api() const { return m_api; }
    mpv_handle* get() const { return m_handle; }

    // Native instances alive in the process.
    static int liveCount();

private:
    const MpvApi* m_api;
    mpv_handle* m_handle;
};

// The player's own creation options, in the order they are set before
// mpv_initialize (the video output starts as "null" until a video item binds).
QList<QPair<QByteArray, QByteArray>> mpvCreationOptions();

struct MpvEngineOptions {
    // Creation options added after the player's own (a test seam: "ao=null").
    QList<QPair<QByteArray, QByteArray>> extraOptions;
    // Position changes are passed on at most once per interval.
    std::chrono::milliseconds positionInterval { 100 };
    // libmpv may deliver the log lines that explain a failed open just after
    // the end-of-file event; the error waits this long for them.
    std::chrono::milliseconds errorLogGrace { 150 };
};

class MpvEngine : public PlayerEngine {
    Q_OBJECT
public:
    // Creates and initialises a libmpv instance. Null, with the reason in
    // *error, when libmpv is not loaded or refuses to start.
    static std::unique_ptr<MpvEngine> create(
        const MpvEngineOptions& options = {}, QString* error = nullptr, const MpvApi* api = nullptr);
    ~MpvEngine() override;

    QCoro::Task<EngineReply> writeProperty(const QString& name, const QString& value) override;
    void writePropertyNoReply(const QString& name, const QString& value) override;
    QCoro::Task<EngineReply> readProperty(const QString& name) override;
    QCoro::Task<EngineReply> loadFile(const QString& url, const HttpHeaderList& headers) override;
    QCoro::Task<EngineReply> stop() override;
    QCoro::Task<EngineReply> seek(double seconds) override;
    QCoro::Task<EngineReply> togglePause() override;
    void selectVideoTrack(const QString& id) override;
    QCoro::Task<EngineReply> runCommand(QStringList args) override;
    void attachVideoOutput() override;
    bool isVideoOutputReady() const override { return m_videoOutputReady; }
    void dispose() override;
    bool isDisposed() const override { return m_disposed; }

    // For the video output. Read on the render thread while the UI thread
    // waits (scene-graph synchronisation); null once disposed or before the
    // output was attached.
    std::shared_ptr<MpvHandle> renderHandle() const;
    // Called on the UI thread once the render context exists.
    void onRenderContextCreated();

    // Composes the error text of a failed open from the engine's error code
    // and the log lines seen during the open (exposed for tests).
    static QString composeOpenError(const QString& engineError, const QStringList& logLines, bool timedOut);
    // Whether a log line may explain a failed open.
    static bool isRelevantLogLine(const QString& prefix, const QString& text);

private:
    MpvEngine(const MpvApi* api, std::shared_ptr<MpvHandle> handle, const MpvEngineOptions& options);
    static void onWakeup(void* ctx);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handlePropertyChange(const mpv_event& event);
    void handleReply(const mpv_event& event);
    void updatePlaying();
    void emitPosition();
    std::shared_ptr<PendingReply> newReply(quint64* id);
    QString errorString(int error) const;
    void beginOpen();
    void raiseOpenError();
    void issueCommand(quint64 id, const QStringList& args, const std::shared_ptr<PendingReply>& reply);
    // The text tracks asked for while the current media was not loaded yet:
    // sent once it is, answered with an error when the open ends first.
    void releaseHeldCommands();
    void refuseHeldCommands(const EngineReply& why);

    enum class ReplyKind { Set, Get, Command };
    struct Pending {
        ReplyKind kind;
        std::shared_ptr<PendingReply> reply;
        QString name;
        QString value;
    };

    const MpvApi* m_api;
    std::shared_ptr<MpvHandle> m_handle;
    MpvEngineOptions m_options;
    std::atomic<bool> m_drainQueued { false };
    bool m_disposed = false;
    bool m_attachRequested = false;
    bool m_videoOutputReady = false;
    quint64 m_nextReplyId = 1000;
    QHash<quint64, Pending> m_pending;

    // Playing state.
    bool m_paused = false;
    bool m_restartSeen = false;
    bool m_playing = false;
    bool m_buffering = false;
    qint64 m_durationUs = -1;

    // Position coalescing.
    QTimer m_positionTimer;
    bool m_positionPending = false;
    qint64 m_pendingPositionUs = 0;

    // Error composition for the current open.
    bool m_openActive = false;
    quint64 m_openSerial = 0;
    int m_pendingErrorCode = 0;
    bool m_pendingTimedOut = false;
    QTimer m_errorTimer;
    bool m_errorRaised = false;
    bool m_fileLoaded = false;
    // The current open's media has started (its START_FILE came), is
    // loaded (FILE_LOADED after that), or has ended (its END_FILE: a text
    // track asked for then goes to the engine at once, which refuses it).
    bool m_currentStarted = false;
    bool m_currentLoaded = false;
    bool m_currentEnded = false;
    struct HeldCommand {
        QStringList args;
        std::shared_ptr<PendingReply> reply;
    };
    std::vector<HeldCommand> m_heldForMedia;
    qint64 m_maxEntrySeen = 0;
    qint64 m_minCurrentEntry = 0;
    QStringList m_openLog;
    QElapsedTimer m_openClock;
    double m_networkTimeoutSec = 0;

    // Observed track ids and subtitle texts.
    QString m_audioIdSeen;
    QString m_subtitleIdSeen;
    QString m_subTextSeen;
    QString m_secondarySubTextSeen;
};

} // namespace vexo
