#pragma once
// What the home screen's top bar does about updates, release notes and the
// account: the update check followed by the changelog fetch at home start,
// the badges (TopBarCounts) and the actions behind the bar's buttons, which
// mark what was seen and show the notifications, messages and account panels
// and the update dialog through the root view's dialog layer. The home area
// reaches it through the hooks of HomeScreenDeps, which the application wires.
//
//   HomeUpdates& updates = HomeUpdates::instance();
//   updates.refreshUpdateAndChangelog();      // not awaited
//   updates.openPanel("messages");            // a top-bar button
//   connect(&updates, &HomeUpdates::countsChanged, ...);
#include "portal/changelog.h"
#include "portal/top_bar_panels.h"
#include "portal/update_counts.h"
#include "portal/update_dialog_state.h"
#include "portal/update_service.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vexo {

class RootState;
class StorageService;

struct HomeUpdatesOptions {
    UpdateService* service = nullptr; // UpdateService::instance()
    Changelog* changelog = nullptr; // Changelog::instance()
    StorageService* storage = nullptr; // StorageService::instance()
    RootState* root = nullptr; // RootState::instance()
    // The backend's base address (for the download page); empty: the
    // configured one.
    QString baseUrl;
    // Opens a page in the browser; true when it opened (openExternalUrl).
    std::function<bool(const QString&)> openUrl;
    // The installed version text (QCoreApplication::applicationVersion).
    std::function<QString()> appVersion;
    std::function<QDateTime()> now; // QDateTime::currentDateTime
    CopyableValueState::Clipboard clipboard; // the system clipboard
    PanelTimings timings;
};

class HomeUpdates : public QObject {
    Q_OBJECT
public:
    explicit HomeUpdates(HomeUpdatesOptions options = {}, QObject* parent = nullptr);
    ~HomeUpdates() override;
    static HomeUpdates& instance();

    UpdateService* service() const { return m_options.service; }
    Changelog* changelog() const { return m_options.changelog; }

    // The badges as the latest check, the changelog and the seen versions
    // give them now.
    TopBarCounts counts() const;
    // The latest check offers a newer release (the top bar's update pill).
    bool updateAvailable() const;
    // The version whose release notes the messages panel shows.
    QString messagesVersion() const;

    // The check, then the changelog fetch; the badges follow each.
    QCoro::Task<> refreshUpdateAndChangelog();
    void sweepOldDownloads();

    // A top-bar action by name: "notifications", "messages", "account" or
    // "update". Not awaited; one panel or dialog shows at a time, so a
    // second press while one shows does nothing.
    void openPanel(const QString& name);
    QCoro::Task<> openNotificationsPanel();
    QCoro::Task<> openMessagesPanel();
    QCoro::Task<> openAccountPanel();
    QCoro::Task<> openUpdateDialog();

    // base without trailing "/" + "/download"
    QString downloadPageUrl() const;
    // Opens the download page; a notice with its address when it does not open.
    void openDownloadPage();
    bool isShowing() const { return m_showing; }

signals:
    // counts() or updateAvailable() may have changed.
    void countsChanged();
    // A panel or the update dialog was handed to the dialog layer (tests).
    void panelOpened(QObject* state);

private:
    void refreshCounts();
    QCoro::Task<> showPanel(TopBarPanelState* panel);
    QCoro::Task<> runUpdateDialog();

    HomeUpdatesOptions m_options;
    TopBarCounts m_counts;
    bool m_updateAvailable = false;
    bool m_showing = false;
};

} // namespace vexo
