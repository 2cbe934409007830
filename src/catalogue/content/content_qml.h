#pragma once
// QML access to the catalogue: the current content state (ContentState), the
// shown items as a list model, the events screens send, and the
// process-wide values (ContentStatus). Thin: every decision stays in
// ContentController.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

// A read-only model over one shared item list.
class ContentItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read ContentState.visibleItems")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        StreamUrlRole,
        LogoUrlRole,
        CategoryRole,
        CategoryIdRole,
        TypeRole
    };
    explicit ContentItemsModel(QObject* parent = nullptr);

    void setItems(ItemList items);
    int count() const { return m_items ? int(m_items->size()) : 0; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    ItemList m_items;
};

class ContentStateAdapter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContentState)
    QML_SINGLETON
    // "initial", "loading", "loaded" or "error".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    // ContentError's message (a translation key, maybe with ":" and its
    // argument, or a plain text); empty in the other states.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(int categoryCount READ categoryCount NOTIFY changed)
    Q_PROPERTY(QString playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY changed)
    Q_PROPERTY(vexo::ContentItemsModel* visibleItems READ visibleItems CONSTANT)
public:
    explicit ContentStateAdapter(ContentController* controller, QObject* parent = nullptr);
    // The adapter of ContentController::instance(), made on first use and
    // kept for the run: the one QML sees as ContentState.
    static ContentStateAdapter* instance();
    static ContentStateAdapter* create(QQmlEngine*, QJSEngine*);

    ContentController* controller() const { return m_controller; }

    QString kind() const;
    QString errorMessage() const;
    QString query() const;
    int itemCount() const;
    int categoryCount() const;
    QString playlistId() const;
    QString playlistName() const;
    ContentItemsModel* visibleItems() { return &m_visible; }

    Q_INVOKABLE void loadStoredPlaylist(bool savedOnly = false);
    Q_INVOKABLE void reloadCurrentPlaylist();
    Q_INVOKABLE void skipStartupRefresh();
    Q_INVOKABLE void search(const QString& query);

signals:
    void changed();

private:
    void sync();
    QPointer<ContentController> m_controller;
    ContentItemsModel m_visible;
};

} // namespace vexo
