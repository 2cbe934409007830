// Any bytes as an HTTP body: the first byte chooses the coding and the limit
// on the decoded size, the second how many of the bytes after it (up to 15)
// are chunk lengths (1 to 64 each; the last chunk takes the rest), and the
// rest is fed to a BodyDecoder in those chunks. No crash, no sanitizer
// report, no hang, and:
//   - the output never goes past the limit, and decodedBytes() is its size;
//   - after OverLimit or Corrupt every later chunk gives the same result and
//     nothing more;
//   - the output, the last result and complete() are the same whether the
//     body comes in those chunks, whole, or (when short) a byte at a time;
//   - the body compressed by zlib (gzip, two gzip members in a row,
//     zlib-wrapped and raw deflate), fed in the same chunks, decodes back to
//     itself and is complete.
#include "core/net/body_decoder.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {

using vexo::net::BodyDecoder;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_body_decoder: %s\n", what);
    std::abort();
}

struct Outcome {
    QByteArray out;
    BodyDecoder::Result last = BodyDecoder::Result::Ok;
    bool complete = false;
};

// Feeds body cut at the given lengths (the last chunk takes what is left)
// and checks what must hold whatever the cuts.
Outcome feedInChunks(BodyDecoder::Coding coding, qint64 limit, const QByteArray& body, const QList<int>& cuts)
{
    BodyDecoder d(coding, limit);
    Outcome o;
    qsizetype at = 0;
    int cut = 0;
    while (at < body.size()) {
        qsizetype n = body.size() - at;
        if (cut < cuts.size())
            n = std::min<qsizetype>(n, cuts[cut++]);
        const qsizetype before = o.out.size();
        // A fresh buffer now and then: the identity coding hands its chunk
        // over when the output is empty.
        QByteArray piece;
        QByteArray& out = (cut % 2 == 0) ? piece : o.out;
        const BodyDecoder::Result r = d.feed(body.mid(at, n), out);
        if (&out == &piece)
            o.out.append(piece);
        if (o.last != BodyDecoder::Result::Ok) {
            if (r != o.last)
                fail("a later chunk changed the result after OverLimit or Corrupt");
            if (o.out.size() != before)
                fail("output after OverLimit or Corrupt");
        }
        o.last = r;
        at += n;
        if (limit > 0 && o.out.size() > limit)
            fail("output past the limit");
        if (d.decodedBytes() != o.out.size())
            fail("decodedBytes() is not the output size");
    }
    o.complete = d.complete();
    if (o.complete && o.last != BodyDecoder::Result::Ok)
        fail("complete() after a failure");
    // An empty chunk at the end changes nothing.
    QByteArray extra;
    const BodyDecoder::Result r = d.feed(QByteArray(), extra);
    if (!extra.isEmpty() || d.complete() != o.complete || (o.last != BodyDecoder::Result::Ok && r != o.last))
        fail("an empty chunk changed the outcome");
    return o;
}

void same(const Outcome& a, const Outcome& b, const char* what)
{
    if (a.out != b.out || a.last != b.last || a.complete != b.complete)
        fail(what);
}

QByteArray compress(const QByteArray& data, int windowBits)
{
    z_stream z {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("deflateInit2");
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        fail("deflate");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

void roundTrip(
    BodyDecoder::Coding coding, const QByteArray& data, const QByteArray& compressed, const QList<int>& cuts)
{
    const Outcome o = feedInChunks(coding, 0, compressed, cuts);
    if (o.last != BodyDecoder::Result::Ok || !o.complete)
        fail("a zlib stream did not decode");
    if (o.out != data)
        fail("a zlib stream decoded to other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static constexpr BodyDecoder::Coding kCodings[]
        = { BodyDecoder::Coding::Identity, BodyDecoder::Coding::Gzip, BodyDecoder::Coding::Deflate };
    static constexpr qint64 kLimits[] = { 0, 1, 7, 100, 1000, 4096, 65536, 65537 };
    const BodyDecoder::Coding coding = kCodings[data[0] % 3];
    const qint64 limit = kLimits[(data[0] / 3) % 8];
    // Chunk lengths: data[1] of them (at most 15), each from one byte.
    const int cutCount = data[1] % 16;
    size_t at = 2;
    QList<int> cuts;
    for (int i = 0; i < cutCount && at < size; ++i)
        cuts.append(1 + data[at++] % 64);
    const QByteArray body(reinterpret_cast<const char*>(data + at), qsizetype(size - at));

    const Outcome chunked = feedInChunks(coding, limit, body, cuts);
    same(chunked, feedInChunks(coding, limit, body, {}), "chunks and the whole body decode differently");
    if (body.size() <= 512) {
        const QList<int> ones(body.size(), 1);
        same(chunked, feedInChunks(coding, limit, body, ones), "chunks and single bytes decode differently");
    }

    if (body.size() <= 4096) {
        const QByteArray gz = compress(body, 15 + 16);
        roundTrip(BodyDecoder::Coding::Gzip, body, gz, cuts);
        const qsizetype half = body.size() / 2;
        roundTrip(BodyDecoder::Coding::Gzip, body,
            compress(body.left(half), 15 + 16) + compress(body.mid(half), 15 + 16), cuts);
        roundTrip(BodyDecoder::Coding::Deflate, body, compress(body, 15), cuts);
        roundTrip(BodyDecoder::Coding::Deflate, body, compress(body, -15), cuts);
    }
    return 0;
}
