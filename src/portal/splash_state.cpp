#include "portal/splash_state.h"

#include "catalogue/content/content_controller.h"
#include "core/base/log.h"
#include "core/i18n/app_language.h"
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/models/playlist_entry.h"
#include "core/shell/account_card.h"
#include "core/storage/storage_service.h"
#include "portal/backend_client.h"

#include <QTimer>
#include <exception>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace vexo {

namespace {

QUrl& homePageUrl()
{
    static QUrl url;
    return url;
}

SplashState::Options& defaultOptions()
{
    static SplashState::Options options;
    return options;
}

// Registration and then the sync, started by start() once the waiter
// listens; finished carries the sync's result. Deletes itself afterwards.
class PortalChain : public QObject {
    Q_OBJECT
public:
    explicit PortalChain(BackendClient& backend)
        : m_backend(backend)
    {
    }
    void start() { run(); }

signals:
    void finished(vexo::PortalSyncResult result);

private:
    QCoro::Task<void> run()
    {
        co_await m_backend.registerDevice();
        const PortalSyncResult result = co_await m_backend.syncRemotePlaylists();
        emit finished(result);
        deleteLater();
    }
    BackendClient& m_backend;
};

// The first answer of the controller after it was made: ContentLoaded, or an
// error (ContentError's message; "err.playlist" for ContentInitial, which a
// stored load without a saved list answers, or a controller that goes away;
// "err.timeout" after the limit).
class LoadWaiter : public QObject {
    Q_OBJECT
public:
    LoadWaiter(ContentController& controller, std::chrono::milliseconds limit)
        : m_controller(&controller)
    {
        connect(&controller, &ContentController::stateChanged, this, [this] {
            if (!m_controller)
                return;
            const ContentState& s = m_controller->state();
            if (std::holds_alternative<ContentLoaded>(s))
                finish(std::nullopt);
            else if (const auto* e = std::get_if<ContentError>(&s))
                finish(e->message);
            else if (std::holds_alternative<ContentInitial>(s))
                finish(QStringLiteral("err.playlist"));
        });
        connect(&controller, &QObject::destroyed, this, [this] { finish(QStringLiteral("err.playlist")); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(QStringLiteral("err.timeout")); });
        m_timer.start(limit);
    }
    bool done() const { return m_done; }
    void cutShort() { finish(QStringLiteral("err.playlist")); }
    // None for ContentLoaded, else the error message.
    std::optional<QString> error() const { return m_error; }

signals:
    void answered();

private:
    void finish(std::optional<QString> error)
    {
        if (m_done)
            return;
        m_done = true;
        m_error = std::move(error);
        m_timer.stop();
        emit answered();
    }
    QPointer<ContentController> m_controller;
    QTimer m_timer;
    bool m_done = false;
    std::optional<QString> m_error;
};

// Reached at its limit or when reach() is called first; once.
class Deadline : public QObject {
    Q_OBJECT
public:
    explicit Deadline(std::chrono::milliseconds limit)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Deadline::reach);
        m_timer.start(limit);
    }
    void reach()
    {
        if (m_reached)
            return;
        m_reached = true;
        m_timer.stop();
        emit reached();
    }

signals:
    void reached();

private:
    QTimer m_timer;
    bool m_reached = false;
};

} // namespace

void SplashState::setHomePage(const QUrl& page)
{
    homePageUrl() = page;
}

QUrl SplashState::homePage()
{
    return homePageUrl();
}

void SplashState::setDefaultOptions(Options options)
{
    defaultOptions() = std::move(options);
}

SplashState::SplashState(QObject* parent)
    : SplashState(defaultOptions(), parent)
{
}

SplashState::SplashState(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (AppLanguage* language = AppLanguage::instance())
        connect(language, &AppLanguage::codeChanged, this, &SplashState::changed);
}

QString SplashState::syncMessage() const
{
    return m_syncMessage ? vexo::tr(*m_syncMessage) : QString();
}

QString SplashState::bootError() const
{
    return m_bootError ? translateErrorText(*m_bootError) : QString();
}

QVariantMap SplashState::account() const
{
    return m_account ? accountCardData(accountCardView(*m_account, storage().now())) : QVariantMap();
}

SplashState::~SplashState() = default;

StorageService& SplashState::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

BackendClient& SplashState::backend() const
{
    return m_options.backend ? *m_options.backend : BackendClient::instance();
}

ContentController& SplashState::controller() const
{
    return m_options.controller ? *m_options.controller : ContentController::instance();
}

std::optional<PlaylistEntry> SplashState::activePlaylist() const
{
    if (m_options.activePlaylist)
        return m_options.activePlaylist();
    return storage().activePlaylist();
}

void SplashState::start()
{
    if (m_started)
        return;
    m_started = true;
    runBootSequence(true);
}

void SplashState::showBrokenLink(const QString& message)
{
    m_loading = false;
    m_bootError = message;
    const std::optional<PlaylistEntry> active = activePlaylist();
    m_playlistName = active ? active->name : QString();
    m_account = storage().readStoredXtreamAccount();
    emit changed();
}

// 1. The store is ready (init returns at once once it is). 2. The portal
// step (start-up and retry). 3.-4. No active playlist: after 500 ms the
// first-run card. 5. Listen to the controller, send LoadStoredPlaylist and
// wait (240 s) for its answer: ContentLoaded replaces the splash, an error
// shows the broken-link card.
QCoro::Task<void> SplashState::runBootSequence(bool syncPortal)
{
    QPointer<SplashState> self(this);
    const quint64 generation = ++m_bootGeneration;
    const auto current = [&] { return self && !self->m_left && self->m_bootGeneration == generation; };
    try {
        if (!storage().isInitialized())
            storage().init();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[BOOT] Store not ready: ") + QString::fromUtf8(e.what()));
        showBrokenLink(QStringLiteral("err.playlist"));
        co_return;
    }
    if (syncPortal)
        co_await syncPortalWithLimit();
    if (!current())
        co_return;

    if (!activePlaylist()) {
        co_await QCoro::sleepFor(m_options.timings.firstRunDelay);
        if (!current())
            co_return;
        m_loading = false;
        emit changed();
        co_return;
    }

    ContentController& content = controller();
    // Not a child: it must outlive this state to resume the wait, which the
    // state's end cuts short.
    auto* waiter = new LoadWaiter(content, m_options.timings.loadLimit);
    connect(this, &QObject::destroyed, waiter, &LoadWaiter::cutShort);
    content.submitContentEvent(LoadStoredPlaylist { false });
    if (!waiter->done())
        co_await qCoro(waiter, &LoadWaiter::answered);
    const std::optional<QString> error = waiter->error();
    waiter->deleteLater();
    if (!current())
        co_return;
    if (error) {
        showBrokenLink(*error);
        co_return;
    }
    m_left = true;
    emit homeRequested();
}

// Only for a remote backend: registration, then the sync, within one limit.
// In time, the sync has stored its playlists. After the limit the chain goes
// on; its success with a changed active playlist sends one
// LoadStoredPlaylist while this splash is still shown.
QCoro::Task<void> SplashState::syncPortalWithLimit()
{
    BackendClient& client = backend();
    if (!client.isBackendRemote())
        co_return;
    QPointer<SplashState> self(this);
    QPointer<ContentController> content(&controller());
    auto* chain = new PortalChain(client);
    // Shared with the late handler, which may run after this frame is gone.
    const auto inTime = std::make_shared<bool>(false);
    const auto timedOut = std::make_shared<bool>(false);
    QObject::connect(
        chain, &PortalChain::finished, chain, [self, content, inTime, timedOut](const PortalSyncResult& r) {
            if (!*timedOut) {
                *inTime = true;
                return;
            }
            if (r.success && r.changed && self && !self->m_left && content) {
                debugLog(QStringLiteral("[BOOT] Late portal result changed the active playlist; loading it"));
                content->submitContentEvent(LoadStoredPlaylist { false });
            }
        });
    auto* limit = new Deadline(m_options.timings.portalLimit);
    QObject::connect(chain, &PortalChain::finished, limit, &Deadline::reach);
    connect(this, &QObject::destroyed, limit, &Deadline::reach);
    chain->start();
    if (!*inTime)
        co_await qCoro(limit, &Deadline::reached);
    limit->deleteLater();
    if (!self)
        co_return;
    if (!*inTime) {
        *timedOut = true;
        debugLog(QStringLiteral("[BOOT] Portal sync is still running after the limit; going on"));
    }
}

void SplashState::syncFromFirstRun()
{
    if (m_syncing)
        return;
    runSync();
}

QCoro::Task<void> SplashState::runSync()
{
    QPointer<SplashState> self(this);
    m_syncing = true;
    m_syncMessage.reset();
    emit changed();
    BackendClient& client = backend();
    co_await client.registerDevice();
    const PortalSyncResult result = co_await client.syncRemotePlaylists();
    if (!self || m_left)
        co_return;
    if (result.success && result.count >= 1) {
        m_loading = true;
        emit changed();
        co_await runBootSequence(false);
        co_return;
    }
    m_syncing = false;
    m_syncMessage = result.success ? QStringLiteral("splash.syncNone") : QStringLiteral("dev.syncFailed");
    emit changed();
}

void SplashState::retryBoot()
{
    runRetry();
}

QCoro::Task<void> SplashState::runRetry()
{
    try {
        storage().clearXtreamAccount();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[BOOT] Could not clear the stored account: ") + QString::fromUtf8(e.what()));
    }
    m_bootError.reset();
    m_account.reset();
    m_loading = true;
    m_syncing = false;
    emit changed();
    co_await runBootSequence(true);
}

} // namespace vexo

#include "splash_state.moc"
