/*
 * Writes a date in its long form for a language. English and Arabic come from fixed name tables,
 * other languages from ICU's locale data, with English as the fallback when the locale is unknown
 * or ICU fails. The overload for a moment first reduces it to its local date. No state is kept
 * between calls.
 */
#include "core/base/long_date.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace vexo {
namespace {

const char16_t* const kEnglishWeekdays[7]
    = { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday" };
const char16_t* const kEnglishMonths[12] = { u"January", u"February", u"March", u"April", u"May", u"June",
    u"July", u"August", u"September", u"October", u"November", u"December" };
const char16_t* const kArabicWeekdays[7]
    = { u"الإثنين", u"الثلاثاء", u"الأربعاء", u"الخميس", u"الجمعة", u"السبت", u"الأحد" };
const char16_t* const kArabicMonths[12] = { u"يناير", u"فبراير", u"مارس", u"أبريل", u"مايو", u"يونيو",
    u"يوليو", u"أغسطس", u"سبتمبر", u"أكتوبر", u"نوفمبر", u"ديسمبر" };

QString name(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The date must be valid. Qt counts weekdays from Monday as 1 and months from 1, hence the minus
// ones: 5 June 2026 has weekday 5 and month 6, so indexes 4 and 5 give "Friday, 5 June 2026".
QString englishForm(const QDate& d)
{
    return QStringLiteral("%1, %2 %3 %4")
        .arg(name(kEnglishWeekdays[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(name(kEnglishMonths[d.month() - 1]))
        .arg(d.year());
}

QString arabicForm(const QDate& d)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(name(kArabicWeekdays[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(name(kArabicMonths[d.month() - 1]))
        .arg(d.year());
}

std::optional<QString> icuForm(const QDate& d, const QString& code)
{
    QString id = code;
    // ICU separates the parts of a locale id with underscores: "pt-BR" becomes "pt_BR" before the
    // calendar keyword is added.
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The clock shows the civil (Gregorian) date in every language.
    const QByteArray localeId = id.toUtf8() + "@calendar=gregorian";
    const icu::Locale locale(localeId.constData());
    if (locale.isBogus())
        return std::nullopt;

    // ICU reports failures through this status, not by exceptions, so it is checked after each
    // step that can set it.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return std::nullopt;
    // The skeleton only names the wanted fields: year, full month name, full weekday name and day.
    // The locale's data decides their order and punctuation.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMMEEEEd"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The format takes ownership of the zone, so it is not deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    // Noon UTC of the date, formatted in UTC: the day cannot shift.
    const QDateTime noon(d, QTime(12, 0), QTimeZone::utc());
    icu::UnicodeString out;
    format.format(UDate(noon.toMSecsSinceEpoch()), out, status);
    if (U_FAILURE(status) || out.isEmpty())
        return std::nullopt;
    // The length is passed because ICU's buffer need not end in a zero.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

} // namespace

QString formatLongDate(const QDate& date, const QString& languageCode)
{
    // An invalid date has weekday and month 0, which would read the name tables at index -1.
    if (!date.isValid())
        return QString();
    const QString code = languageCode.trimmed();
    if (code == QLatin1String("ar"))
        return arabicForm(date);
    // QLocale answers the C locale for a code it does not know; such codes get English here,
    // before ICU can substitute a locale of its own.
    if (code == QLatin1String("en") || code.isEmpty() || QLocale(code).language() == QLocale::C)
        return englishForm(date);
    return icuForm(date, code).value_or(englishForm(date));
}

QString formatLongDate(const QDateTime& moment, const QString& languageCode)
{
    // The day depends on the system's time zone: 23:30 UTC is already the next day two hours
    // further east.
    return formatLongDate(moment.toLocalTime().date(), languageCode);
}

std::optional<QString> initDateFormatting()
{
    // Building a pattern generator makes ICU load its data, so missing data shows here; the
    // generator itself is then dropped.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status) || !generator)
        return QStringLiteral("date formatting data unavailable: %1")
            .arg(QString::fromLatin1(u_errorName(status)));
    return std::nullopt;
}

} // namespace vexo
