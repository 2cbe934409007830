/*
 * Runs one add-to-favourites dialog from opening to its single finished signal. The constructor
 * reads the folders of the item's section; the user then picks one through addToFolder, or names a
 * new one through createFolderAndAdd, which stores the folder and passes its id to addToFolder.
 * m_busy blocks a second write and m_done marks the end, after which further adds, cancels and
 * focus requests do nothing. Store errors are caught here and become the failure text, so they do
 * not reach QML.
 */
#include "library/add_favorite_dialog_state.h"

#include "core/base/log.h"

#include <QTimer>

namespace vexo {

// The id joins the item id and the time, so item "42" filed at 1000 becomes "42_1000", and filing
// it again at another millisecond gives a different id. An empty stream link leaves the optional
// field unset.
FavoriteItem favoriteFromItem(
    const ContentItem& item, const QString& folderId, const QString& section, qint64 nowMs)
{
    FavoriteItem f;
    f.id = item.id + QLatin1Char('_') + QString::number(nowMs);
    f.itemId = item.id;
    f.itemType = item.type;
    f.title = item.name;
    if (!item.streamUrl.isEmpty())
        f.streamUrl = item.streamUrl;
    f.logoUrl = item.logoUrl;
    f.category = item.category;
    f.folderId = folderId;
    f.sectionType = section;
    f.createdAt = nowMs;
    f.extraData = item.extraData;
    return f;
}

// m_section is read from m_item, not from the parameter, which has been moved from by then. This
// relies on m_item being declared before m_section.
AddToFavoritesDialogState::AddToFavoritesDialogState(ContentItem item, Options options, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_section(favoriteKindOf(m_item.type))
    , m_options(std::move(options))
    , m_firstNode(new FocusNode(QStringLiteral("favDialogFirst"), this))
    , m_nameNode(new FocusNode(QStringLiteral("favDialogName"), this))
{
    // An exception must not leave the constructor. The folders read before the error stay in the
    // list and the failure text is set, so a view created afterwards can show both.
    try {
        for (const FavoriteFolder& f : storage().foldersOfSection(m_section)) {
            const qsizetype count = qsizetype(storage().itemsOfFolder(f.id).size());
            m_folders.append(QVariantMap { { "id", f.id }, { "name", f.name },
                { "subtitle", QString::number(count) + QStringLiteral(" items") } });
        }
    } catch (const std::exception& e) {
        fail("the folders could not be read", e);
    }
}

StorageService& AddToFavoritesDialogState::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

qint64 AddToFavoritesDialogState::nowMs() const
{
    return m_options.clockMs ? m_options.clockMs() : storage().nowMs();
}

void AddToFavoritesDialogState::fail(const char* what, const std::exception& e)
{
    // The text never holds the item or its extra data.
    debugLog(QStringLiteral("[FAVORITES] ") + QLatin1String(what) + QStringLiteral(": ")
        + QString::fromUtf8(e.what()));
    m_failure = QStringLiteral("The favourites could not be saved. Close this dialog and try again.");
    emit changed();
}

void AddToFavoritesDialogState::setCreating(bool value)
{
    m_creating = value;
    emit changed();
    // Focus is asked for on the next event loop pass, so the view can first react to changed() and
    // swap the folder list for the form, or back. The timer is bound to this object and is dropped
    // if the dialog is deleted first.
    QTimer::singleShot(0, this, [this] { focusFirst(); });
}

void AddToFavoritesDialogState::focusFirst()
{
    if (m_done)
        return;
    (m_creating ? m_nameNode : m_firstNode)->requestFocus();
}

void AddToFavoritesDialogState::addToFolder(const QString& folderId)
{
    if (m_busy || m_done)
        return;
    m_busy = true;
    emit changed();
    try {
        // The clock is read at the moment of filing, so the favourite's id and createdAt share one
        // time.
        storage().addFavoriteItem(favoriteFromItem(m_item, folderId, m_section, nowMs()));
    } catch (const std::exception& e) {
        fail("the favourite could not be saved", e);
        return;
    }
    // Set before the signals go out, so a slot that calls cancel() in response cannot cause a
    // second finished.
    m_done = true;
    emit message(m_item.name + QStringLiteral(" added to favorites"));
    emit finished(true);
}

void AddToFavoritesDialogState::createFolderAndAdd(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || m_busy || m_done)
        return;
    m_busy = true;
    emit changed();
    FavoriteFolder folder;
    // One reading serves both the id and createdAt: section "movie" at 1000 gives
    // "folder_movie_1000".
    const qint64 now = nowMs();
    folder.id = QStringLiteral("folder_") + m_section + QLatin1Char('_') + QString::number(now);
    folder.sectionType = m_section;
    folder.name = trimmed;
    folder.createdAt = now;
    try {
        storage().addFavoriteFolder(folder);
    } catch (const std::exception& e) {
        fail("the folder could not be saved", e);
        return;
    }
    // addToFolder returns at once while busy, so the flag has to be released before the call. It
    // sets the flag again itself.
    m_busy = false;
    addToFolder(folder.id);
}

// Works while busy too, since only m_done is checked; this keeps the dialog closable after a
// failed write.
void AddToFavoritesDialogState::cancel()
{
    if (m_done)
        return;
    m_done = true;
    emit finished(false);
}

} // namespace vexo
