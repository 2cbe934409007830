// The series page's pure parts: credentials, the episode answer turned into
// seasons, episode links that an answer cannot steer, the TMDB id, the
// fallback season, the current episode and the grid's first offset.
#include "core/models/json_text.h"
#include "home/series_episodes.h"
#include "support/corpus.h"

#include <QtTest>

using namespace vexo;

// Checks the functions that turn a series entry and a panel's answer into credentials, seasons,
// episode links, a TMDB id, a current episode and a scroll offset. Each check feeds plain values
// in and compares plain values out, with no window, network or player. Small builders in the
// anonymous namespace make new input on each call, so a test may alter its copy without touching
// another's. Where a test has a `_data` partner, Qt Test calls that one first to fill the table,
// then runs the test once per row. An empty string in a table usually stands for "absent" or "no
// result".
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<vexo::SeriesCredentials>)

namespace {

// Parses literal JSON into the shared, read-only form that `extraData` holds. The parse result is
// dereferenced unchecked, so the text must be valid JSON. It is read only during the call, which
// is why a caller may pass the data of a temporary byte array.
ExtraData extra(const char* json)
{
    return std::make_shared<const OrderedJson>(*parseJson(std::string_view(json)));
}

// The opened series that the parsing tests hand over. Its name, logo and category are what the
// parsed episodes are expected to inherit, and its `tmdb` of "000" is a value the id check
// refuses, so an id seen on an episode must come from elsewhere. Changing a field here shifts the
// expectations in several tests.
ContentItem seriesItem()
{
    ContentItem s;
    s.id = QStringLiteral("55");
    s.name = QStringLiteral("Small Town");
    s.logoUrl = QStringLiteral("http://img/p.jpg");
    s.category = QStringLiteral("Drama");
    s.categoryId = QStringLiteral("200");
    s.type = QStringLiteral("series");
    s.extraData = extra(R"({"series_id":55,"name":"Small Town","tmdb":"000"})");
    return s;
}

const SeriesCredentials kPanel { QStringLiteral("http://h:8080"), QStringLiteral("u"), QStringLiteral("p") };

// Like `extra`, but gives the JSON by value for use as a whole answer. The text must parse, since
// the result is dereferenced unchecked.
OrderedJson answerOf(const char* json)
{
    return *parseJson(std::string_view(json));
}

// Reduces seasons to their labels in list order, so one comparison covers how many there are,
// their names and their sequence.
QStringList labels(const SeasonList& seasons)
{
    QStringList out;
    for (const Season& s : seasons)
        out.append(s.label);
    return out;
}

ItemList category(int n, const QString& name)
{
    ItemVector items;
    for (int i = 0; i < n; ++i) {
        ContentItem e;
        e.id = QString::number(i);
        e.name = QStringLiteral("S01E%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        e.streamUrl = QStringLiteral("http://cdn/show/%1.mp4").arg(i);
        e.category = name;
        e.type = QStringLiteral("movie");
        items.push_back(e);
    }
    return std::make_shared<const ItemVector>(std::move(items));
}

} // namespace

// Qt Test runs the private slots in their declared order. There are no members and no set-up
// slots, so a test can be moved, removed or run alone without affecting the others.
class SeriesEpisodesTest : public QObject {
    Q_OBJECT

private slots:
    // The columns follow the order of the search: the item's extras, the item's link, a sibling's
    // extras, a sibling's link, then the stored playlist. The last three columns hold the expected
    // credentials, and an empty `server` means that none may be found.
    void credentials_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("siblingExtras");
        QTest::addColumn<QString>("siblingLink");
        QTest::addColumn<bool>("storedXtream");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        QTest::newRow("extras first") << R"({"_server":"http://a:1/","_username":"x","_password":"y"})"
                                      << "http://b/series/u/p/1.mkv"
                                      << ""
                                      << "" << true << "http://a:1"
                                      << "x"
                                      << "y";
        // One empty value rules out the extras as a set. The result takes server, user and
        // password all from the link, and does not mix the extras' "y" with the link's "u".
        QTest::newRow("an empty extra does not count")
            << R"({"_server":"http://a:1","_username":"","_password":"y"})"
            << "http://b/series/u/p/1.mkv"
            << ""
            << "" << false << "http://b"
            << "u"
            << "p";
        // These four rows tie the dropped port to its scheme: 80 goes with http and 443 with
        // https, while 8443 on https and 443 on http have to stay because removing them would
        // point at another server.
        QTest::newRow("http on port 80 drops the port") << ""
                                                        << "http://host:80/series/u/p/1.mkv"
                                                        << ""
                                                        << "" << false << "http://host"
                                                        << "u"
                                                        << "p";
        QTest::newRow("https on 8443 keeps it") << ""
                                                << "https://host:8443/series/u/p/1.mkv"
                                                << ""
                                                << "" << false << "https://host:8443"
                                                << "u"
                                                << "p";
        QTest::newRow("https on 443 drops it") << ""
                                               << "https://host:443/series/u/p/1.mkv"
                                               << ""
                                               << "" << false << "https://host"
                                               << "u"
                                               << "p";
        QTest::newRow("http on 443 keeps it") << ""
                                              << "http://host:443/series/u/p/1.mkv"
                                              << ""
                                              << "" << false << "http://host:443"
                                              << "u"
                                              << "p";
        // The path has to be split before it is decoded. Decoding `a%2Fb` first would add a slash,
        // and so a segment, and the user name and password would be read from the wrong places.
        QTest::newRow("encoded segments are decoded") << ""
                                                      << "http://host/series/a%2Fb/p%26q/1.mkv"
                                                      << ""
                                                      << "" << false << "http://host"
                                                      << "a/b"
                                                      << "p&q";
        // The path `/u/p/1` lacks the leading kind segment that `/series/u/p/1.mkv` has. Such a
        // link is a valid URL of the wrong shape, so it is passed over and the search moves on to
        // the sibling.
        QTest::newRow("three segments are not a play link, the sibling's extras are")
            << ""
            << "http://host/u/p/1"
            << R"({"_server":"http://s","_username":"su","_password":"sp"})"
            << "" << false << "http://s"
            << "su"
            << "sp";
        // A link under `/movie/` serves as well as one under `/series/`, and its non-default port
        // 8000 is kept in the server.
        QTest::newRow("a sibling's link") << ""
                                          << ""
                                          << ""
                                          << "http://sib:8000/movie/su/sp/9.mp4" << false << "http://sib:8000"
                                          << "su"
                                          << "sp";
        QTest::newRow("the stored Xtream playlist last, without its trailing slashes")
            << ""
            << ""
            << ""
            << "" << true << "http://stored:8080"
            << "su"
            << "sp";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << false << ""
                                 << ""
                                 << "";
        // The space in the host makes the link invalid as a URL. Both the sibling's extras and the
        // stored playlist are complete, yet nothing is expected: unlike a link of the wrong shape,
        // an invalid one stops the search.
        QTest::newRow("a link that is not a URL ends the search")
            << ""
            << "http://ho st/series/u/p/1.mkv"
            << R"({"_server":"http://s","_username":"su","_password":"sp"})"
            << "" << true << ""
            << ""
            << "";
    }

    // Builds one item, one sibling and perhaps a stored playlist from the row, then checks which
    // source won.
    void credentials()
    {
        QFETCH(QString, extras);
        QFETCH(QString, link);
        QFETCH(QString, siblingExtras);
        QFETCH(QString, siblingLink);
        QFETCH(bool, storedXtream);
        QFETCH(QString, server);
        ContentItem item = seriesItem();
        // An empty column gives a null pointer rather than an empty JSON object, so these rows
        // also cover an item that has no extra data at all.
        item.extraData = extras.isEmpty() ? nullptr : extra(extras.toUtf8().constData());
        item.streamUrl = link;
        ContentItem sibling;
        sibling.extraData = siblingExtras.isEmpty() ? nullptr : extra(siblingExtras.toUtf8().constData());
        sibling.streamUrl = siblingLink;
        std::optional<PlaylistEntry> stored;
        if (storedXtream) {
            stored = PlaylistEntry(QStringLiteral("1"), QStringLiteral("P"),
                QStringLiteral("http://stored:8080//"), QStringLiteral("xtream"), QStringLiteral("su"),
                QStringLiteral("sp"));
        }
        const std::optional<FoundCredentials> found = seriesCredentials(item, { sibling }, stored);
        // Compares presence first. After it, a missing result is the expected one, and the return
        // below keeps the later lines from reading an empty optional.
        QCOMPARE(found.has_value(), !server.isEmpty());
        if (!found)
            return;
        QCOMPARE(found->credentials.server, server);
        // `QTEST` looks up the expected value by column name, which is why `user` and `password`
        // are not fetched above. Renaming either column means changing the string here too.
        QTEST(found->credentials.username, "user");
        QTEST(found->credentials.password, "password");
    }

    // An M3U playlist, or an Xtream one without a password, is no source.
    void storedPlaylistMustBeACompleteXtreamOne()
    {
        // A default item and an empty sibling list leave the stored playlist as the only possible
        // source, so a result could come from nowhere else.
        const ContentItem item;
        // This entry does carry a user name and a password, so its refusal cannot be put down to
        // missing credentials.
        PlaylistEntry m3u(QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("http://h/list.m3u"),
            QStringLiteral("m3u"), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(!seriesCredentials(item, {}, m3u));
        PlaylistEntry noPassword(QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("http://h"),
            QStringLiteral("xtream"), QStringLiteral("u"));
        QVERIFY(!seriesCredentials(item, {}, noPassword));
    }

    // `extras` is the series' own data and `info` the block from the panel's answer. Both are raw
    // JSON, so rows can vary the type of a value as well as its text.
    void tmdbId_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("expected"); // "" = none

        QTest::newRow("blanks trimmed") << R"({"tmdb":" 123 "})"
                                        << "{}"
                                        << "123";
        // A value made only of zeros counts as no id, so the search goes on to `info`. The number
        // 1396 there comes back as the text "1396".
        QTest::newRow("only zeros: info's") << R"({"tmdb":"000"})"
                                            << R"({"tmdb_id":1396})"
                                            << "1396";
        // Together with the next row this fixes the length limit: 13 digits are refused and 12 are
        // accepted. The accepted one is a JSON number, so numbers have to pass the same check as
        // strings.
        QTest::newRow("13 digits refused") << R"({"tmdb":"1234567890123"})"
                                           << "{}"
                                           << "";
        QTest::newRow("12 digits") << R"({"tmdb":123456789012})"
                                   << "{}"
                                   << "123456789012";
        QTest::newRow("tmdb before tmdb_id") << R"({"tmdb":"7","tmdb_id":"8"})"
                                             << "{}"
                                             << "7";
        // Null must not end the search at `tmdb`. It is treated like a missing key, and `tmdb_id`
        // is tried next.
        QTest::newRow("null tmdb counts as absent") << R"({"tmdb":null,"tmdb_id":"8"})"
                                                    << "{}"
                                                    << "8";
        // Both places hold a bad value, one with a letter and one with a sign, so the lookup runs
        // through both and ends without an id.
        QTest::newRow("not digits") << R"({"tmdb":"12a"})"
                                    << R"({"tmdb":"-5"})"
                                    << "";
        // Qt's general `QChar::isDigit` accepts these characters, so the check has to be limited
        // to 0 to 9. The `info` here is a list, which must be passed over without an error.
        QTest::newRow("other scripts' digits refused") << R"({"tmdb":"١٢٣"})"
                                                       << "[]"
                                                       << "";
        QTest::newRow("info not a map") << "{}"
                                        << "[]"
                                        << "";
    }

    void tmdbId()
    {
        QFETCH(QString, extras);
        QFETCH(QString, info);
        QFETCH(QString, expected);
        const OrderedJson e = *parseJson(extras);
        const OrderedJson i = *parseJson(info);
        const std::optional<QString> id = seriesTmdbId(&e, &i);
        QCOMPARE(id.value_or(QString()), expected);
        // Neither source has to exist: null pointers for both give no id. This does not depend on
        // the row and simply runs with each one.
        QCOMPARE(seriesTmdbId(nullptr, nullptr), std::optional<QString>());
    }

    // Seasons come in the answer's order; a number among the episodes counts
    // in the positions; the names, links and completed extra data.
    void answerBecomesSeasons()
    {
        // Each season covers a different shape. "2" has a full entry, a bare number and an entry
        // with nulls; "1" has a nearly empty and an empty entry; "3" holds no objects and "4" is
        // not a list. The keys put "2" before "1" to show that seasons are not sorted.
        const OrderedJson answer = answerOf(R"({"info":{"tmdb_id":1396},"episodes":{
            "2":[{"id":"21","episode_num":3,"title":"T","container_extension":"mkv","season":2,"series_id":9,
                  "episode_number":5,"_series_name":"old","_tmdb_id":"1"},
                 5,
                 {"id":"23","title":"Only title","season":null,"episode_number":null}],
            "1":[{"episode_num":"1"}, {}],
            "3":[4, "x"],
            "4":{"not":"a list"}}})");
        const std::optional<SeasonList> seasons = parseEpisodes(answer, kPanel, seriesItem());
        QVERIFY(seasons);
        // Seasons "3" and "4" leave no label behind, since neither yields an episode.
        QCOMPARE(labels(*seasons), (QStringList { "Season 2", "Season 1" }));
        // Two episodes from season "2" and two from season "1". The empty object counts as an
        // episode, while the bare number 5 does not.
        QCOMPARE(episodeCountOf(*seasons), 4);

        const ItemVector& two = *seasons->at(0).episodes;
        QCOMPARE(two.size(), size_t(2));
        // The number in the name comes from `episode_num`, which is 3, and not from
        // `episode_number`, which is 5 in the same entry.
        QCOMPARE(two[0].name, QStringLiteral("E3 - T"));
        QCOMPARE(two[0].streamUrl, QStringLiteral("http://h:8080/series/u/p/21.mkv"));
        QCOMPARE(two[0].type, QStringLiteral("series_episode"));
        QCOMPARE(two[0].logoUrl, seriesItem().logoUrl);
        QCOMPARE(two[0].category, QStringLiteral("Drama"));
        QCOMPARE(two[0].categoryId, std::optional<QString>(QStringLiteral("200")));
        const OrderedJson& e0 = *two[0].extraData;
        // The entry arrived with "old" here, so the series' name replaces what the panel sent,
        // whereas the three values checked next survive as they came.
        QCOMPARE(e0.at("_series_name"), OrderedJson("Small Town"));
        QCOMPARE(e0.at("season"), OrderedJson(2)); // kept
        QCOMPARE(e0.at("series_id"), OrderedJson(9)); // kept
        QCOMPARE(e0.at("episode_number"), OrderedJson(5)); // kept
        QCOMPARE(e0.at("_tmdb_id"), OrderedJson("1396")); // the series' own "000" is refused

        // Without an `episode_num` the title stands alone, with no "E" prefix, and without a
        // `container_extension` the link below falls back to mp4.
        QCOMPARE(two[1].name, QStringLiteral("Only title"));
        QCOMPARE(two[1].streamUrl, QStringLiteral("http://h:8080/series/u/p/23.mp4"));
        const OrderedJson& e1 = *two[1].extraData;
        // The entry's null counted as missing, so the season was filled in from its key, as the
        // text "2". The first episode kept its own number 2, so readers of this field can meet
        // either type.
        QCOMPARE(e1.at("season"), OrderedJson("2"));
        QCOMPARE(e1.at("series_id"), OrderedJson("55"));
        QCOMPARE(e1.at("episode_number"), OrderedJson(3)); // the number counted

        const ItemVector& one = *seasons->at(1).episodes;
        // The missing parts of a name are replaced one by one: a number without a title gives "E1
        // - Episode", and neither gives just "Episode". The number was sent as the text "1", which
        // works like a JSON number.
        QCOMPARE(one[0].name, QStringLiteral("E1 - Episode"));
        QCOMPARE(one[1].name, QStringLiteral("Episode"));
        QCOMPARE(one[1].id, QString());
        QCOMPARE(one[1].streamUrl, QStringLiteral("http://h:8080/series/u/p/.mp4"));
        // The position counts from 1, so the second entry gets 2.
        QCOMPARE(one[1].extraData->at("episode_number"), OrderedJson(2));
    }

    // Answers without an "episodes" object change nothing; one whose
    // seasons hold no episode gives no season at all.
    void answersWithoutEpisodes_data()
    {
        // `changes` tells two outcomes apart: an empty optional, meaning the answer had no usable
        // `episodes` object, and a present but empty season list, meaning the object was there and
        // held no episode.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("changes");
        QTest::newRow("empty") << "{}" << false;
        QTest::newRow("list of lists") << R"({"episodes":[[{"id":"1"}]]})" << false;
        QTest::newRow("null") << R"({"episodes":null})" << false;
        QTest::newRow("a list body") << "[]" << false;
        QTest::newRow("no map in any season") << R"({"episodes":{"1":[1,2],"2":[]}})" << true;
    }

    void answersWithoutEpisodes()
    {
        QFETCH(QString, answer);
        QFETCH(bool, changes);
        const std::optional<SeasonList> seasons = parseEpisodes(*parseJson(answer), kPanel, seriesItem());
        QCOMPARE(seasons.has_value(), changes);
        if (seasons)
            QVERIFY(seasons->empty());
    }

    // What the panel sends cannot change a link's path or query: each part
    // is one encoded path segment, and only a short alphanumeric extension
    // makes a link at all.
    void episodeLinksStayInTheirPath_data()
    {
        // The extension column is a JSON fragment and not plain text, so rows can send a string, a
        // number or null. The password is the same "p" throughout.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("extensionJson");
        QTest::addColumn<QString>("link"); // "" = no link

        QTest::newRow("plain") << "http://h:8080"
                               << "u"
                               << "1001"
                               << R"("mkv")"
                               << "http://h:8080/series/u/p/1001.mkv";
        QTest::newRow("a trailing slash on the server") << "http://h:8080//"
                                                        << "u"
                                                        << "1"
                                                        << R"("mp4")"
                                                        << "http://h:8080/series/u/p/1.mp4";
        // The slash is encoded, so the id stays one segment. Its two dots may remain as they are,
        // because the segment as a whole is `..%2Fx.mp4` and not `..`.
        QTest::newRow("an id with a slash") << "http://h"
                                            << "u"
                                            << "../x"
                                            << R"("mp4")"
                                            << "http://h/series/u/p/..%2Fx.mp4";
        QTest::newRow("an id with a query and fragment") << "http://h"
                                                         << "u"
                                                         << "1?a=b#c"
                                                         << R"("ts")"
                                                         << "http://h/series/u/p/1%3Fa%3Db%23c.ts";
        // Ordinary percent-encoding leaves dots alone, so a segment that is exactly `..` needs its
        // own treatment to become `%2E%2E`.
        QTest::newRow("a dot-dot user name") << "http://h"
                                             << ".."
                                             << "1"
                                             << R"("ts")"
                                             << "http://h/series/%2E%2E/p/1.ts";
        // A bad extension is refused rather than encoded. The episode still appears in its season,
        // only with an empty link.
        QTest::newRow("an extension with a query") << "http://h"
                                                   << "u"
                                                   << "1"
                                                   << R"("mp4?y")"
                                                   << "";
        QTest::newRow("an extension with a slash") << "http://h"
                                                   << "u"
                                                   << "1"
                                                   << R"("a/b")"
                                                   << "";
        // The accepted extensions in this table have three characters and this one has six, so the
        // rows show a limit between the two without fixing its exact value.
        QTest::newRow("six characters") << "http://h"
                                        << "u"
                                        << "1"
                                        << R"("mpeg44")"
                                        << "";
        // An empty string is a value that was sent, and it is refused. Null, two rows further on,
        // counts as not sent and gets the mp4 default.
        QTest::newRow("empty") << "http://h"
                               << "u"
                               << "1"
                               << R"("")"
                               << "";
        QTest::newRow("blanks around") << "http://h"
                                       << "u"
                                       << "1"
                                       << R"(" mkv ")"
                                       << "http://h/series/u/p/1.mkv";
        QTest::newRow("null is absent") << "http://h"
                                        << "u"
                                        << "1"
                                        << "null"
                                        << "http://h/series/u/p/1.mp4";
        QTest::newRow("a number") << "http://h"
                                  << "u"
                                  << "1"
                                  << "264"
                                  << "http://h/series/u/p/1.264";
    }

    // Wraps one entry in the smallest answer that yields a season, so the single link can be read
    // back directly.
    void episodeLinksStayInTheirPath()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, id);
        QFETCH(QString, extensionJson);
        OrderedJson entry = OrderedJson::object();
        entry["id"] = toStdString(id);
        entry["container_extension"] = *parseJson(extensionJson);
        OrderedJson answer = OrderedJson::object();
        // Indexing with a missing key creates it, so this one line adds both the `episodes` object
        // and its season "1". The explicit `array` call keeps the single entry wrapped in a list.
        answer["episodes"]["1"] = OrderedJson::array({ entry });
        const SeriesCredentials credentials { server, user, QStringLiteral("p") };
        const std::optional<SeasonList> seasons = parseEpisodes(answer, credentials, seriesItem());
        // Checks that there is a season before the next line takes the first one. It also holds
        // for the rows without a link, because a refused extension must not remove the episode.
        QVERIFY(seasons && seasons->size() == 1);
        QTEST(seasons->front().episodes->front().streamUrl, "link");
    }

    // The shared corpus's real answer: one season in order, links to the
    // panel, the episodes' own TMDB ids left alone.
    void corpusAnswer()
    {
        // An empty result is taken to mean that the corpus is absent, and the test is skipped
        // rather than failed, so it can run in a checkout without that data.
        const QByteArray bytes = test::readCorpus(QStringLiteral("xtream/xtream-api_raw_show.json"));
        if (bytes.isEmpty())
            QSKIP("the shared corpus is not here");
        // The view points into `bytes` and carries its length explicitly, so `bytes` has to
        // outlive the parsing.
        const std::optional<OrderedJson> answer
            = parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
        QVERIFY(answer);
        const std::optional<SeasonList> seasons = parseEpisodes(*answer, kPanel, seriesItem());
        QVERIFY(seasons && !seasons->empty());
        QCOMPARE(seasons->front().label, QStringLiteral("Season 1"));
        const ContentItem& first = seasons->front().episodes->front();
        QCOMPARE(first.streamUrl, QStringLiteral("http://h:8080/series/u/p/935666.mp4"));
        QVERIFY(first.name.startsWith(QStringLiteral("E1 - ")));
        // A number here means the value is the panel's own: a season filled in from the key would
        // be text, as in `answerBecomesSeasons`.
        QCOMPARE(first.extraData->at("season"), OrderedJson(1));
        QCOMPARE(first.extraData->at("episode_number"), OrderedJson(1));
    }

    // Without panel data: the category's siblings as one season with the
    // opened entry current, or the item alone.
    void fallbackSeason()
    {
        ItemVector mixed = *category(30, QStringLiteral("Show A"));
        ItemVector others = *category(3, QStringLiteral("Other"));
        // Puts three foreign entries after the first five, so positions in the sibling list and in
        // the season differ from there on. Index 12 in the mixed list is index 12 - 3 = 9 in "Show
        // A".
        mixed.insert(mixed.begin() + 5, others.begin(), others.end());
        const auto siblings = std::make_shared<const ItemVector>(mixed);
        const ContentItem opened = (*siblings)[12]; // the tenth of "Show A"
        const SeasonList seasons = singleSeasonFallback(opened, siblings);
        QCOMPARE(labels(seasons), QStringList { "Season 1" });
        const ItemVector& season = *seasons.front().episodes;
        // The list has 33 entries and the season 30, so the three of the other category were left
        // out even though they share ids, names and links with the first three here.
        QCOMPARE(season.size(), size_t(30));
        QCOMPARE(season[9].name, opened.name);
        QCOMPARE(season[9].type, QStringLiteral("movie")); // the catalogue's own
        // The index refers to the season just built, so it is 9 and not the 12 used to pick the
        // entry.
        QCOMPARE(currentEpisodeIndex(season, opened), 9);

        // All siblings in the category: the list itself goes on.
        const ItemList all = category(4, QStringLiteral("Show A"));
        // Compares two shared pointers, not their contents. It holds only if the same list is
        // passed on, so a filtered copy with equal entries would fail.
        QCOMPARE(singleSeasonFallback(all->at(2), all).front().episodes, all);

        // No sibling has this category, so filtering finds nothing and the season consists of the
        // opened item itself. A null sibling list, at the end, gives the same result.
        ContentItem alone;
        alone.name = QStringLiteral("Lonely");
        alone.category = QStringLiteral("Nowhere");
        const SeasonList one = singleSeasonFallback(alone, siblings);
        QCOMPARE(one.front().episodes->size(), size_t(1));
        QCOMPARE(one.front().episodes->front().name, QStringLiteral("Lonely"));
        QCOMPARE(singleSeasonFallback(alone, nullptr).front().episodes->size(), size_t(1));
    }

    // Index 0 is also the answer when nothing matches, so the rows that expect a match use 2 and
    // 3, which cannot be reached by falling back.
    void currentEpisode_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("index");
        // The id and name "x" belong to no episode, so the link alone has to decide.
        QTest::newRow("the same link") << "x"
                                       << "x"
                                       << "http://cdn/show/2.mp4" << 2;
        QTest::newRow("the same id and name") << "3"
                                              << "S01E04"
                                              << "" << 3;
        // Episode 3 has this id but is named "S01E04". An id counts only together with the name,
        // so the result falls back to 0.
        QTest::newRow("the same id, another name") << "3"
                                                   << "Other"
                                                   << "" << 0;
        QTest::newRow("empty link and id match nothing") << ""
                                                         << ""
                                                         << "" << 0;
    }

    void currentEpisode()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, link);
        ItemVector episodes = *category(5, QStringLiteral("A"));
        // Blanks episode 1 so that the row with empty values has something to match by mistake:
        // comparing empty with empty would return 1 instead of the expected 0.
        episodes[1].id.clear();
        episodes[1].streamUrl.clear();
        episodes[1].name.clear();
        ContentItem item;
        item.id = id;
        item.name = name;
        item.streamUrl = link;
        QTEST(currentEpisodeIndex(episodes, item), "index");
    }

    // At 1000 px four tiles fit in a row with three gaps of 14, so a tile is (1000 - 42) / 4 =
    // 239.5 wide and, at a ratio of 1.4, about 171.07 high. Another gap, ratio or column rule in
    // the page means new numbers here.
    void gridOffset_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("offset");
        const double h = 239.5 / 1.4; // 171.07…
        // 9 / 4 puts the tile in row 2, counted from 0. The row starts at 2 * (h + 14), and one
        // tile height is taken off so that most of the row before it stays in view: about 370.14 -
        // 171.07 = 199.07.
        QTest::newRow("index 9, 1000 px: row 2") << 9 << 1000.0 << 2 * (h + 14) - h;
        // Index 3 is the last tile of row 0, where the formula would give -h. The offset is held
        // at 0, since the grid cannot start above its top.
        QTest::newRow("first row") << 3 << 1000.0 << 0.0;
        // Index 4 opens row 1, so the offset is (h + 14) - h, which leaves just the gap.
        QTest::newRow("second row") << 4 << 1000.0 << 14.0;
        QTest::newRow("no width") << 9 << 0.0 << 0.0;
        // The three gaps alone need 42 px, so 40 px would give tiles a negative width. The result
        // must be 0, as it is before the grid has any width.
        QTest::newRow("narrower than the gaps") << 9 << 40.0 << 0.0;
    }

    void gridOffset()
    {
        QFETCH(int, index);
        QFETCH(double, width);
        QFETCH(double, offset);
        // Allows a fixed difference, because the expected values are themselves computed in
        // floating point. A failure prints the offset that was returned, to six places.
        QVERIFY2(qAbs(episodeGridOffset(index, width) - offset) < 1e-9,
            qPrintable(QString::number(episodeGridOffset(index, width), 'f', 6)));
    }
};

// Starts the tests with a core application only, so they need no display. A test that creates
// windows or Quick items would need `QTEST_MAIN` instead. The moc file below is included because
// the `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SeriesEpisodesTest)
#include "tst_series_episodes.moc"
