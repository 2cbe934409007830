// The player page over the real root view: opened and left through the
// root's navigation requests, with the one content controller following the
// shell's video mode, and the failure texts the page shows.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_qml.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"
#include "home/player_opener.h"
#include "platform/mpv_loader.h"
#include "player/mpv_engine.h"
#include "player/mpv_video_item.h"
#include "player/player_screen.h"
#include "support/drain_events.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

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

class PlayerOpenerTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    QTemporaryDir m_pageDir;
    RootView* m_view = nullptr;
    AppLanguage* m_language = nullptr;

    QObject* navigator() { return m_view->window()->findChild<QObject*>(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    QQuickItem* currentPage() { return navigator()->property("currentItem").value<QQuickItem*>(); }
    PlayerOpener& opener() { return PlayerOpener::instance(); }

    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

private slots:
    // A closed visit's engine replies resolve on a later turn; they are
    // delivered before the next test (and before the program ends).
    void cleanup() { test::drainEvents(); }

    void initTestCase()
    {
        usePlayerGraphicsApi();
        const MpvLoadResult mpv = loadMpvLibrary();
        QVERIFY2(mpv.api, qPrintable(mpv.error));
        m_language = test::installMemoryLanguage(this);
        // A bare first page: the home screen would load the catalogue as soon
        // as it shows; tst_home_app covers that.
        QVERIFY(m_pageDir.isValid());
        const QString page = m_pageDir.filePath(QStringLiteral("BarePage.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nItem { objectName: \"barePage\" }\n");
        f.close();
        RootState::instance()->setHomePage(QUrl::fromLocalFile(page));
        m_view = new RootView(this);
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    }

    // QML's ContentState is the adapter of the one ContentController, made
    // at the first use and kept across language changes.
    void oneContentControllerBehindTheScreens()
    {
        QQmlComponent c(m_view->engine());
        c.setData("import QtQuick\nimport Vexo.Content\n"
                  "QtObject { property string kind: ContentState.kind; property var adapter: ContentState }",
            QUrl());
        QScopedPointer<QObject> probe(c.create());
        QVERIFY2(probe, qPrintable(c.errorString()));
        QCOMPARE(probe->property("kind").toString(), QStringLiteral("initial"));
        auto* adapter = probe->property("adapter").value<ContentStateAdapter*>();
        QCOMPARE(adapter, ContentStateAdapter::instance());
        QCOMPARE(adapter->controller(), &ContentController::instance());
        for (const char* code : { "he", "ar", "en" }) {
            chooseLanguage(QString::fromLatin1(code));
            QScopedPointer<QObject> again(c.create());
            QCOMPARE(again->property("adapter").value<ContentStateAdapter*>(), adapter);
            QCOMPARE(ContentStateAdapter::instance()->controller(), &ContentController::instance());
        }
    }

    // The player page goes over the current page with the shell in video
    // mode, which the controller follows, and leaving it ends the visit and
    // returns to the page below.
    void playerPageOverTheNavigator()
    {
        QCOMPARE(depth(), 1);
        QQuickItem* home = currentPage();
        QString error;
        PlayerScreenState* state = opener().open(oneItem(QString()), 0, &error);
        QVERIFY2(state, qPrintable(error));
        QCOMPARE(opener().current(), state);
        QCOMPARE(depth(), 2);
        QQuickItem* page = currentPage();
        QCOMPARE(PlayerScreen::stateOf(page), state);
        QTRY_VERIFY(ShellState::instance()->videoModeActive());
        QCOMPARE(ContentController::instance().refreshPolicy(), RefreshInSession::refuse);
        // The page fills the window: the shell steps aside for video.
        QTRY_COMPARE(page->width(), qreal(m_view->window()->width()));
        QTRY_VERIFY(MpvHandle::liveCount() == 1);
        QVERIFY(page->findChild<QQuickItem*>(QStringLiteral("playerVideo")));
        // An item without a link says so on the page instead of opening anything.
        QQuickItem* shown = page->findChild<QQuickItem*>(QStringLiteral("playerError"));
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(
            shown->property("text").toString(), QStringLiteral("This channel has no playable stream link."));

        QPointer<QQuickItem> gone(page);
        QPointer<PlayerScreenState> stateGone(state);
        opener().close();
        QVERIFY(!opener().current());
        QCOMPARE(depth(), 1);
        QCOMPARE(currentPage(), home);
        QVERIFY(!ShellState::instance()->videoModeActive());
        QCOMPARE(ContentController::instance().refreshPolicy(), RefreshInSession::inPlace);
        QTRY_VERIFY(!gone);
        QTRY_VERIFY(!stateGone);
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
        opener().close(); // nothing open: nothing happens
        QCOMPARE(depth(), 1);
    }

    // Opening again while a visit runs ends that visit first.
    void secondOpenEndsTheFirstVisit()
    {
        PlayerScreenState* first = opener().open(oneItem(QString()), 0);
        QVERIFY(first);
        QQuickItem* firstPage = currentPage();
        QPointer<QQuickItem> firstGone(firstPage);
        PlayerScreenState* second = opener().open(oneItem(QString()), 0);
        QVERIFY(second);
        QVERIFY(first->isDisposed());
        QTRY_VERIFY(!firstGone);
        QCOMPARE(depth(), 2);
        QCOMPARE(PlayerScreen::stateOf(currentPage()), second);
        QTRY_COMPARE(MpvHandle::liveCount(), 1);
        opener().close();
        QCOMPARE(depth(), 1);
        QTRY_COMPARE(MpvHandle::liveCount(), 0);
    }

    // The page's texts are translated: without an engine the generic failure
    // shows, in Arabic after the language changes, and never a key.
    void failureTextsAreTranslated()
    {
        opener().setEngineFactory([] { return std::unique_ptr<PlayerEngine>(); });
        PlayerScreenState* state = opener().open(oneItem(QStringLiteral("http://u:p@host/live/u/p/1.ts")), 0);
        QVERIFY(state);
        QQuickItem* shown = currentPage()->findChild<QQuickItem*>(QStringLiteral("playerError"));
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->property("text").toString(), trIn(u"en", u"player.failed"));
        chooseLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(shown->property("text").toString(), trIn(u"ar", u"player.failed"));
        QVERIFY(shown->property("text").toString() != trIn(u"en", u"player.failed"));
        opener().close();
        chooseLanguage(QStringLiteral("en"));
        opener().setEngineFactory({});
        QCOMPARE(depth(), 1);
    }

    // Without a page stack following the root's requests nothing opens: no
    // visit, no video mode, and the reason as a message key.
    void noPageStackNoVisit()
    {
        RootState alone(nullptr);
        int engines = 0;
        PlayerOpener::Options options;
        options.root = &alone;
        options.createEngine = [&engines] {
            ++engines;
            return std::unique_ptr<PlayerEngine>();
        };
        PlayerOpener own(options);
        QString error;
        QVERIFY(!own.open(oneItem(QStringLiteral("http://host/1.ts")), 0, &error));
        QCOMPARE(error, QStringLiteral("player.failed"));
        QVERIFY(!own.current());
        QCOMPARE(engines, 0);
        QVERIFY(!ShellState::instance()->videoModeActive());
        QCOMPARE(depth(), 1);
    }
};

QTEST_MAIN(PlayerOpenerTest)
#include "tst_player_opener.moc"
