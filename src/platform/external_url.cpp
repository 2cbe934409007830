/*
 * Passes web links to the desktop's default handler; the text overload trims, parses strictly and
 * defers to the QUrl one, so both apply the same checks.
 */
#include "platform/external_url.h"

#include <QDesktopServices>

namespace vexo {

bool openExternalUrl(const QUrl& link)
{
    if (!link.isValid() || link.host().isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(link);
}

bool openExternalUrl(const QString& link)
{
    return openExternalUrl(QUrl(link.trimmed(), QUrl::StrictMode));
}

} // namespace vexo
