/*
 * Turns an error value into one diagnostic line: text() takes the fixed name from
 * httpErrorKindName() and appends the message. The status and cancel reason are left out, so code
 * that needs them must read the fields.
 */
#include "core/net/http_error.h"

namespace vexo::net {

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::ConnectTimeout:
        return QStringLiteral("ConnectTimeout");
    case HttpErrorKind::SendTimeout:
        return QStringLiteral("SendTimeout");
    case HttpErrorKind::ReceiveTimeout:
        return QStringLiteral("ReceiveTimeout");
    case HttpErrorKind::BadCertificate:
        return QStringLiteral("BadCertificate");
    case HttpErrorKind::BadResponse:
        return QStringLiteral("BadResponse");
    case HttpErrorKind::Cancelled:
        return QStringLiteral("Cancelled");
    case HttpErrorKind::Connection:
        return QStringLiteral("Connection");
    case HttpErrorKind::UnsupportedScheme:
        return QStringLiteral("UnsupportedScheme");
    case HttpErrorKind::TooLarge:
        return QStringLiteral("TooLarge");
    case HttpErrorKind::BadEncoding:
        return QStringLiteral("BadEncoding");
    case HttpErrorKind::Other:
        return QStringLiteral("Other");
    }
    // Reached only when kind holds a value outside the enumerators listed above.
    return QStringLiteral("Other");
}

QString HttpError::text() const
{
    // An empty message still leaves the separator, as in "Other: ".
    return httpErrorKindName(kind) + QStringLiteral(": ") + message;
}

} // namespace vexo::net
