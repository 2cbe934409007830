#pragma once
// The favourites page's state: three levels (the three sections, the
// folders of one section, the favourites of one folder), the folder and
// favourite changes, the focus decisions after each level change, and the
// opening of a favourite. The QML view only lays out and binds; it shows the
// dialogs and sheet and hands their answers back here.
//
// The page keeps no copy of the favourites: every reload reads the store.
#include "core/focus/focus_node.h"
#include "core/models/content_item.h"
#include "core/models/favorites.h"
#include "core/storage/storage_service.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vexo {

// Where a favourite opens, and with what.
struct FavoriteOpenTarget {
    enum class Kind { Player, SeriesPage };
    Kind kind = Kind::Player;
    ContentItem item; // the player's one item, or the series page's item
    ItemVector siblings; // the series page's siblings (at least the item)
};

// The content item a favourite stands for ("General" for a missing
// category; kind "series" for "episode", and for every item when asSeries).
ContentItem favoriteContentItem(const FavoriteItem& favourite, bool asSeries = false);
// The table of opening: "series"/"episode" without a stream URL open the
// series page with the folder's series and episode favourites as siblings;
// everything else plays [item].
FavoriteOpenTarget favoriteOpenTarget(
    const FavoriteItem& favourite, const std::vector<FavoriteItem>& folderItems);

struct FavoritesPageOptions {
    StorageService* storage = nullptr; // null: StorageService::instance()
    std::function<qint64()> clockMs; // null: the store's clock
    // Opens a target; null: the player opener for the player, and the
    // seriesPageRequested signal for the series page.
    std::function<void(const FavoriteOpenTarget&)> open;
    std::chrono::milliseconds messageDuration { 2000 };
};

class FavoritesPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY levelChanged)
    Q_PROPERTY(QString openSection READ openSection NOTIFY levelChanged)
    Q_PROPERTY(QString openFolderId READ openFolderId NOTIFY levelChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY levelChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY contentChanged)
    // [{key, title, icon, color, folders, items, subtitle}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY contentChanged)
    // [{id, name, count, subtitle}] of the open section
    Q_PROPERTY(QVariantList folders READ folders NOTIFY contentChanged)
    // [{id, itemId, title, category, logoUrl, sectionType}] of the open folder
    Q_PROPERTY(QVariantList items READ items NOTIFY contentChanged)
    Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY contentChanged)
    // The index of lastFolderId among the folders while focus goes back to
    // it (-1 otherwise); the list builds (index + 2) x 160 px beyond its view.
    Q_PROPERTY(int returnFolderIndex READ returnFolderIndex NOTIFY levelChanged)
    Q_PROPERTY(QString lastSection READ lastSection NOTIFY levelChanged)
    Q_PROPERTY(QString lastFolderId READ lastFolderId NOTIFY levelChanged)
    // The floating message (2 s), empty when none shows.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The failure of the last change, shown in its dialog; empty otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(vexo::FocusNode* sectionNode READ sectionNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* folderNode READ folderNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* itemNode READ itemNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* returnNode READ returnNode CONSTANT)

public:
    using Options = FavoritesPageOptions;

    explicit FavoritesPageState(QObject* parent = nullptr);
    explicit FavoritesPageState(Options options, QObject* parent = nullptr);
    ~FavoritesPageState() override;

    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/FavoritesPage.qml")); }

    // What every page made from now on does with its seriesPageRequested
    // (the application opens the series page; none: only the signal).
    using SeriesPageOpener = std::function<void(const ContentItem& item, const ItemVector& siblings)>;
    static void setSeriesPageOpener(SeriesPageOpener opener);

    int depth() const;
    QString openSection() const { return m_openSection.value_or(QString()); }
    QString openFolderId() const { return m_openFolderId.value_or(QString()); }
    QString lastSection() const { return m_lastSection.value_or(QString()); }
    QString lastFolderId() const { return m_lastFolderId.value_or(QString()); }
    QString sectionTitle() const { return favoriteSectionTitle(openSection()); }
    QString folderName() const;
    QVariantList sections() const { return m_sections; }
    QVariantList folders() const { return m_folders; }
    QVariantList items() const { return m_items; }
    QString itemCountText() const;
    int returnFolderIndex() const;
    QString message() const { return m_message; }
    QString failure() const { return m_failure; }
    bool restoreFocus() const { return m_restoreFocus; }
    FocusNode* sectionNode() const { return m_sectionNode; }
    FocusNode* folderNode() const { return m_folderNode; }
    FocusNode* itemNode() const { return m_itemNode; }
    FocusNode* returnNode() const { return m_returnNode; }
    // The favourites of the open folder, as stored.
    const std::vector<FavoriteItem>& favourites() const { return m_favourites; }

    // Levels.
    Q_INVOKABLE void openSectionLevel(const QString& section);
    Q_INVOKABLE void openFolderLevel(const QString& folderId);
    Q_INVOKABLE void goBack();
    // A back request of the host: true when the page stepped up a level,
    // false at the sections level (the host's own back handling goes on).
    Q_INVOKABLE bool handleBack();
    Q_INVOKABLE void reload();
    // Gives focus to the right control of the level shown (after a frame).
    Q_INVOKABLE void focusCurrentLevel();
    Q_INVOKABLE void shown();

    // Changes; each answers true when it was made (the dialog then closes).
    Q_INVOKABLE bool createFolder(const QString& name);
    Q_INVOKABLE bool renameFolder(const QString& folderId, const QString& name);
    Q_INVOKABLE bool deleteFolder(const QString& folderId);
    Q_INVOKABLE bool removeItem(int index);
    Q_INVOKABLE void openItem(int index);
    Q_INVOKABLE void clearFailure();

signals:
    // On every level change, also when the depth stays the same.
    void depthReported(int depth);
    void levelChanged();
    void contentChanged();
    void messageChanged();
    void failureChanged();
    // The view focuses the control carrying this node's label after the frame.
    void focusRequested(vexo::FocusNode* node);
    void seriesPageRequested(const vexo::ContentItem& item, const vexo::ItemVector& siblings);

private:
    StorageService& storage() const;
    qint64 nowMs() const;
    void setLevel(const std::function<void()>& mutation);
    void showMessage(const QString& text);
    bool run(const std::function<void()>& change);
    QString folderNameOf(const QString& id) const;

    Options m_options;
    std::optional<QString> m_openSection;
    std::optional<QString> m_openFolderId;
    std::optional<QString> m_lastSection;
    std::optional<QString> m_lastFolderId;
    bool m_restoreFocus = false;
    QVariantList m_sections;
    QVariantList m_folders;
    QVariantList m_items;
    std::vector<FavoriteFolder> m_sectionFolders;
    std::vector<FavoriteItem> m_favourites;
    QString m_folderName;
    QString m_message;
    QString m_failure;
    QTimer m_messageTimer;
    FocusNode* m_sectionNode;
    FocusNode* m_folderNode;
    FocusNode* m_itemNode;
    FocusNode* m_returnNode;
};

} // namespace vexo
