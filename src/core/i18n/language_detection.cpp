/*
 * Picks the interface language from the operating system's locale names. readSystemLocales gathers
 * the raw names, from environment variables on Unix systems other than Apple's and from QLocale
 * elsewhere. detectSystemLanguage then reduces them in order to bare language subtags and returns
 * the first that has a translation table, so a region plays no part: "pt-BR" is looked up as "pt".
 * Nothing is cached, which lets a later call notice a changed system language.
 */
#include "core/i18n/language_detection.h"

#include "core/i18n/translation_tables.h"
#include "core/i18n/translations.h"

#include <QLocale>
#include <QtGlobal>
#include <exception>

namespace vexo {
namespace {

// Both codes are lower case, because from is compared with a subtag that is already lower-cased.
struct Alias {
    const char* from;
    const char* to;
};

// Deprecated language subtags of the IANA registry and their Preferred-Value.
constexpr Alias kAliases[] = {
    { "in", "id" },
    { "iw", "he" },
    { "ji", "yi" },
    { "jw", "jv" },
    { "mo", "ro" },
    { "aam", "aas" },
    { "adp", "dz" },
    { "asd", "snz" },
    { "aue", "ktz" },
    { "ayx", "nun" },
    { "bgm", "bcg" },
    { "bic", "bir" },
    { "bjd", "drl" },
    { "blg", "iba" },
    { "ccq", "rki" },
    { "cjr", "mom" },
    { "cka", "cmr" },
    { "cmk", "xch" },
    { "coy", "pij" },
    { "cqu", "quh" },
    { "drh", "khk" },
    { "drw", "prs" },
    { "gav", "dev" },
    { "gfx", "vaj" },
    { "ggn", "gvr" },
    { "gti", "nyc" },
    { "guv", "duz" },
    { "hrr", "jal" },
    { "ibi", "opa" },
    { "ilw", "gal" },
    { "jeg", "oyb" },
    { "kgc", "tdf" },
    { "kgh", "kml" },
    { "koj", "kwv" },
    { "krm", "bmf" },
    { "ktr", "dtp" },
    { "kvs", "gdj" },
    { "kwq", "yam" },
    { "kxe", "tvd" },
    { "kzj", "dtp" },
    { "kzt", "dtp" },
    { "lii", "raq" },
    { "lmm", "rmx" },
    { "meg", "cir" },
    { "mst", "mry" },
    { "mwj", "vaj" },
    { "myt", "mry" },
    { "nad", "xny" },
    { "ncp", "kdz" },
    { "nnx", "ngv" },
    { "nts", "pij" },
    { "oun", "vaj" },
    { "pcr", "adx" },
    { "pmc", "huw" },
    { "pmu", "phr" },
    { "ppa", "bfy" },
    { "ppr", "lcq" },
    { "pry", "prt" },
    { "puz", "pub" },
    { "sca", "hle" },
    { "skk", "oyb" },
    { "tdu", "dtp" },
    { "thc", "tpo" },
    { "thx", "oyb" },
    { "tie", "ras" },
    { "tkk", "twm" },
    { "tlw", "weo" },
    { "tmp", "tyj" },
    { "tne", "kak" },
    { "tnf", "prs" },
    { "tsf", "taj" },
    { "uok", "ema" },
    { "xba", "cax" },
    { "xia", "acn" },
    { "xkh", "waw" },
    { "xsj", "suj" },
    { "ybd", "rki" },
    { "yma", "lrr" },
    { "ymt", "mtm" },
    { "yos", "zom" },
    { "yuu", "yug" },
};

// A language of the core, browse or feature table (looked at in that order).
bool inTableOrder(const QString& code)
{
    // canonicalLanguageSubtag returns an empty string for names it rejects; those never reach the
    // tables.
    if (code.isEmpty())
        return false;
    for (const auto* table : i18n::allTables()) {
        if (table->language(code))
            return true;
    }
    return false;
}

} // namespace

QString canonicalLanguageSubtag(QStringView localeName)
{
    QStringView s = localeName.trimmed();
    qsizetype end = 0;
    // isLetter also accepts letters of other scripts, so the limit below 0x80 keeps the scan to
    // ASCII.
    while (end < s.size() && s[end].isLetter() && s[end].unicode() < 0x80)
        ++end;
    // The language subtag is 2 to 8 letters followed by a separator or the end.
    if (end < 2 || end > 8)
        return {};
    // The letters must end at a real separator: "nb_NO.UTF-8" stops at "_" and gives "nb", while
    // "en1" stops at a digit and is rejected.
    if (end < s.size()) {
        const QChar sep = s[end];
        if (sep != u'-' && sep != u'_' && sep != u'.' && sep != u'@')
            return {};
    }
    QString lang = s.left(end).toString().toLower();
    // "POSIX" has five letters and passes the length rule, so it has to be excluded by name.
    if (lang == u"c" || lang == u"posix")
        return {};
    // Replaced in a single step: "iw_IL" is cut to "iw" and returned as "he".
    for (const Alias& a : kAliases) {
        if (lang == QLatin1String(a.from))
            return QString::fromLatin1(a.to);
    }
    return lang;
}

QString detectSystemLanguage(const QStringList& preferredLocales, const QString& primaryLocale)
{
    try {
        for (const QString& locale : preferredLocales) {
            const QString code = canonicalLanguageSubtag(locale);
            if (inTableOrder(code))
                return code;
        }
        const QString primary = canonicalLanguageSubtag(primaryLocale);
        if (inTableOrder(primary))
            return primary;
    } catch (const std::exception&) {
    }
    // Also reached when a lookup throws, since the handler above swallows the exception.
    return QStringLiteral("en");
}

SystemLocales readSystemLocales()
{
    SystemLocales out;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // QLocale canonicalises the environment's names ("no" becomes "nb"), so
    // the preferred list is read from the variables themselves.
    auto env = [](const char* name) { return qEnvironmentVariable(name).trimmed(); };
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, as POSIX orders them. Values are
    // trimmed, so one made of blanks counts as unset.
    QString primary = env("LC_ALL");
    if (primary.isEmpty())
        primary = env("LC_MESSAGES");
    if (primary.isEmpty())
        primary = env("LANG");
    const QString language = env("LANGUAGE");
    // An empty subtag means the locale is unset, "C" or "POSIX". With LANG=de_DE.UTF-8 and
    // LANGUAGE=fr:en the preferred list becomes fr, en, de_DE.UTF-8; with LANG=C it holds only "C"
    // and detection ends in "en".
    if (!language.isEmpty() && canonicalLanguageSubtag(primary) != QLatin1String("")) {
        // GNU gettext honours LANGUAGE only when the locale is not "C".
        for (const QString& part : language.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            out.preferred << part;
    }
    if (!primary.isEmpty())
        out.preferred << primary;
    out.primary = primary;
    // True only when all three locale variables are empty, as LANGUAGE alone is ignored above. An
    // explicit "C" therefore does not fall back to QLocale.
    if (out.preferred.isEmpty()) {
        out.preferred = QLocale::system().uiLanguages();
        out.primary = QLocale::system().name();
    }
#else
    out.preferred = QLocale::system().uiLanguages();
    out.primary = QLocale::system().name();
#endif
    return out;
}

} // namespace vexo
