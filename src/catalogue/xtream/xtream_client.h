#pragma once
// XtreamClient: the application's client of an Xtream Codes panel. It builds
// the panel's API and play links, reads the account record, the category
// lists and the live, film and series lists (parsed in a worker thread), and
// answers single-item questions (one film's or one series' record, a fresh
// play link).
//
//   XtreamClient client(server, user, password, token);
//   auto live = co_await client.getLiveStreams();
//   if (!live.ok()) ...;  // a failed request is never an empty list
//
// Every request is bound to the client's cancel token. The client must stay
// alive while one of its operations is awaited.
#include "catalogue/classify/category_naming.h"
#include "catalogue/xtream/xtream_links.h"
#include "catalogue/xtream/xtream_timings.h"
#include "catalogue/xtream/xtream_urls.h"
#include "core/models/content_item.h"
#include "core/models/xtream_account.h"
#include "core/net/cancel_token.h"
#include "core/net/http_client.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vexo {

using CancelTokenPtr = std::shared_ptr<net::CancelToken>;

// The answer of a single-item link question.
enum class PanelAnswer { link, gone, unreachable };
// "PanelAnswer.link", "PanelAnswer.gone", "PanelAnswer.unreachable".
QString panelAnswerText(PanelAnswer answer);

struct ResolvedLink {
    PanelAnswer answer = PanelAnswer::unreachable;
    std::optional<QString> link;
};

// Why a panel request gave no usable answer.
struct PanelFailure {
    enum class Kind {
        timeout, // a connect, send or receive time-out of the request
        cancelled, // the client's token was cancelled (reason in detail)
        network, // connection, TLS, refused status (4xx, 5xx) and the like
        status, // a 2xx status other than 200
        badBody, // not the JSON the request reads
    };
    Kind kind = Kind::network;
    QString detail; // for the debug log; never holds a URL
    int status = 0;
};

template <typename T> struct PanelResult {
    T value {}; // empty on failure
    std::optional<PanelFailure> failure;
    bool ok() const { return !failure.has_value(); }
};

// The request headers of every panel request.
net::HttpHeaders xtreamRequestHeaders();

class XtreamClient {
public:
    XtreamClient(QString server, QString username, QString password, CancelTokenPtr cancelToken = {},
        XtreamTimings timings = {});
    ~XtreamClient();
    XtreamClient(const XtreamClient&) = delete;
    XtreamClient& operator=(const XtreamClient&) = delete;

    const QString& server() const { return m_server; }
    const QString& username() const { return m_username; }
    const QString& password() const { return m_password; }
    const CancelTokenPtr& cancelToken() const { return m_token; }
    QString baseUrl() const { return m_base; }
    // The reason of the last failed account request.
    const std::optional<QString>& lastError() const { return m_lastError; }

    // ---- links -----------------------------------------------------------
    QString xtreamApiUrl(const QString& action) const;
    QString accountUrl() const;
    QString liveLink(const QString& streamId, const QString& extension) const;
    QString movieLink(const QString& streamId, const QString& extension) const;
    QString episodeLink(const QString& episodeId, const QString& extension) const;

    // ---- account and lists -------------------------------------------------
    // None on failure, with lastError set.
    QCoro::Task<std::optional<XtreamAccountInfo>> fetchAccountInfo();
    QCoro::Task<PanelResult<std::vector<ContentCategory>>> getLiveCategories();
    QCoro::Task<PanelResult<CategoryNameMap>> getLiveCategoryNames();
    QCoro::Task<PanelResult<CategoryNameMap>> getVodCategoryNames();
    QCoro::Task<PanelResult<CategoryNameMap>> getSeriesCategoryNames();
    // Category names first, then the list; items grouped by category.
    QCoro::Task<PanelResult<ItemVector>> getLiveStreams();
    QCoro::Task<PanelResult<ItemVector>> getVodStreams();
    QCoro::Task<PanelResult<ItemVector>> getSeries();

    // ---- single records ------------------------------------------------------
    // The answer when it is a JSON object; an empty object otherwise.
    QCoro::Task<OrderedJson> getVodInfo(QString filmId);
    QCoro::Task<OrderedJson> getSeriesInfo(QString seriesId);
    // action + "&" + key + "=" + value with the short receive time-out; none
    // when the request fails, an empty object when the answer is not one.
    QCoro::Task<std::optional<OrderedJson>> askPanel(QString action, QString key, QString value);
    QCoro::Task<ResolvedLink> resolveMovieLink(QString filmId);
    QCoro::Task<ResolvedLink> resolveEpisodeLink(QString episodeId, std::optional<QString> episodeNumber,
        std::optional<QString> season, QString seriesId);

    // Ends the running requests.
    void close();

private:
    QCoro::Task<PanelResult<QByteArray>> fetchBody(
        QString url, QString tag, std::optional<std::chrono::milliseconds> receiveTimeout = {});
    QCoro::Task<PanelResult<CategoryNameMap>> fetchCategoryNameMap(QString action);
    QCoro::Task<PanelResult<ItemVector>> fetchStreams(QString action, QString type, CategoryNameMap names);
    QCoro::Task<PanelResult<ItemVector>> fetchSeries(CategoryNameMap names);
    QCoro::Task<OrderedJson> fetchRecord(QString url, QString tag);

    QString m_server;
    QString m_username;
    QString m_password;
    QString m_base;
    CancelTokenPtr m_token;
    XtreamTimings m_timings;
    std::unique_ptr<net::HttpClient> m_http;
    std::optional<QString> m_lastError;
};

} // namespace vexo
