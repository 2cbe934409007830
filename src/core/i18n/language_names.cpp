/*
 * Looks up a language's own name and the country code of its flag, and builds the path of a flag
 * image from a country code. Both tables are searched by the same helper, which ignores case but
 * wants the whole code, so a regional code without a row does not fall back to its base language.
 * The tables are independent: "nb" has a flag but no native name. The list of fully translated
 * languages is separate from both.
 */
#include "core/i18n/language_names.h"

#include <string_view>

namespace vexo {
namespace {

// String views allow the tables to be constexpr. A code must be written in lower case, since find
// lower-cases only the text it is given.
struct NamePair {
    std::string_view code;
    std::string_view value; // UTF-8
};

// A language without a row here is shown by languageDisplayName as its upper-cased code.
constexpr NamePair kNativeLanguageNames[] = {
    { "ar", "العربية" },
    { "en", "English" },
    { "fr", "Français" },
    { "de", "Deutsch" },
    { "es", "Español" },
    { "it", "Italiano" },
    { "tr", "Türkçe" },
    { "nl", "Nederlands" },
    { "pt", "Português" },
    { "pt-br", "Português (BR)" },
    { "ru", "Русский" },
    { "fa", "فارسی" },
    { "he", "עברית" },
    { "hi", "हिन्दी" },
    { "ur", "اردو" },
    { "ku", "Kurdî" },
    { "el", "Ελληνικά" },
    { "pl", "Polski" },
    { "sv", "Svenska" },
    { "no", "Norsk" },
    { "da", "Dansk" },
    { "fi", "Suomi" },
    { "cs", "Čeština" },
    { "sk", "Slovenčina" },
    { "hu", "Magyar" },
    { "ro", "Română" },
    { "bg", "Български" },
    { "hr", "Hrvatski" },
    { "sr", "Srpski" },
    { "sl", "Slovenščina" },
    { "uk", "Українська" },
    { "zh", "中文" },
    { "zh-cn", "中文 (简体)" },
    { "ja", "日本語" },
    { "ko", "한국어" },
    { "th", "ไทย" },
    { "vi", "Tiếng Việt" },
    { "id", "Bahasa Indonesia" },
    { "ms", "Bahasa Melayu" },
    { "et", "Eesti" },
    { "lv", "Latviešu" },
    { "lt", "Lietuvių" },
    { "bn", "বাংলা" },
    { "ta", "தமிழ்" },
    { "te", "తెలుగు" },
    { "ml", "മലയാളം" },
};
// The values are country codes, not language codes ("sv" gives "se"), and become the file name in
// flagImagePath. Several languages may share a flag, as "ca", "gl" and "eu" do.
constexpr NamePair kLanguageFlagCodes[] = {
    { "ar", "sy" },
    { "en", "gb" },
    { "fr", "fr" },
    { "de", "de" },
    { "es", "es" },
    { "it", "it" },
    { "pt", "pt" },
    { "pt-br", "br" },
    { "pt-pt", "pt" },
    { "tr", "tr" },
    { "ru", "ru" },
    { "nl", "nl" },
    { "pl", "pl" },
    { "sv", "se" },
    { "no", "no" },
    { "nb", "no" },
    { "nn", "no" },
    { "da", "dk" },
    { "fi", "fi" },
    { "cs", "cz" },
    { "sk", "sk" },
    { "hu", "hu" },
    { "ro", "ro" },
    { "bg", "bg" },
    { "el", "gr" },
    { "uk", "ua" },
    { "sr", "rs" },
    { "hr", "hr" },
    { "bs", "ba" },
    { "sl", "si" },
    { "mk", "mk" },
    { "sq", "al" },
    { "et", "ee" },
    { "lv", "lv" },
    { "lt", "lt" },
    { "be", "by" },
    { "az", "az" },
    { "hy", "am" },
    { "ka", "ge" },
    { "kk", "kz" },
    { "uz", "uz" },
    { "he", "il" },
    { "fa", "ir" },
    { "ur", "pk" },
    { "ps", "af" },
    { "ku", "iq" },
    { "hi", "in" },
    { "bn", "bd" },
    { "ta", "in" },
    { "te", "in" },
    { "ml", "in" },
    { "kn", "in" },
    { "mr", "in" },
    { "gu", "in" },
    { "pa", "in" },
    { "ne", "np" },
    { "si", "lk" },
    { "zh", "cn" },
    { "zh-cn", "cn" },
    { "zh-tw", "tw" },
    { "ja", "jp" },
    { "ko", "kr" },
    { "th", "th" },
    { "vi", "vn" },
    { "id", "id" },
    { "ms", "my" },
    { "tl", "ph" },
    { "lo", "la" },
    { "sw", "ke" },
    { "am", "et" },
    { "ha", "ng" },
    { "yo", "ng" },
    { "ig", "ng" },
    { "zu", "za" },
    { "af", "za" },
    { "xh", "za" },
    { "ca", "es" },
    { "gl", "es" },
    { "eu", "es" },
    { "is", "is" },
    { "ga", "ie" },
    { "cy", "gb" },
    { "mt", "mt" },
    { "lb", "lu" },
};

// Linear search in which the first match wins. "PT-BR" finds the "pt-br" row, but "pt_BR" becomes
// "pt_br" and finds nothing, as does "de-at" although "de" has a row.
template <std::size_t N> std::optional<QString> find(const NamePair (&table)[N], QStringView code)
{
    const QString wanted = code.toString().toLower();
    for (const NamePair& p : table) {
        // The length is passed along because a string_view does not promise a terminating zero.
        // The value is decoded as UTF-8, without which the non-Latin names would be garbled.
        if (wanted == QLatin1String(p.code.data(), qsizetype(p.code.size())))
            return QString::fromUtf8(p.value.data(), qsizetype(p.value.size()));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> nativeLanguageName(QStringView code)
{
    return find(kNativeLanguageNames, code);
}

QString languageDisplayName(QStringView code)
{
    if (auto name = nativeLanguageName(code))
        return *name;
    // Keeps a label on screen for unlisted languages: "nb" gives "NB".
    return code.toString().toUpper();
}

std::optional<QString> languageFlagCode(QStringView code)
{
    return find(kLanguageFlagCodes, code);
}

QString flagImagePath(QStringView countryCode)
{
    // "BR" gives "assets/flags/br.png". Whether such an image exists is not checked, so an empty
    // country code still yields a path.
    return QStringLiteral("assets/flags/") + countryCode.toString().toLower() + QStringLiteral(".png");
}

QString flagImageUrl(QStringView countryCode)
{
    // The same path as a Qt resource URL, for example "qrc:/assets/flags/br.png".
    return QStringLiteral("qrc:/") + flagImagePath(countryCode);
}

const QStringList& fullyTranslatedLanguages()
{
    // Written out by hand rather than derived from the translation tables. It is built once, so
    // the returned reference stays valid between calls.
    static const QStringList codes { QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("fr"),
        QStringLiteral("es"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"),
        QStringLiteral("tr"), QStringLiteral("ru") };
    return codes;
}

bool isFullyTranslated(QStringView code)
{
    for (const QString& c : fullyTranslatedLanguages()) {
        // An exact comparison, unlike find: "EN" and "en-GB" both give false, so callers pass the
        // bare lower-case code.
        if (code == c)
            return true;
    }
    return false;
}

} // namespace vexo
