/*
 * Drives the device screen: a portal sync and the unlocking of a single playlist by PIN, both as
 * coroutines over BackendClient. The two share m_syncing, so one runs at a time, and both leave
 * their outcome in m_message and m_lastOk. The page reads everything through properties that share
 * the signal changed, so each step sets its fields first and emits afterwards. The locked list is
 * not stored here but read from the backend each time.
 */
#include "portal/device_screen_state.h"

#include "catalogue/content/content_controller.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "portal/backend_client.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace vexo {

DeviceScreenState::DeviceScreenState(QObject* parent)
    : DeviceScreenState(Options {}, parent)
{
}

DeviceScreenState::DeviceScreenState(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    // The locked list and the translated message are computed on reading, so passing these signals
    // on as changed is enough to make the page fetch both again.
    connect(&backend(), &BackendClient::lockedPlaylistsChanged, this, &DeviceScreenState::changed);
    if (AppLanguage* language = AppLanguage::instance())
        connect(language, &AppLanguage::codeChanged, this, &DeviceScreenState::changed);
}

QString DeviceScreenState::message() const
{
    return m_message ? trArgs(m_message->first, m_message->second) : QString();
}

QUrl DeviceScreenState::pageUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/DeviceScreen.qml"));
}

BackendClient& DeviceScreenState::backend() const
{
    return m_options.backend ? *m_options.backend : BackendClient::instance();
}

ContentController& DeviceScreenState::controller() const
{
    return m_options.controller ? *m_options.controller : ContentController::instance();
}

QVariantList DeviceScreenState::locked() const
{
    QVariantList rows;
    for (const LockedPlaylist& l : backend().lockedPlaylists())
        rows.append(QVariantMap {
            { QStringLiteral("id"), QString::number(l.id) }, { QStringLiteral("name"), l.name } });
    return rows;
}

std::optional<QString> DeviceScreenState::lockedName(qint64 id) const
{
    for (const LockedPlaylist& l : backend().lockedPlaylists())
        if (l.id == id)
            return l.name;
    return std::nullopt;
}

void DeviceScreenState::syncNow()
{
    // The busy check is here and not in runSync, which raises the flag before its first wait. A
    // second press during a sync or an unlock therefore ends here.
    if (m_syncing)
        return;
    runSync();
}

QCoro::Task<void> DeviceScreenState::runSync()
{
    QPointer<DeviceScreenState> self(this);
    m_syncing = true;
    m_message.reset();
    emit changed();
    BackendClient& client = backend();
    // The device is registered before the sync. The result of this step is not read; what the page
    // shows comes from syncRemotePlaylists alone.
    co_await client.registerDevice();
    const PortalSyncResult result = co_await client.syncRemotePlaylists();
    // The screen may have been closed during either wait, so the members below are off limits
    // without this check.
    if (!self)
        co_return;
    m_syncing = false;
    m_lastOk = result.success;
    if (result.success)
        m_message
            = { QStringLiteral("dev.syncOk"), { { QStringLiteral("n"), QString::number(result.count) } } };
    else
        m_message = { QStringLiteral("dev.syncFailed"), {} };
    emit changed();
    // The busy flag is already down and the result announced when the page is asked to close. A
    // sync that changed nothing leaves the page open with its count.
    if (result.success && result.changed) {
        controller().submitContentEvent(LoadStoredPlaylist { false });
        emit closeRequested();
    }
}

namespace {

std::optional<qint64> idOfText(const QString& text)
{
    // ok turns false for empty text, for text that is no number and for overflow:
    // "9223372036854775808", one above the qint64 maximum, gives nullopt.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

void DeviceScreenState::unlock(const QString& idText)
{
    const std::optional<qint64> id = idOfText(idText);
    if (m_syncing || !id)
        return;
    if (const std::optional<QString> name = lockedName(*id))
        emit pinRequested(QString::number(*id), *name);
}

void DeviceScreenState::submitPin(const QString& idText, const QString& pin)
{
    const QString trimmed = pin.trimmed();
    const std::optional<qint64> id = idOfText(idText);
    if (m_syncing || trimmed.isEmpty() || !id)
        return;
    runUnlock(*id, trimmed);
}

QCoro::Task<void> DeviceScreenState::runUnlock(qint64 id, QString pin)
{
    // The name is copied before the wait because success removes the entry it comes from, and the
    // message still needs it. An id that is no longer locked ends here, before the busy flag is
    // raised.
    const std::optional<QString> name = lockedName(id);
    if (!name)
        co_return;
    QPointer<DeviceScreenState> self(this);
    m_syncing = true;
    m_message.reset();
    emit changed();
    BackendClient& client = backend();
    const std::optional<QString> error = co_await client.revealPlaylist(id, pin, *name);
    if (!self)
        co_return;
    if (!error)
        client.removeLockedPlaylist(id);
    m_syncing = false;
    m_lastOk = !error;
    // The error is stored as a translation key without placeholders; message() passes it to trArgs
    // on each read.
    if (error)
        m_message = { *error, {} };
    else
        m_message = { QStringLiteral("dev.unlocked"), { { QStringLiteral("name"), *name } } };
    emit changed();
}

} // namespace vexo
