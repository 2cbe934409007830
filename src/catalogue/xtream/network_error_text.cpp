/*
 * Turns a failed request into one sentence for the user, either from the error's kind or, for
 * plain text, from words found in it. Both overloads test the more specific cases first and fall
 * back to the original text.
 */
#include "catalogue/xtream/network_error_text.h"

namespace vexo {

using net::HttpErrorKind;

QString networkErrorText(const net::HttpError& error)
{
    switch (error.kind) {
    case HttpErrorKind::ConnectTimeout:
    case HttpErrorKind::SendTimeout:
    case HttpErrorKind::ReceiveTimeout:
        return QStringLiteral("Connection timed out — server slow or blocked by the network.");
    case HttpErrorKind::BadCertificate:
        return QStringLiteral("TLS certificate rejected by the device.");
    case HttpErrorKind::Connection: {
        const QString& d = error.message;
        // Lookup is tested first, so a message with both "lookup" and "No address" is reported as
        // a DNS failure and not as an unreachable network.
        if (d.contains(QLatin1String("lookup"), Qt::CaseInsensitive))
            return QStringLiteral(
                "DNS lookup failed — device cannot resolve the server (turn off Private DNS / VPN).");
        if (!d.contains(QLatin1String("unreachable"), Qt::CaseInsensitive)
            && !d.contains(QLatin1String("No address"), Qt::CaseInsensitive))
            return QStringLiteral("Cannot connect: ") + d;
        return QStringLiteral("Network unreachable — the app has no internet access on this device.");
    }
    default:
        break;
    }
    // An empty message would leave nothing after the prefix, so error.text() takes its place.
    return QStringLiteral("Network error: ") + (error.message.isEmpty() ? error.text() : error.message);
}

QString networkErrorText(const QString& s)
{
    if (s.contains(QLatin1String("HandshakeException")))
        return QStringLiteral("TLS handshake failed — could not establish a secure connection.");
    if (s.contains(QLatin1String("Failed host lookup")))
        return QStringLiteral("DNS lookup failed (turn off Private DNS / VPN).");
    if (s.contains(QLatin1String("SocketException")))
        return QStringLiteral("No network connection from the app.");
    // Text without a known word, such as "The answer is not valid JSON.", comes back unchanged.
    return s;
}

} // namespace vexo
