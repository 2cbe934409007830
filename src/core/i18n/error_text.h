#pragma once
// The screen text of a failure message. Failures come back as a translation
// key, a key followed by ":" and its argument ("err.http:404"), or a plain
// text (the M3U load's own English texts); every screen shows them through
// this one function.
#include <QString>

namespace vexo {

// A text whose part before the first ":" (the whole text without one) is a
// key is translated: a key of the "err." family always, any other key when a
// translation table has it. After a ":" the rest of the text fills the
// placeholder {code}. Any other text is shown as it is. Links in the argument
// or in a plain text have their credentials masked.
QString translateErrorText(const QString& text);

} // namespace vexo
