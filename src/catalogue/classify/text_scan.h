#pragma once
// Character classes shared by the name scanners.
#include <QStringView>

namespace vexo {

// Word characters of keyword and token boundaries: ASCII letters and digits
// and the Latin letters U+00C0..U+024F without the signs U+00D7 and U+00F7.
constexpr bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// White space as ECMAScript's \s sees it: the ASCII blanks inline (by a
// mask), the others (none below U+00A0) in a call.
constexpr bool isEcmaSpaceAbove7F(char16_t c)
{
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
[[gnu::always_inline]] constexpr bool isEcmaSpace(char16_t c)
{
    constexpr unsigned long long kAsciiBlanks = 1ull << u' ' | 0x1Full << 0x09;
    if (c < 0x40)
        return (kAsciiBlanks >> c) & 1;
    return c >= 0xA0 && isEcmaSpaceAbove7F(c);
}

constexpr bool isArabicUnit(char16_t c)
{
    return (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// QStringView::trimmed (the platform's white space), without its call for
// the usual text that begins and ends with a visible ASCII character.
inline QStringView trimmedText(QStringView s)
{
    if (s.isEmpty())
        return s;
    const char16_t first = s.front().unicode(), last = s.back().unicode();
    if (first > 0x20 && first < 0x7F && last > 0x20 && last < 0x7F)
        return s;
    return s.trimmed();
}

inline QStringView ecmaTrimmed(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isEcmaSpace(s[a].unicode()))
        ++a;
    while (b > a && isEcmaSpace(s[b - 1].unicode()))
        --b;
    return s.sliced(a, b - a);
}

} // namespace vexo
