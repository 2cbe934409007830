#pragma once
// Translation lookup. A key is looked up in the language's row of the core,
// browse and feature tables (in that order), then in English, and shows
// itself when no table has it.
//
// Inside a QObject member, write vexo::tr: QObject::tr hides the free function.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

namespace vexo {

// Placeholder arguments in the order the caller gives them.
using TrArgs = std::vector<std::pair<QString, QString>>;

// The text of key in the given language (fallback to English, then the key).
QString trIn(QStringView languageCode, QStringView key);
// The text of key in the current language of AppLanguage.
QString tr(QStringView key);
// trIn, then every "{name}" of each argument replaced by its value, one
// argument after another on the growing text. A value that contains a later
// argument's placeholder is therefore replaced again; placeholders without
// an argument stay as they are.
QString trArgsIn(QStringView languageCode, QStringView key, const TrArgs& args);
QString trArgs(QStringView key, const TrArgs& args);
// The replacement step of trArgs on its own.
QString fillPlaceholders(QString text, const TrArgs& args);

// True when a table has a text for key in some language.
bool isTranslationKey(QStringView key);

// The current language code of AppLanguage.
QString currentLanguageCode();
// True when at least one table has a row for the code.
bool isSupportedLanguage(QStringView code);
// The languages laid out right to left.
const QStringList& rtlLanguages();
bool isRtlLanguage(QStringView code);

} // namespace vexo
