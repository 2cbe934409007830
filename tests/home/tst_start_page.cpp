// The start page in the running program's wiring, over a temporary data
// folder holding only the built-in demo playlist: after the splash it shows the
// demo catalogue, opens the language screen and the player, and comes back
// from both by the back key with focus where it was.
#include "app/app_wiring.h"
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_qml.h"
#include "core/base/memory_monitor.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/remote_navigation.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/models/playlist_entry.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"
#include "home/player_opener.h"
#include "home/start_page_state.h"
#include "platform/mpv_loader.h"
#include "player/mpv_engine.h"
#include "player/mpv_video_item.h"
#include "player/player_screen.h"
#include "support/find_item.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::findItem;

class StartPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    RootView* m_view = nullptr;

    QQuickWindow* window() { return m_view->window(); }
    QObject* navigator() { return window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* startPage() { return navigator()->findChild<QQuickItem*>(QStringLiteral("startPage")); }
    StartPageState* pageState()
    {
        QQuickItem* page = startPage();
        return page ? page->property("pageState").value<StartPageState*>() : nullptr;
    }
    QQuickItem* onPage(const char* name)
    {
        return startPage()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    FocusNode* primary() { return FocusManager::instance()->primaryFocus(); }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(AppLanguage::instance()->setLanguage(code));
        QCOMPARE(AppLanguage::instance()->code(), code);
    }

private slots:
    void initTestCase()
    {
        // The store lives in a fresh data folder: its only playlist is the demo.
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        usePlayerGraphicsApi();
        const MpvLoadResult mpv = loadMpvLibrary();
        QVERIFY2(mpv.api, qPrintable(mpv.error));
        MemoryMonitor::createInstance();
        StorageService& storage = StorageService::instance();
        storage.init();
        QVERIFY(storage.supportDirectory().startsWith(m_data.path()));
        storage.saveLanguage(QStringLiteral("en"));
        QVERIFY(storage.activePlaylist());
        QCOMPARE(storage.activePlaylist()->type, QStringLiteral("demo"));

        // As main wires it.
        m_view = new RootView(this);
        wireApplication();
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The first page loads the stored playlist from the one controller and
    // shows the demo catalogue: its name and one live item in one category.
    void showsTheDemoCatalogue()
    {
        // The splash comes first and gives way once the catalogue is loaded.
        QTRY_VERIFY(startPage() && currentPage() == startPage());
        StartPageState* st = pageState();
        QVERIFY(st);
        QTRY_COMPARE(st->content()->kind(), QStringLiteral("loaded"));
        // The page shows the one controller through the one QML adapter.
        QCOMPARE(st->content(), ContentStateAdapter::instance());
        QCOMPARE(st->content()->controller(), &ContentController::instance());
        QVERIFY(std::holds_alternative<ContentLoaded>(ContentController::instance().state()));
        QCOMPARE(onPage("startTitle")->property("text").toString(), QStringLiteral("VEXO Player Pro"));
        QCOMPARE(onPage("startNotice")->property("text").toString(), QStringLiteral("Coming soon"));
        QCOMPARE(onPage("startStatus")->property("text").toString(), QString::fromLatin1(kDemoPlaylistName));
        const QVariantList counts = st->counts();
        QCOMPARE(counts.size(), 4);
        QCOMPARE(counts[0].toMap().value("count").toInt(), 1); // live
        QCOMPARE(counts[1].toMap().value("count").toInt(), 0); // films
        QCOMPARE(counts[2].toMap().value("count").toInt(), 0); // series
        QCOMPARE(counts[3].toMap().value("count").toInt(), 1); // categories
        QVERIFY(onPage("startCounts")->isVisible());
        QVERIFY(!onPage("startRetry")->isVisible());
        QVERIFY(st->canPlay());

        // Focus starts on the first button, highlighted as the key mode says.
        QTRY_COMPARE(primary(), st->playNode());
        QVERIFY(onPage("startPlay")->hasActiveFocus());
        auto glow = [this](const char* name) {
            return onPage(name)->property("tileState").value<QObject*>()->property("glowShown").toBool();
        };
        QCOMPARE(glow("startPlay"), RemoteNavigation::instance()->isKeyNavigationActive());
        QVERIFY(!glow("startLanguage"));
    }

    // Arrow and Enter open the language screen; its back key returns to the
    // page with focus on the language button.
    void languageScreenAndBack()
    {
        StartPageState* st = pageState();
        QTRY_COMPARE(primary(), st->playNode());
        key(Qt::Key_Right);
        QTRY_COMPARE(primary(), st->languageNode());
        QVERIFY(RemoteNavigation::instance()->keyMode());
        QTRY_VERIFY(
            onPage("startLanguage")->property("tileState").value<QObject*>()->property("glowShown").toBool());
        key(Qt::Key_Return);
        QCOMPARE(depth(), 2);
        QCOMPARE(currentPage()->objectName(), QStringLiteral("languageScreen"));
        QTRY_VERIFY(currentPage()->hasActiveFocus());

        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(currentPage(), startPage());
        QTRY_COMPARE(primary(), st->languageNode());
        QVERIFY(onPage("startLanguage")->hasActiveFocus());
        // Left goes back to the play button.
        key(Qt::Key_Left);
        QTRY_COMPARE(primary(), st->playNode());
    }

    // Choosing Arabic on the language screen mirrors the page in place and
    // translates its texts.
    void arabicMirrorsThePage()
    {
        StartPageState* st = pageState();
        QQuickItem* play = onPage("startPlay");
        QQuickItem* language = onPage("startLanguage");
        QVERIFY(play->x() < language->x());
        QTest::mouseClick(window(), Qt::LeftButton, {},
            language->mapToScene(QPointF(language->width() / 2, language->height() / 2)).toPoint());
        QTRY_COMPARE(depth(), 2);
        QQuickItem* screen = currentPage();
        QCOMPARE(screen->objectName(), QStringLiteral("languageScreen"));
        QQuickItem* tile = findItem(screen, QStringLiteral("languageTile_ar"));
        QVERIFY(tile);
        tile->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(AppLanguage::instance()->code(), QStringLiteral("ar"));
        QVERIFY(RootState::instance()->rightToLeft());
        QCOMPARE(StorageService::instance().storedLanguage(), std::optional<QString>(QStringLiteral("ar")));

        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(onPage("startPlay"), play); // the same page, laid out again
        QTRY_VERIFY(play->x() > language->x());
        QTRY_COMPARE(primary(), st->languageNode());
        QCOMPARE(play->property("text").toString(), trIn(u"ar", u"dash.watchNow"));
        QCOMPARE(st->counts()[0].toMap().value("label").toString(), trIn(u"ar", u"sec.liveTv"));
        // In the mirrored row the play button is to the right.
        key(Qt::Key_Right);
        QTRY_COMPARE(primary(), st->playNode());

        chooseLanguage(QStringLiteral("en"));
        QTRY_VERIFY(play->x() < language->x());
    }

    // Enter on the play button pushes the player over the page; Escape
    // leaves it, ending the visit, and focus is back on the play button.
    void playAndBack_data()
    {
        QTest::addColumn<int>("backKey");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Back") << int(Qt::Key_Back);
    }
    void playAndBack()
    {
        QFETCH(int, backKey);
        StartPageState* st = pageState();
        st->playNode()->requestFocus();
        QTRY_COMPARE(primary(), st->playNode());
        QCOMPARE(MpvHandle::liveCount(), 0);
        key(Qt::Key_Return);
        QCOMPARE(depth(), 2);
        QQuickItem* player = currentPage();
        QVERIFY(player != startPage());
        QVERIFY(PlayerScreen::stateOf(player));
        QCOMPARE(PlayerScreen::stateOf(player), PlayerOpener::instance().current());
        QCOMPARE(MpvHandle::liveCount(), 1);
        QTRY_VERIFY(ShellState::instance()->videoModeActive());
        QPointer<QQuickItem> gone(player);

        key(Qt::Key(backKey));
        QTRY_VERIFY(!gone);
        QCOMPARE(depth(), 1);
        QVERIFY(!PlayerOpener::instance().current());
        QCOMPARE(currentPage(), startPage());
        QVERIFY(!ShellState::instance()->videoModeActive());
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
        QTRY_COMPARE(primary(), st->playNode());
        // Back keys on the page itself do nothing now.
        key(Qt::Key_Escape);
        QCOMPARE(depth(), 1);
    }

    // Runs last: it changes the stored playlists. A playlist whose link does
    // not work shows the translated error and a retry button; retry, reached
    // by the arrow keys, loads again and, with the demo active once more,
    // shows the catalogue.
    void errorAndRetry()
    {
        StartPageState* st = pageState();
        StorageService& storage = StorageService::instance();
        storage.addPlaylist(PlaylistEntry(QStringLiteral("broken"), QStringLiteral("Broken"),
            QStringLiteral("file:///nowhere/list.m3u"), QStringLiteral("m3u")));
        QVERIFY(storage.setActivePlaylist(QStringLiteral("broken")));
        // Another screen reloads the stored playlist; the page follows.
        ContentController::instance().add(LoadStoredPlaylist {});
        QTRY_COMPARE(st->content()->kind(), QStringLiteral("error"));
        QCOMPARE(onPage("startStatus")->property("text").toString(), vexo::tr(u"err.playlist"));
        QQuickItem* retry = onPage("startRetry");
        QTRY_VERIFY(retry->isVisible());
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Retry"));
        QVERIFY(!st->canPlay());
        QVERIFY(!onPage("startCounts")->isVisible());

        // Removing the broken playlist brings the demo back.
        storage.removePlaylist(QStringLiteral("broken"));
        QCOMPARE(storage.activePlaylist()->type, QStringLiteral("demo"));
        st->playNode()->requestFocus();
        QTRY_COMPARE(primary(), st->playNode());
        key(Qt::Key_Up);
        QTRY_COMPARE(primary(), st->retryNode());
        QSignalSpy published(&ContentController::instance(), &ContentController::stateChanged);
        key(Qt::Key_Return);
        QTRY_COMPARE(st->content()->kind(), QStringLiteral("loaded"));
        QVERIFY(published.size() >= 1);
        QCOMPARE(st->statusText(), QString::fromLatin1(kDemoPlaylistName));
        QTRY_VERIFY(!retry->isVisible());
        QTRY_COMPARE(primary(), st->playNode());
    }
};

QTEST_MAIN(StartPageTest)
#include "tst_start_page.moc"
