#pragma once
// The add-to-favourites dialog's state: the item, its section, the
// section's folders (read once, when the dialog opens), the create-folder
// form, and the add itself. A second add cannot start while one runs
// (busy); a failed store write leaves the dialog open and usable (close,
// Cancel and Back still work) and says so, and it never reports success.
#include "core/focus/focus_node.h"
#include "core/models/content_item.h"
#include "core/models/favorites.h"
#include "core/storage/storage_service.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vexo {

// The favourite the dialog files: the item's fields and its full extra data.
FavoriteItem favoriteFromItem(
    const ContentItem& item, const QString& folderId, const QString& section, qint64 nowMs);

struct AddToFavoritesDialogOptions {
    StorageService* storage = nullptr; // null: StorageService::instance()
    std::function<qint64()> clockMs; // null: the store's clock
};

class AddToFavoritesDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the favourite toggle")
    Q_PROPERTY(QString itemName READ itemName CONSTANT)
    Q_PROPERTY(QString sectionType READ sectionType CONSTANT)
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)
    // [{id, name, subtitle}]
    Q_PROPERTY(QVariantList folders READ folders CONSTANT)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* firstNode READ firstNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* nameNode READ nameNode CONSTANT)

public:
    using Options = AddToFavoritesDialogOptions;

    AddToFavoritesDialogState(ContentItem item, Options options = {}, QObject* parent = nullptr);

    QString itemName() const { return m_item.name; }
    QString sectionType() const { return m_section; }
    QString sectionTitle() const { return favoriteSectionTitle(m_section); }
    QVariantList folders() const { return m_folders; }
    bool creating() const { return m_creating; }
    bool busy() const { return m_busy; }
    QString failure() const { return m_failure; }
    FocusNode* firstNode() const { return m_firstNode; }
    FocusNode* nameNode() const { return m_nameNode; }
    const ContentItem& item() const { return m_item; }

    Q_INVOKABLE void setCreating(bool value);
    // Nothing while busy.
    Q_INVOKABLE void addToFolder(const QString& folderId);
    // The trimmed name; nothing when it is empty or while busy.
    Q_INVOKABLE void createFolderAndAdd(const QString& name);
    // Close button, Cancel, Back (in the folder part), dismissal.
    Q_INVOKABLE void cancel();
    // The view focuses the node after the next frame.
    Q_INVOKABLE void focusFirst();

signals:
    void changed();
    // The dialog closes; filed is true only after a successful add.
    void finished(bool filed);
    // The floating message after a successful add.
    void message(const QString& text);

private:
    StorageService& storage() const;
    qint64 nowMs() const;
    void fail(const char* what, const std::exception& e);

    ContentItem m_item;
    QString m_section;
    Options m_options;
    QVariantList m_folders;
    bool m_creating = false;
    bool m_busy = false;
    bool m_done = false;
    QString m_failure;
    FocusNode* m_firstNode;
    FocusNode* m_nameNode;
};

} // namespace vexo
