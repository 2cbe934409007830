#pragma once
// The engine seen by the player screen: asynchronous property access and
// commands with acknowledgements, and typed signals for what the engine
// reports. MpvEngine implements it over libmpv; tests use a fake.
//
// Requests are carried out in the order they are made, whether or not their
// answers are awaited: a write followed by an open is applied before the
// open, without waiting for the write's answer.

#include "player/engine_types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace vexo {

class PlayerEngine : public QObject {
    Q_OBJECT
public:
    explicit PlayerEngine(QObject* parent = nullptr);
    ~PlayerEngine() override = default;

    // ---- audio and subtitle tracks ------------------------------------------------
    // The engine reads "aid" and "sid" back as the track it resolved (or
    // "no"), never as "auto"; the port remembers a request for "auto" and
    // answers "auto" until another track is asked for. A subtitle track added
    // from outside the stream (external in the track list) is answered as
    // itself, since it was chosen by adding it.
    // Both write without waiting; the current id follows the engine's report.
    void selectAudioTrack(const QString& id);
    void selectSubtitleTrack(const QString& id);
    QString currentAudioTrackId() const;
    QString currentSubtitleTrackId() const;
    // The last track list the engine reported.
    const EngineTracks& tracks() const { return m_tracks; }
    // The engine's current subtitle texts (primary, secondary); empty texts
    // mean no line at this moment.
    QStringList subtitleTexts() const { return m_subtitleTexts; }

    // What the engine resolved "aid" and "sid" to, and its current subtitle
    // texts: called by implementations (and fakes) when they change.
    void reportSelectedTracks(const QString& audioId, const QString& subtitleId);
    void reportSubtitleTexts(const QStringList& texts);

    // Writes a property as text and waits for the engine's acknowledgement.
    virtual QCoro::Task<EngineReply> writeProperty(const QString& name, const QString& value) = 0;
    // Writes a property without waiting; the answer is dropped.
    virtual void writePropertyNoReply(const QString& name, const QString& value) = 0;
    // Reads a property as text.
    virtual QCoro::Task<EngineReply> readProperty(const QString& name) = 0;

    // Opens one media, replacing the current one, with per-file HTTP header
    // fields. The reply is the engine's acceptance of the command; failures
    // to play arrive later as errorOccurred.
    virtual QCoro::Task<EngineReply> loadFile(const QString& url, const HttpHeaderList& headers) = 0;
    virtual QCoro::Task<EngineReply> stop() = 0;
    virtual QCoro::Task<EngineReply> seek(double seconds) = 0;
    virtual QCoro::Task<EngineReply> togglePause() = 0;
    virtual void selectVideoTrack(const QString& id) = 0;
    // Runs one command given as its separate arguments (libmpv's argument
    // array), so no argument is ever read as further commands. The reply's
    // value is the command's result as text, when it has one. Engines
    // without commands refuse. A text track ("sub-add") asked for while a
    // media is opening is added once that media is loaded (requests made
    // after it may reach the engine first) and refused when the open ends
    // before.
    virtual QCoro::Task<EngineReply> runCommand(QStringList args)
    {
        Q_UNUSED(args);
        EngineReply r;
        r.error = -12;
        r.errorText = QString::fromLatin1("command not supported");
        co_return r;
    }

    // Attaches the picture path to the window. Ready once the output can
    // show pictures (an engine without a window never becomes ready).
    virtual void attachVideoOutput() = 0;
    virtual bool isVideoOutputReady() const = 0;

    // Ends the engine: pending replies are answered with an error, no signal
    // follows, the native instance is released.
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;

signals:
    void errorOccurred(const QString& text);
    void bufferingChanged(bool buffering);
    void playingChanged(bool playing);
    void positionChanged(qint64 positionUs);
    void durationChanged(qint64 durationUs);
    void videoParamsChanged(const vexo::VideoParams& params);
    void tracksChanged(const vexo::EngineTracks& tracks);
    // The current audio or subtitle track id changed (reported or requested).
    void selectedTracksChanged();
    void subtitleTextsChanged(const QStringList& texts);
    void logMessage(const QString& prefix, const QString& level, const QString& text);
    void videoOutputReady();
    void disposed();

private:
    EngineTracks m_tracks;
    QString m_audioRequest = QStringLiteral("auto");
    QString m_subtitleRequest = QStringLiteral("auto");
    QString m_audioReported;
    QString m_subtitleReported;
    QStringList m_subtitleTexts;
};

} // namespace vexo
