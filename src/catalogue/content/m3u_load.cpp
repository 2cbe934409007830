// The load of an M3U playlist: account check and panel path for get.php
// links, download, tests of status and body, background parse, save, publish.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/content/m3u_download.h"
#include "core/base/log.h"
#include "core/base/redact.h"
#include "core/storage/storage_service.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <simdjson.h>

namespace vexo {

namespace {

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[LOAD M3U] ") + text);
}

// Leading white space of valid UTF-8, byte-order marks included: its bytes
// and its UTF-16 units.
struct LeadingBlank {
    qsizetype bytes = 0;
    qsizetype units = 0;
};
LeadingBlank leadingBlankOf(const QByteArray& utf8)
{
    LeadingBlank b;
    const auto* d = reinterpret_cast<const unsigned char*>(utf8.constData());
    const qsizetype n = utf8.size();
    while (b.bytes < n) {
        const unsigned c = d[b.bytes];
        char32_t cp = c;
        int len = 1;
        if (c >= 0xF0 && b.bytes + 3 < n) {
            cp = ((c & 0x07) << 18) | ((d[b.bytes + 1] & 0x3F) << 12) | ((d[b.bytes + 2] & 0x3F) << 6)
                | (d[b.bytes + 3] & 0x3F);
            len = 4;
        } else if (c >= 0xE0 && b.bytes + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((d[b.bytes + 1] & 0x3F) << 6) | (d[b.bytes + 2] & 0x3F);
            len = 3;
        } else if (c >= 0xC0 && b.bytes + 1 < n) {
            cp = ((c & 0x1F) << 6) | (d[b.bytes + 1] & 0x3F);
            len = 2;
        }
        if (!(QChar::isSpace(cp) || cp == 0xFEFF))
            break;
        b.bytes += len;
        b.units += cp >= 0x10000 ? 2 : 1;
    }
    return b;
}

// UTF-16 length of valid UTF-8: one unit per sequence, two for the four-byte
// ones.
qsizetype utf16Length(const QByteArray& utf8)
{
    qsizetype units = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

// The start of the text for the excerpts in the diagnostics and messages:
// far more than the excerpts show, so that a link or a secret that begins
// inside an excerpt is masked as a whole.
QString excerptSource(const QByteArray& utf8)
{
    constexpr qsizetype kBytes = 64 * 1024;
    if (utf8.size() <= kBytes)
        return QString::fromUtf8(utf8);
    qsizetype cut = kBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut; // not inside a sequence
    return QString::fromUtf8(utf8.constData(), cut);
}

ContentError errorForHttpFailure(const net::HttpError& e)
{
    using K = net::HttpErrorKind;
    switch (e.kind) {
    case K::ConnectTimeout:
    case K::SendTimeout:
    case K::ReceiveTimeout:
        return { QStringLiteral("err.timeout") };
    case K::BadCertificate:
        return { QStringLiteral("err.ssl") };
    case K::BadResponse:
        return { QStringLiteral("err.http:%1").arg(e.status) };
    case K::Connection:
        return { QStringLiteral("err.connection") };
    case K::UnsupportedScheme:
        return { QStringLiteral("err.playlist") };
    case K::TooLarge:
        return { QStringLiteral("err.tooLarge") };
    case K::BadEncoding:
        return { QStringLiteral("err.notM3U") };
    default:
        return { QStringLiteral("err.network") };
    }
}

} // namespace

QCoro::Task<void> ContentController::m3uSourceWork(LoadM3uPlaylist event, SourceLoad& load)
{
    QPointer<ContentController> self(this);
    const LoadTicket ticket = load.ticket;
    // A load stops once a newer load started or its token was cancelled (the
    // start-up deadline, or the user skipping the refresh).
    auto stopped = [&] { return !self || isStale(ticket) || ticket.cancelToken->isCancelled(); };

    // The link's credentials are masked in every diagnostic from here on.
    addLogSecretsOfLink(event.url);
    logLine(QStringLiteral("URL: ") + redactStreamUrl(event.url));
    logLine(QStringLiteral("Time: ") + QDateTime::fromMSecsSinceEpoch(nowMs()).toString(Qt::ISODateWithMs));

    // Only http and https links are fetched; anything else would read local
    // files or resources.
    if (!net::isFetchableUrl(QUrl(event.url.trimmed()))) {
        logLine(QStringLiteral("ERROR: not an http or https link"));
        reportLoadFailure(load, ContentError { QStringLiteral("err.playlist") });
        co_return;
    }

    const std::optional<XtreamCredentials> panel = detectGetPhpLink(event.url);
    bool accountGood = event.skipAccountCheck ? event.accountOk : false;
    if (panel && !event.skipAccountCheck) {
        const AccountCheck result
            = co_await checkAccountBeforeCache(*panel, ticket.cancelToken, ticket.generation, false);
        if (!self || isStale(ticket) || result == AccountCheck::superseded)
            co_return;
        if (result == AccountCheck::blocked) {
            m_observables->setContentLoadBusy(false);
            co_return;
        }
        accountGood = result == AccountCheck::ok;
    }

    std::unique_ptr<net::HttpClient> client = m3uDownloadClient(m_timings.m3uLoadReceiveTimeout, m_timings);
    struct CloseClient {
        net::HttpClient* c;
        ~CloseClient() { c->close(); }
    } closeClient { client.get() };

    try {
        if (panel && accountGood) {
            const bool done = co_await loadM3uThroughPanel(event, load, *panel);
            if (stopped() || done)
                co_return;
        }

        net::RequestOptions options;
        if (event.isStartupRefresh)
            options.onProgress = [self](qint64, qint64) {
                if (self)
                    self->markProgress();
            };
        const QUrl url(event.url.trimmed());
        net::HttpResult result = co_await client->get(url, options, ticket.cancelToken.get());
        if (stopped()) {
            if (self)
                logLine(QStringLiteral("Superseded — ignoring the download"));
            co_return;
        }
        const net::HttpResponse& r = result.response;
        if (!result) {
            const net::HttpError& e = *result.error;
            if (e.kind == net::HttpErrorKind::Cancelled) {
                logLine(QStringLiteral("Superseded — ignoring ") + net::httpErrorKindName(e.kind));
                co_return;
            }
            logLine(QStringLiteral("Error kind: ") + net::httpErrorKindName(e.kind));
            logLine(QStringLiteral("Message: ") + redactStreamUrl(e.message));
            logLine(QStringLiteral("Error: ") + redactStreamUrl(e.text()));
            reportLoadFailure(load, errorForHttpFailure(e));
            co_return;
        }

        // The body stays in its UTF-8 bytes (the parser reads those); only
        // the excerpts for the diagnostics are decoded. Undecodable bytes
        // are a format error.
        QByteArray body = std::move(result.response.body);
        result.response.body = QByteArray();
        const bool badText = !simdjson::validate_utf8(body.constData(), size_t(body.size()));
        const qint64 bodyBytes = body.size();
        // Characters as the decoded text counts them (UTF-16 units).
        const qsizetype bodyChars = badText ? QString::fromUtf8(body).size() : utf16Length(body);
        const QString head = excerptSource(body);

        logLine(QStringLiteral("Status: %1").arg(r.status));
        logLine(QStringLiteral("Content-Type: ") + QString::fromLatin1(r.header("Content-Type")));
        logLine(QStringLiteral("Content-Length: %1 chars").arg(bodyChars));
        logLine(QStringLiteral("IsRedirect: ")
            + (r.redirectCount > 0 ? QStringLiteral("true") : QStringLiteral("false")));
        logLine(QStringLiteral("Real URI: ") + redactStreamUrl(r.finalUrl.toString()));
        if (!body.isEmpty())
            logLine(QStringLiteral("First 300 chars: ") + maskedExcerpt(head, 300));

        if (r.status != 200) {
            logLine(QStringLiteral("ERROR: HTTP %1").arg(r.status));
            reportLoadFailure(load,
                ContentError {
                    QStringLiteral("Server returned HTTP %1. Please check the URL.").arg(r.status) });
            co_return;
        }
        if (bodyBytes == 0) {
            reportLoadFailure(load, ContentError { QStringLiteral("err.emptyResponse") });
            co_return;
        }
        if (badText) {
            logLine(QStringLiteral("FormatException: the body is not UTF-8 text"));
            reportLoadFailure(load, ContentError { QStringLiteral("err.notM3U") });
            co_return;
        }
        const LeadingBlank blank = leadingBlankOf(body);
        if (blank.bytes > 0)
            body.remove(0, blank.bytes);
        if (!QByteArrayView(body).contains("#EXTM3U")) {
            // Shown and logged with the credentials masked.
            const QString start = maskedExcerpt(excerptSource(body), 200);
            logLine(QStringLiteral("Response start: ") + start);
            reportLoadFailure(load,
                ContentError { QStringLiteral("The server did not return a valid M3U playlist.\n\n"
                                              "Response starts with:\n")
                    + start });
            co_return;
        }

        const qsizetype chars = bodyChars - blank.units;
        logLine(QStringLiteral("Parsing M3U content (%1 chars)...").arg(chars));
        markProgress();
        QFuture<M3uParseResult> parsing = parseM3uInBackground(std::move(body));
        M3uParseResult parsed = co_await parsing;
        if (stopped())
            co_return;
        logLine(QStringLiteral("Parsed %1 channels").arg(parsed.items.size()));
        debugLog(QStringLiteral("downloaded %1 bytes, parsed %2 items from %3 chars")
                     .arg(bodyBytes)
                     .arg(parsed.items.size())
                     .arg(chars));
        if (parsed.items.empty()) {
            reportLoadFailure(load, ContentError { QStringLiteral("err.noChannels") });
            co_return;
        }
        logLine(QStringLiteral("Breakdown: %1 live, %2 movies, %3 series")
                    .arg(parsed.liveCount)
                    .arg(parsed.movieCount)
                    .arg(parsed.seriesCount));
        logLine(QStringLiteral("Categories: %1").arg(parsed.categories.size()));

        ItemList items = makeItemList(std::move(parsed.items));
        // The live list of a big catalogue is picked out in a worker too.
        QFuture<ItemList> picking = QtConcurrent::run([items] { return liveItemsOf(*items); });
        ItemList live = co_await picking;
        if (stopped())
            co_return;
        CategoryList categories = makeCategoryList(std::move(parsed.categories));
        co_await saveAndPublishM3u(
            event, load, std::move(items), std::move(live), std::move(categories), false);
    } catch (const std::exception& ex) {
        if (stopped())
            co_return;
        logLine(QStringLiteral("Generic error: ") + redactStreamUrl(QString::fromUtf8(ex.what())));
        reportLoadFailure(load, ContentError { QStringLiteral("err.playlist") });
    }
}

QCoro::Task<bool> ContentController::saveAndPublishM3u(const LoadM3uPlaylist& event, SourceLoad& load,
    ItemList items, ItemList visible, CategoryList categories, bool viaPanel)
{
    QPointer<ContentController> self(this);
    const LoadTicket ticket = load.ticket;
    auto stopped = [&] { return !self || isStale(ticket) || ticket.cancelToken->isCancelled(); };

    const std::optional<PlaylistEntry> stored = findStoredBySource(m_storage->playlists(), load.provisional);
    const QString trimmedName = event.name.trimmed();
    PlaylistEntry entry(stored ? stored->id : QString::number(nowMs()),
        !trimmedName.isEmpty() ? trimmedName
            : stored           ? stored->name
                               : QStringLiteral("M3U Playlist"),
        stored ? stored->url : event.url, QStringLiteral("m3u"), std::nullopt, std::nullopt,
        stored ? std::optional<QDateTime>(stored->createdAt)
               : std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(nowMs())));

    if (!event.playlistId || stored) {
        debugLog(QStringLiteral("saving"));
        m_storage->addPlaylist(entry);
        if (stopped())
            co_return false;
        QFuture<void> saved = m_storage->saveChannelCache(items, entry.id);
        co_await saved;
        if (stopped())
            co_return false;
        saved.waitForFinished(); // raises the write's error
        debugLog(QStringLiteral("saved"));
        logLine(QStringLiteral("Saved playlist and %1 %2")
                    .arg(items->size())
                    .arg(viaPanel ? QStringLiteral("channels (via panel API)")
                                  : QStringLiteral("channels to storage")));
    } else {
        logLine(QStringLiteral("Stored entry %1 is gone — loaded without saving").arg(*event.playlistId));
    }

    if (stopped())
        co_return false;
    // The catalogue and its entry become the controller's only together with
    // the published state, so a load that turns stale on the way leaves them.
    setCatalogue(items, &entry);
    const qsizetype liveCount = visible ? qsizetype(visible->size()) : 0;
    publish(ContentLoaded { std::move(items), std::move(visible), std::move(categories), ContentTab::live,
        QStringLiteral("All"), QString(), entry });
    debugLog(QStringLiteral("emitted ContentLoaded"));
    logLine(QStringLiteral("SUCCESS: Emitted ContentLoaded with %1 live channels").arg(liveCount));
    co_return true;
}

QCoro::Task<bool> ContentController::loadM3uThroughPanel(
    const LoadM3uPlaylist& event, SourceLoad& load, XtreamCredentials credentials)
{
    QPointer<ContentController> self(this);
    const LoadTicket ticket = load.ticket;
    std::optional<PanelSnapshot> snapshot;
    try {
        snapshot = co_await fetchPanelSnapshot(credentials, ticket.cancelToken, ticket.generation);
    } catch (const std::exception& ex) {
        logLine(QStringLiteral("Panel API failed: ") + redactStreamUrl(QString::fromUtf8(ex.what())));
        co_return false;
    }
    if (!self || isStale(ticket) || !snapshot || snapshot->allItems.empty())
        co_return false;
    logLine(QStringLiteral("Panel API: %1 live, %2 VOD/series")
                .arg(snapshot->liveItems.size())
                .arg(snapshot->allItems.size() - snapshot->liveItems.size()));
    ItemList all = makeItemList(std::move(snapshot->allItems));
    ItemList live = makeItemList(std::move(snapshot->liveItems));
    CategoryList categories = makeCategoryList(std::move(snapshot->liveCategories));
    const bool published = co_await saveAndPublishM3u(
        event, load, std::move(all), std::move(live), std::move(categories), true);
    co_return published;
}

} // namespace vexo
