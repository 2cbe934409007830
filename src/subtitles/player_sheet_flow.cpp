/*
 * Passes the sheet's calls on to the player's subtitle state and converts where the two sides
 * differ: an empty release name becomes no value, a rate point shrinks to its video position, and
 * online options shrink to language pairs. It keeps nothing of its own beyond the reference to
 * that state.
 */
#include "subtitles/player_sheet_flow.h"

namespace vexo::subs {

std::optional<QString> PlayerSheetFlow::loadedReleaseName() const
{
    const QString name = m_flow.loadedReleaseNameText();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<std::chrono::microseconds> PlayerSheetFlow::firstRatePoint() const
{
    const auto point = m_flow.firstRatePoint();
    if (!point)
        return std::nullopt;
    return point->second; // the video position of the point
}

std::optional<QList<OnlineLanguage>> PlayerSheetFlow::onlineLanguages() const
{
    const auto& languages = m_flow.onlineLanguages();
    // No list is handed on as no value, which the sheet can tell from a search that found nothing.
    if (!languages)
        return std::nullopt;
    QList<OnlineLanguage> out;
    for (const SubtitleOption& o : *languages)
        out.append({ o.lang, o.langName });
    return out;
}

void PlayerSheetFlow::pickSavedSubtitle(const CachedSubtitle& entry, bool announce)
{
    m_flow.pickSavedSubtitle(entry, announce);
}

void PlayerSheetFlow::deleteSavedSubtitle(const CachedSubtitle& entry)
{
    m_flow.deleteSavedSubtitle(entry);
}

void PlayerSheetFlow::resetSubtitleTiming()
{
    m_flow.resetSubtitleTiming();
}

void PlayerSheetFlow::setSubtitleSpeed(double speed)
{
    m_flow.setSubtitleSpeed(speed);
}

bool PlayerSheetFlow::setDarkBox(bool on)
{
    // The player's state has just a toggle, so it is called when the wanted value differs; asking
    // twice for the same value changes nothing.
    if (m_flow.darkBoxOn() != on)
        m_flow.toggleDarkBox();
    return true;
}

} // namespace vexo::subs
