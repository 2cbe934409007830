#pragma once
// The account of an Xtream Codes panel, as the panel reports it and as it is
// stored under "xtream_account".
#include "core/models/json_text.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vexo {

struct XtreamAccountInfo {
    QString status;
    std::optional<QDateTime> expiresAt; // local time; none = unlimited
    std::optional<qint64> maxConnections;
    std::optional<qint64> activeConnections;
    bool isTrial = false;
    std::optional<QString> username;
};

// From the panel's "user_info" object. Never fails on odd texts: unparsable
// numbers become none. "exp_date" is in seconds since the Unix epoch.
XtreamAccountInfo xtreamAccountFromPanel(const OrderedJson& userInfo);

// Stored form {"status","exp" (ms or null),"max","active","trial","username"}.
OrderedJson xtreamAccountToJson(const XtreamAccountInfo& info);
// Stored-form reader; none when a present value has the wrong type.
std::optional<XtreamAccountInfo> xtreamAccountFromStoredJson(const OrderedJson& json);

// Derived values; now is the current local time.
bool isActiveStatus(const XtreamAccountInfo& info);
bool isAccountExpired(const XtreamAccountInfo& info, const QDateTime& now = QDateTime::currentDateTime());
bool usable(const XtreamAccountInfo& info, const QDateTime& now = QDateTime::currentDateTime());
// Calendar days from today's local date to the expiry's local date (0 on the
// expiry day, negative after it); none without an expiry. Counted on dates, so
// a clock change does not lose a day.
std::optional<int> daysLeft(
    const XtreamAccountInfo& info, const QDateTime& now = QDateTime::currentDateTime());
// daysLeft in 0..7.
bool isExpiringSoon(const XtreamAccountInfo& info, const QDateTime& now = QDateTime::currentDateTime());
// "yyyy-MM-dd" of the local expiry date; none without an expiry.
std::optional<QString> expiryDateText(const XtreamAccountInfo& info);
// "XtreamAccountInfo(status=… expires=… usable=…)".
QString toDebugText(const XtreamAccountInfo& info, const QDateTime& now = QDateTime::currentDateTime());

} // namespace vexo
