// The home screen in the running program's wiring, over a temporary data
// folder holding only the built-in demo playlist: it loads and shows the
// demo catalogue, plays its channel and comes back from the player with
// focus on the row that was left, shows the favourites, playlists and
// settings pages in their sections, opens the language screen from the
// settings page and mirrors in Arabic, and shows a broken playlist's error
// with a retry.
#include "app/app_wiring.h"
#include "catalogue/content/content_controller.h"
#include "core/base/memory_monitor.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/models/playlist_entry.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"
#include "home/home_screen_state.h"
#include "home/player_opener.h"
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

class HomeAppTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    RootView* m_view = nullptr;

    QQuickWindow* window() { return m_view->window(); }
    QObject* navigator() { return window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* homePage() { return navigator()->findChild<QQuickItem*>(QStringLiteral("homeScreen")); }
    HomeScreenState* st() { return homePage()->property("homeState").value<HomeScreenState*>(); }
    QQuickItem* onPage(const QString& name) { return findItem(homePage(), name); }
    QString focusName()
    {
        for (QQuickItem* i = window()->activeFocusItem(); i; i = i->parentItem())
            if (i->objectName().contains(QLatin1Char(':')) || i->objectName() == QLatin1String("heroTile")
                || i->objectName().startsWith(QLatin1String("error"))
                || i->objectName().startsWith(QLatin1String("settingsTile")))
                return i->objectName();
        return QString();
    }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }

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

    // The first page is the home screen; it loads the stored playlist from
    // the one controller and shows the demo catalogue on the dashboard.
    void showsTheDemoCatalogue()
    {
        QTRY_VERIFY(homePage());
        QCOMPARE(currentPage(), homePage());
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(ContentController::instance().state()));
        QTRY_COMPARE(st()->body(), QStringLiteral("dashboard"));
        QQuickItem* dashboard = onPage(QStringLiteral("dashboardScroll"));
        QVERIFY(dashboard);
        auto* dash = dashboard->property("dashboardState").value<DashboardState*>();
        QVERIFY(dash);
        const QVariantList cards = dash->quickCards();
        QVERIFY(!cards.isEmpty());
        QCOMPARE(cards[0].toMap().value("section").toInt(), 1);
        QCOMPARE(cards[0].toMap().value("countText").toString(), QStringLiteral("1+"));
        QTRY_COMPARE(focusName(), QStringLiteral("heroTile"));
    }

    // Enter on the live card, the one group, the one category and the one
    // channel pushes the player; the back key leaves it, ending the visit,
    // and focus is on the channel row again.
    void playAndBack_data()
    {
        QTest::addColumn<int>("backKey");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Back") << int(Qt::Key_Back);
    }
    void playAndBack()
    {
        QFETCH(int, backKey);
        st()->selectSection(0);
        QTRY_COMPARE(focusName(), QStringLiteral("heroTile"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->body(), QStringLiteral("countries"));
        QTRY_VERIFY(focusName().startsWith(QLatin1String("country:")));
        key(Qt::Key_Return);
        QTRY_VERIFY(focusName().startsWith(QLatin1String("category:")));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusName(), QStringLiteral("item:0"));
        QCOMPARE(MpvHandle::liveCount(), 0);
        key(Qt::Key_Return);
        QTRY_COMPARE(depth(), 2);
        QQuickItem* player = currentPage();
        QVERIFY(PlayerScreen::stateOf(player));
        QCOMPARE(PlayerScreen::stateOf(player), PlayerOpener::instance().current());
        QCOMPARE(MpvHandle::liveCount(), 1);
        QTRY_VERIFY(ShellState::instance()->videoModeActive());
        QPointer<QQuickItem> gone(player);

        key(Qt::Key(backKey));
        QTRY_VERIFY(!gone);
        QCOMPARE(depth(), 1);
        QVERIFY(!PlayerOpener::instance().current());
        QVERIFY(!ShellState::instance()->videoModeActive());
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
        QTRY_COMPARE(focusName(), QStringLiteral("item:0"));
        QVERIFY(!StorageService::instance().recentlyWatched().empty());
    }

    // Sections 6 to 8 show the pages the wiring registers; their requests
    // reach the home: the settings' playlists tile opens section 7, a chosen
    // playlist opens the live section, and the favourites' inner depth keeps
    // the home's back key off until the page is back at its sections.
    void sectionPagesReachTheHome()
    {
        const auto pageState = [this](const char* section) {
            QQuickItem* loader = onPage(QStringLiteral("sectionPage:") + QLatin1String(section));
            return loader ? loader->property("pageState").value<QObject*>() : nullptr;
        };
        st()->selectSection(8);
        QTRY_VERIFY(onPage(QStringLiteral("settingsPage")));
        QTRY_COMPARE(focusName(), QStringLiteral("settingsTile0"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->sectionIndex(), 7);
        QTRY_VERIFY(onPage(QStringLiteral("playlistsPage")));
        QTRY_VERIFY(pageState("playlists"));
        QVERIFY(QMetaObject::invokeMethod(pageState("playlists"), "playlistChanged"));
        QTRY_COMPARE(st()->sectionIndex(), 1);

        st()->selectSection(6);
        QTRY_VERIFY(onPage(QStringLiteral("favoritesPage")));
        QTRY_VERIFY(pageState("favorites"));
        QVERIFY(
            QMetaObject::invokeMethod(pageState("favorites"), "openSectionLevel", Q_ARG(QString, "live")));
        QTRY_COMPARE(st()->favoritesDepth(), 1);
        QCOMPARE(st()->backDecision(), HomeBack::notOurs);
        QVERIFY(QMetaObject::invokeMethod(pageState("favorites"), "goBack"));
        QTRY_COMPARE(st()->favoritesDepth(), 0);
        QCOMPARE(st()->sectionIndex(), 6);
        st()->selectSection(0);
    }

    // The settings page opens the language screen; choosing Arabic mirrors
    // the home screen in place (the rail moves to the right) and its back key
    // returns to the settings page with focus on its first tile.
    void arabicMirrorsTheHome()
    {
        st()->selectSection(8);
        QTRY_COMPARE(focusName(), QStringLiteral("settingsTile0"));
        QQuickItem* rail = onPage(QStringLiteral("sideRail"));
        QVERIFY(rail->mapToScene(QPointF(0, 0)).x() < window()->width() / 2);
        QQuickItem* languageTile = onPage(QStringLiteral("settingsTile8"));
        QVERIFY(languageTile);
        languageTile->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(depth(), 2);
        QQuickItem* screen = currentPage();
        QCOMPARE(screen->objectName(), QStringLiteral("settingsLanguagePage"));
        QQuickItem* tile = findItem(screen, QStringLiteral("languageTile_ar"));
        QVERIFY(tile);
        tile->forceActiveFocus();
        key(Qt::Key_Return);
        QTRY_COMPARE(AppLanguage::instance()->code(), QStringLiteral("ar"));
        QVERIFY(RootState::instance()->rightToLeft());
        QCOMPARE(StorageService::instance().storedLanguage(), std::optional<QString>(QStringLiteral("ar")));

        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
        QTRY_VERIFY(rail->mapToScene(QPointF(0, 0)).x() > window()->width() / 2);
        QTRY_VERIFY(st()->isRtl());
        QCOMPARE(st()->title(), trIn(u"ar", u"nav.settings"));
        // The home hands focus to the section's first entry again.
        QTRY_COMPARE(focusName(), QStringLiteral("settingsTile0"));

        QCoro::waitFor(AppLanguage::instance()->setLanguage(QStringLiteral("en")));
        QTRY_VERIFY(rail->mapToScene(QPointF(0, 0)).x() < window()->width() / 2);
        st()->selectSection(0);
    }

    // Runs last: it changes the stored playlists. A playlist whose link does
    // not work shows the translated error with Retry focused; with the demo
    // active again, Retry loads and the catalogue comes back.
    void errorAndRetry()
    {
        StorageService& storage = StorageService::instance();
        storage.addPlaylist(PlaylistEntry(QStringLiteral("broken"), QStringLiteral("Broken"),
            QStringLiteral("file:///nowhere/list.m3u"), QStringLiteral("m3u")));
        QVERIFY(storage.setActivePlaylist(QStringLiteral("broken")));
        ContentController::instance().add(LoadStoredPlaylist {});
        QTRY_COMPARE(st()->body(), QStringLiteral("error"));
        QCOMPARE(st()->errorText(), vexo::tr(u"err.playlist"));
        QVERIFY(!st()->topBarShown());
        QTRY_COMPARE(focusName(), QStringLiteral("errorRetry"));

        storage.removePlaylist(QStringLiteral("broken"));
        QCOMPARE(storage.activePlaylist()->type, QStringLiteral("demo"));
        key(Qt::Key_Return);
        QTRY_COMPARE(st()->body(), QStringLiteral("dashboard"));
        QTRY_COMPARE(focusName(), QStringLiteral("heroTile"));
    }
};

QTEST_MAIN(HomeAppTest)
#include "tst_home_app.moc"
