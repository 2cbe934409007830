#include "subtitles/player_subtitles.h"

#include "player/player_helpers.h"
#include "subtitles/audio_sheet_state.h"
#include "subtitles/subtitle_sheet_state.h"

namespace vexo::subs {

vexo::CachedSubtitle toPlayerEntry(const CachedSubtitle& entry)
{
    vexo::CachedSubtitle p;
    p.language = entry.lang;
    p.variantKey = entry.variantKey;
    p.title = entry.name;
    p.file = entry.file;
    return p;
}

void PlayerStateTarget::applyRestoredSubtitleList(
    const QList<CachedSubtitle>& entries, const QStringList& tried)
{
    if (!m_state)
        return;
    QList<vexo::CachedSubtitle> list;
    list.reserve(entries.size());
    for (const CachedSubtitle& e : entries)
        list.append(toPlayerEntry(e));
    m_state->applyRestoredSubtitleList(list, tried);
}

void PlayerSubtitles::pruneSubtitlesOnce()
{
    m_store.pruneSubtitlesOnce();
}

void PlayerSubtitles::resetSubtitleState()
{
    ++m_generation;
}

void PlayerSubtitles::restoreSavedSubtitle()
{
    restore();
}

QCoro::Task<> PlayerSubtitles::restore()
{
    if (!m_target || !m_target->isShown())
        co_return;
    const quint64 generation = m_generation;
    const QString itemKey = subtitleItemKey(m_target->currentItem());
    const QList<CachedSubtitle> entries = m_store.cachedSubtitles(itemKey);
    QStringList tried = m_store.triedVariantKeysFor(itemKey).values();
    tried.sort();
    if (!m_target || !m_target->isShown() || generation != m_generation)
        co_return;
    m_target->applyRestoredSubtitleList(entries, tried);
}

void PlayerSubtitles::openSubtitleSheet()
{
    PlayerScreenState* page = m_target ? m_target->page() : nullptr;
    if (!page || !page->isShown())
        return;
    deferSyncPrompt();
    SubtitleSheetFlow* flow = m_flow ? m_flow : &m_noFlow;
    auto* sheet = new SubtitleSheetState(page, this, flow, m_storage ? m_storage : &StorageService::instance());
    QPointer<SubtitleSheetState> guard(sheet);
    QObject::connect(sheet, &PlayerSheetState::closed, sheet, [this, guard, flow]() {
        if (m_subtitleSheet == guard)
            flow->subtitleSheetClosed();
        if (guard)
            guard->deleteLater();
    });
    if (m_subtitleSheet)
        m_subtitleSheet->deleteLater();
    m_subtitleSheet = sheet;
    flow->subtitleSheetOpened();
    sheet->show(SubtitleSheetState::view());
}

void PlayerSubtitles::openAudioSheet()
{
    PlayerScreenState* page = m_target ? m_target->page() : nullptr;
    if (!page || !page->isShown())
        return;
    deferSyncPrompt();
    auto* sheet = new AudioSheetState(page);
    QObject::connect(sheet, &PlayerSheetState::closed, sheet, &QObject::deleteLater);
    if (m_audioSheet)
        m_audioSheet->deleteLater();
    m_audioSheet = sheet;
    sheet->show(AudioSheetState::view());
}

QUrl PlayerSubtitles::subtitleLayerView() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Subtitles/qml/SubtitleOverlay.qml"));
}

SubtitleSheetState* PlayerSubtitles::subtitleSheet() const
{
    return qobject_cast<SubtitleSheetState*>(m_subtitleSheet.data());
}

bool PlayerSubtitles::subtitleSheetOpen() const
{
    const SubtitleSheetState* sheet = subtitleSheet();
    return sheet && sheet->isOpen();
}

} // namespace vexo::subs
