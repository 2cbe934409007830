/*
 * Holds the fixed list of selectable languages and derives from it, without keeping any state,
 * what the language screen needs: which entries match a search, which tile takes focus, how the
 * tile grid is laid out and where it first scrolls to. Filtering yields indices into the list,
 * while the focus rule returns a position within that filtered result, so the two kinds of number
 * must not be mixed. The column count feeds the tile height and both feed the scroll offset, so
 * all three must be given the same screen width to agree.
 */
#include "core/i18n/language_options.h"

#include <cmath>

namespace vexo {
namespace {

// The order here is the order on screen, and a position in this array is the index that the
// functions below exchange. Codes must be lower-case, because the lookup compares them exactly and
// the filter tests them against a lower-cased query without folding them.
constexpr LanguageOption kLanguageOptions[] = {
    { u"ar", u"Arabic", u"العربية", u"\U0001F1F8\U0001F1FE" },
    { u"en", u"English", u"English", u"\U0001F1EC\U0001F1E7" },
    { u"fr", u"French", u"Français", u"\U0001F1EB\U0001F1F7" },
    { u"es", u"Spanish", u"Español", u"\U0001F1EA\U0001F1F8" },
    { u"de", u"German", u"Deutsch", u"\U0001F1E9\U0001F1EA" },
    { u"it", u"Italian", u"Italiano", u"\U0001F1EE\U0001F1F9" },
    { u"pt", u"Portuguese", u"Português", u"\U0001F1F5\U0001F1F9" },
    { u"ru", u"Russian", u"Русский", u"\U0001F1F7\U0001F1FA" },
    { u"tr", u"Turkish", u"Türkçe", u"\U0001F1F9\U0001F1F7" },
    { u"nl", u"Dutch", u"Nederlands", u"\U0001F1F3\U0001F1F1" },
    { u"pl", u"Polish", u"Polski", u"\U0001F1F5\U0001F1F1" },
    { u"sv", u"Swedish", u"Svenska", u"\U0001F1F8\U0001F1EA" },
    { u"no", u"Norwegian", u"Norsk", u"\U0001F1F3\U0001F1F4" },
    { u"da", u"Danish", u"Dansk", u"\U0001F1E9\U0001F1F0" },
    { u"fi", u"Finnish", u"Suomi", u"\U0001F1EB\U0001F1EE" },
    { u"el", u"Greek", u"Ελληνικά", u"\U0001F1EC\U0001F1F7" },
    { u"cs", u"Czech", u"Čeština", u"\U0001F1E8\U0001F1FF" },
    { u"sk", u"Slovak", u"Slovenčina", u"\U0001F1F8\U0001F1F0" },
    { u"hu", u"Hungarian", u"Magyar", u"\U0001F1ED\U0001F1FA" },
    { u"ro", u"Romanian", u"Română", u"\U0001F1F7\U0001F1F4" },
    { u"bg", u"Bulgarian", u"Български", u"\U0001F1E7\U0001F1EC" },
    { u"uk", u"Ukrainian", u"Українська", u"\U0001F1FA\U0001F1E6" },
    { u"sr", u"Serbian", u"Српски", u"\U0001F1F7\U0001F1F8" },
    { u"hr", u"Croatian", u"Hrvatski", u"\U0001F1ED\U0001F1F7" },
    { u"bs", u"Bosnian", u"Bosanski", u"\U0001F1E7\U0001F1E6" },
    { u"sl", u"Slovenian", u"Slovenščina", u"\U0001F1F8\U0001F1EE" },
    { u"mk", u"Macedonian", u"Македонски", u"\U0001F1F2\U0001F1F0" },
    { u"sq", u"Albanian", u"Shqip", u"\U0001F1E6\U0001F1F1" },
    { u"lt", u"Lithuanian", u"Lietuvių", u"\U0001F1F1\U0001F1F9" },
    { u"lv", u"Latvian", u"Latviešu", u"\U0001F1F1\U0001F1FB" },
    { u"et", u"Estonian", u"Eesti", u"\U0001F1EA\U0001F1EA" },
    { u"is", u"Icelandic", u"Íslenska", u"\U0001F1EE\U0001F1F8" },
    { u"ga", u"Irish", u"Gaeilge", u"\U0001F1EE\U0001F1EA" },
    { u"cy", u"Welsh", u"Cymraeg", u"\U0001F3F4" },
    { u"ca", u"Catalan", u"Català", u"\U0001F1EA\U0001F1F8" },
    { u"eu", u"Basque", u"Euskara", u"\U0001F1EA\U0001F1F8" },
    { u"gl", u"Galician", u"Galego", u"\U0001F1EA\U0001F1F8" },
    { u"mt", u"Maltese", u"Malti", u"\U0001F1F2\U0001F1F9" },
    { u"be", u"Belarusian", u"Беларуская", u"\U0001F1E7\U0001F1FE" },
    { u"kk", u"Kazakh", u"Қазақша", u"\U0001F1F0\U0001F1FF" },
    { u"uz", u"Uzbek", u"Oʻzbekcha", u"\U0001F1FA\U0001F1FF" },
    { u"az", u"Azerbaijani", u"Azərbaycanca", u"\U0001F1E6\U0001F1FF" },
    { u"hy", u"Armenian", u"Հայերեն", u"\U0001F1E6\U0001F1F2" },
    { u"ka", u"Georgian", u"ქართული", u"\U0001F1EC\U0001F1EA" },
    { u"fa", u"Persian", u"فارسی", u"\U0001F1EE\U0001F1F7" },
    { u"ku", u"Kurdish", u"Kurdî", u"\U0001F3F3\uFE0F" },
    { u"ps", u"Pashto", u"پښتو", u"\U0001F1E6\U0001F1EB" },
    { u"ur", u"Urdu", u"اردو", u"\U0001F1F5\U0001F1F0" },
    { u"hi", u"Hindi", u"हिन्दी", u"\U0001F1EE\U0001F1F3" },
    { u"bn", u"Bengali", u"বাংলা", u"\U0001F1E7\U0001F1E9" },
    { u"pa", u"Punjabi", u"ਪੰਜਾਬੀ", u"\U0001F1EE\U0001F1F3" },
    { u"gu", u"Gujarati", u"ગુજરાતી", u"\U0001F1EE\U0001F1F3" },
    { u"ta", u"Tamil", u"தமிழ்", u"\U0001F1EE\U0001F1F3" },
    { u"te", u"Telugu", u"తెలుగు", u"\U0001F1EE\U0001F1F3" },
    { u"kn", u"Kannada", u"ಕನ್ನಡ", u"\U0001F1EE\U0001F1F3" },
    { u"ml", u"Malayalam", u"മലയാളം", u"\U0001F1EE\U0001F1F3" },
    { u"mr", u"Marathi", u"मराठी", u"\U0001F1EE\U0001F1F3" },
    { u"ne", u"Nepali", u"नेपाली", u"\U0001F1F3\U0001F1F5" },
    { u"th", u"Thai", u"ไทย", u"\U0001F1F9\U0001F1ED" },
    { u"vi", u"Vietnamese", u"Tiếng Việt", u"\U0001F1FB\U0001F1F3" },
    { u"id", u"Indonesian", u"Bahasa Indonesia", u"\U0001F1EE\U0001F1E9" },
    { u"ms", u"Malay", u"Bahasa Melayu", u"\U0001F1F2\U0001F1FE" },
    { u"tl", u"Filipino", u"Filipino", u"\U0001F1F5\U0001F1ED" },
    { u"zh", u"Chinese", u"中文", u"\U0001F1E8\U0001F1F3" },
    { u"ja", u"Japanese", u"日本語", u"\U0001F1EF\U0001F1F5" },
    { u"ko", u"Korean", u"한국어", u"\U0001F1F0\U0001F1F7" },
    { u"mn", u"Mongolian", u"Монгол", u"\U0001F1F2\U0001F1F3" },
    { u"sw", u"Swahili", u"Kiswahili", u"\U0001F1F0\U0001F1EA" },
    { u"so", u"Somali", u"Soomaali", u"\U0001F1F8\U0001F1F4" },
    { u"ha", u"Hausa", u"Hausa", u"\U0001F1F3\U0001F1EC" },
    { u"yo", u"Yoruba", u"Yorùbá", u"\U0001F1F3\U0001F1EC" },
    { u"ig", u"Igbo", u"Igbo", u"\U0001F1F3\U0001F1EC" },
    { u"zu", u"Zulu", u"isiZulu", u"\U0001F1FF\U0001F1E6" },
    { u"xh", u"Xhosa", u"isiXhosa", u"\U0001F1FF\U0001F1E6" },
    { u"af", u"Afrikaans", u"Afrikaans", u"\U0001F1FF\U0001F1E6" },
    { u"mg", u"Malagasy", u"Malagasy", u"\U0001F1F2\U0001F1EC" },
    { u"ny", u"Chichewa", u"Chichewa", u"\U0001F1F2\U0001F1FC" },
    { u"rw", u"Kinyarwanda", u"Kinyarwanda", u"\U0001F1F7\U0001F1FC" },
    { u"sn", u"Shona", u"chiShona", u"\U0001F1FF\U0001F1FC" },
    { u"lb", u"Luxembourgish", u"Lëtzebuergesch", u"\U0001F1F1\U0001F1FA" },
    { u"fo", u"Faroese", u"Føroyskt", u"\U0001F1EB\U0001F1F4" },
    { u"tg", u"Tajik", u"Тоҷикӣ", u"\U0001F1F9\U0001F1EF" },
    { u"ky", u"Kyrgyz", u"Кыргызча", u"\U0001F1F0\U0001F1EC" },
    { u"tk", u"Turkmen", u"Türkmençe", u"\U0001F1F9\U0001F1F2" },
    { u"tt", u"Tatar", u"Татарча", u"\U0001F1F7\U0001F1FA" },
    { u"ht", u"Haitian Creole", u"Kreyòl Ayisyen", u"\U0001F1ED\U0001F1F9" },
    { u"eo", u"Esperanto", u"Esperanto", u"\U0001F30D" },
    { u"la", u"Latin", u"Latina", u"\U0001F3DB\uFE0F" },
};

} // namespace

// The span and the string views inside it refer to constants with static storage, so callers may
// keep them.
std::span<const LanguageOption> languageOptions()
{
    return kLanguageOptions;
}

// Linear scan with an exact, case-sensitive comparison: "fr" gives 2, "FR" gives -1.
int languageOptionIndex(QStringView code)
{
    for (std::size_t i = 0; i < std::size(kLanguageOptions); ++i) {
        if (kLanguageOptions[i].code == code)
            return int(i);
    }
    return -1;
}

QList<int> filterLanguageOptions(QStringView searchText)
{
    const QString query = searchText.trimmed().toString().toLower();
    QList<int> shown;
    for (std::size_t i = 0; i < std::size(kLanguageOptions); ++i) {
        const LanguageOption& o = kLanguageOptions[i];
        // The code is matched as a substring too, so "is" finds Icelandic by its code as well as
        // English and Spanish by their names.
        if (query.isEmpty() || o.englishName.toString().toLower().contains(query)
            || o.nativeName.toString().toLower().contains(query) || o.code.contains(query))
            shown << int(i);
    }
    return shown;
}

// A remembered tile comes first, then the first match of a search, then the tile of the current
// language. The result is 0 even when shown is empty, so a caller has to handle an empty list
// itself.
int languageFocusIndex(
    const QList<int>& shown, std::optional<int> rememberedIndex, QStringView query, QStringView currentCode)
{
    // A position that no longer fits is ignored, not clamped: 12 remembered with 5 tiles shown
    // falls through to the rules below.
    if (rememberedIndex && *rememberedIndex >= 0 && *rememberedIndex < shown.size())
        return *rememberedIndex;
    if (!query.isEmpty())
        return 0;
    const int current = languageOptionIndex(currentCode);
    // An unknown code gives -1 here, which is not in a filtered list, so it also ends at the first
    // tile.
    const int pos = shown.indexOf(current);
    return pos < 0 ? 0 : pos;
}

int languageGridColumns(double screenWidth)
{
    const double width = screenWidth - 2 * LanguageGridMetrics::kPadding;
    if (width <= 0)
        return 1;
    // Rounding up prefers one more, narrower column to stretched tiles. A screen width of 1280
    // leaves 1248 after padding; 1248 / 292 is about 4.27, so 5 columns.
    return std::max(1, int(std::ceil(width / LanguageGridMetrics::kCellStride)));
}

double languageTileHeight(double screenWidth)
{
    const double width = screenWidth - 2 * LanguageGridMetrics::kPadding;
    if (width <= 0)
        return 0;
    const int columns = languageGridColumns(screenWidth);
    // The gaps between columns are taken off before dividing. For 1280 that is (1248 - 4 * 12) / 5
    // = 240 wide, and 240 / 4.2 gives a height of about 57.1.
    return (width - (columns - 1) * LanguageGridMetrics::kSpacing) / columns / LanguageGridMetrics::kAspect;
}

// Uses the position in the full list, so the offset fits the unfiltered grid only.
double initialLanguageScrollOffset(QStringView currentCode, double screenWidth)
{
    const int index = languageOptionIndex(currentCode);
    // Covers both an unknown code (-1) and the first language, which need no scrolling.
    if (index <= 0)
        return 0;
    const double width = screenWidth - 2 * LanguageGridMetrics::kPadding;
    if (width <= 0)
        return 0;
    const int columns = languageGridColumns(screenWidth);
    const int row = index / columns;
    const double tileHeight = languageTileHeight(screenWidth);
    // Steps down to the language's row, then back by one tile height so that part of the row
    // before it stays in view. For "pl" (index 10) at width 1280, row 2 gives 4 + 2 * 69.1 - 57.1,
    // about 85. In row 0 the sum is negative and becomes 0; the upper end is not limited here.
    return std::max(0.0, 4 + row * (LanguageGridMetrics::kSpacing + tileHeight) - tileHeight);
}

QString flagCodeFromEmoji(QStringView flag)
{
    QList<char32_t> points;
    // Works on whole code points, since each regional indicator takes two UTF-16 units. The
    // variation selector is dropped so that it does not count towards the pair.
    for (char32_t cp : flag.toUcs4()) {
        if (cp != 0xFE0F)
            points << cp;
    }
    // Single symbols, such as the ones listed for Welsh, Esperanto and Latin, end here with an
    // empty code.
    if (points.size() != 2)
        return {};
    QString code;
    for (char32_t cp : points) {
        if (cp < 0x1F1E6 || cp > 0x1F1FF)
            return {};
        // The 26 indicators run in alphabetical order, so the offset from the first one is the
        // letter: U+1F1EB is 5 and U+1F1F7 is 17, giving "fr".
        code += QChar(char16_t(u'a' + (cp - 0x1F1E6)));
    }
    return code;
}

} // namespace vexo
