// Any text through the name rules: the one pass over a short name and the
// country detection give what the plain steps give, and the pass over an
// ASCII name finds what the plain searches find, with no crash and no read
// outside the name.
//
// The first input byte picks how the rest is read: bit 0 as UTF-16 units
// (two bytes each, low byte first, lone surrogates and all), else as UTF-8
// (undecodable bytes replaced, as a playlist's titles are).
#include "../tests/classify/country_plain_steps.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexo::plain_steps;
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    QString name;
    if (mode & 1) {
        name.resize(qsizetype(size / 2));
        for (std::size_t i = 0; i + 1 < size; i += 2)
            name[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    } else {
        name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    QString why;
    bool found = false;
    if (!agreesWithPlainSteps(name, &found, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::abort();
    }
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })
        && !scanAgrees(name, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::abort();
    }
    return 0;
}
