#pragma once
// The audio track sheet: "Automatic" and the stream's real audio tracks,
// captured when it opens; the mark follows the engine's current audio track.
#include "subtitles/player_sheet_state.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexo::subs {

class AudioSheetState : public PlayerSheetState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the player's audio button")
    // {label, selected, lang} per row; the first is "Automatic".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool noTracks READ noTracks NOTIFY changed)
public:
    explicit AudioSheetState(PlayerScreenState* page);
    static QUrl view() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Subtitles/qml/AudioSheet.qml")); }

    QVariantList rows() const;
    bool noTracks() const { return m_tracks.isEmpty(); }
    const QList<EngineTrack>& capturedTracks() const { return m_tracks; }
    // Row 0 selects "auto", row i the (i-1)th captured track.
    Q_INVOKABLE void choose(int row);

private:
    QList<EngineTrack> m_tracks;
};

} // namespace vexo::subs
