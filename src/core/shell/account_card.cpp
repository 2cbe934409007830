/*
 * Works out the account card in two steps: accountCardView() derives colours, keys and lines from
 * the account and one point in time, and accountCardData() flattens the result into a map for QML.
 * The status stays a key until the second step, while the other lines are finished text after the
 * first.
 */
#include "core/shell/account_card.h"

#include "core/i18n/translations.h"

namespace vexo {

AccountCardView accountCardView(const XtreamAccountInfo& account, const QDateTime& now)
{
    AccountCardView v;
    const bool isUsable = usable(account, now);
    const bool soon = isExpiringSoon(account, now);
    // Unusable is tested first, so it wins over expiring soon. An account that is usable but
    // expiring soon turns amber and keeps the "acct.active" key.
    if (!isUsable) {
        v.statusColor = account_colors::kRed;
        v.icon = AccountIcon::Error;
    } else if (soon) {
        v.statusColor = account_colors::kAmber;
        v.icon = AccountIcon::Hourglass;
    } else {
        v.statusColor = account_colors::kGreen;
        v.icon = AccountIcon::Shield;
    }
    v.statusKey = isUsable ? QStringLiteral("acct.active") : QStringLiteral("acct.expired");
    v.trial = account.isTrial;

    if (const std::optional<QString> date = expiryDateText(account)) {
        const TrArgs args { { QStringLiteral("date"), *date } };
        v.expiryLine = isAccountExpired(account, now) ? trArgs(u"acct.expiredOn", args)
                                                      : trArgs(u"acct.expiresOn", args);
    } else {
        v.expiryLine = vexo::tr(u"acct.unlimited");
    }
    // Day 0 still gets a line with n = 0; a negative or unknown count gets none.
    if (const std::optional<int> days = daysLeft(account, now); days && *days >= 0) {
        const TrArgs args { { QStringLiteral("n"), QString::number(*days) } };
        v.daysLine = soon ? trArgs(u"acct.expiringSoon", args) : trArgs(u"acct.daysLeft", args);
    }
    // A missing or zero maximum leaves the line out. A missing active count is shown as 0, so a
    // maximum of 2 alone gives active 0, max 2.
    if (account.maxConnections && *account.maxConnections > 0) {
        v.connectionsLine = trArgs(u"acct.connections",
            { { QStringLiteral("active"), QString::number(account.activeConnections.value_or(0)) },
                { QStringLiteral("max"), QString::number(*account.maxConnections) } });
    }
    return v;
}

QVariantMap accountCardData(const AccountCardView& v)
{
    // Indexed by the enumerator's value, so the order must match AccountIcon: Hourglass is 1 and
    // picks "hourglass".
    static const char* const kIcons[] = { "error", "hourglass", "shield" };
    return {
        { QStringLiteral("statusColor"), QColor::fromRgba(v.statusColor) },
        { QStringLiteral("icon"), QString::fromLatin1(kIcons[int(v.icon)]) },
        { QStringLiteral("statusText"), vexo::tr(v.statusKey) },
        { QStringLiteral("trial"), v.trial },
        { QStringLiteral("expiryLine"), v.expiryLine },
        { QStringLiteral("daysLine"), v.daysLine.value_or(QString()) },
        { QStringLiteral("connectionsLine"), v.connectionsLine.value_or(QString()) },
    };
}

} // namespace vexo
