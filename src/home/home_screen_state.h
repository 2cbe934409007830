#pragma once
// The home screen's state: the browsing position of the nine sections, the
// search text and its debounce, the back decision, the per-content memo and
// country-vote bookkeeping, the body the content column shows with the data
// of its view, opening items, and every focus hand-over. HomeScreen.qml
// only lays out and binds.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_qml.h"
#include "core/focus/focus_node.h"
#include "home/country_vote.h"
#include "home/home_logic.h"
#include "home/home_timings.h"
#include "home/tiles/dashboard_state.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <any>
#include <functional>
#include <map>
#include <optional>

namespace vexo {

class HomeScreenState;
class ParentalGate;
class StorageService;

// The memo's diagnostic line for a value that took 10 ms or more to build.
void memoDiagnostic(const QString& key, qint64 ms);

// What the home state works with; every empty member takes the
// application's own.
struct HomeScreenDeps {
    ContentController* controller = nullptr; // ContentController::instance()
    // Hands an event to the controller; default: controller->add.
    std::function<void(ContentEvent event)> submit;
    StorageService* storage = nullptr; // StorageService::instance()
    VoteExecutor runVote; // threadPoolVoteExecutor()
    // Opens the player on items[index]; false with the failure key in *error.
    std::function<bool(ItemList items, int index, QString* error)> openPlayer; // PlayerOpener
    // Shows the series page of the item, chosen from list; false when no
    // page opened. Default: SeriesDetailPage(series, list).push().
    std::function<bool(const ContentItem& series, ItemList list)> openSeries;
    // The adult gate: its flag and stored code decide, its prompts ask.
    ParentalGate* gate = nullptr; // ParentalGate::instance()
    // Leaves the application (the back guard's leaveApp).
    std::function<void()> quit; // quitApp
    // The update check, then the changelog fetch, and the sweep of old
    // downloads: started at creation, not awaited (the updates screens fill
    // them; none by default).
    std::function<void()> refreshUpdateAndChangelog;
    std::function<void()> sweepOldDownloads;
    // Opens the top bar's panels ("notifications", "messages", "account",
    // "update"); default: panelRequested only.
    std::function<void(const QString& panel)> openPanel;
    // Keeps the top bar's badges current: called once when the state is
    // made, it calls setTopBarCounts then and whenever they change, for as
    // long as the state lives (the updates screens; none by default).
    std::function<void(HomeScreenState& state)> followTopBarCounts;
    // VEXO_START_SCREEN as read at creation; none: the environment's.
    std::optional<QString> startScreen;
    HomeTimings timings;
};

class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sectionIndex READ sectionIndex NOTIFY browsingChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString openCountry READ openCountryText NOTIFY browsingChanged)
    Q_PROPERTY(QString openCategory READ openCategoryText NOTIFY browsingChanged)
    Q_PROPERTY(bool returnPending READ returnPending NOTIFY browsingChanged)
    Q_PROPERTY(bool isRtl READ isRtl NOTIFY rtlChanged)
    Q_PROPERTY(int favoritesDepth READ favoritesDepth NOTIFY browsingChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewItemChanged)

    // The body of the content column: "loading", "error", "dashboard",
    // "search", "countries", "categories", "channels", "posters", "spinner",
    // "noResults", "favorites", "playlists" or "settings".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    // body + "|" + the shown list's identity: a new value is a new view.
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY bodyChanged)
    Q_PROPERTY(QString listIdentity READ listIdentity NOTIFY bodyChanged)
    // The loading and error views take the whole column, without the top bar.
    Q_PROPERTY(bool topBarShown READ topBarShown NOTIFY bodyChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewDataChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewDataChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewDataChanged)
    Q_PROPERTY(QString noResultsMessage READ noResultsMessage NOTIFY viewDataChanged)
    Q_PROPERTY(QStringList noResultsNames READ noResultsNames NOTIFY viewDataChanged)
    // Country grid: [{code, name, count, text, adult, accent}].
    Q_PROPERTY(QVariantList countries READ countries NOTIFY countriesChanged)
    // Category list: [{name, count, adult, genre}].
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    // The item list of the channel list, the poster grid or the results.
    Q_PROPERTY(vexo::ContentItemsModel* items READ items CONSTANT)
    // Index of the entry that holds "returnEntry" (-1: none).
    Q_PROPERTY(int returnIndex READ returnIndex NOTIFY viewDataChanged)

    Q_PROPERTY(bool parentalEnabled READ parentalEnabled NOTIFY startValuesChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY startValuesChanged)
    // The side rail's user card: the loaded playlist's name, else the active
    // playlist's, else "common.user".
    Q_PROPERTY(QString userName READ userName NOTIFY viewDataChanged)
    Q_PROPERTY(int notificationCount READ notificationCount NOTIFY countsChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY countsChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY countsChanged)
    Q_PROPERTY(vexo::FocusNode* firstContentNode READ firstContentNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* returnEntryNode READ returnEntryNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* contentColumnNode READ contentColumnNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* pageRootNode READ pageRootNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* topBarRootNode READ topBarRootNode CONSTANT)

public:
    // Over the application's services, or the ones setDefaultDeps gave.
    explicit HomeScreenState(QObject* parent = nullptr);
    explicit HomeScreenState(HomeScreenDeps deps, QObject* parent = nullptr);
    ~HomeScreenState() override;

    // What states made by QML use from now on (tests; the app's wiring).
    static void setDefaultDeps(HomeScreenDeps deps);
    static HomeScreenDeps defaultDeps();

    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Home/qml/HomeScreen.qml")); }

    // ---- browsing fields -----------------------------------------------------------
    int sectionIndex() const { return m_sectionIndex; }
    QString searchText() const { return m_searchText; }
    const std::optional<QString>& openCountry() const { return m_openCountry; }
    const std::optional<QString>& openCategory() const { return m_openCategory; }
    const std::optional<QString>& returnCountry() const { return m_returnCountry; }
    const std::optional<QString>& returnCategory() const { return m_returnCategory; }
    QString openCountryText() const { return m_openCountry.value_or(QString()); }
    QString openCategoryText() const { return m_openCategory.value_or(QString()); }
    bool returnPending() const { return m_returnPending; }
    bool isRtl() const { return m_isRtl; }
    int favoritesDepth() const { return m_favoritesDepth; }
    HomeBrowsing browsing() const;
    HomeBack backDecision() const { return homeBackDecision(browsing()); }

    // ---- derived content -------------------------------------------------------------
    bool hasMemo(const QString& key) const { return m_memo.count(key) > 0; }
    int memoBuilds() const { return m_memoBuilds; }
    const QHash<QString, InferredCountryCodes>& inferredCountries() const { return m_inferred; }
    const QSet<QString>& votesRunning() const { return m_votesRunning; }
    quint64 contentGeneration() const { return m_generation; }

    // ---- view -----------------------------------------------------------------------
    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* item);
    QString body() const { return m_body; }
    QString viewKey() const { return m_body + QLatin1Char('|') + m_identity; }
    QString listIdentity() const { return m_identity; }
    bool topBarShown() const
    {
        return m_body != QLatin1String("loading") && m_body != QLatin1String("error");
    }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString errorText() const { return m_errorText; }
    QString noResultsMessage() const { return m_noResultsMessage; }
    QStringList noResultsNames() const { return m_noResultsNames; }
    QVariantList countries() const { return m_countries; }
    QVariantList categories() const { return m_categories; }
    ContentItemsModel* items() { return &m_items; }
    const ItemList& shownItems() const { return m_shownItems; }
    int returnIndex() const { return m_returnIndex; }

    bool parentalEnabled() const { return m_parentalEnabled; }
    QString appVersion() const { return m_appVersion; }
    QString userName() const;
    int notificationCount() const { return m_notificationCount; }
    int messageCount() const { return m_messageCount; }
    bool updateAvailable() const { return m_updateAvailable; }
    // The update and changelog screens report what the badges show.
    void setTopBarCounts(int notifications, int messages, bool updateAvailable);

    // The top bar's actions.
    Q_INVOKABLE void openNotificationsPanel() { openPanel(QStringLiteral("notifications")); }
    Q_INVOKABLE void openMessagesPanel() { openPanel(QStringLiteral("messages")); }
    Q_INVOKABLE void openAccountPanel() { openPanel(QStringLiteral("account")); }
    Q_INVOKABLE void openUpdateDialog() { openPanel(QStringLiteral("update")); }

    // The arrow keys of the content column and of the top bar.
    KeyResult handleContentKey(QKeyEvent& event);
    KeyResult handleTopBarKey(QKeyEvent& event);
    // The node a move into the region lands on (reading order).
    FocusNode* regionEntryNode(FocusNode* region) const { return firstVisibleFocusable(region); }

    FocusNode* firstContentNode() const { return m_firstContent; }
    FocusNode* returnEntryNode() const { return m_returnEntry; }
    FocusNode* contentColumnNode() const { return m_contentColumn; }
    FocusNode* pageRootNode() const { return m_pageRoot; }
    FocusNode* topBarRootNode() const { return m_topBarRoot; }
    FocusNode* unresolvedFocus() const { return m_unresolvedFocus; }
    FocusNode* restoredTopNode() const { return m_restoredTopNode; }

    // ---- operations ------------------------------------------------------------------
    // Shows a section from its root (the search is cleared first).
    Q_INVOKABLE void selectSection(int index);
    // Empties the search, cancels a pending debounced search and tells the
    // controller; nothing when there was nothing to clear.
    Q_INVOKABLE void clearSearch();
    // The top bar: the user changed the text (debounced), submitted it (at
    // once), or cleared it with its button (at once, then focus hand-over).
    Q_INVOKABLE void editSearch(const QString& text);
    Q_INVOKABLE void submitSearch(const QString& text);
    Q_INVOKABLE void clearSearchAndRestore();
    // Closes the open category, else the open country.
    Q_INVOKABLE void stepBack();
    // A back key on the home screen: true when the home screen took it.
    Q_INVOKABLE bool handleBack();
    Q_INVOKABLE void onFavoritesDepthChanged(int depth);
    // The activation of a country tile or a category row (the adult gate
    // first where it applies).
    Q_INVOKABLE void activateCountry(const QString& code);
    Q_INVOKABLE void activateCategory(const QString& name);
    void enterCountryGroup(const QString& code);
    void enterCategory(const QString& name);
    // The shown item list's entry (channel row, poster, result).
    Q_INVOKABLE void openShownItem(int index);
    // The one way to open an item: the parental gate, then the series page
    // or the player (with list and index) and the recently-watched entry.
    void openItem(const ContentItem& item, const ItemList& list, int index);
    Q_INVOKABLE void retry();
    // The dashboard of section 0 follows this state's controller and store,
    // and opens its items through openItem.
    Q_INVOKABLE void attachDashboard(vexo::DashboardState* dashboard);

    // The page became the current one again (a pushed page was popped).
    Q_INVOKABLE void pageActivated();
    // The page was first shown.
    Q_INVOKABLE void pageShown();

    // ---- focus -----------------------------------------------------------------------
    // Builds the body again (the settings page asks after the hidden
    // categories changed).
    Q_INVOKABLE void rebuild();
    void rebuildAndCheckFocus();
    void restoreFocusIfLost();
    void restoreFocus();
    bool restoreReturnEntry();
    // The first focusable, traversable, attached node inside the region in
    // reading order; null when none.
    FocusNode* firstVisibleFocusable(FocusNode* region) const;
    FocusNode* topBarFocusTarget() const { return firstVisibleFocusable(m_topBarRoot); }

    // ---- memo ------------------------------------------------------------------------
    template <typename T> const T& memoized(const QString& key, const std::function<T()>& builder);

signals:
    void browsingChanged();
    void searchTextChanged();
    void rtlChanged();
    void viewItemChanged();
    void bodyChanged();
    void viewDataChanged();
    void countriesChanged();
    void categoriesChanged();
    // openItem asked for the series page and none could be shown (no page
    // stack follows the root).
    void seriesPageRequested(const QString& seriesId, const QString& name);
    // The player did not open (a translated text).
    void playerFailed(const QString& text);
    void startValuesChanged();
    void countsChanged();
    // A top bar panel was asked for.
    void panelRequested(const QString& panel);
    // A search was handed to the controller (tests, diagnostics).
    void searchSent(const QString& query);

private:
    void updateView(const std::function<void()>& change);
    void sendSearch(const QString& query);
    void afterNextFrame(std::function<void()> fn);
    void scheduleRestore();
    void refreshRtl();
    void onContentState();
    void startVotesAfterLoad(quint64 generation);
    void startCountryVote(const QString& kind, const CategoryMap& categories);
    void acceptVote(const QString& kind, quint64 generation, InferredCountryCodes result);
    void checkFocusAfterNewContent();
    bool parentalCodeRequired() const;
    void withAdultConsent(std::function<void()> continuation, bool confirmWhenFree);
    void doOpenItem(const ContentItem& item, const ItemList& list, int index);

    void buildBody();
    void buildBrowsing(int section, const QString& kind);
    void buildKeywordSection(int section);
    void buildLevels(const QString& kind, const QString& groupKey, const CategoryMap& categories,
        const QString& viewLabel, const QString& titleKey, int section);
    void showItems(const ItemList& list);
    // Filters a big search result by kind in a worker; the body is built
    // again when it is done (unless a newer result or kind came meanwhile).
    void filterSearchInWorker(const ItemList& source, const QString& kind);
    ItemList itemsOfKind(const QString& kind);
    CategoryMap byCategory(const QString& kind);
    const CountryGroups* countryGroups(
        const QString& groupKey, const CategoryMap& categories, const QString& kind);
    void setBody(const QString& body, const QString& identity);
    void setCountries(QVariantList list);
    void setCategories(QVariantList list);

    HomeScreenDeps m_deps;
    QPointer<QQuickItem> m_view;

    int m_sectionIndex = 0;
    QString m_searchText;
    QTimer m_searchDebounce;
    QString m_pendingSearch;
    std::optional<QString> m_openCountry, m_openCategory, m_returnCountry, m_returnCategory;
    bool m_returnPending = false;
    bool m_isRtl = false;
    int m_favoritesDepth = 0;

    // Content generation: the shown all-items list (held, so its address
    // stays unique) or, for other states, the state's index.
    ItemList m_contentList;
    int m_contentType = -1;
    quint64 m_generation = 0;
    // Node-based, so references handed out by memoized stay valid.
    std::map<QString, std::any> m_memo;
    int m_memoBuilds = 0;
    QHash<QString, InferredCountryCodes> m_inferred;
    QSet<QString> m_votesRunning;

    QString m_body;
    QString m_identity;
    QString m_title, m_subtitle, m_errorText, m_noResultsMessage;
    QStringList m_noResultsNames;
    QVariantList m_countries, m_categories;
    ContentItemsModel m_items;
    ItemList m_shownItems;
    ItemList m_searchSource;
    QString m_searchKind;
    ItemList m_searchList;
    // The search result and kind being filtered in a worker.
    ItemList m_filteringSource;
    QString m_filteringKind;
    int m_returnIndex = -1;

    FocusNode* m_firstContent;
    FocusNode* m_returnEntry;
    FocusNode* m_contentColumn;
    FocusNode* m_pageRoot;
    FocusNode* m_topBarRoot;
    QPointer<FocusNode> m_unresolvedFocus;
    QPointer<FocusNode> m_restoredTopNode;

    bool isShown() const;
    void runStartSteps();
    void openPanel(const QString& panel);
    // The region's focusable, traversable, attached entries (scopes and
    // empty ones left out) with their scene rectangles, in tree order.
    void regionEntries(
        FocusNode* region, const FocusNode* except, QList<FocusNode*>& nodes, QList<QRectF>& rects) const;
    FocusNode* focusedEntry() const;
    // The adult category whose list was opened with the parental code: its
    // items open without asking again while it stays open.
    std::optional<QString> m_adultGrant;
    bool m_shown = false;
    bool m_parentalEnabled = false;
    QString m_appVersion;
    int m_notificationCount = 0;
    int m_messageCount = 0;
    bool m_updateAvailable = false;
    quint64 m_restoreTicket = 0;
};

template <typename T>
const T& HomeScreenState::memoized(const QString& key, const std::function<T()>& builder)
{
    auto it = m_memo.find(key);
    if (it == m_memo.end()) {
        QElapsedTimer watch;
        watch.start();
        T value = builder();
        ++m_memoBuilds;
        const qint64 ms = watch.elapsed();
        if (ms >= 10)
            memoDiagnostic(key, ms);
        it = m_memo.emplace(key, std::any(std::move(value))).first;
    }
    return *std::any_cast<T>(&it->second);
}

} // namespace vexo
