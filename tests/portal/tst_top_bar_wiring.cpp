// The top bar's panels in the running program's wiring, over the demo
// playlist and a fake backend on this machine offering a newer release and
// the installed version's release notes: the home start checks and fetches,
// the badges show on the bar's buttons, and the buttons, reached by keys,
// open the notifications, messages and account panels and the update
// dialog; each panel's badge is gone once it opened, and the focus comes
// back to the button. The settings page's account and update tiles open
// the same panel and dialog.
#include "app/app_wiring.h"
#include "catalogue/content/content_controller.h"
#include "core/base/memory_monitor.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "home/home_screen_state.h"
#include "portal/backend_address.h"
#include "portal/update_service.h"
#include "support/fake_http_server.h"
#include "support/find_item.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace vexo;
using namespace vexo::test;

// All tests share the one application started in initTestCase(), and Qt Test runs them in the
// order they are declared. The badge test has to come first, because opening the panels later sets
// the counts back to 0.
class TopBarWiringTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    FakeHttpServer m_backend;
    // Null until initTestCase() creates it; the helpers below use it without a check.
    RootView* m_view = nullptr;

    QQuickWindow* window() { return m_view->window(); }
    // Climbs to the item that has no parent, so that a search by name covers popups as well as the
    // page.
    QQuickItem* top()
    {
        QQuickItem* t = window()->contentItem();
        while (t->parentItem())
            t = t->parentItem();
        return t;
    }
    QQuickItem* item(const QString& name) { return findItem(top(), name); }
    QQuickItem* homePage() { return window()->findChild<QQuickItem*>(QStringLiteral("homeScreen")); }
    // Needs the home page to exist, which initTestCase() waits for before it calls this.
    HomeScreenState* st() { return homePage()->property("homeState").value<HomeScreenState*>(); }
    // The focus may sit on an item inside the named one, so descendants count too. A missing item
    // gives false, which lets QTRY poll while a panel is still being built.
    bool focusIn(const QString& name)
    {
        QQuickItem* i = item(name);
        QQuickItem* f = window()->activeFocusItem();
        return i && f && (i == f || i->isAncestorOf(f));
    }
    // The frame leads to its popup, whose "opened" turns true only once the opening transition is
    // over, so keys sent afterwards reach a finished panel.
    bool popupOpen(const QString& frame)
    {
        QQuickItem* f = item(frame);
        QObject* p = f ? f->property("popup").value<QObject*>() : nullptr;
        return p && p->property("opened").toBool();
    }
    // Up into the top bar, then right, else left, until the button.
    bool reachByKeys(const QString& button)
    {
        QTest::keyClick(window(), Qt::Key_Up);
        // Tries up to 12 steps right, then up to 12 left from wherever that ended. Once the button
        // has the focus both loops stop pressing.
        for (Qt::Key k : { Qt::Key_Right, Qt::Key_Left }) {
            for (int i = 0; i < 12 && !focusIn(button); ++i) {
                QTest::keyClick(window(), k);
                // Gives the focus change time to happen before the next check, which could
                // otherwise press once too often and run past the button.
                QTest::qWait(30);
            }
        }
        return focusIn(button);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Set before the storage is initialised, so the test writes into its temporary folder and
        // not into the user's own data.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        QVERIFY(m_backend.listen());
        // The address has to be in place before the application is wired and started, since the
        // home start asks this server.
        qputenv(kBackendUrlVariable, m_backend.baseUrl().toString().toUtf8());
        const QByteArray installed = builtInAppInfo().version.toUtf8();
        // 9.9.0 stands for a release newer than the installed one. The 64 characters give the
        // checksum the length of a SHA-256 in hex.
        m_backend.route("/dl/manifest.json",
            FakeResponse::json("{\"build\": 2, \"version\": \"9.9.0\", \"notes\": \"Newer\", \"files\": "
                               "{\"windows-setup.exe\": {\"size\": 1048576, \"sha256\": \""
                + QByteArray(64, 'a') + "\"}}}"));
        // The notes carry the installed version itself, because the messages panel shows nothing
        // for a version the list does not hold.
        m_backend.route("/dl/changelog.json",
            FakeResponse::json("{\"versions\": [{\"version\": \"" + installed
                + "\", \"date\": \"2026-01-05\", \"changes\": [{\"type\": \"new\", \"text\": "
                  "\"Panels\"}]}]}"));
        MemoryMonitor::createInstance();
        StorageService& storage = StorageService::instance();
        storage.init();
        storage.saveLanguage(QStringLiteral("en"));

        m_view = new RootView(this);
        wireApplication();
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Key events and the active focus both depend on the window being active, so no test may
        // start before that.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The page appears only after the boot, hence the longer wait; the loaded content and the
        // dashboard follow as separate steps.
        QTRY_VERIFY_WITH_TIMEOUT(homePage(), 20000);
        QTRY_VERIFY(std::holds_alternative<ContentLoaded>(ContentController::instance().state()));
        QTRY_COMPARE(st()->body(), QStringLiteral("dashboard"));
    }

    // The home start checked and fetched once; both badges show.
    void badgesShowOnTheButtons()
    {
        QCOMPARE(st()->appVersion(), builtInAppInfo().version);
        // The counts depend on answers from the server, so they are awaited; once both are there,
        // the rest can be checked directly.
        QTRY_COMPARE(st()->notificationCount(), 1);
        QTRY_COMPARE(st()->messageCount(), 1);
        QVERIFY(st()->updateAvailable());
        QCOMPARE(m_backend.requestsTo("/dl/manifest.json").size(), 1);
        QCOMPARE(m_backend.requestsTo("/dl/changelog.json").size(), 1);
        QCOMPARE(item(QStringLiteral("notificationsButton"))->property("count").toInt(), 1);
        QCOMPARE(item(QStringLiteral("messagesButton"))->property("count").toInt(), 1);
        QVERIFY(item(QStringLiteral("updateNow"))->isVisible());
    }

    void buttonsOpenTheirPanels_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("frame");
        QTest::newRow("notifications") << "notificationsButton"
                                       << "notificationsPanel";
        QTest::newRow("messages") << "messagesButton"
                                  << "messagesPanel";
        QTest::newRow("account") << "accountButton"
                                 << "accountPanel";
        QTest::newRow("update") << "updateNow"
                                << "updateDialogFrame";
    }
    void buttonsOpenTheirPanels()
    {
        QFETCH(QString, button);
        QFETCH(QString, frame);
        QVERIFY(reachByKeys(button));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(popupOpen(frame));
        if (button == QLatin1String("notificationsButton")) {
            // Opening the panel stores 9.9.0 as seen and clears the badge. The update itself stays
            // on offer, and the last row still needs its button.
            QTRY_COMPARE(st()->notificationCount(), 0);
            QCOMPARE(StorageService::instance().noticeSeenVersion(),
                std::optional<QString>(QStringLiteral("9.9.0")));
            QTRY_VERIFY(focusIn(QStringLiteral("updateNowButton")));
        } else if (button == QLatin1String("messagesButton")) {
            QTRY_COMPARE(st()->messageCount(), 0);
            QTRY_VERIFY(focusIn(QStringLiteral("panelOk")));
        } else if (button == QLatin1String("accountButton")) {
            QTRY_VERIFY(focusIn(QStringLiteral("deviceKeyRow")));
        } else {
            QTRY_VERIFY(
                item(QStringLiteral("updateFound")) && item(QStringLiteral("updateFound"))->isVisible());
        }
        QTest::keyClick(window(), Qt::Key_Escape);
        // The frame has to leave the item tree, not just be hidden, so the next search by name
        // cannot find a closed panel.
        QTRY_VERIFY(!item(frame));
        // The next row starts its key presses from here, so a lost focus would also upset the row
        // after this one.
        QTRY_VERIFY(focusIn(button));
        QCOMPARE(item(QStringLiteral("notificationsButton"))->property("count").toInt(),
            st()->notificationCount());
    }

    // The settings page's account and update tiles open the same panel and
    // dialog; the update tile carries the badge while an update is offered.
    void settingsTilesOpenThem_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("frame");
        QTest::newRow("account") << "account"
                                 << "accountPanel";
        QTest::newRow("update") << "update"
                                << "updateDialogFrame";
    }
    void settingsTilesOpenThem()
    {
        QFETCH(QString, icon);
        QFETCH(QString, frame);
        st()->selectSection(8);
        QTRY_VERIFY(item(QStringLiteral("settingsTile0")));
        QQuickItem* tile0 = item(QStringLiteral("settingsTile0"));
        // The page gives its first tile the focus when it opens. Waiting for that keeps it from
        // taking the focus back from the tile chosen below.
        QTRY_VERIFY(tile0->hasActiveFocus());
        QObject* settings = nullptr;
        // Walks up from the tile to the nearest ancestor that carries a page state; the entries
        // are read from there.
        for (QQuickItem* i = tile0; i && !settings; i = i->parentItem())
            settings = i->property("pageState").value<QObject*>();
        QVERIFY(settings);
        const QVariantList entries = settings->property("entries").toList();
        int index = -1;
        // Tiles are named by position only, so the icon is looked up in the entries and its index
        // gives the name: index 3 is settingsTile3.
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].toMap().value("icon").toString() == icon)
                index = i;
        QVERIFY(index >= 0);
        // The notice was already marked as seen by the earlier test, so this badge follows the
        // offered update and not the notification count.
        if (icon == QLatin1String("update"))
            QVERIFY(entries[index].toMap().value("showBadge").toBool());
        QQuickItem* tile = item(QStringLiteral("settingsTile%1").arg(index));
        QVERIFY(tile);
        tile->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(popupOpen(frame));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(frame));
        // The focus must come back to the tile that opened the popup, not to the first tile of the
        // page.
        QTRY_VERIFY(tile->hasActiveFocus());
    }
};

QTEST_MAIN(TopBarWiringTest)
#include "tst_top_bar_wiring.moc"
