// Relay queries from content items: title cleaning, season and episode,
// episode ids from the extra data, and a film's ids from its panel.
#include "storage/storage_fixture.h"
#include "subtitles/subtitle_query.h"
#include "support/fake_panel.h"
#include "support/test_timings.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;

// Lets QTest carry std::optional<int> in a data column. It stands at global scope and before the
// first addColumn that uses the type.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// Runs a coroutine to its end from a plain test method and returns its result. waitFor keeps the
// event loop going meanwhile, so a fake panel in the same thread can still answer.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
// Without extraJson the item's extraData stays null, which is how the tests make an item known by
// its name alone.
ContentItem item(const QString& id, const QString& name, const QString& type, const char* extraJson = nullptr)
{
    ContentItem i;
    i.id = id;
    i.name = name;
    i.type = type;
    if (extraJson)
        i.extraData = std::make_shared<const OrderedJson>(OrderedJson::parse(extraJson));
    return i;
}
} // namespace

class TstSubtitleQuery : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a raw name, the title it must clean to and the year it must yield. An empty
    // optional means that no year was found, which is not the same as 0.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<int>>("year");
        const std::optional<int> none;
        // The tag before the bar goes, and so does all from S01E02 on, the quality mark included.
        QTest::newRow("tag, S/E, quality") << "EN | Breaking Bad S01E02 720p"
                                           << "Breaking Bad" << none;
        // Dots count as spaces, 1999 becomes the year, and the release words after it are dropped.
        QTest::newRow("dotted release") << "The.Matrix.1999.1080p.BluRay.x264"
                                        << "The Matrix" << std::optional<int>(1999);
        // Only the word inside the square brackets is removed, so an empty pair remains in the
        // title.
        QTest::newRow("year in parens, tag brackets stay") << "Inception (2010) [MULTI]"
                                                           << "Inception [ ]" << std::optional<int>(2010);
        QTest::newRow("title before S/E") << "Show - S02E03 - The Pilot"
                                          << "Show" << none;
        // With nothing in front of the marker, the text after it becomes the title. In the row
        // below there is no text on either side, so the name itself is kept.
        QTest::newRow("title after S/E") << "S02E03 - The Pilot"
                                         << "The Pilot" << none;
        QTest::newRow("only S/E") << "S01E01"
                                  << "S01E01" << none;
        // This row and the next sit just outside the accepted years, on either side. A number that
        // is refused as a year stays in the title.
        QTest::newRow("1899 is no year") << "Film 1899"
                                         << "Film 1899" << none;
        QTest::newRow("2100 is no year") << "Film 2100"
                                         << "Film 2100" << none;
        QTest::newRow("Sub and VF any case") << "Amelie SUB vf"
                                             << "Amelie" << none;
        QTest::newRow("bracketed code") << "[FR] Le Film (2019)"
                                        << "Le Film" << std::optional<int>(2019);
        QTest::newRow("caps and en dash") << "AR – Film Name"
                                          << "Film Name" << none;
        // The first marker decides: the second one and the word after it are dropped with the
        // rest.
        QTest::newRow("two S/E markers") << "Show S01E01 S01E02 Extra"
                                         << "Show" << none;
        QTest::newRow("separators at the ends") << "| Film Name -"
                                                << "Film Name" << none;
        QTest::newRow("middle dot separator") << "Show · S01E04"
                                              << "Show" << none;
        // "_" is a word character: no word boundary before the digits.
        QTest::newRow("underscores") << "my_film_name_2001"
                                     << "my film name 2001" << none;
        // Only the number taken as the year leaves the title. 1999 goes with its parentheses, and
        // 2005 stays as an ordinary word.
        QTest::newRow("year wins over parens later") << "Film (1999) 2005"
                                                     << "Film 2005" << std::optional<int>(1999);
        // A name of spaces alone gives an empty title and no year.
        QTest::newRow("empty") << "  "
                               << "" << none;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(std::optional<int>, year);
        const CleanTitle c = cleanTitle(name);
        QCOMPARE(c.title, title);
        QCOMPARE(c.year, year);
    }

    // The marker may be in lower case, with a space between its parts and an episode of three
    // digits: "s3 e104" is season 3, episode 104. A season of four digits is no match at all,
    // rather than being cut to its first digits.
    void seasonEpisode()
    {
        const auto se = seasonEpisodeFromName(QStringLiteral("EN | Breaking Bad S01E02 720p"));
        QVERIFY(se);
        QCOMPARE(se->season, 1);
        QCOMPARE(se->episode, 2);
        const auto lower = seasonEpisodeFromName(QStringLiteral("show s3 e104"));
        QVERIFY(lower);
        QCOMPARE(lower->season, 3);
        QCOMPARE(lower->episode, 104);
        QVERIFY(!seasonEpisodeFromName(QStringLiteral("S2024E1")));
    }

    void episodeFromExtraData()
    {
        // Each field has a trap. An imdb_id of "0" means none, so _imdb_id is used, and the
        // numeric _tmdb_id becomes the string "2316". Season "0" is kept as a real season, but
        // episode_num "0" is passed over for episode_number, whose spaces are trimmed.
        const ContentItem ep = item("77", "Episode 3", "series_episode",
            R"J({"_series_name":"EN | The Office (2005)","imdb_id":"0","_imdb_id":"tt0386676","_tmdb_id":2316,
                "season":"0","episode_num":"0","episode_number":" 3 "})J");
        const SubtitleQuery q = await(buildSubtitleQuery(ep, VodIdsSource()));
        // Title and year come from _series_name after cleaning, and not from the item's own name,
        // "Episode 3".
        QCOMPARE(q.title, QStringLiteral("The Office"));
        QCOMPARE(q.year, std::optional<int>(2005));
        QCOMPARE(q.imdb, std::optional<QString>(QStringLiteral("tt0386676")));
        QCOMPARE(q.tmdb, std::optional<QString>(QStringLiteral("2316")));
        QCOMPARE(q.season, std::optional<int>(0));
        QCOMPARE(q.episode, std::optional<int>(3));
        // "episode" is an episode too; "null" ids are skipped; no series name: the item's.
        const ContentItem bare = item("5", "Show S01E09", "episode", R"({"imdb_id":"null","season":"x"})");
        const SubtitleQuery b = await(buildSubtitleQuery(bare, VodIdsSource()));
        QCOMPARE(b.title, QStringLiteral("Show"));
        QCOMPARE(b.imdb, std::nullopt);
        // Season "x" is no number, and the S01 in the item's name does not stand in for it. The
        // name is read this way for the live item in nameOnlyKinds, but not for an episode.
        QCOMPARE(b.season, std::nullopt);
        QCOMPARE(b.toParams(), (QueryParams { { QStringLiteral("title"), QStringLiteral("Show") } }));
    }

    void nameOnlyKinds()
    {
        int asked = 0;
        // Counts how often ids are asked for and answers that there are none. The captured
        // reference lives in the lambda object and not in the coroutine, so source is a named
        // local that outlives both awaits.
        VodIdsSource source = [&asked](ContentItem) -> QCoro::Task<std::optional<PanelIds>> {
            ++asked;
            co_return std::nullopt;
        };
        const SubtitleQuery live = await(buildSubtitleQuery(item("1", "Show S04E05 HD", "live"), source));
        // A live item is never looked up: season 4 and episode 5 come from its name.
        QCOMPARE(asked, 0);
        QCOMPARE(live.season, std::optional<int>(4));
        QCOMPARE(live.episode, std::optional<int>(5));
        const SubtitleQuery film = await(buildSubtitleQuery(item("2", "Heat (1995)", "movie"), source));
        // A film is looked up once. As the answer is empty, the title and year from the name stand
        // and the ids stay unset.
        QCOMPARE(asked, 1);
        QCOMPARE(film.title, QStringLiteral("Heat"));
        QCOMPARE(film.year, std::optional<int>(1995));
        QCOMPARE(film.imdb, std::nullopt);
    }

    // The rows cover both spellings of the panel's keys, releasedate and release_date, imdb_id and
    // imdbid. The name's year comes before the panel's: 2015 stays although the record says 2014.
    // An empty date gives no year.
    void filmFromPanel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<QString>("imdb");
        QTest::newRow("year from releasedate")
            << "EN | Interstellar"
            << QByteArray(R"({"info":{"releasedate":"2014-11-05","imdb_id":"tt0816692","tmdb_id":157336}})")
            << std::optional<int>(2014) << "tt0816692";
        QTest::newRow("year in name wins")
            << "Interstellar 2015" << QByteArray(R"({"info":{"release_date":"2014-11-05","imdbid":"tt1"}})")
            << std::optional<int>(2015) << "tt1";
        QTest::newRow("record without ids")
            << "Interstellar" << QByteArray(R"({"info":{"releasedate":""}})") << std::optional<int>() << "";
    }
    void filmFromPanel()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, info);
        QFETCH(std::optional<int>, year);
        QFETCH(QString, imdb);
        test::FakePanel panel;
        QVERIFY(panel.listen());
        // The record is stored under the film's own id, since the panel is asked by that id.
        panel.vodInfo.insert(QStringLiteral("9001"), info);
        test::StorageFixture fx;
        auto storage = fx.make();
        storage->addPlaylist(PlaylistEntry(QStringLiteral("p1"), QStringLiteral("Panel"), panel.server(),
            QStringLiteral("xtream"), QStringLiteral("u"), QStringLiteral("p")));
        // Here the builder gets storage instead of an id source, and finds the panel's address and
        // login through the stored playlist.
        QueryBuilderOptions options;
        options.storage = storage.get();
        const SubtitleQuery q = await(buildSubtitleQuery(item("9001", name, "movie"), options));
        QCOMPARE(panel.count(QStringLiteral("get_vod_info")), 1);
        QCOMPARE(q.title, QStringLiteral("Interstellar"));
        QCOMPARE(q.year, year);
        // A missing id is compared as an empty string, which is what the last row expects.
        QCOMPARE(q.imdb.value_or(QString()), imdb);
    }

    void filmWithoutPanelAnswer()
    {
        test::FakePanel panel;
        QVERIFY(panel.listen());
        panel.vodInfo.insert(QStringLiteral("9"), R"({"info":{"releasedate":"2014-01-01"}})");
        // The answer comes later than the limit set below. It carries the year 2014, so an unset
        // year in the result shows that the late answer was not used.
        panel.knob(QStringLiteral("get_vod_info")).delayMs = test::ms(test::TestTimings::kLongLimit);
        test::StorageFixture fx;
        auto storage = fx.make();
        storage->addPlaylist(PlaylistEntry(QStringLiteral("p1"), QStringLiteral("Panel"), panel.server(),
            QStringLiteral("xtream"), QStringLiteral("u"), QStringLiteral("p")));
        QueryBuilderOptions options;
        options.storage = storage.get();
        options.timings.panelInfoLimit = test::TestTimings::kShortLimit;
        QElapsedTimer clock;
        clock.start();
        const SubtitleQuery q = await(buildSubtitleQuery(item("9", "Heat", "movie"), options));
        // The query came back before the panel's delay had passed, so it gave up at its own limit
        // and went on with the name alone.
        QVERIFY(clock.elapsed() < test::ms(test::TestTimings::kLongLimit));
        QCOMPARE(q.title, QStringLiteral("Heat"));
        QCOMPARE(q.year, std::nullopt);

        // An M3U playlist never asks a panel.
        panel.clearRequests();
        // The earlier requests were cleared just above, so the count below covers only the query
        // made after this list was added. The year 1995 then comes from the name.
        storage->addPlaylist(PlaylistEntry(QStringLiteral("p2"), QStringLiteral("List"),
            panel.server() + "/list.m3u", QStringLiteral("m3u")));
        const SubtitleQuery m = await(buildSubtitleQuery(item("9", "Heat 1995", "movie"), options));
        QCOMPARE(panel.apiRequests().size(), 0);
        QCOMPARE(m.year, std::optional<int>(1995));
    }

    void params()
    {
        SubtitleQuery q;
        // The fields are padded on purpose. toParams trims them and leaves out what is then empty,
        // so the blank tmdb is not sent.
        q.imdb = QStringLiteral("  tt1 ");
        q.tmdb = QStringLiteral(" ");
        q.title = QStringLiteral(" A+B ");
        q.year = 2001;
        q.season = 2;
        // A season without an episode is not sent, so three parameters remain: imdb, title and
        // year.
        const QueryParams onlySeason = q.toParams();
        QCOMPARE(onlySeason, (QueryParams { { "imdb", "tt1" }, { "title", "A+B" }, { "year", "2001" } }));
        q.episode = 3;
        // With the episode set, season and episode go out together: 3 + 2 = 5.
        QCOMPARE(q.toParams().size(), 5);
        // describe prints the fields as they were set, spaces included, unlike the trimmed
        // parameters.
        QCOMPARE(
            q.describe(), QStringLiteral("SubtitleQuery(imdb=  tt1  tmdb=  \" A+B \" year=2001 s=2 e=3)"));
    }
};

QTEST_MAIN(TstSubtitleQuery)
#include "tst_subtitle_query.moc"
