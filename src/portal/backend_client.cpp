/*
 * Talks to the backend over HTTP and carries its answers into the playlist store. The constructor
 * settles the base address and the verdict on it once; each request method asks refuseBaseUrl
 * before it touches the store, then reads the device identity, hands secrets to the log filter and
 * awaits the HTTP client. A sync replaces the locked placeholders and merges the list into the
 * store. A reveal stores one unlocked playlist but leaves its placeholder until
 * removeLockedPlaylist or the next successful list read. Exceptions thrown inside the request
 * steps are caught there and become failure values.
 */
#include "portal/backend_client.h"

#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/models/json_text.h"
#include "core/models/playlist_identity.h"
#include "core/storage/storage_service.h"
#include "portal/backend_address.h"

#include <QUrl>
#include <exception>

namespace vexo {

namespace {

net::HttpClientConfig backendHttpConfig(const BackendTimings& t)
{
    net::HttpClientConfig config;
    config.timings.connectTimeout = t.connectTimeout;
    config.timings.receiveTimeout = t.receiveTimeout;
    // With this rule any other status arrives as an error, so registration and sync test only the
    // result; revealPlaylist overrides it for its own request.
    config.statusRule = net::StatusRule::Only2xx;
    // The requests carry the device key: a redirect to another origin is
    // not followed.
    config.sameOriginRedirects = true;
    // The answers are small; a list of a few hundred playlists is far below.
    config.bodySizeLimit = qint64(8) * 1024 * 1024;
    return config;
}

QString optionalText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("none");
}

QByteArray jsonBody(const OrderedJson& json)
{
    return QByteArray::fromStdString(dumpJson(json));
}

const net::HttpHeaders kJsonContent { { "Content-Type", "application/json" } };

} // namespace

QString toDebugText(const PortalSyncResult& r)
{
    // The id goes in last: a "%1" inside it can then no longer be taken for a placeholder by a
    // later arg call.
    return QStringLiteral("PortalSyncResult(count=%1, success=%2, changed=%3, activeId=%4)")
        .arg(r.count)
        .arg(r.success ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(r.changed ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(optionalText(r.activeId));
}

BackendClient& BackendClient::instance()
{
    // The object is never deleted, so its destructor does not run during static destruction, when
    // the Qt application object may already be gone.
    static BackendClient* client = new BackendClient();
    return *client;
}

// The initialisers build on each other: the address needs m_options, the verdict needs m_baseUrl.
// Members are initialised in the order of their declaration, so that order in the class must stay.
// The HTTP client is a child of this object, and Qt deletes it with its parent.
BackendClient::BackendClient(BackendOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_baseUrl(m_options.baseUrl ? m_options.baseUrl->trimmed() : configuredBackendBaseUrl())
    , m_baseUrlProblem(backendBaseUrlProblem(m_baseUrl))
    , m_http(new net::HttpClient(backendHttpConfig(m_options.timings), this))
{
    // A refused address does not stop construction; the link builders still work, and each request
    // reports the refusal again.
    if (m_baseUrlProblem)
        debugLog(QStringLiteral("[SYNC] Backend refused: ") + *m_baseUrlProblem);
}

BackendClient::~BackendClient() = default;

StorageService& BackendClient::storage() const
{
    // Looked up on each call, not at construction. A store passed in the options is not owned and
    // must outlive the client.
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

QDateTime BackendClient::now() const
{
    return m_options.now ? m_options.now() : storage().now();
}

bool BackendClient::isBackendRemote() const
{
    return isRemoteBackendUrl(m_baseUrl);
}

QString BackendClient::portalBaseUrl() const
{
    return trimmedBackendBase(m_baseUrl) + QStringLiteral("/portal");
}

QString BackendClient::deviceId() const
{
    return storage().deviceId();
}

QString BackendClient::deviceKey() const
{
    return storage().deviceKey();
}

QString BackendClient::portalUrl() const
{
    // The identity sits behind "#", a part that browsers do not send to the server with the page
    // request. Encoding keeps the two fields apart: an "&" in the key becomes "%26" instead of
    // ending the value.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(deviceId()));
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(deviceKey()));
    return portalBaseUrl() + QStringLiteral("#id=") + id + QStringLiteral("&key=") + key;
}

QString BackendClient::deviceApiUrl() const
{
    // Encoding turns a "/" in the id into "%2F", so the id stays one path segment.
    return m_baseUrl + QStringLiteral("/api/devices/")
        + QString::fromLatin1(QUrl::toPercentEncoding(storage().deviceId()));
}

// True means the caller must stop before sending; what names the request in the log line.
bool BackendClient::refuseBaseUrl(const char* what) const
{
    if (!m_baseUrlProblem)
        return false;
    debugLog(
        QStringLiteral("[SYNC] ") + QLatin1String(what) + QStringLiteral(" not sent: ") + *m_baseUrlProblem);
    return true;
}

QCoro::Task<bool> BackendClient::registerDevice()
{
    if (refuseBaseUrl("Registration"))
        co_return false;
    QString id;
    QString key;
    // Both reads throw while the store is not initialised; caught here, that becomes a plain
    // false.
    try {
        id = storage().deviceId();
        key = storage().deviceKey();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SYNC] Registration failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // Done before sending, so the filter already knows the key when an error text is logged below.
    addLogSecret(key);
    OrderedJson body = OrderedJson::object();
    body["device_id"] = toStdString(id);
    body["device_key"] = toStdString(key);
    net::HttpRequest request;
    request.url = QUrl(m_baseUrl + QStringLiteral("/api/devices/register"));
    request.method = "POST";
    request.body = jsonBody(body);
    request.headers = kJsonContent;
    const net::HttpResult result = co_await m_http->send(std::move(request));
    if (!result) {
        debugLog(QStringLiteral("[SYNC] Registration failed: ") + result.error->text());
        co_return false;
    }
    co_return true;
}

std::vector<PlaylistEntry> BackendClient::dropShadowPlaylists(const std::vector<PlaylistEntry>& remote)
{
    StorageService& s = storage();
    // The full list of shadows is worked out before the first removal, so the loop does not walk a
    // list it is changing. The returned copies keep their ids, which the sync compares with the
    // formerly active playlist.
    const std::vector<PlaylistEntry> shadows = xtreamShadowsToDrop(s.playlists(), remote);
    for (const PlaylistEntry& shadow : shadows) {
        debugLog(QStringLiteral("[SYNC] Dropping xtream shadow of a get.php link: \"") + shadow.name
            + QStringLiteral("\" ") + redactStreamUrl(shadow.url) + QStringLiteral(" user=***"));
        s.removePlaylist(shadow.id);
    }
    return shadows;
}

void BackendClient::switchFromDroppedShadow(const PlaylistEntry& previousActive)
{
    StorageService& s = storage();
    // Searches the store as it is after the merge, because the link may have arrived only with
    // this sync. Without a match the active choice stays as the store left it.
    const std::optional<PlaylistEntry> link = findGetPhpSource(previousActive, s.playlists());
    if (!link)
        return;
    debugLog(QStringLiteral("[SYNC] Active playlist was a dropped shadow \u2014 switching to its link \"")
        + link->name + QStringLiteral("\" (") + link->id + QStringLiteral(")"));
    s.setActivePlaylist(link->id);
}

// 1. Remember the active playlist. 2. GET the list; an answer that is not a
// list (nor an object with one) fails. 3. Read entries and placeholders; a
// locked name protects the stored entry of that name (its identity key is a
// keep key). 4. Replace the placeholders. 5. Drop the Xtream shadows. 6.
// Merge. 7. A dropped active shadow hands over to its get.php link. 8.
// Answer (count, true, changed, active id). Any failure: the failure value.
QCoro::Task<PortalSyncResult> BackendClient::syncRemotePlaylists()
{
    if (refuseBaseUrl("Playlist sync"))
        co_return PortalSyncResult::failure();
    try {
        StorageService& s = storage();
        // Taken before the request and before any store change, as the reference for both the
        // shadow handover and the changed flag.
        const std::optional<PlaylistEntry> before = s.activePlaylist();
        const QString key = s.deviceKey();
        addLogSecret(key);
        const QUrl url(deviceApiUrl() + QStringLiteral("/playlists"));
        net::RequestOptions options;
        options.headers.append({ QByteArrayLiteral("X-Device-Key"), key.toUtf8() });
        // The coroutine is suspended here while other code runs and may alter the store, so the
        // stored list is read only after this point. The steps below use this object again: the
        // client must outlive the task.
        const net::HttpResult result = co_await m_http->get(url, std::move(options));
        if (!result) {
            debugLog(QStringLiteral("[SYNC] Playlist list failed: ") + result.error->text());
            co_return PortalSyncResult::failure();
        }
        // An empty list is a valid answer and goes on to the merge; only an unreadable one stops
        // here, before the store or the placeholders are touched.
        const std::optional<PortalList> list = readPortalList(result.response.body, now());
        if (!list) {
            debugLog(QStringLiteral("[SYNC] Playlist list answer is not a list; stored playlists kept"));
            co_return PortalSyncResult::failure();
        }
        // Must precede the shadow step, which logs names and addresses.
        for (const PlaylistEntry& e : list->remote) {
            addLogSecret(e.password.value_or(QString()));
            addLogSecretsOfLink(e.url);
        }

        // For each locked name, the first stored entry with exactly that name, case included,
        // yields one key. A name without a match adds nothing.
        QStringList keepKeys;
        const std::vector<PlaylistEntry> stored = s.playlists();
        for (const QString& name : list->lockedNames) {
            for (const PlaylistEntry& e : stored) {
                if (e.name == name) {
                    keepKeys.append(playlistIdentityKey(e));
                    break;
                }
            }
        }
        m_lockedPlaylists = list->locked;
        // Emitted after each list that could be read, even if the placeholders are the same.
        // Directly connected slots run now, before the merge, and see the new placeholders beside
        // the old stored playlists.
        emit lockedPlaylistsChanged();

        const std::vector<PlaylistEntry> dropped = dropShadowPlaylists(list->remote);
        s.mergeRemotePlaylists(list->remote, keepKeys);
        // Compares ids with the remembered playlist, since the store no longer holds a dropped
        // one. The handover follows the merge so that the link can be found.
        if (before) {
            for (const PlaylistEntry& d : dropped) {
                if (d.id == before->id) {
                    switchFromDroppedShadow(*before);
                    break;
                }
            }
        }
        // Read last, because the removal, the merge and the handover can each change the active
        // playlist.
        const std::optional<PlaylistEntry> after = s.activePlaylist();
        PortalSyncResult r;
        // Placeholders are not counted: five entries with an address and two locked ones give 5.
        r.count = int(list->remote.size());
        r.success = true;
        r.changed = isPlaylistChanged(before ? &*before : nullptr, after ? &*after : nullptr);
        if (after)
            r.activeId = after->id;
        debugLog(QStringLiteral("[SYNC] ") + toDebugText(r));
        co_return r;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SYNC] Playlist sync failed: ") + QString::fromUtf8(e.what()));
        co_return PortalSyncResult::failure();
    }
}

QString revealedServerAddress(const QString& url, const QString& type)
{
    if (type != QLatin1String("xtream"))
        return url;
    QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    QString path = parsed.path();
    // Tells whether there is anything to cut. An address without script name, query or fragment is
    // returned exactly as it came, not rebuilt by QUrl.
    bool reduced = parsed.hasQuery() || parsed.hasFragment();
    static const QLatin1String kScripts[] = { QLatin1String("/player_api.php"), QLatin1String("/get.php") };
    for (const QLatin1String& script : kScripts) {
        // In "/panel/get.php" the script starts at 6, which leaves "/panel"; a panel in a
        // subfolder keeps its folder.
        const qsizetype at = path.indexOf(script, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            path.truncate(at);
            reduced = true;
        }
    }
    if (!reduced)
        return url;
    // A query on some other path: the panel is the host itself.
    if (path == parsed.path())
        path.clear();
    // "/panel//get.php" leaves "/panel/" after the cut; without this loop the appended script name
    // would follow a double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    parsed.setPath(path);
    // A null string removes the query together with its "?"; an empty but non-null one would leave
    // the "?" behind.
    parsed.setQuery(QString());
    parsed.setFragment(QString());
    return parsed.toString();
}

// The texts are taken by value because the coroutine frame must own them across the wait; name is
// needed only after the answer.
QCoro::Task<std::optional<QString>> BackendClient::revealPlaylist(qint64 id, QString pin, QString name)
{
    pin = pin.trimmed();
    // Tested before the base address, so a blank PIN answers "dev.pinWrong" even where the address
    // is refused.
    if (pin.isEmpty())
        co_return QStringLiteral("dev.pinWrong");
    if (refuseBaseUrl("Reveal"))
        co_return QStringLiteral("dev.syncFailed");
    try {
        StorageService& s = storage();
        const QString key = s.deviceKey();
        addLogSecret(key);
        addLogSecret(pin);
        OrderedJson body = OrderedJson::object();
        body["pin"] = toStdString(pin);
        body["include_password"] = true;
        net::HttpRequest request;
        request.url = QUrl(
            deviceApiUrl() + QStringLiteral("/playlists/") + QString::number(id) + QStringLiteral("/reveal"));
        request.method = "POST";
        request.body = jsonBody(body);
        request.headers = kJsonContent;
        request.headers.append({ QByteArrayLiteral("X-Device-Key"), key.toUtf8() });
        net::RequestOptions options;
        // Lets 4xx answers through to the status tests below: 429 becomes "dev.tooManyTries" and
        // 403 "dev.pinWrong", while 503 is an error and ends as "dev.syncFailed".
        options.statusRule = net::StatusRule::Below500;
        const net::HttpResult result = co_await m_http->send(std::move(request), std::move(options));
        if (!result) {
            debugLog(QStringLiteral("[SYNC] Reveal failed: ") + result.error->text());
            co_return QStringLiteral("dev.syncFailed");
        }
        const int status = result.response.status;
        if (status == 429)
            co_return QStringLiteral("dev.tooManyTries");
        if (status != 200)
            co_return QStringLiteral("dev.pinWrong");
        const QByteArray& raw = result.response.body;
        const std::optional<OrderedJson> json
            = parseJson(std::string_view(raw.constData(), size_t(raw.size())));
        // A 200 answer that is no JSON object, or that lacks an address, is reported like a wrong
        // PIN and stores nothing.
        if (!json || !json->is_object())
            co_return QStringLiteral("dev.pinWrong");
        // A missing member and an explicit null both read as none.
        const auto text = [&](const char* member) -> std::optional<QString> {
            const auto it = json->find(member);
            if (it == json->end() || it->is_null())
                return std::nullopt;
            return jsonValueText(*it);
        };
        const QString address = text("url").value_or(QString());
        if (address.isEmpty())
            co_return QStringLiteral("dev.pinWrong");
        const std::optional<QString> username = text("username");
        const std::optional<QString> password = text("password");
        // Either sign is enough for "xtream". The type also decides whether revealedServerAddress
        // shortens the address or keeps it whole, query included.
        const QString type = address.contains(QLatin1String("player_api")) || username
            ? QStringLiteral("xtream")
            : QStringLiteral("m3u");
        addLogSecret(password.value_or(QString()));
        addLogSecretsOfLink(address);
        // The portal's numeric id becomes the entry's id as decimal text. User name and password
        // are stored in their own fields, so cutting the query from an xtream address does not
        // lose them.
        const PlaylistEntry entry(
            QString::number(id), name, revealedServerAddress(address, type), type, username, password, now());
        s.addPlaylist(entry);
        debugLog(
            QStringLiteral("[SYNC] Revealed playlist (") + entry.id + QStringLiteral(") stored as ") + type);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[SYNC] Reveal failed: ") + QString::fromUtf8(e.what()));
        co_return QStringLiteral("dev.syncFailed");
    }
}

void BackendClient::removeLockedPlaylist(qint64 id)
{
    const auto removed
        = std::erase_if(m_lockedPlaylists, [id](const LockedPlaylist& l) { return l.id == id; });
    // An id that matches no placeholder emits nothing, so repeated calls are harmless.
    if (removed > 0)
        emit lockedPlaylistsChanged();
}

} // namespace vexo
