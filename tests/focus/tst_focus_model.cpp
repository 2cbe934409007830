// The focus model without a window: key mapping, key mode, the traversal
// policy on tables of rectangles, handler delivery and scopes.
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/keys.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest>
#include <memory>

using namespace vexo;

namespace {

// An object that counts the key events it receives.
class KeySink : public QObject {
public:
    int received = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            ++received;
        return QObject::event(e);
    }
};

// A page laid out in scene coordinates, model only:
//   rail0..rail2 at x 0..100, rows of 100 px;
//   tiles t00..t22 (row, column) 100 x 80 at x 150 + 120c, y 100r;
//   "skipped" beside the grid at row 1, skipped by traversal;
//   "blocked" below the grid, cannot take focus;
//   a dialog scope with d0, d1 over the right part.
struct Page {
    std::vector<std::unique_ptr<FocusNode>> nodes;
    FocusNode* root = nullptr;
    FocusNode* dialog = nullptr;

    FocusNode* add(const QString& label, QRectF r, FocusNode* parent)
    {
        auto n = std::make_unique<FocusNode>(label);
        n->setRect(r);
        n->setParentNode(parent);
        nodes.push_back(std::move(n));
        return nodes.back().get();
    }
    FocusNode* byLabel(const QString& l) const
    {
        for (const auto& n : nodes)
            if (n->label() == l)
                return n.get();
        return nullptr;
    }
    explicit Page(bool withDialog = false)
    {
        root = add("root", QRectF(0, 0, 1000, 1000), nullptr);
        root->setScope(true);
        root->setCanRequestFocus(false);
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("rail%1").arg(i), QRectF(0, 100 * i, 100, 80), root);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                add(QStringLiteral("t%1%2").arg(r).arg(c), QRectF(150 + 120 * c, 100 * r, 100, 80), root);
        add("skipped", QRectF(520, 100, 100, 80), root)->setSkipTraversal(true);
        add("blocked", QRectF(150, 300, 100, 80), root)->setCanRequestFocus(false);
        if (withDialog) {
            dialog = add("dialog", QRectF(600, 0, 300, 300), root);
            dialog->setScope(true);
            dialog->setCanRequestFocus(false);
            add("d0", QRectF(650, 50, 200, 80), dialog);
            add("d1", QRectF(650, 150, 200, 80), dialog);
        }
    }
};

QKeyEvent press(int key, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, m, QString(), repeat);
}

} // namespace

class FocusModelTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FocusManager::instance()->clearPrimary();
        RemoteNavigation::instance()->resetForTesting(RemoteNavigation::HighlightMode::Traditional);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        FocusTimings t;
        t.revealMs = 0;
        RemoteNavigation::instance()->setTimings(t);
    }

    void keyMapping_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint64>("logical");
        QTest::addColumn<bool>("navigation");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("back");
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << quint64(0x100000304) << true << false << false;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << quint64(0x100000301) << true << false << false;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << quint64(0x100000302) << true << false << false;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << quint64(0x100000303) << true << false << false;
        QTest::newRow("select") << int(Qt::Key_Select) << 0 << quint64(0x10000050C) << true << true << false;
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << quint64(0x10000000D) << true << true << false;
        QTest::newRow("numpad enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << quint64(0x20000020D) << true << true << false;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << quint64(0x100000009) << true << false << false;
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << quint64(0x100000009)
                                 << true << false << false;
        QTest::newRow("channel up") << int(Qt::Key_ChannelUp) << 0 << quint64(0x100000D0B) << true << false
                                    << false;
        QTest::newRow("channel down")
            << int(Qt::Key_ChannelDown) << 0 << quint64(0x100000D0A) << true << false << false;
        QTest::newRow("play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << quint64(0x100000A05) << true
                                    << false << false;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << quint64(0x20) << false << true << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << quint64(0x10000001B) << false << false << true;
        QTest::newRow("back") << int(Qt::Key_Back) << 0 << quint64(0x100001005) << false << false << true;
        QTest::newRow("menu") << int(Qt::Key_Menu) << 0 << quint64(0x100000505) << false << false << false;
        QTest::newRow("letter a") << int(Qt::Key_A) << 0 << quint64(0) << false << false << false;
        QTest::newRow("shifted letter")
            << int(Qt::Key_A) << int(Qt::ShiftModifier) << quint64(0) << false << false << false;
    }
    void keyMapping()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint64, logical);
        QFETCH(bool, navigation);
        QFETCH(bool, activate);
        QFETCH(bool, back);
        QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(quint64(logicalKeyOf(e)), logical);
        QCOMPARE(isNavigationKey(e), navigation);
        QCOMPARE(isActivateKey(e), activate);
        QCOMPARE(isEscapeOrBackKey(e), back);
    }

    void navigationKeySetIsComplete()
    {
        const auto& keys = RemoteNavigation::navigationKeys();
        QCOMPARE(keys.size(), 12);
        for (LogicalKey k : keys)
            QVERIFY(isNavigationKey(k));
        QVERIFY(keys.contains(LogicalKey::GameButtonA));
        QVERIFY(keys.contains(LogicalKey::NumpadEnter));
    }

    // The listener sees every key first, switches the mode at the first
    // navigation key (press, repeat or release) and never consumes.
    void keyModeListener_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("expected");
        QTest::newRow("letter press") << int(QEvent::KeyPress) << int(Qt::Key_A) << false << false;
        QTest::newRow("escape press") << int(QEvent::KeyPress) << int(Qt::Key_Escape) << false << false;
        QTest::newRow("down press") << int(QEvent::KeyPress) << int(Qt::Key_Down) << false << true;
        QTest::newRow("down release only") << int(QEvent::KeyRelease) << int(Qt::Key_Down) << false << true;
        QTest::newRow("return repeat") << int(QEvent::KeyPress) << int(Qt::Key_Return) << true << true;
        QTest::newRow("backtab") << int(QEvent::KeyPress) << int(Qt::Key_Backtab) << false << true;
        QTest::newRow("play/pause") << int(QEvent::KeyPress) << int(Qt::Key_MediaTogglePlayPause) << false
                                    << true;
    }
    void keyModeListener()
    {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(bool, expected);
        RemoteNavigation* rn = RemoteNavigation::instance();
        rn->installKeyModeListener();
        rn->installKeyModeListener(); // once only
        QVERIFY(rn->listenerInstalled());
        QSignalSpy spy(rn, &RemoteNavigation::keyModeChanged);
        KeySink sink;
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(&sink, &letter);
        QVERIFY(!rn->keyMode());
        QKeyEvent e(QEvent::Type(type), key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&sink, &e);
        QCOMPARE(rn->keyMode(), expected);
        QCOMPARE(sink.received, 2); // nothing was consumed
        QCOMPARE(spy.count(), expected ? 1 : 0);
        // Never set back.
        QCoreApplication::sendEvent(&sink, &letter);
        QCOMPARE(rn->keyMode(), expected);
    }

    void keyNavigationActive_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("keyMode");
        QTest::addColumn<bool>("expected");
        QTest::newRow("desktop") << false << false << false << true;
        QTest::newRow("desktop forced") << false << true << false << true;
        QTest::newRow("touch") << true << false << false << false;
        QTest::newRow("touch forced keeps recorded touch") << true << true << false << false;
        QTest::newRow("touch after a navigation key") << true << true << true << true;
    }
    void keyNavigationActive()
    {
        QFETCH(bool, touch);
        QFETCH(bool, forced);
        QFETCH(bool, keyMode);
        QFETCH(bool, expected);
        RemoteNavigation* rn = RemoteNavigation::instance();
        rn->resetForTesting(
            touch ? RemoteNavigation::HighlightMode::Touch : RemoteNavigation::HighlightMode::Traditional);
        if (forced) {
            rn->forceTraditionalHighlight();
            QCOMPARE(rn->highlightWasTraditional(), std::optional<bool>(!touch));
            QCOMPARE(rn->currentHighlightMode(), RemoteNavigation::HighlightMode::Traditional);
        }
        if (keyMode)
            rn->observeKey(press(Qt::Key_Down));
        QCOMPARE(rn->isKeyNavigationActive(), expected);
    }

    void directionalMoves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expected"); // empty: no move
        using D = TraversalDirection;
        QTest::newRow("rail down") << "rail0" << int(D::Down) << "rail1";
        QTest::newRow("rail up at top") << "rail0" << int(D::Up) << "";
        QTest::newRow("rail left at edge") << "rail1" << int(D::Left) << "";
        QTest::newRow("rail right into its row") << "rail1" << int(D::Right) << "t10";
        QTest::newRow("grid right") << "t00" << int(D::Right) << "t01";
        QTest::newRow("grid down keeps column") << "t02" << int(D::Down) << "t12";
        QTest::newRow("grid up keeps column") << "t21" << int(D::Up) << "t11";
        QTest::newRow("grid left back to rail row") << "t20" << int(D::Left) << "rail2";
        QTest::newRow("skipped node is no candidate") << "t12" << int(D::Right) << "";
        QTest::newRow("unfocusable node is no candidate") << "t20" << int(D::Down) << "";
        QTest::newRow("last column down") << "t12" << int(D::Down) << "t22";
    }
    void directionalMoves()
    {
        QFETCH(QString, from);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        Page page;
        RevealingTraversalPolicy policy;
        FocusNode* f = page.byLabel(from);
        f->requestFocus();
        QCOMPARE(FocusManager::instance()->primaryFocus(), f);
        FocusNode* found = policy.findInDirection(f, TraversalDirection(direction));
        QCOMPARE(found ? found->label() : QString(), expected);
        const bool moved = policy.inDirection(f, TraversalDirection(direction));
        QCOMPARE(moved, !expected.isEmpty());
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), expected.isEmpty() ? from : expected);
    }

    // Candidates only count when their centre lies at or beyond the edge.
    void centreMustPassTheEdge()
    {
        Page page;
        FocusNode* wide = page.add("wide", QRectF(150, 260, 400, 80), page.root); // centre y 300
        Q_UNUSED(wide);
        RevealingTraversalPolicy policy;
        // t20 spans y 200..280; wide's centre (300) is beyond its bottom: a candidate.
        QCOMPARE(
            policy.findInDirection(page.byLabel("t20"), TraversalDirection::Down)->label(), QString("wide"));
        // t10 spans 100..180: t20 (top 200) is nearer than wide.
        QCOMPARE(
            policy.findInDirection(page.byLabel("t10"), TraversalDirection::Down)->label(), QString("t20"));
    }

    void moveStaysInsideScope_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expected");
        using D = TraversalDirection;
        QTest::newRow("down in dialog") << "d0" << int(D::Down) << "d1";
        QTest::newRow("left never leaves dialog") << "d0" << int(D::Left) << "";
        QTest::newRow("down at dialog end") << "d1" << int(D::Down) << "";
        QTest::newRow("page reaches into a nested scope") << "t02" << int(D::Right) << "d0";
    }
    void moveStaysInsideScope()
    {
        QFETCH(QString, from);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        Page page(true);
        RevealingTraversalPolicy policy;
        FocusNode* found = policy.findInDirection(page.byLabel(from), TraversalDirection(direction));
        // From the page the dialog's nodes are part of the root scope; inside
        // the dialog nothing outside it is reachable.
        QCOMPARE(found ? found->label() : QString(), expected);
    }

    void readingOrder_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ltr") << false
                             << QStringList { "rail0", "t00", "t01", "t02", "rail1", "t10", "t11", "t12",
                                    "rail2", "t20", "t21", "t22" };
        QTest::newRow("rtl") << true
                             << QStringList { "t02", "t01", "t00", "rail0", "t12", "t11", "t10", "rail1",
                                    "t22", "t21", "t20", "rail2" };
    }
    void readingOrder()
    {
        QFETCH(bool, rtl);
        QFETCH(QStringList, expected);
        QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        Page page;
        // A tile 6 px lower still counts as the same row.
        page.byLabel("t01")->setRect(QRectF(270, 6, 100, 80));
        RevealingTraversalPolicy policy;
        QStringList got;
        for (FocusNode* n : policy.readingOrder(page.root))
            got << n->label();
        QCOMPARE(got, expected);
    }

    void tabWrapsInsideScope()
    {
        Page page(true);
        RevealingTraversalPolicy policy;
        page.byLabel("d1")->requestFocus();
        QVERIFY(policy.next(page.byLabel("d1")));
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), QString("d0"));
        QVERIFY(policy.previous(page.byLabel("d0")));
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), QString("d1"));
    }

    // A skipped or unfocusable choice goes to its nearest traversable,
    // focusable ancestor, never past the scope.
    void requestFocusStepResolvesTarget_data()
    {
        QTest::addColumn<bool>("parentFocusable");
        QTest::addColumn<bool>("parentIsScope");
        QTest::addColumn<QString>("expected");
        QTest::newRow("focusable parent") << true << false << "holder";
        QTest::newRow("parent is the scope") << true << true << "inner";
        QTest::newRow("no focusable ancestor") << false << false << "inner";
    }
    void requestFocusStepResolvesTarget()
    {
        QFETCH(bool, parentFocusable);
        QFETCH(bool, parentIsScope);
        QFETCH(QString, expected);
        Page page;
        FocusNode* holder = page.add("holder", QRectF(600, 400, 200, 80), page.root);
        holder->setCanRequestFocus(parentFocusable);
        holder->setScope(parentIsScope);
        FocusNode* inner = page.add("inner", QRectF(610, 410, 50, 50), holder);
        inner->setSkipTraversal(true);
        RevealingTraversalPolicy policy;
        policy.requestFocus(inner);
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), expected);
    }

    // Handlers run from the primary focus up; the default move only runs
    // when none took the key, and SkipRemaining stops it too.
    void handlerChain_data()
    {
        QTest::addColumn<int>("innerAnswer");
        QTest::addColumn<int>("outerAnswer");
        QTest::addColumn<bool>("outerCalled");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("both ignore: default move")
            << int(KeyResult::Ignored) << int(KeyResult::Ignored) << true << "t11";
        QTest::newRow("inner handles")
            << int(KeyResult::Handled) << int(KeyResult::Ignored) << false << "t01";
        QTest::newRow("outer handles") << int(KeyResult::Ignored) << int(KeyResult::Handled) << true << "t01";
        QTest::newRow("inner skips remaining")
            << int(KeyResult::SkipRemaining) << int(KeyResult::Ignored) << false << "t01";
    }
    void handlerChain()
    {
        QFETCH(int, innerAnswer);
        QFETCH(int, outerAnswer);
        QFETCH(bool, outerCalled);
        QFETCH(QString, focusAfter);
        Page page;
        FocusNode* t01 = page.byLabel("t01");
        bool outerRan = false;
        t01->setKeyHandler([&](FocusNode&, QKeyEvent&) { return KeyResult(innerAnswer); });
        page.root->setKeyHandler([&](FocusNode&, QKeyEvent&) {
            outerRan = true;
            return KeyResult(outerAnswer);
        });
        t01->requestFocus();
        QKeyEvent down = press(Qt::Key_Down);
        FocusManager::instance()->dispatchKey(down);
        QCOMPARE(outerRan, outerCalled);
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), focusAfter);
    }

    void scopeRemembersItsFocusedChild()
    {
        Page page(true);
        page.byLabel("d1")->requestFocus();
        QVERIFY(page.dialog->hasFocus());
        QVERIFY(page.root->hasFocus());
        page.byLabel("t00")->requestFocus();
        QVERIFY(!page.dialog->hasFocus());
        page.dialog->requestFocus();
        QCOMPARE(FocusManager::instance()->primaryFocus()->label(), QString("d1"));
    }

    void focusSignalsFollowThePrimary()
    {
        Page page;
        FocusNode* a = page.byLabel("t00");
        FocusNode* b = page.byLabel("t01");
        QSignalSpy sa(a, &FocusNode::focusChanged), sb(b, &FocusNode::focusChanged);
        a->requestFocus();
        QVERIFY(a->hasPrimaryFocus());
        b->requestFocus();
        QVERIFY(!a->hasFocus());
        QVERIFY(b->hasPrimaryFocus());
        QCOMPARE(sa.count(), 2);
        QCOMPARE(sb.count(), 1);
        // A detached node does not take focus.
        a->setAttached(false);
        a->requestFocus();
        QVERIFY(b->hasPrimaryFocus());
    }

    void deletedPrimaryLeavesNoDanglingFocus()
    {
        Page page;
        auto n = std::make_unique<FocusNode>("temp");
        n->setParentNode(page.root);
        n->requestFocus();
        n.reset();
        QCOMPARE(FocusManager::instance()->primaryFocus(), nullptr);
        QVERIFY(!page.root->hasFocus());
    }
};

QTEST_MAIN(FocusModelTest)
#include "tst_focus_model.moc"
