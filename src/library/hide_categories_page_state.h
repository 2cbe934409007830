#pragma once
// The hide-categories page of one section kind: the rows it lists (group
// headers and category rows, or the search matches), the section's hidden
// set, and the operations that change it. Every change is stored before the
// page shows it. The page reads the catalogue when it is made and whenever
// it rebuilds; the grouping is kept while the loaded list stays the same.
#include "catalogue/classify/category_classification.h"
#include "catalogue/content/content_states.h"
#include "core/focus/focus_node.h"
#include "library/hide_categories_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vexo {

class RootState;
class StorageService;

class HideCategoriesPageState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(QString section READ section CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // The section has items (else only "hide.noContent" shows).
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY changed)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY changed)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY changed)
    Q_PROPERTY(QString hiddenText READ hiddenText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int count READ rowCount NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* searchNode READ searchNode CONSTANT)
public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, TitleRole, SubtitleRole, HiddenRole, ExpandedRole };
    using ContentSource = std::function<ContentState()>;

    // content: the catalogue's state; empty: ContentController::instance().
    // storage and root: nullptr for the process instances.
    HideCategoriesPageState(QString section, QString sectionTitle,
        std::optional<InferredCountryCodes> inferred, ContentSource content = {},
        StorageService* storage = nullptr, RootState* root = nullptr, QObject* parent = nullptr);

    static QUrl pageUrl();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString section() const { return m_section; }
    QString title() const;
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool hasContent() const { return !m_model.empty(); }
    bool hasCategories() const { return !m_model.sortedCategories.isEmpty(); }
    int hiddenCount() const { return int(m_hidden.size()); }
    QString hiddenText() const;
    QString errorText() const { return m_errorText; }
    QStringList hidden() const { return m_hidden; }
    const HideCategoriesModel& model() const { return m_model; }
    FocusNode* searchNode() const { return m_searchNode; }

    // The group header: shows or hides the group's rows.
    Q_INVOKABLE void toggleExpanded(const QString& code);
    // The group button: hides the group's categories, or shows them all when
    // every one is hidden; no question.
    Q_INVOKABLE void toggleGroupHidden(const QString& code);
    Q_INVOKABLE void toggleCategory(const QString& name, bool hide);
    void setCategoriesHidden(const QStringList& names, bool hide);
    // The top bar: Hide All asks first (Cancel stores nothing); Show All
    // does not ask and removes only the current categories' names.
    Q_INVOKABLE void hideAll();
    Q_INVOKABLE void showAll();
    QCoro::Task<bool> confirmHideAll(QStringList names);
    // Re-reads the catalogue and lists the rows again.
    Q_INVOKABLE void rebuild();
    // The back button and the back key: the page goes.
    Q_INVOKABLE void close();
    // Waits until the page has gone.
    QCoro::Task<void> closed();
    bool isClosed() const { return m_closed; }

signals:
    void changed();
    void finished();

private:
    struct Row {
        QString kind; // "group" or "category"
        QString key; // group code or category name
        QString title;
        QString subtitle;
        bool hidden = false; // the category, or every category of the group
        bool expanded = false;
        bool sameKey(const Row& o) const { return kind == o.kind && key == o.key; }
    };
    void refreshModel();
    std::vector<Row> buildRows() const;
    void applyRows(std::vector<Row> rows);
    void rereadHidden();
    StorageService& storage() const;

    QString m_section;
    QString m_sectionTitle;
    std::optional<InferredCountryCodes> m_inferred;
    ContentSource m_content;
    StorageService* m_storage;
    QPointer<RootState> m_root;
    QStringList m_hidden;
    QString m_query;
    QSet<QString> m_expanded;
    HideCategoriesModel m_model;
    const void* m_modelKey = nullptr;
    bool m_haveModel = false;
    bool m_inferenceUsed = false;
    QString m_errorText;
    std::vector<Row> m_rows;
    FocusNode* m_searchNode;
    bool m_closed = false;
};

} // namespace vexo
