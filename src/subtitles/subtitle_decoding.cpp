/*
 * Turns the raw bytes of a subtitle file into text by trying encodings from the most certain to
 * the least. A byte order mark decides at once; without one, the bytes must pass as strict UTF-8,
 * and if they don't, the language picks one of two single-byte tables. Those last decoders accept
 * every byte, so nothing after the empty check can fail. No state is kept between calls.
 */
#include "subtitles/subtitle_decoding.h"

#include <QStringDecoder>

namespace vexo::subs {

namespace {

// Windows-1256, bytes 0x80 to 0xFF.
constexpr char16_t kWindows1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688, // 0x88
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, // 0x98
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, // 0xB8
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, // 0xC0
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, // 0xC8
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, // 0xD0
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643, // 0xD8
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, // 0xE8
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7, // 0xF0
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2, // 0xF8
};

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix)
{
    // The length check comes first so that the loop can't read past the end of a short input.
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix) {
        // Where plain char is signed, 0xEF would read as -17 and never equal 239, hence the cast.
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    }
    return true;
}

// Lossy: malformed sequences become U+FFFD; a further leading BOM is kept.
QString decodeUtf8Lossy(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

bool usesArabicCodePage(QStringView lang)
{
    // Matching prefixes in lower case lets regional tags through: "AR-eg" becomes "ar-eg" and
    // matches "ar".
    const QString lower = lang.toString().toLower();
    for (const char* prefix : { "ar", "fa", "ur", "ku", "ps" }) {
        if (lower.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        // Little-endian 0x27 0x06 gives 0x0627. Surrogate pairs need no handling, as QString
        // stores UTF-16 units too.
        out[i] = littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    }
    return text;
}

QString decodeWindows1256(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // ASCII maps to itself; 0xC7 reads entry 0x47, which is 0x0627.
        out[i] = b < 0x80 ? char16_t(b) : kWindows1256High[b - 0x80];
    }
    return text;
}

SubtitleText decodeSubtitleBytes(QByteArrayView bytes, QStringView lang)
{
    if (bytes.isEmpty())
        return SubtitleText::failure(QStringLiteral("subErr.empty"));
    SubtitleText result;
    // Marks are tested before strict UTF-8, which rejects 0xFF and 0xFE and would send UTF-16
    // files to a single-byte table. A file holding just a mark yields empty text, not a failure.
    if (startsWith(bytes, { 0xEF, 0xBB, 0xBF }))
        result.text = decodeUtf8Lossy(bytes.sliced(3));
    else if (startsWith(bytes, { 0xFF, 0xFE }))
        result.text = decodeUtf16(bytes.sliced(2), true);
    else if (startsWith(bytes, { 0xFE, 0xFF }))
        result.text = decodeUtf16(bytes.sliced(2), false);
    else if (std::optional<QString> utf8 = decodeUtf8Strict(bytes))
        result.text = std::move(*utf8);
    else if (usesArabicCodePage(lang))
        result.text = decodeWindows1256(bytes);
    else
        result.text = QString::fromLatin1(bytes.data(), bytes.size());
    return result;
}

} // namespace vexo::subs
