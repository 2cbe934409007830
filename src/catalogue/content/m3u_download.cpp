#include "catalogue/content/m3u_download.h"

#include <QChar>
#include <QString>
#include <QStringDecoder>
#include <QThreadPool>
#include <algorithm>
#include <simdjson.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vexo {

std::unique_ptr<net::HttpClient> m3uDownloadClient(
    std::chrono::milliseconds receiveTimeout, const ContentTimings& timings)
{
    net::HttpClientConfig c;
    c.timings.connectTimeout = timings.m3uConnectTimeout;
    c.timings.sendTimeout = timings.m3uSendTimeout;
    c.timings.receiveTimeout = receiveTimeout;
    c.timings.slowBodyGrace = timings.m3uSlowBodyGrace;
    c.timings.minBodyBytesPerSecond = timings.m3uMinBodyBytesPerSecond;
    c.timings.totalTimeout = timings.m3uDownloadTimeLimit;
    c.bodySizeLimit = timings.m3uBodySizeLimit;
    c.statusRule = net::StatusRule::Only2xx;
    c.maxRedirects = 5;
    c.headers = { { "User-Agent", kM3uUserAgent }, { "Accept", "*/*" }, { "Connection", "keep-alive" } };
    return std::make_unique<net::HttpClient>(std::move(c));
}

namespace {

// The bytes of the UTF-8 sequence a byte begins (1 for a byte that begins
// none: the check then finds it).
int sequenceLength(unsigned char c)
{
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return c < 0xF8 ? 4 : 1;
}

// UTF-16 units of valid UTF-8: one per sequence, two for the four-byte ones.
qsizetype utf16Length(const char* text, qsizetype n)
{
    const auto* d = reinterpret_cast<const unsigned char*>(text);
    qsizetype units = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes a step: as signed bytes, a byte that begins a sequence
    // is above -65 (continuation bytes are 0x80-0xBF) and the first byte of
    // a four-byte one is between -17 and 0 (0xF0-0xFF). The counts are kept
    // per byte lane (at most two a step) for up to 127 steps, then summed.
    const __m128i continuationTop = _mm_set1_epi8(char(0xBF));
    const __m128i belowFourByte = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        const qsizetype steps = std::min<qsizetype>((n - i) / 16, 127);
        __m128i lanes = zero;
        for (qsizetype k = 0; k < steps; ++k, i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i begins = _mm_cmpgt_epi8(c, continuationTop);
            const __m128i fourByte = _mm_and_si128(_mm_cmpgt_epi8(c, belowFourByte), _mm_cmplt_epi8(c, zero));
            // Each compare is 0 or -1 per lane.
            lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, begins), fourByte);
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        units += qsizetype(_mm_cvtsi128_si64(sums))
            + qsizetype(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < n; ++i) {
        units += (d[i] & 0xC0) != 0x80;
        units += d[i] >= 0xF0;
    }
    return units;
}

// The white space and byte-order marks at the start of valid UTF-8 made of
// whole sequences: their bytes, and their units added to units.
qsizetype blankPrefix(const char* text, qsizetype n, qsizetype& units)
{
    const auto* d = reinterpret_cast<const unsigned char*>(text);
    qsizetype at = 0;
    while (at < n) {
        const unsigned c = d[at];
        char32_t cp = c;
        int len = 1;
        if (c >= 0xF0 && at + 3 < n) {
            cp = ((c & 0x07) << 18) | ((d[at + 1] & 0x3F) << 12) | ((d[at + 2] & 0x3F) << 6)
                | (d[at + 3] & 0x3F);
            len = 4;
        } else if (c >= 0xE0 && at + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((d[at + 1] & 0x3F) << 6) | (d[at + 2] & 0x3F);
            len = 3;
        } else if (c >= 0xC0 && at + 1 < n) {
            cp = ((c & 0x1F) << 6) | (d[at + 1] & 0x3F);
            len = 2;
        }
        if (!(QChar::isSpace(cp) || cp == 0xFEFF))
            break;
        at += len;
        units += cp >= 0x10000 ? 2 : 1;
    }
    return at;
}

void appendUpTo(QByteArray& to, const char* d, qsizetype n, qsizetype most)
{
    if (to.size() < most)
        to.append(d, std::min(n, most - to.size()));
}

constexpr QByteArrayView kHeader("#EXTM3U");

} // namespace

M3uBodyReader::M3uBodyReader(std::optional<qint64> nowMs)
    : m_parser(std::make_unique<M3uStreamParser>(nowMs))
{
}

M3uBodyReader::~M3uBodyReader() = default;

void M3uBodyReader::expectBytes(qint64 bytes)
{
    // (-1: not known, for which the parse makes room of its own.)
    if (m_parser && bytes != 0)
        m_parser->expectBytes(bytes);
}

void M3uBodyReader::feed(QByteArrayView piece)
{
    const char* d = piece.data();
    const qsizetype n = piece.size();
    if (n == 0)
        return;
    m_facts.bytes += n;
    appendUpTo(m_facts.head, d, n, M3uBodyFacts::kHeadBytes);
    if (!m_facts.validUtf8) {
        badText(piece);
        return;
    }
    // The text is checked in runs of whole sequences: a sequence cut by the
    // end of a piece waits for the rest of its bytes.
    qsizetype at = 0;
    if (m_sequenceBytes > 0) {
        const int want = sequenceLength(static_cast<unsigned char>(m_sequence[0]));
        while (m_sequenceBytes < want && at < n)
            m_sequence[m_sequenceBytes++] = d[at++];
        if (m_sequenceBytes < want)
            return;
        const int len = m_sequenceBytes;
        m_sequenceBytes = 0;
        if (!simdjson::validate_utf8(m_sequence, size_t(len))) {
            badText(QByteArrayView(m_sequence, len));
            badText(piece.sliced(at));
            return;
        }
        validText(m_sequence, len);
    }
    qsizetype cut = n;
    for (qsizetype j = n - 1; j >= at && j >= n - 4; --j) {
        const auto c = static_cast<unsigned char>(d[j]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (j + sequenceLength(c) > n)
            cut = j;
        break;
    }
    if (!simdjson::validate_utf8(d + at, size_t(cut - at))) {
        badText(piece.sliced(at));
        return;
    }
    validText(d + at, cut - at);
    for (qsizetype j = cut; j < n; ++j)
        m_sequence[m_sequenceBytes++] = d[j];
}

void M3uBodyReader::validText(const char* d, qsizetype n)
{
    m_facts.chars += utf16Length(d, n);
    if (m_inBlank) {
        const qsizetype blank = blankPrefix(d, n, m_facts.blankUnits);
        m_facts.blankBytes += blank;
        if (blank == n)
            return;
        m_inBlank = false;
        d += blank;
        n -= blank;
    }
    appendUpTo(m_facts.headAfterBlank, d, n, M3uBodyFacts::kHeadBytes);
    if (!m_facts.hasHeader) {
        // Also where the name is cut by the end of the text before.
        const qsizetype keep = kHeader.size() - 1;
        m_headerTail.append(d, std::min(n, keep));
        m_facts.hasHeader = m_headerTail.contains(kHeader) || QByteArrayView(d, n).contains(kHeader);
        if (n >= keep)
            m_headerTail = QByteArray(d + n - keep, keep);
        else
            m_headerTail = m_headerTail.right(keep);
    }
    if (m_parser)
        m_parser->feed(QByteArrayView(d, n));
}

// Undecodable text is counted as QString::fromUtf8 counts it. That count
// splits before any ASCII byte (an ASCII byte is never part of a sequence,
// whole or broken), so the text is counted in runs that end before one,
// each with a byte-order mark at its start kept (fromUtf8 drops only the
// one at the start of the text: see end()).
qsizetype M3uBodyReader::badUnits(const QByteArray& run)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return QString(decoder(run)).size();
}

void M3uBodyReader::badText(QByteArrayView bytes)
{
    m_facts.validUtf8 = false;
    m_parser.reset();
    constexpr qsizetype kRun = 64 * 1024;
    while (!bytes.isEmpty()) {
        const QByteArrayView run = bytes.first(std::min(bytes.size(), kRun));
        bytes = bytes.sliced(run.size());
        qsizetype ascii = run.size() - 1;
        while (ascii >= 0 && static_cast<unsigned char>(run[ascii]) >= 0x80)
            --ascii;
        if (ascii < 0) {
            m_badTail.append(run);
            continue;
        }
        m_badTail.append(run.first(ascii));
        m_facts.chars += badUnits(m_badTail);
        m_badTail = run.sliced(ascii).toByteArray();
    }
}

void M3uBodyReader::end()
{
    if (m_sequenceBytes > 0) {
        // The text ends inside a sequence.
        badText(QByteArrayView(m_sequence, m_sequenceBytes));
        m_sequenceBytes = 0;
    }
    if (!m_badTail.isEmpty()) {
        m_facts.chars += badUnits(m_badTail);
        m_badTail.clear();
    }
    if (!m_facts.validUtf8 && m_facts.head.startsWith("\xEF\xBB\xBF"))
        --m_facts.chars; // QString::fromUtf8 drops the mark at the start
}

M3uParseResult M3uBodyReader::finishParse()
{
    if (!m_parser)
        return {};
    M3uParseResult r = m_parser->finishResult();
    m_parser.reset();
    return r;
}

M3uBodyPipe::M3uBodyPipe(std::optional<qint64> nowMs)
    : m_reader(nowMs)
{
}

void M3uBodyPipe::begin(int status, qint64 total)
{
    const std::lock_guard lock(m_mutex);
    if (status != 200)
        m_reader.dropParse();
    else
        m_reader.expectBytes(total);
}

void M3uBodyPipe::push(const QByteArray& piece)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopped || m_error)
        return; // (after an error the rest is not read)
    m_queue.push_back(piece);
    m_queuedBytes += piece.size();
    if (m_queuedBytes >= kCloseAtBytes)
        m_gate->close();

    if (!m_scheduled && !m_feeding) {
        m_scheduled = true;
        QThreadPool::globalInstance()->start([self = shared_from_this()] { self->pump(); });
    }
}

void M3uBodyPipe::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_queue.clear();
    m_queuedBytes = 0;
    m_gate->open();
}

void M3uBodyPipe::pump()
{
    std::unique_lock lock(m_mutex);
    m_scheduled = false;
    while (!m_stopped && !m_feeding && !m_queue.empty() && !m_error)
        readOne(lock);
    m_idle.notify_all();
}

void M3uBodyPipe::readOne(std::unique_lock<std::mutex>& lock)
{
    QByteArray piece = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= piece.size();
    if (m_queuedBytes <= kOpenAtBytes && m_gate->isClosed())
        m_gate->open();
    m_feeding = true;
    lock.unlock();
    std::exception_ptr error;
    try {
        m_reader.feed(piece);
    } catch (...) {
        error = std::current_exception();
    }
    piece = QByteArray();
    lock.lock();
    m_feeding = false;
    if (error) {
        m_error = error;
        m_queue.clear();
        m_queuedBytes = 0;
        m_gate->open();
    }
}

void M3uBodyPipe::finishReading()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_feeding) {
            m_idle.wait(lock);
            continue;
        }
        if (m_stopped || m_error || m_queue.empty())
            break;
        readOne(lock);
    }
    if (m_error)
        std::rethrow_exception(m_error);
    if (!m_stopped)
        m_reader.end();
}

} // namespace vexo
