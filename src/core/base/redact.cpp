#include "core/base/redact.h"

#include <QRegularExpression>

namespace vexo {

QString redactStreamUrl(const QString& text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression userInfoWithPassword(
        QStringLiteral("(\\b[a-z][a-z0-9+.-]*://)[^/\\s?#@:]*:[^/\\s?#@]*@"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(
        QStringLiteral("(\\b[a-z][a-z0-9+.-]*://)[^/\\s?#@:]+@"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pathCredentials(
        QStringLiteral("(/(?:live|movie|series)/)([^/]+)/([^/]+)/"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression queryCredentials(
        QStringLiteral("\\b(username|password|pass|user|token|api_key|apikey|key)=([^&\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);

    QString out = text;
    out.replace(userInfoWithPassword, QStringLiteral("\\1***:***@"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    out.replace(pathCredentials, QStringLiteral("\\1***/***/"));
    out.replace(queryCredentials, QStringLiteral("\\1=***"));
    return out;
}

} // namespace vexo
