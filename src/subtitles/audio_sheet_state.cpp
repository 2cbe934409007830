/*
 * Offers the audio tracks as rows and applies the chosen one to the player engine. The track list
 * is copied from the page once, at construction, while the selection is read from the engine at
 * each rows() call. Row 0 is the automatic choice and row n stands for m_tracks[n - 1], an order
 * that rows() and choose() must share.
 */
#include "subtitles/audio_sheet_state.h"

#include "core/i18n/translations.h"
#include "subtitles/subtitle_sheet_logic.h"

#include <QVariantMap>

namespace vexo::subs {

AudioSheetState::AudioSheetState(PlayerScreenState* page)
    : PlayerSheetState(page)
{
    if (page) {
        m_tracks = realTracks(page->engineTracks().audio);
        if (PlayerEngine* engine = page->engine())
            connect(engine, &PlayerEngine::selectedTracksChanged, this, &AudioSheetState::changed);
        connect(page, &PlayerScreenState::engineChanged, this, &AudioSheetState::changed);
    }
}

QVariantList AudioSheetState::rows() const
{
    // Without an engine the id is empty, so the automatic row is not marked as selected.
    const QString current = page() && page()->engine() ? page()->engine()->currentAudioTrackId() : QString();
    QVariantList out;
    out.append(QVariantMap { { "label", vexo::tr(u"sub.auto") },
        { "selected", current == QLatin1String("auto") }, { "flag", QString() } });
    for (const EngineTrack& t : m_tracks) {
        out.append(QVariantMap {
            { "label", audioTrackTitle(t) }, { "selected", current == t.id }, { "flag", QString() } });
    }
    return out;
}

void AudioSheetState::choose(int row)
{
    PlayerEngine* engine = page() ? page()->engine() : nullptr;
    // A row equal to the track count is valid because of the automatic row: two tracks allow rows
    // 0 to 2.
    if (!engine || row < 0 || row > m_tracks.size())
        return;
    engine->selectAudioTrack(row == 0 ? QStringLiteral("auto") : m_tracks[row - 1].id);
    if (page())
        page()->notifySubtitleStateChanged();
    emit changed();
}

} // namespace vexo::subs
