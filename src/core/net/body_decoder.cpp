#include "core/net/body_decoder.h"

#include <algorithm>
#include <zlib.h>

namespace vexo::net {

namespace {

constexpr qsizetype kOutputStep = 64 * 1024;

// A zlib header: compression method 8 and a check value that divides by 31.
bool looksLikeZlibHeader(uchar b0, uchar b1)
{
    return (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 && ((int(b0) << 8) | b1) % 31 == 0;
}

} // namespace

struct BodyDecoder::Stream {
    z_stream z {};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

std::optional<BodyDecoder::Coding> BodyDecoder::codingOf(const QByteArray& contentEncoding)
{
    const QByteArray v = contentEncoding.trimmed().toLower();
    if (v.isEmpty() || v == "identity")
        return Coding::Identity;
    if (v == "gzip" || v == "x-gzip")
        return Coding::Gzip;
    if (v == "deflate")
        return Coding::Deflate;
    return std::nullopt;
}

BodyDecoder::BodyDecoder(Coding coding, qint64 limit)
    : m_coding(coding)
    , m_limit(limit)
{
}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::startInflater(int windowBits)
{
    m_stream = std::make_unique<Stream>();
    if (inflateInit2(&m_stream->z, windowBits) != Z_OK)
        return false;
    m_stream->open = true;
    return true;
}

BodyDecoder::Result BodyDecoder::append(const char* data, qsizetype size, QByteArray& out)
{
    qsizetype take = size;
    if (m_limit > 0)
        take = qsizetype(std::min<qint64>(size, m_limit - m_decoded));
    out.append(data, take);
    m_decoded += take;
    return take < size ? Result::OverLimit : Result::Ok;
}

BodyDecoder::Result BodyDecoder::feed(const QByteArray& input, QByteArray& out)
{
    if (m_failure != Result::Ok)
        return m_failure;
    if (input.isEmpty())
        return Result::Ok;
    m_fed += input.size();
    if (m_coding == Coding::Identity) {
        // Nothing to decode: the bytes themselves, shared, when all of them
        // are taken.
        if (out.isEmpty() && (m_limit <= 0 || m_decoded + input.size() <= m_limit)) {
            out = input;
            m_decoded += input.size();
            return Result::Ok;
        }
        m_failure = append(input.constData(), input.size(), out);
        return m_failure;
    }

    if (!m_stream) {
        if (m_coding == Coding::Gzip) {
            // 32 on top of the window size: a gzip or a zlib header, found out
            // from the stream itself.
            if (!startInflater(15 + 32)) {
                m_failure = Result::Corrupt;
                return m_failure;
            }
        } else {
            // "deflate" is meant to be zlib-wrapped, but raw deflate is common.
            m_head.append(input);
            if (m_head.size() < 2)
                return Result::Ok;
            const bool zlib = looksLikeZlibHeader(uchar(m_head[0]), uchar(m_head[1]));
            if (!startInflater(zlib ? 15 : -15)) {
                m_failure = Result::Corrupt;
                return m_failure;
            }
            const QByteArray head = std::exchange(m_head, QByteArray());
            return inflateInput(head.constData(), head.size(), out);
        }
    }
    return inflateInput(input.constData(), input.size(), out);
}

BodyDecoder::Result BodyDecoder::inflateInput(const char* data, qsizetype size, QByteArray& out)
{
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    char buffer[kOutputStep];
    for (;;) {
        if (m_ended) {
            if (z.avail_in == 0)
                return Result::Ok;
            // Bytes after the end: only another gzip member may follow.
            if (m_coding != Coding::Gzip || inflateReset(&z) != Z_OK) {
                m_failure = Result::Corrupt;
                return m_failure;
            }
            m_ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = uInt(sizeof buffer);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // What came out before a fault is handed on first, as it is when the
        // fault arrives in a later chunk.
        if (produced > 0 && append(buffer, produced, out) == Result::OverLimit) {
            m_failure = Result::OverLimit; // nothing more is decoded
            return m_failure;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            m_failure = Result::Corrupt;
            return m_failure;
        }
        if (rc == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        if (rc == Z_BUF_ERROR) {
            // No progress was possible: fine when the input is used up (more
            // is needed), a fault with input left and room for output.
            if (z.avail_in == 0)
                return Result::Ok;
            m_failure = Result::Corrupt;
            return m_failure;
        }
        if (z.avail_in == 0 && z.avail_out != 0)
            return Result::Ok; // all used, nothing held back
    }
}

bool BodyDecoder::complete() const
{
    if (m_coding == Coding::Identity || m_fed == 0)
        return m_failure == Result::Ok;
    return m_failure == Result::Ok && m_ended;
}

} // namespace vexo::net
