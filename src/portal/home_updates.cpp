/*
 * Connects the update check, the changelog and the stored "seen" versions to the top bar's badges,
 * panels and update dialog. refreshCounts is the meeting point: it recomputes the badges after
 * each step and emits countsChanged only on a difference. The open functions are coroutines that
 * share m_showing, so one panel or dialog is up at a time, and a ShowingGuard lowers the flag when
 * they end. They work through the pointers in m_options, which the constructor fills in before
 * anything else runs.
 */
#include "portal/home_updates.h"

#include "core/base/log.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "library/settings_dialogs.h"
#include "platform/external_url.h"
#include "portal/backend_address.h"

#include <QCoreApplication>
#include <qcoro/qcorosignal.h>

namespace vexo {

namespace {

const QUrl kUpdateDialogView(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/UpdateDialog.qml"));

// Resets the "showing" flag however the coroutine leaves.
struct ShowingGuard {
    // flag points at a member of owner, so it dangles once owner is destroyed. The QPointer turns
    // null then, and the destructor skips the write.
    QPointer<HomeUpdates> owner;
    bool* flag;
    ~ShowingGuard()
    {
        if (owner)
            *flag = false;
    }
};

} // namespace

HomeUpdates::HomeUpdates(HomeUpdatesOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Only options the caller left empty get a default, so replacements passed in stay. These
    // lines must come before refreshCounts below, which already reads through service, storage,
    // changelog and appVersion.
    if (!m_options.service)
        m_options.service = &UpdateService::instance();
    if (!m_options.changelog)
        m_options.changelog = &Changelog::instance();
    if (!m_options.storage)
        m_options.storage = &StorageService::instance();
    if (!m_options.root)
        m_options.root = RootState::instance();
    if (m_options.baseUrl.isEmpty())
        m_options.baseUrl = configuredBackendBaseUrl();
    if (!m_options.openUrl)
        m_options.openUrl = [](const QString& url) { return openExternalUrl(url); };
    if (!m_options.appVersion)
        m_options.appVersion = [] { return QCoreApplication::applicationVersion(); };
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    connect(m_options.changelog, &Changelog::releasesChanged, this, &HomeUpdates::refreshCounts);
    // Sets the starting badges from what is stored and known now. Nobody outside can be connected
    // yet, so later readers should ask counts() for the first values.
    refreshCounts();
}

HomeUpdates::~HomeUpdates() = default;

HomeUpdates& HomeUpdates::instance()
{
    static HomeUpdates* updates = new HomeUpdates();
    return *updates;
}

TopBarCounts HomeUpdates::counts() const
{
    return computeTopBarCounts(m_options.service->latest(), m_options.appVersion(),
        m_options.storage->noticeSeenVersion(), m_options.storage->changelogSeenVersion(),
        m_options.changelog->releases());
}

bool HomeUpdates::updateAvailable() const
{
    const std::optional<UpdateInfo>& latest = m_options.service->latest();
    return latest && latest->isUpdateAvailable();
}

QString HomeUpdates::messagesVersion() const
{
    return vexo::messagesVersion(m_options.appVersion(), m_options.service->latest());
}

void HomeUpdates::refreshCounts()
{
    const TopBarCounts now = counts();
    const bool available = updateAvailable();
    // Availability is compared as well as the counts, so the update pill follows even when the
    // badge numbers stay equal.
    if (now == m_counts && available == m_updateAvailable)
        return;
    // Stored before the signal: a slot that leads back into this function finds equal values and
    // stops there.
    m_counts = now;
    m_updateAvailable = available;
    debugLog(QStringLiteral("[UPDATE] ") + now.text());
    emit countsChanged();
}

QCoro::Task<> HomeUpdates::refreshUpdateAndChangelog()
{
    QPointer<HomeUpdates> self(this);
    QCoro::Task<std::optional<UpdateInfo>> check = m_options.service->checkForUpdate();
    const std::optional<UpdateInfo> info = co_await std::move(check);
    if (!self)
        co_return;
    // An offered update shows at once instead of waiting for the changelog fetch to finish.
    if (info && info->isUpdateAvailable())
        refreshCounts();
    QCoro::Task<> fetch = m_options.changelog->fetchChangelog();
    co_await std::move(fetch);
    if (!self)
        co_return;
    // Runs whatever the fetch gave. releasesChanged is not emitted when the fetch fails, and this
    // call still picks up the result of the check.
    refreshCounts();
}

void HomeUpdates::sweepOldDownloads()
{
    m_options.service->sweepOldDownloads();
}

// The returned tasks are dropped on purpose of the call style: a QCoro task starts at once and
// runs on without its Task object. An unknown name does nothing.
void HomeUpdates::openPanel(const QString& name)
{
    if (name == QLatin1String("notifications"))
        openNotificationsPanel();
    else if (name == QLatin1String("messages"))
        openMessagesPanel();
    else if (name == QLatin1String("account"))
        openAccountPanel();
    else if (name == QLatin1String("update"))
        openUpdateDialog();
}

QCoro::Task<> HomeUpdates::showPanel(TopBarPanelState* panel)
{
    QPointer<HomeUpdates> self(this);
    QPointer<TopBarPanelState> watch(panel);
    // A slot of panelOpened may destroy the panel, so watch is tested before exec is called on it.
    emit panelOpened(panel);
    if (!watch)
        co_return;
    QCoro::Task<bool> shown = panel->exec();
    co_await std::move(shown);
    if (self)
        refreshCounts();
}

QCoro::Task<> HomeUpdates::openNotificationsPanel()
{
    if (m_showing)
        co_return;
    m_showing = true;
    QPointer<HomeUpdates> self(this);
    bool chosen = false;
    {
        // The guard lives in its own block so that m_showing is false again before
        // openUpdateDialog is called below; with the flag still up, that call would return at
        // once.
        ShowingGuard guard { self, &m_showing };
        // A copy, so the version marked as seen and the one in the panel stay the same even if the
        // service gets a newer result meanwhile.
        const std::optional<UpdateInfo> info = m_options.service->latest();
        // Seen from the moment the panel opens, installed or not.
        if (const std::optional<QString> seen = noticeToMarkSeen(info))
            m_options.storage->setNoticeSeenVersion(*seen);
        refreshCounts();
        DialogPtr<NotificationsPanelState> panel
            = makeDialog<NotificationsPanelState>(info, m_options.timings, m_options.root);
        QCoro::Task<> shown = showPanel(panel.get());
        co_await std::move(shown);
        if (!self)
            co_return;
        // Read before the block ends, because the panel is destroyed with it.
        chosen = panel->updateChosen();
    }
    // "Update now": the panel has closed; the update dialog follows.
    if (chosen) {
        QCoro::Task<> dialog = openUpdateDialog();
        co_await std::move(dialog);
    }
}

QCoro::Task<> HomeUpdates::openMessagesPanel()
{
    if (m_showing)
        co_return;
    m_showing = true;
    QPointer<HomeUpdates> self(this);
    ShowingGuard guard { self, &m_showing };
    const QString version = messagesVersion();
    // This refers to the changelog's own vector, which a fetch can replace. It is read only before
    // the wait below; keep it that way when adding code after the co_await.
    const std::vector<ChangelogRelease>& releases = m_options.changelog->releases();
    // Seen from the moment the panel opens, read or not.
    if (const std::optional<QString> seen
        = changelogToMarkSeen(m_options.appVersion(), m_options.service->latest(), releases))
        m_options.storage->setChangelogSeenVersion(*seen);
    refreshCounts();
    DialogPtr<MessagesPanelState> panel = makeDialog<MessagesPanelState>(
        vexo::messageBlocks(releases, version, currentLanguageCode()), m_options.timings, m_options.root);
    QCoro::Task<> shown = showPanel(panel.get());
    co_await std::move(shown);
}

QCoro::Task<> HomeUpdates::openAccountPanel()
{
    if (m_showing)
        co_return;
    m_showing = true;
    QPointer<HomeUpdates> self(this);
    ShowingGuard guard { self, &m_showing };
    QString key, id;
    std::optional<PlaylistEntry> playlist;
    std::optional<XtreamAccountInfo> account;
    // The reads stop at the first exception and keep what they have: if activePlaylist() throws,
    // key and id are still shown while playlist and account stay empty. The panel opens in either
    // case.
    try {
        key = m_options.storage->deviceKey();
        id = m_options.storage->deviceId();
        playlist = m_options.storage->activePlaylist();
        account = m_options.storage->readStoredXtreamAccount();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[ACCOUNT] the store is not ready: ") + QString::fromUtf8(e.what()));
    }
    const SubscriptionSummary summary
        = subscriptionSummary(playlist, account, m_options.now(), currentLanguageCode());
    DialogPtr<AccountPanelState> panel = makeDialog<AccountPanelState>(
        key, id, summary, m_options.timings, m_options.clipboard, m_options.root);
    QCoro::Task<> shown = showPanel(panel.get());
    co_await std::move(shown);
}

QString HomeUpdates::downloadPageUrl() const
{
    return trimmedBackendBase(m_options.baseUrl) + QStringLiteral("/download");
}

void HomeUpdates::openDownloadPage()
{
    const QString url = downloadPageUrl();
    if (!m_options.openUrl(url))
        showNotice(vexo::tr(u"upd.title"), url, m_options.root);
}

QCoro::Task<> HomeUpdates::openUpdateDialog()
{
    if (m_showing)
        co_return;
    m_showing = true;
    QPointer<HomeUpdates> self(this);
    ShowingGuard guard { self, &m_showing };
    // The coroutine holds the dialog through this pointer, so it lives until the function ends,
    // including the wait for closing.
    DialogPtr<UpdateDialogState> dialog(
        new UpdateDialogState(m_options.service, m_options.openUrl, downloadPageUrl()));
    // The slot may run after the root is gone; through the QPointer it then passes null rather
    // than a dangling pointer.
    QPointer<RootState> root(m_options.root);
    connect(dialog.get(), &UpdateDialogState::noticeRequested, this,
        [root](const QString& title, const QString& text) { showNotice(title, text, root); });
    emit panelOpened(dialog.get());
    // Without a window that takes the dialog, nothing would close it. Returning here frees the
    // dialog and lets the guard lower m_showing, so a later press can try again.
    if (!m_options.root || !m_options.root->requestDialog(kUpdateDialogView, dialog.get())) {
        debugLog(QStringLiteral("[UPDATE] no window shows the update dialog"));
        co_return;
    }
    // The dialog may have closed while requestDialog was running. Waiting for closeRequested after
    // that would not end, and m_showing would block every later panel.
    if (dialog->isOpen()) {
        auto closed = qCoro(dialog.get(), &UpdateDialogState::closeRequested);
        co_await std::move(closed);
    }
    if (self)
        refreshCounts();
}

} // namespace vexo
