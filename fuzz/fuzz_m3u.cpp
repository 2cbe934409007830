// Any bytes through the M3U parsers: the one-pass parse over UTF-8, the
// parse over UTF-16 and the parse fed in pieces all give the items of the
// first form of the parser, field by field, and none of them crashes or
// reads outside the text.
//
// The first input byte picks the variant: bit 0 the narrow line masks, bits
// 4-7 the piece size of the parse in pieces, bit 7 also whether its size is
// announced, and when it is not: bit 1 whether it is told to be unknown.
#include "../tests/content/m3u_parser_reference.h"
#include "catalogue/content/m3u_parser.h"
#include "catalogue/content/m3u_parser_paths.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <simdjson.h>

namespace {

constexpr qint64 kNow = 1767225600123;

QString describe(const vexo::ContentItem& it)
{
    return QStringLiteral("id=%1 | name=%2 | url=%3 | logo=%4 | category=%5 | categoryId=%6 | type=%7")
        .arg(it.id, it.name, it.streamUrl, it.logoUrl.value_or(QStringLiteral("<none>")), it.category,
            it.categoryId.value_or(QStringLiteral("<none>")), it.type);
}

void expectSame(const char* what, const vexo::ItemVector& got, const vexo::ItemVector& want)
{
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const QString g = describe(got[i]);
        const QString w = describe(want[i]);
        if (g != w) {
            std::fprintf(stderr, "%s: item %zu differs\n   got: %s\n  want: %s\n", what, i, qPrintable(g),
                qPrintable(w));
            std::abort();
        }
    }
    if (got.size() != want.size()) {
        std::fprintf(stderr, "%s: %zu items, want %zu\n", what, got.size(), want.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexo;
    if (size == 0)
        return 0;
    const unsigned variant = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    m3u_parser_paths::setWideMasks((variant & 1) == 0);

    const QString utf16 = QString::fromUtf8(text, qsizetype(n));
    const ItemVector want = m3u_reference::parseM3u(utf16, kNow);
    // The bytes exactly as given (no padding after them), so that a read
    // past the end is reported.
    expectSame("utf-8", parseM3uUtf8(QByteArrayView(text, qsizetype(n)), kNow), want);
    expectSame("utf-16", parseM3u(utf16, kNow), want);

    if (simdjson::validate_utf8(text, n)) {
        const size_t piece = 1 + ((variant >> 4) * 7);
        M3uStreamParser parser(kNow);
        if (variant & 0x80)
            parser.expectBytes(qint64(n));
        else if (variant & 0x02)
            parser.expectBytes(-1); // the size not known
        for (size_t at = 0; at < n; at += piece) {
            // Each piece in memory of its own, as the download hands them on.
            const QByteArray copy(text + at, qsizetype(std::min(piece, n - at)));
            parser.feed(copy);
        }
        expectSame("pieces", parser.finish(), want);
    }
    return 0;
}
