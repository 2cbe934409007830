#pragma once
// API and play links of an Xtream Codes panel.
//
// The user name and password (and the ids of single-item questions) are
// percent-encoded wherever they go: a "&", "#", "?", "/" or "%" in them can
// neither add a query parameter, cut the query short nor add a path segment.
// Plain alphanumeric values encode to themselves, so panels see the usual
// requests; panels decode the values.
#include <QString>
#include <QUrl>

namespace vexo {

// server with at most one trailing "/" removed ("http://p:8080//" keeps one).
QString xtreamBaseUrl(const QString& server);

// One percent-encoded query value or path segment (RFC 3986 unreserved
// characters stay as they are).
QString encodeUrlPart(const QString& value);

// base + "/player_api.php?username=…&password=…" (the account record).
QString xtreamAccountUrl(const QString& base, const QString& username, const QString& password);
// The account record URL + "&action=" + action + "&show_adult=1".
QString xtreamApiUrl(
    const QString& base, const QString& username, const QString& password, const QString& action);
// The API URL + "&" + key + "=" + value (value encoded), e.g. vod_id, series_id.
QString xtreamApiUrl(const QString& base, const QString& username, const QString& password,
    const QString& action, const QString& key, const QString& value);

enum class XtreamLinkKind { live, movie, series };
// base + "/live/" (or "/movie/", "/series/") + user + "/" + password + "/" + id + "." + extension.
QString xtreamPlayLink(XtreamLinkKind kind, const QString& base, const QString& username,
    const QString& password, const QString& id, const QString& extension);

// A URL with its credentials masked, for the debug log.
QString maskedUrl(const QString& url);

} // namespace vexo
