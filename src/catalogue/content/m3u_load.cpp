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

namespace vexo {

namespace {

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[LOAD M3U] ") + text);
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

        // The body is checked and parsed as it arrives, in a worker, piece
        // by piece; the body itself is not kept. The verdicts come after the
        // download in the order below, and nothing is saved or published
        // before all of them passed.
        auto pipe = std::make_shared<M3uBodyPipe>();
        struct StopPipe {
            M3uBodyPipe* p;
            ~StopPipe() { p->stop(); }
        } stopPipe { pipe.get() };
        net::RequestOptions options;
        if (event.isStartupRefresh)
            options.onProgress = [self](qint64, qint64) {
                if (self)
                    self->markProgress();
            };
        options.onBodyStart = [pipe](int status, qint64 total) { pipe->begin(status, total); };
        options.onData = [pipe](const QByteArray& piece) {
            pipe->push(piece);
            return true;
        };
        options.bodyGate = pipe->gate();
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

        // The rest of the pieces read and checked (and gathered for the
        // parse, which waits for the verdicts).
        QFuture<void> reading = QtConcurrent::run([pipe] { pipe->finishReading(); });
        co_await reading;
        if (stopped()) {
            if (self)
                logLine(QStringLiteral("Superseded — ignoring the download"));
            co_return;
        }
        reading.waitForFinished(); // raises the reader's error
        M3uBodyReader& reader = pipe->reader();
        const M3uBodyFacts& facts = reader.facts();
        // Undecodable bytes are a format error.
        const bool badText = !facts.validUtf8;
        const qint64 bodyBytes = facts.bytes;
        // Characters as the decoded text counts them (UTF-16 units).
        const qsizetype bodyChars = facts.chars;
        const QString head = excerptSource(facts.head);

        logLine(QStringLiteral("Status: %1").arg(r.status));
        logLine(QStringLiteral("Content-Type: ") + QString::fromLatin1(r.header("Content-Type")));
        logLine(QStringLiteral("Content-Length: %1 chars").arg(bodyChars));
        logLine(QStringLiteral("IsRedirect: ")
            + (r.redirectCount > 0 ? QStringLiteral("true") : QStringLiteral("false")));
        logLine(QStringLiteral("Real URI: ") + redactStreamUrl(r.finalUrl.toString()));
        if (bodyBytes > 0)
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
        if (!facts.hasHeader) {
            // Shown and logged with the credentials masked.
            const QString start = maskedExcerpt(excerptSource(facts.headAfterBlank), 200);
            logLine(QStringLiteral("Response start: ") + start);
            reportLoadFailure(load,
                ContentError { QStringLiteral("The server did not return a valid M3U playlist.\n\n"
                                              "Response starts with:\n")
                    + start });
            co_return;
        }

        const qsizetype chars = bodyChars - facts.blankUnits;
        logLine(QStringLiteral("Parsing M3U content (%1 chars)...").arg(chars));
        markProgress();
        // The result stays in the pipe: a future's result would be a copy.
        QFuture<void> parsing = QtConcurrent::run([pipe] { pipe->finishParse(); });
        co_await parsing;
        if (stopped())
            co_return;
        parsing.waitForFinished(); // raises the parse's error
        M3uParseResult parsed = pipe->takeParsed();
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
        // The lists by kind and by category of a big catalogue are made in
        // a worker too, while the list is saved.
        QFuture<CatalogueViews> views = QtConcurrent::run([items] { return prepareCatalogueViews(items); });
        CategoryList categories = makeCategoryList(std::move(parsed.categories));
        co_await saveAndPublishM3u(
            event, load, std::move(items), std::move(views), nullptr, std::move(categories), false);
    } catch (const std::exception& ex) {
        if (stopped())
            co_return;
        logLine(QStringLiteral("Generic error: ") + redactStreamUrl(QString::fromUtf8(ex.what())));
        reportLoadFailure(load, ContentError { QStringLiteral("err.playlist") });
    }
}

QCoro::Task<bool> ContentController::saveAndPublishM3u(const LoadM3uPlaylist& event, SourceLoad& load,
    ItemList items, QFuture<CatalogueViews> views, ItemList visible, CategoryList categories, bool viaPanel)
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
    CatalogueViews made = co_await views;
    if (stopped())
        co_return false;
    if (!visible)
        visible = made.live;
    // The catalogue and its entry become the controller's only together with
    // the published state, so a load that turns stale on the way leaves them.
    setCatalogue(items, &entry, std::move(made));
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
    // (The panel's live list is the live items of the whole: see the
    // Xtream load.)
    keepItemsOfType(all, QStringLiteral("live"), live);
    QFuture<CatalogueViews> views = QtConcurrent::run([all] { return prepareCatalogueViews(all); });
    const bool published = co_await saveAndPublishM3u(
        event, load, all, std::move(views), std::move(live), std::move(categories), true);
    co_return published;
}

} // namespace vexo
