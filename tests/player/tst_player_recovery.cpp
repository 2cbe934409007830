// The pure rules of opening and recovery and of the screen's layers: failure
// classification, retry delays, link rebuilding, the message choice, the
// digest, the resolution label, the picture modes and the back chain.

#include "core/base/redact.h"
#include "player/player_channel_panel.h"
#include "player/player_layers.h"
#include "player/player_recovery.h"

#include <QtTest>

using namespace vexo;
using namespace std::chrono_literals;

// Makes the type known to QMetaType so that it can be a test column. The macro has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<int>)

class PlayerRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    // The three classes are judged separately and may overlap: the "http 404" row is both an IO
    // error and a not-found error.
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("io");
        QTest::addColumn<bool>("format");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("io code") << "ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | loading failed" << true
                                 << false << false;
        // The extra X makes it a different word, so the code has to match up to a word boundary.
        QTest::newRow("io code needs its word end")
            << "ERROR_CODE_IO_BAD_HTTP_STATUSX" << false << false << false;
        // Engine codes match by exact case, while the plain words of the other classes do not, as
        // "NOT FOUND" shows.
        QTest::newRow("io code is case-sensitive")
            << "error_code_io_bad_http_status" << false << false << false;
        QTest::newRow("http 404") << "ERROR_CODE_IO_BAD_HTTP_STATUS | http: HTTP error 404 Not Found" << true
                                  << false << true;
        QTest::newRow("NOT FOUND") << "stream NOT FOUND" << false << false << true;
        QTest::newRow("status code 404") << "Status code: 404" << false << false << true;
        // The digits 404 inside 1404 must not count. The number needs words such as "HTTP error"
        // or "Status code" in front of it.
        QTest::newRow("404 alone is a number") << "got 1404 bytes" << false << false << false;
        QTest::newRow("unsupported codec") << "Unsupported codec" << false << true << false;
        QTest::newRow("unrecognized")
            << "unrecognized file format | Failed to recognize file format." << false << true << false;
        QTest::newRow("no video or audio") << "No video or audio streams" << false << true << false;
        // The watchdog's own text belongs to none of the classes.
        QTest::newRow("watchdog") << kWatchdogFailureText << false << false << false;
    }
    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(bool, io);
        QFETCH(bool, format);
        QFETCH(bool, notFound);
        QCOMPARE(isIoError(text), io);
        QCOMPARE(isFormatError(text), format);
        QCOMPARE(isNotFoundError(text), notFound);
    }

    // The delay is a base time multiplied by the attempt number, which starts at 1. An IO error
    // uses the first base, so attempt 2 gives 2 x 3000 = 6000 ms; other failures use the second,
    // so attempt 3 gives 3 x 350 = 1050 ms.
    void retryDelays()
    {
        const QString io = QStringLiteral("ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | loading failed");
        QCOMPARE(retryDelay(io, 1, 3000ms, 350ms), 3000ms);
        QCOMPARE(retryDelay(io, 2, 3000ms, 350ms), 6000ms);
        QCOMPARE(retryDelay(io, 3, 3000ms, 350ms), 9000ms);
        QCOMPARE(retryDelay(QStringLiteral("loading failed"), 1, 3000ms, 350ms), 350ms);
        QCOMPARE(retryDelay(QStringLiteral("loading failed"), 3, 3000ms, 350ms), 1050ms);
    }

    // A link is read from its end: the last segment is the file name and the two before it are
    // user and password. The server and those two are replaced by the current ones, and a link
    // that can't be rebuilt gives none.
    void xtreamLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("credentials"); // server, user, password; empty: none
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // empty: none
        // The server ends in a slash, yet the expected links have no double slash, so it has to be
        // dropped when joining. Its port 80 stays as written.
        const QStringList fresh = { "http://new:80/", "u", "p" };
        QTest::newRow("moved to the current server") << "http://old:8080/live/u/p/123.ts"
                                                     << "123" << fresh << "live"
                                                     << "http://new:80/live/u/p/123.ts";
        // "abc" is not a number, so the item id takes its place. In the next row the id is not a
        // number either, and nothing is left to build from.
        QTest::newRow("name from the item id") << "http://old:8080/live/u/p/abc.ts"
                                               << "123" << fresh << "live"
                                               << "http://new:80/live/u/p/123.ts";
        QTest::newRow("name not digits, id not digits") << "http://old/live/u/p/abc.ts"
                                                        << "x1" << fresh << "live"
                                                        << "";
        // Only live has a default extension. The film in the next row gives none, since its
        // container can't be known from the link.
        QTest::newRow("live gets ts") << "http://old:8080/live/u/p/123"
                                      << "123" << fresh << "live"
                                      << "http://new:80/live/u/p/123.ts";
        QTest::newRow("film without extension") << "http://old:8080/movie/u/p/123"
                                                << "123" << fresh << "movie"
                                                << "";
        // With further segments in front, x/y stand where u/p would be and the link is given up.
        // The next row has u/p in place and keeps a/live in front of them.
        QTest::newRow("five segments, credentials elsewhere") << "http://old/a/b/live/x/y/1.ts"
                                                              << "1" << fresh << "live"
                                                              << "";
        QTest::newRow("five segments, credentials in place") << "http://old/a/live/u/p/1.ts"
                                                             << "1" << fresh << "live"
                                                             << "http://new:80/a/live/u/p/1.ts";
        // Here x/y are replaced without having to match. The path keeps its own "live" although
        // the kind passed in is "series", and the .mkv extension stays.
        QTest::newRow("four segments, other credentials") << "http://old/live/x/y/7.mkv"
                                                          << "7" << fresh << "series"
                                                          << "http://new:80/live/u/p/7.mkv";
        // A path without a kind segment stays that way: "live" is passed in but not inserted.
        QTest::newRow("three segments") << "http://old/x/y/7.ts"
                                        << "7" << fresh << "live"
                                        << "http://new:80/u/p/7.ts";
        // Without credentials the link supplies its own server, user and password. Port 443 is the
        // https default and is dropped, while 8080 in the next row has to stay.
        QTest::newRow("from the link itself") << "https://old:443/movie/u/p/5.mp4"
                                              << "5" << QStringList() << "movie"
                                              << "https://old/movie/u/p/5.mp4";
        QTest::newRow("own port kept") << "http://old:8080/movie/u/p/5.mp4"
                                       << "5" << QStringList() << "movie"
                                       << "http://old:8080/movie/u/p/5.mp4";
        QTest::newRow("not http") << "rtsp://old/live/u/p/1.ts"
                                  << "1" << fresh << "live"
                                  << "";
        // Two segments can't hold a user, a password and a name.
        QTest::newRow("two segments") << "http://old/p/1.ts"
                                      << "1" << fresh << "live"
                                      << "";
        // A six-letter ending is not taken as an extension, so the live default .ts is used
        // instead.
        QTest::newRow("long extension") << "http://old/live/u/p/1.abcdef"
                                        << "1" << fresh << "live"
                                        << "http://new:80/live/u/p/1.ts";
    }
    void xtreamLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        QFETCH(QStringList, credentials);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        std::optional<XtreamCredentials> c;
        // An empty list leaves the optional unset, which is not the same as credentials made of
        // empty strings.
        if (!credentials.isEmpty())
            c = XtreamCredentials { credentials[0], credentials[1], credentials[2] };
        const std::optional<QString> rebuilt = buildXtreamLink(link, id, c, kind);
        // None is turned into an empty string, the mark the rows use for it.
        QCOMPARE(rebuilt.value_or(QString()), expected);
    }

    // The id may be a number or a text with spaces around it. A value that is not a number, such
    // as "x", is passed over for the one inside "info", and an "info" that is not an object or a
    // null pointer gives none.
    void seriesIds()
    {
        auto extra
            = [](const char* json) { return std::make_shared<const OrderedJson>(OrderedJson::parse(json)); };
        QCOMPARE(seriesIdFromInfo(extra(R"({"series_id":12})")), std::optional<QString>("12"));
        QCOMPARE(seriesIdFromInfo(extra(R"({"series_id":" 12 "})")), std::optional<QString>("12"));
        QCOMPARE(seriesIdFromInfo(extra(R"({"series_id":"x","info":{"series_id":"9"}})")),
            std::optional<QString>("9"));
        QCOMPARE(seriesIdFromInfo(extra(R"({"info":"12"})")), std::nullopt);
        QCOMPARE(seriesIdFromInfo(nullptr), std::nullopt);
    }

    // The rows fix the order of precedence: a web page comes first, then the notServed and gone
    // flags and the status, and the error text decides when these settle nothing.
    void messages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notServed");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("html");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QString>("key");
        // A row must stream exactly the column's type. A bare std::nullopt has a type of its own
        // and would not match, so the empty value is a typed constant.
        const std::optional<int> none;
        // Everything is set at once here, and the web page still decides the message.
        QTest::newRow("web page wins")
            << "HTTP error 404" << true << true << true << std::optional(404) << "player.failedBlocked";
        QTest::newRow("not served 404")
            << "" << true << false << false << std::optional(404) << "player.failedNotServed";
        // Without a status, the 404 is taken from the error text.
        QTest::newRow("not served by text")
            << "HTTP error 404" << true << false << false << none << "player.failedNotServed";
        // The notServed flag counts only together with a 404. A 403 is a refusal whatever the flag
        // says.
        QTest::newRow("not served 403 is refused")
            << "" << true << false << false << std::optional(403) << "player.failedRefused";
        QTest::newRow("gone") << "" << false << true << false << none << "player.failedGone";
        QTest::newRow("401") << "" << false << false << false << std::optional(401) << "player.failedRefused";
        QTest::newRow("407") << "" << false << false << false << std::optional(407) << "player.failedRefused";
        QTest::newRow("410") << "" << false << false << false << std::optional(410) << "player.failedGone";
        // 511 has a message of its own, apart from the plain refusals 401, 403 and 407.
        QTest::newRow("511") << "" << false << false << false << std::optional(511)
                             << "player.failedStreamRefused";
        QTest::newRow("format") << "Unsupported codec" << false << false << false << std::optional(200)
                                << "player.failedFormat";
        // A status of 200 alone explains nothing, so without a format text the result is the
        // general offline message.
        QTest::newRow("200") << "loading failed" << false << false << false << std::optional(200)
                             << "player.failedOffline";
        QTest::newRow("no answer, not found text")
            << "not found" << false << false << false << none << "player.failedGone";
        QTest::newRow("no answer") << "loading failed" << false << false << false << none
                                   << "player.failedOffline";
        QTest::newRow("500") << "loading failed" << false << false << false << std::optional(500)
                             << "player.failedOffline";
    }
    void messages()
    {
        QFETCH(QString, text);
        QFETCH(bool, notServed);
        QFETCH(bool, gone);
        QFETCH(bool, html);
        QFETCH(std::optional<int>, status);
        QFETCH(QString, key);
        QCOMPARE(failureMessageKey(text, notServed, gone, html, status), key);
    }

    // A format text holds only when the link serves media bytes.
    void formatVerdicts_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QString>("key");
        QTest::newRow("media bytes") << 200 << false << true << "player.failedFormat";
        QTest::newRow("partial media bytes") << 206 << false << true << "player.failedFormat";
        // Bytes did arrive, but they belong to a web page, so the format text is not believed.
        QTest::newRow("web page") << 200 << true << true << "player.failedBlocked";
        // A 200 with no bytes after it does not prove a bad format, so the message falls back to
        // offline.
        QTest::newRow("headers then silence") << 200 << false << false << "player.failedOffline";
        // The status outranks the bytes: the body of a 403 is not media.
        QTest::newRow("refused") << 403 << false << true << "player.failedRefused";
        QTest::newRow("no answer") << -1 << false << false << "player.failedOffline";
    }
    void formatVerdicts()
    {
        QFETCH(int, status);
        QFETCH(bool, html);
        QFETCH(bool, bytes);
        QFETCH(QString, key);
        LinkProbeAnswer answer;
        // For -1 the status stays unset. That is a probe which got no answer, and it differs from
        // the std::nullopt below, which means no probe at all.
        if (status >= 0)
            answer.status = status;
        answer.html = html;
        answer.bytesReceived = bytes;
        const QString text = QStringLiteral("unrecognized file format | Failed to recognize file format.");
        QCOMPARE(finalFailureMessageKey(text, false, false, answer), key);
        // Without a probe the text is taken as it is.
        QCOMPARE(
            finalFailureMessageKey(text, false, false, std::nullopt), QStringLiteral("player.failedFormat"));
    }

    // The digest is the last part after a bar, trimmed, with the engine code in front when there
    // is one. The code loses its ERROR_CODE_ prefix, and the general "loading failed" is not worth
    // showing alone.
    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest"); // "<none>" for none
        const QString tail(100, QLatin1Char('x'));
        QTest::newRow("two parts") << "loading failed |  Failed to open  "
                                   << "Failed to open";
        // The 100 characters are cut to 87 plus three dots, 90 in all. The code in front does not
        // count towards that limit.
        QTest::newRow("code and long detail") << "ERROR_CODE_IO_BAD_HTTP_STATUS | "
                + tail << "IO_BAD_HTTP_STATUS · " + QString(87, QLatin1Char('x')) + "...";
        QTest::newRow("code alone") << "ERROR_CODE_IO_NETWORK_CONNECTION_TIMEOUT"
                                    << "IO_NETWORK_CONNECTION_TIMEOUT";
        QTest::newRow("nothing") << "loading failed"
                                 << "<none>";
        // Exactly 90 characters are still within the limit, so nothing is cut. The earlier part
        // "a" is dropped.
        QTest::newRow("ninety stays whole")
            << "a | " + QString(90, QLatin1Char('y')) << QString(90, QLatin1Char('y'));
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The marker keeps a missing digest apart from an empty one.
        QCOMPARE(errorDigest(text).value_or(QStringLiteral("<none>")), digest);
    }

    // The forms the screen's diagnostics and debug panel depend on.
    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        // The two segments after the kind are masked, while the host, port and file name stay
        // readable.
        QTest::newRow("live path") << "http://h:8080/live/u/p/1.ts"
                                   << "http://h:8080/live/***/***/1.ts";
        // The kind is matched in any case but written back as it was.
        QTest::newRow("upper-case movie") << "http://h/MOVIE/u/p/1.mp4"
                                          << "http://h/MOVIE/***/***/1.mp4";
        QTest::newRow("query") << "http://h/get.php?username=a&password=b&type=m3u"
                               << "http://h/get.php?username=***&password=***&type=m3u";
        // A parameter name that merely ends in "key" is left alone, so names have to match as a
        // whole.
        QTest::newRow("monkey") << "http://h/x?monkey=1"
                                << "http://h/x?monkey=1";
        QTest::newRow("empty") << ""
                               << "";
        // The link is found inside a longer text, and the words around it and the final dot are
        // kept.
        QTest::newRow("inside an engine text")
            << "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | Failed to open http://h/live/secret/pw/1.ts."
            << "ERROR_CODE_IO_BAD_HTTP_STATUS | loading failed | Failed to open http://h/live/***/***/1.ts.";
    }
    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(redactStreamUrl(text), redacted);
    }

    // Each label holds from its own height upwards, so 2159 already falls to the 1440p label.
    // Below 480 the height itself is shown, and 0, where no height is known, gives "Auto".
    void qualityLabels_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("label");
        QTest::newRow("2160") << 2160 << "4K / 2160p";
        QTest::newRow("2159") << 2159 << "QHD / 1440p";
        QTest::newRow("1080") << 1080 << "FHD / 1080p";
        QTest::newRow("720") << 720 << "HD / 720p";
        QTest::newRow("480") << 480 << "SD / 480p";
        QTest::newRow("479") << 479 << "479p";
        QTest::newRow("1") << 1 << "1p";
        QTest::newRow("0") << 0 << "Auto";
    }
    void qualityLabels()
    {
        QFETCH(int, height);
        QFETCH(QString, label);
        QCOMPARE(qualityLabel(height), label);
    }

    // A second tap on the same row within 600 ms is ignored, so a double tap can't select a row
    // and then close the drawer. The limit itself is outside: 599 ms is ignored and 600 ms closes.
    void rowTaps_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("last"); // -1: none
        QTest::addColumn<int>("tapped");
        QTest::addColumn<int>("sinceChangeMs"); // -1: none
        QTest::addColumn<int>("sinceLastMs"); // -1: none
        QTest::addColumn<int>("action");
        // The enum travels as int, so it needs no metatype of its own.
        const int select = int(DrawerRowAction::select), close = int(DrawerRowAction::close),
                  ignore = int(DrawerRowAction::ignore);
        QTest::newRow("another row") << 3 << -1 << 5 << -1 << -1 << select;
        QTest::newRow("same row again soon") << 5 << 5 << 5 << 100 << 599 << ignore;
        QTest::newRow("same row again later") << 5 << 5 << 5 << 700 << 600 << close;
        // The last tap was on another row long ago, but the channel changed 599 ms ago, and that
        // alone is enough to ignore the tap.
        QTest::newRow("current row right after a change") << 5 << 4 << 5 << 599 << 2000 << ignore;
        // With no earlier tap or change there is nothing to wait for, so the current row closes at
        // once.
        QTest::newRow("current row right after opening") << 5 << -1 << 5 << -1 << -1 << close;
        // The tapped row is not current yet, for instance while a change is under way. The repeat
        // within 10 ms is ignored instead of selecting it again.
        QTest::newRow("double tap on another row") << 3 << 5 << 5 << -1 << 10 << ignore;
    }
    void rowTaps()
    {
        QFETCH(int, current);
        QFETCH(int, last);
        QFETCH(int, tapped);
        QFETCH(int, sinceChangeMs);
        QFETCH(int, sinceLastMs);
        QFETCH(int, action);
        // Only a negative number means that there was no such event; 0 would be a real elapsed
        // time.
        auto ms = [](int v) -> std::optional<std::chrono::microseconds> {
            if (v < 0)
                return std::nullopt;
            return std::chrono::microseconds(std::chrono::milliseconds(v));
        };
        QCOMPARE(int(decideRowTap(current, last < 0 ? std::nullopt : std::optional<int>(last), tapped,
                     ms(sinceChangeMs), ms(sinceLastMs))),
            action);
    }

    // The offset is held between 0 and the largest scroll position given. Row 900 stops at 5000,
    // and a negative maximum such as -20 must still give 0, so the lower bound has to win over the
    // upper one.
    void openingOffsets()
    {
        QCOMPARE(channelPanelOpeningOffset(0, 5000), 0.0);
        QCOMPARE(channelPanelOpeningOffset(1, 5000), 0.0);
        QCOMPARE(channelPanelOpeningOffset(10, 5000), 660.0);
        QCOMPARE(channelPanelOpeningOffset(900, 5000), 5000.0);
        QCOMPARE(channelPanelOpeningOffset(10, -20), 0.0);
    }

    // Each of the first four rows also sets every flag that comes after the tested one, which
    // proves the order: a step wins even when all the later ones would apply.
    void backChain_data()
    {
        QTest::addColumn<bool>("adjust");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<int>("step");
        QTest::newRow("adjust first")
            << true << true << true << true << true << int(BackStep::ClosePositionAdjust);
        QTest::newRow("prompt") << false << true << true << true << true
                                << int(BackStep::AnswerSyncPromptLater);
        QTest::newRow("panel") << false << false << true << true << true << int(BackStep::CloseChannelPanel);
        // An error leaves the player even with the focus in the controls, where back would
        // otherwise only hide them.
        QTest::newRow("error leaves") << false << false << false << true << true << int(BackStep::Leave);
        // With nothing open and no error, the focus alone decides between leaving and hiding the
        // controls.
        QTest::newRow("focus on the video leaves")
            << false << false << false << false << false << int(BackStep::Leave);
        QTest::newRow("focus in the controls hides")
            << false << false << false << false << true << int(BackStep::HideControls);
    }
    void backChain()
    {
        QFETCH(bool, adjust);
        QFETCH(bool, prompt);
        QFETCH(bool, panel);
        QFETCH(bool, error);
        QFETCH(bool, inside);
        QFETCH(int, step);
        QCOMPARE(int(decideBackStep(adjust, prompt, panel, error, inside)), step);
    }
};

// The rules take plain values and return plain results, so the tests need no window.
QTEST_GUILESS_MAIN(PlayerRecoveryTest)
#include "tst_player_recovery.moc"
