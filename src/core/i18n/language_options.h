#pragma once
// The languages offered on the language screen and the pure rules of that
// screen (search filter, focused tile, first scroll position, flag of a tile).
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace vexo {

struct LanguageOption {
    QStringView code;
    QStringView englishName;
    QStringView nativeName;
    // An emoji flag of two regional-indicator symbols, or another symbol for
    // languages without a country flag.
    QStringView flag;
};

// The 88 languages in list order.
std::span<const LanguageOption> languageOptions();
// The position of code in languageOptions, or -1.
int languageOptionIndex(QStringView code);

// Indices into languageOptions shown for a search text: all when the trimmed,
// lower-cased query is empty, else those whose English name, native name
// (both lower-cased) or code contains it, in list order.
QList<int> filterLanguageOptions(QStringView searchText);

// The position in the shown list of the tile that holds the grid's focus node.
int languageFocusIndex(
    const QList<int>& shown, std::optional<int> rememberedIndex, QStringView query, QStringView currentCode);

// The grid geometry: columns for an available width and a tile's height.
struct LanguageGridMetrics {
    static constexpr double kPadding = 16; // each side
    static constexpr double kSpacing = 12;
    static constexpr double kCellStride = 292; // 280 + spacing
    static constexpr double kAspect = 4.2;
};
int languageGridColumns(double screenWidth);
double languageTileHeight(double screenWidth);
// The grid's first scroll offset for the current language.
double initialLanguageScrollOffset(QStringView currentCode, double screenWidth);

// The two lower-case letters of an emoji flag, or empty when the symbol is
// not a pair of regional indicators (U+FE0F is ignored).
QString flagCodeFromEmoji(QStringView flag);

} // namespace vexo
