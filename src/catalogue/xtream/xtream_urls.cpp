/*
 * Builds the panel's request and play links by joining text. The account URL is the root of the
 * requests: the API URL appends an action to it, and the longer overload appends one more
 * parameter to that, so a request's credentials are encoded in a single place. Play links carry
 * the credentials as path segments instead and are put together on their own.
 */
#include "catalogue/xtream/xtream_urls.h"

#include "core/base/redact.h"

namespace vexo {

QString xtreamBaseUrl(const QString& server)
{
    if (server.endsWith(QLatin1Char('/')))
        return server.left(server.size() - 1);
    return server;
}

QString encodeUrlPart(const QString& value)
{
    // The encoder works on the UTF-8 bytes and answers plain ASCII, so Latin-1 loses nothing:
    // "a&é" becomes "a%26%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString xtreamAccountUrl(const QString& base, const QString& username, const QString& password)
{
    return base + QLatin1String("/player_api.php?username=") + encodeUrlPart(username)
        + QLatin1String("&password=") + encodeUrlPart(password);
}

QString xtreamApiUrl(
    const QString& base, const QString& username, const QString& password, const QString& action)
{
    return xtreamAccountUrl(base, username, password) + QLatin1String("&action=") + encodeUrlPart(action)
        + QLatin1String("&show_adult=1");
}

QString xtreamApiUrl(const QString& base, const QString& username, const QString& password,
    const QString& action, const QString& key, const QString& value)
{
    // Only the value is encoded; key goes in as given, so it must already be fit for a query.
    return xtreamApiUrl(base, username, password, action) + QLatin1Char('&') + key + QLatin1Char('=')
        + encodeUrlPart(value);
}

QString xtreamPlayLink(XtreamLinkKind kind, const QString& base, const QString& username,
    const QString& password, const QString& id, const QString& extension)
{
    QLatin1String folder("/live/");
    if (kind == XtreamLinkKind::movie)
        folder = QLatin1String("/movie/");
    else if (kind == XtreamLinkKind::series)
        folder = QLatin1String("/series/");
    QString link;
    // The 16 covers the longest folder (8) and three separators, with 5 to spare; text lengthened
    // by encoding may still make the string grow.
    link.reserve(base.size() + username.size() + password.size() + id.size() + extension.size() + 16);
    link += base;
    link += folder;
    link += encodeUrlPart(username);
    link += QLatin1Char('/');
    link += encodeUrlPart(password);
    link += QLatin1Char('/');
    link += id;
    link += QLatin1Char('.');
    link += extension;
    return link;
}

QString maskedUrl(const QString& url)
{
    return redactStreamUrl(url);
}

} // namespace vexo
