#include "subtitles/player_subtitles.h"

#include "player/player_helpers.h"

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

} // namespace vexo::subs
