#pragma once
// What the provider account card shows for one XtreamAccountInfo at a given
// time: status colour, icon and text, the expiry line, the days line and the
// connections line. Pure; the card's QML only lays it out.
#include "core/models/xtream_account.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace vexo {

namespace account_colors {
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kGreen = 0xFF10B981;
inline constexpr QRgb kTrial = 0xFF8B5CF6;
} // namespace account_colors

enum class AccountIcon { Error, Hourglass, Shield };

struct AccountCardView {
    QRgb statusColor = account_colors::kRed;
    AccountIcon icon = AccountIcon::Error;
    QString statusKey; // "acct.active" or "acct.expired"
    bool trial = false;
    QString expiryLine;
    std::optional<QString> daysLine;
    std::optional<QString> connectionsLine;
};

AccountCardView accountCardView(
    const XtreamAccountInfo& account, const QDateTime& now = QDateTime::currentDateTime());

// For QML: {statusColor, icon ("error", "hourglass", "shield"), statusText,
// trial, expiryLine, daysLine ("" = none), connectionsLine ("" = none)}.
QVariantMap accountCardData(const AccountCardView& view);

} // namespace vexo
