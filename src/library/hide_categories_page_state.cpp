/*
 * Lists a section's categories as a flat list model and stores which of them are hidden. A
 * catalogue snapshot becomes m_model, buildRows combines it with the hidden names, the query and
 * the expanded groups, and applyRows turns the difference from the old rows into model signals. A
 * change to the hidden names goes to the store first, is read back into m_hidden, and only then
 * are the rows rebuilt, so the list shows what was stored and not what was asked for.
 */
#include "library/hide_categories_page_state.h"

#include "catalogue/classify/country_detection.h"
#include "catalogue/content/content_controller.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "library/settings_dialogs.h"

#include <qcoro/qcorosignal.h>

namespace vexo {

namespace {
QString count(int n)
{
    return QString::number(n);
}
} // namespace

HideCategoriesPageState::HideCategoriesPageState(QString section, QString sectionTitle,
    std::optional<InferredCountryCodes> inferred, ContentSource content, StorageService* storage,
    RootState* root, QObject* parent)
    : QAbstractListModel(parent)
    , m_section(std::move(section))
    , m_sectionTitle(std::move(sectionTitle))
    , m_inferred(std::move(inferred))
    , m_content(std::move(content))
    , m_storage(storage)
    , m_root(root ? root : RootState::instance())
    , m_searchNode(new FocusNode(QStringLiteral("hideSearch"), this))
{
    if (!m_content)
        m_content = [] { return ContentController::instance().state(); };
    // buildRows reads both m_hidden and m_model, so these two calls must come first. The rows are
    // assigned directly because no view can be attached during construction.
    rereadHidden();
    refreshModel();
    m_rows = buildRows();
}

QUrl HideCategoriesPageState::pageUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/HideCategoriesPage.qml"));
}

StorageService& HideCategoriesPageState::storage() const
{
    return m_storage ? *m_storage : StorageService::instance();
}

int HideCategoriesPageState::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HideCategoriesPageState::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case KindRole:
        return row.kind;
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case HiddenRole:
        return row.hidden;
    case ExpandedRole:
        return row.expanded;
    default:
        return {};
    }
}

QHash<int, QByteArray> HideCategoriesPageState::roleNames() const
{
    return { { KindRole, "kind" }, { KeyRole, "key" }, { TitleRole, "title" }, { SubtitleRole, "subtitle" },
        { HiddenRole, "hidden" }, { ExpandedRole, "expanded" } };
}

QString HideCategoriesPageState::title() const
{
    return trArgs(u"hide.title", { { QStringLiteral("section"), m_sectionTitle } });
}

QString HideCategoriesPageState::hiddenText() const
{
    return trArgs(u"hide.hiddenN", { { QStringLiteral("n"), count(hiddenCount()) } });
}

void HideCategoriesPageState::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Only the filter changed, so the rows come from the model already held; the catalogue is not
    // read again here.
    applyRows(buildRows());
}

void HideCategoriesPageState::rereadHidden()
{
    // hiddenCount is the size of this list, so a stored name that the present catalogue lacks
    // still counts.
    m_hidden = storage().hiddenCategories(m_section);
}

void HideCategoriesPageState::refreshModel()
{
    const ContentState state = m_content();
    const auto* loaded = std::get_if<ContentLoaded>(&state);
    const void* key = loaded ? static_cast<const void*>(loaded->allItems.get()) : nullptr;
    // m_haveModel lets the first call through even when the key is null, as it is while nothing
    // has loaded.
    if (m_haveModel && key == m_modelKey)
        return;
    m_modelKey = key;
    m_haveModel = true;
    if (!loaded || !loaded->allItems) {
        m_model = {};
        return;
    }
    // Only the first model of the page uses the home screen's guesses.
    const InferredCountryCodes* inferred = !m_inferenceUsed && m_inferred ? &*m_inferred : nullptr;
    // Reached only with a loaded list, so a page made before the catalogue was ready still has its
    // guesses for the first real model.
    m_inferenceUsed = true;
    m_model = buildHideCategoriesModel(loaded->allItems, m_section, inferred);
}

std::vector<HideCategoriesPageState::Row> HideCategoriesPageState::buildRows() const
{
    std::vector<Row> rows;
    if (m_model.empty())
        return rows;
    const auto categoryRow = [this](const QString& name) {
        Row row;
        row.kind = QStringLiteral("category");
        row.key = name;
        row.title = name;
        row.subtitle = trArgs(u"hide.catItems", { { QStringLiteral("n"), count(m_model.itemsIn(name)) } });
        row.hidden = m_hidden.contains(name);
        return row;
    };
    // A search lists category rows alone, without group headers and whatever is expanded. Both
    // sides are lowercased, so "spo" finds "Sports".
    if (!m_query.isEmpty()) {
        const QString needle = m_query.toLower();
        for (const QString& name : m_model.sortedCategories) {
            if (name.toLower().contains(needle))
                rows.push_back(categoryRow(name));
        }
        return rows;
    }
    for (const QString& code : m_model.sortedGroups) {
        const QStringList names = m_model.categoriesByGroup.value(code);
        int hiddenInGroup = 0;
        for (const QString& name : names)
            hiddenInGroup += m_hidden.contains(name) ? 1 : 0;
        Row header;
        header.kind = QStringLiteral("group");
        header.key = code;
        header.title = regionDisplayName(code);
        header.subtitle = trArgs(u"hide.catCount", { { QStringLiteral("n"), count(int(names.size())) } });
        if (hiddenInGroup > 0)
            header.subtitle += QStringLiteral(" \u2022 ")
                + trArgs(u"hide.hiddenN", { { QStringLiteral("n"), count(hiddenInGroup) } });
        // Without the isEmpty test a group with no names would count as hidden, since 0 == 0. With
        // 5 names and 2 hidden the subtitle gains the hidden count but the flag stays false; with
        // 5 hidden it turns true.
        header.hidden = !names.isEmpty() && hiddenInGroup == int(names.size());
        header.expanded = m_expanded.contains(code);
        rows.push_back(header);
        if (header.expanded) {
            for (const QString& name : names)
                rows.push_back(categoryRow(name));
        }
    }
    return rows;
}

// Keeps the rows before and after a change in place, so the focused row's
// delegate stays when a group opens or a category changes.
void HideCategoriesPageState::applyRows(std::vector<Row> rows)
{
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());
    // Finds the rows that both lists share at the start and at the end; only the middle is removed
    // and inserted. Opening group A in [A, B, C] gives [A, a1, a2, B, C]: prefix is 1 and suffix
    // is 2, so nothing is removed and rows 1 to 2 are inserted.
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount
        && m_rows[std::size_t(prefix)].sameKey(rows[std::size_t(prefix)]))
        ++prefix;
    int suffix = 0;
    // The search from the end stops at the prefix, so no row is counted at both ends. With two
    // equal lists the prefix takes every row and the suffix stays 0.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
        && m_rows[std::size_t(oldCount - 1 - suffix)].sameKey(rows[std::size_t(newCount - 1 - suffix)]))
        ++suffix;
    if (oldCount - suffix > prefix) {
        // Qt expects the last row inclusive here, while erase takes an end that is exclusive,
        // hence the extra - 1.
        beginRemoveRows({}, prefix, oldCount - suffix - 1);
        m_rows.erase(m_rows.begin() + prefix, m_rows.begin() + (oldCount - suffix));
        endRemoveRows();
    }
    if (newCount - suffix > prefix) {
        beginInsertRows({}, prefix, newCount - suffix - 1);
        m_rows.insert(m_rows.begin() + prefix, rows.begin() + prefix, rows.begin() + (newCount - suffix));
        endInsertRows();
    }
    // sameKey compares only kind and key, so a kept row may still have a new subtitle, hidden flag
    // or expanded flag. By now both lists agree in length and keys, so swapping in the new rows
    // needs only dataChanged.
    m_rows = std::move(rows);
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    // Sent even when no row differs, because the query, the error text and the counts notify
    // through this signal too.
    emit changed();
}

void HideCategoriesPageState::rebuild()
{
    refreshModel();
    applyRows(buildRows());
}

void HideCategoriesPageState::toggleExpanded(const QString& code)
{
    // Expansion is remembered by group code, apart from the rows, so it outlasts a search and a
    // change of catalogue.
    if (m_expanded.contains(code))
        m_expanded.remove(code);
    else
        m_expanded.insert(code);
    rebuild();
}

void HideCategoriesPageState::toggleGroupHidden(const QString& code)
{
    const QStringList names = m_model.categoriesByGroup.value(code);
    int hiddenInGroup = 0;
    for (const QString& name : names)
        hiddenInGroup += m_hidden.contains(name) ? 1 : 0;
    // A partly hidden group is hidden completely first: 2 of 5 hidden leads to all 5 hidden, and
    // the next press shows all 5.
    const bool allHidden = !names.isEmpty() && hiddenInGroup == int(names.size());
    setCategoriesHidden(names, !allHidden);
}

void HideCategoriesPageState::toggleCategory(const QString& name, bool hide)
{
    try {
        storage().setCategoryHidden(m_section, name, hide);
        m_errorText.clear();
    } catch (const StorageError& e) {
        m_errorText = e.message();
    }
    // Runs after a failed write as well, so the row goes back to the stored state while the error
    // text tells why.
    rereadHidden();
    rebuild();
}

void HideCategoriesPageState::setCategoriesHidden(const QStringList& names, bool hide)
{
    try {
        // Starts from the whole stored list and saves it once, so hidden names outside the given
        // ones are kept. The contains test keeps a name from being added twice.
        QStringList set = storage().hiddenCategories(m_section);
        for (const QString& name : names) {
            if (hide && !set.contains(name))
                set << name;
            else if (!hide)
                set.removeAll(name);
        }
        storage().saveHiddenCategories(m_section, set);
        m_errorText.clear();
    } catch (const StorageError& e) {
        m_errorText = e.message();
    }
    rereadHidden();
    rebuild();
}

// The names are taken by value because the coroutine needs them after the wait, when a caller's
// list may have changed or gone. The result is true once the user agrees; a failed write shows
// only in the error text.
QCoro::Task<bool> HideCategoriesPageState::confirmHideAll(QStringList names)
{
    if (names.isEmpty())
        co_return false;
    QPointer<HideCategoriesPageState> self = this;
    auto dialog = makeDialog<ConfirmDialogState>(vexo::tr(u"hide.hideAll"),
        trArgs(u"hide.catCount", { { QStringLiteral("n"), count(int(names.size())) } }),
        vexo::tr(u"common.ok"), true, m_root.data());
    const bool yes = co_await dialog->exec();
    // The page may be destroyed while the dialog is open, so after the wait it is reached only
    // through the guarded pointer.
    if (!yes || !self)
        co_return false;
    self->setCategoriesHidden(names, true);
    co_return true;
}

void HideCategoriesPageState::hideAll()
{
    // The task is not kept: QCoro starts the coroutine at once and it runs on without a holder.
    confirmHideAll(m_model.sortedCategories);
}

void HideCategoriesPageState::showAll()
{
    setCategoriesHidden(m_model.sortedCategories, false);
}

void HideCategoriesPageState::close()
{
    if (m_closed)
        return;
    // Set before the pop request, so that a second close, even one made during that request,
    // returns early and finished is emitted once.
    m_closed = true;
    if (m_root)
        m_root->requestPop(this);
    emit finished();
}

QCoro::Task<void> HideCategoriesPageState::closed()
{
    // After close the signal has already been sent and will not come again, so waiting for it here
    // would never end.
    if (m_closed)
        co_return;
    co_await qCoro(this, &HideCategoriesPageState::finished);
}

} // namespace vexo
