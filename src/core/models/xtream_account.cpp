/*
 * Reads a panel's account object into an XtreamAccountInfo, converts that to and from its stored
 * JSON form, and derives the answers callers need from it. The two readers differ in strictness:
 * the panel reader goes by the text of each value and leaves out what it can't use, while the
 * stored reader lets one number of the wrong type reject the whole object. The derived checks
 * build on one another, usable on status and expiry, isExpiringSoon on daysLeft. Nothing is kept
 * between calls, so checks given the same now agree with each other.
 */
#include "core/models/xtream_account.h"

#include <algorithm>
#include <limits>

namespace vexo {

namespace {

// The whole trimmed text must be a number: " 5 " gives 5, while "", "5a", "1.5" and a value beyond
// 64 bits give none.
std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<qint64> panelInteger(const OrderedJson& u, const char* key)
{
    const auto it = u.find(key);
    if (it == u.end() || it->is_null())
        return std::nullopt;
    return parseInteger(jsonValueText(*it));
}

// A stored number member: none when missing or null; throws JsonTypeError on
// a value that is not a number or does not fit 64 bits.
std::optional<qint64> storedInteger(const OrderedJson& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    if (const std::optional<qint64> value = jsonInteger(*it))
        return value;
    throw JsonTypeError { key };
}

} // namespace

XtreamAccountInfo xtreamAccountFromPanel(const OrderedJson& u)
{
    XtreamAccountInfo info;
    if (!u.is_object())
        return info;
    if (const auto it = u.find("status"); it != u.end() && !it->is_null())
        info.status = jsonValueText(*it);
    if (const auto it = u.find("exp_date"); it != u.end()) {
        // Lower case lets "Unlimited" match below. Other texts that are not a positive whole
        // number, such as "-5" or "soon", also end without an expiry.
        const QString text = jsonValueText(*it).trimmed().toLower();
        if (!text.isEmpty() && text != QLatin1String("null") && text != QLatin1String("0")
            && text != QLatin1String("unlimited")) {
            bool ok = false;
            const qint64 seconds = text.toLongLong(&ok);
            // A time too far ahead for a date (beyond some 290 million
            // years) is none: no expiry, as "unlimited".
            if (ok && seconds > 0) {
                const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds);
                if (at.isValid())
                    info.expiresAt = at.toLocalTime();
            }
        }
    }
    info.maxConnections = panelInteger(u, "max_connections");
    info.activeConnections = panelInteger(u, "active_cons");
    if (const auto it = u.find("is_trial"); it != u.end() && !it->is_null()) {
        const QString text = jsonValueText(*it).trimmed();
        // A none from parseInteger is unequal to 1, so "true" falls through to the second test;
        // "2" or "yes" gives false.
        info.isTrial = parseInteger(text) == 1 || text.toLower() == QLatin1String("true");
    }
    if (const auto it = u.find("username"); it != u.end() && !it->is_null())
        info.username = jsonValueText(*it);
    return info;
}

OrderedJson xtreamAccountToJson(const XtreamAccountInfo& info)
{
    OrderedJson j = OrderedJson::object();
    j["status"] = toStdString(info.status);
    // Milliseconds here, seconds in the panel's form: an "exp_date" of 86400 is stored as
    // 86400000.
    j["exp"] = info.expiresAt ? OrderedJson(info.expiresAt->toMSecsSinceEpoch()) : OrderedJson(nullptr);
    j["max"] = info.maxConnections ? OrderedJson(*info.maxConnections) : OrderedJson(nullptr);
    j["active"] = info.activeConnections ? OrderedJson(*info.activeConnections) : OrderedJson(nullptr);
    j["trial"] = info.isTrial;
    j["username"] = info.username ? OrderedJson(toStdString(*info.username)) : OrderedJson(nullptr);
    return j;
}

std::optional<XtreamAccountInfo> xtreamAccountFromStoredJson(const OrderedJson& j)
{
    if (!j.is_object())
        return std::nullopt;
    try {
        XtreamAccountInfo info;
        // A missing status becomes an empty one, which isActiveStatus rejects: the account is read
        // but not usable.
        info.status = optionalTextMember(j, "status").value_or(QString());
        if (const auto ms = storedInteger(j, "exp")) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(*ms);
            // A number that makes no valid date only leaves the expiry out; it does not reject the
            // object.
            if (at.isValid())
                info.expiresAt = at.toLocalTime();
        }
        info.maxConnections = storedInteger(j, "max");
        info.activeConnections = storedInteger(j, "active");
        const auto trial = j.find("trial");
        info.isTrial = trial != j.end() && trial->is_boolean() && trial->get<bool>();
        info.username = optionalTextMember(j, "username");
        return info;
    } catch (const JsonTypeError&) {
        return std::nullopt;
    }
}

bool isActiveStatus(const XtreamAccountInfo& info)
{
    return info.status.trimmed().toLower() == QLatin1String("active");
}

bool isAccountExpired(const XtreamAccountInfo& info, const QDateTime& now)
{
    // An expiry equal to now has not passed yet, and an account without one never expires.
    return info.expiresAt && *info.expiresAt < now;
}

bool usable(const XtreamAccountInfo& info, const QDateTime& now)
{
    return isActiveStatus(info) && !isAccountExpired(info, now);
}

std::optional<int> daysLeft(const XtreamAccountInfo& info, const QDateTime& now)
{
    if (!info.expiresAt)
        return std::nullopt;
    const QDate today = now.toLocalTime().date();
    // Both times are made local before their dates are taken: from 23:00 to 01:00 the next morning
    // counts as 1 day, though only two hours lie between.
    const QDate expiry = info.expiresAt->toLocalTime().date();
    // (Millions of years ahead do not fit an int.)
    return int(std::clamp<qint64>(
        today.daysTo(expiry), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isExpiringSoon(const XtreamAccountInfo& info, const QDateTime& now)
{
    const auto days = daysLeft(info, now);
    // An account that ran out at 09:00 today still has 0 days left at 15:00, so it counts as
    // expiring soon while isAccountExpired is already true.
    return days && *days >= 0 && *days < 8;
}

std::optional<QString> expiryDateText(const XtreamAccountInfo& info)
{
    if (!info.expiresAt)
        return std::nullopt;
    const QDate d = info.expiresAt->toLocalTime().date();
    // Padded with zeros to fixed widths: 7 March 2031 gives 2031-03-07.
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString toDebugText(const XtreamAccountInfo& info, const QDateTime& now)
{
    return QStringLiteral("XtreamAccountInfo(status=") + info.status + QStringLiteral(" expires=")
        + expiryDateText(info).value_or(QStringLiteral("null")) + QStringLiteral(" usable=")
        + (usable(info, now) ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

} // namespace vexo
