/*
 * Turns the catalogue controller's state into the start page's texts, counts and allowed actions.
 * Nothing of that state is copied: each getter looks at the controller again, and the changed
 * signal, forwarded from the catalogue adapter and the language, makes QML call the getters anew.
 * The page itself remembers just two things, whether it was shown before and why the last play
 * failed. The actions check the same conditions that the page's properties expose, so a call at
 * the wrong moment does nothing.
 */
#include "home/start_page_state.h"

#include "catalogue/content/content_controller.h"
#include "core/base/log.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"

#include <QVariantMap>

namespace vexo {

namespace {

// A null list counts as 0, so counts can pass the catalogue's list on unchecked.
int countOfType(const ItemList& items, QStringView type)
{
    if (!items)
        return 0;
    int n = 0;
    for (const ContentItem& item : *items)
        n += item.type == type ? 1 : 0;
    return n;
}

QVariantMap countEntry(const QString& label, int count)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("count"), count } };
}

} // namespace

StartPageState::StartPageState(QObject* parent)
    : StartPageState(ContentStateAdapter::instance(), &PlayerOpener::instance(), parent)
{
}

// Both pointers may be null and are held as QPointer, so they also become null when their object
// is destroyed; that is why the methods test them on every call. The focus nodes are children of
// this object and go with it.
StartPageState::StartPageState(ContentStateAdapter* content, PlayerOpener* player, QObject* parent)
    : QObject(parent)
    , m_content(content)
    , m_player(player)
    , m_playNode(new FocusNode(QStringLiteral("startPlay"), this))
    , m_languageNode(new FocusNode(QStringLiteral("startLanguage"), this))
    , m_retryNode(new FocusNode(QStringLiteral("startRetry"), this))
{
    if (m_content)
        connect(m_content, &ContentStateAdapter::changed, this, &StartPageState::changed);
    // Texts follow the language in place.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &StartPageState::changed);
}

StartPageState::~StartPageState() = default;

QString StartPageState::title() const
{
    return RootState::instance()->title();
}

QString StartPageState::notice() const
{
    return vexo::tr(u"add.comingSoon");
}

// The adapter, its controller and the state are tried in that order. A missing controller and a
// state that is neither loading, loaded nor error, such as one not asked yet, give the same "no
// content" text.
QString StartPageState::statusText() const
{
    const ContentController* controller = m_content ? m_content->controller() : nullptr;
    if (!controller)
        return vexo::tr(u"hide.noContent");
    const ContentState& state = controller->state();
    if (std::holds_alternative<ContentLoading>(state))
        return vexo::tr(u"common.loading");
    if (std::holds_alternative<ContentLoaded>(state))
        return m_content->playlistName();
    if (const auto* error = std::get_if<ContentError>(&state))
        return translateErrorText(error->message);
    return vexo::tr(u"hide.noContent");
}

QVariantList StartPageState::counts() const
{
    const ContentController* controller = m_content ? m_content->controller() : nullptr;
    // The pointer leads into the controller's own state, so it is used within this call and not
    // kept.
    const auto* loaded = controller ? std::get_if<ContentLoaded>(&controller->state()) : nullptr;
    if (!loaded)
        return {};
    const ItemList& all = loaded->allItems;
    return { countEntry(vexo::tr(u"sec.liveTv"), countOfType(all, u"live")),
        countEntry(vexo::tr(u"sec.movies"), countOfType(all, u"movie")),
        countEntry(vexo::tr(u"sec.series"), countOfType(all, u"series")),
        countEntry(vexo::tr(u"common.categories"), m_content->categoryCount()) };
}

bool StartPageState::canRetry() const
{
    const ContentController* controller = m_content ? m_content->controller() : nullptr;
    return controller && std::holds_alternative<ContentError>(controller->state());
}

// True only with a loaded state and a non-empty visible list. play relies on this to read the
// state and index 0 without further checks.
bool StartPageState::canPlay() const
{
    const ContentController* controller = m_content ? m_content->controller() : nullptr;
    const auto* loaded = controller ? std::get_if<ContentLoaded>(&controller->state()) : nullptr;
    return loaded && loaded->visibleItems && !loaded->visibleItems->empty();
}

// The key is translated on each read, so a failure already on show follows a language change.
QString StartPageState::playerError() const
{
    return m_playerError.isEmpty() ? QString() : translateErrorText(m_playerError);
}

QString StartPageState::playLabel() const
{
    return vexo::tr(u"dash.watchNow");
}
QString StartPageState::languageLabel() const
{
    return vexo::tr(u"settings.language");
}
QString StartPageState::retryLabel() const
{
    return vexo::tr(u"common.retry");
}

void StartPageState::sendLoad()
{
    if (!m_content) {
        debugLog(QStringLiteral("[START] no catalogue to load"));
        return;
    }
    debugLog(QStringLiteral("[START] load the stored playlist"));
    m_content->loadStoredPlaylist(false);
}

void StartPageState::shown()
{
    if (m_started)
        return;
    // Set before the load is sent, so a signal that leads back here during the load cannot start a
    // second one.
    m_started = true;
    // After the splash the catalogue is loaded already: only a controller
    // that has not been asked yet gets the stored load.
    if (!m_content || !m_content->controller()
        || std::holds_alternative<ContentInitial>(m_content->controller()->state()))
        sendLoad();
    // Focus is requested even when no load was needed.
    m_playNode->requestFocus();
}

void StartPageState::retry()
{
    if (!canRetry())
        return;
    // The retry button goes while the load runs; focus stays on the page.
    if (m_retryNode->hasPrimaryFocus())
        m_playNode->requestFocus();
    sendLoad();
}

void StartPageState::play()
{
    if (!canPlay() || !m_player)
        return;
    // std::get throws on another alternative; canPlay has just established that the state is
    // loaded.
    const auto& loaded = std::get<ContentLoaded>(m_content->controller()->state());
    QString error;
    if (!m_player->open(loaded.visibleItems, 0, &error)) {
        debugLog(QStringLiteral("[START] the player did not open"));
        // A failed open emits changed even when the message is the same as before; a successful
        // one emits only if there was an old message to remove.
        m_playerError = error;
        emit changed();
        return;
    }
    if (!m_playerError.isEmpty()) {
        m_playerError.clear();
        emit changed();
    }
}

void StartPageState::openLanguage()
{
    emit languageScreenRequested();
}

} // namespace vexo
