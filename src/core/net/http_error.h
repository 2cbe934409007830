#pragma once
// The kinds of HTTP client failure and the error value that carries one.
// Error texts never contain the request's URL (nor credentials in it).
#include <QString>

namespace vexo::net {

enum class HttpErrorKind {
    ConnectTimeout, // no connection / request not sent within the connect time-out
    SendTimeout, // the request body stopped moving for the send time-out
    ReceiveTimeout, // no response data for the receive time-out; also a body that
                    // arrives too slowly or a download over its total time
    BadCertificate, // TLS certificate refused or TLS handshake failed
    BadResponse, // a status the client's rule does not accept (see status)
    Cancelled, // the request's cancel token was cancelled (see cancelReason)
    Connection, // refused, reset, closed early, host not found, unreachable
    UnsupportedScheme, // not http or https: refused before any I/O
    TooLarge, // the body (on the wire or decoded) is over the client's size limit
    BadEncoding, // a compressed body that cannot be decoded, is cut short, or
                 // uses a content coding the client does not know
    Other, // anything else (too many redirects, protocol faults, ...)
};

// "ConnectTimeout", "BadResponse", ... for diagnostics.
QString httpErrorKindName(HttpErrorKind kind);

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Other;
    // The response status for BadResponse (and whenever a response was seen).
    int status = 0;
    // For Cancelled: the reason the token was cancelled with.
    QString cancelReason;
    // A short English description of the failure, without any URL. For
    // Connection errors it names the cause ("Connection refused", "Host lookup
    // failed", "Network unreachable", "Remote host closed the connection").
    QString message;

    // "<Kind>: <message>" for diagnostics; never contains a URL.
    QString text() const;
};

} // namespace vexo::net
