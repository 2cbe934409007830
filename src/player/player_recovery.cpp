/*
 * Sorts playback error texts and HTTP statuses into retry delays, message keys and a short digest,
 * rebuilds stream links from their parts, and probes a link over the network. For a final failure
 * the error text and the probe's answer meet in finalFailureMessageKey, which may drop the text
 * before failureMessageKey chooses the message. The patterns are compiled on first use and then
 * shared; everything but probeLink returns at once.
 */
#include "player/player_recovery.h"

#include "player/player_helpers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace vexo {

namespace {

const QRegularExpression& ioErrorPattern()
{
    // The closing \b rejects longer codes, as an underscore counts as a word character. Matching
    // is case-sensitive, unlike in the next two patterns.
    static const QRegularExpression re(QStringLiteral(
        R"(ERROR_CODE_IO_(?:BAD_HTTP_STATUS|NETWORK_CONNECTION_FAILED|NETWORK_CONNECTION_TIMEOUT)\b)"));
    return re;
}

const QRegularExpression& formatErrorPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(unsupported|not\s+supported|no\s+supported|renderer\s+error|decoder|)"
                       R"(decoding\s+failed|codec|malformed|unrecognized|no\s+video\s+or\s+audio)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& notFoundPattern()
{
    // A bare 404 is not enough: it needs a status word at most six non-digits before it, or "not
    // found" after it. "HTTP error 404" matches, "segment 404 loaded" does not.
    static const QRegularExpression re(
        QStringLiteral(R"((?:response\s*code|status(?:\s*code)?|http\s*(?:error|status)|error\s*code|)"
                       R"(returned)\D{0,6}\b404\b|\b404\b\s*[-:]?\s*not\s*found|\bnot\s+found\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& digestCodePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(ERROR_CODE_([A-Z0-9_]+))"));
    return re;
}

QString trailingSlashesRemoved(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString jsonText(const OrderedJson& value)
{
    // Unlike extraText, this gives an empty text for booleans.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

} // namespace

bool isIoError(const QString& text)
{
    return ioErrorPattern().match(text).hasMatch();
}

bool isFormatError(const QString& text)
{
    return formatErrorPattern().match(text).hasMatch();
}

bool isNotFoundError(const QString& text)
{
    return notFoundPattern().match(text).hasMatch();
}

std::chrono::milliseconds retryDelay(
    const QString& text, int attempt, std::chrono::milliseconds ioUnit, std::chrono::milliseconds unit)
{
    // The delay grows linearly: with a unit of 2 s, attempt 3 waits 6 s, and attempt 0 does not
    // wait.
    return (isIoError(text) ? ioUnit : unit) * attempt;
}

bool isAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Plain comparisons keep this to ASCII; QChar::isDigit would also accept the digits of other
    // scripts.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isStreamExtension(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    auto asciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    // The first character must be a letter, so "m3u8" passes and "3gp" does not.
    if (!asciiLetter(text.front()))
        return false;
    for (QChar c : text) {
        if (!asciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

// Expects a path that ends in user, password and file name, with an optional prefix before them.
// "/live/u/p/123.ts" yields the prefix "live", the name "123" and the extension "ts", which are
// put together again behind the server base.
std::optional<QString> buildXtreamLink(const QString& link, const QString& itemId,
    const std::optional<XtreamCredentials>& credentials, const QString& kind)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QStringList segments;
    // Split in encoded form, so a "%2F" inside a segment does not divide it. Empty segments are
    // dropped, which collapses double slashes.
    for (const QString& s : url.path(QUrl::FullyEncoded).split(QLatin1Char('/'))) {
        if (!s.isEmpty())
            segments.append(s);
    }
    const qsizetype count = segments.size();
    if (count < 3)
        return std::nullopt;

    const QString last = segments.last();
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    QString name = last;
    QString extension;
    // A dot at the very start does not begin an extension.
    if (dot > 0) {
        name = last.left(dot);
        extension = last.mid(dot + 1);
    }
    // A name that is no number gives way to the item id: "index.m3u8" with item id "55" becomes
    // "55.m3u8".
    if (!isAllDigits(name)) {
        if (!isAllDigits(itemId))
            return std::nullopt;
        name = itemId;
    }
    if (!isStreamExtension(extension)) {
        // Only live streams have a default container; for other kinds a missing extension cannot
        // be derived, so there is no link.
        if (kind != QLatin1String("live"))
            return std::nullopt;
        extension = QStringLiteral("ts");
    }

    // When the known login stands in its expected place, whatever precedes it is the prefix, at
    // any depth. Otherwise the position is inferred from the count: three segments mean no prefix,
    // four mean one, and five or more are ambiguous and give none.
    const bool atPosition = credentials && segments[count - 3] == credentials->username
        && segments[count - 2] == credentials->password;
    QStringList prefix;
    if (atPosition) {
        prefix = segments.mid(0, count - 3);
    } else if (count == 4) {
        prefix = { segments[0] };
    } else if (count >= 5) {
        return std::nullopt;
    }

    XtreamCredentials c;
    // Given credentials win over those in the link, their server included, so a link with another
    // login is rebuilt for the given one.
    if (credentials) {
        c = *credentials;
    } else {
        c.username = segments[count - 3];
        c.password = segments[count - 2];
        if (c.username.isEmpty() || c.password.isEmpty())
            return std::nullopt;
        c.server = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
        const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
        // A default port is left out; port() is -1 when the link names none.
        if (url.port() != -1 && url.port() != defaultPort)
            c.server += QLatin1Char(':') + QString::number(url.port());
    }
    const QString base = trailingSlashesRemoved(c.server.trimmed());
    if (base.isEmpty())
        return std::nullopt;
    QStringList parts = prefix;
    // The + binds tighter than <<, so name and extension are added as one segment.
    parts << c.username << c.password << name + QLatin1Char('.') + extension;
    return base + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

std::optional<XtreamCredentials> itemPanelCredentials(const ContentItem& item)
{
    XtreamCredentials c { extraText(item, "_server"), extraText(item, "_username"),
        extraText(item, "_password") };
    // All three or none: a partial set counts as no credentials.
    if (c.server.isEmpty() || c.username.isEmpty() || c.password.isEmpty())
        return std::nullopt;
    return c;
}

std::optional<QString> seriesIdFromInfo(const ExtraData& extra)
{
    if (!extra || !extra->is_object())
        return std::nullopt;
    auto fromMap = [](const OrderedJson& map) -> std::optional<QString> {
        const auto it = map.find("series_id");
        if (it == map.end())
            return std::nullopt;
        const QString id = jsonText(*it).trimmed();
        if (!isAllDigits(id))
            return std::nullopt;
        return id;
    };
    // The top level goes first. A value there that is missing or not all digits does not end the
    // search; the nested "info" object is tried next.
    if (auto id = fromMap(*extra))
        return id;
    const auto info = extra->find("info");
    if (info != extra->end() && info->is_object())
        return fromMap(*info);
    return std::nullopt;
}

QString failureMessageKey(
    const QString& text, bool notServed, bool gone, bool html, std::optional<int> status)
{
    // -1 stands for no status and meets none of the status tests below.
    const int s = status.value_or(-1);
    // The order is the priority: an HTML answer outranks even a 404, and a refusal status outranks
    // what the error text says.
    if (html)
        return QStringLiteral("player.failedBlocked");
    if (notServed && (s == 404 || s == 410 || isNotFoundError(text)))
        return QStringLiteral("player.failedNotServed");
    if (gone)
        return QStringLiteral("player.failedGone");
    if (s == 401 || s == 402 || s == 403 || s == 407)
        return QStringLiteral("player.failedRefused");
    if (s == 404 || s == 410)
        return QStringLiteral("player.failedGone");
    if (s == 511)
        return QStringLiteral("player.failedStreamRefused");
    if (isFormatError(text))
        return QStringLiteral("player.failedFormat");
    // Placed before the text test, so an answering server outweighs the words: status 206 with
    // "not found" in the text gives the offline message.
    if (s >= 200 && s <= 399)
        return QStringLiteral("player.failedOffline");
    if (isNotFoundError(text))
        return QStringLiteral("player.failedGone");
    return QStringLiteral("player.failedOffline");
}

QString finalFailureMessageKey(
    const QString& text, bool notServed, bool gone, const std::optional<LinkProbeAnswer>& probe)
{
    const LinkProbeAnswer answer = probe.value_or(LinkProbeAnswer {});
    QString kept = text;
    // A format error is believed only if the probe got a 2xx status, some bytes and no HTML.
    // Otherwise the text is cleared and the status decides: a 404 then gives the "gone" message.
    // Without a probe the text stands.
    if (probe && isFormatError(text)) {
        const bool servesMedia = answer.status && *answer.status >= 200 && *answer.status < 300
            && answer.bytesReceived && !answer.html;
        if (!servesMedia)
            kept.clear();
    }
    return failureMessageKey(kept, notServed, gone, answer.html, answer.status);
}

std::optional<QString> errorDigest(const QString& text)
{
    // "ERROR_CODE_IO_BAD_HTTP_STATUS | x | Response code: 403" becomes "IO_BAD_HTTP_STATUS ·
    // Response code: 403". The detail is the last part, and a text without a separator has none.
    const QRegularExpressionMatch m = digestCodePattern().match(text);
    const QString code = m.hasMatch() ? m.captured(1) : QString();
    const QStringList parts = text.split(QStringLiteral(" | "));
    QString detail = parts.size() >= 2 ? parts.last().trimmed() : QString();
    // 87 characters and three dots make 90, the longest detail returned.
    if (detail.size() > 90)
        detail = detail.left(87) + QStringLiteral("...");
    if (code.isEmpty() && detail.isEmpty())
        return std::nullopt;
    if (code.isEmpty())
        return detail;
    if (detail.isEmpty())
        return code;
    return code + QStringLiteral(" · ") + detail;
}

QCoro::Task<LinkProbeAnswer> probeLink(QString link, std::chrono::milliseconds limit)
{
    // The manager owns its replies and deletes them with itself, so it has to live in the
    // coroutine frame until the wait is over.
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request { QUrl(link) };
    request.setRawHeader("User-Agent", "VLC/3.0.18 LibVLC/3.0.18");
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Range", "bytes=0-1");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(int(limit.count()));
    QPointer<QNetworkReply> reply = manager->get(request);

    LinkProbeAnswer answer;
    bool answered = false;
    // The references point into the coroutine frame, which outlasts the wait. A reply without an
    // HTTP status, as after a failed connection, leaves the answer at its defaults.
    auto takeAnswer = [&answer, &answered](QNetworkReply* r) {
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        // A redirect is followed; its own status is not the answer.
        const int code = status.toInt();
        if (code >= 300 && code < 400 && r->header(QNetworkRequest::LocationHeader).isValid())
            return;
        answer.status = code;
        // contains() also accepts a type with parameters after it, such as a charset.
        answer.html = r->rawHeader("Content-Type").toLower().contains("text/html");
        answered = true;
    };
    // The headers are enough: the answer is taken when they arrive, and the
    // request ends there. A safety timer covers a limit the transfer time-out
    // does not (a connection that never opens).
    QTimer safety;
    safety.setSingleShot(true);
    // 250 ms more than the limit lets the transfer time-out act first. The reply is the context
    // object of the connection, so the timer cannot call into a deleted one.
    safety.start(limit + std::chrono::milliseconds(250));
    QObject::connect(&safety, &QTimer::timeout, reply, [reply]() {
        if (reply && !reply->isFinished())
            reply->abort();
    });
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [reply, takeAnswer]() mutable { takeAnswer(reply); });
    // Aborting at the first bytes also stops a server that ignores the range and sends the whole
    // stream. abort() makes the reply finish, which resumes the wait below.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &answer]() {
        // Two bytes were asked for; that some came is all that is kept.
        if (reply->bytesAvailable() > 0)
            answer.bytesReceived = true;
        if (!reply->isFinished())
            reply->abort();
    });
    // A reply that has already finished would not emit the signal again, so it must not be waited
    // for.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    // Covers a reply whose headers were not taken while it ran; the status can still be read after
    // it finishes.
    if (reply && !answered)
        takeAnswer(reply);
    if (reply) {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    co_return answer;
}

} // namespace vexo
