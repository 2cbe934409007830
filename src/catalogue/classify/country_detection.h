#pragma once
// Country and region codes read out of category and channel names.
//
// Codes are upper-case texts: mostly two-letter country codes, plus the
// language and region groups "AR" (Arabic; Argentina is "AG"), "EN", "LAT",
// "EXYU", "KU", "WI", "FL", "AFR", "ASIA", "EU", and "UK" for the United
// Kingdom. All functions are pure and thread-safe; the tables are built once
// at first use and then only read.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

struct CountryRecord {
    QString code;
    QString displayName;
    int weight = 20;
    QStringList wordKeywords; // whole words only
    QStringList stemKeywords; // anywhere, also inside a word
    QStringList shortTokens; // lower case; used upper-cased as code tokens
    QStringList aliasCodes;
};

using CountryCode = std::optional<QString>;

// The table, in order.
const std::vector<CountryRecord>& countryTable();
// Code -> display name, the rows' codes with their alias codes after them.
const QList<std::pair<QString, QString>>& regionNames();
const QStringList& arabicWorldCodes();
const QStringList& knownTwoLetterCodes();
const QStringList& safeTwoLetterCodes();
const QStringList& qualityWords();
// Upper-case code tokens -> code, in the order they were taken.
const QList<std::pair<QString, QString>>& tokenCodes();
// Number of code tokens of three or more characters (the positional search).
int tokenIndexKeyCount();
// Number of keyword entries in the keyword index.
int keywordIndexSize();

// Makes the tables the name rules read (they are made once, on first use;
// this makes them ahead, in a worker, so that the first screens do not).
void prepareNameRules();

CountryCode countryCodeOf(QStringView name);
inline CountryCode countryCodeOf(const QString& name)
{
    return countryCodeOf(QStringView(name));
}

struct AsciiNameScan;
// countryCodeOf of a short name of ASCII only, from its upper-case form and
// what scanAsciiName found in its lower-case form: the code (one of the
// table's texts, which live as long as the program), null for none.
const QString* countryCodeOfAscii(QStringView upper, const AsciiNameScan& scan);

// The country and the genre of a name of at most 128 units, from one pass
// over its folded form: code as countryCodeOf gives it (one of the table's
// texts, null for none) and genre as the place in groupGenreKeywords() of
// the first genre with a keyword in name.toLower() (-1 for none). False,
// with both left as they were, for a longer name or one holding a unit
// whose case forms are not one unit each or not alike where the rules look
// ("ß", "İ", "ı", the Kelvin sign, a combining dot above, a surrogate): the
// caller then takes the steps.
bool shortNameFacts(QStringView name, const QString*& code, int& genre);

QString regionDisplayName(QStringView code);
QString regionDisplayName(const CountryCode& code);
inline QString regionDisplayName(const QString& code)
{
    return regionDisplayName(QStringView(code));
}
// True when the text is a code of regionNames() (exact, upper case).
bool isRegionCode(QStringView code);

bool hasArabicScript(QStringView text);
QString foldForMatching(QStringView text);
CountryCode keywordCountryMatch(QStringView folded, bool arabicWorldOnly = false);
CountryCode prefixCountryCode(QStringView name);
CountryCode tokenCountryCode(QStringView name);
CountryCode scriptCountryCode(QStringView name);

} // namespace vexo
