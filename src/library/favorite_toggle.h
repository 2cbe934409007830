#pragma once
// FavoriteToggle: the favourite button of the player and the tiles. A
// favourite of its section is removed after the question "Remove from
// Favorites?"; anything else opens the add-to-favourites dialog. The toggle
// only publishes the question and the dialog; FavoriteDialogHost (QML, one
// per window, above every page) shows them and hands the answers back.
//
// QML sees the process instance as the singleton `FavoriteToggle`.
#include "core/models/content_item.h"
#include "core/storage/storage_service.h"
#include "library/add_favorite_dialog_state.h"
#include "player/desktop_player_host.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace vexo {

struct FavoriteToggleOptions {
    StorageService* storage = nullptr; // null: StorageService::instance()
    std::function<qint64()> clockMs;
    std::chrono::milliseconds messageDuration { 2000 };
};

class FavoriteToggle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The name of the item whose removal is being asked; empty otherwise.
    Q_PROPERTY(QString removalName READ removalName NOTIFY removalChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    using Options = FavoriteToggleOptions;

    // Not default constructible, so QML takes the process instance through create().
    explicit FavoriteToggle(Options options, QObject* parent = nullptr);
    static FavoriteToggle* instance();
    static FavoriteToggle* create(QQmlEngine*, QJSEngine*);
    // FavoriteDialogHost, which shows what the toggle asks for.
    static QUrl dialogHostUrl()
    {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/FavoriteDialogHost.qml"));
    }

    // Asks, or opens the dialog; done runs once the question or the dialog
    // has closed (the caller then reads isFavorite again).
    void toggleFavorite(const ContentItem& item, std::function<void()> done = {});
    // The dialog alone; done gets true when the item was filed.
    void showAddToFavoritesDialog(const ContentItem& item, std::function<void(bool)> done = {});

    QString removalName() const { return m_removal ? m_removal->name : QString(); }
    QString message() const { return m_message; }
    // The answer to the removal question.
    Q_INVOKABLE void answerRemoval(bool remove);

signals:
    void removalChanged();
    void messageChanged();
    // Show this dialog (the host owns nothing; the toggle deletes it later).
    void addDialogRequested(vexo::AddToFavoritesDialogState* dialog);

private:
    StorageService& storage() const;
    void showMessage(const QString& text);

    struct Removal {
        ContentItem item;
        QString name;
        QString section;
        std::function<void()> done;
    };
    Options m_options;
    std::optional<Removal> m_removal;
    QString m_message;
    QTimer m_messageTimer;
};

// The desktop player host whose favourite button is the toggle's.
class LibraryPlayerHost : public DesktopPlayerHost {
public:
    void toggleFavorite(const ContentItem& item, std::function<void()> done) override
    {
        FavoriteToggle::instance()->toggleFavorite(item, std::move(done));
    }
};

} // namespace vexo
