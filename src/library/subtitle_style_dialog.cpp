/*
 * Edits a working copy of the subtitle style. The constructor loads the stored values, the setters
 * clamp them and emit changed() for the preview, and only save() writes them back. Dismissing the
 * dialog therefore leaves the store as it was. The storage is held by reference and must outlive
 * the dialog.
 */
#include "library/subtitle_style_dialog.h"

#include "core/focus/remote_navigation.h"
#include "core/i18n/translations.h"
#include "core/storage/storage_service.h"
#include "core/storage/subtitle_palette.h"

#include <cmath>

namespace vexo {

SubtitleStyleDialogState::SubtitleStyleDialogState(StorageService& storage, RootState* root)
    : DialogState(root)
    , m_storage(storage)
    , m_size(StorageService::clampSubtitleSize(storage.subtitleSize()))
    , m_colourIndex(StorageService::clampSubtitleColorIndex(storage.subtitleColorIndex()))
    , m_darkBox(storage.subtitleDarkBox())
    , m_lift(storage.subtitleLift())
{
    // One focus node per palette colour, in palette order, so a colour index is also a node index.
    // The nodes are children of the dialog and go with it.
    for (int i = 0; i < int(subtitlePalette.size()); ++i)
        m_colourNodes << new FocusNode(QStringLiteral("subColour%1").arg(i), this);
}

QUrl SubtitleStyleDialogState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/SubtitleStyleDialog.qml"));
}

double SubtitleStyleDialogState::sizeMin() const
{
    return StorageService::kSubtitleSizeMin;
}

double SubtitleStyleDialogState::sizeMax() const
{
    return StorageService::kSubtitleSizeMax;
}

int SubtitleStyleDialogState::liftMax() const
{
    return StorageService::kSubtitleLiftMax;
}

void SubtitleStyleDialogState::setSize(double size)
{
    // NaN or infinity would pass through the rounding below and could never land on a step.
    if (!std::isfinite(size))
        return;
    // Snaps to the nearest whole step above the minimum: 2.4 steps becomes 2, and 2.6 becomes 3.
    const double steps = std::round((StorageService::clampSubtitleSize(size) - sizeMin()) / sizeStep());
    // Clamped again, because rounding up can pass the maximum when the range is not a whole number
    // of steps.
    const double held = StorageService::clampSubtitleSize(sizeMin() + steps * sizeStep());
    if (held == m_size)
        return;
    m_size = held;
    emit changed();
}

void SubtitleStyleDialogState::setColourIndex(int index)
{
    const int held = StorageService::clampSubtitleColorIndex(index);
    if (held == m_colourIndex)
        return;
    m_colourIndex = held;
    emit changed();
}

void SubtitleStyleDialogState::setDarkBox(bool on)
{
    if (on == m_darkBox)
        return;
    m_darkBox = on;
    emit changed();
}

QString SubtitleStyleDialogState::sizeText() const
{
    // The cast drops any fraction, so the text shows whole numbers only.
    return trArgs(u"sub.size", { { QStringLiteral("n"), QString::number(int(m_size)) } });
}

QVariantList SubtitleStyleDialogState::palette() const
{
    QVariantList out;
    for (QRgb c : subtitlePalette)
        out << QVariant::fromValue(QColor::fromRgba(c));
    return out;
}

QColor SubtitleStyleDialogState::previewColour() const
{
    return QColor::fromRgba(subtitleColourAt(m_colourIndex));
}

QColor SubtitleStyleDialogState::previewBox() const
{
    // The first byte is alpha: FF is opaque black, AA (170 of 255) lets about a third of the
    // picture through. fromRgba keeps it, where fromRgb would force opaque.
    return QColor::fromRgba(m_darkBox ? 0xFF000000 : 0xAA000000);
}

FocusNode* SubtitleStyleDialogState::colourNode(int index) const
{
    return index >= 0 && index < m_colourNodes.size() ? m_colourNodes[index] : nullptr;
}

void SubtitleStyleDialogState::focusChosenColour()
{
    // Limits the index to the last node; with no nodes it becomes -1, for which colourNode()
    // returns nullptr.
    FocusNode* node = colourNode(std::min(m_colourIndex, int(m_colourNodes.size()) - 1));
    // A node without a visible item cannot show focus, so the call then does nothing.
    if (node && node->item() && node->item()->isVisible())
        RemoteNavigation::instance()->focusAndReveal(node);
}

void SubtitleStyleDialogState::raiseLift()
{
    // At the upper limit the clamp returns the old value, so a further press emits nothing.
    const int held = StorageService::clampSubtitleLift(m_lift + 1);
    if (held == m_lift)
        return;
    m_lift = held;
    emit changed();
}

void SubtitleStyleDialogState::lowerLift()
{
    const int held = StorageService::clampSubtitleLift(m_lift - 1);
    if (held == m_lift)
        return;
    m_lift = held;
    emit changed();
}

void SubtitleStyleDialogState::save()
{
    // Once the dialog has ended, a late Save must not write values the user may have cancelled.
    if (!isOpen())
        return;
    try {
        m_storage.setSubtitleSize(m_size);
        m_storage.setSubtitleColorIndex(m_colourIndex);
        m_storage.setSubtitleDarkBox(m_darkBox);
        m_storage.setSubtitleLift(m_lift);
    } catch (const StorageError& e) {
        // The dialog stays open and says so (the values before the failed
        // one may be stored already; a second Save stores them all).
        m_errorText = e.message();
        emit changed();
        return;
    }
    // Reached only after all four values are stored, so a yes from exec() means the style was
    // saved.
    finish(true);
}

} // namespace vexo
