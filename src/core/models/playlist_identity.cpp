/*
 * Decides whether two playlist entries stand for the same source, and reads server, user name and
 * password out of an entry or a get.php link. Comparisons rest on two steps: xtreamCredentials
 * yields the account where there is one, and normalizeSourceUrl brings addresses to one spelling.
 * The find functions and xtreamShadowsToDrop apply these rules over whole lists and return copies
 * of entries. No state is kept between calls; the one side effect is the log line of
 * detectGetPhpLink.
 */
#include "core/models/playlist_identity.h"

#include "core/base/log.h"

#include <QUrl>
#include <QUrlQuery>

namespace vexo {

namespace {

bool isType(const PlaylistEntry& e, const char* type)
{
    return e.type == QLatin1String(type);
}

// Types are compared exactly, case included, so an unknown or empty type is not local and counts
// as a network source.
bool isLocalType(const PlaylistEntry& e)
{
    return isType(e, "demo") || isType(e, "m3u_local") || isType(e, "direct");
}

// A stored link of the panel's get.php form (any credentials).
bool hasGetPhpPath(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    return u.isValid() && u.path().toLower().contains(QLatin1String("get.php"));
}

bool isGetPhpLinkEntry(const PlaylistEntry& e)
{
    // Credentials are not required here: a link lacking them can still match another entry by its
    // address. Types "m3u_local" and "direct" pass too.
    return !isType(e, "xtream") && !isType(e, "demo") && hasGetPhpPath(e.url);
}

// The port a server address is compared against: 443 for https, 80 for
// every other scheme.
int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// The port of a link without an explicit one: the scheme's own default, 0
// for schemes that have none here.
int implicitPort(const QString& scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return 0;
}

} // namespace

bool isNetworkSource(const PlaylistEntry& e)
{
    return !isLocalType(e);
}

std::optional<XtreamCredentials> xtreamCredentials(const PlaylistEntry& e)
{
    if (isLocalType(e))
        return std::nullopt;
    if (isType(e, "xtream")) {
        const QString user = e.username.value_or(QString());
        const QString pass = e.password.value_or(QString());
        if (!user.isEmpty() && !pass.isEmpty())
            return XtreamCredentials { e.url, user, pass };
    }
    // An "xtream" entry missing either credential also lands here, so its own address may still
    // supply them if it is a get.php link.
    return parseGetPhpLink(e.url);
}

bool hasXtreamCredentials(const PlaylistEntry& e)
{
    return xtreamCredentials(e).has_value();
}

std::optional<XtreamCredentials> parseGetPhpLink(const QString& url)
{
    // Strict parsing rejects a malformed address instead of repairing it, so surrounding blanks
    // are trimmed first.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return std::nullopt;
    if (!u.path().toLower().contains(QLatin1String("get.php")))
        return std::nullopt;
    if (u.scheme().isEmpty() || u.host().isEmpty())
        return std::nullopt;
    const QUrlQuery query(u);
    const QString username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    const QString password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (username.isEmpty() || password.isEmpty())
        return std::nullopt;
    const QString scheme = u.scheme();
    const int port = u.port(implicitPort(scheme));
    QString server = scheme + QStringLiteral("://") + u.host();
    if (port != defaultPort(scheme))
        server += QLatin1Char(':') + QString::number(port);
    return XtreamCredentials { server, username, password };
}

std::optional<XtreamCredentials> detectGetPhpLink(const QString& url)
{
    auto c = parseGetPhpLink(url);
    // Only the server is logged; user name and password stay out of the log.
    if (c)
        debugLog(QStringLiteral("[XTREAM DETECT] get.php URL found. Server=") + c->server);
    return c;
}

QString normalizeSourceUrl(const QString& url)
{
    QString s = url.trimmed();
    const qsizetype sep = s.indexOf(QLatin1String("://"));
    if (sep > 0) {
        // The head ends at the first '/', '?' or '#', or at the end of the text; everything after
        // it keeps its case.
        qsizetype end = s.size();
        for (qsizetype i = sep + 3; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
                end = i;
                break;
            }
        }
        QString head = s.left(end).toLower();
        if (head.startsWith(QLatin1String("https://")) && head.endsWith(QLatin1String(":443")))
            head.chop(4);
        else if (head.startsWith(QLatin1String("http://")) && head.endsWith(QLatin1String(":80")))
            head.chop(3);
        s = head + s.mid(end);
    }
    // With a query present, a trailing slash may belong to a parameter's value, so it stays.
    if (s.contains(QLatin1Char('?')))
        return s;
    while (s.size() >= 2 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString playlistIdentityKey(const PlaylistEntry& e)
{
    if (!isType(e, "xtream"))
        return QStringLiteral("url|") + normalizeSourceUrl(e.url);
    if (const auto c = xtreamCredentials(e))
        return QStringLiteral("xtream|") + normalizeSourceUrl(c->server) + QLatin1Char('|') + c->username;
    return QStringLiteral("xtream|") + normalizeSourceUrl(e.url);
}

bool isSameSource(const PlaylistEntry& a, const PlaylistEntry& b)
{
    // Two entries that are both not "xtream" compare by address alone: get.php links of one
    // account that differ in another parameter are different sources.
    if (!isType(a, "xtream") && !isType(b, "xtream"))
        return normalizeSourceUrl(a.url) == normalizeSourceUrl(b.url);
    const auto ca = xtreamCredentials(a);
    const auto cb = xtreamCredentials(b);
    if (ca && cb)
        return normalizeSourceUrl(ca->server) == normalizeSourceUrl(cb->server)
            && ca->username == cb->username;
    return normalizeSourceUrl(a.url) == normalizeSourceUrl(b.url);
}

bool isSameSourceShown(
    const PlaylistEntry* shown, const PlaylistEntry& other, const std::optional<QString>& playlistId)
{
    if (!shown)
        return false;
    if (playlistId && *playlistId == shown->id)
        return true;
    return playlistIdentityKey(*shown) == playlistIdentityKey(other);
}

bool isPlaylistChanged(const PlaylistEntry* a, const PlaylistEntry* b)
{
    if (!a && !b)
        return false;
    if (!a || !b)
        return true;
    // The password is compared separately because the key leaves it out. A changed name or
    // creation time does not count as a change.
    return !(
        a->id == b->id && playlistIdentityKey(*a) == playlistIdentityKey(*b) && a->password == b->password);
}

// The first match in stored order wins; a stored demo entry is never returned.
std::optional<PlaylistEntry> findStoredBySource(const PlaylistList& stored, const PlaylistEntry& e)
{
    const QString key = playlistIdentityKey(e);
    for (const PlaylistEntry& s : stored) {
        if (!isType(s, "demo") && playlistIdentityKey(s) == key)
            return s;
    }
    return std::nullopt;
}

std::optional<PlaylistEntry> findGetPhpEntryFor(const PlaylistList& stored, const XtreamCredentials& c)
{
    const QString server = normalizeSourceUrl(c.server);
    for (const PlaylistEntry& s : stored) {
        if (isType(s, "xtream") || isType(s, "demo"))
            continue;
        // Gives none for the remaining local types, so those are passed over even when their
        // address is a get.php link.
        const auto sc = xtreamCredentials(s);
        if (sc && normalizeSourceUrl(sc->server) == server && sc->username == c.username)
            return s;
    }
    return std::nullopt;
}

std::optional<PlaylistEntry> findGetPhpSource(const PlaylistEntry& x, const PlaylistList& list)
{
    for (const PlaylistEntry& e : list) {
        if (isGetPhpLinkEntry(e) && isSameSource(x, e))
            return e;
    }
    return std::nullopt;
}

bool hasStoredPlaylist(const PlaylistList& stored, const QString& id)
{
    for (const PlaylistEntry& s : stored) {
        if (s.id == id)
            return true;
    }
    return false;
}

// Picks the local "xtream" entries that a get.php link in either list already covers, unless
// remote holds the same source as "xtream" too. With a link for an account only in remote and its
// "xtream" entry only in local, that entry is returned; once remote also lists the "xtream" entry,
// it is not. Neither input list is altered.
PlaylistList xtreamShadowsToDrop(const PlaylistList& local, const PlaylistList& remote)
{
    PlaylistList links;
    for (const PlaylistList* list : { &local, &remote }) {
        for (const PlaylistEntry& e : *list) {
            if (isGetPhpLinkEntry(e))
                links.push_back(e);
        }
    }
    PlaylistList result;
    for (const PlaylistEntry& x : local) {
        if (!isType(x, "xtream"))
            continue;
        bool shadowed = false;
        for (const PlaylistEntry& g : links) {
            if (isSameSource(x, g)) {
                shadowed = true;
                break;
            }
        }
        if (!shadowed)
            continue;
        bool listedRemotely = false;
        for (const PlaylistEntry& r : remote) {
            if (isType(r, "xtream") && isSameSource(r, x)) {
                listedRemotely = true;
                break;
            }
        }
        if (!listedRemotely)
            result.push_back(x);
    }
    return result;
}

} // namespace vexo
