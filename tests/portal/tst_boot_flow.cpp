// The program's boot as main wires it, end to end: the fake backend
// (127.0.0.2) lists an Xtream playlist of the fake panel; the splash
// registers, syncs, loads that playlist through the one content controller
// and replaces itself with the home screen, with no way back.
#include "app/app_wiring.h"
#include "catalogue/content/content_controller.h"
#include "core/base/memory_monitor.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "portal/backend_address.h"
#include "support/fake_backend.h"
#include "support/fake_panel.h"
#include "support/log_capture.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace vexo;
using namespace vexo::test;

class BootFlowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    // Both fakes are members, not locals, so they still answer while the view and the other locals
    // of the slot are torn down.
    FakeBackend m_backend;
    FakePanel m_panel;

private slots:
    void portalPlaylistLoadsAndHomeReplacesTheSplash()
    {
        QVERIFY(m_data.isValid());
        // Comes before the first StorageService::instance() call: the data path depends on this
        // variable and on the two names below, and storage opened earlier could land outside the
        // temporary folder.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        MemoryMonitor::createInstance();
        m_panel.password = QStringLiteral("Pw9secretZ");
        m_panel.setAccount(QStringLiteral("Active"), QDateTime::currentSecsSinceEpoch() + 30 * 86400);
        QVERIFY(m_panel.listen());
        QVERIFY(m_backend.listen());
        qputenv(kBackendUrlVariable, m_backend.baseUrl().toUtf8());

        StorageService& storage = StorageService::instance();
        storage.init();
        storage.saveLanguage(QStringLiteral("en"));
        // Read after init(), so the fake backend holds the same id and key that the program
        // registers with.
        m_backend.deviceId = storage.deviceId();
        m_backend.deviceKey = storage.deviceKey();
        m_backend.setPlaylists(
            QStringLiteral("[{\"id\": 11, \"name\": \"Panel\", \"url\": \"%1\", \"type\": \"xtream\", "
                           "\"username\": \"u\", \"password\": \"Pw9secretZ\"}]")
                .arg(m_panel.server())
                .toUtf8());
        // Created before the view and the wiring, so the searches at the end cover what the whole
        // boot logs.
        LogCapture log;

        RootView view;
        wireApplication();
        view.followLanguage();
        // An empty result means success; otherwise it holds the message that QVERIFY2 prints.
        const StepFailure failure = view.start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(view.window()));
        QObject* navigator = view.window()->findChild<QObject*>(QStringLiteral("navigator"));
        QVERIFY(navigator);
        // Asks the navigator afresh on each call, since the splash item is replaced during the
        // wait and a kept pointer would go stale.
        const auto current = [&] { return navigator->property("currentItem").value<QQuickItem*>(); };

        QTRY_VERIFY_WITH_TIMEOUT(current() && current()->objectName() == QStringLiteral("homeScreen"), 20000);
        // A home screen pushed on top of the splash would give a depth of 2.
        QCOMPARE(navigator->property("depth").toInt(), 1);
        QCOMPARE(m_backend.registerCount(), 1);
        QCOMPARE(m_backend.listCount(), 1);
        QCOMPARE(storage.activePlaylist()->id, QStringLiteral("11"));
        // get_if yields null for another state, so a wrong state fails the check below instead of
        // throwing.
        const auto* loaded = std::get_if<ContentLoaded>(&ContentController::instance().state());
        QVERIFY(loaded);
        QVERIFY(loaded->playlist);
        QCOMPARE(loaded->playlist->id, QStringLiteral("11"));
        // One load only: the home screen does not ask again.
        QCOMPARE(m_panel.count(QStringLiteral("get_live_streams")), 1);
        // The back key does not bring the splash back.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        // Nothing signals that a key was ignored, so the event loop runs for 100 ms to let a wrong
        // step back show itself.
        QTest::qWait(100);
        QCOMPARE(current()->objectName(), QStringLiteral("homeScreen"));
        QCOMPARE(log.formsFound(QStringLiteral("Pw9secretZ")), QStringList());
        QCOMPARE(log.formsFound(m_backend.deviceKey), QStringList());
    }
};

QTEST_MAIN(BootFlowTest)
#include "tst_boot_flow.moc"
