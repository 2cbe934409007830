// The splash's views, the portal panel and the shared dialogs in the root
// window, in English and Arabic: the first-run card with a QR code that
// decodes (from the window's own pixels) to the portal link and its sync
// button driven by keys, the broken-link card with the account card, the
// loading view, and the notice and confirmation dialogs by keys.
// With VEXO_SHOT_DIR set, each view is also saved there as a PNG.
#include "core/base/memory_monitor.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/models/xtream_account.h"
#include "core/shell/dialog_service.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/storage_service.h"
#include "portal/backend_address.h"
#include "portal/backend_client.h"
#include "portal/playlists_page_state.h"
#include "portal/scripted_controller.h"
#include "portal/splash_state.h"
#include "portal/zbar_decode.h"
#include "support/fake_backend.h"
#include "support/find_item.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;

class PortalScreensTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    FakeBackend m_backend;
    RootView* m_view = nullptr;
    ScriptedController* m_controller = nullptr;
    bool m_hideDemo = true;

    QQuickWindow* window() { return m_view->window(); }
    QObject* navigator() { return window()->findChild<QObject*>(QStringLiteral("navigator")); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* onPage(const char* name) { return findItem(currentPage(), QString::fromLatin1(name)); }
    SplashState* splash() { return currentPage()->property("splashState").value<SplashState*>(); }
    QQuickItem* popupItem(const char* name)
    {
        return findItem(window()->contentItem()->parentItem(), QString::fromLatin1(name));
    }
    bool dialogOpen()
    {
        QObject* host = window()->findChild<QObject*>(QStringLiteral("dialogHost"));
        QObject* popup = host ? host->property("popup").value<QObject*>() : nullptr;
        return popup && popup->property("opened").toBool();
    }

    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VEXO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(150);
        window()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // The playlists page's heading and count start where the cards start:
    // at the left edge of their column, or at its right edge right to left.
    bool headingAtStartSide(bool rightToLeft)
    {
        for (const char* name : { "playlistHeading", "playlistCount" }) {
            QQuickItem* item = onPage(name);
            if (!item || !item->parentItem())
                return false;
            const qreal start
                = rightToLeft ? item->parentItem()->width() - (item->x() + item->width()) : item->x();
            if (qAbs(start) > 0.5) {
                qWarning("%s starts %g px from its column's start side", name, start);
                return false;
            }
        }
        return true;
    }
    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(AppLanguage::instance()->setLanguage(code));
        QTRY_COMPARE(RootState::instance()->languageCode(), code);
    }
    void pushSplash()
    {
        QVERIFY(RootState::instance()->requestPush(SplashState::pageUrl(), nullptr));
        QTRY_VERIFY(splash());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        QVERIFY(m_backend.listen());
        qputenv(kBackendUrlVariable, m_backend.baseUrl().toUtf8());
        MemoryMonitor::createInstance();
        StorageService& storage = StorageService::instance();
        storage.init();
        storage.saveLanguage(QStringLiteral("en"));
        m_backend.deviceId = storage.deviceId();
        m_backend.deviceKey = storage.deviceKey();

        m_controller = new ScriptedController(&storage);
        m_controller->setParent(this);
        SplashState::Options o;
        o.controller = m_controller;
        o.timings.firstRunDelay = std::chrono::milliseconds(10);
        o.activePlaylist = [this]() -> std::optional<PlaylistEntry> {
            std::optional<PlaylistEntry> a = StorageService::instance().activePlaylist();
            if (m_hideDemo && a && isDemoEntry(*a))
                return std::nullopt;
            return a;
        };
        SplashState::setDefaultOptions(o);

        m_view = new RootView(this);
        RootState::instance()->setHomePage(SplashState::pageUrl());
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // No playlist: the first-run card beside the portal panel; the QR code
    // on screen is the portal link with id and key.
    void firstRunCard()
    {
        QTRY_VERIFY(onPage("firstRunCard"));
        QVERIFY(onPage("portalPanel"));
        QCOMPARE(m_backend.registerCount(), 1);
        QTest::qWait(100);
        const QImage frame = window()->grabWindow();
        QCOMPARE(decodeQrCodes(frame), QStringList { BackendClient::instance().portalUrl() });
        QCOMPARE(findItem(onPage("deviceKeyRow"), QStringLiteral("valueText"))->property("text").toString(),
            StorageService::instance().deviceKey());
        shot(QStringLiteral("splash-firstrun-en"));

        // The sync button has the focus: Enter syncs; the portal has nothing.
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(onPage("syncMessage")->property("text").toString(), vexo::tr(u"splash.syncNone"));
        QCOMPARE(m_backend.listCount(), 2);
        shot(QStringLiteral("splash-firstrun-synced-en"));
    }

    void dialogsByKeys()
    {
        DialogService* dialogs = DialogService::instance();
        dialogs->showNotice(
            QStringLiteral("Cache cleared"), QStringLiteral("Watch history and saved lists were removed."));
        QTRY_VERIFY(dialogOpen());
        shot(QStringLiteral("dialog-notice-en"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogOpen());
        QCOMPARE(dialogs->openDialogs(), 0);

        // Enter at once: the focus starts on cancel.
        auto answer = [&](std::function<void()> keys) {
            std::optional<bool> result;
            auto task = [&]() -> QCoro::Task<void> {
                result = co_await dialogs->confirmAction(QStringLiteral("Delete this playlist?"));
            };
            task();
            [&] { QTRY_VERIFY(dialogOpen()); }();
            keys();
            [&] { QTRY_VERIFY(result.has_value()); }();
            [&] { QTRY_VERIFY(!dialogOpen()); }();
            return result.value_or(true);
        };
        QCOMPARE(answer([&] { QTest::keyClick(window(), Qt::Key_Return); }), false);
        QCOMPARE(answer([&] { QTest::keyClick(window(), Qt::Key_Escape); }), false);
        QCOMPARE(answer([&] {
            shot(QStringLiteral("dialog-confirm-en"));
            QTest::keyClick(window(), Qt::Key_Right);
            QTest::keyClick(window(), Qt::Key_Return);
        }),
            true);
        // A tap outside the dialog.
        QCOMPARE(answer([&] { QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, 5)); }), false);
    }

    // A failed load: the broken-link card with the playlist's name, the
    // error text and the stored account.
    void brokenLinkCard()
    {
        m_hideDemo = false;
        StorageService& storage = StorageService::instance();
        storage.addPlaylist(PlaylistEntry(QStringLiteral("9"), QStringLiteral("Living Room TV"),
            QStringLiteral("http://127.0.0.2:9/list.m3u"), QStringLiteral("m3u")));
        m_backend.setPlaylists(
            "[{\"id\": 9, \"name\": \"Living Room TV\", \"url\": \"http://127.0.0.2:9/list.m3u\"}]");
        XtreamAccountInfo account;
        account.status = QStringLiteral("Active");
        account.expiresAt = QDateTime::currentDateTime().addDays(3);
        account.maxConnections = 2;
        account.activeConnections = 1;
        account.isTrial = true;
        storage.saveXtreamAccount(account);
        m_controller->answer = ContentError { QStringLiteral("err.http:404") };
        pushSplash();
        QTRY_VERIFY(onPage("brokenLinkCard"));
        QCOMPARE(onPage("bootError")->property("text").toString(),
            trArgs(u"err.http", { { QStringLiteral("code"), QStringLiteral("404") } }));
        QCOMPARE(onPage("brokenPlaylistName")->property("text").toString(), QStringLiteral("Living Room TV"));
        QVERIFY(onPage("accountCard")->isVisible());
        shot(QStringLiteral("splash-brokenlink-en"));
    }

    void arabic()
    {
        chooseLanguage(QStringLiteral("ar"));
        QTRY_VERIFY(onPage("brokenLinkCard"));
        shot(QStringLiteral("splash-brokenlink-ar"));
        DialogService::instance()->showNotice(QStringLiteral("\u062A\u0645"), vexo::tr(u"dev.syncFailed"));
        QTRY_VERIFY(dialogOpen());
        shot(QStringLiteral("dialog-notice-ar"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogOpen());

        m_controller->answer.reset(); // the load runs on: the loading view
        pushSplash();
        QTRY_VERIFY(onPage("splashLoading")->isVisible());
        shot(QStringLiteral("splash-loading-ar"));

        m_hideDemo = true;
        StorageService::instance().removePlaylist(QStringLiteral("9"));
        m_backend.setPlaylists("[]");
        pushSplash();
        QTRY_VERIFY(onPage("firstRunCard"));
        shot(QStringLiteral("splash-firstrun-ar"));
        chooseLanguage(QStringLiteral("en"));
    }

    // The playlists page with several playlists (one with "user:pass@"),
    // the device screen from its add card, the sync by keys with a locked
    // playlist, and the PIN dialog; then both in Arabic.
    void playlistsPageAndDeviceScreen()
    {
        m_backend.setPlaylists(
            "[{\"id\": 1, \"name\": \"Living Room\", \"url\": "
            "\"http://user:S3cretPw@tv.example:8080/list.m3u\"},"
            " {\"id\": 2, \"name\": \"Panel\", \"url\": \"http://panel.example:80\", \"type\": \"xtream\","
            " \"username\": \"u\", \"password\": \"p\"},"
            " {\"id\": 3, \"name\": \"News\", \"url\": "
            "\"http://news.example/get.php?username=a&password=b\"},"
            " {\"id\": 7, \"name\": \"Kids\", \"url\": \"\"}]");
        m_backend.reveal[QStringLiteral("1234")]
            = FakeResponse::json("{\"url\": \"http://kids.example/kids.m3u\"}");
        QVERIFY(QCoro::waitFor(BackendClient::instance().syncRemotePlaylists()).success);
        QVERIFY(RootState::instance()->requestPush(PlaylistsPageState::pageUrl(), nullptr));
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("playlistsPage"));
        QQuickItem* card = onPage("playlistCard_1");
        QVERIFY(card);
        const QString subtitle
            = findItem(card, QStringLiteral("playlistSubtitle"))->property("text").toString();
        QCOMPARE(subtitle, QStringLiteral("http://tv.example:8080/list.m3u"));
        QCOMPARE(findItem(onPage("playlistCard_3"), QStringLiteral("playlistSubtitle"))
                     ->property("text")
                     .toString(),
            QStringLiteral("http://news.example/get.php"));
        shot(QStringLiteral("playlists-en"));
        QVERIFY(headingAtStartSide(false));

        QQuickItem* add = onPage("addPlaylistCard");
        QTest::mouseClick(window(), Qt::LeftButton, {},
            add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("deviceScreen"));
        QTRY_VERIFY(onPage("deviceSync")->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(onPage("deviceMessage")->isVisible());
        QVERIFY(onPage("lockedBox")->isVisible());
        shot(QStringLiteral("device-en"));

        QQuickItem* unlock = onPage("unlock_7");
        QVERIFY(unlock);
        QTest::mouseClick(window(), Qt::LeftButton, {},
            unlock->mapToScene(QPointF(unlock->width() / 2, unlock->height() / 2)).toPoint());
        QObject* pin = currentPage()->findChild<QObject*>(QStringLiteral("pinDialog"));
        QVERIFY(pin);
        QTRY_VERIFY(pin->property("opened").toBool());
        for (const char c : { '1', '2', '3', '4' })
            QTest::keyClick(window(), c);
        shot(QStringLiteral("pin-dialog-en"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!onPage("lockedBox")->isVisible());
        QCOMPARE(StorageService::instance().activePlaylist()->id, QStringLiteral("7"));
        shot(QStringLiteral("device-unlocked-en"));

        chooseLanguage(QStringLiteral("ar"));
        shot(QStringLiteral("device-ar"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("playlistsPage"));
        shot(QStringLiteral("playlists-ar"));
        QVERIFY(headingAtStartSide(true));
        chooseLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(PortalScreensTest)
#include "tst_portal_screens.moc"
