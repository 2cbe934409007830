/*
 * Works out the current audio and subtitle track by keeping the last request and the engine's last
 * report side by side. The select methods store a request and write it to the engine,
 * reportSelectedTracks stores the answer, and the id getters combine both on each call.
 */
#include "player/player_engine.h"

#include "player/mpv_names.h"

namespace vexo {

PlayerEngine::PlayerEngine(QObject* parent)
    : QObject(parent)
{
    // currentSubtitleTrackId reads the external flag from this list, so a new list can change its
    // answer.
    connect(this, &PlayerEngine::tracksChanged, this, [this](const EngineTracks& tracks) {
        m_tracks = tracks;
        emit selectedTracksChanged();
    });
}

void PlayerEngine::selectAudioTrack(const QString& id)
{
    m_audioRequest = id;
    writePropertyNoReply(QString::fromLatin1(mpvname::kAid), id);
    emit selectedTracksChanged();
}

void PlayerEngine::selectSubtitleTrack(const QString& id)
{
    m_subtitleRequest = id;
    writePropertyNoReply(QString::fromLatin1(mpvname::kSid), id);
    emit selectedTracksChanged();
}

QString PlayerEngine::currentAudioTrackId() const
{
    if (m_audioRequest == QLatin1String("auto") || m_audioReported.isEmpty())
        return m_audioRequest;
    return m_audioReported;
}

QString PlayerEngine::currentSubtitleTrackId() const
{
    if (m_subtitleReported.isEmpty())
        return m_subtitleRequest;
    // With "auto" requested and "3" reported, the answer is "3" only if the list marks that track
    // external, otherwise "auto".
    if (m_subtitleRequest == QLatin1String("auto")) {
        for (const EngineTrack& t : m_tracks.subtitle) {
            if (t.id == m_subtitleReported && t.external)
                return t.id;
        }
        return m_subtitleRequest;
    }
    return m_subtitleReported;
}

void PlayerEngine::reportSelectedTracks(const QString& audioId, const QString& subtitleId)
{
    if (audioId == m_audioReported && subtitleId == m_subtitleReported)
        return;
    m_audioReported = audioId;
    m_subtitleReported = subtitleId;
    emit selectedTracksChanged();
}

void PlayerEngine::reportSubtitleTexts(const QStringList& texts)
{
    if (texts == m_subtitleTexts)
        return;
    m_subtitleTexts = texts;
    emit subtitleTextsChanged(texts);
}

} // namespace vexo
