/*
 * Runs one player visit at a time: open builds the state, has the root push the page with it and
 * then starts it, and close pops the page and disposes of the state. The member m_state marks the
 * running visit, and leave requests are checked against it. The engine factory, host and hooks are
 * handed over at each open, so changing them leaves a running visit alone.
 */
#include "home/player_opener.h"

#include "catalogue/content/content_controller.h"
#include "core/base/log.h"
#include "core/shell/root_state.h"
#include "player/mpv_engine.h"
#include "player/player_screen.h"

#include <QTimer>

namespace vexo {

namespace {

std::unique_ptr<PlayerEngine> makeMpvEngine()
{
    QString error;
    std::unique_ptr<PlayerEngine> engine = MpvEngine::create({}, &error);
    if (!engine)
        debugLog(QStringLiteral("[PLAYER] engine not created: ") + error);
    return engine;
}

} // namespace

PlayerOpener& PlayerOpener::instance()
{
    static PlayerOpener* opener = new PlayerOpener(); // kept for the run
    return *opener;
}

PlayerOpener::PlayerOpener()
    : PlayerOpener(Options {})
{
}

PlayerOpener::PlayerOpener(Options options, QObject* parent)
    : QObject(parent)
    , m_root(options.root ? options.root : RootState::instance())
    , m_host(options.host ? options.host : &m_desktopHost)
    , m_createEngine(
          options.createEngine ? std::move(options.createEngine) : PlayerEngineFactory(&makeMpvEngine))
    , m_timings(options.timings)
{
}

PlayerOpener::~PlayerOpener()
{
    close();
}

void PlayerOpener::setEngineFactory(PlayerEngineFactory factory)
{
    m_createEngine = factory ? std::move(factory) : PlayerEngineFactory(&makeMpvEngine);
}

void PlayerOpener::setHost(PlayerHost* host)
{
    m_host = host ? host : &m_desktopHost;
}

void PlayerOpener::setSubtitles(PlayerSubtitleHooks* hooks, std::function<void(PlayerScreenState*)> onVisit)
{
    m_subtitles = hooks;
    m_onVisit = std::move(onVisit);
}

PlayerScreenState* PlayerOpener::open(ItemList items, int index, QString* error)
{
    close();
    PlayerScreenDeps deps;
    deps.host = m_host;
    deps.subtitles = m_subtitles;
    deps.createEngine = m_createEngine;
    deps.timings = m_timings;
    // Evaluated when called, not at open, so the credentials follow the playlist the controller
    // has loaded at that moment.
    deps.playlistCredentials = []() -> std::optional<XtreamCredentials> {
        const auto* loaded = std::get_if<ContentLoaded>(&ContentController::instance().state());
        if (!loaded || !loaded->playlist)
            return std::nullopt;
        return xtreamCredentials(*loaded->playlist);
    };
    auto* state = new PlayerScreenState(std::move(items), index, std::move(deps), this);
    if (!m_root->requestPush(PlayerScreen::pageUrl(), state)) {
        if (error)
            *error = QStringLiteral("player.failed");
        // The state was not yet recorded in m_state, so after a refused push no visit counts as
        // running.
        delete state;
        return nullptr;
    }
    m_state = state;
    // The page's own back chain decides when to leave.
    connect(state, &PlayerScreenState::leaveRequested, this, [this, state] {
        if (m_state == state)
            QTimer::singleShot(0, this, [this, state] {
                // Checked again on the later turn, because a close or another open may have come
                // in between, and an old request must not end a newer visit.
                if (m_state == state)
                    close();
            });
    });
    if (m_onVisit)
        m_onVisit(state);
    state->start();
    return state;
}

void PlayerOpener::close()
{
    if (!m_state)
        return;
    PlayerScreenState* state = m_state;
    // Cleared before the pop and the dispose, so a close or leave request arriving during them
    // finds no visit to end twice.
    m_state = nullptr;
    m_root->requestPop(state);
    // The visit ends now; the page and its state go on the next turn.
    state->dispose();
    state->deleteLater();
}

} // namespace vexo
