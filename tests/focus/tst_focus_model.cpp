// The focus model: key matching, key mode, the traversal policy on tables of
// rectangles (as a pure choice and on items in a window), key delivery in
// Qt's order with node handlers, scopes, and focus read from Qt.
#include "core/focus/focus_group.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/keys.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/traversal_policy.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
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

// An item with key handling of its own, as a Keys handler or a control's
// keyPressEvent would have: it counts presses and accepts them while `accepts`.
class KeyItem : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    bool accepts = false;
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++presses;
        e->setAccepted(accepts);
    }
};

// A page of items in a window, each bound to a node, laid out in scene
// coordinates:
//   rail0..rail2 at x 0..100, rows of 100 px;
//   tiles t00..t22 (row, column) 100 x 80 at x 150 + 120c, y 100r;
//   "skipped" beside the grid at row 1, skipped by traversal;
//   "blocked" below the grid, cannot take focus;
//   a dialog FocusScope with d0, d1 over the right part.
// The root is a FocusRoot: the outermost scope, with its own policy.
struct Page {
    std::unique_ptr<QQuickWindow> window;
    FocusRoot* rootItem = nullptr;
    FocusNode* root = nullptr;
    FocusNode* dialog = nullptr;
    std::vector<std::unique_ptr<FocusNode>> nodes;

    // An item at `scene` (scene coordinates) inside `parent`, bound to a new node.
    FocusNode* add(const QString& label, QRectF scene, QQuickItem* parent, bool scope = false)
    {
        QQuickItem* item = scope ? new QQuickItem(parent) : new KeyItem(parent);
        if (scope)
            item->setFlag(QQuickItem::ItemIsFocusScope);
        item->setObjectName(label);
        const QPointF at = parent->mapFromScene(scene.topLeft());
        item->setPosition(at);
        item->setSize(scene.size());
        auto n = std::make_unique<FocusNode>(label);
        n->bindItem(item);
        nodes.push_back(std::move(n));
        return nodes.back().get();
    }
    FocusNode* add(const QString& label, QRectF scene, FocusNode* parent, bool scope = false)
    {
        return add(label, scene, parent->item(), scope);
    }
    FocusNode* byLabel(const QString& l) const
    {
        for (const auto& n : nodes)
            if (n->label() == l)
                return n.get();
        return nullptr;
    }
    KeyItem* keyItem(const QString& l) const { return static_cast<KeyItem*>(byLabel(l)->item()); }

    explicit Page(bool withDialog = false)
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(1000, 1000);
        rootItem = new FocusRoot(window->contentItem());
        rootItem->setSize(QSizeF(1000, 1000));
        root = rootItem->node();
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("rail%1").arg(i), QRectF(0, 100 * i, 100, 80), rootItem);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                add(QStringLiteral("t%1%2").arg(r).arg(c), QRectF(150 + 120 * c, 100 * r, 100, 80), rootItem);
        add("skipped", QRectF(520, 100, 100, 80), rootItem)->setSkipTraversal(true);
        add("blocked", QRectF(150, 300, 100, 80), rootItem)->setCanRequestFocus(false);
        if (withDialog) {
            dialog = add("dialog", QRectF(600, 0, 300, 300), rootItem, true);
            dialog->setCanRequestFocus(false);
            add("d0", QRectF(650, 50, 200, 80), dialog);
            add("d1", QRectF(650, 150, 200, 80), dialog);
        }
    }
    ~Page()
    {
        nodes.clear(); // the nodes before their items
        window.reset();
    }
    bool show()
    {
        window->show();
        window->requestActivate();
        return QTest::qWaitForWindowActive(window.get());
    }
    QString focused() const
    {
        FocusNode* n = FocusManager::instance()->primaryFocus(window.get());
        return n ? n->label() : QString();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(window.get(), Qt::Key(k), m);
    }
};

} // namespace

class FocusModelTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        RemoteNavigation::instance()->resetForTesting(RemoteNavigation::HighlightMode::Traditional);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        FocusTimings t;
        t.revealMs = 0;
        RemoteNavigation::instance()->setTimings(t);
    }

    void keyMatching_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("navigation");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("back");
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << true << false << false;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << true << false << false;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << true << false << false;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << true << false << false;
        QTest::newRow("select") << int(Qt::Key_Select) << 0 << true << true << false;
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << true << true << false;
        QTest::newRow("numpad enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true << false;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << true << false << false;
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true << false << false;
        QTest::newRow("channel up") << int(Qt::Key_ChannelUp) << 0 << true << false << false;
        QTest::newRow("channel down") << int(Qt::Key_ChannelDown) << 0 << true << false << false;
        QTest::newRow("play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << true << false << false;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << false << true << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << false << false << true;
        QTest::newRow("back") << int(Qt::Key_Back) << 0 << false << false << true;
        QTest::newRow("menu") << int(Qt::Key_Menu) << 0 << false << false << false;
        QTest::newRow("media play only") << int(Qt::Key_MediaPlay) << 0 << false << false << false;
        QTest::newRow("letter a") << int(Qt::Key_A) << 0 << false << false << false;
        QTest::newRow("shifted letter")
            << int(Qt::Key_A) << int(Qt::ShiftModifier) << false << false << false;
    }
    void keyMatching()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, navigation);
        QFETCH(bool, activate);
        QFETCH(bool, back);
        QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(isNavigationKey(e), navigation);
        QCOMPARE(isActivateKey(e), activate);
        QCOMPARE(isEscapeOrBackKey(e), back);
    }

    void navigationKeySetIsComplete()
    {
        const auto& keys = RemoteNavigation::navigationKeys();
        QCOMPARE(keys.size(), 12);
        for (Qt::Key k : keys)
            QVERIFY(isNavigationKey(k));
        QVERIFY(keys.contains(Qt::Key_Enter));
        QVERIFY(keys.contains(Qt::Key_Backtab));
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
        if (keyMode) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            rn->observeKey(down);
        }
        QCOMPARE(rn->isKeyNavigationActive(), expected);
    }

    // The directional choice alone, over the page's rectangles.
    void chooseInDirectionOverRectangles_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("expected");
        using D = TraversalDirection;
        // Candidates: 0 right of from in its row, 1 right but lower (no
        // overlap), 2 below, 3 far right in the row, 4 far above.
        QTest::newRow("row first") << QRectF(0, 0, 100, 80) << int(D::Right) << 0;
        QTest::newRow("column below") << QRectF(0, 0, 100, 80) << int(D::Down) << 2;
        QTest::newRow("nothing left") << QRectF(0, 0, 100, 80) << int(D::Left) << -1;
        QTest::newRow("no overlap: nearest centre") << QRectF(500, 400, 50, 50) << int(D::Up) << 1;
    }
    void chooseInDirectionOverRectangles()
    {
        QFETCH(QRectF, from);
        QFETCH(int, direction);
        QFETCH(int, expected);
        const QList<QRectF> candidates = { QRectF(150, 0, 100, 80), QRectF(150, 200, 100, 80),
            QRectF(0, 100, 100, 80), QRectF(600, 0, 100, 80), QRectF(20, -300, 50, 50) };
        QCOMPARE(chooseInDirection(from, candidates, TraversalDirection(direction)), expected);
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
        QVERIFY(page.show());
        RevealingTraversalPolicy policy;
        FocusNode* f = page.byLabel(from);
        f->requestFocus();
        QCOMPARE(page.focused(), from);
        FocusNode* found = policy.findInDirection(f, TraversalDirection(direction));
        QCOMPARE(found ? found->label() : QString(), expected);
        const bool moved = policy.inDirection(f, TraversalDirection(direction));
        QCOMPARE(moved, !expected.isEmpty());
        QCOMPARE(page.focused(), expected.isEmpty() ? from : expected);
        QVERIFY(page.byLabel(page.focused())->item()->hasActiveFocus());
    }

    // Candidates only count when their centre lies at or beyond the edge.
    void centreMustPassTheEdge()
    {
        Page page;
        page.add("wide", QRectF(150, 260, 400, 80), page.rootItem); // centre y 300
        QVERIFY(page.show());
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
        QVERIFY(page.show());
        QVERIFY(page.dialog->isScope());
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
        page.byLabel("t01")->item()->setY(6);
        QVERIFY(page.show());
        RevealingTraversalPolicy policy;
        QStringList got;
        for (FocusNode* n : policy.readingOrder(page.root))
            got << n->label();
        QCOMPARE(got, expected);
        // The same order from the rectangles alone.
        QList<QRectF> rects;
        for (const QString& l : expected)
            rects << page.byLabel(l)->sceneRect();
        std::reverse(rects.begin(), rects.end());
        const QList<int> order = readingOrderOf(rects, rtl);
        QCOMPARE(order.size(), expected.size());
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(order[i], int(expected.size()) - 1 - i);
    }

    void tabWrapsInsideScope()
    {
        Page page(true);
        QVERIFY(page.show());
        page.byLabel("d1")->requestFocus();
        page.key(Qt::Key_Tab);
        QCOMPARE(page.focused(), QString("d0"));
        page.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(page.focused(), QString("d1"));
        page.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(page.focused(), QString("d0"));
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
        FocusNode* holder = page.add("holder", QRectF(600, 400, 200, 80), page.rootItem, parentIsScope);
        holder->setCanRequestFocus(parentFocusable);
        FocusNode* inner = page.add("inner", QRectF(610, 410, 50, 50), holder);
        inner->setSkipTraversal(true);
        QVERIFY(page.show());
        RevealingTraversalPolicy policy;
        policy.requestFocus(inner);
        QCOMPARE(page.focused(), expected);
    }

    // A key goes to the focused item's own handling first, then to the
    // handlers of the nodes up the chain, then to the policy's move.
    void keysGoInQtOrder_data()
    {
        QTest::addColumn<bool>("itemAccepts");
        QTest::addColumn<int>("innerAnswer");
        QTest::addColumn<int>("outerAnswer");
        QTest::addColumn<bool>("innerCalled");
        QTest::addColumn<bool>("outerCalled");
        QTest::addColumn<QString>("focusAfter");
        const int I = int(KeyResult::Ignored), H = int(KeyResult::Handled), S = int(KeyResult::SkipRemaining);
        QTest::newRow("all ignore: policy move") << false << I << I << true << true << "t11";
        QTest::newRow("the item itself accepts") << true << I << I << false << false << "t01";
        QTest::newRow("inner handles") << false << H << I << true << false << "t01";
        QTest::newRow("outer handles") << false << I << H << true << true << "t01";
        QTest::newRow("inner skips remaining") << false << S << I << true << false << "t01";
    }
    void keysGoInQtOrder()
    {
        QFETCH(bool, itemAccepts);
        QFETCH(int, innerAnswer);
        QFETCH(int, outerAnswer);
        QFETCH(bool, innerCalled);
        QFETCH(bool, outerCalled);
        QFETCH(QString, focusAfter);
        Page page;
        QVERIFY(page.show());
        FocusNode* t01 = page.byLabel("t01");
        page.keyItem("t01")->accepts = itemAccepts;
        bool innerRan = false, outerRan = false;
        t01->setKeyHandler([&](FocusNode&, QKeyEvent& e) {
            innerRan = e.type() == QEvent::KeyPress || innerRan;
            return e.type() == QEvent::KeyPress ? KeyResult(innerAnswer) : KeyResult::Ignored;
        });
        page.root->setKeyHandler([&](FocusNode&, QKeyEvent& e) {
            outerRan = e.type() == QEvent::KeyPress || outerRan;
            return e.type() == QEvent::KeyPress ? KeyResult(outerAnswer) : KeyResult::Ignored;
        });
        t01->requestFocus();
        page.key(Qt::Key_Down);
        QCOMPARE(page.keyItem("t01")->presses, 1);
        QCOMPARE(innerRan, innerCalled);
        QCOMPARE(outerRan, outerCalled);
        QCOMPARE(page.focused(), focusAfter);
    }

    // Skip-remaining belongs to one delivery of one key: the presses after it
    // reach every handler again, also when an item above took the skipped key.
    void keysAfterSkipRemainingReachTheirHandlers()
    {
        Page page;
        KeyItem* band = new KeyItem(page.rootItem); // an item between the tile and the root
        band->setSize(QSizeF(1000, 1000));
        QVERIFY(page.show());
        page.byLabel("t01")->item()->setParentItem(band);
        FocusNode* t01 = page.byLabel("t01");
        int innerCalls = 0, outerCalls = 0;
        bool skip = true;
        t01->setKeyHandler([&](FocusNode&, QKeyEvent& e) {
            if (e.type() != QEvent::KeyPress)
                return KeyResult::Ignored;
            ++innerCalls;
            return skip ? KeyResult::SkipRemaining : KeyResult::Ignored;
        });
        page.root->setKeyHandler([&](FocusNode&, QKeyEvent& e) {
            if (e.type() == QEvent::KeyPress && e.key() == Qt::Key_A)
                ++outerCalls;
            return KeyResult::Ignored;
        });
        t01->requestFocus();
        band->accepts = true; // takes the skipped key: the delivery ends there
        page.key(Qt::Key_A);
        QCOMPARE(innerCalls, 1);
        QCOMPARE(band->presses, 1); // the items above still see a skipped key
        QCOMPARE(outerCalls, 0);
        band->accepts = false;
        skip = false;
        for (int i = 1; i <= 3; ++i) {
            page.key(Qt::Key_A);
            QCOMPARE(innerCalls, 1 + i);
            QCOMPARE(outerCalls, i);
        }
        // A skipped arrow does not move; the next one does.
        skip = true;
        page.key(Qt::Key_Down);
        QCOMPARE(page.focused(), QString("t01"));
        skip = false;
        page.key(Qt::Key_Down);
        QCOMPARE(page.focused(), QString("t11"));
    }

    // The FocusScope remembers where focus was inside it.
    void scopeRemembersItsFocusedChild()
    {
        Page page(true);
        QVERIFY(page.show());
        page.byLabel("d1")->requestFocus();
        QVERIFY(page.dialog->hasFocus());
        QVERIFY(page.root->hasFocus());
        QVERIFY(!page.dialog->hasPrimaryFocus());
        page.byLabel("t00")->requestFocus();
        QVERIFY(!page.dialog->hasFocus());
        page.dialog->requestFocus();
        QCOMPARE(page.focused(), QString("d1"));
        // A scope that remembers nothing enters at its autofocus node, else
        // at its first control.
        for (bool autofocusD1 : { false, true }) {
            Page fresh(true);
            if (autofocusD1)
                fresh.byLabel("d1")->setAutofocus(true);
            QVERIFY(fresh.show());
            fresh.byLabel("t00")->requestFocus();
            fresh.dialog->requestFocus();
            QCOMPARE(fresh.focused(), autofocusD1 ? QString("d1") : QString("d0"));
        }
    }

    // Focus is Qt's: a node follows whatever gives its item active focus, and
    // its signal fires once per change.
    void focusIsReadFromQt()
    {
        Page page;
        QVERIFY(page.show());
        FocusNode* a = page.byLabel("t00");
        FocusNode* b = page.byLabel("t01");
        QSignalSpy sa(a, &FocusNode::focusChanged), sb(b, &FocusNode::focusChanged),
            sr(page.root, &FocusNode::focusChanged);
        a->item()->forceActiveFocus();
        QVERIFY(a->hasPrimaryFocus());
        QCOMPARE(FocusManager::instance()->primaryFocus(page.window.get()), a);
        b->requestFocus();
        QVERIFY(!a->hasFocus());
        QVERIFY(b->hasPrimaryFocus());
        QVERIFY(b->item()->hasActiveFocus());
        QCOMPARE(sa.count(), 2);
        QCOMPARE(sb.count(), 1);
        QVERIFY(page.root->hasFocus());
        QCOMPARE(sr.count(), 1); // from primary (the root itself) to holding a tile
        // A hidden or disabled item does not take focus.
        a->item()->setVisible(false);
        a->requestFocus();
        QVERIFY(b->hasPrimaryFocus());
        a->item()->setVisible(true);
        a->item()->setEnabled(false);
        a->requestFocus();
        QVERIFY(b->hasPrimaryFocus());
        // Focus leaves with the window's activation and comes back with it.
        QQuickWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!b->hasFocus());
        page.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(page.window.get()));
        QTRY_VERIFY(b->hasPrimaryFocus());
    }

    // A node without an item never has focus; a request for it waits until
    // its item is in a window, and a later request replaces the wait.
    void requestFocusWaitsForTheItem_data()
    {
        QTest::addColumn<QString>("meanwhile"); // "", "other request", "node gone"
        QTest::addColumn<QString>("expected");
        QTest::newRow("binds later") << ""
                                     << "late";
        QTest::newRow("another request meanwhile") << "other request"
                                                   << "t22";
        QTest::newRow("node gone before it binds") << "node gone"
                                                   << "t00";
    }
    void requestFocusWaitsForTheItem()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        Page page;
        QVERIFY(page.show());
        page.byLabel("t00")->requestFocus();
        auto late = std::make_unique<FocusNode>("late");
        late->requestFocus();
        QVERIFY(!late->hasFocus());
        QVERIFY(FocusManager::instance()->isWaiting(late.get()));
        QCOMPARE(page.focused(), QString("t00"));
        if (meanwhile == "other request")
            page.byLabel("t22")->requestFocus();
        if (meanwhile == "node gone")
            late.reset();
        QQuickItem item;
        item.setObjectName("late");
        item.setSize(QSizeF(50, 50));
        if (late)
            late->bindItem(&item);
        QCoreApplication::processEvents();
        QCOMPARE(page.focused(), meanwhile.isEmpty() ? QString("t00") : expected); // not in a window yet
        item.setParentItem(page.rootItem);
        QTRY_COMPARE(page.focused(), expected);
        QTest::qWait(10);
        QCOMPARE(page.focused(), expected);
        if (late)
            late->unbindItem(&item);
    }

    // Destroying the focused item leaves no focus on its node.
    void deletedItemLeavesNoFocus()
    {
        Page page;
        QVERIFY(page.show());
        FocusNode* n = page.byLabel("t11");
        n->requestFocus();
        QVERIFY(n->hasFocus());
        QSignalSpy changed(n, &FocusNode::focusChanged);
        delete n->item();
        QVERIFY(!n->item());
        QVERIFY(!n->hasFocus());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(page.focused(), QString("focusRoot"));
    }
};

QTEST_MAIN(FocusModelTest)
#include "tst_focus_model.moc"
