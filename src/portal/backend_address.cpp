/*
 * Picks the backend's base address and decides whether it may carry secrets. The environment
 * variable wins over the compiled-in value, and backendBaseUrlProblem judges the chosen text: an
 * empty answer accepts it, a text refuses it and says why. Apart from one compiled regular
 * expression no state is kept, so the environment is read anew on each call.
 */
#include "portal/backend_address.h"

#include "core/base/redact.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#ifndef VEXO_BACKEND_BASE_URL_DEFAULT
#define VEXO_BACKEND_BASE_URL_DEFAULT "http://127.0.0.1"
#endif

namespace vexo {

QString builtInBackendBaseUrl()
{
    return QStringLiteral(VEXO_BACKEND_BASE_URL_DEFAULT);
}

QString configuredBackendBaseUrl()
{
    const QString fromEnvironment = qEnvironmentVariable(kBackendUrlVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return builtInBackendBaseUrl().trimmed();
}

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace

std::optional<QString> backendBaseUrlProblem(const QString& baseUrl)
{
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the backend address is not a valid http(s) address");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host()))
            return std::nullopt;
        return QStringLiteral("the backend address %1 is plain http to another machine; the device key, "
                              "playlist passwords and PINs travel only over https")
            .arg(redactStreamUrl(url.toString(QUrl::RemoveUserInfo)));
    }
    return QStringLiteral("the backend address is not a valid http(s) address");
}

bool isRemoteBackendUrl(const QString& baseUrl)
{
    const QString lower = baseUrl.toLower();
    return !lower.contains(QLatin1String("localhost")) && !lower.contains(QLatin1String("127.0.0.1"));
}

QString trimmedBackendBase(const QString& baseUrl)
{
    // Anchored at the end, so the slashes after the scheme stay; two trailing slashes go in one
    // pass.
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    QString base = baseUrl;
    base.remove(trailingSlashes);
    return base;
}

} // namespace vexo
