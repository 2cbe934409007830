/*
 * Turns a translation key into display text by searching the built-in tables for the requested
 * language, then for English, and finally using the key itself. Calls without a language code take
 * it from the application-wide language object each time, so results follow a language change on
 * the next call. Placeholders are filled in after the lookup.
 */
#include "core/i18n/translations.h"

#include "core/i18n/app_language.h"
#include "core/i18n/translation_tables.h"

namespace vexo {
namespace {

// The first table with the key wins. An entry with empty text still counts as found, so it stops
// the fallback.
const std::string_view* lookup(QStringView code, QStringView key)
{
    for (const auto* table : i18n::allTables()) {
        if (const auto* text = table->text(code, key))
            return text;
    }
    return nullptr;
}

} // namespace

QString trIn(QStringView languageCode, QStringView key)
{
    const std::string_view* text = lookup(languageCode, key);
    if (!text && languageCode != u"en")
        text = lookup(u"en", key);
    if (!text)
        return key.toString();
    return QString::fromUtf8(text->data(), qsizetype(text->size()));
}

QString tr(QStringView key)
{
    return trIn(currentLanguageCode(), key);
}

QString fillPlaceholders(QString text, const TrArgs& args)
{
    // With "{a} {b}", a = "{b}" and b = "x", the first pass gives "{b} {b}" and the second "x x".
    for (const auto& [name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

QString trArgsIn(QStringView languageCode, QStringView key, const TrArgs& args)
{
    return fillPlaceholders(trIn(languageCode, key), args);
}

QString trArgs(QStringView key, const TrArgs& args)
{
    return trArgsIn(currentLanguageCode(), key, args);
}

bool isTranslationKey(QStringView key)
{
    // Every key of a table has its English text.
    return lookup(u"en", key) != nullptr;
}

QString currentLanguageCode()
{
    return AppLanguage::instance()->code();
}

bool isSupportedLanguage(QStringView code)
{
    for (const auto* table : i18n::allTables()) {
        if (table->language(code))
            return true;
    }
    return false;
}

const QStringList& rtlLanguages()
{
    static const QStringList codes { QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("ur"),
        QStringLiteral("ps"), QStringLiteral("he"), QStringLiteral("ku") };
    return codes;
}

bool isRtlLanguage(QStringView code)
{
    // Exact match only: "ar" is found, "AR" or "ar-EG" is not.
    for (const QString& c : rtlLanguages()) {
        if (code == c)
            return true;
    }
    return false;
}

} // namespace vexo
