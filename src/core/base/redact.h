#pragma once
// Masks the credentials in a link, or in any text holding links, before it is
// shown or logged.
#include <QString>
#include <QStringList>

namespace vexo {

// Replaces, ignoring case, with "***":
//  - the user info of an authority ("http://user:pass@host" -> "http://***:***@host",
//    the password may hold "@");
//  - the user name and password of play paths, the two parts after /live/,
//    /movie/, /series/, /timeshift/, /hls/ or /play/
//    ("/live/<user>/<pass>/1.ts" -> "/live/***/***/1.ts"), also when the link
//    ends right after the password;
//  - the first two path parts of a link whose path is <user>/<pass>/<number>
//    ("http://h:8080/<user>/<pass>/1001" -> "http://h:8080/***/***/1001");
//  - the values of the query parameters username, user, password, passwd,
//    pass, pwd, p, access_token, token, auth, api_key, apikey and key (the name
//    must start at a word boundary), and the text values of JSON members of
//    those names ("password":"...").
// The forms are found also where the text holds them percent-encoded (once or
// more) or JSON-escaped ("http:\/\/h\/live\/..."); only the credentials are
// replaced, the text around them keeps its encoding. Works on any text: links
// inside a longer log line are masked too. An empty text stays empty.
QString redactStreamUrl(const QString& text);

// The first `length` characters of text with the values of secrets
// (maskSecrets) and then the credentials of its links (redactStreamUrl)
// masked. The masking runs on more than the excerpt (to the end of the line
// the cut falls in), so a credential the cut would split is masked whole.
QString redactedExcerpt(const QString& text, qsizetype length, const QStringList& secrets = {});

// Values shorter than this are masked only where they stand whole.
inline constexpr qsizetype kShortSecretLength = 4;

// The text with every occurrence of each value of `secrets` replaced by "***",
// also where the text holds the value percent-encoded or JSON-escaped (and, for
// a value with spaces, with "+" for each space). Matching is case-sensitive. A
// value shorter than kShortSecretLength is replaced only where it stands as a
// whole path part, query or user-info value or quoted value (after one of
// / = : " ' and before the end or one of / & ? # @ : ; , " ' ) ] } < > or
// white space), so a one-letter password does not mask that letter
// everywhere. Empty and blank values are ignored.
QString maskSecrets(const QString& text, const QStringList& secrets);

// The credentials a link carries, decoded: the user name and password of its
// user info and the values of its query parameters named as in
// redactStreamUrl. Empty values are left out.
QStringList linkCredentials(const QString& url);

} // namespace vexo
