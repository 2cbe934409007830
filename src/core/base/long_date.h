#pragma once
// The long date text of the clock ("Friday, 5 June 2026").
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace vexo {

// "en" and "ar" use fixed name tables; any other code uses that locale's own
// long form of weekday, day, month name and year (Gregorian calendar). A code
// with no locale, or any formatting failure, gives the English form. Day and
// year have no leading zeros.
QString formatLongDate(const QDate& date, const QString& languageCode);
// The local calendar date of the moment.
QString formatLongDate(const QDateTime& moment, const QString& languageCode);

// Loads the locale data used above; answers the error when it is missing.
std::optional<QString> initDateFormatting();

} // namespace vexo
