#pragma once
// Masks the credentials in a link before it is shown or logged.
#include <QString>

namespace vexo {

// Replaces, ignoring case, with "***":
//  - the user info of an authority ("http://user:pass@host" -> "http://***:***@host");
//  - the user name and password of Xtream play paths
//    ("/live/<user>/<pass>/1.ts" -> "/live/***/***/1.ts", also /movie/ and /series/);
//  - the values of the query parameters username, password, pass, user, token,
//    api_key, apikey and key (the name must start at a word boundary).
// Works on any text: links inside a longer log line are masked too. An empty
// text stays empty.
QString redactStreamUrl(const QString& text);

} // namespace vexo
