/*
 * Turns a failure message into screen text, cutting it at the first colon only: in "err.x:a:b" the
 * key is "err.x" and the code argument is "a:b".
 */
#include "core/i18n/error_text.h"

#include "core/base/redact.h"
#include "core/i18n/translations.h"

namespace vexo {

QString translateErrorText(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QStringView key = colon < 0 ? QStringView(text) : QStringView(text).left(colon);
    if (!key.startsWith(u"err.") && !isTranslationKey(key))
        return redactStreamUrl(text);
    if (colon < 0)
        return vexo::tr(key);
    return vexo::trArgs(key, { { QStringLiteral("code"), redactStreamUrl(text.mid(colon + 1)) } });
}

} // namespace vexo
