#pragma once
// Opening a link in the external browser.
#include <QString>
#include <QUrl>

namespace vexo {

// Asks the platform to open the link outside the application. Only http and
// https links are handed on; anything else answers false without trying.
// Answers whether the platform opened it; callers fall back (copy the link,
// show it) on false.
bool openExternalUrl(const QUrl& link);
bool openExternalUrl(const QString& link);

} // namespace vexo
