/*
 * Runs the real root view with a small probe page and checks its window, focus wiring, page stack
 * and language handling from the outside. initTestCase() configures the root and installs the
 * language before it starts the view, and all tests then share that one view, so the stored
 * language, the system locales and the current direction carry over from one test to the next.
 * Tests therefore set the language they need at their start, and several go back to "en" at their
 * end. The last test loads a window of its own to check how clicks are scaled.
 */
#include "core/focus/focus_group.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"
#include "core/i18n/app_language.h"
#include "core/shell/lifecycle_observer.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/shell/shell_state.h"

#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;

namespace {
// Two tiles of equal size in a Row, so their x order alone tells the direction. In a row W wide,
// left to right puts "first" at 0 and "second" at 100; mirrored, they sit at W - 100 and W - 200.
const char* const kProbePage = R"(
import QtQuick
import Vexo.Focus
Item {
    objectName: "probePage"
    Row {
        objectName: "probeRow"
        anchors.fill: parent
        FocusTile { objectName: "first"; width: 100; height: 10 }
        FocusTile { objectName: "second"; width: 100; height: 10 }
    }
}
)";
} // namespace

class RootViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created once in initTestCase() and owned by this object through its parent.
    RootView* m_view = nullptr;
    // Counts the runs of the policy factory; it must stay at 1 through all language changes.
    int m_policies = 0;
    // The group and the policy as the traversal hook last received them, kept to compare with what
    // the root reports.
    QQuickItem* m_group = nullptr;
    QObject* m_policySeen = nullptr;
    // The language store and system locales the test's AppLanguage sees.
    std::optional<QString> m_storedLanguage;
    // What the system reports when AppLanguage asks. The getter returns the current value at each
    // call, so assigning here is enough to simulate a changed system locale.
    SystemLocales m_system { { QStringLiteral("tr-TR") }, QStringLiteral("tr_TR") };
    AppLanguage* m_language = nullptr;

    // Waits for the whole change, including the write to the store, and checks that it took
    // effect. A failed compare returns from this helper only, not from the calling test.
    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(m_language->setLanguage(code));
        QCOMPARE(m_language->code(), code);
    }

    // Looks in the window first and then in the page on top of the stack. Null means that neither
    // place has an item of that name.
    QQuickItem* find(const char* name)
    {
        const QString wanted = QString::fromLatin1(name);
        if (auto* hit = m_view->window()->findChild<QQuickItem*>(wanted))
            return hit;
        // Pages pushed on the stack are not QObject children of the window.
        auto* nav = m_view->window()->findChild<QQuickItem*>(QStringLiteral("navigator"));
        auto* page = nav ? nav->property("currentItem").value<QQuickItem*>() : nullptr;
        if (!page)
            return nullptr;
        // findChild() looks at descendants only, so the page's own name is compared first.
        return page->objectName() == wanted ? page : page->findChild<QQuickItem*>(wanted);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString page = m_dir.filePath(QStringLiteral("ProbePage.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The page has to be written and closed before start(), because the root loads it from
        // disk by its URL.
        f.write(kProbePage);
        f.close();

        RootState* root = RootState::instance();
        // The home page, the factory and the hook are all set before the view exists, so the first
        // page and its focus group already go through them.
        root->setHomePage(QUrl::fromLocalFile(page));
        // The root's own focus wiring, watched.
        root->setTraversalPolicyFactory([this](QObject* parent) {
            ++m_policies;
            return makeRootTraversalPolicy(parent);
        });
        // Records the arguments and then does the normal wiring, so focus still works as it would
        // without the test's hook.
        root->setTraversalGroupHook([this](QQuickItem* group, QObject* policy) {
            m_group = group;
            m_policySeen = policy;
            useRootTraversalPolicy(group, policy);
        });
        // The store is a member variable and its setter finishes without suspending, so a choice
        // never waits for real storage.
        m_language = new AppLanguage(
            { [this] { return m_storedLanguage; },
                [this](const QString& code) -> QCoro::Task<void> {
                    m_storedLanguage = code;
                    co_return;
                } },
            [this] { return m_system; }, this);
        // Installed before the view is created, since followLanguage() below needs a language to
        // follow.
        AppLanguage::install(m_language);

        m_view = new RootView(this);
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        // start() returns an empty optional on success; otherwise the value is the text to report.
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    }

    // Runs first. The root starts in AppLanguage's language (here the system's).
    void rootStartsInTheAppLanguage()
    {
        // Nothing is stored yet, so the language comes from m_system: "tr-TR" gives "tr".
        QCOMPARE(m_language->code(), QStringLiteral("tr"));
        QCOMPARE(RootState::instance()->languageCode(), QStringLiteral("tr"));
        QCOMPARE(QLocale().name().left(2), QStringLiteral("tr"));
    }

    void windowAndFirstPage()
    {
        QQuickWindow* w = m_view->window();
        QCOMPARE(w->title(), QStringLiteral("VEXO Player Pro"));
        QCOMPARE(w->color(), QColor::fromRgba(0xFF020205));
        QObject* nav = find("navigator");
        QVERIFY(nav);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QVERIFY(find("probePage"));
        // The traversal group got one policy, made once.
        QCOMPARE(m_policies, 1);
        QVERIFY(m_group);
        QCOMPARE(m_group->objectName(), QStringLiteral("traversalGroup"));
        QCOMPARE(m_policySeen, RootState::instance()->traversalPolicy());
        QVERIFY(m_policySeen);
    }

    // One FocusRoot is the traversal group, using the root's policy; it set up
    // the key mode listener and the traditional highlight when it completed.
    void focusRootUsesTheRootPolicy()
    {
        // The hook passes plain item and object pointers; the casts prove the real types before
        // the policy is compared.
        auto* group = qobject_cast<FocusRoot*>(m_group);
        QVERIFY(group);
        auto* policy = qobject_cast<RevealingTraversalPolicy*>(m_policySeen);
        QVERIFY(policy);
        QCOMPARE(group->policy(), policy);
        // A second group in the window would split the traversal between two policies.
        QCOMPARE(m_view->window()->findChildren<FocusTraversalGroup*>().size(), 1);
        // It holds the scaled shell, which holds the page stack.
        QQuickItem* shell = find("shell");
        QVERIFY(shell);
        QVERIFY(group->isAncestorOf(shell));
        QVERIFY(shell->isAncestorOf(find("navigator")));
        QVERIFY(RemoteNavigation::instance()->listenerInstalled());
        QVERIFY(RemoteNavigation::instance()->highlightWasTraditional().has_value());
    }

    // Arrow keys at the window move focus through the root's policy, and the
    // mirrored layout turns the row around.
    void arrowsMoveThroughTheRootPolicy_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("towardSecond");
        // The key that leads from "first" to "second": Right when "second" lies to the right, Left
        // when the row is mirrored.
        QTest::newRow("en") << "en" << int(Qt::Key_Right);
        QTest::newRow("he") << "he" << int(Qt::Key_Left);
    }
    void arrowsMoveThroughTheRootPolicy()
    {
        QFETCH(QString, code);
        QFETCH(int, towardSecond);
        // Goes straight to the root and not through AppLanguage, so the store is left untouched.
        RootState::instance()->setLanguageCode(code);
        QQuickItem* first = find("first");
        QQuickItem* second = find("second");
        QVERIFY(first && second);
        auto* firstNode = first->property("node").value<FocusNode*>();
        auto* secondNode = second->property("node").value<FocusNode*>();
        QVERIFY(firstNode && secondNode);
        // The policy has to see the final positions, so the row must have turned before a key is
        // sent.
        QTRY_COMPARE(first->x() > second->x(), RootState::instance()->rightToLeft());
        // Activation is asynchronous, so the focus checks below retry until the window has caught
        // up.
        m_view->window()->requestActivate();
        firstNode->requestFocus();
        QTRY_COMPARE(FocusManager::instance()->primaryFocus(), firstNode);
        QTest::keyClick(m_view->window(), Qt::Key(towardSecond));
        QTRY_COMPARE(FocusManager::instance()->primaryFocus(), secondNode);
        // The focus manager's node and the window's own active item must agree, or keys would go
        // to a different item than the highlight shows.
        QVERIFY(second->hasActiveFocus());
        RootState::instance()->setLanguageCode(QStringLiteral("en"));
        // Language changes keep the one policy.
        QCOMPARE(m_policies, 1);
        QCOMPARE(RootState::instance()->traversalPolicy(), m_policySeen);
    }

    void languageSetsDirection_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("he") << "he" << true;
        QTest::newRow("tr") << "tr" << false;
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("ku") << "ku" << true;
        QTest::newRow("en") << "en" << false;
    }
    void languageSetsDirection()
    {
        QFETCH(QString, code);
        QFETCH(bool, rtl);
        RootState::instance()->setLanguageCode(code);
        QQuickItem* first = find("first");
        QQuickItem* second = find("second");
        QVERIFY(first && second);
        // Retried because the layout may need a pass. Together with the two checks below it covers
        // the three places a language reaches: the page, the application direction and the default
        // locale.
        QTRY_COMPARE(first->x() > second->x(), rtl);
        QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The locale name may carry a region, as in "tr_TR", so only its first two letters are
        // compared.
        QCOMPARE(QLocale().name().left(2), code);
    }

    // The page stack follows the root's navigation requests: a pushed page
    // goes over the first page holding its state, and goes again on a pop
    // request for that state only.
    void navigationRequestsMoveThePageStack()
    {
        RootState* root = RootState::instance();
        QObject* nav = find("navigator");
        QQuickItem* first = find("probePage");
        QVERIFY(nav && first);
        const QString page = m_dir.filePath(QStringLiteral("StatePage.qml"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A required property makes the page fail to load unless the state is handed over at
        // creation. The "seen" binding shows that QML can read the state as well.
        f.write("import QtQuick\nItem { objectName: \"statePage\"; required property QtObject screenState\n"
                "  property string seen: screenState.objectName }\n");
        f.close();
        QObject state;
        state.setObjectName(QStringLiteral("the state"));
        QObject other;

        QVERIFY(root->requestPush(QUrl::fromLocalFile(page), &state));
        // Checked without waiting: the push of a local file has to be complete when requestPush()
        // returns.
        QCOMPARE(nav->property("depth").toInt(), 2);
        QQuickItem* top = find("statePage");
        QVERIFY(top);
        QCOMPARE(top->property("screenState").value<QObject*>(), &state);
        QCOMPARE(top->property("seen").toString(), QStringLiteral("the state"));
        // The state lives on this test's stack, so a QML engine that collected it would delete
        // memory it does not own.
        QCOMPARE(QJSEngine::objectOwnership(&state), QJSEngine::CppOwnership);

        // A state that no page holds must leave the stack alone.
        root->requestPop(&other);
        QCOMPARE(nav->property("depth").toInt(), 2);
        // The page may outlive the pop for a while, for instance during a transition, so its
        // destruction is awaited through a guarded pointer.
        QPointer<QQuickItem> gone(top);
        root->requestPop(&state);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QCOMPARE(find("probePage"), first);
        QTRY_VERIFY(!gone);
        // The first page never goes by a request.
        root->requestPop(nullptr);
        // The page of this state is already gone, so a repeated request finds nothing to remove.
        root->requestPop(&state);
        QCOMPARE(nav->property("depth").toInt(), 1);
    }

    // A language chosen at run time re-lays the open page out in place: the
    // direction flips at once for "he" and "ar", the locale follows, and the
    // page stays the same object.
    void runTimeLanguageChangeMirrorsInPlace_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("he") << QStringList { "he" };
        QTest::newRow("ar") << QStringList { "ar" };
        QTest::newRow("tr") << QStringList { "tr" };
        // Covers a change that keeps the direction (ar to he) as well as one flip each way (he to
        // en, en to ar).
        QTest::newRow("ar, he, en, ar") << QStringList { "ar", "he", "en", "ar" };
    }
    void runTimeLanguageChangeMirrorsInPlace()
    {
        QFETCH(QStringList, codes);
        RootState* root = RootState::instance();
        // A known start: the root and AppLanguage may disagree after tests that set only the root.
        chooseLanguage(QStringLiteral("en"));
        QQuickItem* page = find("probePage");
        QQuickItem* first = find("first");
        QQuickItem* second = find("second");
        QVERIFY(page && first && second);
        // Lets the starting layout settle, so that the loop can check each change without waiting.
        QTRY_VERIFY(first->x() < second->x());

        for (const QString& code : codes) {
            chooseLanguage(code);
            const bool rtl = code == QLatin1String("he") || code == QLatin1String("ar");
            // At once: no event loop turn between the choice and the layout.
            QCOMPARE(root->languageCode(), code);
            QCOMPARE(root->rightToLeft(), rtl);
            QCOMPARE(first->x() > second->x(), rtl);
            QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
            QCOMPARE(QLocale().name().left(2), code);
            QCOMPARE(find("probePage"), page);
        }
        // Read before the reset to "en" below: after the row "ar, he, en, ar" the store holds
        // "ar".
        QCOMPARE(m_storedLanguage, std::optional<QString>(codes.last()));
        chooseLanguage(QStringLiteral("en"));
    }

    // With no stored choice, a system locale change and a resume re-sync the
    // language through the root's lifecycle observer; a stored choice holds.
    void lifecycleResyncsTheLanguage()
    {
        RootState* root = RootState::instance();
        // Earlier tests leave "en" in the store, and a stored choice would hide the system locale.
        m_storedLanguage.reset();
        m_system = { { QStringLiteral("ar-EG") }, QStringLiteral("ar_EG") };
        QEvent change(QEvent::LocaleChange);
        // Delivered before sendEvent returns, so the new language can be checked on the next line.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(m_language->code(), QStringLiteral("ar"));
        QCOMPARE(root->languageCode(), QStringLiteral("ar"));
        QVERIFY(root->rightToLeft());

        m_system = { { QStringLiteral("de-DE") }, QStringLiteral("de_DE") };
        // Stands for a resume by calling the observer directly; the application's real state does
        // not change.
        m_view->lifecycle()->onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(root->languageCode(), QStringLiteral("de"));
        QVERIFY(!root->rightToLeft());

        // Written to the store directly, with no change announced. The system now says Hebrew, but
        // both triggers below must keep "de".
        m_storedLanguage = QStringLiteral("de");
        m_system = { { QStringLiteral("he-IL") }, QStringLiteral("he_IL") };
        m_view->lifecycle()->onApplicationStateChanged(Qt::ApplicationActive);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(root->languageCode(), QStringLiteral("de"));
        chooseLanguage(QStringLiteral("en"));
    }

    void clickReachesCanvasCoordinates()
    {
        // A separate engine with only the scaled shell in its window; both go when the test ends.
        // The import path lets it find the Vexo modules in the resources.
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(R"(
import QtQuick
import Vexo.Shell
Window {
    width: 1280; height: 720; visible: true
    property point hit: Qt.point(-1, -1)
    property alias shell: shell
    ScaledAppShell {
        id: shell
        anchors.fill: parent
        MouseArea {
            anchors.fill: parent
            onPressed: (m) => hit = Qt.point(m.x, m.y)
        }
    }
}
)");
        // A load error leaves this list empty, so the size is checked before first() is used.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* w = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The numbers below hold for a window of exactly 1280 by 720, so the test waits until the
        // window has that width.
        QTRY_COMPARE(w->width(), 1280);
        QCOMPARE(w->height(), 720);
        QObject* shell = w->property("shell").value<QObject*>();
        // The scale is 1280 / 1536 = 5/6, which makes the canvas height 720 * 6/5 = 864.
        QCOMPARE(shell->property("virtualWidth").toDouble(), 1536.0);
        QCOMPARE(shell->property("virtualHeight").toDouble(), 864.0);
        QCOMPARE(ShellState::instance()->width(), 1536.0);
        QCOMPARE(ShellState::instance()->height(), 864.0);

        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(640, 360));
        // The centre of the window must be the centre of the canvas: 640 / (5/6) = 768 and 360 /
        // (5/6) = 432.
        QTRY_COMPARE(w->property("hit").toPointF(), QPointF(768, 432));

        // The player's video mode: the child gets the real window size.
        ShellState::instance()->setVideoModeActive(true);
        QCOMPARE(shell->property("virtualWidth").toDouble(), 1280.0);
        // The same click now arrives unscaled, as one canvas unit equals one window unit.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(640, 360));
        QTRY_COMPARE(w->property("hit").toPointF(), QPointF(640, 360));
        // ShellState is shared by the whole process, so the mode is switched off again.
        ShellState::instance()->setVideoModeActive(false);
        QCOMPARE(shell->property("virtualWidth").toDouble(), 1536.0);
    }
};

QTEST_MAIN(RootViewTest)
#include "tst_root_view.moc"
