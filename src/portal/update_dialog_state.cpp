/*
 * Runs the update dialog from a single check to an optional installation. opened() starts
 * runCheck(), which fills m_info and a message key; pressSecond() then starts runInstall() or
 * opens the download page. The text getters derive what they return from the checking and
 * downloading flags, m_info and the message key, so changed() has to follow each group of writes
 * to them. Both coroutines stop touching the state once it is destroyed or closed.
 */
#include "portal/update_dialog_state.h"

#include "core/base/log.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"

#include <cmath>

namespace vexo {

UpdateDialogState::UpdateDialogState(UpdateService* service, std::function<bool(const QString&)> openUrl,
    QString downloadPageUrl, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_openUrl(std::move(openUrl))
    , m_downloadPageUrl(std::move(downloadPageUrl))
{
    // The getters translate at each call, so announcing a change is enough to redraw the dialog in
    // the new language.
    connect(AppLanguage::instance(), &AppLanguage::codeChanged, this, &UpdateDialogState::changed);
}

void UpdateDialogState::opened()
{
    if (m_started)
        return;
    m_started = true;
    runCheck();
}

bool UpdateDialogState::latestIsInstaller() const
{
    // Reads the service's last successful check, not m_info; without a service or a result the
    // answer is false.
    return m_service && m_service->latest() && m_service->latest()->isExeDownload();
}

QCoro::Task<> UpdateDialogState::runCheck()
{
    // The coroutine can outlive this object, so after the wait self is tested before m_open or
    // another member is read.
    QPointer<UpdateDialogState> self(this);
    // Without a service this stays empty and ends as "upd.errCheck", like a failed check.
    std::optional<UpdateInfo> info;
    if (m_service)
        info = co_await m_service->checkForUpdate();
    if (!self || !m_open)
        co_return;
    m_checking = false;
    m_info = info;
    m_messageArg.clear();
    if (!info) {
        m_messageKey = QStringLiteral("upd.errCheck");
    } else if (info->isUpdateAvailable()) {
        // With an update available the key feeds errorText(): empty for an installer, otherwise a
        // note under the found release.
        m_messageKey = latestIsInstaller() ? QString() : QStringLiteral("upd.notSupported");
    } else {
        m_messageKey = QStringLiteral("upd.upToDate");
        m_messageArg = QString::number(info->installedBuild);
    }
    emit changed();
}

void UpdateDialogState::pressSecond()
{
    // runInstall() sets m_downloading before it first waits, so a second press stops here.
    if (m_checking || m_downloading || !updateAvailable())
        return;
    if (latestIsInstaller()) {
        runInstall();
        return;
    }
    // A missing opener counts as a failure; the notice then shows the address itself.
    const bool opened = m_openUrl && m_openUrl(m_downloadPageUrl);
    if (!opened)
        emit noticeRequested(vexo::tr(u"upd.title"), m_downloadPageUrl);
}

QCoro::Task<> UpdateDialogState::runInstall()
{
    if (!m_service || !m_info)
        co_return;
    m_downloading = true;
    m_progress = 0.0;
    // Drops the error of an earlier attempt, so a retry starts without it.
    m_messageKey.clear();
    m_messageArg.clear();
    emit changed();
    QPointer<UpdateDialogState> self(this);
    // The download goes on after the dialog closes, so the callback holds a guarded pointer and
    // ignores late progress.
    std::function<void(double)> onProgress = [self](double p) {
        if (self && self->m_open) {
            self->m_progress = p;
            emit self->changed();
        }
    };
    // The task is named before it is awaited (g++ 12 and temporaries in an
    // awaited expression).
    QCoro::Task<std::optional<QString>> install = m_service->installUpdate(*m_info, std::move(onProgress));
    const std::optional<QString> error = co_await std::move(install);
    if (!self || !m_open)
        co_return;
    // On success the state stays "downloading", which keeps the buttons inactive until the
    // application ends. An error returns to the found release with its text.
    m_downloading = !error.has_value();
    if (error)
        m_messageKey = *error;
    emit changed();
}

void UpdateDialogState::close()
{
    if (!m_open)
        return;
    // Never set back to true, so closeRequested() is emitted at most once.
    m_open = false;
    emit closeRequested();
}

QString UpdateDialogState::body() const
{
    if (m_checking)
        return QStringLiteral("checking");
    if (m_downloading)
        return QStringLiteral("downloading");
    if (!updateAvailable())
        return QStringLiteral("message");
    return QStringLiteral("found");
}

QString UpdateDialogState::statusText() const
{
    if (m_checking)
        return vexo::tr(u"upd.checking");
    if (m_downloading) {
        // A progress of 0.426 shows as 43.
        return vexo::trArgs(
            u"upd.downloading", { { QStringLiteral("p"), QString::number(qRound(m_progress * 100)) } });
    }
    if (!updateAvailable() && !m_messageKey.isEmpty()) {
        return m_messageArg.isEmpty() ? vexo::tr(m_messageKey)
                                      : vexo::trArgs(m_messageKey, { { QStringLiteral("v"), m_messageArg } });
    }
    return QString();
}

QString UpdateDialogState::foundText() const
{
    return updateAvailable() ? vexo::trArgs(u"upd.found", { { QStringLiteral("v"), m_info->latestVersion } })
                             : QString();
}

QString UpdateDialogState::sizeText() const
{
    if (!updateAvailable())
        return QString();
    // Bytes to whole megabytes: 52428800 gives "50 MB"; a manifest without a size gives "0 MB".
    return QString::number(qRound64(double(m_info->size) / 1048576.0)) + QStringLiteral(" MB");
}

QString UpdateDialogState::notes() const
{
    return updateAvailable() ? m_info->notes.value_or(QString()) : QString();
}

QString UpdateDialogState::errorText() const
{
    if (m_checking || m_downloading || !updateAvailable() || m_messageKey.isEmpty())
        return QString();
    return vexo::tr(m_messageKey);
}

QString UpdateDialogState::firstButtonLabel() const
{
    if (m_checking || m_downloading || !updateAvailable())
        return vexo::tr(u"common.ok");
    return vexo::tr(u"common.cancel");
}

QString UpdateDialogState::secondButtonLabel() const
{
    if (m_checking || m_downloading || !updateAvailable())
        return QString();
    return vexo::tr(latestIsInstaller() ? u"upd.install" : u"upd.openPage");
}

} // namespace vexo
