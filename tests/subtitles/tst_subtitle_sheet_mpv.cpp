// The audio sheet and the on-video subtitles with the real libmpv: a film
// made by ffmpeg at test time with two audio languages and a subtitle track,
// served over loopback HTTP and played into the page's video item.
#include "core/focus/remote_navigation.h"
#include "player/mpv_engine.h"
#include "player/mpv_test_support.h"
#include "player/mpv_video_item.h"
#include "sheet_fixture.h"
#include "storage/storage_fixture.h"
#include "subtitles/audio_sheet_state.h"
#include "subtitles/subtitle_sheet_state.h"
#include "support/drain_events.h"
#include "support/fake_http_server.h"
#include "support/find_item.h"
#include "support/memory_language.h"

#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;

// Runs one film through the whole path from HTTP server to mpv to the page. initTestCase encodes
// the film and starts the server, window, QML engine and store once. The test slot then builds a
// page on them, picks tracks through the two sheets and waits for the engine's answer to show in
// the rows and in the drawn line. mpv works on its own threads, so results that depend on it are
// polled with a timeout.
class SubtitleSheetMpvTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeHttpServer m_server;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_qml;
    StorageFixture m_files;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SubtitleStore> m_store;

private slots:
    void initTestCase()
    {
        // The graphics API has to be settled before the first QQuickWindow is created further
        // down.
        usePlayerGraphicsApi();
        // libmpv refuses to create a player unless LC_NUMERIC is "C", and the Qt application
        // object may have taken the locale from the environment.
        std::setlocale(LC_NUMERIC, "C");
        installMemoryLanguage(this);
        // A skip raised here skips every test of the class, before any time goes into encoding.
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY(m_dir.isValid());
        QFile srt(m_dir.filePath("cue.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        // The single cue lasts 40 s and the film is cut at 30 s, so the cue is due at whatever
        // position playback has reached when the track is chosen.
        srt.write("1\n00:00:00,000 --> 00:00:40,000\nWhere were you\nlast night?\n\n");
        srt.close();
        const QString film = m_dir.filePath("film.mkv");
        QProcess p;
        // Inputs 0 to 3 are the picture, two tones and the cue file, mapped in that order. Only
        // the second audio stream gets a title, so the sheet has one label with a title and one
        // without.
        p.start(ffmpeg,
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000", "-f", "lavfi", "-i",
                "sine=frequency=880:sample_rate=48000", "-i", srt.fileName(), "-t", "30", "-map", "0:v",
                "-map", "1:a", "-map", "2:a", "-map", "3:s", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=eng",
                "-metadata:s:a:1", "language=fre", "-metadata:s:a:1", "title=Commentary", "-metadata:s:s:0",
                "language=eng", film });
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(m_server.listen());
        FakeResponse response = FakeResponse::file(film, "video/x-matroska");
        // A player reading Matroska over HTTP jumps about in the file, for instance to an index at
        // its end, and does so with range requests.
        response.honourRange = true;
        m_server.route("/movie/u/p/7.mkv", response);

        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_qml = std::make_unique<QQmlEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_storage = m_files.make();
        SubtitleStoreOptions o;
        o.storage = m_storage.get();
        m_store = std::make_unique<SubtitleStore>(o);
    }
    void cleanupTestCase()
    {
        // Released here and not in the destructor, so that drainEvents can still run what their
        // teardown has posted.
        m_qml.reset();
        m_window.reset();
        drainEvents();
    }

    // The sheet lists the stream's two audio languages; choosing French
    // switches the engine, and the mark follows once the engine reports it.
    // The stream's subtitle track, chosen in the subtitle sheet, is drawn
    // by the on-video layer.
    void audioAndSubtitleOnRealStream()
    {
        // flow, subs and host are handed on as raw pointers and so are declared before the view. A
        // failed check returns early, and locals die in reverse order, the view before them.
        ScriptedFlow flow;
        RecordingPlayerSubtitles subs(*m_store, m_storage.get());
        subs.flow = &flow;
        subs.setSheetFlow(&flow);
        StyleHost host;
        PlayerScreenDeps deps;
        deps.timings = fastPlayerTimings();
        // Longer than the 20 s wait for the tracks below, so the watchdog does not run out during
        // that wait.
        deps.timings.watchdog = std::chrono::seconds(30);
        deps.host = &host;
        deps.subtitles = &subs;
        deps.createEngine = &makeSilentEngine;
        ContentItem item = sheetFilm();
        item.streamUrl = m_server.url("/movie/u/p/7.mkv").toString();
        QString error;
        std::unique_ptr<QQuickItem> view(
            PlayerScreen(std::make_shared<const ItemVector>(ItemVector { item }), 0)
                .build(*m_qml, m_window->contentItem(), deps, &error));
        QVERIFY2(view, qPrintable(error));
        PlayerScreenState* state = PlayerScreen::stateOf(view.get());
        QVERIFY(state->engine());
        flow.page = state;
        PlayerStateTarget target(state);
        subs.attach(&target);
        // The film has two audio streams but the engine lists four entries, so two of them are not
        // streams of the file. The sheet shows three rows.
        QTRY_VERIFY_WITH_TIMEOUT(state->engineTracks().audio.size() == 4, 20000);

        state->openAudioSheet();
        auto* audio = qobject_cast<AudioSheetState*>(state->sheet());
        QVERIFY(audio);
        // Flattens the rows to their labels, with "*" on a selected one, so that one comparison
        // covers order, text and mark.
        auto labels = [](const QVariantList& rows) {
            QStringList out;
            for (const QVariant& r : rows)
                out.append(
                    r.toMap().value("label").toString() + (r.toMap().value("selected").toBool() ? "*" : ""));
            return out;
        };
        QCOMPARE(labels(audio->rows()), QStringList({ "Automatic*", "ENG", "FRE \u2014 Commentary" }));
        // Row 2 is the French one, as row 0 is "Automatic". The id is "2" as well because mpv
        // numbers the tracks of each kind from 1.
        audio->choose(2);
        QTRY_COMPARE_WITH_TIMEOUT(state->engine()->currentAudioTrackId(), QStringLiteral("2"), 10000);
        QCOMPARE(labels(audio->rows()), QStringList({ "Automatic", "ENG", "FRE \u2014 Commentary*" }));
        audio->choose(0);
        QCOMPARE(labels(audio->rows()).value(0), QStringLiteral("Automatic*"));
        audio->dismiss();

        state->openSubtitleSheet();
        auto* sheet = qobject_cast<SubtitleSheetState*>(state->sheet());
        QVERIFY(sheet);
        // The two leading rows are not tracks of the stream; row 1 is "Off", used further down.
        // The film's own track is therefore row 2.
        QCOMPARE(labels(sheet->trackRows()).mid(2), QStringList({ "ENG" }));
        sheet->chooseTrack(2);
        // The text arrives only once mpv has reached the cue. Until then value(0) gives an empty
        // string for an empty list, so polling is harmless.
        QTRY_COMPARE_WITH_TIMEOUT(
            state->subtitleTexts().value(0), QStringLiteral("Where were you\nlast night?"), 15000);
        QTRY_VERIFY(labels(sheet->trackRows()).contains("ENG*"));
        sheet->dismiss();
        QQuickItem* line = findItem(view.get(), QStringLiteral("subtitleLine"));
        QVERIFY(line);
        QTRY_COMPARE(line->property("text").toString(), QStringLiteral("Where were you\nlast night?"));
        QVERIFY(findItem(view.get(), QStringLiteral("subtitleBox"))->isVisible());
        // "Off" clears the line.
        state->openSubtitleSheet();
        // The cue outlasts the film, so the box disappears because of this choice and not because
        // the cue's time has run out.
        qobject_cast<SubtitleSheetState*>(state->sheet())->chooseTrack(1);
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(view.get(), QStringLiteral("subtitleBox"))->isVisible(), 10000);
        // The page goes first, while the target, flow and hooks it works with still exist for the
        // events drained next.
        view.reset();
        drainEvents();
    }
};

QTEST_MAIN(SubtitleSheetMpvTest)
#include "tst_subtitle_sheet_mpv.moc"
