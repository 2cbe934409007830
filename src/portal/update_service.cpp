/*
 * Fetches the update manifest, and downloads, verifies and starts the installer. checkForUpdate()
 * keeps its result in m_latest and returns it; installUpdate() admits one run at a time through
 * m_installing and leaves the work to downloadAndInstall(). That one writes to a fixed path, lets
 * the launcher hold the file, hashes the held file, starts it and schedules the end of the
 * application. Callers get none or an error key, while details go to the debug log. The service
 * may be destroyed during a wait, so code after one checks for that or uses local copies.
 */
#include "portal/update_service.h"

#include "core/base/log.h"
#include "core/models/json_text.h"
#include "core/net/http_client.h"
#include "home/quit_app.h"
#include "portal/backend_address.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>

#ifndef VEXO_APP_VERSION
// A build without a version gets empty text, and isUpdateAvailable() then never offers an update.
#define VEXO_APP_VERSION ""
#endif
#ifndef VEXO_APP_BUILD
#define VEXO_APP_BUILD "0"
#endif

namespace vexo {

AppInfo builtInAppInfo()
{
    return { QStringLiteral(VEXO_APP_VERSION), QStringLiteral(VEXO_APP_BUILD) };
}

namespace {

// The manifest is a few hundred bytes; an answer far beyond that (also once
// decompressed) is refused instead of being held in memory.
constexpr qint64 kManifestBodyLimit = qint64(4) * 1024 * 1024;

// bodySizeLimit 0: none (the installer, written to disk as it arrives).
net::HttpClientConfig updateClientConfig(const UpdateTimings& timings, qint64 bodySizeLimit)
{
    net::HttpClientConfig config;
    config.timings.connectTimeout = timings.connectTimeout;
    config.timings.receiveTimeout = timings.receiveTimeout;
    config.statusRule = net::StatusRule::Below500;
    config.bodySizeLimit = bodySizeLimit;
    return config;
}

} // namespace

bool isSafeUpdateBase(const QString& baseUrl)
{
    return !backendBaseUrlProblem(baseUrl.trimmed()).has_value();
}

UpdateService::UpdateService(UpdateServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Defaults are filled in once here, so the install code can call both functions without
    // testing them.
    if (!m_options.makeLauncher)
        m_options.makeLauncher = &makeSystemInstallerLauncher;
    if (!m_options.quit)
        m_options.quit = [] { quitApp(); };
}

UpdateService::~UpdateService() = default;

UpdateService& UpdateService::instance()
{
    // The initializer runs once, on first use. The object is never deleted, so no destructor runs
    // during static teardown, after the Qt application may be gone.
    static UpdateService* service = [] {
        UpdateServiceOptions options;
        options.baseUrl = configuredBackendBaseUrl();
        options.appInfo = builtInAppInfo();
        return new UpdateService(std::move(options));
    }();
    return *service;
}

QString UpdateService::tempDir() const
{
    return m_options.tempDir.isEmpty() ? QDir::tempPath() : m_options.tempDir;
}

QString UpdateService::downloadPath() const
{
    // The name is the same for each release, so a new download replaces the previous one; two runs
    // at once would write to the same file, which m_installing prevents.
    return QDir(QDir(tempDir()).filePath(QStringLiteral("vexo-update")))
        .filePath(QStringLiteral("VEXO-Player-windows-setup.exe"));
}

QStringList UpdateService::installerArguments()
{
    return { QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/NORESTART"),
        QStringLiteral("/SP-") };
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    const QString base = trimmedBackendBase(m_options.baseUrl.trimmed());
    // Checked before any request is made, so an unfit address causes no network traffic.
    if (!isSafeUpdateBase(base)) {
        debugLog(QStringLiteral("[UPDATE] check failed: the backend address is neither https nor local"));
        co_return std::nullopt;
    }
    bool buildOk = false;
    // Build text that is not a number counts as build 0 when the manifest is parsed below.
    const qint64 installedBuild = m_options.appInfo.build.trimmed().toLongLong(&buildOk);
    const QString installedVersion = m_options.appInfo.version;
    QPointer<UpdateService> self(this);
    net::HttpClient client(updateClientConfig(m_options.timings, kManifestBodyLimit));
    const net::HttpResult result = co_await client.get(QUrl(base + QStringLiteral("/dl/manifest.json")));
    // m_latest is written further down, so the coroutine must end here if the service was
    // destroyed during the request.
    if (!self)
        co_return std::nullopt;
    if (!result) {
        debugLog(QStringLiteral("[UPDATE] check failed: ") + result.error->text());
        co_return std::nullopt;
    }
    // A result without an error can still carry another status; only a 200 body is read as a
    // manifest.
    if (result.response.status != 200)
        co_return std::nullopt;
    const QByteArray& body = result.response.body;
    QString error;
    const std::optional<OrderedJson> manifest
        = parseJson(std::string_view(body.constData(), size_t(body.size())), &error);
    if (!manifest || !manifest->is_object())
        co_return std::nullopt;
    std::optional<UpdateInfo> info
        = parseManifest(*manifest, base, installedVersion, buildOk ? installedBuild : 0, &error);
    if (!info) {
        debugLog(QStringLiteral("[UPDATE] check failed: ") + error);
        co_return std::nullopt;
    }
    // Reached only by a complete check, so a failed one leaves the earlier result in place.
    m_latest = info;
    debugLog(QStringLiteral("[UPDATE] installed=%1 (%2) latest=%3 (%4) available=%5")
                 .arg(info->installedVersion)
                 .arg(info->installedBuild)
                 .arg(info->latestVersion)
                 .arg(info->latestBuild)
                 .arg(info->isUpdateAvailable() ? QStringLiteral("true") : QStringLiteral("false")));
    co_return info;
}

QCoro::Task<std::optional<QString>> UpdateService::installUpdate(
    UpdateInfo info, std::function<void(double)> onProgress)
{
    // Tested before the running flag, so an archive link gives "upd.notSupported" even during an
    // installation.
    if (!info.isExeDownload())
        co_return QStringLiteral("upd.notSupported");
    if (m_installing) {
        debugLog(QStringLiteral("[UPDATE] an installation is already running"));
        co_return QStringLiteral("upd.errInstall");
    }
    // Set before the first wait, so a second call made while this one is suspended sees it.
    m_installing = true;
    QPointer<UpdateService> self(this);
    QCoro::Task<std::optional<QString>> run = downloadAndInstall(std::move(info), std::move(onProgress));
    std::optional<QString> result = co_await std::move(run);
    // Cleared after every outcome, so a failed run can be tried again; skipped when the service no
    // longer exists.
    if (self)
        m_installing = false;
    co_return result;
}

QCoro::Task<std::optional<QString>> UpdateService::downloadAndInstall(
    UpdateInfo info, std::function<void(double)> onProgress)
{
    // sha256Of() returns lower-case digits and the later comparison is exact, so the manifest's
    // digest is brought to the same form.
    const QString expected = info.sha256.value_or(QString()).trimmed().toLower();
    // Nothing without a digest to check it against is ever installed, so
    // nothing without one is downloaded either.
    if (!isSha256Text(expected)) {
        debugLog(QStringLiteral("[UPDATE] installer digest mismatch: got \"\" want \"") + expected
            + QStringLiteral("\""));
        // A missing or malformed digest is reported with the same key as a file that does not
        // match.
        co_return QStringLiteral("upd.errCorrupt");
    }
    // The download link is the manifest check's own: base + "/dl/" + a fixed name.
    const QUrl url(info.downloadUrl);
    const QString path = downloadPath();
    const QString folder = QFileInfo(path).absolutePath();
    // A leftover from an earlier run has to go first, because the NewOnly open below fails when
    // the file exists.
    if (!QDir().mkpath(folder) || (QFile::exists(path) && !QFile::remove(path))) {
        debugLog(QStringLiteral("[UPDATE] installer download failed: the download folder cannot be used"));
        co_return QStringLiteral("upd.errDownload");
    }
    // Shared, because the data callback keeps its own reference to the file next to this
    // coroutine's.
    auto file = std::make_shared<QFile>(path);
    // Made here, never opened through a name someone else put there
    // meanwhile (the folder may be a shared one).
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        debugLog(QStringLiteral("[UPDATE] installer download failed: ") + file->errorString());
        co_return QStringLiteral("upd.errDownload");
    }

    QPointer<UpdateService> self(this);
    // Copied before the wait: the rest of the function uses only locals and static methods, so it
    // can finish even if the service is destroyed during the download.
    const UpdateTimings timings = m_options.timings;
    const auto makeLauncher = m_options.makeLauncher;
    const auto quit = m_options.quit;
    // An installer is large; the body limit is the disk's.
    net::HttpClient client(updateClientConfig(timings, 0));
    net::RequestOptions options;
    // A short write, as on a full disk, is answered with false.
    options.onData = [file](const QByteArray& chunk) { return file->write(chunk) == chunk.size(); };
    options.onProgress = [onProgress](qint64 received, qint64 total) {
        // With an unknown total nothing is reported, so the dialog's bar stays indeterminate; 25
        // of 100 bytes gives 0.25.
        if (total > 0 && onProgress)
            onProgress(double(received) / double(total));
    };
    const net::HttpResult result = co_await client.get(url, options);
    // Flushed explicitly before closing, so that a failure to write the last buffered bytes is
    // noticed here.
    const bool written = file->flush();
    file->close();
    if (!result || !written) {
        // Removes what was written so far, so no partial installer stays behind.
        QFile::remove(path);
        debugLog(QStringLiteral("[UPDATE] installer download failed: ")
            + (result ? QStringLiteral("the file could not be written") : result.error->text()));
        co_return QStringLiteral("upd.errDownload");
    }

    std::unique_ptr<InstallerLauncher> launcher = makeLauncher();
    QString error;
    // Held before it is hashed: the digest is then taken from the launcher's own open file and not
    // from a second opening of the path.
    if (!launcher->hold(path, &error)) {
        QFile::remove(path);
        debugLog(QStringLiteral("[UPDATE] installer download failed: ") + error);
        co_return QStringLiteral("upd.errDownload");
    }
    const std::optional<QString> actual = sha256Of(launcher->heldFile());
    // A file that cannot be read gives no digest and is treated like a mismatch.
    if (!actual || *actual != expected) {
        // Released before the removal, since Windows can refuse to delete a file that is still
        // open.
        launcher->release();
        QFile::remove(path);
        debugLog(QStringLiteral("[UPDATE] installer digest mismatch: got \"") + actual.value_or(QString())
            + QStringLiteral("\" want \"") + expected + QStringLiteral("\""));
        co_return QStringLiteral("upd.errCorrupt");
    }
    // When the start fails the file stays on disk; the next run removes it before downloading.
    if (!launcher->startDetached(installerArguments(), &error)) {
        debugLog(QStringLiteral("[UPDATE] could not start the installer: ") + error);
        co_return QStringLiteral("upd.errLaunch");
    }
    // The timer belongs to the application object, not to this service, so the quit still happens
    // if the service is destroyed within the delay (1500 ms by default).
    QTimer::singleShot(timings.quitDelay, QCoreApplication::instance(), quit);
    co_return std::nullopt;
}

std::optional<QString> UpdateService::sha256Of(QIODevice* device)
{
    // Goes back to the start, as the device may already have been read; a device that cannot seek
    // gives none.
    if (!device || !device->isReadable() || !device->seek(0))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(device))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

void UpdateService::sweepOldDownloads()
{
    const QDir dir(tempDir());
    if (!dir.exists())
        return;
    qint64 total = 0;
    // Lists only files directly in the folder, so the installer in the "vexo-update" subfolder is
    // not touched.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Both ends must match, case included: "vexo-1.2.apk" is deleted, "vexo-1.2.zip" stays.
        if (!name.startsWith(QLatin1String("vexo-")) || !name.endsWith(QLatin1String(".apk")))
            continue;
        const qint64 size = entry.size();
        // Only files really deleted add to the total; a failure is logged and the sweep goes on.
        if (QFile::remove(entry.absoluteFilePath()))
            total += size;
        else
            debugLog(QStringLiteral("[UPDATE] sweep failed: ") + name);
    }
    // Silent when nothing was freed; 1572864 bytes are 1.5 MB and are logged as 2.
    if (total > 0) {
        debugLog(
            QStringLiteral("[UPDATE] swept %1 MB of old downloads").arg(qRound64(double(total) / 1048576.0)));
    }
}

} // namespace vexo
