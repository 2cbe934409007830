#pragma once
// The name rules by their plain steps, one rule at a time over the plain
// forms of a name, and the checks of the one-pass readers against them: for
// the tests of the country detection and for the fuzzer of the name rules.
#include "catalogue/classify/ascii_name_scan.h"
#include "catalogue/classify/country_detection.h"

#include <QString>
#include <QStringView>

namespace vexo::plain_steps {

// What one pass over a lower-case ASCII name finds, by plain searches.
AsciiNameScan plainAsciiScan(QStringView lower);
QString describeScan(const AsciiNameScan& s);
// The pass over name (ASCII) in lower case, against the plain forms; why
// tells how they differ.
bool scanAgrees(const QString& name, QString* why);
// The folded form as the definition gives it.
QString plainFold(const QString& s);
// The script step by code points.
CountryCode plainScript(const QString& s);
// The country by the plain steps over the name's plain forms.
CountryCode plainCountryOf(const QString& name);
// The place of the first genre with a keyword in the name's lower-case form.
int plainGenreOf(const QString& name);
// The one pass over a short name against the plain forms; taken tells
// whether the pass took the name.
bool shortNameAgrees(const QString& name, bool* taken, QString* why);
// Both the one pass and the detection give what the plain steps give for
// name; found tells whether the plain steps find a code in it.
bool agreesWithPlainSteps(const QString& name, bool* found, QString* why);

} // namespace vexo::plain_steps
