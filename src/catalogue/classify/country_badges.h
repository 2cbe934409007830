#pragma once
// Genre chips of category rows and badges of country group tiles: the rules
// that choose them. The QML views in qml/ draw what these return.
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

namespace vexo {

// "Sports", "Kids", "News", "Movies", "Music", "Documentary", "Religious" or "General".
QString genreOf(QStringView categoryName);
// ARGB colour of a genre chip; any other text gets the grey of "General".
std::uint32_t genreColor(QStringView genre);

namespace badge {
inline constexpr std::uint32_t kRed = 0xFFEF4444;
inline constexpr std::uint32_t kGreen = 0xFF10B981;
inline constexpr std::uint32_t kBlue = 0xFF3B82F6;
inline constexpr std::uint32_t kPink = 0xFFEC4899;
inline constexpr std::uint32_t kPurple = 0xFF8B5CF6;
inline constexpr std::uint32_t kCyan = 0xFF00D4FF;
inline constexpr std::uint32_t kAmber = 0xFFF59E0B;
inline constexpr std::uint32_t kPalette[6] = { kCyan, kBlue, kPurple, kAmber, kGreen, kPink };

// Geometry of a country badge of width w.
inline constexpr double kWidth = 48.0;
inline constexpr double kHeight = kWidth * 0.65;
inline constexpr double kRadius = 6.0;
inline constexpr double kIconSize = kWidth * 0.35;
inline constexpr double kIconWithLabelSize = kWidth * 0.28;
inline constexpr double kLabelSize = kWidth * 0.14;
inline constexpr double kLabelGap = 2.0;
inline constexpr double kCodeTextSize = 12.0;
} // namespace badge

enum class BadgeKind { Icon, IconLabel, Flag };

struct CountryBadgeSpec {
    BadgeKind kind = BadgeKind::Icon;
    QString icon; // "warning", "translate", "language", "terrain", "globe", "landscape", "water"
    std::uint32_t color = 0;
    QString label; // icon with label only
    QString flagCode; // flag only, lower case
    int rule = 0; // the rule that decided, 1..19
};

CountryBadgeSpec countryBadgeSpec(const QString& code, const QString& label);

// Stable 32-bit FNV-1a hash of the text's UTF-16 code units.
std::uint32_t stableTextHash(QStringView text);
// Colour of the code tile that replaces a missing flag.
std::uint32_t codeTileColor(QStringView code);
// "assets/flags/" + flag code + ".png", as a resource path (":/assets/...").
QString flagResourcePath(const QString& flagCode);

// QML access to the rules above.
class CountryBadges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {kind: "icon"|"iconLabel"|"flag", icon, color, label, flagCode, flagUrl}
    Q_INVOKABLE QVariantMap spec(const QString& code, const QString& label) const;
    Q_INVOKABLE QColor codeTileColor(const QString& code) const;
    Q_INVOKABLE QString genreOf(const QString& categoryName) const;
    Q_INVOKABLE QColor genreColor(const QString& genre) const;
};

} // namespace vexo
