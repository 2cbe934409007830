/*
 * Talks to one panel: it builds the request URLs from the stored server and login, fetches the
 * answers over one HTTP client and turns them into items, categories, account data or play links.
 * List requests go through fetchBody, which reduces HTTP errors and odd statuses to a PanelFailure
 * that callers pass on unchanged. Stream and series lists first load their category names, then
 * parse their rows on a worker thread. The link resolvers ask for a single record and tell a panel
 * that didn't answer from one that no longer has the item. The requests share the token given to
 * the constructor, so cancelling it affects whichever is running.
 */
#include "catalogue/xtream/xtream_client.h"

#include "catalogue/xtream/network_error_text.h"
#include "catalogue/xtream/xtream_rows.h"
#include "core/base/log.h"
#include "core/models/json_text.h"

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace vexo {

namespace {

// Reduces the client's error kinds to three: the three time-outs become timeout, a cancellation
// stays cancelled, and the rest become network. The HTTP status is copied in each case, so a
// caller can still read it from a network failure.
PanelFailure failureOf(const net::HttpError& error)
{
    PanelFailure f;
    f.detail = error.text();
    f.status = error.status;
    switch (error.kind) {
    case net::HttpErrorKind::ConnectTimeout:
    case net::HttpErrorKind::SendTimeout:
    case net::HttpErrorKind::ReceiveTimeout:
        f.kind = PanelFailure::Kind::timeout;
        break;
    case net::HttpErrorKind::Cancelled:
        f.kind = PanelFailure::Kind::cancelled;
        // The cancel reason replaces the general error text, so a limit's "timeout" stays visible
        // in the detail.
        f.detail = error.cancelReason;
        break;
    default:
        f.kind = PanelFailure::Kind::network;
        break;
    }
    return f;
}

// The status is fixed at 200 because a body is parsed only after fetchBody has accepted that
// status.
PanelFailure badBody(const QString& detail)
{
    return PanelFailure { PanelFailure::Kind::badBody, detail, 200 };
}

// Carries a failure over to a result of another value type. It is meant for a failed result: with
// an ok one, the failure would stay unset and the default value would pass for real data.
template <typename T, typename U> PanelResult<T> failedAs(const PanelResult<U>& other)
{
    PanelResult<T> r;
    r.failure = other.failure;
    return r;
}

const QString kApi = QStringLiteral("[XTREAM API] ");

// Builds the data a row parser needs besides the body. It holds its own strings and name map, so
// the worker thread never reaches into the client, and it is handed out as const because another
// thread reads it.
std::shared_ptr<const RowContext> makeContext(const QString& type, const QString& base,
    const QString& username, const QString& password, CategoryNameMap names)
{
    auto ctx = std::make_shared<RowContext>();
    ctx->type = type;
    ctx->base = base;
    ctx->username = username;
    ctx->password = password;
    ctx->names = std::move(names);
    return ctx;
}

// Runs a list parser on a worker thread; the body and the context move there.
QFuture<RowsResult> parseInWorker(RowsResult (*parse)(QByteArray, const RowContext&), QByteArray body,
    std::shared_ptr<const RowContext> ctx)
{
    // The lambda owns the body and a reference to the context, so both outlive the call that
    // started the work. It is mutable because the body is moved on into the parser; a const
    // capture would be copied instead.
    return QtConcurrent::run([parse, body = std::move(body), ctx = std::move(ctx)]() mutable {
        return parse(std::move(body), *ctx);
    });
}

} // namespace

// Unreachable is returned after the switch, so a value outside the enum also gets that text and
// the function always returns something.
QString panelAnswerText(PanelAnswer answer)
{
    switch (answer) {
    case PanelAnswer::link:
        return QStringLiteral("PanelAnswer.link");
    case PanelAnswer::gone:
        return QStringLiteral("PanelAnswer.gone");
    case PanelAnswer::unreachable:
        break;
    }
    return QStringLiteral("PanelAnswer.unreachable");
}

net::HttpHeaders xtreamRequestHeaders()
{
    return { { "User-Agent", "VEXO Player/2.0" }, { "Accept", "*/*" }, { "Connection", "keep-alive" } };
}

// The base URL is derived from m_server and not from the parameter, which has already been moved
// from. This needs m_server to be declared before m_base, because members are initialised in order
// of declaration.
XtreamClient::XtreamClient(
    QString server, QString username, QString password, CancelTokenPtr cancelToken, XtreamTimings timings)
    : m_server(std::move(server))
    , m_username(std::move(username))
    , m_password(std::move(password))
    , m_base(xtreamBaseUrl(m_server))
    , m_token(std::move(cancelToken))
    , m_timings(timings)
{
    net::HttpClientConfig config;
    config.timings.connectTimeout = timings.connectTimeout;
    config.timings.receiveTimeout = timings.receiveTimeout;
    // Any 2xx passes as a success here; the request methods narrow this to 200 themselves.
    config.statusRule = net::StatusRule::Only2xx;
    config.maxRedirects = 5;
    config.headers = xtreamRequestHeaders();
    m_http = std::make_unique<net::HttpClient>(config);
}

XtreamClient::~XtreamClient() = default;

void XtreamClient::close()
{
    m_http->close();
}

// ---- links -------------------------------------------------------------------

QString XtreamClient::xtreamApiUrl(const QString& action) const
{
    return vexo::xtreamApiUrl(m_base, m_username, m_password, action);
}

QString XtreamClient::accountUrl() const
{
    return xtreamAccountUrl(m_base, m_username, m_password);
}

QString XtreamClient::liveLink(const QString& streamId, const QString& extension) const
{
    return xtreamPlayLink(XtreamLinkKind::live, m_base, m_username, m_password, streamId, extension);
}

QString XtreamClient::movieLink(const QString& streamId, const QString& extension) const
{
    return xtreamPlayLink(XtreamLinkKind::movie, m_base, m_username, m_password, streamId, extension);
}

QString XtreamClient::episodeLink(const QString& episodeId, const QString& extension) const
{
    return xtreamPlayLink(XtreamLinkKind::series, m_base, m_username, m_password, episodeId, extension);
}

// ---- requests ------------------------------------------------------------------

QCoro::Task<PanelResult<QByteArray>> XtreamClient::fetchBody(
    QString url, QString tag, std::optional<std::chrono::milliseconds> receiveTimeout)
{
    // An unset receiveTimeout keeps the client's own value from the constructor. An empty tag
    // switches off logging in this method, for callers that write their own lines.
    net::RequestOptions options;
    if (receiveTimeout)
        options.receiveTimeout = *receiveTimeout;
    net::HttpResult r = co_await m_http->get(QUrl(url), options, m_token.get());
    PanelResult<QByteArray> out;
    if (!r.ok()) {
        out.failure = failureOf(*r.error);
        if (!tag.isEmpty())
            debugLog(tag + QStringLiteral(" ERROR: ") + r.error->text());
        co_return out;
    }
    if (!tag.isEmpty())
        debugLog(tag + QStringLiteral(" status: ") + QString::number(r.response.status));
    // A 204 or 206 passes the client's status rule but has no complete body to parse, so it
    // becomes a status failure with the detail "HTTP 204" or "HTTP 206".
    if (r.response.status != 200) {
        out.failure = PanelFailure { PanelFailure::Kind::status,
            QStringLiteral("HTTP %1").arg(r.response.status), r.response.status };
        co_return out;
    }
    out.value = std::move(r.response.body);
    co_return out;
}

// Gives either an account or nothing, with the reason left in m_lastError. A success doesn't clear
// an earlier reason, so lastError should be read only after an empty result, as fetchAccountWithin
// does.
QCoro::Task<std::optional<XtreamAccountInfo>> XtreamClient::fetchAccountInfo()
{
    net::HttpResult r = co_await m_http->get(QUrl(accountUrl()), {}, m_token.get());
    if (!r.ok()) {
        m_lastError = networkErrorText(*r.error);
        co_return std::nullopt;
    }
    if (r.response.status != 200) {
        m_lastError = QStringLiteral("Server returned HTTP ") + QString::number(r.response.status);
        co_return std::nullopt;
    }
    // The view points straight into the response body without a copy; r lives until the coroutine
    // ends, so the bytes stay valid while they are parsed.
    const std::optional<OrderedJson> json
        = parseJson(std::string_view(r.response.body.constData(), size_t(r.response.body.size())));
    if (!json) {
        m_lastError = networkErrorText(QStringLiteral("The answer is not valid JSON."));
        co_return std::nullopt;
    }
    if (json->is_object()) {
        const auto it = json->find("user_info");
        // The answer must be an object with an object under "user_info". A list, a missing key or
        // {"user_info": []} all fall through to the shared message at the end.
        if (it != json->end() && it->is_object()) {
            XtreamAccountInfo account = xtreamAccountFromPanel(*it);
            debugLog(QStringLiteral("[XTREAM] account: ") + toDebugText(account));
            co_return account;
        }
    }
    m_lastError = QStringLiteral("Unexpected response from server (no user_info).");
    co_return std::nullopt;
}

// Unlike getLiveCategoryNames, which sends the same action to build a lookup map, this returns the
// categories themselves as a list.
QCoro::Task<PanelResult<std::vector<ContentCategory>>> XtreamClient::getLiveCategories()
{
    const QString url = xtreamApiUrl(QStringLiteral("get_live_categories"));
    const QString tag = kApi + QStringLiteral("_fetchCategories");
    debugLog(tag + QStringLiteral(" URL: ") + maskedUrl(url));
    PanelResult<QByteArray> body = co_await fetchBody(url, tag);
    if (!body.ok())
        co_return failedAs<std::vector<ContentCategory>>(body);
    const std::optional<OrderedJson> rows = parseJsonList(body.value);
    PanelResult<std::vector<ContentCategory>> out;
    // Valid JSON of another shape is a failure and not an empty list, so the caller can tell a
    // refusal from a panel without categories.
    if (!rows) {
        out.failure = badBody(QStringLiteral("the answer is not a list"));
        debugLog(tag + QStringLiteral(" ERROR: the answer is not a list"));
        co_return out;
    }
    debugLog(tag + QStringLiteral(" raw count: ") + QString::number(rows->size()));
    out.value = liveCategoriesFromRows(*rows);
    debugLog(tag + QStringLiteral(" returned %1 categories for live").arg(out.value.size()));
    co_return out;
}

// Shared by the three name getters, which differ only in the action they pass. The map it returns
// is later handed to the row parser with the list it belongs to.
QCoro::Task<PanelResult<CategoryNameMap>> XtreamClient::fetchCategoryNameMap(QString action)
{
    const QString url = xtreamApiUrl(action);
    const QString tag = kApi + QStringLiteral("_fetchCategoryNameMap");
    debugLog(tag + QStringLiteral(" URL: ") + maskedUrl(url));
    // The empty tag keeps fetchBody silent, so a failure is logged once, by the lines below.
    PanelResult<QByteArray> body = co_await fetchBody(url, QString());
    if (!body.ok()) {
        debugLog(tag + QStringLiteral(" ERROR: ") + body.failure->detail);
        co_return failedAs<CategoryNameMap>(body);
    }
    const std::optional<OrderedJson> rows = parseJsonList(body.value);
    PanelResult<CategoryNameMap> out;
    if (!rows) {
        out.failure = badBody(QStringLiteral("the answer is not a list"));
        debugLog(tag + QStringLiteral(" ERROR: the answer is not a list"));
        co_return out;
    }
    debugLog(tag + QStringLiteral(" raw count: ") + QString::number(rows->size()));
    for (const OrderedJson& row : *rows) {
        // The question marks serve the log alone. A row with a null id and the name "News" is
        // logged as id=? name=News, while the map is built separately from the untouched rows.
        QString id = QStringLiteral("?"), name = QStringLiteral("?");
        if (row.is_object()) {
            const auto i = row.find("category_id");
            if (i != row.end() && !i->is_null())
                id = jsonValueText(*i);
            const auto n = row.find("category_name");
            if (n != row.end() && !n->is_null())
                name = jsonValueText(*n);
        }
        debugLog(tag + QStringLiteral(" raw: id=%1 name=%2").arg(id, name));
    }
    out.value = xtreamCategoryNameMap(*rows);
    co_return out;
}

QCoro::Task<PanelResult<CategoryNameMap>> XtreamClient::getLiveCategoryNames()
{
    return fetchCategoryNameMap(QStringLiteral("get_live_categories"));
}

QCoro::Task<PanelResult<CategoryNameMap>> XtreamClient::getVodCategoryNames()
{
    return fetchCategoryNameMap(QStringLiteral("get_vod_categories"));
}

QCoro::Task<PanelResult<CategoryNameMap>> XtreamClient::getSeriesCategoryNames()
{
    return fetchCategoryNameMap(QStringLiteral("get_series_categories"));
}

QCoro::Task<PanelResult<ItemVector>> XtreamClient::fetchStreams(
    QString action, QString type, CategoryNameMap names)
{
    const QString url = xtreamApiUrl(action);
    const QString tag = kApi + QStringLiteral("_fetchStreams");
    debugLog(tag + QStringLiteral(" URL: ") + maskedUrl(url));
    PanelResult<QByteArray> body = co_await fetchBody(url, tag);
    if (!body.ok())
        co_return failedAs<ItemVector>(body);
    // A full list can be large, so parsing it here would block the calling thread. Body and names
    // are moved into the worker and must not be used after this line.
    QFuture<RowsResult> parsing = parseInWorker(&parseStreamRows, std::move(body.value),
        makeContext(type, m_base, m_username, m_password, std::move(names)));
    RowsResult rows = co_await parsing;
    PanelResult<ItemVector> out;
    // The parser doesn't watch the token, so a cancellation during parsing shows up only now. The
    // finished rows are then dropped and the result is reported as cancelled, with status 0
    // because no HTTP error was involved.
    if (m_token && m_token->isCancelled()) {
        out.failure = PanelFailure { PanelFailure::Kind::cancelled, m_token->reason(), 0 };
        co_return out;
    }
    if (!rows.ok) {
        out.failure = badBody(rows.error);
        debugLog(tag + QStringLiteral(" ERROR: ") + rows.error);
        co_return out;
    }
    out.value = std::move(rows.items);
    co_return out;
}

// Follows the same steps as fetchStreams, but with its own row parser and with the action and type
// fixed.
QCoro::Task<PanelResult<ItemVector>> XtreamClient::fetchSeries(CategoryNameMap names)
{
    const QString url = xtreamApiUrl(QStringLiteral("get_series"));
    const QString tag = kApi + QStringLiteral("_fetchSeries");
    debugLog(tag + QStringLiteral(" URL: ") + maskedUrl(url));
    PanelResult<QByteArray> body = co_await fetchBody(url, tag);
    if (!body.ok())
        co_return failedAs<ItemVector>(body);
    QFuture<RowsResult> parsing = parseInWorker(&parseSeriesRows, std::move(body.value),
        makeContext(QStringLiteral("series"), m_base, m_username, m_password, std::move(names)));
    RowsResult rows = co_await parsing;
    PanelResult<ItemVector> out;
    // As in fetchStreams, rows parsed after a cancellation are discarded instead of being returned
    // as a success.
    if (m_token && m_token->isCancelled()) {
        out.failure = PanelFailure { PanelFailure::Kind::cancelled, m_token->reason(), 0 };
        co_return out;
    }
    if (!rows.ok) {
        out.failure = badBody(rows.error);
        debugLog(tag + QStringLiteral(" ERROR: ") + rows.error);
        co_return out;
    }
    out.value = std::move(rows.items);
    co_return out;
}

// The names come first because the parser needs them for the rows. If they fail, the streams are
// never requested and the names' failure becomes the result of the whole call, so a caller's time
// limit has to allow for two requests.
QCoro::Task<PanelResult<ItemVector>> XtreamClient::getLiveStreams()
{
    PanelResult<CategoryNameMap> names = co_await getLiveCategoryNames();
    if (!names.ok())
        co_return failedAs<ItemVector>(names);
    co_return co_await fetchStreams(
        QStringLiteral("get_live_streams"), QStringLiteral("live"), std::move(names.value));
}

QCoro::Task<PanelResult<ItemVector>> XtreamClient::getVodStreams()
{
    PanelResult<CategoryNameMap> names = co_await getVodCategoryNames();
    if (!names.ok())
        co_return failedAs<ItemVector>(names);
    co_return co_await fetchStreams(
        QStringLiteral("get_vod_streams"), QStringLiteral("movie"), std::move(names.value));
}

// The order is the same as for live streams and films: without category names there is no series
// request.
QCoro::Task<PanelResult<ItemVector>> XtreamClient::getSeries()
{
    PanelResult<CategoryNameMap> names = co_await getSeriesCategoryNames();
    if (!names.ok())
        co_return failedAs<ItemVector>(names);
    co_return co_await fetchSeries(std::move(names.value));
}

// ---- single records ----------------------------------------------------------------

QCoro::Task<OrderedJson> XtreamClient::fetchRecord(QString url, QString tag)
{
    // Every failure here ends as an empty object, so a caller can't tell an unreachable panel from
    // an answer without a record. Where that difference matters, askPanel is used instead.
    PanelResult<QByteArray> body = co_await fetchBody(url, QString());
    if (!body.ok()) {
        debugLog(tag + body.failure->detail);
        co_return OrderedJson::object();
    }
    std::optional<OrderedJson> json = parseJsonObject(body.value);
    if (!json)
        co_return OrderedJson::object();
    co_return std::move(*json);
}

// The result is the panel's answer as it came; an empty object stands for a failed request as well
// as for an unusable body.
QCoro::Task<OrderedJson> XtreamClient::getVodInfo(QString filmId)
{
    const QString url = vexo::xtreamApiUrl(
        m_base, m_username, m_password, QStringLiteral("get_vod_info"), QStringLiteral("vod_id"), filmId);
    debugLog(QStringLiteral("[XTREAM] Fetching VOD info: ") + maskedUrl(url));
    co_return co_await fetchRecord(url, QStringLiteral("[XTREAM] getVodInfo error: "));
}

QCoro::Task<OrderedJson> XtreamClient::getSeriesInfo(QString seriesId)
{
    const QString url = vexo::xtreamApiUrl(m_base, m_username, m_password, QStringLiteral("get_series_info"),
        QStringLiteral("series_id"), seriesId);
    debugLog(QStringLiteral("[XTREAM] Fetching series info: ") + maskedUrl(url));
    OrderedJson answer = co_await fetchRecord(url, QStringLiteral("[XTREAM] getSeriesInfo error: "));
    QStringList keys;
    // Reading key() is valid for objects only. After a failure the answer is an empty object, so
    // the loop doesn't run and the logged list of keys is empty.
    for (auto it = answer.begin(); it != answer.end(); ++it)
        keys.append(toQString(it.key()));
    debugLog(QStringLiteral("[XTREAM] Series info fetched: ") + keys.join(QStringLiteral(", ")));
    co_return answer;
}

// Keeps two kinds of missing data apart: nullopt means that the request failed, and an empty
// object means that the panel answered without a usable record. The resolvers turn the first into
// unreachable. The request has its own receive timeout, separate from the one used for lists.
QCoro::Task<std::optional<OrderedJson>> XtreamClient::askPanel(QString action, QString key, QString value)
{
    const QString url = vexo::xtreamApiUrl(m_base, m_username, m_password, action, key, value);
    debugLog(QStringLiteral("[XTREAM] one-item ask: ") + maskedUrl(url));
    PanelResult<QByteArray> body = co_await fetchBody(url, QString(), m_timings.askReceiveTimeout);
    if (!body.ok()) {
        debugLog(QStringLiteral("[XTREAM] one-item ask failed: ") + body.failure->detail);
        co_return std::nullopt;
    }
    std::optional<OrderedJson> json = parseJsonObject(body.value);
    // A body that isn't a JSON object still counts as an answer, so it must not become nullopt,
    // which would be reported as unreachable.
    if (!json)
        co_return OrderedJson::object();
    co_return std::move(*json);
}

// Asks the panel for the film's record and builds a fresh play link from it. A failed request
// gives unreachable, a record without link parts gives gone, and in both cases no link is set.
QCoro::Task<ResolvedLink> XtreamClient::resolveMovieLink(QString filmId)
{
    const std::optional<OrderedJson> answer
        = co_await askPanel(QStringLiteral("get_vod_info"), QStringLiteral("vod_id"), filmId);
    if (!answer)
        co_return ResolvedLink { PanelAnswer::unreachable, std::nullopt };
    const std::optional<LinkParts> parts = movieLinkPartsFromVodInfo(*answer, filmId);
    if (!parts)
        co_return ResolvedLink { PanelAnswer::gone, std::nullopt };
    // The link is built from the id and extension found in the answer, not from the id that was
    // asked for.
    co_return ResolvedLink { PanelAnswer::link, movieLink(parts->id, parts->extension) };
}

QCoro::Task<ResolvedLink> XtreamClient::resolveEpisodeLink(
    QString episodeId, std::optional<QString> episodeNumber, std::optional<QString> season, QString seriesId)
{
    // The request is made by series, since the episode is looked up inside the series record. The
    // episode id, number and season go to the search and are not sent to the panel.
    const std::optional<OrderedJson> answer
        = co_await askPanel(QStringLiteral("get_series_info"), QStringLiteral("series_id"), seriesId);
    if (!answer)
        co_return ResolvedLink { PanelAnswer::unreachable, std::nullopt };
    const std::optional<LinkParts> parts = findEpisodeInSeriesInfo(*answer, episodeId, episodeNumber, season);
    // Gone is reported only after the panel has answered, so a network failure never makes an
    // episode look removed.
    if (!parts)
        co_return ResolvedLink { PanelAnswer::gone, std::nullopt };
    co_return ResolvedLink { PanelAnswer::link, episodeLink(parts->id, parts->extension) };
}

} // namespace vexo
