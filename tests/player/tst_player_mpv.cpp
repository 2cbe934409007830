// The player with the real libmpv: a stream made by ffmpeg at test time,
// served over loopback HTTP, played into the video item of a window.

#include "mpv_test_support.h"
#include "platform/window_manager.h"
#include "player/desktop_player_host.h"
#include "player/mpv_video_item.h"
#include "player/player_profile.h"
#include "player/player_screen.h"
#include "stdout_capture.h"
#include "support/fake_http_server.h"

#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace vexo;
using namespace vexo::test;

namespace {

// Share of pixels in the rectangle that are clearly not black.
double litShare(const QImage& image, const QRect& rect)
{
    // Samples every fourth pixel both ways, which is enough for a share and much cheaper than
    // reading each one. The middle half of a 640 by 360 image gives 80 columns by 45 rows, 3600
    // samples. QRect's right() and bottom() lie inside the rectangle, hence the <= in both loops.
    int lit = 0;
    int total = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 4) {
        for (int x = rect.left(); x <= rect.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 or 0. The limit is on the sum of the channels: a dark grey of
            // 16, 16, 16 adds up to 48 and counts as black, while 40, 30, 30 adds up to 100 and
            // counts as lit.
            lit += (c.red() + c.green() + c.blue()) > 90;
            ++total;
        }
    }
    // An empty rectangle has no samples and yields 0, so a "more than this share" check fails
    // instead of dividing by zero.
    return total ? double(lit) / total : 0;
}

// The colour family of a pixel of the corner picture: one of its four corner
// colours, else "other" with the values.
QString colourName(const QColor& c)
{
    // The corner boxes pass through lossy H.264 in yuv420p and back to RGB, so exact values can't
    // be expected. A channel counts as on above 160 and off below 90; anything between matches no
    // colour. The grey background, about 128 in all three channels, therefore comes out as
    // "other".
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r > 160 && g < 90 && b < 90)
        return QStringLiteral("red");
    if (g > 160 && r < 90 && b < 90)
        return QStringLiteral("green");
    if (b > 160 && r < 90 && g < 90)
        return QStringLiteral("blue");
    // The four tests exclude one another, so their order is free: red asks for green below 90,
    // yellow for green above 160.
    if (r > 160 && g > 160 && b < 90)
        return QStringLiteral("yellow");
    // The values go into the name so that a failed comparison of names prints the pixel that was
    // found.
    return QStringLiteral("other(%1,%2,%3)").arg(r).arg(g).arg(b);
}

// A grey picture with a box of its own colour in each corner, a quarter of
// the width and of the height each: red top left, green top right, blue
// bottom left, yellow bottom right. A flipped or mirrored output swaps them.
QString cornerPictureFilter(int width, int height)
{
    // For 640 by 360 the boxes are 160 by 90, and the right and bottom ones start at x = 480 and y
    // = 270. The filter text uses %3 to %6 several times; each arg() call replaces every place of
    // the lowest number left, so the calls must stay in this order. The green box is "lime"
    // because ffmpeg's "green" is half as bright and would miss colourName's limit of 160.
    const int w = width / 4, h = height / 4;
    return QStringLiteral("color=c=gray:size=%1x%2:rate=25,"
                          "drawbox=x=0:y=0:w=%3:h=%4:color=red:t=fill,"
                          "drawbox=x=%5:y=0:w=%3:h=%4:color=lime:t=fill,"
                          "drawbox=x=0:y=%6:w=%3:h=%4:color=blue:t=fill,"
                          "drawbox=x=%5:y=%6:w=%3:h=%4:color=yellow:t=fill")
        .arg(width)
        .arg(height)
        .arg(w)
        .arg(h)
        .arg(width - w)
        .arg(height - h);
}

} // namespace

// Plays generated streams through real libmpv instances, some in a window's video item and some
// with the engine or the screen state alone. initTestCase encodes the streams with ffmpeg and sets
// up the routes that the later tests share, so nothing here works without it. Each test makes its
// own engine and ends it, and several finish by checking that no native instance is left; one that
// outlives its test therefore shows up as a failure in a later one.
class PlayerMpvTest : public QObject {
    Q_OBJECT
private:
    // Holds the generated files, and the "/hls/" route reads them from disk at each request. It is
    // declared before the server and so destroyed after it, which keeps the files in place as long
    // as the server exists.
    QTemporaryDir m_dir;
    // Shared by all tests: routes added in one stay for the next, and so do the recorded requests
    // until they are cleared.
    FakeHttpServer m_server;
    // The eight-second test pattern with sound. It is kept in memory because both the live route
    // and the delayed route of the text track test send it.
    QByteArray m_ts;

private slots:
    void initTestCase()
    {
        // Must come before the first QQuickWindow, since Qt Quick accepts a choice of graphics API
        // only until then.
        usePlayerGraphicsApi();
        // libmpv refuses to create an instance unless LC_NUMERIC is "C", and on Unix the Qt
        // application object has already taken the locale from the environment. The call has to
        // come after that and before the first engine.
        std::setlocale(LC_NUMERIC, "C");
        // A skip in initTestCase skips all the tests of the class.
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY(m_dir.isValid());
        const QString ts = m_dir.filePath(QStringLiteral("live.ts"));
        QProcess p;
        // The 640 by 360 size is what the live test later expects as the video's width and height.
        // At 25 pictures a second, "-g 25" puts a key frame at least every second, so decoding can
        // begin soon after any point of the stream.
        p.start(ffmpeg,
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000", "-t", "8", "-c:v", "libx264", "-preset", "ultrafast",
                "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts", ts });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QFile f(ts);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_ts = f.readAll();
        // Catches an ffmpeg run that ends with code 0 but writes next to nothing; without this the
        // playing tests would fail much later with a less telling message.
        QVERIFY(m_ts.size() > 10000);

        // Two adaptive variants, 720p at 800k and 1080p at 2000k.
        QVERIFY(QDir(m_dir.path()).mkpath("hls/v720") && QDir(m_dir.path()).mkpath("hls/v1080"));
        // Sizes, rates and directories must agree with the master playlist written by hand further
        // down: the track test looks for heights 720 and 1080.
        const struct {
            const char* size;
            const char* rate;
            const char* dir;
        } variants[] = { { "1280x720", "800k", "v720" }, { "1920x1080", "2000k", "v1080" } };
        for (const auto& v : variants) {
            const QString dir = m_dir.filePath(QStringLiteral("hls/") + v.dir);
            QProcess e;
            // "-hls_list_size 0" keeps every segment in the playlist, where ffmpeg would otherwise
            // drop the oldest ones of a long stream. With a key frame each second, the cuts can
            // fall on the two seconds asked for, so four seconds make two segments.
            e.start(ffmpeg,
                { "-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc=size=%1:rate=25").arg(v.size), "-t", "4", "-c:v", "libx264",
                    "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-b:v", v.rate, "-f", "hls",
                    "-hls_time", "2", "-hls_list_size", "0", "-hls_segment_filename", dir + "/seg%03d.ts",
                    dir + "/index.m3u8" });
            QVERIFY(e.waitForFinished(60000));
            QCOMPARE(e.exitCode(), 0);
        }
        QFile master(m_dir.filePath("hls/master.m3u8"));
        QVERIFY(master.open(QIODevice::WriteOnly));
        // The variant addresses are relative, so a player resolves them against /hls/master.m3u8
        // and asks for /hls/v720/index.m3u8, which the prefix route maps to the file under
        // hls/v720.
        master.write("#EXTM3U\n"
                     "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=1280x720\nv720/index.m3u8\n"
                     "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1920x1080\nv1080/index.m3u8\n");
        master.close();

        // The corner picture as one MPEG-TS file and as an HLS stream.
        const QString corners = cornerPictureFilter(640, 360);
        const QString cornersTs = m_dir.filePath(QStringLiteral("corners.ts"));
        QVERIFY(QDir(m_dir.path()).mkpath("hls/corners"));
        const QList<QStringList> cornerJobs = {
            { "-v", "error", "-y", "-f", "lavfi", "-i", corners, "-t", "4", "-c:v", "libx264", "-preset",
                "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "mpegts", cornersTs },
            { "-v", "error", "-y", "-f", "lavfi", "-i", corners, "-t", "4", "-c:v", "libx264", "-preset",
                "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "hls", "-hls_time", "2",
                "-hls_list_size", "0", "-hls_segment_filename", m_dir.filePath("hls/corners/seg%03d.ts"),
                m_dir.filePath("hls/corners/index.m3u8") },
        };
        for (const QStringList& job : cornerJobs) {
            QProcess e;
            e.start(ffmpeg, job);
            QVERIFY(e.waitForFinished(60000));
            QCOMPARE(e.exitCode(), 0);
        }
        QFile cornersFile(cornersTs);
        QVERIFY(cornersFile.open(QIODevice::ReadOnly));

        QVERIFY(m_server.listen());
        const QString root = m_dir.filePath("hls");
        m_server.route(
            "/hls/",
            [root](const RecordedRequest& r) {
                // Drops the five characters of "/hls/": a request for /hls/v720/index.m3u8 becomes
                // v720/index.m3u8 below the root directory.
                const QString rel = QString::fromUtf8(r.path().mid(5));
                QFile file(root + QLatin1Char('/') + rel);
                // A path with ".." in it could lead out of the directory, so it gets the same 404
                // as a file that can't be opened.
                if (rel.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly))
                    return FakeResponse::withStatus(404);
                FakeResponse ok;
                ok.headers = { { "Content-Type",
                    rel.endsWith(".ts") ? "video/mp2t" : "application/vnd.apple.mpegurl" } };
                ok.body = file.readAll();
                return ok;
            },
            FakeHttpServer::Match::Prefix);
        // The type and the range setting are filled in once and serve both routes; just the body
        // is exchanged before the second one is registered.
        FakeResponse stream;
        stream.headers = { { "Content-Type", "video/mp2t" } };
        stream.body = m_ts;
        stream.honourRange = true;
        m_server.route("/live/u/p/1.ts", stream);
        stream.body = cornersFile.readAll();
        m_server.route("/live/u/p/corners.ts", stream);
    }

    void everyProfileWriteIsAccepted_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live") << true;
        QTest::newRow("on demand") << false;
    }
    // Applies the whole profile to an engine without a screen and judges it twice: by the log,
    // where a refused write would show as a "Skipped" line, and by reading properties back from
    // mpv.
    void everyProfileWriteIsAccepted()
    {
        QFETCH(bool, live);
        auto engine = makeSilentEngine();
        QVERIFY(engine);
        QPointer<PlayerEngine> p(engine.get());
        // The capture has to start before the profile runs, because its lines are the evidence.
        StdoutCapture capture;
        runTask(applyPlayerProfile(p, live));
        const QStringList out = capture.lines();
        // Comparing the filtered lines with an empty list, rather than their number with 0, makes
        // a failure print which writes were skipped. The total of three then shows that nothing
        // else was logged either.
        QCOMPARE(out.filter(QStringLiteral("Skipped")), QStringList());
        QCOMPARE(out.size(), 3);
        // Readable values read back as written.
        auto read
            = [&](const char* name) { return runTask(engine->readProperty(QString::fromUtf8(name))).value; };
        // Compared as numbers, so the way mpv writes a value, such as "3.000000" for 3, doesn't
        // matter. Flags come back as the words yes and no and are compared as text.
        QCOMPARE(read("cache-secs").toDouble(), live ? 3.0 : 30.0);
        QCOMPARE(read("network-timeout").toDouble(), live ? 5.0 : 10.0);
        QCOMPARE(read("force-seekable"), live ? QStringLiteral("no") : QStringLiteral("yes"));
        QCOMPARE(read("video-latency-hacks"), live ? QStringLiteral("yes") : QStringLiteral("no"));
        engine->dispose();
    }

    // One scenario on a single screen, because each part builds on the state the last one left:
    // play, check the picture and the request, pause and reopen, go full screen, then delete the
    // view and watch everything end.
    void liveStreamPlaysInTheItemWithTheFixedHeaders()
    {
        // The header checks look at the first request for the stream, which must be one made by
        // this test.
        m_server.clearRequests();
        QQuickWindow window;
        window.resize(640, 360);
        WindowManager::instance().attach(&window);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));

        // Declared before the host because the sink writes to it by reference; it must still exist
        // when the view is deleted and the mode is switched off.
        bool videoMode = false;
        DesktopPlayerHost host;
        host.videoModeSink = [&](bool on) { videoMode = on; };

        ContentItem item;
        item.id = "1";
        item.name = "Test channel";
        item.type = "live";
        item.streamUrl = m_server.urlString("/live/u/p/1.ts");
        auto items = std::make_shared<const ItemVector>(ItemVector { item });

        PlayerScreenDeps deps;
        deps.host = &host;
        deps.createEngine = &makeSilentEngine;
        deps.timings.diagnosticsInterval = std::chrono::milliseconds(50);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts before the screen is built so that the profile lines of the first open fall
        // inside the capture.
        StdoutCapture capture;
        QString error;
        QQuickItem* view = PlayerScreen(items, 0).build(qml, window.contentItem(), deps, &error);
        QVERIFY2(view, qPrintable(error));
        PlayerScreenState* state = PlayerScreen::stateOf(view);
        QVERIFY(state);
        QVERIFY(videoMode);
        auto* video = view->findChild<MpvVideoItem*>(QStringLiteral("playerVideo"));
        QVERIFY(video);
        QSignalSpy positions(state->engine(), &PlayerEngine::positionChanged);
        QElapsedTimer playClock;
        playClock.start();

        // Playing alone would not prove any output, so five drawn frames are asked for as well.
        // The message gives the state at the time of failure.
        QVERIFY2(waitUntil([&] { return state->playing() && video->framesRendered() >= 5; }, 15000),
            qPrintable(QStringLiteral("playing=%1 frames=%2 error=%3")
                           .arg(state->playing())
                           .arg(video->framesRendered())
                           .arg(state->errorMessage())));
        // Let it play a moment: position changes arrive at most every 100 ms
        // although the picture changes every 40 ms.
        QVERIFY(waitUntil([&] { return state->position() > 1'500'000; }, 10000));
        // One event per 100 ms, plus two for the edges: after 2000 ms at most 22 are allowed,
        // while one per picture at 25 a second would give about 50.
        QVERIFY2(positions.count() <= playClock.elapsed() / 100 + 2,
            qPrintable(QStringLiteral("%1 position events in %2 ms")
                           .arg(positions.count())
                           .arg(playClock.elapsed())));
        const QStringList out = capture.lines();
        // The order of the three lines counts too, as the lists are compared item by item. The
        // extra brackets keep the preprocessor from splitting the list at its commas.
        QCOMPARE(out.filter(QStringLiteral("[PLAYER_CONFIG] ")),
            (QStringList { "[PLAYER_CONFIG] Applying fast-start (probe) settings",
                "[PLAYER_CONFIG] Applying LIVE low-latency settings",
                "[PLAYER_CONFIG] Applying desktop high-quality settings" }));
        QCOMPARE(state->videoWidth(), 640);
        QCOMPARE(state->videoHeight(), 360);
        QVERIFY(!state->pixelFormat().isEmpty());
        QVERIFY(state->started());
        QVERIFY(!state->loading());
        QVERIFY(!state->videoTrackChosen()); // one video track: nothing to choose

        // The picture reached the window.
        const QImage frame = window.grabWindow();
        // Cuts a quarter off each side, which leaves the middle half both ways: x 160 to 479 and y
        // 90 to 269 of a 640 by 360 frame. That stays away from the edges.
        const QRect middle = frame.rect().adjusted(
            frame.width() / 4, frame.height() / 4, -frame.width() / 4, -frame.height() / 4);
        QVERIFY2(litShare(frame, middle) > 0.5, "the video area stayed black");

        // The server saw the four fixed headers.
        const QList<RecordedRequest> requests = m_server.requestsTo("/live/u/p/1.ts");
        QVERIFY(!requests.isEmpty());
        const RecordedRequest& r = requests.first();
        QCOMPARE(r.header("User-Agent"), QByteArray("VLC/3.0.18 LibVLC/3.0.18"));
        QCOMPARE(r.header("Accept"), QByteArray("*/*"));
        QCOMPARE(r.header("Connection"), QByteArray("keep-alive"));
        QCOMPARE(r.header("Icy-MetaData"), QByteArray("1"));
        // Counts the header lines themselves, since a lookup by name can't tell one User-Agent
        // from two. The names are compared without regard to case, as HTTP header names are.
        int userAgents = 0;
        for (const auto& [name, value] : r.headers)
            userAgents += name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        QCOMPARE(userAgents, 1);

        // Paused, then opened again: the open plays.
        QVERIFY(runTask(state->engine()->writeProperty(QStringLiteral("pause"), QStringLiteral("yes"))).ok());
        QVERIFY(waitUntil([&] { return !state->playing(); }, 5000));
        // The frame count goes on over the second open, so the check asks for five frames more
        // than now instead of a fixed number.
        const int framesBefore = video->framesRendered();
        // mpv's pause property outlasts a change of file, so a new open would stay paused unless
        // the open itself clears it. The read after the wait confirms "no".
        state->openCurrent();
        QVERIFY(waitUntil(
            [&] { return state->playing() && video->framesRendered() >= framesBefore + 5; }, 15000));
        QCOMPARE(runTask(state->engine()->readProperty(QStringLiteral("pause"))).value, QStringLiteral("no"));

        // Full screen on, then leave: the window is restored, the engine and
        // its native instance end.
        state->toggleFullScreen();
        // The window system changes the window's state in its own time, so the visibility is
        // polled here and again after leaving.
        QVERIFY(waitUntil([&] { return window.visibility() == QWindow::FullScreen; }, 3000));
        // A QPointer turns null when its object is destroyed, which lets the test see the engine's
        // end without owning it.
        QPointer<QObject> engine = state->engineObject();
        QVERIFY(MpvHandle::liveCount() >= 1);
        // No events run between this and the next check, so the video mode must be switched off
        // during the deletion itself. The window's state, the engine and the native instance may
        // follow later and are waited for.
        delete view;
        QVERIFY(!videoMode);
        QVERIFY(waitUntil([&] { return window.visibility() != QWindow::FullScreen; }, 3000));
        QVERIFY(waitUntil([&] { return !engine && MpvHandle::liveCount() == 0; }, 5000));
        // The window lives on this function's stack, so the shared manager must let go of it
        // before the function returns.
        WindowManager::instance().attach(nullptr);
    }

    void pictureIsUprightInTheWindow_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QSize>("windowSize");
        // The same shape as the video, wider (bars left and right) and
        // taller (bars above and below), each larger or smaller than it.
        QTest::newRow("ts, video's own size") << "/live/u/p/corners.ts" << QSize(640, 360);
        // A 16:9 picture in 1200 by 400 is 400 high and about 711 wide; in 300 by 420 it is 300
        // wide and about 169 high. A wrong offset or scale in either direction moves a sampled
        // point off its box.
        QTest::newRow("ts, wide window") << "/live/u/p/corners.ts" << QSize(1200, 400);
        QTest::newRow("hls, tall window") << "/hls/corners/index.m3u8" << QSize(300, 420);
        QTest::newRow("hls, large window") << "/hls/corners/index.m3u8" << QSize(1280, 720);
    }
    // Plays the corner picture, grabs the window and reads one pixel in the middle of each box,
    // relative to the video item's place in the window. The colours then tell whether the output
    // is upright, flipped or mirrored.
    void pictureIsUprightInTheWindow()
    {
        QFETCH(QString, target);
        QFETCH(QSize, windowSize);
        QQuickWindow window;
        window.resize(windowSize);
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ContentItem item;
        item.id = "9";
        item.name = "Corners";
        item.type = "live";
        item.streamUrl = m_server.urlString(target.toUtf8());
        PlayerScreenDeps deps;
        deps.createEngine = &makeSilentEngine;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString error;
        // Owned here so that a failed check, which returns early, still deletes the view. As the
        // last declared it goes first, before the QML engine and the window it lives in.
        std::unique_ptr<QQuickItem> view(
            PlayerScreen(std::make_shared<const ItemVector>(ItemVector { item }), 0)
                .build(qml, window.contentItem(), deps, &error));
        QVERIFY2(view, qPrintable(error));
        PlayerScreenState* state = PlayerScreen::stateOf(view.get());
        auto* video = view->findChild<MpvVideoItem*>(QStringLiteral("playerVideo"));
        QVERIFY(state && video);
        // The size and the drawn frames arrive by separate ways, so both are awaited before the
        // picture is judged.
        QVERIFY2(waitUntil([&] { return state->videoWidth() > 0 && video->framesRendered() >= 3; }, 15000),
            qPrintable(QStringLiteral("frames=%1 error=%2")
                           .arg(video->framesRendered())
                           .arg(state->errorMessage())));
        QCOMPARE(state->videoSize(), QSize(640, 360));
        // The controls' shading would darken the picture's edges.
        state->hideControls();
        QVERIFY(waitUntil([&] { return !state->controls()->isVisible(); }, 2000));
        QTest::qWait(400); // the 300 ms fade

        // The middle of each corner box of the picture, inside the item's
        // area of the window.
        const QImage frame = window.grabWindow();
        const QRectF area = video->mapRectToScene(video->boundingRect());
        // The grabbed image is in device pixels, the item's area in logical ones. On a screen with
        // a ratio of 2, a 640 wide window gives a 1280 wide image and a scale of 2.
        const qreal scale = frame.width() / qreal(window.width());
        // With an empty area all four samples would fall on the same pixel and the colours would
        // say nothing about the cause.
        QVERIFY(area.width() > 10 && area.height() > 10);
        auto at = [&](qreal fx, qreal fy) {
            const QPointF p = area.topLeft() + QPointF(area.width() * fx, area.height() * fy);
            return colourName(frame.pixelColor((p * scale).toPoint()));
        };
        // Each box covers a quarter of the width and height, so its middle lies at an eighth from
        // the edge: for 640 by 360 that is 80, 45 at the top left and 560, 315 at the bottom
        // right.
        const QStringList corners { at(0.125, 0.125), at(0.875, 0.125), at(0.125, 0.875), at(0.875, 0.875) };
        // Read as top left, top right, bottom left, bottom right. A picture upside down would give
        // blue, yellow, red, green; a mirrored one green, red, yellow, blue.
        QCOMPARE(corners, (QStringList { "red", "green", "blue", "yellow" }));
        view.reset();
        QVERIFY(waitUntil([&] { return MpvHandle::liveCount() == 0; }, 5000));
    }

    // Runs the screen's state without a view: the tracks reported by the engine show which
    // variants exist, and mpv's "vid" property shows which one was taken.
    void adaptiveStreamSelectsTheLargestVariantOnce()
    {
        ContentItem item;
        item.id = "2";
        item.name = "Adaptive";
        item.type = "live";
        item.streamUrl = m_server.urlString("/hls/master.m3u8");
        PlayerScreenDeps deps;
        deps.createEngine = &makeSilentEngine;
        deps.timings.videoOutputWait = std::chrono::milliseconds(10); // no window here
        PlayerScreenState state(std::make_shared<const ItemVector>(ItemVector { item }), 0, deps);
        EngineTracks last;
        state.start();
        connect(state.engine(), &PlayerEngine::tracksChanged, this, [&](const EngineTracks& t) { last = t; });
        QVERIFY(waitUntil([&] { return state.videoTrackChosen(); }, 15000));
        QList<int> heights;
        QString id1080;
        for (const EngineTrack& t : last.video) {
            // These two ids stand for automatic choice and for no video; they are not variants and
            // have no height to compare.
            if (t.id == "auto" || t.id == "no")
                continue;
            heights.append(t.height);
            if (t.height == 1080)
                id1080 = t.id;
        }
        // The order in which the variants are reported is not part of the test.
        std::sort(heights.begin(), heights.end());
        QCOMPARE(heights, (QList<int> { 720, 1080 }));
        // The choice and mpv's switch to it need not fall together, so the property is polled
        // until it names the 1080 track found above.
        QVERIFY(waitUntil(
            [&] { return runTask(state.engine()->readProperty(QStringLiteral("vid"))).value == id1080; },
            5000));
        state.dispose();
    }

    // A caller waiting for an answer must get one even when the engine ends first. The read is
    // held back here, the engine disposed, and the answer taken afterwards; a request made after
    // the end must fail too, not hang.
    void disposeAnswersPendingRequests()
    {
        auto engine = makeSilentEngine();
        QVERIFY(engine);
        auto pendingRead = engine->readProperty(QStringLiteral("hwdec-current"));
        engine->dispose();
        const EngineReply reply = runTask(std::move(pendingRead));
        QVERIFY(!reply.ok());
        QCOMPARE(reply.errorText, QStringLiteral("engine disposed"));
        QVERIFY(!runTask(engine->writeProperty(QStringLiteral("pause"), QStringLiteral("no"))).ok());
        // Checked without waiting: by now the native instance must already be gone.
        QCOMPARE(MpvHandle::liveCount(), 0);
    }

    // A text track asked for while the media is still opening (a stored
    // subtitle restored right after the open was accepted, a stream slow to
    // answer) is added once the media is loaded; an open that ends first, a
    // stop or a new open answers it with an error instead of leaving it
    // waiting.
    void textTrackAddedWhileTheMediaOpens_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("then"); // "", "stop" or "reopen"
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("replacing"); // the open replaces a media that plays
        QTest::newRow("slow stream") << "/slow/1.ts"
                                     << "" << true << false;
        QTest::newRow("in place of one that plays") << "/live/u/p/corners.ts"
                                                    << "" << true << true;
        QTest::newRow("slow stream that fails") << "/slow/404.ts"
                                                << "" << false << false;
        QTest::newRow("stopped while opening") << "/slow/1.ts"
                                               << "stop" << false << false;
        QTest::newRow("another open") << "/slow/1.ts"
                                      << "reopen" << false << false;
    }
    // Asks for the track straight after the open is accepted, before the media is loaded, then
    // lets the open succeed, fail, stop or be replaced. In each case the held request must come
    // back with an answer.
    void textTrackAddedWhileTheMediaOpens()
    {
        QFETCH(QString, target);
        QFETCH(QString, then);
        QFETCH(bool, added);
        QFETCH(bool, replacing);
        FakeResponse slow;
        slow.headers = { { "Content-Type", "video/mp2t" } };
        slow.body = m_ts;
        // Keeps mpv in its opening phase for a second and a half, so the track request and a stop
        // or a new open fall inside it.
        slow.delayBeforeHeadersMs = 1500;
        m_server.route("/slow/1.ts", slow);
        FakeResponse missing = FakeResponse::withStatus(404);
        missing.delayBeforeHeadersMs = 1500;
        m_server.route("/slow/404.ts", missing);

        auto engine = makeSilentEngine();
        QVERIFY(engine);
        if (replacing) {
            // Created before the load so that no signal is missed. The last value is looked at
            // because the signal also reports the change to not playing.
            QSignalSpy playing(engine.get(), &PlayerEngine::playingChanged);
            QVERIFY(
                runTask(engine->loadFile(m_server.urlString("/live/u/p/1.ts"), streamHttpHeaders())).ok());
            QVERIFY(waitUntil([&] { return !playing.isEmpty() && playing.last().first().toBool(); }, 10000));
        }
        // Success here means that the open was accepted, not that the media is loaded; the test
        // relies on that gap.
        QVERIFY(runTask(engine->loadFile(m_server.urlString(target.toUtf8()), streamHttpHeaders())).ok());
        auto add = engine->runCommand({ QStringLiteral("sub-add"),
            QStringLiteral("memory://1\n00:00:00,000 --> 00:00:05,000\nFirst line\n"),
            QStringLiteral("select"), QStringLiteral("Restored"), QStringLiteral("en") });
        if (then == QLatin1String("stop"))
            runTask(engine->stop());
        else if (then == QLatin1String("reopen"))
            runTask(engine->loadFile(m_server.urlString("/live/u/p/1.ts"), streamHttpHeaders()));
        const EngineReply reply = runTask(std::move(add));
        QCOMPARE(reply.ok(), added);
        if (added) {
            // The track list is updated by its own event, possibly after the command's answer. The
            // title given above and the external flag tell this track from one inside the stream.
            QVERIFY(waitUntil(
                [&] {
                    for (const EngineTrack& t : engine->tracks().subtitle)
                        if (t.external && t.selected && t.title == QLatin1String("Restored"))
                            return true;
                    return false;
                },
                5000));
        } else {
            // Just the presence of a text is required, as the three ways of ending the open may
            // word it differently.
            QVERIFY(!reply.errorText.isEmpty());
        }
        engine->dispose();
        QCOMPARE(MpvHandle::liveCount(), 0);
    }

    void failedOpenRaisesOneError_data()
    {
        QTest::addColumn<QString>("target"); // "refused": a closed port
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("contains");
        QTest::newRow("404") << "/live/u/p/404.ts"
                             << "ERROR_CODE_IO_BAD_HTTP_STATUS | "
                             << "HTTP error 404";
        QTest::newRow("connection refused") << "refused"
                                            << "ERROR_CODE_IO_NETWORK_CONNECTION_FAILED | "
                                            << "Connection refused";
        QTest::newRow("html page") << "/html"
                                   << "unrecognized file format"
                                   << "Failed to recognize file format";
    }
    // Follows an open that is accepted and then fails, and checks that the failure is reported
    // once, without any sign of playing, and with a text that starts with the expected prefix and
    // holds the plain reason.
    void failedOpenRaisesOneError()
    {
        QFETCH(QString, target);
        QFETCH(QString, prefix);
        QFETCH(QString, contains);
        // Answered as an ordinary page, so the HTTP part succeeds and the failure comes from mpv
        // not finding a media format in the body.
        m_server.route(
            "/html", FakeResponse::text("<html><body>Welcome</body></html>", "text/html; charset=utf-8"));
        QString url;
        if (target == QLatin1String("refused")) {
            // The system picks a free port, and the listener closes at the end of this block. The
            // address then points to a port where nothing listens, so the connection is refused at
            // once instead of timing out.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1/live/u/p/1.ts").arg(closed.serverPort());
        } else {
            url = m_server.urlString(target.toUtf8());
        }
        auto engine = makeSilentEngine();
        QVERIFY(engine);
        QSignalSpy errors(engine.get(), &PlayerEngine::errorOccurred);
        QSignalSpy playing(engine.get(), &PlayerEngine::playingChanged);
        const EngineReply accepted = runTask(engine->loadFile(url, streamHttpHeaders()));
        QVERIFY(accepted.ok()); // the command is accepted; the failure follows
        QVERIFY(waitUntil([&] { return errors.count() > 0; }, 10000));
        // Leaves time for a second error to arrive; without the pause the count of one would be
        // read too early to mean anything.
        QTest::qWait(200);
        QCOMPARE(errors.count(), 1);
        // Not even a change to "not playing" may be signalled, since playing had not begun.
        QCOMPARE(playing.count(), 0);
        const QString text = errors.first().first().toString();
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        QVERIFY2(text.contains(contains), qPrintable(text));
        engine->dispose();
        QCOMPARE(MpvHandle::liveCount(), 0);
    }
};

QTEST_MAIN(PlayerMpvTest)
#include "tst_player_mpv.moc"
