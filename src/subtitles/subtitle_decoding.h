#pragma once
// Turns the bytes of a downloaded subtitle into text: a UTF-8 or UTF-16 byte
// order mark decides first, then valid UTF-8, then a single-byte code page
// chosen by the subtitle's language (Windows-1256 for Arabic-script
// languages, Latin-1 otherwise). Every byte sequence decodes; only an empty
// input fails ("subErr.empty").
#include "subtitles/subtitle_types.h"

#include <QByteArrayView>
#include <QString>

namespace vexo::subs {

SubtitleText decodeSubtitleBytes(QByteArrayView bytes, QStringView lang);
// Byte pairs as 16-bit code units (low byte first when littleEndian); a last
// odd byte is dropped. Surrogate pairs form their characters; unpaired ones
// stay as they are.
QString decodeUtf16(QByteArrayView bytes, bool littleEndian);
QString decodeWindows1256(QByteArrayView bytes);
// True when the language code (any case) is one written in Arabic script:
// it begins with "ar", "fa", "ur", "ku" or "ps".
bool usesArabicCodePage(QStringView lang);

} // namespace vexo::subs
