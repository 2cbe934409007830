#pragma once
// Choosing the interface language from the operating system's locales.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace vexo {

// The language subtag of a locale name ("pt-BR", "nb_NO.UTF-8", "sr@latin"),
// lower-cased, with deprecated subtags replaced by their current ones as the
// IANA Language Subtag Registry lists them ("in" -> "id", "iw" -> "he").
// Unlike QLocale it keeps "no" and "tl" as they are. Empty for "C", "POSIX"
// and names without a language.
QString canonicalLanguageSubtag(QStringView localeName);

// The first preferred locale whose language has a table row (core, then
// browse, then feature); else the primary locale's language when it is
// supported; else "en".
QString detectSystemLanguage(const QStringList& preferredLocales, const QString& primaryLocale);

// The operating system's locales, read raw (not canonicalised by QLocale).
struct SystemLocales {
    QStringList preferred;
    QString primary;
};
using SystemLocaleProvider = std::function<SystemLocales()>;
SystemLocales readSystemLocales();

} // namespace vexo
