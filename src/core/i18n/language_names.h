#pragma once
// Native language names, flag codes and the fully translated languages.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vexo {

// The bare lookup in the native-name table (code lower-cased); none when absent.
std::optional<QString> nativeLanguageName(QStringView code);
// The native name, or the code upper-cased when the table has none.
QString languageDisplayName(QStringView code);
// The country code of a language's flag image (code lower-cased); none when absent.
std::optional<QString> languageFlagCode(QStringView code);

// The path of a flag image inside the application's resources,
// "assets/flags/" + lower-case country code + ".png".
QString flagImagePath(QStringView countryCode);
// The same as a URL that QML image sources take.
QString flagImageUrl(QStringView countryCode);

// The languages of the feature table: every screen is translated in them.
const QStringList& fullyTranslatedLanguages();
bool isFullyTranslated(QStringView code);

} // namespace vexo
