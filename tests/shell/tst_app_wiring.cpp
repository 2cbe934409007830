// The application's wiring over the real root view: the one content
// controller behind the root's provider and the player page over the
// navigator.
#include "app/app_wiring.h"
#include "catalogue/content/content_controller.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"
#include "platform/mpv_loader.h"
#include "player/mpv_engine.h"
#include "player/mpv_video_item.h"
#include "player/player_screen.h"
#include "support/drain_events.h"
#include "support/temp_app_folder.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace vexo;

namespace {
ItemList oneItem(const QString& url)
{
    ContentItem item;
    item.id = QStringLiteral("c1");
    item.name = QStringLiteral("Channel one");
    item.streamUrl = url;
    item.category = QStringLiteral("News");
    item.type = QStringLiteral("live");
    return std::make_shared<const ItemVector>(ItemVector { item });
}
} // namespace

class AppWiringTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    QTemporaryDir m_pageDir;
    RootView* m_view = nullptr;
    PlayerLauncher* m_player = nullptr;

    QObject* navigator() { return m_view->window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }

private slots:
    // A closed visit's engine replies resolve on a later turn; they are
    // delivered before the next test (and before the program ends).
    void cleanup() { test::drainEvents(); }

    void initTestCase()
    {
        usePlayerGraphicsApi();
        const MpvLoadResult mpv = loadMpvLibrary();
        QVERIFY2(mpv.api, qPrintable(mpv.error));
        // A bare first page: the start page would look the controller up
        // (and load) as soon as it shows; tst_start_page covers that.
        QVERIFY(m_pageDir.isValid());
        const QString page = m_pageDir.filePath(QStringLiteral("BarePage.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nItem { objectName: \"barePage\" }\n");
        f.close();
        RootState::instance()->setHomePage(QUrl::fromLocalFile(page));
        provideContentController();
        m_view = new RootView(this);
        m_player = new PlayerLauncher(*m_view, {}, this);
        m_player->install();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    }

    // The provider gives the one ContentController, made at the first lookup
    // and kept across language changes; QML sees its state.
    void oneContentControllerBehindTheRoot()
    {
        RootState* root = RootState::instance();
        QCOMPARE(root->contentControllerConstructions(), 0);
        QObject* first = root->contentController();
        QCOMPARE(first, static_cast<QObject*>(&ContentController::instance()));
        for (const char* code : { "he", "ar", "en" }) {
            root->setLanguageCode(QString::fromLatin1(code));
            QCOMPARE(root->contentController(), first);
        }
        QCOMPARE(root->contentControllerConstructions(), 1);

        QQmlComponent c(m_view->engine());
        c.setData("import QtQuick\nimport Vexo.Content\nimport Vexo.Shell\n"
                  "QtObject { property string kind: ContentState.kind; property var controller: "
                  "RootState.contentController }",
            QUrl());
        QScopedPointer<QObject> probe(c.create());
        QVERIFY2(probe, qPrintable(c.errorString()));
        QCOMPARE(probe->property("kind").toString(), QStringLiteral("initial"));
        QCOMPARE(probe->property("controller").value<QObject*>(), first);
    }

    // The player page goes over the current page with the shell in video
    // mode, and leaving it ends the visit and returns to the page below.
    void playerPageOverTheNavigator()
    {
        QCOMPARE(depth(), 1);
        QQuickItem* home = currentPage();
        QString error;
        QQuickItem* page = RootState::instance()->openPlayer(oneItem(QString()), 0, &error);
        QVERIFY2(page, qPrintable(error));
        QCOMPARE(depth(), 2);
        QCOMPARE(currentPage(), page);
        PlayerScreenState* state = PlayerScreen::stateOf(page);
        QVERIFY(state);
        QTRY_VERIFY(ShellState::instance()->videoModeActive());
        QCOMPARE(ContentController::instance().refreshPolicy(), RefreshInSession::refuse);
        // The page fills the window: the shell steps aside for video.
        QTRY_COMPARE(page->width(), qreal(m_view->window()->width()));
        QTRY_VERIFY(MpvHandle::liveCount() == 1);
        QVERIFY(page->findChild<QQuickItem*>(QStringLiteral("playerVideo")));
        // An item without a link reports it instead of opening anything.
        QTRY_VERIFY(!state->errorMessage().isEmpty());

        QPointer<QQuickItem> gone(page);
        RootState::instance()->closePlayer();
        QVERIFY(!gone);
        QCOMPARE(depth(), 1);
        QCOMPARE(currentPage(), home);
        QVERIFY(!ShellState::instance()->videoModeActive());
        QCOMPARE(ContentController::instance().refreshPolicy(), RefreshInSession::inPlace);
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
        RootState::instance()->closePlayer(); // nothing open: nothing happens
        QCOMPARE(depth(), 1);
    }

    // Opening again while a visit runs ends that visit first.
    void secondOpenEndsTheFirstVisit()
    {
        QQuickItem* first = RootState::instance()->openPlayer(oneItem(QString()), 0);
        QVERIFY(first);
        QPointer<QQuickItem> firstGone(first);
        QQuickItem* second = RootState::instance()->openPlayer(oneItem(QString()), 0);
        QVERIFY(second);
        QVERIFY(!firstGone);
        QCOMPARE(depth(), 2);
        QCOMPARE(currentPage(), second);
        RootState::instance()->closePlayer();
        QCOMPARE(depth(), 1);
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
    }
};

QTEST_MAIN(AppWiringTest)
#include "tst_app_wiring.moc"
