#pragma once
// BodyDecoder: undoes the content coding of an HTTP body as it arrives, with
// a limit on the decoded size. gzip (one member or several in a row), deflate
// (zlib-wrapped, or raw as some servers send it) and identity.
//
//   BodyDecoder d(BodyDecoder::Coding::Gzip, 256 << 20);
//   QByteArray out;
//   if (d.feed(chunk, out) != BodyDecoder::Result::Ok) ...   // each chunk
//   if (!d.complete()) ...                                      // at the end
//
// A stream that is corrupt, or that has bytes after its end which do not
// start another gzip member, is Corrupt; a stream that stops before its end
// is not complete().
#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace vexo::net {

class BodyDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate };
    enum class Result {
        Ok,
        OverLimit, // the decoded body went past the limit; out holds it up to the limit,
                   // nothing more is decoded and the body is not complete()
        Corrupt, // not a valid stream of that coding; nothing more is decoded
    };

    // The coding a Content-Encoding value names ("gzip", "x-gzip", "deflate",
    // "identity" or empty, without case); nullopt for any other coding, and
    // for a list of more than one.
    static std::optional<Coding> codingOf(const QByteArray& contentEncoding);

    // limit: most decoded bytes allowed; 0 = no limit.
    BodyDecoder(Coding coding, qint64 limit);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes input and appends what it yields to out.
    Result feed(const QByteArray& input, QByteArray& out);
    // True when the bytes fed so far form whole streams (also when none came).
    bool complete() const;
    qint64 decodedBytes() const { return m_decoded; }
    Coding coding() const { return m_coding; }

private:
    Result inflateInput(const char* data, qsizetype size, QByteArray& out);
    bool startInflater(int windowBits);
    Result append(const char* data, qsizetype size, QByteArray& out);

    struct Stream;
    Coding m_coding;
    qint64 m_limit;
    qint64 m_decoded = 0;
    qint64 m_fed = 0;
    // Ok until the stream fails; then the failure (OverLimit or Corrupt),
    // which every later feed reports again.
    Result m_failure = Result::Ok;
    bool m_ended = false; // the current stream reached its end
    QByteArray m_head; // deflate: the first bytes, until the wrapping is known
    std::unique_ptr<Stream> m_stream;
};

} // namespace vexo::net
