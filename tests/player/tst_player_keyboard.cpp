// Keys alone, with the real libmpv: play a film, seek forward, leave, open it
// again, continue where it stopped.

#include "mpv_test_support.h"
#include "player/mpv_video_item.h"
#include "player/player_profile.h"
#include "player/player_screen.h"
#include "support/fake_http_server.h"
#include "support/temp_app_folder.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace vexo;
using namespace vexo::test;

// One film and one server are set up for the class. The single test opens the page twice on the
// same storage, which is the only link between the visits: what the first one saves is what the
// second one offers.
class PlayerKeyboardTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeHttpServer m_server;

private slots:
    void initTestCase()
    {
        usePlayerGraphicsApi();
        std::setlocale(LC_NUMERIC, "C");
        if (const QString why = mpvTestSkipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString mp4 = m_dir.filePath(QStringLiteral("film.mp4"));
        QString error;
        TestVideo video;
        // 90 seconds leave room for two jumps of 30 s and some playing after them, without
        // reaching the end. The low frame rate keeps so long a film cheap to make.
        video.rate = 10;
        video.seconds = 90;
        video.keyFrameEvery = 10;
        // Puts the index in front of the media data, so that a player reading over HTTP finds it
        // at once.
        video.outputOptions = QStringList { "-movflags", "+faststart" };
        QVERIFY2(makeTestVideo(mp4, video, &error), qPrintable(error));
        QVERIFY(m_server.listen());
        FakeResponse film = FakeResponse::file(mp4, "video/mp4");
        // Seeking over HTTP asks for the file from a given byte on, so the server has to answer
        // range requests.
        film.honourRange = true;
        m_server.route("/movie/u/p/7.mp4", film);
    }

    void seekLeaveAndResume()
    {
        TempAppFolder folder;
        StorageOptions options;
        options.settingsPath = folder.iniPath();
        options.supportDirectory = folder.path();
        StorageService storage(options);
        storage.init();

        QQuickWindow window;
        window.resize(960, 540);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/qt/qml"));
        ContentItem item;
        item.id = "7";
        item.name = "Film seven";
        item.type = "movie";
        item.streamUrl = m_server.urlString("/movie/u/p/7.mp4");
        const ItemList items = std::make_shared<const ItemVector>(ItemVector { item });
        PlayerScreenDeps deps;
        deps.createEngine = &makeSilentEngine;
        deps.storage = &storage;

        // The page is returned as a plain pointer and the caller deletes it, which is how each
        // visit ends. A failed build gives null, with the reason in the log.
        auto visit = [&]() {
            QString error;
            QQuickItem* view = PlayerScreen(items, 0).build(qml, window.contentItem(), deps, &error);
            if (!view)
                qWarning("%s", qPrintable(error));
            return view;
        };

        // First visit: play, jump 30 s forward twice, let a save happen, leave.
        QQuickItem* view = visit();
        QVERIFY(view);
        PlayerScreenState* state = PlayerScreen::stateOf(view);
        QVERIFY(waitUntil([&] { return state->started() && state->duration() > 0; }, 20000));
        // Positions are microseconds, so this is half a second of real playing before the first
        // key.
        QVERIFY(waitUntil([&] { return state->position() > 500000; }, 10000));
        QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);
        // Waits for the first jump to land, so that the second starts from there: a little over 30
        // s, then a little over 60 s, and on past 61 s by playing.
        QVERIFY(waitUntil([&] { return state->position() > 30'000'000; }, 10000));
        QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(waitUntil([&] { return state->position() > 61'000'000; }, 10000));
        // resumePosition() is in seconds, unlike position(). 65 lies a few seconds beyond the
        // second jump, so the value comes from a save made while playing on from there.
        QVERIFY(waitUntil([&] { return state->resumePosition() >= 65; }, 10000));
        const qint64 saved = state->resumePosition();
        bool left = false;
        QObject::connect(state, &PlayerScreenState::leaveRequested, [&left] { left = true; });
        QTest::keyClick(&window, Qt::Key_Escape); // focus is on the picture: leave
        // Checked without waiting: the signal has to come while the key is being handled. The page
        // only asks to be closed; removing it is left to the test.
        QVERIFY(left);
        delete view; // the opener removes the page; the end saves once more
        const auto entry = storage.watchProgressEntry("movie", "7");
        QVERIFY(entry);
        // saved was read before leaving, and the film went on from there, so the last save can be
        // equal or later but not earlier.
        QVERIFY((*entry)["pos"].get<double>() >= double(saved));
        // The cast drops the fraction, so a file slightly longer than 90 s still compares equal.
        QCOMPARE(qint64((*entry)["dur"].get<double>()), qint64(90));
        QTRY_COMPARE(MpvHandle::liveCount(), 0);

        // Second visit: the question comes and keeps the keys (Up does not
        // reach the controls behind it, the arrows move between its two
        // buttons, nothing seeks); Enter continues from there.
        view = visit();
        QVERIFY(view);
        state = PlayerScreen::stateOf(view);
        QVERIFY(waitUntil([&] { return state->resumeDialogShown(); }, 10000));
        QVERIFY(waitUntil([&] { return state->resumeContinueFocusNode()->hasFocus(); }, 5000));
        // The focus may sit on an item inside a button, so this climbs to the nearest parent whose
        // name starts with "resume". If there is none it gives the focused item's own name, so a
        // failed comparison shows where the focus went.
        const auto focusedName = [&] {
            QQuickItem* f = window.activeFocusItem();
            for (; f; f = f->parentItem())
                if (f->objectName().startsWith(QLatin1String("resume")))
                    return f->objectName();
            return window.activeFocusItem() ? window.activeFocusItem()->objectName() : QString();
        };
        QTest::keyClick(&window, Qt::Key_Up);
        QVERIFY(state->resumeDialogShown());
        QTRY_COMPARE(focusedName(), QStringLiteral("resumeContinueButton"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(focusedName(), QStringLiteral("resumeStartOverButton"));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(focusedName(), QStringLiteral("resumeContinueButton"));
        QVERIFY(state->resumeDialogShown());
        QTest::keyClick(&window, Qt::Key_Return);
        // Seconds are scaled to microseconds: a save at 65 means at least 65,000,000. Starting
        // over would begin near 0.
        QVERIFY(waitUntil([&] { return state->started() && state->position() >= saved * 1000000; }, 20000));
        // The upper bound shows that the arrow keys did not seek behind the question: 30 s more
        // from 65 would run to the end of the film at 90 s.
        QVERIFY(state->position() < 85'000'000);
        // The page goes before the storage, the QML engine and the window it uses, which are
        // destroyed when the test returns.
        delete view;
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
    }
};

QTEST_MAIN(PlayerKeyboardTest)
#include "tst_player_keyboard.moc"
