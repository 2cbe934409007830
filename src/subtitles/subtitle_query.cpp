/*
 * Turns a playlist item into a subtitle query. Episodes are answered from the item's extra data
 * alone, while a movie first waits for ids from a source, by default the active Xtream panel, and
 * falls back to its name when none come. Names go through cleanTitle for title and year, and
 * through seasonEpisodeFromName for the episode marker, which must read the raw name because
 * cleaning cuts the marker out. The patterns are shared by both.
 */
#include "subtitles/subtitle_query.h"

#include "catalogue/xtream/xtream_client.h"
#include "core/base/log.h"
#include "core/models/json_text.h"
#include "core/net/cancel_token.h"

#include <QTimer>
#include <memory>

namespace vexo::subs {

namespace {

const QString kTag = QStringLiteral("[SUBTITLES] ");

// optimize compiles the pattern now instead of during matching. Case matters unless asked
// otherwise; the language prefix relies on that to accept "EN -" but not "Up -".
QRegularExpression re(const QString& pattern, bool caseInsensitive = false)
{
    QRegularExpression r(pattern,
        caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
    r.optimize();
    return r;
}

QString replaceFirst(const QString& text, const QRegularExpression& pattern, const QString& with)
{
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return text;
    QString out = text;
    out.replace(m.capturedStart(), m.capturedLength(), with);
    return out;
}

// The result points into map and is valid only as long as map is. A key holding JSON null still
// yields a pointer, so callers have to deal with null themselves.
const OrderedJson* fieldOf(const OrderedJson* map, const QString& key)
{
    if (!map || !map->is_object())
        return nullptr;
    const auto it = map->find(toStdString(key));
    if (it == map->end())
        return nullptr;
    return &*it;
}

bool isEpisodeKind(const QString& type)
{
    return type == QLatin1String("series_episode") || type == QLatin1String("episode");
}

} // namespace

// Built on the first call and shared afterwards. The initialisers fill the fields by position, so
// their order has to match the struct's declaration.
const TitlePatterns& TitlePatterns::instance()
{
    // Dashes: hyphen, en dash, em dash; the separators also take the middle dot.
    static const TitlePatterns p {
        re(QStringLiteral("\\bS(\\d{1,2})\\s*E(\\d{1,3})\\b"), true),
        re(QStringLiteral("\\((19|20)\\d{2}\\)")),
        re(QStringLiteral("\\b(19|20)\\d{2}\\b")),
        re(QStringLiteral("^\\s*(?:[\\[\\(]\\s*[A-Za-z]{2,5}\\s*[\\]\\)]|[A-Z]{2,4}\\s*[|:]|[A-Z]{2,4}\\s+[-"
                          "\u2013\u2014])\\s*")),
        re(QStringLiteral("[\\s\\-:\u2013\u2014|\u00B7.]+\\z")),
        re(QStringLiteral("^[\\s\\-:\u2013\u2014|\u00B7.]+")),
        re(QStringLiteral(
               "\\b(4k|uhd|fhd|hd|sd|hq|lq|1080p?|720p?|480p?|2160p?|multi|dual|web-?dl|webrip|bluray|brrip|"
               "hdrip|dvdrip|x264|x265|hevc|h\\.?264|h\\.?265|ac3|aac|dts|sub|subbed|dub|dubbed|vo|vf|"
               "vost\\w*)\\b"),
            true),
        re(QStringLiteral("[()]")),
        re(QStringLiteral("[._]+")),
        re(QStringLiteral("\\s{2,}")),
        re(QStringLiteral("^[-:\u2013\u2014|]+|[-:\u2013\u2014|]+\\z")),
    };
    return p;
}

CleanTitle cleanTitle(const QString& name)
{
    const TitlePatterns& p = TitlePatterns::instance();
    CleanTitle out;
    QString s = name.trimmed();

    // A year in parentheses wins over a bare one, which keeps titles that are numbers: "2012
    // (2009)" gives the title "2012" and the year 2009.
    QRegularExpressionMatch year = p.yearInParens.match(s);
    if (!year.hasMatch())
        year = p.yearWord.match(s);
    if (year.hasMatch()) {
        out.year = year.captured(0).remove(p.parens).toInt();
        s.replace(year.capturedStart(), year.capturedLength(), QStringLiteral(" "));
    }

    s = replaceFirst(s, p.languagePrefix, QString());

    // Text before the marker is the title, so "Show S01E02 - Pilot" becomes "Show". When nothing
    // precedes it, the text after is kept, and that may hold a second marker, hence two passes:
    // "S01E02 Show S01E02" becomes "Show S01E02", then "Show".
    for (int pass = 0; pass < 2; ++pass) {
        const QRegularExpressionMatch m = p.seasonEpisode.match(s);
        if (!m.hasMatch())
            break;
        const QString before = s.left(m.capturedStart()).remove(p.trailingSeparators);
        const QString after = s.mid(m.capturedEnd()).remove(p.leadingSeparators);
        s = before.isEmpty() ? after : before;
    }

    // Tags go before the dots do: turned into "h 264" first, "h.264" would no longer match. Space
    // runs are collapsed last because the earlier replacements insert spaces. "Film.1080p.h.264"
    // ends as "Film".
    s.replace(p.releaseTags, QStringLiteral(" "));
    s.replace(p.dotsAndUnderscores, QStringLiteral(" "));
    s.replace(p.spaceRuns, QStringLiteral(" "));
    s = s.trimmed();
    s.remove(p.edgeDashes);
    s = s.trimmed();

    // Cleaning can leave nothing: "1917" is taken as a year, so the title falls back to the full
    // name while the year stays set.
    out.title = s.isEmpty() ? name.trimmed() : s;
    return out;
}

std::optional<SeasonEpisode> seasonEpisodeFromName(const QString& name)
{
    const QRegularExpressionMatch m = TitlePatterns::instance().seasonEpisode.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return SeasonEpisode { m.captured(1).toInt(), m.captured(2).toInt() };
}

SubtitleQuery subtitleQueryFromName(const QString& name, const std::optional<QString>& imdb,
    std::optional<int> year, const std::optional<QString>& tmdb)
{
    const CleanTitle clean = cleanTitle(name);
    SubtitleQuery q;
    q.imdb = imdb;
    q.tmdb = tmdb;
    q.title = clean.title;
    // The year written in the name takes precedence; the caller's is used only when the name has
    // none.
    q.year = clean.year ? clean.year : year;
    if (const std::optional<SeasonEpisode> se = seasonEpisodeFromName(name)) {
        q.season = se->season;
        q.episode = se->episode;
    }
    return q;
}

std::optional<QString> firstTextField(const OrderedJson* map, const QStringList& keys)
{
    for (const QString& key : keys) {
        const OrderedJson* v = fieldOf(map, key);
        if (!v)
            continue;
        const QString t = jsonValueText(*v).trimmed();
        // An unusable value does not end the search: with imdb_id "0", the next key is still
        // tried.
        if (!t.isEmpty() && t != QLatin1String("null") && t != QLatin1String("0"))
            return t;
    }
    return std::nullopt;
}

std::optional<int> firstIntField(const OrderedJson* map, const QStringList& keys, int min)
{
    for (const QString& key : keys) {
        const OrderedJson* v = fieldOf(map, key);
        if (!v)
            continue;
        bool ok = false;
        const int n = jsonValueText(*v).trimmed().toInt(&ok);
        if (ok && n >= min)
            return n;
    }
    return std::nullopt;
}

std::optional<PanelIds> panelIdsOfVodInfo(const OrderedJson& answer)
{
    const OrderedJson* info = fieldOf(&answer, QStringLiteral("info"));
    if (!info || !info->is_object())
        return std::nullopt;
    PanelIds ids;
    const std::optional<QString> release
        = firstTextField(info, { QStringLiteral("releasedate"), QStringLiteral("release_date") });
    ids.imdb = firstTextField(info, { QStringLiteral("imdb_id"), QStringLiteral("imdbid") });
    ids.tmdb = firstTextField(info, { QStringLiteral("tmdb_id"), QStringLiteral("tmdb") });
    if (release) {
        bool ok = false;
        // Takes the part before the first dash, so "2019-05-01" and "2019" both give 2019. A date
        // in another form leaves the year unset without losing the ids.
        const int y = release->section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (ok)
            ids.year = y;
    }
    return ids;
}

// The parameters are taken by value because the coroutine suspends, and references to the caller's
// objects could dangle by the time it resumes.
QCoro::Task<std::optional<PanelIds>> vodIdsFromPanel(ContentItem item, QueryBuilderOptions options)
{
    StorageService& storage = options.storage ? *options.storage : StorageService::instance();
    std::optional<PlaylistEntry> playlist;
    try {
        playlist = storage.activePlaylist();
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral("getVodInfo failed: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    // Also guards the client's construction below, which dereferences username and password
    // without checking.
    if (!playlist || playlist->type != QLatin1String("xtream")
        || playlist->username.value_or(QString()).isEmpty()
        || playlist->password.value_or(QString()).isEmpty() || item.id.isEmpty())
        co_return std::nullopt;

    auto token = std::make_shared<net::CancelToken>();
    XtreamClient client(playlist->url, *playlist->username, *playlist->password, token);
    QTimer limit;
    limit.setSingleShot(true);
    // The timer and the client share this token, so a timeout cancels the request itself. The
    // token is also the connection's context, which ends the connection along with it.
    QObject::connect(&limit, &QTimer::timeout, token.get(),
        [t = token.get()] { t->cancel(QStringLiteral("The panel did not answer in time.")); });
    limit.start(options.timings.panelInfoLimit);
    const OrderedJson answer = co_await client.getVodInfo(item.id);
    limit.stop();
    // Checked before the answer is read, since a cancelled request has no film record to offer.
    if (token->isCancelled()) {
        debugLog(kTag + QStringLiteral("getVodInfo failed: ") + token->reason());
        co_return std::nullopt;
    }
    std::optional<PanelIds> ids = panelIdsOfVodInfo(answer);
    if (!ids)
        debugLog(kTag + QStringLiteral("getVodInfo failed: the answer holds no film record"));
    co_return ids;
}

QCoro::Task<SubtitleQuery> buildSubtitleQuery(ContentItem item, VodIdsSource vodIds)
{
    const OrderedJson* extra = item.extraData ? item.extraData.get() : nullptr;
    if (isEpisodeKind(item.type)) {
        const OrderedJson* seriesName = fieldOf(extra, QStringLiteral("_series_name"));
        // Subtitles are searched by the show's title, so the series name is preferred; the
        // episode's own name serves only when that is missing or null.
        const QString name = seriesName && !seriesName->is_null() ? jsonValueText(*seriesName) : item.name;
        const CleanTitle clean = cleanTitle(name);
        SubtitleQuery q;
        q.title = clean.title;
        q.year = clean.year;
        q.imdb = firstTextField(extra, { QStringLiteral("imdb_id"), QStringLiteral("_imdb_id") });
        q.tmdb = firstTextField(extra, { QStringLiteral("_tmdb_id") });
        // Season 0 is accepted, whereas an episode number has to be at least 1.
        q.season = firstIntField(extra, { QStringLiteral("season"), QStringLiteral("season_number") }, 0);
        q.episode = firstIntField(extra,
            { QStringLiteral("episode_num"), QStringLiteral("episode_number"), QStringLiteral("episode") },
            1);
        debugLog(kTag + QStringLiteral("episode → ") + q.describe());
        co_return q;
    }
    const CleanTitle clean = cleanTitle(item.name);
    if (item.type == QLatin1String("movie")) {
        std::optional<PanelIds> ids;
        if (vodIds)
            ids = co_await vodIds(item);
        else
            ids = co_await vodIdsFromPanel(item);
        // A record without usable ids still counts as an answer here; the query then rests on the
        // name, plus the record's year if the name has none.
        if (ids) {
            SubtitleQuery q = subtitleQueryFromName(item.name, ids->imdb, ids->year, ids->tmdb);
            debugLog(kTag + QStringLiteral("movie (panel ids) → ") + q.describe());
            co_return q;
        }
    }
    // Reached by movies without a panel record and by the remaining item types. The ids stay
    // unset, and a marker in the name still makes it an episode query.
    SubtitleQuery q;
    q.title = clean.title;
    q.year = clean.year;
    if (const std::optional<SeasonEpisode> se = seasonEpisodeFromName(item.name)) {
        q.season = se->season;
        q.episode = se->episode;
        debugLog(kTag + QStringLiteral("episode from name → ") + q.describe());
    } else {
        debugLog(kTag + QStringLiteral("fallback (name only) → \"") + q.title + QStringLiteral("\" ")
            + (q.year ? QString::number(*q.year) : QStringLiteral("null")));
    }
    co_return q;
}

QCoro::Task<SubtitleQuery> buildSubtitleQuery(ContentItem item, QueryBuilderOptions options)
{
    // The options are captured by copy and handed to the panel lookup, so its storage and time
    // limit apply in place of the defaults.
    co_return co_await buildSubtitleQuery(std::move(item),
        VodIdsSource([options](ContentItem i) { return vodIdsFromPanel(std::move(i), options); }));
}

} // namespace vexo::subs
