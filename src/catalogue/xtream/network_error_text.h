#pragma once
// The reason text of a failed panel account request, as the diagnostic
// lines quote it. Never contains a URL.
#include "core/net/http_error.h"

#include <QString>

namespace vexo {

// By the kind of the HTTP client's error.
QString networkErrorText(const net::HttpError& error);
// For a failure that is not an HTTP client error, by its text.
QString networkErrorText(const QString& errorText);

} // namespace vexo
