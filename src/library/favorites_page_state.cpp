/*
 * Drives a favourites page of three levels: sections, the folders of one section, and the items of
 * one folder. The level follows from m_openSection and m_openFolderId, and every move between
 * levels goes through setLevel, which changes them, rereads the store, signals the view and then
 * places the focus. Edits go through run, which turns a store exception into the failure text, and
 * are followed by reload, so the lists come from the store and are not patched by hand. Opening an
 * item is first worked out as a FavoriteOpenTarget and then handed to an injected opener, a series
 * page or the player.
 */
#include "library/favorites_page_state.h"

#include "core/base/log.h"
#include "home/player_opener.h"

#include <QDateTime>

namespace vexo {

namespace {

bool isSeriesType(const QString& t)
{
    return t == QLatin1String("series") || t == QLatin1String("episode");
}

struct SectionCard {
    const char* key;
    const char* title;
    const char* icon;
    const char* color;
};
// The array order is the order of the cards on the page. The key is also what the store is asked
// with, so it must match the section names that favourites are filed under.
constexpr SectionCard kSectionCards[] = {
    { "live", "Live TV Favorites", "live", "#EF4444" },
    { "movie", "Movies Favorites", "film", "#8B5CF6" },
    { "series", "Series Favorites", "tv", "#00D4FF" },
};

} // namespace

// Rebuilds a playable item from a stored favourite, filling a missing link with empty text and a
// missing category with "General". The type becomes "series" for an episode or when asSeries is
// set; a "movie" without asSeries stays "movie".
ContentItem favoriteContentItem(const FavoriteItem& f, bool asSeries)
{
    ContentItem item;
    item.id = f.itemId;
    item.name = f.title;
    item.streamUrl = f.streamUrl.value_or(QString());
    item.logoUrl = f.logoUrl;
    item.category = f.category.value_or(QStringLiteral("General"));
    item.type = asSeries || f.itemType == QLatin1String("episode") ? QStringLiteral("series") : f.itemType;
    item.extraData = f.extraData;
    return item;
}

// Chooses between playing the favourite and showing a series page. A movie or channel returns
// early without siblings. A series without a stream link goes to the series page with all series
// and episodes of the folder: from a folder of two series and one movie it gets two siblings.
FavoriteOpenTarget favoriteOpenTarget(
    const FavoriteItem& favourite, const std::vector<FavoriteItem>& folderItems)
{
    FavoriteOpenTarget target;
    target.item = favoriteContentItem(favourite);
    if (!isSeriesType(favourite.itemType))
        return target;
    for (const FavoriteItem& f : folderItems) {
        if (isSeriesType(f.itemType))
            target.siblings.push_back(favoriteContentItem(f, true));
    }
    // A series or episode with its own link can be played directly, so the siblings gathered above
    // are dropped and kind keeps its initial value.
    if (!target.item.streamUrl.isEmpty()) {
        target.siblings.clear();
        return target;
    }
    target.kind = FavoriteOpenTarget::Kind::SeriesPage;
    // The list is empty only if the folder holds no series entry, not even this favourite. The
    // series page then still gets the item itself.
    if (target.siblings.empty())
        target.siblings.push_back(target.item);
    return target;
}

namespace {
// The function-local static is built on first use, so an opener can be registered before any page
// exists. The reference lets the setter and the constructor work on the same object.
FavoritesPageState::SeriesPageOpener& seriesPageOpener()
{
    static FavoritesPageState::SeriesPageOpener opener;
    return opener;
}
} // namespace

// Pages take the opener in their constructor, so one set later reaches only pages created after
// it.
void FavoritesPageState::setSeriesPageOpener(SeriesPageOpener opener)
{
    seriesPageOpener() = std::move(opener);
}

FavoritesPageState::FavoritesPageState(QObject* parent)
    : FavoritesPageState(Options {}, parent)
{
}

FavoritesPageState::FavoritesPageState(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_sectionNode(new FocusNode(QStringLiteral("favSection"), this))
    , m_folderNode(new FocusNode(QStringLiteral("favFolder"), this))
    , m_itemNode(new FocusNode(QStringLiteral("favItem"), this))
    , m_returnNode(new FocusNode(QStringLiteral("favReturn"), this))
{
    // Works on a copy, so moving it into the connection leaves the registered opener in place for
    // the next page. An empty opener is not connected.
    if (SeriesPageOpener opener = seriesPageOpener())
        connect(this, &FavoritesPageState::seriesPageRequested, this, std::move(opener));
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_message.clear();
        emit messageChanged();
    });
    // Fills the section cards straight away; no section or folder is open yet, so the other two
    // lists come out empty.
    reload();
}

FavoritesPageState::~FavoritesPageState() = default;

StorageService& FavoritesPageState::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

qint64 FavoritesPageState::nowMs() const
{
    return m_options.clockMs ? m_options.clockMs() : storage().nowMs();
}

// The folder is tested first because the section stays open beneath it: 0 is the sections, 1 the
// folders, 2 the items.
int FavoritesPageState::depth() const
{
    if (m_openFolderId)
        return 2;
    return m_openSection ? 1 : 0;
}

QString FavoritesPageState::folderName() const
{
    return m_folderName;
}

QString FavoritesPageState::itemCountText() const
{
    return QString::number(m_favourites.size()) + QStringLiteral(" items");
}

// The position of the folder just left, or -1 when there is nothing to return to: no pending
// return, or the folder is no longer in the section. It searches by id because the list has been
// reread since.
int FavoritesPageState::returnFolderIndex() const
{
    if (!m_restoreFocus || !m_lastFolderId)
        return -1;
    for (size_t i = 0; i < m_sectionFolders.size(); ++i) {
        if (m_sectionFolders[i].id == *m_lastFolderId)
            return int(i);
    }
    return -1;
}

// An unknown id gives an empty name.
QString FavoritesPageState::folderNameOf(const QString& id) const
{
    for (const FavoriteFolder& f : storage().favoriteFolders()) {
        if (f.id == id)
            return f.name;
    }
    return {};
}

// Rereads the counts and lists for the levels that are open and empties those that are not. A
// store error is logged and ends the refresh at that point; contentChanged is emitted either way.
void FavoritesPageState::reload()
{
    try {
        QVariantList sections;
        for (const SectionCard& c : kSectionCards) {
            const QString key = QString::fromLatin1(c.key);
            const qsizetype folders = qsizetype(storage().foldersOfSection(key).size());
            const qsizetype items = qsizetype(storage().favoriteItemsOfSection(key).size());
            sections.append(QVariantMap { { "key", key }, { "title", QString::fromLatin1(c.title) },
                { "icon", QString::fromLatin1(c.icon) }, { "color", QString::fromLatin1(c.color) },
                { "folders", folders }, { "items", items },
                { "subtitle",
                    QString::number(folders) + QStringLiteral(" folders • ") + QString::number(items)
                        + QStringLiteral(" items") } });
        }
        m_sections = sections;

        m_sectionFolders
            = m_openSection ? storage().foldersOfSection(*m_openSection) : std::vector<FavoriteFolder> {};
        QVariantList folders;
        for (const FavoriteFolder& f : m_sectionFolders) {
            const qsizetype count = qsizetype(storage().itemsOfFolder(f.id).size());
            folders.append(QVariantMap { { "id", f.id }, { "name", f.name }, { "count", count },
                { "subtitle", QString::number(count) + QStringLiteral(" items") } });
        }
        m_folders = folders;

        // m_items is built from this vector in the same order, so an index coming from the view is
        // valid for m_favourites too. openItem and removeItem depend on that.
        m_favourites
            = m_openFolderId ? storage().itemsOfFolder(*m_openFolderId) : std::vector<FavoriteItem> {};
        m_folderName = m_openFolderId ? folderNameOf(*m_openFolderId) : QString();
        QVariantList items;
        for (const FavoriteItem& f : m_favourites) {
            items.append(QVariantMap { { "id", f.id }, { "itemId", f.itemId }, { "title", f.title },
                { "category", f.category.value_or(QString()) }, { "logoUrl", f.logoUrl.value_or(QString()) },
                { "sectionType", f.sectionType } });
        }
        m_items = items;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[FAVORITES] reload failed: ") + QString::fromUtf8(e.what()));
    }
    emit contentChanged();
}

// The order matters: the mutation comes before reload, which reads the open ids, and reload comes
// before levelChanged, so the view finds the new lists when it switches.
void FavoritesPageState::setLevel(const std::function<void()>& mutation)
{
    // Gives up the focus of the returned-to card before its level is replaced.
    if (m_returnNode->hasPrimaryFocus())
        m_returnNode->unfocus();
    mutation();
    reload();
    emit levelChanged();
    emit depthReported(depth());
    // Waits for the next event loop pass, so the view can create the new level's items before one
    // of them is focused.
    QTimer::singleShot(0, this, [this] { focusCurrentLevel(); });
}

void FavoritesPageState::openSectionLevel(const QString& section)
{
    setLevel([&] { m_openSection = section; });
}

void FavoritesPageState::openFolderLevel(const QString& folderId)
{
    setLevel([&] { m_openFolderId = folderId; });
}

// Leaves one level. From folder F in section "movie" it goes to the folders of "movie" and
// remembers F for the focus; from there it goes to the sections and forgets F, so a later section
// does not look for it.
void FavoritesPageState::goBack()
{
    setLevel([this] {
        if (m_openFolderId) {
            m_lastFolderId = m_openFolderId;
            m_openFolderId.reset();
            m_restoreFocus = true;
        } else if (m_openSection) {
            m_lastSection = m_openSection;
            m_lastFolderId.reset();
            m_openSection.reset();
        }
    });
}

// Returns false on the section level, which tells the caller that Back was not used here.
bool FavoritesPageState::handleBack()
{
    if (depth() == 0)
        return false;
    goBack();
    return true;
}

// Repeats the depth report without any level change and without rereading the store.
void FavoritesPageState::shown()
{
    emit depthReported(depth());
    QTimer::singleShot(0, this, [this] { focusCurrentLevel(); });
}

void FavoritesPageState::focusCurrentLevel()
{
    // The return applies once. Clearing the flag turns returnFolderIndex into -1, so levelChanged
    // is emitted again to let the view read it.
    if (m_restoreFocus) {
        m_restoreFocus = false;
        emit levelChanged();
    }
    // An attached return node takes precedence over the level's own node.
    if (m_returnNode->isAttached()) {
        emit focusRequested(m_returnNode);
        m_returnNode->requestFocus();
        return;
    }
    FocusNode* node = depth() == 2 ? m_itemNode : depth() == 1 ? m_folderNode : m_sectionNode;
    emit focusRequested(node);
    node->requestFocus();
}

void FavoritesPageState::showMessage(const QString& text)
{
    m_message = text;
    emit messageChanged();
    m_messageTimer.start(m_options.messageDuration);
}

// The result tells the caller whether to go on: after false the lists are left as they were. A
// success also removes the failure text of an earlier attempt.
bool FavoritesPageState::run(const std::function<void()>& change)
{
    try {
        change();
    } catch (const std::exception& e) {
        m_failure = QStringLiteral("The favourites could not be saved.");
        debugLog(QStringLiteral("[FAVORITES] change failed: ") + QString::fromUtf8(e.what()));
        emit failureChanged();
        return false;
    }
    clearFailure();
    return true;
}

void FavoritesPageState::clearFailure()
{
    // Avoids a needless signal after each successful change.
    if (m_failure.isEmpty())
        return;
    m_failure.clear();
    emit failureChanged();
}

// Needs an open section and a name that is not blank after trimming; otherwise nothing is stored
// and false is returned.
bool FavoritesPageState::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !m_openSection)
        return false;
    FavoriteFolder folder;
    const qint64 now = nowMs();
    // Section "live" at time 1000 gives "folder_live_1000".
    folder.id = QStringLiteral("folder_") + *m_openSection + QLatin1Char('_') + QString::number(now);
    folder.sectionType = *m_openSection;
    folder.name = trimmed;
    folder.createdAt = now;
    if (!run([&] { storage().addFavoriteFolder(folder); }))
        return false;
    reload();
    QTimer::singleShot(0, this, [this] {
        // Moves the focus only if neither folder node has it, so a card already focused on this
        // level keeps it.
        if (!m_folderNode->hasFocus() && !m_returnNode->hasFocus())
            focusCurrentLevel();
    });
    return true;
}

// The open level and the focus stay as they are; only the lists and the names are reread.
bool FavoritesPageState::renameFolder(const QString& folderId, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (!run([&] { storage().renameFavoriteFolder(folderId, trimmed); }))
        return false;
    reload();
    return true;
}

bool FavoritesPageState::deleteFolder(const QString& folderId)
{
    if (!run([&] { storage().deleteFavoriteFolder(folderId); }))
        return false;
    reload();
    // The focused card may have gone with the folder, so the level is given a focus again once the
    // view has caught up.
    QTimer::singleShot(0, this, [this] { focusCurrentLevel(); });
    return true;
}

bool FavoritesPageState::removeItem(int index)
{
    if (index < 0 || index >= int(m_favourites.size()))
        return false;
    // A copy, because reload replaces m_favourites and the title is still needed for the message
    // afterwards.
    const FavoriteItem f = m_favourites[size_t(index)];
    // Removal goes by item id and section, not by the id of this favourite entry.
    if (!run([&] { storage().removeFavorite(f.itemId, f.sectionType); }))
        return false;
    reload();
    showMessage(f.title + QStringLiteral(" removed from favorites"));
    QTimer::singleShot(0, this, [this] { focusCurrentLevel(); });
    return true;
}

// Tries three ways in turn: the opener given in the options takes every target, then the series
// page signal, then the player. An index out of range does nothing.
void FavoritesPageState::openItem(int index)
{
    if (index < 0 || index >= int(m_favourites.size()))
        return;
    const FavoriteOpenTarget target = favoriteOpenTarget(m_favourites[size_t(index)], m_favourites);
    if (m_options.open) {
        m_options.open(target);
        return;
    }
    if (target.kind == FavoriteOpenTarget::Kind::SeriesPage) {
        emit seriesPageRequested(target.item, target.siblings);
        return;
    }
    QString error;
    // The player gets a list of just this item, hence position 0; other favourites of the folder
    // are not queued.
    PlayerOpener::instance().open(std::make_shared<const ItemVector>(ItemVector { target.item }), 0, &error);
    if (!error.isEmpty())
        debugLog(QStringLiteral("[FAVORITES] the player did not open: ") + error);
}

} // namespace vexo
