#pragma once
// The playlist download client (one per load or probe, closed when it ends)
// and the reading of a playlist body as it arrives: the checks the load
// makes of it, piece by piece, in a worker, and its parse.
#include "catalogue/content/content_timings.h"
#include "catalogue/content/m3u_parser.h"
#include "core/net/http_client.h"

#include <QByteArray>
#include <QByteArrayView>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace vexo {

inline constexpr char kM3uUserAgent[] = "VLC/3.0.18 LibVLC/3.0.18";

// Connect and send time-outs from timings, the given receive time-out, the
// slow-body rule, the total time limit and the body size limit from timings,
// at most 5 redirects, statuses 200 to 299, and the headers "User-Agent",
// "Accept" and "Connection". "Accept-Encoding: gzip, deflate" is sent by the
// HTTP client itself, which then also decodes the body.
std::unique_ptr<net::HttpClient> m3uDownloadClient(
    std::chrono::milliseconds receiveTimeout, const ContentTimings& timings = {});
inline std::unique_ptr<net::HttpClient> m3uDownloadClient()
{
    return m3uDownloadClient(ContentTimings::kM3uDefaultReceiveTimeout);
}

// What the load checks and logs of a playlist body.
struct M3uBodyFacts {
    // The most bytes kept of the start: more than the 64 KiB the excerpts
    // are cut from, so that the cut sees the sequence it falls into.
    static constexpr qsizetype kHeadBytes = 64 * 1024 + 4;

    qint64 bytes = 0;
    bool validUtf8 = true;
    // Characters as QString::fromUtf8 counts them (UTF-16 units; an
    // undecodable sequence counts as its replacement characters).
    qsizetype chars = 0;
    // Leading white space and byte-order marks of valid text: bytes, units.
    qsizetype blankBytes = 0;
    qsizetype blankUnits = 0;
    bool hasHeader = false; // "#EXTM3U" somewhere in the text
    QByteArray head; // the first kHeadBytes bytes
    QByteArray headAfterBlank; // the first kHeadBytes bytes after the leading blank
};

// The checks and the parse of a body fed in pieces, cut anywhere (a UTF-8
// sequence, a line or "#EXTM3U" included): the facts are those of the whole
// body, and the parse is parseM3uUtf8's of the text after the leading blank.
// The parse takes only checked text (gathered as it comes, parsed whole by
// finishParse), and is dropped at the first undecodable byte (the facts are
// still gathered to the end). One thread at a time.
class M3uBodyReader {
public:
    explicit M3uBodyReader(std::optional<qint64> nowMs = std::nullopt);
    ~M3uBodyReader();

    // The announced size of the body, -1 when it is not known (a hint: the
    // room of the parse's text), before the first piece.
    void expectBytes(qint64 bytes);
    void feed(QByteArrayView piece);
    // After the last piece: the facts are complete.
    void end();
    const M3uBodyFacts& facts() const { return m_facts; }

    bool parsing() const { return bool(m_parser); }
    void dropParse() { m_parser.reset(); }
    // The parse of the whole text; after end(), for a body whose checks
    // passed (empty when the parse was dropped).
    M3uParseResult finishParse();

private:
    void validText(const char* d, qsizetype n);
    void badText(QByteArrayView bytes);
    static qsizetype badUnits(const QByteArray& run);

    M3uBodyFacts m_facts;
    std::unique_ptr<M3uStreamParser> m_parser;
    char m_sequence[4] = {}; // a UTF-8 sequence cut by a piece's end
    int m_sequenceBytes = 0;
    bool m_inBlank = true;
    QByteArray m_headerTail; // the last bytes of the text, for "#EXTM3U" cut by a piece's end
    QByteArray m_badTail; // undecodable text since its last ASCII byte, not yet counted
};

// The pieces of a body as they arrive on the thread of the download, read
// by an M3uBodyReader in a worker of the global pool, one piece after the
// other in order. When the reading falls behind (a busy machine holds it
// back), the pipe closes its gate, which holds the download back until the pieces
// waiting are few again. Held by a shared pointer (the download's sink and
// the workers hold one each).
class M3uBodyPipe : public std::enable_shared_from_this<M3uBodyPipe> {
public:
    explicit M3uBodyPipe(std::optional<qint64> nowMs = std::nullopt);

    // The response head, before the first piece: only a 200 is parsed;
    // total is the announced body size, -1 when unknown.
    void begin(int status, qint64 total = -1);
    void push(const QByteArray& piece);
    // Drops what is not read yet and stops reading; the parse is dropped
    // with the pipe.
    void stop();
    // Blocks until every piece pushed is read (reading them itself when no
    // worker does), then ends the reader. Call in a worker, after the
    // download ended and before the facts are looked at.
    void finishReading();
    M3uBodyReader& reader() { return m_reader; }
    // For the download's options (net::RequestOptions::bodyGate).
    const std::shared_ptr<net::BodyGate>& gate() const { return m_gate; }
    // The bytes waiting at which the gate closes, and opens again.
    static constexpr qint64 kCloseAtBytes = qint64(12) << 20;
    static constexpr qint64 kOpenAtBytes = qint64(6) << 20;
    // The reader's parse, kept here (call in a worker after finishReading);
    // takeParsed hands it over.
    void finishParse() { m_parsed = m_reader.finishParse(); }
    M3uParseResult takeParsed() { return std::move(m_parsed); }

private:
    void pump();
    // Reads the first piece of the queue with the lock released.
    void readOne(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0;
    std::shared_ptr<net::BodyGate> m_gate = std::make_shared<net::BodyGate>();
    bool m_scheduled = false; // a pump task is queued or running
    bool m_feeding = false; // a thread is inside the reader
    bool m_stopped = false;
    std::exception_ptr m_error; // thrown by the reader; raised by finishReading
    M3uBodyReader m_reader;
    M3uParseResult m_parsed;
};

} // namespace vexo
