// The player screen's layers in a window: which layer shows when, RETRY's
// focus, the debug panel, the picture-mode badge, copying the link and the
// back keys.

#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "fake_engine.h"
#include "player/player_screen.h"
#include "player_test_timings.h"
#include "support/drain_events.h"
#include "support/find_item.h"
#include "support/memory_language.h"
#include "wait_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace vexo;
using namespace vexo::test;

namespace {

ContentItem film(int n, const QString& url)
{
    ContentItem i;
    i.id = QString::number(n);
    i.name = QStringLiteral("Film %1").arg(n);
    i.category = QStringLiteral("Drama");
    i.type = QStringLiteral("movie");
    i.streamUrl = url;
    return i;
}

} // namespace

class PlayerLayersTest : public QObject {
    Q_OBJECT
    AppLanguage* m_language = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_qml;
    QQuickItem* m_view = nullptr;
    PlayerScreenState* m_state = nullptr;
    FakeEngine* m_engine = nullptr;

    void build(ItemList items, int index, PlayerTimings timings = fastPlayerTimings())
    {
        PlayerScreenDeps deps;
        deps.timings = timings;
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            m_engine = e.get();
            return e;
        };
        QString error;
        m_view = PlayerScreen(std::move(items), index).build(*m_qml, m_window->contentItem(), deps, &error);
        QVERIFY2(m_view, qPrintable(error));
        m_state = PlayerScreen::stateOf(m_view);
        QVERIFY(m_state);
    }
    QQuickItem* item(const char* name) const { return findItem(m_view, QString::fromLatin1(name)); }
    bool shows(const char* name) const
    {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    FocusNode* primary() const { return FocusManager::instance()->primaryFocus(m_window.get()); }

private slots:
    void initTestCase()
    {
        m_language = installMemoryLanguage(this);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_qml = std::make_unique<QQmlEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void cleanup()
    {
        delete m_view;
        m_view = nullptr;
        m_state = nullptr;
        drainEvents();
    }
    void cleanupTestCase()
    {
        m_qml.reset();
        m_window.reset();
        drainEvents();
    }

    // Loading while the open runs, then the error overlay alone, with RETRY
    // holding focus; RETRY opens afresh, BACK leaves, back keys leave.
    void loadingThenErrorWithRetryFocus()
    {
        const QString link = QStringLiteral("http://127.0.0.1:1/movie/joe/s3cr3t/7.mp4");
        build(std::make_shared<const ItemVector>(ItemVector { film(7, link) }), 0);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        QVERIFY(shows("playerLoading"));
        QVERIFY(!shows("playerErrorLayer"));
        QCOMPARE(item("playerLoadingText")->property("text").toString(), QStringLiteral("Loading stream…"));
        QTRY_COMPARE(primary(), m_state->mainFocusNode());

        emit m_engine->errorOccurred(QStringLiteral("Unsupported codec | ") + link);
        QTRY_VERIFY_WITH_TIMEOUT(shows("playerErrorLayer"), 5000);
        QVERIFY(!shows("playerLoading"));
        QCOMPARE(item("playerError")->property("text").toString(), trIn(u"en", u"player.failedOffline"));
        QTRY_COMPARE(primary(), m_state->retryFocusNode());
        QVERIFY(item("playerRetryButton")->hasActiveFocus());

        // Enter on RETRY: a fresh open.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(m_engine->commands.filter("loadfile").size(), 2);
        QVERIFY(!shows("playerErrorLayer"));
        QVERIFY(shows("playerLoading"));

        // With the error up again, Escape leaves at once.
        emit m_engine->errorOccurred(QStringLiteral("Unsupported codec"));
        QTRY_VERIFY_WITH_TIMEOUT(shows("playerErrorLayer"), 5000);
        QSignalSpy leave(m_state, &PlayerScreenState::leaveRequested);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(leave.count(), 1);
    }

    // While the open runs with the controls up, the loading layer keeps clear
    // of them: its title gives way to the controls' top row and its spinner
    // and text sit under the centre button; with the controls gone, the
    // title and the centred spinner are back.
    void loadingKeepsClearOfTheControls()
    {
        build(std::make_shared<const ItemVector>(
                  ItemVector { film(7, QStringLiteral("http://127.0.0.1:1/7.mp4")) }),
            0);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        QVERIFY(shows("playerLoading"));
        PlayerControlsOverlayState* c = m_state->controls();
        QVERIFY(c);
        QTRY_VERIFY(c->isVisible());
        QTRY_VERIFY(shows("overlayCentre"));
        const auto sceneRect = [this](const char* name) {
            QQuickItem* i = item(name);
            return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
        };
        QTRY_VERIFY(!shows("playerTitle"));
        const QRectF centre = sceneRect("overlayCentre");
        const QRectF loading = sceneRect("playerLoadingColumn");
        QVERIFY(!centre.isEmpty() && !loading.isEmpty());
        QVERIFY2(!centre.intersects(loading), "the spinner and its text lie under the centre button");

        c->hideControlsNow();
        QTRY_VERIFY(!c->isVisible());
        QTRY_VERIFY(shows("playerTitle"));
        QTRY_VERIFY(qAbs(sceneRect("playerLoadingColumn").center().y() - m_view->height() / 2) < 1);
    }

    // The debug panel's rows: the redacted link and error, the index of the
    // list and the fit mode.
    void debugPanel()
    {
        ItemVector items;
        for (int i = 0; i < 25; ++i)
            items.push_back(film(i, QStringLiteral("http://h/movie/joe/s3cr3t/%1.mp4").arg(i)));
        build(std::make_shared<const ItemVector>(items), 0);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        QVERIFY(!shows("playerDebugPanel"));
        m_state->toggleDebugPanel();
        QTRY_VERIFY(shows("playerDebugPanel"));
        // The open's answer comes in a later turn of the event loop (late on
        // a busy machine): the rows are read once it is in.
        QStringList rows;
        auto value = [&](const char* label) { return rows.value(rows.indexOf(QLatin1String(label)) + 1); };
        QTRY_COMPARE((rows = m_state->debugRows(), value("State")), QStringLiteral("Media opened"));
        QCOMPARE(value("URL"), QStringLiteral("http://h/movie/***/***/0.mp4"));
        QCOMPARE(value("Index"), QStringLiteral("0 / 25"));
        QCOMPARE(value("Resolution"), QStringLiteral("Detecting..."));
        QCOMPARE(value("Codec"), QStringLiteral("N/A"));
        QCOMPARE(value("Fit"), QStringLiteral("contain"));
        QVERIFY(!rows.contains(QStringLiteral("Error")));
        emit m_engine->errorOccurred(QStringLiteral("late | http://h/movie/joe/s3cr3t/0.mp4"));
        emit m_engine->playingChanged(true); // recorded only once started
        QTRY_VERIFY(m_state->debugRows().contains(QStringLiteral("Error")));
        const QStringList after = m_state->debugRows();
        QVERIFY(!after.join(' ').contains(QLatin1String("s3cr3t")));
        m_state->toggleDebugPanel();
        QTRY_VERIFY(!shows("playerDebugPanel"));
    }

    // Seven presses of the fit button show the mode names in order; the
    // badge goes after its time.
    void pictureModes()
    {
        build(std::make_shared<const ItemVector>(ItemVector { film(1, "http://h/movie/u/p/1.mp4") }), 0);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        const QStringList expected = { "Zoom 110%", "Zoom 125%", "Fill screen (cropped)", "Stretch",
            "Zoom out 90%", "Original size", "Zoom 110%" };
        const QStringList fits = { "contain", "contain", "cover", "fill", "contain", "contain", "contain" };
        const QList<double> scales = { 1.1, 1.25, 1.0, 1.0, 0.9, 1.0, 1.1 };
        QQuickItem* video = item("playerVideo");
        for (int i = 0; i < expected.size(); ++i) {
            m_state->cyclePictureMode();
            QCOMPARE(m_state->badgeText(), expected[i]);
            QCOMPARE(m_state->fitModeName(), fits[i]);
            QCOMPARE(video->scale(), scales[i]);
        }
        QVERIFY(shows("playerBadge"));
        QTRY_VERIFY(!shows("playerBadge"));
        QVERIFY(m_state->badgeText().isEmpty());
        // Fill takes the whole page; cover crops the 16:9 picture on a 4:3 page.
        m_state->cyclePictureMode(); // 125 %
        m_state->cyclePictureMode(); // cover
        m_window->resize(960, 720);
        QTRY_COMPARE(video->height(), 720.0);
        QVERIFY(video->width() > 960);
        m_state->cyclePictureMode(); // fill
        QTRY_COMPARE(video->width(), 960.0);
        QCOMPARE(video->height(), 720.0);
        m_window->resize(1280, 720);
    }

    // COPY LINK puts the item's own link on the clipboard (the user asked
    // for it, credentials included) and says so for a moment, above the
    // controls' bottom row while they are up.
    void copyLink()
    {
        const QString link = QStringLiteral("http://h/movie/joe/s3cr3t/1.mp4");
        build(std::make_shared<const ItemVector>(ItemVector { film(1, link) }), 0);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        QTRY_VERIFY(m_state->controls()->isVisible());
        QTRY_VERIFY(shows("overlayBottomRow"));
        QGuiApplication::clipboard()->clear();
        m_state->copyStreamLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QVERIFY(shows("playerFloating"));
        QCOMPARE(m_state->floatingMessage(), QStringLiteral("Link copied"));
        const auto sceneRect
            = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        QVERIFY(!sceneRect(item("playerFloating")).intersects(sceneRect(item("overlayBottomRow"))));
        QTRY_VERIFY(!shows("playerFloating"));
    }

    // Closing the channel panel while the error shows puts focus on RETRY;
    // the error overlay takes no focus while the panel is open.
    void panelOverTheError()
    {
        build(std::make_shared<const ItemVector>(ItemVector { film(1, "") }), 0);
        QTRY_VERIFY(shows("playerErrorLayer"));
        QTRY_COMPARE(primary(), m_state->retryFocusNode());
        m_state->toggleChannelPanel();
        QVERIFY(!item("playerErrorLayer")->isEnabled());
        m_state->mainFocusNode()->requestFocus();
        QTRY_COMPARE(primary(), m_state->mainFocusNode());
        QTest::keyClick(m_window.get(), Qt::Key_Escape); // closes the panel
        QVERIFY(!m_state->channelPanelOpen());
        QTRY_COMPARE(primary(), m_state->retryFocusNode());
    }

    // ------------------------------------------------------------ controls

    void startFilm(bool live = false, qint64 durationS = 600, int hideMs = 5000)
    {
        ContentItem i = film(1, "http://h/movie/u/p/1.mp4");
        if (live)
            i.type = QStringLiteral("live");
        ItemVector items { film(0, "http://h/movie/u/p/0.mp4"), i, film(2, "http://h/movie/u/p/2.mp4") };
        if (live)
            for (ContentItem& x : items)
                x.type = QStringLiteral("live");
        PlayerTimings t = fastPlayerTimings();
        t.controlsHide = std::chrono::milliseconds(hideMs);
        t.seekDebounce = std::chrono::milliseconds(150);
        build(std::make_shared<const ItemVector>(items), 1, t);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        emit m_engine->durationChanged(durationS * 1000000);
        emit m_engine->positionChanged(60 * 1000000LL);
        emit m_engine->playingChanged(true);
        QTRY_VERIFY(shows("playerControls"));
    }

    // Three quick Right presses on the seek bar at 1:00 of 10:00: the bubble
    // says 01:30 and one seek to 1:30 follows after the debounce; Enter
    // sends at once; leaving the bar sends a pending target.
    void seekBarSteps()
    {
        startFilm();
        PlayerControlsOverlayState* c = m_state->controls();
        QVERIFY(c->hasSeekBar());
        c->seekBarNode()->requestFocus();
        QTRY_VERIFY(c->seekBarFocused());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Right);
        QCOMPARE(c->bubbleText(), QStringLiteral("01:30"));
        QVERIFY(c->bubbleShown());
        QVERIFY(m_engine->commands.filter("seek").isEmpty());
        QTRY_COMPARE(m_engine->commands.filter("seek"), QStringList { "seek 90.000" });
        QTest::qWait(200);
        QCOMPARE(m_engine->commands.filter("seek").size(), 1);

        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(m_engine->commands.filter("seek").last(), QStringLiteral("seek 50.000"));

        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTest::keyClick(m_window.get(), Qt::Key_Up); // to the centre button
        QTRY_VERIFY(c->centreNode()->hasFocus());
        QCOMPARE(m_engine->commands.filter("seek").last(), QStringLiteral("seek 70.000"));
        QCOMPARE(m_engine->commands.filter("seek").size(), 3);
    }

    // The arrow-key table: centre → top-first / seek bar; bottom row along
    // the row with the ends handled; Up from the row to the seek bar.
    void arrowMoves()
    {
        startFilm();
        PlayerControlsOverlayState* c = m_state->controls();
        c->centreNode()->requestFocus();
        QTRY_VERIFY(c->centreNode()->hasFocus());
        QVERIFY(m_state->focusInsideControls());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTRY_VERIFY(c->topFirstNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTRY_VERIFY(c->centreNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTRY_VERIFY(c->seekBarNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTRY_VERIFY(c->bottomFirstNode()->hasFocus());
        // The row moves by its buttons' places: the seek buttons, shown once
        // the length is known, are laid out first (late on a busy machine).
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
        // Along the row to its end: "+30s" is the last; one more Right stays.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Right);
        QQuickItem* last = nullptr;
        QTRY_VERIFY((last = m_window->activeFocusItem()) != nullptr);
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QCOMPARE(m_window->activeFocusItem(), last);
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTRY_VERIFY(c->seekBarNode()->hasFocus());
    }

    // Auto-hide while playing, not while paused; the first arrow key after
    // an auto-hide brings the controls back on the control that had focus.
    void autoHideAndRestore()
    {
        startFilm(false, 600, 150);
        PlayerControlsOverlayState* c = m_state->controls();
        QQuickItem* next = item("overlayNext");
        QVERIFY(next);
        next->forceActiveFocus();
        QTRY_VERIFY(m_state->focusInsideControls());
        // Playing: hidden after the limit, focus back on the page.
        QTRY_VERIFY(!c->isVisible());
        // Paused: the controls come back and stay.
        emit m_engine->playingChanged(false);
        QVERIFY(c->isVisible());
        QTest::qWait(400);
        QVERIFY(c->isVisible());
        // Playing again with focus on "next": the hide check saves it.
        next->forceActiveFocus();
        emit m_engine->playingChanged(true);
        QTRY_VERIFY(!c->isVisible());
        QTRY_COMPARE(primary(), m_state->mainFocusNode());
        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QTRY_VERIFY(c->isVisible());
        QTRY_VERIFY(next->hasActiveFocus());
    }

    // Focus that leaves the controls for a dialog shown over the player
    // stays in the dialog; focus that goes to something hidden comes back
    // to the picture.
    void dialogOverThePlayerKeepsFocus()
    {
        startFilm();
        PlayerControlsOverlayState* c = m_state->controls();
        c->centreNode()->requestFocus();
        QTRY_VERIFY(m_state->focusInsideControls());

        QQuickItem dialog(m_window->contentItem());
        dialog.setSize(QSizeF(200, 100));
        QQuickItem field(&dialog);
        field.setSize(QSizeF(100, 40));
        FocusNode dialogNode(QStringLiteral("dialogField"));
        dialogNode.bindItem(&field);
        dialogNode.requestFocus();
        QTRY_COMPARE(primary(), &dialogNode);
        QTRY_VERIFY(!m_state->focusInsideControls());
        // A second field of the same dialog: still the dialog's.
        QQuickItem other(&dialog);
        other.setSize(QSizeF(100, 40));
        FocusNode otherNode(QStringLiteral("dialogOther"));
        otherNode.bindItem(&other);
        otherNode.requestFocus();
        QTRY_COMPARE(primary(), &otherNode);
        for (int i = 0; i < 5; ++i)
            drainEvents();
        QTest::qWait(50);
        QCOMPARE(primary(), &otherNode);

        // Back into the controls, then away to a node whose item hides at
        // once: the picture takes the focus.
        c->centreNode()->requestFocus();
        QTRY_VERIFY(m_state->focusInsideControls());
        otherNode.requestFocus();
        QTRY_COMPARE(primary(), &otherNode);
        dialog.setVisible(false);
        QTRY_COMPARE(primary(), m_state->mainFocusNode());
    }

    // A live item: Previous, Retry, Channels, Next on a card; no seek bar,
    // no time; Up from the row goes to the centre button.
    void liveLayout()
    {
        startFilm(true);
        PlayerControlsOverlayState* c = m_state->controls();
        QVERIFY(!c->hasSeekBar());
        QVERIFY(!shows("overlaySeekBar"));
        QVERIFY(!shows("overlayTime"));
        QVERIFY(!shows("overlaySubtitles"));
        QVERIFY(!shows("overlayAudio"));
        for (const char* name : { "overlayPrev", "overlayRetry", "overlayChannels", "overlayNext" })
            QVERIFY2(shows(name), name);
        c->bottomFirstNode()->requestFocus();
        QTRY_VERIFY(c->bottomFirstNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTRY_VERIFY(c->centreNode()->hasFocus());
    }

    // On demand with no duration yet: no seek controls, but subtitles and
    // audio; narrow top rows drop the chip and the time.
    void onDemandWithoutDurationAndNarrowRows()
    {
        startFilm(false, 0);
        QVERIFY(!shows("overlaySeekBar"));
        QVERIFY(shows("overlaySubtitles"));
        QVERIFY(shows("overlayAudio"));
        emit m_engine->durationChanged(600 * 1000000LL);
        QTRY_VERIFY(shows("overlaySeekBar"));
        QVERIFY(shows("overlayTime"));
        QVERIFY(shows("overlayQuality"));
        m_window->resize(540, 720); // row 508: no time
        QTRY_VERIFY(!shows("overlayTime"));
        QVERIFY(shows("overlayQuality"));
        m_window->resize(440, 720); // row 408: no chip
        QTRY_VERIFY(!shows("overlayQuality"));
        m_window->resize(1280, 720);
    }

    // -------------------------------------------------------- channel panel

    void buildChannels(int count, int index)
    {
        ItemVector items;
        for (int i = 0; i < count; ++i) {
            ContentItem c = film(i, QStringLiteral("http://h/live/u/p/%1.ts").arg(i));
            c.type = QStringLiteral("live");
            c.name = QStringLiteral("Channel %1").arg(i);
            items.push_back(c);
        }
        PlayerTimings t = fastPlayerTimings();
        t.controlsHide = std::chrono::milliseconds(60000);
        t.watchdog = std::chrono::milliseconds(60000);
        t.doubleActivation = std::chrono::milliseconds(300);
        build(std::make_shared<const ItemVector>(items), index, t);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
    }

    // A thousand channels open at index 900: the list is scrolled there and
    // the playing row has focus.
    void panelOpensAtThePlayingRow()
    {
        buildChannels(1000, 900);
        m_state->toggleChannelPanel();
        QTRY_VERIFY(shows("playerChannelPanel"));
        QTRY_VERIFY(m_state->channelPanel()->currentRowNode()->hasFocus());
        auto* list = qobject_cast<QQuickItem*>(item("drawerList"));
        QVERIFY(list);
        // The row is built and inside the list's viewport.
        QQuickItem* row = item("drawerRow900");
        QVERIFY(row);
        const QPointF top = row->mapToItem(list, QPointF(0, 0));
        QVERIFY2(
            top.y() >= 0 && top.y() + row->height() <= list->height(), qPrintable(QString::number(top.y())));
        // Down moves to the next row, revealed.
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTRY_VERIFY(item("drawerRow901") && item("drawerRow901")->hasActiveFocus());
    }

    // Another row plays and the panel stays; the same row again soon does
    // nothing, later it closes the panel; a held OK selects once.
    void panelActivations()
    {
        buildChannels(20, 10);
        m_state->toggleChannelPanel();
        QTRY_VERIFY(m_state->channelPanel() && m_state->channelPanel()->currentRowNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Down); // row 11
        QTRY_VERIFY(item("drawerRow11")->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(m_state->currentIndex(), 11);
        QVERIFY(m_state->channelPanelOpen());
        QTest::keyClick(m_window.get(), Qt::Key_Return); // again at once: ignored
        QVERIFY(m_state->channelPanelOpen());
        QCOMPARE(m_state->currentIndex(), 11);
        // Held OK on another row: the repeats are consumed.
        QTest::keyClick(m_window.get(), Qt::Key_Down); // row 12
        QTRY_VERIFY(item("drawerRow12")->hasActiveFocus());
        QTest::keyPress(m_window.get(), Qt::Key_Return);
        QCOMPARE(m_state->currentIndex(), 12);
        QTest::qWait(350);
        for (int i = 0; i < 5; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QGuiApplication::sendEvent(m_window.get(), &repeat);
        }
        QTest::keyRelease(m_window.get(), Qt::Key_Return);
        QVERIFY(m_state->channelPanelOpen());
        QCOMPARE(m_state->currentIndex(), 12);
        // Later, the playing row closes the panel.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(!m_state->channelPanelOpen());
        QTRY_VERIFY(!shows("playerChannelPanel"));
    }

    // One item: one highlighted row, and activating it closes the panel.
    void panelWithOneItem()
    {
        buildChannels(1, 0);
        m_state->toggleChannelPanel();
        QTRY_VERIFY(m_state->channelPanel() && m_state->channelPanel()->currentRowNode()->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(!m_state->channelPanelOpen());
        QCOMPARE(m_engine->commands.filter("loadfile").size(), 1);
    }
};

QTEST_MAIN(PlayerLayersTest)
#include "tst_player_layers.moc"
