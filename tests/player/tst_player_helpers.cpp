/*
 * Checks the player's small helper functions, and the two static MpvEngine functions that pick and
 * word log lines, against fixed inputs and results. No engine, window or server is started. Where
 * a slot has a partner ending in _data, Qt Test calls the partner first to fill a table, then runs
 * the slot once per row. itemOf and track build inputs with just the fields the rules look at. The
 * rows share no state, so they can be added, moved or run alone.
 */
#include "player/mpv_engine.h"
#include "player/player_helpers.h"

#include <QtTest>

using namespace vexo;
using namespace std::chrono;

namespace {
// extraData stays unset when no JSON is given, so the helpers also meet items without it.
// Otherwise the JSON is moved into a shared constant object.
ContentItem itemOf(const QString& id, const QString& type, OrderedJson extra = OrderedJson())
{
    ContentItem item;
    item.id = id;
    item.type = type;
    if (!extra.is_null())
        item.extraData = std::make_shared<const OrderedJson>(std::move(extra));
    return item;
}

// The type is fixed to "video"; a bitrate of 0 stands for a track that does not report one.
EngineTrack track(const QString& id, int w, int h, qint64 bitrate = 0)
{
    EngineTrack t;
    t.id = id;
    t.type = QStringLiteral("video");
    t.width = w;
    t.height = h;
    t.bitrate = bitrate;
    return t;
}
} // namespace

class PlayerHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // Below one millisecond the time counts as unknown and gives dashes: 500 us does, 1000 us
    // gives "00:00". Parts of a second are cut off, not rounded, so 59,999,999 us stays "00:59".
    // Hours appear from 3600 s on: 3725 s is 1 h, 2 min and 5 s.
    void formatClock_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        // The cast is needed: Qt Test wants a cell to have exactly the type of its column, and a
        // plain 500 is an int. Text literals are the exception; they become QString by themselves.
        QTest::newRow("below 1 ms") << qint64(500) << "--:--";
        QTest::newRow("zero") << qint64(0) << "--:--";
        QTest::newRow("exactly 1 ms") << qint64(1000) << "00:00";
        QTest::newRow("59 s") << qint64(59'000'000) << "00:59";
        QTest::newRow("75 s") << qint64(75'000'000) << "01:15";
        QTest::newRow("one hour") << qint64(3600'000'000LL) << "01:00:00";
        QTest::newRow("3725 s") << qint64(3725'000'000LL) << "01:02:05";
        QTest::newRow("fraction dropped") << qint64(59'999'999) << "00:59";
    }
    void formatClock()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        // The slot has the same name as the function and hides it inside the class, so the
        // namespace must be written out. The same holds for the slots below.
        QCOMPARE(vexo::formatClock(microseconds(us)), text);
    }

    // At least one decimal is kept, and a second one when it is needed: 0.5 gives "+0.5s", 0.25
    // gives "+0.25s". A positive delay gets a plus sign, zero gets no sign.
    void formatSubtitleDelay_data()
    {
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0s";
        QTest::newRow("quarter") << 0.25 << "+0.25s";
        QTest::newRow("minus one") << -1.0 << "-1.0s";
        QTest::newRow("half") << 0.5 << "+0.5s";
        QTest::newRow("one and a half") << 1.5 << "+1.5s";
        QTest::newRow("ten") << 10.0 << "+10.0s";
        QTest::newRow("minus quarter") << -0.25 << "-0.25s";
    }
    void formatSubtitleDelay()
    {
        QFETCH(double, delay);
        QFETCH(QString, text);
        QCOMPARE(vexo::formatSubtitleDelay(delay), text);
    }

    // The first standard rate within 1% wins, even where the input is a round number: 24 is 0.024
    // away from 23.976, and 1% is about 0.24. 25 is 1.024 away from it and so stays 25. 27 is near
    // no rate and passes through, rounded to three decimals.
    void snapFrameRate_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("snapped");
        QTest::newRow("24 snaps to the first rate within 1%") << 24.0 << 23.976;
        QTest::newRow("30 -> 29.97") << 30.0 << 29.97;
        QTest::newRow("60 -> 59.94") << 60.0 << 59.94;
        QTest::newRow("25") << 25.0 << 25.0;
        QTest::newRow("27 unchanged") << 27.0 << 27.0;
        QTest::newRow("rounded to 3 decimals") << 27.12345 << 27.123;
        QTest::newRow("50.2 -> 50") << 50.2 << 50.0;
    }
    void snapFrameRate()
    {
        QFETCH(double, fps);
        QFETCH(double, snapped);
        // QCOMPARE on doubles allows for a tiny relative error, far smaller than the gap between
        // 24 and 23.976.
        QCOMPARE(vexo::snapFrameRate(fps), snapped);
    }

    // The result is held between 0 and count - 1: 3 + 5 = 8 in a list of five gives 4. With
    // nothing focused (-1) the delta itself is the target, so +1 gives 1 and not -1 + 1 = 0, while
    // -1 is raised to 0. An empty list gives -1.
    void stepFocusIndex_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::newRow("none focused, +1: the delta itself") << -1 << 1 << 5 << 1;
        QTest::newRow("none focused, -1") << -1 << -1 << 5 << 0;
        QTest::newRow("clamped at the end") << 3 << 5 << 5 << 4;
        QTest::newRow("at the end of three") << 2 << 1 << 3 << 2;
        QTest::newRow("three items from none") << -1 << 1 << 3 << 1;
        QTest::newRow("no items") << 2 << 1 << 0 << -1;
    }
    void stepFocusIndex()
    {
        QFETCH(int, current);
        QFETCH(int, delta);
        QFETCH(int, count);
        QFETCH(int, next);
        QCOMPARE(vexo::stepFocusIndex(current, delta, count), next);
    }

    // An episode's key is the series id, "::" and the episode id; the item's own id, 42 here,
    // takes the place of a missing episode id. Without a series id the key is the item's id alone,
    // and a film ignores a series id it happens to carry.
    void subtitleItemKey_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("key");
        QTest::newRow("film") << "movie"
                              << R"({"series_id":"9"})"
                              << "42";
        QTest::newRow("episode with series and episode ids") << "episode"
                                                             << R"({"series_id":"9","episode_id":"345"})"
                                                             << "9::345";
        // Some data has ids as JSON numbers; they must give the same key as strings, or one
        // episode would have two keys.
        QTest::newRow("series with numeric ids") << "series"
                                                 << R"({"series_id":9,"episode_id":345})"
                                                 << "9::345";
        QTest::newRow("episode without episode id") << "episode"
                                                    << R"({"series_id":"9"})"
                                                    << "9::42";
        QTest::newRow("episode without series id") << "episode"
                                                   << R"({"episode_id":"345"})"
                                                   << "42";
        QTest::newRow("series_episode is not covered") << "series_episode"
                                                       << R"({"series_id":"9"})"
                                                       << "42";
    }
    void subtitleItemKey()
    {
        QFETCH(QString, type);
        QFETCH(QString, extra);
        QFETCH(QString, key);
        const ContentItem item = itemOf(QStringLiteral("42"), type, OrderedJson::parse(extra.toStdString()));
        QCOMPARE(vexo::subtitleItemKey(item), key);
    }

    // A missing type counts as not live.
    void isLiveItem()
    {
        QVERIFY(vexo::isLiveItem(itemOf("1", "live")));
        QVERIFY(!vexo::isLiveItem(itemOf("1", "movie")));
        QVERIFY(!vexo::isLiveItem(itemOf("1", "")));
    }

    // An entry that matches both language and variant wins. Failing that, the first entry in the
    // language is taken: "en" with the unknown variant "X" gives index 0, although index 1 is
    // English too. A variant alone is not enough: "A" exists, but not for "de".
    void findCachedSubtitle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("index"); // -1: none
        QTest::newRow("language and variant") << "en"
                                              << "B" << 1;
        QTest::newRow("language only") << "en"
                                       << "X" << 0;
        QTest::newRow("no language") << "de"
                                     << "A" << -1;
        QTest::newRow("other language") << "fr"
                                        << "Z" << 2;
    }
    void findCachedSubtitle()
    {
        QFETCH(QString, language);
        QFETCH(QString, variant);
        QFETCH(int, index);
        const QList<CachedSubtitle> entries
            = { { "en", "A", "a", "" }, { "en", "B", "b", "" }, { "fr", "C", "c", "" } };
        const auto found = vexo::findCachedSubtitle(entries, language, variant);
        // -1 is not a place in the list, so this case must not reach entries[index].
        if (index < 0) {
            QVERIFY(!found);
        } else {
            QVERIFY(found);
            QCOMPARE(found->title, entries[index].title);
        }
    }

    // The pseudo tracks "auto" and "no" do not count, and at least two real tracks are needed for
    // a choice. The larger picture wins wherever it stands in the list; the bitrate decides
    // between equal sizes.
    void chooseVideoTrack_data()
    {
        QTest::addColumn<QList<EngineTrack>>("tracks");
        QTest::addColumn<QString>("chosen"); // empty: none
        const EngineTrack autoT = track("auto", 0, 0);
        const EngineTrack noT = track("no", 0, 0);
        QTest::newRow("720 and 1080: the 1080")
            << QList<EngineTrack> { autoT, noT, track("1", 1280, 720), track("2", 1920, 1080) } << "2";
        QTest::newRow("1080 listed first")
            << QList<EngineTrack> { track("1", 1920, 1080), track("2", 1280, 720) } << "1";
        // There is nothing to choose between here, so no id comes back and the engine's own
        // selection can stand.
        QTest::newRow("single track: none") << QList<EngineTrack> { autoT, noT, track("1", 640, 360) } << "";
        QTest::newRow("equal sizes: higher bitrate")
            << QList<EngineTrack> { track("1", 1280, 720, 2000000), track("2", 1280, 720, 800000) } << "1";
        // Size goes before bitrate: 5,000,000 does not make up for an unknown size against
        // 320x240.
        QTest::newRow("missing size counts as 0")
            << QList<EngineTrack> { track("1", 0, 0, 5000000), track("2", 320, 240) } << "2";
        QTest::newRow("only pseudo tracks") << QList<EngineTrack> { autoT, noT } << "";
    }
    void chooseVideoTrack()
    {
        QFETCH(QList<EngineTrack>, tracks);
        QFETCH(QString, chosen);
        const auto id = vexo::chooseVideoTrack(tracks);
        // No choice is turned into an empty string, which is how the table writes it.
        QCOMPARE(id.value_or(QString()), chosen);
    }

    void streamHeaders()
    {
        const HttpHeaderList h = streamHttpHeaders();
        // Comes first, because a failed QCOMPARE leaves the slot and the indexes below are then
        // not read out of range. Reading by index also fixes the order of the headers.
        QCOMPARE(h.size(), 4);
        QCOMPARE(h[0], qMakePair(QStringLiteral("User-Agent"), QStringLiteral("VLC/3.0.18 LibVLC/3.0.18")));
        QCOMPARE(h[1], qMakePair(QStringLiteral("Accept"), QStringLiteral("*/*")));
        QCOMPARE(h[2], qMakePair(QStringLiteral("Connection"), QStringLiteral("keep-alive")));
        QCOMPARE(h[3], qMakePair(QStringLiteral("Icy-MetaData"), QStringLiteral("1")));
    }

    // The text is built from an error code if one applies, the general message, and the log lines
    // in their order, joined by " | ". An HTTP error line or a refused connection selects its
    // code; other lines add their text but no code.
    void composeOpenError_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("text");
        QTest::newRow("404 keeps the HTTP line")
            << QStringList { "http: HTTP error 404 Not Found", "Failed to open http://h/live/u/p/1.ts." }
            << false
            << "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | http: HTTP error 404 Not Found | Failed to "
               "open http://h/live/u/p/1.ts.";
        QTest::newRow("refused")
            << QStringList { "tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused",
                   "Failed to open x." }
            << false
            << "ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | loading failed | tcp: Connection to "
               "tcp://127.0.0.1:9 failed: Connection refused | Failed to open x.";
        // The log line alone does not tell a stall from another failure to open; the timedOut flag
        // brings in the timeout code.
        QTest::newRow("stall") << QStringList {
            "Failed to open x."
        } << true << "ERROR_CODE_IO_NETWORK_CONNECTION_TIMEOUT | loading failed | Failed to open x.";
        QTest::newRow("format") << QStringList { "Failed to recognize file format." } << false
                                << "loading failed | Failed to recognize file format.";
        // With no lines there is no separator left at the end.
        QTest::newRow("no log") << QStringList {} << false << "loading failed";
    }
    void composeOpenError()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, timedOut);
        QFETCH(QString, text);
        QCOMPARE(MpvEngine::composeOpenError(QStringLiteral("loading failed"), lines, timedOut), text);
    }

    // The prefix alone does not decide: "ffmpeg" and "cplayer" each appear with a line that is
    // kept and one that is dropped. Lines about opening or reading the stream are kept; hardware
    // decoding and audio output are dropped, since they would put a false cause into the error
    // text.
    void relevantLogLines_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("relevant");
        QTest::newRow("stream") << "stream"
                                << "Failed to open x." << true;
        QTest::newRow("ffmpeg http") << "ffmpeg"
                                     << "http: HTTP error 404 Not Found" << true;
        QTest::newRow("hwdec probing") << "ffmpeg"
                                       << "AVHWDeviceContext: Cannot load libcuda.so.1" << false;
        QTest::newRow("vaapi") << "vaapi"
                               << "libva: error" << false;
        QTest::newRow("audio output") << "ao"
                                      << "Could not open/initialize audio device -> no sound." << false;
        QTest::newRow("cplayer audio") << "cplayer"
                                       << "Could not open/initialize audio device -> no sound." << false;
        QTest::newRow("cplayer format") << "cplayer"
                                        << "Failed to recognize file format." << true;
    }
    void relevantLogLines()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(bool, relevant);
        QCOMPARE(MpvEngine::isRelevantLogLine(prefix, text), relevant);
    }
};

// Runs with a plain QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(PlayerHelpersTest)
#include "tst_player_helpers.moc"
