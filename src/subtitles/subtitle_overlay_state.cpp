/*
 * Derives what the video overlay draws from the attached page and the size of the picture area.
 * Nothing derived is stored: the getters compute on each read, and the single changed signal tells
 * bindings to read them all again. Without a page the getters fall back to fixed defaults.
 */
#include "subtitles/subtitle_overlay_state.h"

#include "core/i18n/translations.h"
#include "core/storage/subtitle_palette.h"
#include "subtitles/subtitle_sheet_logic.h"

namespace vexo::subs {

SubtitleOverlayState::SubtitleOverlayState(QObject* parent)
    : QObject(parent)
{
}

void SubtitleOverlayState::setScreenState(PlayerScreenState* page)
{
    if (m_page == page)
        return;
    // Without this, a replaced page would go on triggering changed for an overlay that no longer
    // shows it.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (page) {
        connect(page, &PlayerScreenState::subtitleTextsChanged, this, &SubtitleOverlayState::changed);
        connect(page, &PlayerScreenState::subtitleStyleChanged, this, &SubtitleOverlayState::changed);
        // The adjust mode and the language come with the page's rebuilds.
        connect(page, &PlayerScreenState::stateChanged, this, &SubtitleOverlayState::changed);
    }
    emit changed();
}

void SubtitleOverlayState::setAreaWidth(double w)
{
    if (w == m_width)
        return;
    m_width = w;
    emit changed();
}

void SubtitleOverlayState::setAreaHeight(double h)
{
    if (h == m_height)
        return;
    m_height = h;
    emit changed();
}

QString SubtitleOverlayState::text() const
{
    if (!m_page)
        return {};
    const QString joined = joinSubtitleTexts(m_page->subtitleTexts());
    // The sample gives the user something to position while no line is being spoken; a real
    // subtitle takes precedence.
    if (joined.isEmpty() && m_page->positionAdjustMode())
        return vexo::tr(u"sub.sample");
    return joined;
}

double SubtitleOverlayState::textScale() const
{
    return subtitleTextScale(m_width, m_height);
}

double SubtitleOverlayState::pixelSize() const
{
    // The page's size is scaled to the picture area; 36 stands in while no page is attached.
    return (m_page ? m_page->subtitleTextSize() : 36.0) * textScale();
}

double SubtitleOverlayState::boxBottom() const
{
    return subtitleBoxBottom(m_page ? m_page->subtitleLift() : 0, m_height);
}

QColor SubtitleOverlayState::textColour() const
{
    return QColor::fromRgba(subtitleColourAt(m_page ? m_page->subtitleColourIndex() : 0));
}

QColor SubtitleOverlayState::boxColour() const
{
    return m_page && m_page->subtitleDarkBox() ? QColor(Qt::black) : QColor(Qt::transparent);
}

bool SubtitleOverlayState::outline() const
{
    // The opposite of the dark box: text gets either a black box or an outline, and the outline
    // when there is no page.
    return !(m_page && m_page->subtitleDarkBox());
}

} // namespace vexo::subs
