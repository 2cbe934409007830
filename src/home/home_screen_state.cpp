/*
 * Turns the content controller's state and the browsing position into what the home screen
 * displays, and decides where focus lands afterwards. Navigation goes through updateView, which
 * changes the position, rebuilds and schedules a focus hand-over; controller changes come in
 * through rebuildAndCheckFocus, which moves focus only when it was lost. buildBody detects a new
 * catalogue, drops the derived values and raises m_generation, against which late votes are
 * checked. Country pages wait for the background vote, whose arrival triggers another rebuild.
 * Shown items open through the adult gate, then doOpenItem.
 */
#include "home/home_screen_state.h"

#include "catalogue/classify/country_badges.h"
#include "catalogue/classify/country_detection.h"
#include "core/base/log.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_timings.h"
#include "core/focus/item_geometry.h"
#include "core/focus/traversal_policy.h"
#include "core/focus/tv_text_field_state.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/models/text_arena.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "home/player_opener.h"
#include "home/quit_app.h"
#include "home/series_detail_page.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QQuickWindow>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace vexo {

// A line reads, for example, "[HOME] memo byCat.live 12 ms".
void memoDiagnostic(const QString& key, qint64 ms)
{
    debugLog(QStringLiteral("[HOME] memo ") + key + QLatin1Char(' ') + QString::number(ms)
        + QStringLiteral(" ms"));
}

namespace {

// A search result with fewer items is filtered by kind on the UI thread
// (well below a millisecond); a bigger one in a worker, since copying
// 100,000 items into memory new to the process takes far longer than a
// frame.
constexpr size_t kFilterInPlaceItems = 4096;

// The items of one type, in order.
ItemList searchItemsOfType(const ItemVector& items, const QString& kind)
{
    // The first pass only counts, so the copying pass can reserve exactly the room it needs.
    size_t n = 0;
    for (const ContentItem& item : items)
        n += item.type == kind ? 1 : 0;
    ItemVector out;
    reserveItems(out, n);
    for (const ContentItem& item : items)
        if (item.type == kind)
            out.push_back(item);
    return makeItemList(std::move(out));
}

// One set per process, made on first use. A state copies it when it is constructed, so
// setDefaultDeps affects only states created afterwards.
HomeScreenDeps& processDefaults()
{
    static HomeScreenDeps deps;
    return deps;
}

// Fills in just what the caller left unset, so a test can replace a single dependency. Hooks not
// handled here, such as openPanel or sweepOldDownloads, stay optional and are tested where they
// are used.
HomeScreenDeps completed(HomeScreenDeps deps)
{
    if (!deps.controller)
        deps.controller = &ContentController::instance();
    // Has to follow the controller default: the lambda captures the resolved pointer, so events go
    // to a substituted controller as well.
    if (!deps.submit) {
        ContentController* controller = deps.controller;
        deps.submit = [controller](ContentEvent event) { controller->add(std::move(event)); };
    }
    if (!deps.storage)
        deps.storage = &StorageService::instance();
    if (!deps.runVote)
        deps.runVote = threadPoolVoteExecutor();
    if (!deps.openPlayer) {
        deps.openPlayer = [](ItemList items, int index, QString* error) {
            return PlayerOpener::instance().open(std::move(items), index, error) != nullptr;
        };
    }
    // The result tells whether a page was pushed; on false doOpenItem emits seriesPageRequested
    // instead.
    if (!deps.openSeries) {
        deps.openSeries = [](const ContentItem& series, ItemList list) {
            return SeriesDetailPage(series, std::move(list)).push() != nullptr;
        };
    }
    if (!deps.gate)
        deps.gate = ParentalGate::instance();
    if (!deps.quit)
        deps.quit = [] { quitApp(); };
    return deps;
}

// The section table of the browsing sections.
struct BrowsingRow {
    // Matches the HomeSection index. The kind below it is both the item type and the key of votes
    // and hidden categories, while viewLabel goes into the identity strings and is not translated.
    int section;
    const char* kind;
    const char* viewLabel;
    const char16_t* titleKey;
    const char16_t* nothingKey;
};
constexpr BrowsingRow kBrowsingRows[] = {
    { 1, "live", "Live TV", u"sec.liveTv", u"browse.noLive" },
    { 2, "movie", "Movies", u"sec.movies", u"browse.noMovies" },
    { 3, "series", "Series", u"sec.series", u"browse.noSeries" },
};

// Keyword sections have no kind of their own: their items come from the live categories, and
// groupKey keeps their memo entries apart from those of the live section.
struct KeywordRow {
    int section;
    const char* groupKey;
    const char* viewLabel;
    const char16_t* titleKey;
    const char16_t* nothingKey;
};
constexpr KeywordRow kKeywordRows[] = {
    { 4, "sports", "Sports", u"sec.sports", u"browse.noSports" },
    { 5, "kids", "Kids", u"sec.kids", u"browse.noKids" },
};

// Red for the adult group, cyan for the group without a country, blue for the countries.
QString accentOf(const QString& code)
{
    if (code == kAdultGroupKey)
        return QStringLiteral("#EF4444");
    if (code == kOtherGroupKey)
        return QStringLiteral("#00D4FF");
    return QStringLiteral("#3B82F6");
}

// Walks depth first, each parent before its children, and leaves out the starting item itself,
// which must not be null. Nothing is filtered here: hidden or unfocusable nodes are collected too,
// and regionEntries sorts them out.
void collectNodes(QQuickItem* item, QList<FocusNode*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (FocusNode* n = FocusManager::instance()->boundNode(child))
            out << n;
        collectNodes(child, out);
    }
}

} // namespace

// ---- construction ---------------------------------------------------------------------

void HomeScreenState::setDefaultDeps(HomeScreenDeps deps)
{
    processDefaults() = std::move(deps);
}

HomeScreenDeps HomeScreenState::defaultDeps()
{
    return processDefaults();
}

HomeScreenState::HomeScreenState(QObject* parent)
    : HomeScreenState(processDefaults(), parent)
{
}

// The dependencies are completed in the initialiser list, so the body can use controller, storage
// and timings without checks. The focus nodes are children of this object and exist before any
// view is set. The start steps must precede the closing rebuild, because they may choose the
// section that it builds.
HomeScreenState::HomeScreenState(HomeScreenDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(completed(std::move(deps)))
    , m_firstContent(new FocusNode(QStringLiteral("firstContent"), this))
    , m_returnEntry(new FocusNode(QStringLiteral("returnEntry"), this))
    , m_contentColumn(new FocusNode(QStringLiteral("contentColumn"), this))
    , m_pageRoot(new FocusNode(QStringLiteral("pageRoot"), this))
    , m_topBarRoot(new FocusNode(QStringLiteral("topBarRoot"), this))
{
    // The regions are not entries themselves.
    for (FocusNode* region : { m_contentColumn, m_pageRoot, m_topBarRoot })
        region->setCanRequestFocus(false);
    // Each edit restarts the timer, so the query goes out once, after typing has paused.
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(m_deps.timings.searchDebounceMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] { sendSearch(m_pendingSearch); });
    connect(
        m_deps.controller, &ContentController::stateChanged, this, &HomeScreenState::rebuildAndCheckFocus);
    // Titles and messages are stored already translated, so a language change has to build them
    // again.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &HomeScreenState::rebuildAndCheckFocus);
    connect(RootState::instance(), &RootState::languageCodeChanged, this, &HomeScreenState::refreshRtl);
    m_contentColumn->setSkipTraversal(true);
    m_pageRoot->setSkipTraversal(true);
    m_topBarRoot->setSkipTraversal(true);
    m_contentColumn->addKeyHandler(this, [this](FocusNode&, QKeyEvent& e) { return handleContentKey(e); });
    m_topBarRoot->addKeyHandler(this, [this](FocusNode&, QKeyEvent& e) { return handleTopBarKey(e); });
    refreshRtl();
    runStartSteps();
    if (m_deps.followTopBarCounts)
        m_deps.followTopBarCounts(*this);
    rebuild();
}

void HomeScreenState::runStartSteps()
{
    // In this order, none waiting for another, all before the first build.
    if (std::holds_alternative<ContentInitial>(m_deps.controller->state()))
        m_deps.submit(LoadStoredPlaylist {});
    m_parentalEnabled = m_deps.storage->parentalControlEnabled();
    if (m_deps.refreshUpdateAndChangelog)
        m_deps.refreshUpdateAndChangelog();
    if (m_deps.sweepOldDownloads)
        m_deps.sweepOldDownloads();
    // A start screen given in the dependencies replaces the environment variable even when its
    // text is empty.
    const QString value
        = m_deps.startScreen ? *m_deps.startScreen : qEnvironmentVariable("VEXO_START_SCREEN");
    const StartScreen start = parseStartScreen(value);
    if (start.section)
        m_sectionIndex = *start.section;
    if (!start.panel.isEmpty()) {
        // The timer goes with the state: nothing opens after it is gone.
        QTimer::singleShot(
            m_deps.timings.startScreenDelayMs, this, [this, panel = start.panel] { openPanel(panel); });
    }
    m_appVersion = QCoreApplication::applicationVersion();
}

// The hook is optional, but the signal is emitted either way, so both can react to one request.
void HomeScreenState::openPanel(const QString& panel)
{
    debugLog(QStringLiteral("[HOME] panel ") + panel);
    if (m_deps.openPanel)
        m_deps.openPanel(panel);
    emit panelRequested(panel);
}

void HomeScreenState::setTopBarCounts(int notifications, int messages, bool updateAvailable)
{
    // The three values share one signal, so unchanged counts are dropped here and one call emits
    // at most once.
    if (notifications == m_notificationCount && messages == m_messageCount
        && updateAvailable == m_updateAvailable)
        return;
    m_notificationCount = notifications;
    m_messageCount = messages;
    m_updateAvailable = updateAvailable;
    emit countsChanged();
}

// Tries the loaded playlist's name, then the stored active playlist's, then a translated default.
// Names are trimmed first, so one made of spaces counts as missing and the next source is asked.
QString HomeScreenState::userName() const
{
    if (const auto* loaded = std::get_if<ContentLoaded>(&m_deps.controller->state())) {
        if (loaded->playlist) {
            const QString name = loaded->playlist->name.trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    if (const std::optional<PlaylistEntry> active = m_deps.storage->activePlaylist()) {
        const QString name = active->name.trimmed();
        if (!name.isEmpty())
            return name;
    }
    return vexo::tr(u"common.user");
}

HomeScreenState::~HomeScreenState()
{
    m_searchDebounce.stop();
}

void HomeScreenState::setView(QQuickItem* item)
{
    if (m_view == item)
        return;
    m_view = item;
    emit viewItemChanged();
    // From here on the view's own mirroring decides the direction, so the value has to be read
    // again.
    refreshRtl();
}

// Asks whether the view is in a window and visible right now. That differs from m_shown, which
// pageShown sets once and which stays set.
bool HomeScreenState::isShown() const
{
    return m_view && m_view->window() && m_view->isVisible();
}

void HomeScreenState::refreshRtl()
{
    // RootState's direction serves only until there is a view to ask.
    const bool rtl = m_view ? itemIsMirrored(m_view) : RootState::instance()->rightToLeft();
    if (rtl != m_isRtl) {
        m_isRtl = rtl;
        emit rtlChanged();
    }
}

HomeBrowsing HomeScreenState::browsing() const
{
    return { m_sectionIndex, m_searchText, m_openCountry, m_openCategory, m_favoritesDepth };
}

// ---- search ------------------------------------------------------------------------------

void HomeScreenState::sendSearch(const QString& query)
{
    m_deps.submit(SearchQueryChanged { query });
    emit searchSent(query);
}

// The field's text changes at once, while the query waits for the debounce. Typing "n", "ne" and
// "news" quickly changes the text three times but sends only "news", the last value of
// m_pendingSearch.
void HomeScreenState::editSearch(const QString& text)
{
    if (text != m_searchText) {
        m_searchText = text;
        emit searchTextChanged();
    }
    m_pendingSearch = text;
    m_searchDebounce.start();
}

void HomeScreenState::submitSearch(const QString& text)
{
    // Stopped first, or a waiting edit would send its query again after this one.
    m_searchDebounce.stop();
    if (text != m_searchText) {
        m_searchText = text;
        emit searchTextChanged();
    }
    sendSearch(text);
}

void HomeScreenState::clearSearch()
{
    // A pending debounced search would bring the old results back under the
    // empty field: it goes with the text.
    const bool pending = m_searchDebounce.isActive();
    m_searchDebounce.stop();
    // An empty field alone is not enough to stop here. If the user has just deleted the text, the
    // timer is still waiting and the controller may hold the older query, so the empty one must go
    // out now.
    if (m_searchText.isEmpty() && !pending)
        return;
    m_searchText.clear();
    emit searchTextChanged();
    sendSearch(QString());
}

// The empty change alters no position of its own. updateView is called for its other steps: the
// rebuild and the focus hand-over, since the results under the focus go away.
void HomeScreenState::clearSearchAndRestore()
{
    clearSearch();
    updateView({});
}

// ---- navigation -----------------------------------------------------------------------------

void HomeScreenState::updateView(const std::function<void()>& change)
{
    // The two entry nodes give up focus before anything changes, because the rebuild can replace
    // the items they are attached to. The order after that matters as well: the change sets the
    // new position, the rebuild reads it, and the hand-over looks for an entry in what was built.
    // An empty function is allowed.
    if (m_firstContent->hasFocus())
        m_firstContent->unfocus();
    if (m_returnEntry->hasFocus())
        m_returnEntry->unfocus();
    if (change)
        change();
    emit browsingChanged();
    rebuild();
    scheduleRestore();
}

void HomeScreenState::scheduleRestore()
{
    // One hand-over for a burst of changes: the one after the last.
    const quint64 ticket = ++m_restoreTicket;
    // Each waiting callback holds the ticket of its own call: with 5, 6 and 7 waiting, the first
    // two find 7 in m_restoreTicket and do nothing. rebuildAndCheckFocus draws from the same
    // counter, so a later content change also replaces this hand-over with its own check.
    afterNextFrame([this, ticket] {
        if (ticket == m_restoreTicket && isShown())
            restoreFocus();
    });
}

// Starts the section from the top: the search, the open levels, the remembered way back and the
// adult grant all go. The index is not checked; buildBody treats one outside 1 to 8 as the
// dashboard.
void HomeScreenState::selectSection(int index)
{
    clearSearch();
    updateView([this, index] {
        m_sectionIndex = index;
        m_openCountry.reset();
        m_openCategory.reset();
        m_returnCountry.reset();
        m_returnCategory.reset();
        m_returnPending = false;
        m_favoritesDepth = 0;
        m_adultGrant.reset();
    });
}

// Closes one level and remembers what was left. buildLevels looks that name or code up to set
// m_returnIndex, and m_returnPending tells restoreReturnEntry to put focus there. With neither
// level open the position stays, but updateView still rebuilds.
void HomeScreenState::stepBack()
{
    updateView([this] {
        if (m_openCategory) {
            m_returnCategory = m_openCategory;
            m_openCategory.reset();
            m_returnPending = true;
            // The grant ends when its category is left, so opening that category again asks for
            // the code again.
            m_adultGrant.reset();
        } else if (m_openCountry) {
            m_returnCountry = m_openCountry;
            // The remembered category belonged to the country being closed and would mean nothing
            // in the next one.
            m_returnCategory.reset();
            m_openCountry.reset();
            m_returnPending = true;
        }
    });
}

// False tells the caller that the press is still to be handled, here by the favourites page; each
// other decision consumes it.
bool HomeScreenState::handleBack()
{
    const HomeBack decision = backDecision();
    debugLog(QStringLiteral("[HOME] back: ") + homeBackName(decision));
    switch (decision) {
    case HomeBack::leaveApp:
        m_deps.quit();
        return true;
    case HomeBack::clearSearch:
        clearSearchAndRestore();
        return true;
    case HomeBack::toCategories:
    case HomeBack::toCountries:
        stepBack();
        return true;
    case HomeBack::toDashboard:
        selectSection(int(HomeSection::dashboard));
        return true;
    case HomeBack::notOurs:
        return false;
    }
    return false;
}

// Records the depth that the back decision reads. Unlike updateView, it hands over no focus.
void HomeScreenState::onFavoritesDepthChanged(int depth)
{
    if (depth == m_favoritesDepth)
        return;
    m_favoritesDepth = depth;
    emit browsingChanged();
    rebuild();
}

// Going forward drops the pending return, so focus goes to the first entry of the new page and not
// to a remembered one. m_returnCountry is left alone until the next step back or section change.
void HomeScreenState::enterCountryGroup(const QString& code)
{
    updateView([this, code] {
        m_openCountry = code;
        m_returnCategory.reset();
        m_returnPending = false;
    });
}

// Asks for no consent itself. A caller such as activateCategory must have dealt with the adult
// gate before.
void HomeScreenState::enterCategory(const QString& name)
{
    updateView([this, name] {
        m_openCategory = name;
        m_returnPending = false;
    });
}

void HomeScreenState::activateCountry(const QString& code)
{
    // The group is entered only from the continuation, so a refused consent leaves the position as
    // it was. The final true asks for confirmation even when no code is required.
    if (code == kAdultGroupKey)
        withAdultConsent([this, code] { enterCountryGroup(code); }, true);
    else
        enterCountryGroup(code);
}

void HomeScreenState::activateCategory(const QString& name)
{
    if (!isAdultCategory(name)) {
        enterCategory(name);
        return;
    }
    // Read before the question and captured, so the grant reflects what was demanded at that
    // moment. A plain confirmation without a code leaves no grant, and openItem then checks again
    // whether a code is required.
    const bool codeAsked = parentalCodeRequired();
    withAdultConsent(
        [this, name, codeAsked] {
            if (codeAsked)
                m_adultGrant = name;
            enterCategory(name);
        },
        true);
}

void HomeScreenState::retry()
{
    m_deps.submit(ReloadCurrentPlaylist {});
}

void HomeScreenState::attachDashboard(DashboardState* dashboard)
{
    if (!dashboard)
        return;
    // The dashboard is given the same controller and storage as this state, so substituted ones
    // reach it too.
    dashboard->follow(m_deps.controller, m_deps.storage);
    // The unique connection keeps a dashboard attached twice from opening an item twice per
    // request.
    connect(dashboard, &DashboardState::openItemRequested, this, &HomeScreenState::openItem,
        Qt::UniqueConnection);
}

// ---- the adult gate ----------------------------------------------------------------------

bool HomeScreenState::parentalCodeRequired() const
{
    // A flag that cannot be loaded counts as code required, so a failed load leads to a question
    // and not to an open item.
    ParentalGate* gate = m_deps.gate;
    // The decision never runs on the flag's start value.
    if (!gate->flagLoaded() && !gate->loadFlag())
        return true;
    // Parental control switched on without a stored PIN asks for nothing, as there would be no
    // code to compare with.
    return gate->parentalEnabled() && gate->storage().hasParentalPin();
}

void HomeScreenState::withAdultConsent(std::function<void()> continuation, bool confirmWhenFree)
{
    // Without a code to ask, only the adult group and adult categories
    // confirm; their items open at once.
    if (!confirmWhenFree && !parentalCodeRequired()) {
        continuation();
        return;
    }
    // The continuation may run after the caller has returned, so callers capture the names, items
    // and lists they need by value.
    m_deps.gate->checkParentalPinForAdult(this, std::move(continuation));
}

// ---- opening items ---------------------------------------------------------------------

void HomeScreenState::openShownItem(int index)
{
    // The index is a row of the view and is checked against the list held now; a row outside it is
    // ignored.
    if (!m_shownItems || index < 0 || index >= int(m_shownItems->size()))
        return;
    const ContentItem& item = (*m_shownItems)[size_t(index)];
    // The list of an adult category opened with the parental code.
    const bool granted = m_adultGrant && m_openCategory == m_adultGrant
        && (m_body == QLatin1String("channels") || m_body == QLatin1String("posters"));
    // The grant counts only while its own category is open and its item list is the body. Search
    // results shown over that category have the body "search" and go through the full check in
    // openItem.
    if (granted)
        doOpenItem(item, m_shownItems, index);
    else
        openItem(item, m_shownItems, index);
}

void HomeScreenState::openItem(const ContentItem& item, const ItemList& list, int index)
{
    // Every path that opens an item passes here: an item of an adult
    // category needs the parental code while parental control is on.
    if (isAdultCategory(item.category) && parentalCodeRequired()) {
        // The item and its list are captured as copies, because the answer can come after the row
        // or list that the references lead to has been replaced.
        withAdultConsent([this, item, list, index] { doOpenItem(item, list, index); }, false);
        return;
    }
    doOpenItem(item, list, index);
}

void HomeScreenState::doOpenItem(const ContentItem& item, const ItemList& list, int index)
{
    // A series goes to its own page, so it neither reaches the player nor gets a recently-watched
    // entry here. If no page opens, the signal passes the request on by id and name.
    if (item.type == QLatin1String("series")) {
        if (!m_deps.openSeries || !m_deps.openSeries(item, list))
            emit seriesPageRequested(item.id, item.name);
        return;
    }
    // The recently-watched entry is written on a later turn; the player does
    // not wait for it, nor for its outcome.
    StorageService* storage = m_deps.storage;
    // Queued on the storage object with a copy of the item, so the write runs in the storage's
    // thread and is dropped if the storage is destroyed first.
    QMetaObject::invokeMethod(
        storage,
        [storage, item] {
            // Nothing would catch an exception on that later turn, and Qt's event loop must not be
            // left by one, so it is logged here.
            try {
                storage->addRecentlyWatched(item);
            } catch (const std::exception& e) {
                debugLog(
                    QStringLiteral("[HOME] recently watched not stored: ") + QString::fromUtf8(e.what()));
            }
        },
        Qt::QueuedConnection);
    QString error;
    if (!m_deps.openPlayer(list, index, &error)) {
        debugLog(QStringLiteral("[HOME] the player did not open"));
        // The player reports an error key or text; an empty one is replaced by the general key, so
        // the user gets a message in either case.
        emit playerFailed(translateErrorText(error.isEmpty() ? QStringLiteral("player.failed") : error));
    }
}

// ---- page life ----------------------------------------------------------------------------

void HomeScreenState::pageShown()
{
    // Only the first call does anything; later returns to the page go through pageActivated.
    if (m_shown)
        return;
    m_shown = true;
    rebuild();
    // The first hand-over is not superseded by later content states: until
    // the page has an entry it remembers where focus was left.
    afterNextFrame([this] {
        if (isShown())
            restoreFocus();
    });
}

void HomeScreenState::pageActivated()
{
    rebuildAndCheckFocus();
}

// ---- focus ---------------------------------------------------------------------------------

void HomeScreenState::afterNextFrame(std::function<void()> fn)
{
    // Without an exposed window no frame can be counted on, so the work would wait indefinitely; a
    // zero timer runs it on the next turn of the event loop instead.
    QQuickWindow* w = m_view ? m_view->window() : nullptr;
    if (w && w->isExposed()) {
        // After the frame has been rendered: views have laid out and built
        // their delegates by then.
        connect(w, &QQuickWindow::frameSwapped, this, std::move(fn),
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        // An idle window renders no frames by itself, so one is requested. The connection above is
        // queued, since frameSwapped can come from the render thread, and it disconnects itself
        // after firing once.
        w->update();
    } else {
        QTimer::singleShot(0, this, std::move(fn));
    }
}

void HomeScreenState::rebuildAndCheckFocus()
{
    rebuild();
    // A view change after this one brings its own hand-over.
    const quint64 ticket = ++m_restoreTicket;
    afterNextFrame([this, ticket] {
        if (ticket == m_restoreTicket)
            restoreFocusIfLost();
    });
}

FocusNode* HomeScreenState::focusedEntry() const
{
    // Focus resting on a scope or a region (an item without an entry of its
    // own) counts as none.
    QQuickItem* active = m_view && m_view->window() ? m_view->window()->activeFocusItem() : nullptr;
    // Focus elsewhere in the same window, outside this view, also counts as none.
    if (!active || !m_view->isAncestorOf(active))
        return nullptr;
    FocusNode* node = FocusManager::instance()->boundNode(active);
    if (!node) {
        // The editor inside a text field: its field's node.
        node = FocusManager::instance()->nodeForItem(active);
        if (node && (node->isScope() || !node->canRequestFocus()))
            return nullptr;
        return node;
    }
    return node->isScope() || !node->canRequestFocus() ? nullptr : node;
}

void HomeScreenState::restoreFocusIfLost()
{
    if (!isShown())
        return;
    FocusNode* primary = focusedEntry();
    // m_unresolvedFocus is the node that held focus when restoreFocus found nothing to focus. If
    // focus still rests on it, the hand-over is still owed, although an entry seems to be focused.
    const bool lost = !primary || (m_unresolvedFocus && primary == m_unresolvedFocus);
    if (lost)
        restoreFocus();
}

// Puts focus back on the entry the user came from. The flag is cleared before the rebuild, so one
// step back leads to one return. With the node not attached, the flag is left set and restoreFocus
// goes on to its other choices.
bool HomeScreenState::restoreReturnEntry()
{
    if (!m_returnPending || !m_returnEntry->isAttached())
        return false;
    m_returnPending = false;
    m_unresolvedFocus = nullptr;
    // The 0.5 and the 0 sit beside the -1 and an easing curve in the restoreFocus calls, so a
    // return is revealed in its own manner.
    focusAndReveal(m_returnEntry, 0.5, 0);
    emit browsingChanged();
    rebuild();
    return true;
}

// Tries the possible entries in a fixed order and stops at the first that works: the entry to
// return to, the top of the dashboard, the attached first content, then whatever reads first on
// the page.
void HomeScreenState::restoreFocus()
{
    m_restoredTopNode = nullptr;
    if (restoreReturnEntry())
        return;
    if (m_body == QLatin1String("dashboard") && m_view) {
        if (auto* scroll = m_view->findChild<QQuickItem*>(QStringLiteral("dashboardScroll"))) {
            if (FocusNode* node = firstVisibleFocusable(m_pageRoot)) {
                m_unresolvedFocus = nullptr;
                // Remembered so that a Down pressed here leads to the first content, which
                // handleContentKey sees to.
                m_restoredTopNode = node;
                node->requestFocus();
                // Comes after the focus request, so the scroll position set here is the last word.
                // The top of a Flickable's content is originY, which need not be 0.
                scroll->setProperty("contentY", scroll->property("originY"));
                return;
            }
        }
    }
    if (m_firstContent->isAttached()) {
        m_unresolvedFocus = nullptr;
        // Focus goes to the first content, so the return is given up; a flag left set would pull a
        // later hand-over back to the old entry.
        if (m_returnPending) {
            m_returnPending = false;
            emit browsingChanged();
        }
        focusAndReveal(m_firstContent, 0.5, -1, easeOutCubicBezier());
        return;
    }
    if (FocusNode* node = firstVisibleFocusable(m_pageRoot)) {
        m_unresolvedFocus = nullptr;
        focusAndReveal(node, 0.5, -1, easeOutCubicBezier());
        return;
    }
    // Nothing can take focus yet, for example while the page is still loading. The present holder
    // is noted so that restoreFocusIfLost tries again after a later rebuild.
    m_unresolvedFocus = m_view ? FocusManager::instance()->primaryFocus(m_view->window()) : nullptr;
}

// Appends node and rectangle together, so kept[i] always belongs to rects[i] and an index picked
// by geometry names its node. The lists are not cleared first. A null region, or one without an
// item, adds nothing.
void HomeScreenState::regionEntries(
    FocusNode* region, const FocusNode* except, QList<FocusNode*>& kept, QList<QRectF>& rects) const
{
    if (!region || !region->item())
        return;
    QList<FocusNode*> nodes;
    collectNodes(region->item(), nodes);
    for (FocusNode* n : nodes) {
        if (n == except || n->isScope() || !n->isAttached() || !n->canFocusNow() || !n->isTraversable())
            continue;
        const QRectF r = n->sceneRect();
        if (r.isEmpty())
            continue;
        kept << n;
        rects << r;
    }
}

FocusNode* HomeScreenState::firstVisibleFocusable(FocusNode* region) const
{
    QList<FocusNode*> kept;
    QList<QRectF> rects;
    regionEntries(region, nullptr, kept, rects);
    // The pick runs over the rectangles, and its index serves for the nodes as well.
    const int best = readingOrderFirst(rects, m_isRtl);
    return best < 0 ? nullptr : kept[best];
}

// ---- arrow keys ----------------------------------------------------------------------------

KeyResult HomeScreenState::handleContentKey(QKeyEvent& e)
{
    // Guards the edges of a region. While another entry lies in the key's direction, the key is
    // ignored and left to the ordinary handling; with none there, it is consumed or carries focus
    // between the page and the top bar. The start-side arrow is ignored throughout, so leaving
    // towards the start stays possible.
    if (e.type() != QEvent::KeyPress || !m_view || !m_view->window())
        return KeyResult::Ignored;
    // The end side is the right, or the left in a right-to-left layout, so the same rule holds in
    // both.
    const bool endSide = e.key() == (m_isRtl ? Qt::Key_Left : Qt::Key_Right);
    const bool down = e.key() == Qt::Key_Down;
    const bool up = e.key() == Qt::Key_Up;
    if (!endSide && !down && !up)
        return KeyResult::Ignored;
    FocusNode* focused = FocusManager::instance()->primaryFocus(m_view->window());
    if (!focused || !m_contentColumn->isAncestorOf(focused))
        return KeyResult::Ignored;
    // Once focus has moved away from the restored dashboard entry, its special Down no longer
    // applies, even if focus comes back to it later.
    if (focused != m_restoredTopNode)
        m_restoredTopNode = nullptr;
    if (!focused->isAttached())
        return KeyResult::Ignored;
    const bool inTopBar = m_topBarRoot->isAncestorOf(focused);
    // Only entries of the same region are compared, so one in the other region cannot make an edge
    // look open. Crossing over is done explicitly below.
    FocusNode* region = inTopBar ? m_topBarRoot : m_pageRoot;
    const QRectF rect = focused->sceneRect();
    QList<FocusNode*> nodes;
    QList<QRectF> rects;
    regionEntries(region, focused, nodes, rects);

    if (endSide) {
        const HomeDirection d = m_isRtl ? HomeDirection::left : HomeDirection::right;
        // At the last entry on the end side the key is swallowed, so focus stays where it is.
        return hasCandidateInDirection(rect, rects, d) ? KeyResult::Ignored : KeyResult::Handled;
    }
    if (inTopBar) {
        // Down leaves the top bar for the page's entry wherever that lies; Up is consumed, as
        // nothing is above the bar.
        if (down) {
            if (FocusNode* target = regionEntryNode(m_pageRoot))
                focusAndReveal(target);
        }
        return KeyResult::Handled;
    }
    // Works once after a restore: the first Down from the dashboard's top entry goes to the first
    // content, whatever lies geometrically below. If that node is not attached or is the focused
    // one, the ordinary test follows.
    if (down && focused == m_restoredTopNode) {
        m_restoredTopNode = nullptr;
        if (m_firstContent->isAttached() && focused != m_firstContent) {
            focusAndReveal(m_firstContent);
            return KeyResult::Handled;
        }
    }
    if (hasCandidateInDirection(rect, rects, down ? HomeDirection::down : HomeDirection::up))
        return KeyResult::Ignored;
    if (up) {
        if (FocusNode* target = regionEntryNode(m_topBarRoot))
            focusAndReveal(target);
    }
    // Also reached by Down on the lowest row, which is consumed without moving.
    return KeyResult::Handled;
}

KeyResult HomeScreenState::handleTopBarKey(QKeyEvent& e)
{
    // Moves by position on the screen, so left and right need no swap in a right-to-left layout.
    if (e.type() != QEvent::KeyPress || (e.key() != Qt::Key_Left && e.key() != Qt::Key_Right))
        return KeyResult::Ignored;
    if (!m_view || !m_view->window())
        return KeyResult::Ignored;
    FocusNode* focused = FocusManager::instance()->primaryFocus(m_view->window());
    if (!focused || !focused->isAttached())
        return KeyResult::Ignored;
    // The text is being edited: the caret moves.
    if (TvTextFieldState::editingFields().contains(focused))
        return KeyResult::Ignored;
    const double x = focused->sceneRect().center().x();
    QList<FocusNode*> nodes;
    QList<QRectF> rects;
    regionEntries(m_topBarRoot, focused, nodes, rects);
    QList<double> centres;
    for (const QRectF& r : rects)
        centres << r.center().x();
    // Centres level with the focused one, to within a pixel, are passed over, so a press always
    // makes progress or does nothing. The index returned fits nodes, since centres keeps the order
    // of rects.
    const int best = nearestCentreAcross(x, centres, e.key() == Qt::Key_Right);
    if (best >= 0)
        focusAndReveal(nodes[best]);
    // Left and right never leave the top bar.
    return KeyResult::Handled;
}

// ---- content generation and the vote -------------------------------------------------------

void HomeScreenState::startVotesAfterLoad(quint64 generation)
{
    // Another catalogue may have arrived during the wait for the frame; its own callback then does
    // this work. A page not shown starts no votes here, and buildBody starts the one a section
    // needs.
    if (!isShown() || generation != m_generation)
        return;
    checkFocusAfterNewContent();
    for (const char* kind : { "live", "movie", "series" }) {
        const QString k = QString::fromLatin1(kind);
        // byCategory is memoized, so the vote and the section pages work on the same map.
        startCountryVote(k, byCategory(k));
    }
}

void HomeScreenState::checkFocusAfterNewContent()
{
    // A text being edited keeps its focus, or new content would interrupt the typing.
    if (!TvTextFieldState::editingFields().isEmpty())
        return;
    FocusNode* primary = focusedEntry();
    const bool inTopBar = primary && m_topBarRoot->isAncestorOf(primary);
    // An entry in the page keeps its focus. Focus in the top bar moves on into the new content, as
    // does focus resting nowhere.
    if (primary && !inTopBar)
        return;
    restoreFocus();
}

void HomeScreenState::startCountryVote(const QString& kind, const CategoryMap& categories)
{
    // buildBody calls this on each rebuild of a section, so a vote that is finished or running
    // must not start again. Both records are emptied when a new catalogue comes.
    if (m_inferred.contains(kind) || m_votesRunning.contains(kind))
        return;
    m_votesRunning.insert(kind);
    const quint64 generation = m_generation;
    // Shared and kept until the vote has ended: the executor gets its own copy, and the fallback
    // needs the same input if that run fails. A null map is voted on as an empty one.
    auto input = std::make_shared<const PlainVoteInput>(
        plainVoteInput(categories ? *categories : ItemsByCategory()));
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    QFuture<InferredCountryCodes> future;
    QString startError;
    try {
        future = m_deps.runVote(*input);
    } catch (const std::exception& e) {
        startError = QString::fromUtf8(e.what());
    }
    // Votes again right here on the calling thread. That can hold up the screen for a moment, but
    // without any result countryGroups would stay null and the section would keep its spinner. A
    // failure belonging to an older catalogue is only logged.
    auto fail = [this, kind, generation, input](const QString& why) {
        debugLog(QStringLiteral("[HOME] background vote failed for ") + kind + QStringLiteral(": ") + why);
        if (generation != m_generation)
            return;
        acceptVote(kind, generation, voteCountries(*input));
    };
    if (!startError.isEmpty()) {
        fail(startError);
        return;
    }
    auto* watcher = new QFutureWatcher<InferredCountryCodes>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, kind, generation, watch, fail] {
        watcher->deleteLater();
        QFuture<InferredCountryCodes> f = watcher->future();
        InferredCountryCodes result;
        try {
            // A future that was cancelled or ended empty holds nothing to read, so this is settled
            // before result() is called.
            if (f.isCanceled() || f.resultCount() == 0) {
                fail(QStringLiteral("no result"));
                return;
            }
            result = f.result();
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            fail(QStringLiteral("unknown error"));
            return;
        }
        if (generation != m_generation)
            return; // an older catalogue's vote
        debugLog(QStringLiteral("[HOME] inferred ") + kind + QStringLiteral(": ")
            + QString::number(result.size()) + QStringLiteral(" categories in ")
            + QString::number(watch->elapsed()) + QStringLiteral(" ms (background)"));
        acceptVote(kind, generation, std::move(result));
    });
    // Set after connecting, so the finished signal of a vote that is already done is not missed.
    watcher->setFuture(future);
}

void HomeScreenState::acceptVote(const QString& kind, quint64 generation, InferredCountryCodes result)
{
    if (generation != m_generation)
        return;
    m_votesRunning.remove(kind);
    // This entry is what countryGroups waits for, so the rebuild below can replace the spinner
    // with the country tiles. Focus is checked only while the view is shown.
    m_inferred.insert(kind, std::move(result));
    if (isShown())
        rebuildAndCheckFocus();
    else
        rebuild();
}

// ---- memo values ---------------------------------------------------------------------------

ItemList HomeScreenState::itemsOfKind(const QString& kind)
{
    // Cached under a key such as "items.live" until buildBody clears the memo for a new catalogue.
    // byCategory builds on this value in the same way.
    return memoized<ItemList>(QStringLiteral("items.") + kind,
        [this, &kind]() -> ItemList { return itemsOfType(m_contentList, kind); });
}

CategoryMap HomeScreenState::byCategory(const QString& kind)
{
    return memoized<CategoryMap>(QStringLiteral("byCat.") + kind,
        [this, &kind]() -> CategoryMap { return itemsByCategoryOf(itemsOfKind(kind)); });
}

// Null means that the vote for this kind is not in yet, and the caller shows a spinner. That case
// returns before the memo is touched, so the missing vote is not cached. The key holds only
// groupKey, so groupKey must differ whenever the categories do. The pointer leads into the memo
// and must not be kept beyond its clearing.
const CountryGroups* HomeScreenState::countryGroups(
    const QString& groupKey, const CategoryMap& categories, const QString& kind)
{
    const auto it = m_inferred.constFind(kind);
    if (it == m_inferred.constEnd())
        return nullptr;
    const InferredCountryCodes* inferred = &*it;
    return &memoized<CountryGroups>(QStringLiteral("cg.") + groupKey, [&categories, inferred] {
        return groupCategoriesByCountry(categories ? *categories : ItemsByCategory(), inferred);
    });
}

// ---- the body ------------------------------------------------------------------------------

void HomeScreenState::rebuild()
{
    refreshRtl();
    buildBody();
}

// The identity tells pages with the same body apart, such as "categories:Movies:" followed by one
// country or another. A rebuild that ends on the same page emits nothing, so the view is not
// replaced under the user.
void HomeScreenState::setBody(const QString& body, const QString& identity)
{
    if (body == m_body && identity == m_identity)
        return;
    m_body = body;
    m_identity = identity;
    emit bodyChanged();
}

void HomeScreenState::setCountries(QVariantList list)
{
    // Rebuilds are frequent and often give equal rows; without this test each would reset the
    // view's list and disturb focus in it.
    if (list == m_countries)
        return;
    m_countries = std::move(list);
    emit countriesChanged();
}

void HomeScreenState::setCategories(QVariantList list)
{
    if (list == m_categories)
        return;
    m_categories = std::move(list);
    emit categoriesChanged();
}

void HomeScreenState::showItems(const ItemList& list)
{
    // Memoized lists come back as the same object, so a rebuild of the same page leaves the rows
    // alone.
    if (list == m_shownItems)
        return;
    m_shownItems = list;
    m_items.setItems(list);
}

void HomeScreenState::filterSearchInWorker(const ItemList& source, const QString& kind)
{
    // A rebuild while the worker is busy asks for the same list again; this keeps it to one run.
    if (m_filteringSource == source && m_filteringKind == kind)
        return; // on its way
    m_filteringSource = source;
    m_filteringKind = kind;
    // The worker holds its own reference to the source, so the list lives on even if the catalogue
    // changes meanwhile. The continuation runs in this object's thread, where the members may be
    // touched.
    QtConcurrent::run([source, kind] {
        return searchItemsOfType(*source, kind);
    }).then(this, [this, source, kind](ItemList list) {
        if (m_filteringSource != source || m_filteringKind != kind)
            return; // a newer result or kind is being filtered or shown
        m_filteringSource.reset();
        m_searchSource = source;
        m_searchKind = kind;
        m_searchList = std::move(list);
        // Builds again now that the cached source and kind match, so showSearch takes the finished
        // list and does not start another worker.
        buildBody();
    });
}

void HomeScreenState::buildBody()
{
    // The order of the branches is the order of precedence: the favourites, playlists and settings
    // pages come before the loading and error states, so they stay usable without a catalogue.
    // Search results follow, then the browsing and keyword sections, and the dashboard takes what
    // is left.
    const ContentState& state = m_deps.controller->state();
    const auto* loaded = std::get_if<ContentLoaded>(&state);

    // A new content generation: another all-items list, or another kind of
    // state. The browsing position stays; only derived values go.
    const int type = int(state.index());
    // A new query on the same all-items list is no new generation, so groups and votes survive a
    // search. In states without a catalogue the list is compared with null, so two errors in a row
    // count as the same.
    const bool newKey = loaded ? (m_contentType != type || m_contentList != loaded->allItems)
                               : (m_contentType != type || m_contentList != nullptr);
    if (newKey) {
        m_memo.clear();
        m_inferred.clear();
        m_votesRunning.clear();
        m_contentList = loaded ? loaded->allItems : nullptr;
        m_contentType = type;
        ++m_generation;
        if (loaded) {
            const quint64 generation = m_generation;
            afterNextFrame([this, generation] { startVotesAfterLoad(generation); });
        }
    }

    QString title, subtitle, errorText, noResultsMessage;
    QStringList noResultsNames;
    int returnIndex = -1;
    const int s = m_sectionIndex;
    // Collects the texts in locals and publishes them together under one signal. A branch that
    // does not set a value thereby clears what the page before it had left.
    auto finish = [&] {
        m_title = title;
        m_subtitle = subtitle;
        m_errorText = errorText;
        m_noResultsMessage = noResultsMessage;
        m_noResultsNames = noResultsNames;
        m_returnIndex = returnIndex;
        emit viewDataChanged();
    };

    if (s == int(HomeSection::favorites) || s == int(HomeSection::playlists)
        || s == int(HomeSection::settings)) {
        static const char* const pages[] = { "favorites", "playlists", "settings" };
        static const char16_t* const titles[] = { u"nav.favorites", u"nav.playlists", u"nav.settings" };
        // Sections 6, 7 and 8 map to positions 0, 1 and 2, so settings, 8, reads entry 2. The
        // arrays must follow the order of HomeSection.
        title = vexo::tr(titles[s - 6]);
        setBody(QString::fromLatin1(pages[s - 6]), QString());
        finish();
        return;
    }
    if (std::holds_alternative<ContentLoading>(state)) {
        title = vexo::tr(u"common.loading");
        setBody(QStringLiteral("loading"), QString());
        finish();
        return;
    }
    if (const auto* error = std::get_if<ContentError>(&state)) {
        errorText = translateErrorText(error->message);
        setBody(QStringLiteral("error"), QString());
        finish();
        return;
    }

    auto showSearch = [&](const QString& kind) {
        const ItemList& source = loaded->visibleItems;
        // The filtered list is reused while source and kind stay the same, so a mere rebuild
        // copies no items.
        if (m_searchSource != source || m_searchKind != kind || !m_searchList) {
            // An empty kind means all kinds; the source list is then shown itself, without a copy.
            if (kind.isEmpty() || !source) {
                m_searchList = source ? source : makeItemList({});
            } else if (source->size() < kFilterInPlaceItems) {
                m_searchList = searchItemsOfType(*source, kind);
            } else {
                // Too big for the UI thread: the screen stays as it is
                // until the worker's list is there.
                filterSearchInWorker(source, kind);
                return;
            }
            m_searchSource = source;
            m_searchKind = kind;
            // Drops any worker result still on its way, as the list made here is newer.
            m_filteringSource.reset();
        }
        title = vexo::tr(u"search.results");
        subtitle = QString::number(m_searchList->size());
        // The view that goes must not see the new list: resetting its rows
        // would move focus (the top bar's field) into it.
        setBody(QStringLiteral("search"), QStringLiteral("search:") + kind);
        showItems(m_searchList);
        finish();
    };

    const bool searching = loaded && !loaded->query.isEmpty();
    // Live, movies and series search within their own kind further down. The dashboard and the
    // keyword sections show hits of all kinds.
    if (searching && !(s >= 1 && s <= 3)) {
        showSearch(QString());
        return;
    }

    for (const BrowsingRow& row : kBrowsingRows) {
        if (row.section != s)
            continue;
        const QString kind = QString::fromLatin1(row.kind);
        if (searching) {
            showSearch(kind);
            return;
        }
        const ItemList items = itemsOfKind(kind);
        const CategoryMap byCat = byCategory(kind);
        const QStringList hidden = m_deps.storage->hiddenCategories(kind);
        // The hidden names are part of the key, for instance "live.News|Shop", so hiding a
        // category leads to fresh memo entries and not to groups that still contain it.
        const QString groupKey = kind + QLatin1Char('.') + hidden.join(QLatin1Char('|'));
        const CategoryMap visible = memoized<CategoryMap>(QStringLiteral("vis.") + groupKey,
            [&byCat, &hidden] { return dropHiddenCategories(byCat, hidden); });
        // The vote covers the hidden categories too, so its result still holds when one of them is
        // made visible again.
        startCountryVote(kind, byCat);
        const QString label = QString::fromLatin1(row.viewLabel);
        const CountryGroups* groups = countryGroups(groupKey, visible, kind);
        // Tested before the missing groups, so a kind without items says so at once and does not
        // wait behind a spinner.
        if (items->empty()) {
            noResultsMessage = vexo::tr(row.nothingKey);
            noResultsNames = sortedCategoryNames(*visible);
            title = vexo::tr(u"common.noResults");
            setBody(QStringLiteral("noResults"), QStringLiteral("noResults:") + label);
            finish();
            return;
        }
        // acceptVote rebuilds when the vote arrives and gets past this point.
        if (!groups) {
            title = vexo::tr(row.titleKey);
            setBody(QStringLiteral("spinner"), QStringLiteral("spinner:") + label);
            finish();
            return;
        }
        buildLevels(kind, groupKey, visible, label, QString::fromUtf16(row.titleKey), s);
        return;
    }
    for (const KeywordRow& row : kKeywordRows) {
        if (row.section != s)
            continue;
        const CategoryMap byCat = byCategory(QStringLiteral("live"));
        const QString groupKey = QString::fromLatin1(row.groupKey);
        const QStringList& words = s == int(HomeSection::sports) ? sportsKeywords() : kidsKeywords();
        // Keyed by the section's name alone, since the word lists are constant and the live map
        // changes only with the catalogue, which clears the memo.
        const CategoryMap filtered = memoized<CategoryMap>(QStringLiteral("kw.") + groupKey,
            [&byCat, &words] { return filterCategoriesByKeywords(byCat, words); });
        const QString label = QString::fromLatin1(row.viewLabel);
        if (filtered->empty()) {
            noResultsMessage = vexo::tr(row.nothingKey);
            noResultsNames = sortedCategoryNames(*byCat);
            title = vexo::tr(u"common.noResults");
            setBody(QStringLiteral("noResults"), QStringLiteral("noResults:") + label);
            finish();
            return;
        }
        // The live section and both keyword sections share one vote under "live", so whichever is
        // opened first pays for it.
        startCountryVote(QStringLiteral("live"), byCat);
        const CountryGroups* groups = countryGroups(groupKey, filtered, QStringLiteral("live"));
        if (!groups) {
            title = vexo::tr(row.titleKey);
            setBody(QStringLiteral("spinner"), QStringLiteral("spinner:") + label);
            finish();
            return;
        }
        buildLevels(QStringLiteral("live"), groupKey, filtered, label, QString::fromUtf16(row.titleKey), s);
        return;
    }

    // The dashboard (section 0 and any index outside 1 to 8): its own state
    // builds what it shows.
    title = vexo::tr(u"nav.dashboard");
    setBody(QStringLiteral("dashboard"), QStringLiteral("dashboard"));
    finish();
}

void HomeScreenState::buildLevels(const QString& kind, const QString& groupKey, const CategoryMap& categories,
    const QString& viewLabel, const QString& titleKey, int section)
{
    // Dereferenced without a check: a caller must have found the groups non-null just before, as
    // both call sites in buildBody do. This function sets the view's texts itself and does not go
    // through finish.
    const CountryGroups& groups = *countryGroups(groupKey, categories, kind);
    const QStringList& order = memoized<QStringList>(
        QStringLiteral("cs.") + groupKey, [&groups] { return sortedCountryGroupKeys(groups); });
    const ItemsByCategory& map = *categories;

    m_title = vexo::tr(titleKey);
    m_subtitle.clear();
    m_errorText.clear();
    m_noResultsMessage.clear();
    m_noResultsNames.clear();
    m_returnIndex = -1;

    if (!m_openCountry) {
        QVariantList tiles;
        for (const QString& code : order) {
            const QStringList names = groups.value(code);
            int count = 0;
            // The tile counts the items of all its categories: three with 50, 40 and 30 items give
            // c = 3 and n = 120 in the text below.
            for (const QString& name : names)
                count += categoryItemCount(map, name);
            tiles << QVariantMap { { QStringLiteral("code"), code },
                { QStringLiteral("name"), regionDisplayName(code) }, { QStringLiteral("count"), count },
                { QStringLiteral("text"),
                    vexo::trArgs(u"fmt.catItems",
                        { { QStringLiteral("c"), QString::number(names.size()) },
                            { QStringLiteral("n"), QString::number(count) } }) },
                { QStringLiteral("adult"), code == kAdultGroupKey },
                { QStringLiteral("accent"), accentOf(code) } };
        }
        // A country no longer in the list gives -1, the same as having none to return to.
        if (m_returnCountry)
            m_returnIndex = int(order.indexOf(*m_returnCountry));
        // The rows and texts are in place before setBody announces the page, so a view created on
        // that signal finds them ready.
        setCountries(std::move(tiles));
        emit viewDataChanged();
        setBody(QStringLiteral("countries"), QStringLiteral("countries:") + viewLabel);
        return;
    }
    // A country that is gone from the groups gives an empty list, and the page is shown without
    // rows.
    const QStringList names = groups.value(*m_openCountry);
    if (!m_openCategory) {
        QVariantList rows;
        for (const QString& name : names) {
            rows << QVariantMap { { QStringLiteral("name"), name },
                { QStringLiteral("count"), categoryItemCount(map, name) },
                { QStringLiteral("adult"), isAdultCategory(name) },
                { QStringLiteral("genre"), genreOf(name) } };
        }
        if (m_returnCategory)
            m_returnIndex = int(names.indexOf(*m_returnCategory));
        m_subtitle = regionDisplayName(*m_openCountry);
        setCategories(std::move(rows));
        emit viewDataChanged();
        setBody(QStringLiteral("categories"),
            QStringLiteral("categories:") + viewLabel + QLatin1Char(':') + *m_openCountry);
        return;
    }
    const QString category = *m_openCategory;
    // The country is not in the key, though the names tested below depend on it; the key consists
    // of groupKey and the category name.
    const ItemList list = memoized<ItemList>(QStringLiteral("il.") + groupKey + QLatin1Char(':') + category,
        [&map, &category, &names]() -> ItemList {
            // A category outside the open country's group shows an empty list.
            const ItemRun* items = names.contains(category) ? categoryItems(map, category) : nullptr;
            return items ? items->toList() : makeItemList({});
        });
    m_title = category;
    m_subtitle = QString::number(list->size());
    // The page changes before the rows, for the reason given in showSearch: the outgoing view must
    // not receive the new list.
    setBody(kind == QLatin1String("live") ? QStringLiteral("channels") : QStringLiteral("posters"),
        QStringLiteral("items:") + QString::number(section) + QLatin1Char(':') + category);
    showItems(list);
    emit viewDataChanged();
}

} // namespace vexo
