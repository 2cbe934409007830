#pragma once
// UpdateService: reads the backend's update manifest, says whether a newer
// release exists, downloads its Windows installer into the temporary folder
// with progress, starts it only when its SHA-256 digest matches the
// manifest's, and ends the application shortly after; it also sweeps old
// downloaded packages. One installation runs at a time.
//
//   UpdateService service(options);
//   std::optional<UpdateInfo> info = co_await service.checkForUpdate();
//   if (info && info->isUpdateAvailable())
//       std::optional<QString> error = co_await service.installUpdate(*info, onProgress);
#include "platform/installer_launcher.h"
#include "portal/update_info.h"
#include "portal/update_timings.h"

#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

// The installed application's version text and build number text.
struct AppInfo {
    QString version;
    QString build;
};

// The build's version and build number (VEXO_APP_VERSION, VEXO_APP_BUILD).
AppInfo builtInAppInfo();

struct UpdateServiceOptions {
    // The backend's base address (https, or http on this machine).
    QString baseUrl;
    AppInfo appInfo;
    // Makes the launcher of one installation (default: the system's).
    std::function<std::unique_ptr<InstallerLauncher>()> makeLauncher;
    // Ends the application (default: quitApp()).
    std::function<void()> quit;
    // Default: QDir::tempPath().
    QString tempDir;
    UpdateTimings timings;
};

class UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(UpdateServiceOptions options, QObject* parent = nullptr);
    ~UpdateService() override;
    // The application's service: the configured backend address and the
    // build's version, made on first use and kept for the run.
    static UpdateService& instance();

    // The result of the last successful check.
    const std::optional<UpdateInfo>& latest() const { return m_latest; }
    bool isInstalling() const { return m_installing; }
    // <temp>/vexo-update/VEXO-Player-windows-setup.exe
    QString downloadPath() const;

    // Never fails loudly: none when the manifest cannot be read.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();
    // None on success (the application ends timings.quitDelay later), else
    // the error key: "upd.notSupported", "upd.errDownload", "upd.errCorrupt",
    // "upd.errLaunch", or "upd.errInstall" while another installation runs.
    // onProgress gets received / total when the total is known.
    QCoro::Task<std::optional<QString>> installUpdate(
        UpdateInfo info, std::function<void(double)> onProgress);
    // Deletes the temporary folder's files named "vexo-*.apk".
    void sweepOldDownloads();

    // Lower-case hexadecimal SHA-256 of the device's bytes from its start.
    static std::optional<QString> sha256Of(QIODevice* device);

    // The four installer arguments, in order.
    static QStringList installerArguments();

private:
    QCoro::Task<std::optional<QString>> downloadAndInstall(
        UpdateInfo info, std::function<void(double)> onProgress);
    QString tempDir() const;

    UpdateServiceOptions m_options;
    std::optional<UpdateInfo> m_latest;
    bool m_installing = false;
};

// The base address is fit for updates: https, or http to this machine.
bool isSafeUpdateBase(const QString& baseUrl);

} // namespace vexo
