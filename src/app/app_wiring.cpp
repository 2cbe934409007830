#include "app/app_wiring.h"

#include "catalogue/content/content_controller.h"
#include "core/base/log.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"
#include "core/shell/start_page_state.h"
#include "player/mpv_engine.h"
#include "player/player_screen.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vexo {

namespace {

// The start page's view of a ContentController state.
CatalogueSnapshot snapshotOf(const ContentController& controller)
{
    CatalogueSnapshot s;
    const ContentState& state = controller.state();
    if (std::holds_alternative<ContentLoading>(state)) {
        s.kind = CatalogueSnapshot::Kind::Loading;
    } else if (const auto* error = std::get_if<ContentError>(&state)) {
        s.kind = CatalogueSnapshot::Kind::Error;
        s.errorMessage = error->message;
    } else if (const auto* loaded = std::get_if<ContentLoaded>(&state)) {
        s.kind = CatalogueSnapshot::Kind::Loaded;
        s.allItems = loaded->allItems;
        s.visibleItems = loaded->visibleItems;
        s.categoryCount = loaded->categories ? int(loaded->categories->size()) : 0;
        if (loaded->playlist)
            s.playlistName = loaded->playlist->name;
        else if (controller.currentPlaylist())
            s.playlistName = controller.currentPlaylist()->name;
    }
    return s;
}

CatalogueLink contentControllerLink()
{
    CatalogueLink link;
    link.read = [](QObject* controller) {
        auto* c = qobject_cast<ContentController*>(controller);
        return c ? snapshotOf(*c) : CatalogueSnapshot {};
    };
    link.loadStored = [](QObject* controller) {
        if (auto* c = qobject_cast<ContentController*>(controller))
            c->add(LoadStoredPlaylist { false });
    };
    link.watch = [](QObject* controller, QObject* context, std::function<void()> changed) {
        if (auto* c = qobject_cast<ContentController*>(controller))
            QObject::connect(c, &ContentController::stateChanged, context, std::move(changed));
    };
    return link;
}

} // namespace

void provideContentController()
{
    // The catalogue refuses to refresh in place while the player shows.
    ContentController::setApplicationVideoModeSource(
        [] { return ShellState::instance()->videoModeActive(); });
    RootState::instance()->setContentControllerFactory(
        []() -> QObject* { return &ContentController::instance(); });
    // The start page reads that controller through this link.
    StartPageState::setCatalogueLink(contentControllerLink());
}

PlayerLauncher::PlayerLauncher(RootView& root, PlayerEngineFactory createEngine, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_createEngine(std::move(createEngine))
{
    if (!m_createEngine) {
        m_createEngine = []() -> std::unique_ptr<PlayerEngine> {
            QString error;
            std::unique_ptr<PlayerEngine> engine = MpvEngine::create({}, &error);
            if (!engine)
                debugLog(QStringLiteral("[PLAYER] engine not created: ") + error);
            return engine;
        };
    }
}

PlayerLauncher::~PlayerLauncher()
{
    if (m_installed)
        RootState::instance()->setPlayerHooks({});
    close();
}

QQuickItem* PlayerLauncher::open(ItemList items, int index, QString* error)
{
    close();
    QQuickWindow* window = m_root.window();
    QQmlApplicationEngine* engine = m_root.engine();
    if (!window || !engine) {
        if (error)
            *error = QStringLiteral("the root view has not started");
        return nullptr;
    }
    PlayerScreenDeps deps;
    deps.host = &m_host;
    deps.createEngine = m_createEngine;
    QQuickItem* view = PlayerScreen(std::move(items), index).build(*engine, nullptr, std::move(deps), error);
    if (!view)
        return nullptr;
    QVariant pushed;
    QMetaObject::invokeMethod(
        window, "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, QVariant::fromValue(view)));
    if (!pushed.toBool()) {
        if (error)
            *error = QStringLiteral("the player page could not be shown");
        delete view;
        return nullptr;
    }
    m_view = view;
    return view;
}

void PlayerLauncher::close()
{
    if (!m_view)
        return;
    QQuickItem* view = m_view;
    m_view = nullptr;
    if (QQuickWindow* window = m_root.window()) {
        QVariant popped;
        QMetaObject::invokeMethod(
            window, "popPage", Q_RETURN_ARG(QVariant, popped), Q_ARG(QVariant, QVariant::fromValue(view)));
    }
    // Destroying the view ends the visit (its state's end steps run).
    delete view;
}

void PlayerLauncher::install()
{
    m_installed = true;
    RootState::instance()->setPlayerHooks(
        { [this](ItemList items, int index, QString* error) { return open(std::move(items), index, error); },
            [this] { close(); } });
}

} // namespace vexo
