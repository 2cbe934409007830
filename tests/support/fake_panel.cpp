/*
 * Builds the JSON texts a panel would send and picks one for each request from its query. The
 * constructor fills public byte arrays and id-keyed maps from corpus files or built-in fallbacks,
 * then registers two handlers on the HTTP server. Those handlers read the members when a request
 * arrives, so a test may replace an answer, a credential or a knob at any time, even after
 * listening has begun. A "/player_api.php" request passes the credential check first, then the
 * knob of its action, and reaches the seeded text only when no knob supplies a body.
 */
#include "support/fake_panel.h"

#include "support/corpus.h"

#include <QDateTime>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace vexo::test {

namespace {

// An empty result from the corpus reader selects the fallback. Bytes that are present are passed
// on unchecked, so a damaged corpus file reaches the answers as it is.
QByteArray corpusOr(const char* relative, const QByteArray& fallback)
{
    const QByteArray bytes = readCorpus(QString::fromLatin1(relative));
    return bytes.isEmpty() ? fallback : bytes;
}

// Appends rows (a JSON array text without brackets) to a JSON array text.
QByteArray withRows(QByteArray list, const QByteArray& rows)
{
    // The rows go in before the last closing bracket, and a comma is added only when the list
    // already has content. "[]" with row {"a":1} becomes [{"a":1}], while [{"b":2}] becomes
    // [{"b":2},{"a":1}]. The rows must not bring brackets or a leading comma of their own.
    list = list.trimmed();
    const qsizetype close = list.lastIndexOf(']');
    const bool empty = list.left(close).trimmed() == "[";
    return list.left(close) + (empty ? "" : ",") + rows + "]";
}

const QByteArray kFallbackCategories = R"J([
 {"category_id":"1","category_name":"Sports","parent_id":0},
 {"category_id":"2","category_name":"News","parent_id":0},
 {"category_id":"3","category_name":"Entertainment","parent_id":0},
 {"category_id":"4","category_name":"Documentaries","parent_id":0},
 {"category_id":"5","category_name":"Football","parent_id":1}])J";

// These four rows and the three quirk rows make the seven of kSeedLiveRows. A corpus file used in
// their place must also hold four rows, or that constant no longer matches.
const QByteArray kFallbackChannels = R"J([
 {"num":1,"name":"News 24/7","stream_type":"live","stream_id":1,"stream_icon":"https://example-iptv.com/images/news24.png","category_id":"1","category_ids":[1],"direct_source":""},
 {"num":2,"name":"Sports HD","stream_type":"live","stream_id":2,"stream_icon":"https://example-iptv.com/images/sports-hd.png","category_id":"1","category_ids":[1],"direct_source":""},
 {"num":3,"name":"Entertainment","stream_type":"live","stream_id":3,"stream_icon":"","category_id":"3","category_ids":[3],"direct_source":""},
 {"num":4,"name":"Documentary","stream_type":"live","stream_id":4,"stream_icon":"","category_id":"4","category_ids":[4],"direct_source":""}])J";

const QByteArray kFallbackMovie
    = R"J({"info":{"tmdb_id":123456,"name":"Movie Title","release_date":"2023-05-15"},
 "movie_data":{"stream_id":100000,"name":"Movie Title (2023)","category_id":"100","container_extension":"mp4","direct_source":"https://example.com/streaming/movie.mp4"}})J";

const QByteArray kFallbackShow = R"J({"seasons":[],"info":{"name":"Small Town Stories (2025)"},
 "episodes":{"1":[{"id":"935666","episode_num":"1","season":1,"container_extension":"mp4","title":"S01E01"},
                  {"id":"935727","episode_num":"2","season":1,"container_extension":"mp4","title":"S01E02"}]}})J";

// Only a base for setAccount(), which overwrites status and exp_date. The username and password
// here play no part in the credential check, which compares the panel's own members.
const QByteArray kFallbackProfile
    = R"J({"username":"testuser","password":"testpass","message":"Welcome","auth":1,
 "status":"Active","exp_date":"1767542400","is_trial":"0","active_cons":0,"created_at":"1735084800","max_connections":"5"})J";

// Real-panel quirks on top of the corpus rows: a radio stream with its ids as
// text and its category id as a number, a created channel, a name sent as a
// number.
const QByteArray kQuirkChannels = R"J(
 {"num":"5","name":"Radio One","stream_type":"radio_streams","stream_id":"105","stream_icon":"","category_id":7,"direct_source":"","tv_archive":"0"},
 {"num":6,"name":"My Mix","stream_type":"created_live","stream_id":106,"stream_icon":null,"category_id":"2","category_ids":[],"direct_source":null},
 {"num":7,"name":2024,"stream_type":"live","stream_id":107,"category_id":"2"})J";

// A single row without brackets, as withRows() expects. Its numeric id 7 is the category that the
// "Radio One" stream refers to.
const QByteArray kQuirkLiveCategory = R"J({"category_id":7,"category_name":"Radio","parent_id":"0"})J";

// One id is text and the other a number, so a client that accepts only one type loses a category.
// "Film B" refers to 101.
const QByteArray kVodCategories = R"J([
 {"category_id":"100","category_name":"EN: Action","parent_id":0},
 {"category_id":101,"category_name":"FR: Comédie","parent_id":"0"}])J";

const QByteArray kSeriesCategories = R"J([
 {"category_id":"200","category_name":"Drama","parent_id":0},
 {"category_id":"201","category_name":"Kids","parent_id":0}])J";

// The ids 77, 78 and 79 must stay equal to the keys put into seriesInfo, or the detail request for
// a listed series gets "[]". The second row has a "title" but no "name", and sends category 201 as
// a number where the category list has text.
const QByteArray kSeries = R"J([
 {"num":1,"name":"Small Town Stories","series_id":77,"cover":"https://example-iptv.com/images/small-town-main.jpg","plot":"...","cast":"...","genre":"Drama","releaseDate":"2025-02-24","rating":"8","backdrop_path":[],"tmdb":"245678","category_id":"200","category_ids":[200]},
 {"num":"2","title":"Only A Title","series_id":"78","cover_big":"https://example-iptv.com/images/title-big.jpg","category_id":201,"backdrop_path":"","rating_5based":4.5},
 {"num":3,"name":"Small Town Again","series_id":79,"cover":"","category_id":"200"}])J";

// Served for film 556: "info" is a list instead of an object, the stream id is empty and the
// extension is padded with spaces.
const QByteArray kQuirkMovie
    = R"J({"info":[],"movie_data":{"stream_id":"","container_extension":" mkv ","name":"Film B"}})J";

// The inner list at index 0 holds a season 0 special. The episodes at index 1 carry no "season"
// field, and the last of them has an empty extension.
const QByteArray kListOfListsShow = R"J({"seasons":[],"info":[],"episodes":[
 [{"id":"9000","episode_num":"1","season":0,"container_extension":"mp4","title":"Special"}],
 [{"id":"9001","episode_num":1,"container_extension":"mkv","title":"Pilot"},
  {"id":"9002","episode_num":"2","container_extension":"","title":"No file"}]]})J";

// Seasons out of order (the panel's order counts), a number among the
// episodes, an entry with neither id nor extension nor title, and one whose
// id and extension try to leave the play link's path.
const QByteArray kTwoSeasonShow = R"J({"seasons":[{"season_number":1},{"season_number":2}],
 "info":{"name":"Small Town Again","tmdb":" 4321 ","cover":""},
 "episodes":{
  "2":[{"id":"7921","episode_num":1,"title":"Back Home","container_extension":"mkv","season":2},
       7,
       {"id":"7923","episode_num":"3","title":"Reunion","container_extension":"mkv","season":2,"episode_number":null}],
  "1":[{"id":"7911","episode_num":"1","title":"Arrival","container_extension":"mp4","season":"1"},
       {"episode_num":"2"},
       {"id":"../x","episode_num":"3","title":"Odd","container_extension":"mp4?y=1"}]}})J";

} // namespace

// A missing key gives an empty string, the same as a key sent with no value. Percent-decoding
// leaves "+" alone, so a space has to arrive as %20.
QString decodedQueryValue(const RecordedRequest& request, const QByteArray& key)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(request.queryValue(key)));
}

FakePanel::FakePanel(QObject* parent)
    : QObject(parent)
{
    liveCategories = withRows(
        corpusOr("xtream/xtream-api_raw_categories.json", kFallbackCategories), kQuirkLiveCategory);
    liveStreams
        = withRows(corpusOr("xtream/xtream-api_raw_channels.json", kFallbackChannels), kQuirkChannels);
    vodCategories = kVodCategories;
    seriesCategories = kSeriesCategories;

    const QByteArray movie = corpusOr("xtream/xtream-api_raw_movie.json", kFallbackMovie);
    // The key equals the stream_id of the first film row, so list and detail describe the same
    // film.
    vodInfo.insert(QStringLiteral("100000"), movie);
    vodInfo.insert(QStringLiteral("556"), kQuirkMovie);
    // The film list: the corpus film's row (a direct source), a row with an
    // rtmp direct source and ids as text, a row with only "num".
    vodStreams = R"J([
 {"num":1,"name":"Movie Title (2023)","stream_type":"movie","stream_id":100000,"stream_icon":"https://example.com/images/cover_big.jpg","category_id":"100","container_extension":"mp4","direct_source":" https://example.com/streaming/movie.mp4 "},
 {"num":"2","name":"Film B","stream_type":"movie","stream_id":"556","category_id":101,"container_extension":"mkv","direct_source":"rtmp://example.com/live/x"},
 {"num":3,"name":"Film C","stream_type":"movie","category_id":"100","direct_source":"/relative/c.mp4"}])J";

    series = kSeries;
    seriesInfo.insert(QStringLiteral("77"), corpusOr("xtream/xtream-api_raw_show.json", kFallbackShow));
    seriesInfo.insert(QStringLiteral("78"), kListOfListsShow);
    seriesInfo.insert(QStringLiteral("79"), kTwoSeasonShow);

    // Replaces the fixed expiry of the seeded profile with one 31,536,000 seconds ahead, so the
    // default account does not expire as the calendar moves on.
    setAccount(QStringLiteral("Active"), QDateTime::currentSecsSinceEpoch() + 365 * 24 * 3600);

    m_http.route(
        "/player_api.php", [this](const RecordedRequest& r) { return answer(r); },
        FakeHttpServer::Match::AnyQuery);
    // Returns the current getPhp for any query, without looking at the credentials.
    m_http.route(
        "/get.php", [this](const RecordedRequest&) { return getPhp; }, FakeHttpServer::Match::AnyQuery);
}

bool FakePanel::listen(const QHostAddress& address)
{
    // Port 0 takes any free port, so server() and getPhpUrl() give usable addresses only after
    // this has succeeded.
    return m_http.listen(address, 0);
}

QString FakePanel::server() const
{
    return m_http.baseUrl().toString();
}

QString FakePanel::getPhpUrl() const
{
    // Both credentials are encoded so that reserved characters stay inside their value: the
    // password "a&b" is sent as "a%26b" and does not start a new parameter.
    return server() + QStringLiteral("/get.php?username=")
        + QString::fromLatin1(QUrl::toPercentEncoding(username)) + QStringLiteral("&password=")
        + QString::fromLatin1(QUrl::toPercentEncoding(password)) + QStringLiteral("&type=m3u_plus&output=ts");
}

void FakePanel::setAccount(const QString& status, std::optional<qint64> expirySeconds)
{
    // The seeded profile keeps its other fields as real panels send them
    // (numbers as text, active_cons as a number).
    const QByteArray profileText = corpusOr("xtream/xtream-api_raw_profile.json", kFallbackProfile);
    // Exceptions are off for this parse. Text that is not valid JSON gives a discarded value,
    // which fails the object test below and brings in the fallback profile.
    nlohmann::ordered_json profile = nlohmann::ordered_json::parse(profileText.constData(), nullptr, false);
    if (!profile.is_object())
        profile = nlohmann::ordered_json::parse(kFallbackProfile.constData());
    profile["status"] = status.toStdString();
    if (expirySeconds)
        profile["exp_date"] = std::to_string(*expirySeconds);
    else
        profile["exp_date"] = nullptr;
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["user_info"] = profile;
    answer["server_info"] = { { "url", "127.0.0.1" }, { "port", "80" }, { "https_port", "443" },
        { "server_protocol", "http" }, { "timezone", "UTC" }, { "timestamp_now", 1735084800 } };
    // The whole account text is replaced, including one a test assigned earlier, so direct edits
    // to account belong after this call.
    account = QByteArray::fromStdString(answer.dump());
}

void FakePanel::emptyAllLists()
{
    // The detail maps, the account and the knobs keep their contents, so a film or series can
    // still be fetched by its id.
    liveCategories = vodCategories = seriesCategories = "[]";
    liveStreams = vodStreams = series = "[]";
}

QList<RecordedRequest> FakePanel::apiRequests() const
{
    return m_http.requestsTo("/player_api.php");
}

QStringList FakePanel::actions() const
{
    QStringList out;
    // Repeated actions stay in the list, which is what lets count() tell how often one was
    // requested.
    for (const RecordedRequest& r : apiRequests())
        out.append(decodedQueryValue(r, "action"));
    return out;
}

QByteArray FakePanel::seeded(const QString& action, const RecordedRequest& request) const
{
    if (action.isEmpty())
        return account;
    if (action == u"get_live_categories")
        return liveCategories;
    if (action == u"get_vod_categories")
        return vodCategories;
    if (action == u"get_series_categories")
        return seriesCategories;
    if (action == u"get_live_streams")
        return liveStreams;
    if (action == u"get_vod_streams")
        return vodStreams;
    if (action == u"get_series")
        return series;
    // Unknown ids get what many panels send: an empty list.
    if (action == u"get_vod_info")
        return vodInfo.value(decodedQueryValue(request, "vod_id"), "[]");
    if (action == u"get_series_info")
        return seriesInfo.value(decodedQueryValue(request, "series_id"), "[]");
    // An unknown action gets the same empty list as an unknown id.
    return "[]";
}

FakeResponse FakePanel::answer(const RecordedRequest& request)
{
    const QString action = decodedQueryValue(request, "action");
    // Looks the knob up without inserting one; an action that was never set gets the defaults,
    // status 200 and no changes.
    const PanelKnob k = m_knobs.value(action);
    FakeResponse r;
    r.status = k.status;
    r.delayBeforeHeadersMs = k.delayMs;
    r.stallAfterHeaders = k.stall;
    r.withHeader("Content-Type", "application/json");
    // Checked after status, delay and stall are set, so those still shape a refusal. The knobs
    // that replace, truncate or slow the body do not.
    if (decodedQueryValue(request, "username") != username
        || decodedQueryValue(request, "password") != password) {
        r.body = R"J({"user_info":{"auth":0}})J";
        return r;
    }
    // The first match wins: an explicit body, even an empty one, then the HTML page, then the
    // empty list. The seeded text needs status 200, so a knob with only status 500 answers with an
    // empty body.
    if (k.body)
        r.body = *k.body;
    else if (k.nonJson)
        r.body = "<html><body>Service temporarily unavailable</body></html>";
    else if (k.emptyList)
        r.body = "[]";
    else if (r.status == 200)
        r.body = seeded(action, request);
    // Halves whichever body was chosen, rounding down: "[]" becomes "[", which is no longer valid
    // JSON.
    if (k.truncated)
        r.body.truncate(r.body.size() / 2);
    // The total time grows with the body: 2,000 bytes at 50 ms each take about 100 seconds.
    if (k.trickleMs > 0) {
        r.chunkBytes = 1;
        r.chunkIntervalMs = k.trickleMs;
    }
    return r;
}

} // namespace vexo::test
