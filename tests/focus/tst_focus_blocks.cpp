// The focus blocks in a real window, driven by keys: the demo page (a rail
// beside a grid in a scrolling page, a horizontal rail, a switch row, a tile
// with a secondary control, text fields and a dialog scope).
#include "core/focus/focus_blocks.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/focus/glow_box.h"
#include "core/focus/remote_navigation.h"
#include "core/focus/text_input_service.h"
#include "core/focus/traversal_policy.h"
#include "core/focus/tv_text_field_state.h"
#include "support/find_item.h"

#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace vexo;
using vexo::test::findItem;

namespace {

// Walks from the focused node's item up to the first ancestor with an objectName, so focus on an
// unnamed inner item counts as its named block. A field's ring and its editor both read as
// "search1"; tests that must tell them apart also check editing() or compare nodes. With no named
// ancestor the node's label is returned.
QString primaryName()
{
    FocusNode* p = FocusManager::instance()->primaryFocus();
    if (!p)
        return QStringLiteral("<none>");
    for (QQuickItem* i = p->item(); i; i = i->parentItem())
        if (!i->objectName().isEmpty())
            return i->objectName();
    return p->label();
}

// Zero durations let glows, rings and scrolls reach their end values at once, so tests can compare
// right after a key. longPressMs stays above zero to keep a click and a hold distinct. Tests that
// study an animation take this set and raise the one duration they need.
FocusTimings instantTimings()
{
    FocusTimings t;
    t.revealMs = 0;
    t.tileGlowMs = 0;
    t.cardGlowMs = 0;
    t.ringMs = 0;
    t.keyboardScrollMs = 0;
    t.longPressMs = 80;
    return t;
}

} // namespace

// Each case opens its own window, drives it with keys, clicks or direct calls, and reads the
// result from the focus manager and from QML properties. The focus manager, remote navigation and
// text input service are singletons that outlive the window, so init puts mode, timings and counts
// back before each case and cleanup destroys the window after it.
class FocusBlocksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> view;

    // Null when no item has that name, which lazyRowsAreReached uses to show that a row is not
    // built. The other helpers dereference the result, so they need a name that exists at that
    // moment.
    QQuickItem* item(const QString& name) { return findItem(view->rootObject(), name); }
    // The block's own focusable node (a block root may hold a key-listener node).
    FocusNode* nodeOf(const QString& name)
    {
        QQuickItem* i = item(name);
        if (auto* n = i->property("node").value<FocusNode*>())
            return n;
        return FocusManager::instance()->nodeForItem(i);
    }
    TvTextFieldState* fieldState(const QString& name)
    {
        return item(name)->property("fieldState").value<TvTextFieldState*>();
    }
    // The press and release go to the window, not to an item, so Qt Quick routes them by active
    // focus as it does for real keys.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(view.get(), Qt::Key(k), m); }
    void focus(const QString& name)
    {
        // Takes the focus without a key and checks at once that it arrived, so a later failure
        // points at the move under test and not at its starting point.
        nodeOf(name)->requestFocus();
        QCOMPARE(primaryName(), name);
    }
    double contentY(const QString& flickable) { return item(flickable)->property("contentY").toDouble(); }

    // Leaves the demo page in an active window with rail0 focused, the state the tests start from.
    // The import path and rtl have to be set before setSource, because that call loads the page
    // and creates its root object.
    void openDemo(bool rtl = false)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties({ { "rtl", rtl } });
        view->setSource(QUrl::fromLocalFile(QStringLiteral(VEXO_SOURCE_DIR "/tests/focus/FocusDemo.qml")));
        QVERIFY2(view->status() == QQuickView::Ready,
            qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        view->requestActivate();
        // Items get active focus only once the window is active, so keys and hasActiveFocus checks
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // rail0 has autofocus.
        QTRY_COMPARE(primaryName(), QStringLiteral("rail0"));
    }

private slots:
    // Qt Test runs this before each test function and each data row. In Traditional mode a glow
    // shows with no key pressed first; the touch tests switch over themselves before they open the
    // demo.
    void init()
    {
        RemoteNavigation::instance()->resetForTesting(RemoteNavigation::HighlightMode::Traditional);
        RemoteNavigation::instance()->setTimings(instantTimings());
        // keepAboveKeyboard ends with an override of 201, which must not reach the next case.
        TextInputService::instance()->setInsetOverride(-1);
        TextInputService::instance()->resetCounts();
    }
    void cleanup()
    {
        // The window goes first; events it queued on its way out are then delivered here and not
        // inside the next case.
        view.reset();
        QCoreApplication::processEvents();
    }

    // The grid has five columns, so one step down from tile1 is tile6. Rows with equal from and
    // expected state that an arrow without a target leaves the focus alone. In the rtl rows the
    // grid lies to the left of the rail, so Left enters it and Right comes back.
    void arrowsMove_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rail into grid") << false << "rail0" << int(Qt::Key_Right) << "tile0";
        QTest::newRow("grid right") << false << "tile0" << int(Qt::Key_Right) << "tile1";
        QTest::newRow("grid down keeps column") << false << "tile1" << int(Qt::Key_Down) << "tile6";
        QTest::newRow("grid back to rail row") << false << "tile5" << int(Qt::Key_Left) << "rail1";
        QTest::newRow("rail down") << false << "rail1" << int(Qt::Key_Down) << "rail2";
        QTest::newRow("rail up to the field") << false << "rail0" << int(Qt::Key_Up) << "search1";
        QTest::newRow("grid up to the field above") << false << "tile2" << int(Qt::Key_Up) << "search2";
        QTest::newRow("no candidate: stays") << false << "search1" << int(Qt::Key_Left) << "search1";
        QTest::newRow("rtl rail into grid") << true << "rail0" << int(Qt::Key_Left) << "tile0";
        QTest::newRow("rtl grid toward the end") << true << "tile0" << int(Qt::Key_Left) << "tile1";
        QTest::newRow("rtl grid back to rail") << true << "tile0" << int(Qt::Key_Right) << "rail0";
        QTest::newRow("rtl rail edge") << true << "rail0" << int(Qt::Key_Right) << "rail0";
    }
    void arrowsMove()
    {
        QFETCH(bool, rtl);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, expected);
        openDemo(rtl);
        focus(from);
        // The fetched local variable hides the helper of the same name, hence this->.
        this->key(key);
        QCOMPARE(primaryName(), expected);
        // The Qt Quick focus follows the model.
        QVERIFY(item(expected)->hasActiveFocus());
    }

    // Both rows list the same names: mirroring swaps the sides and the reading direction together,
    // so the sequence stays the same.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ltr") << false
                             << QStringList { "search1", "search2", "button", "rail0", "tile0", "tile1" };
        QTest::newRow("rtl") << true
                             << QStringList { "search1", "search2", "button", "rail0", "tile0", "tile1" };
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(bool, rtl);
        QFETCH(QStringList, order);
        openDemo(rtl);
        focus(order.first());
        for (int i = 1; i < order.size(); ++i) {
            key(Qt::Key_Tab);
            QCOMPARE(primaryName(), order.at(i));
        }
        // Starts at the last but one entry: six names take five Tabs forward and five Backtabs
        // back to search1. Qt reports Shift+Tab as Key_Backtab with Shift held.
        for (int i = order.size() - 2; i >= 0; --i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(primaryName(), order.at(i));
        }
        // Tab never lands on the editor of a field.
        QVERIFY(!item("search1")->property("editing").toBool());
        // Backtab from the first control wraps to the last.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(primaryName(), QStringLiteral("afterNavTile"));
    }

    // Every step down the grid leaves the focused tile centred in the
    // 500 px page, except where the scroll is clamped at the ends.
    void gridDownKeepsTileCentred()
    {
        openDemo();
        QQuickItem* page = item("page");
        auto* content = page->property("contentItem").value<QQuickItem*>();
        // The largest contentY, where the end of the content meets the bottom of the page.
        const double maxY = page->property("contentHeight").toDouble() - page->height();
        focus("tile0");
        // Five tiles to a row: row 1 gives tile5, row 7 gives tile35.
        for (int row = 1; row < 8; ++row) {
            key(Qt::Key_Down);
            const QString name = QStringLiteral("tile%1").arg(row * 5);
            QCOMPARE(primaryName(), name);
            const double top = item(name)->mapToItem(content, QPointF(0, 0)).y();
            // A 100 px tile is centred in 500 px with 200 px above it. A top of 150 gives -50,
            // held at 0; a top of 460 gives 260, unless maxY is smaller.
            const double expected = std::clamp(top - (500.0 - 100.0) * 0.5, 0.0, maxY);
            QCOMPARE(page->property("contentY").toDouble(), expected);
        }
        // If every expected value were clamped to 0, the loop would pass on a page that never
        // scrolls.
        QVERIFY(page->property("contentY").toDouble() > 0);
    }

    // focusAndReveal animates contentY to tileTop - (500 - 100) * 0.5 over
    // 150 ms on the (0, 0, 0.58, 1) curve; on a centred tile nothing moves.
    void focusAndRevealCentresWithCurve()
    {
        FocusTimings t = instantTimings();
        t.revealMs = 150;
        RemoteNavigation::instance()->setTimings(t);
        openDemo();
        QQuickItem* page = item("page");
        auto* content = page->property("contentItem").value<QQuickItem*>();
        FocusNode* tile = nodeOf("tile20");
        const double top = item("tile20")->mapToItem(content, QPointF(0, 0)).y();
        focusAndReveal(tile);
        QCOMPARE(primaryName(), QStringLiteral("tile20")); // focus first, scroll after
        // The animation is a named child of the flickable, so its target, duration and curve can
        // be read directly, without sampling the motion.
        auto* anim = page->findChild<QPropertyAnimation*>(kRevealAnimationY);
        QVERIFY(anim);
        QCOMPARE(anim->endValue().toDouble(), top - 200.0);
        QCOMPARE(anim->duration(), 150);
        QCOMPARE(anim->easingCurve().type(), QEasingCurve::BezierSpline);
        // The curve must match easeOutCubicBezier at the half-way point and differ from Qt's
        // OutCubic, which gives 1 - 0.5 * 0.5 * 0.5 = 0.875 there.
        QCOMPARE(anim->easingCurve().valueForProgress(0.5), easeOutCubicBezier().valueForProgress(0.5));
        QVERIFY(anim->easingCurve().valueForProgress(0.5)
            != QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
        QTRY_COMPARE(page->property("contentY").toDouble(), top - 200.0);
        // The tile is already centred, so the animation must not start again; a restart towards
        // the same value would show in its state.
        focusAndReveal(tile);
        QCOMPARE(anim->state(), QAbstractAnimation::Stopped);
        QCOMPARE(page->property("contentY").toDouble(), top - 200.0);
    }

    // A move inside the horizontal rail scrolls the rail and the page.
    void nestedFlickablesBothReveal()
    {
        openDemo();
        focus("h0");
        // Eight steps take the focus far enough from the start for the rail to centre the tile
        // without being clamped.
        for (int i = 1; i <= 8; ++i)
            key(Qt::Key_Right);
        QCOMPARE(primaryName(), QStringLiteral("h8"));
        const QRectF r = item("h8")->mapRectToScene(QRectF(0, 0, 180, 90));
        QCOMPARE(r.center().x(), 500.0); // centred in the 1000 px rail
        QVERIFY(item("hrail")->property("contentX").toDouble() > 0);
        // The page centres the tile too, clamped at its end.
        QQuickItem* page = item("page");
        auto* content = page->property("contentItem").value<QQuickItem*>();
        const double top = item("h8")->mapToItem(content, QPointF(0, 0)).y();
        const double maxY = page->property("contentHeight").toDouble() - page->height();
        // The grid's rule with a 90 px tile: the offset is (500 - 90) * 0.5 = 205.
        QCOMPARE(page->property("contentY").toDouble(), std::clamp(top - (500.0 - 90.0) * 0.5, 0.0, maxY));
        QVERIFY(page->property("contentY").toDouble() > 0);
    }

    void requestFocusStepAvoidsSkippedNodes()
    {
        openDemo();
        // The editor is skipped by traversal: the step lands on the field.
        auto* policy = FocusManager::instance()->policyFor(nodeOf("rail0"));
        // The request goes through the policy, which answers a skipped target with the field's
        // navNode. The nodes are compared because primaryName gives "search1" for both.
        policy->requestFocus(fieldState("search1")->editNode());
        QCOMPARE(FocusManager::instance()->primaryFocus(), fieldState("search1")->navNode());
        QVERIFY(!item("search1")->property("editor").value<QQuickItem*>()->hasActiveFocus());
        // The skipped node is never a candidate for arrows.
        focus("tile35");
        key(Qt::Key_Down);
        QCOMPARE(primaryName(), QStringLiteral("h1")); // the rail tile under most of tile35
    }

    void dialogScopeBoundsMoves()
    {
        openDemo();
        view->rootObject()->setProperty("dialogOpen", true);
        // The request names the scope, not a button; the scope hands the focus on to its autofocus
        // control.
        nodeOf("dialog")->requestFocus();
        QCOMPARE(primaryName(), QStringLiteral("dialogOk")); // its autofocus control
        key(Qt::Key_Down);
        QCOMPARE(primaryName(), QStringLiteral("dialogCancel"));
        // Arrows stop at the edge of the scope although the page has other controls, while Tab
        // goes round from dialogCancel to dialogOk.
        for (int k : { int(Qt::Key_Down), int(Qt::Key_Left), int(Qt::Key_Right) }) {
            key(k);
            QCOMPARE(primaryName(), QStringLiteral("dialogCancel"));
        }
        key(Qt::Key_Tab);
        QCOMPARE(primaryName(), QStringLiteral("dialogOk")); // tab wraps inside the dialog
    }

    void tileActivationAndLongPress()
    {
        openDemo();
        QObject* root = view->rootObject();
        focus("tile0");
        key(Qt::Key_Return);
        QCOMPARE(root->property("taps").toInt(), 1);
        // Keypad Enter, Space and Select count like Return: 1 + 3 = 4 taps.
        key(Qt::Key_Enter, Qt::KeypadModifier);
        key(Qt::Key_Space);
        key(Qt::Key_Select);
        QCOMPARE(root->property("taps").toInt(), 4);
        const QPoint c = item("tile1")->mapToScene(QPointF(75, 50)).toPoint();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, c);
        QCOMPARE(root->property("taps").toInt(), 5);
        QCOMPARE(primaryName(), QStringLiteral("tile1")); // a click focuses the tile
        // The hold lasts three times the long-press time, 240 ms with the 80 ms of instantTimings.
        // It must raise longPresses to 1, and the release must not add a sixth tap.
        QTest::mousePress(view.get(), Qt::LeftButton, {}, c);
        QTest::qWait(RemoteNavigation::instance()->longPressMs() * 3);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, c);
        QCOMPARE(root->property("longPresses").toInt(), 1);
        QCOMPARE(root->property("taps").toInt(), 5);
        // A tile without a long-press action takes a long press as a tap.
        const QPoint r = item("rail2")->mapToScene(QPointF(70, 50)).toPoint();
        // The string form of the signal is needed because item() returns a QQuickItem, which does
        // not declare tap().
        QSignalSpy tap(item("rail2"), SIGNAL(tap()));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, r);
        QTest::qWait(RemoteNavigation::instance()->longPressMs() * 3);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, r);
        QCOMPARE(tap.count(), 1);
    }

    // The tile's two looks; the shadow is the blurred accent faded by the glow.
    void tileGlowLooks()
    {
        openDemo();
        QQuickItem* tile = item("tile0");
        auto* st = tile->property("tileState").value<FocusTileState*>();
        auto color = [tile](const char* p) { return tile->property(p).value<QColor>().rgba(); };
        // openDemo leaves the focus on rail0, so tile0 is first seen in its idle look: no glow,
        // transparent colours, no shadow item.
        QVERIFY(!st->glowShown());
        QCOMPARE(tile->property("glow").toDouble(), 0.0);
        QCOMPARE(qAlpha(color("fillColor")), 0);
        QCOMPARE(qAlpha(color("borderColor")), 0);
        QVERIFY(!tile->property("shadow").value<GlowBox*>());
        focus("tile0");
        auto* shadow = tile->property("shadow").value<GlowBox*>();
        QVERIFY(shadow);
        QVERIFY(st->glowShown());
        QCOMPARE(tile->property("glow").toDouble(), 1.0);
        // Colours are AARRGGBB: the fill's 0x2E is 46 of 255, about 18 %, the shadow's 0x73 is
        // 115, about 45 %, and the border is opaque.
        QCOMPARE(color("fillColor"), 0x2E00D4FFu);
        QCOMPARE(color("borderColor"), 0xFF00D4FFu);
        QCOMPARE(tile->property("borderWidth").toDouble(), 2.0);
        QCOMPARE(shadow->shadowColor().rgba(), 0x7300D4FFu);
        QCOMPARE(shadow->shadowBlur(), 14.0);
        QCOMPARE(shadow->shadowSpread(), 1.0);
        QCOMPARE(shadow->radius(), 12.0); // the tile's 10 + 2
        QCOMPARE(tile->property("shadowOpacity").toDouble(), 1.0);
        focus("tile1");
        QVERIFY(!st->glowShown());
        QCOMPARE(qAlpha(color("borderColor")), 0);
        // The glow is gone at once, but the shadow item may be released a little later, so this
        // check polls.
        QTRY_VERIFY(!tile->property("shadow").value<GlowBox*>());
    }

    // A glow fading in paints its shadow once, tiles of one size share one
    // blur, and a tile without the glow holds no shadow.
    void glowIsBlurredOncePerSize()
    {
        FocusTimings t = instantTimings();
        // Long enough for several frames to fall within the fade, which the frame count below
        // needs.
        t.tileGlowMs = 120;
        RemoteNavigation::instance()->setTimings(t);
        openDemo();
        auto shadowOf = [this](const char* name) { return item(name)->property("shadow").value<GlowBox*>(); };
        auto glowOf = [this](const char* name) { return item(name)->property("glow").toDouble(); };
        QTRY_VERIFY(shadowOf("rail0")); // the autofocus tile glows
        QVERIFY(!shadowOf("tile0"));
        // The counter covers the whole process, so only the difference from this point says
        // something about this case.
        const int blursBefore = GlowBox::blurs();
        QSignalSpy frames(view.get(), &QQuickWindow::frameSwapped);
        focus("tile0");
        QVERIFY(glowOf("tile0") < 1.0); // fading in
        QTRY_COMPARE(glowOf("tile0"), 1.0);
        QTRY_VERIFY(shadowOf("tile0")->paints() >= 1);
        // More than two frames with a single paint show that the fade does not redraw the shadow.
        QVERIFY(frames.count() > 2); // the fade took frames...
        QCOMPARE(shadowOf("tile0")->paints(), 1); // ...and one paint
        QVERIFY(GlowBox::blurs() - blursBefore <= 1); // none when an earlier case met this size
        const int blursAfterOne = GlowBox::blurs();
        // tile1 has the size of tile0, so its shadow is painted from the blur already made, while
        // tile0 drops its own once its glow reaches 0.
        focus("tile1");
        QTRY_COMPARE(glowOf("tile1"), 1.0);
        QTRY_COMPARE(glowOf("tile0"), 0.0);
        QTRY_VERIFY(!shadowOf("tile0"));
        QTRY_VERIFY(shadowOf("tile1")->paints() >= 1);
        QCOMPARE(shadowOf("tile1")->paints(), 1);
        QCOMPARE(GlowBox::blurs(), blursAfterOne); // the same size: no new blur
    }

    // In touch highlight mode a clicked tile shows no glow until the first
    // navigation key, which then shows it without moving focus.
    void touchModeGlowWaitsForKeys()
    {
        RemoteNavigation::instance()->resetForTesting(RemoteNavigation::HighlightMode::Touch);
        openDemo();
        QVERIFY(!RemoteNavigation::instance()->isKeyNavigationActive());
        auto* st = item("tile3")->property("tileState").value<FocusTileState*>();
        QTest::mouseClick(
            view.get(), Qt::LeftButton, {}, item("tile3")->mapToScene(QPointF(75, 50)).toPoint());
        QCOMPARE(primaryName(), QStringLiteral("tile3"));
        QVERIFY(!st->glowShown());
        // A letter is not a navigation key and leaves key mode off. For Down only the release is
        // sent: that is enough to turn key mode on, and tile3 keeps the focus.
        QTest::keyClick(view.get(), Qt::Key_A);
        QVERIFY(!RemoteNavigation::instance()->keyMode());
        QTest::keyRelease(view.get(), Qt::Key_Down);
        QVERIFY(RemoteNavigation::instance()->keyMode());
        QVERIFY(st->glowShown());
        QCOMPARE(primaryName(), QStringLiteral("tile3"));
    }

    // Checks both ends of the card's glow; with cardGlowMs at 0 the focus request jumps from t = 0
    // to t = 1. Unlike a tile, the idle card keeps a faint 1 px border, which grows to 3 px.
    void cardGlowLooks()
    {
        openDemo();
        QQuickItem* card = item("button");
        auto color = [card](const char* p) { return card->property(p).value<QColor>().rgba(); };
        QCOMPARE(card->property("t").toDouble(), 0.0);
        QCOMPARE(qAlpha(color("borderColor")), 77); // 0.3
        QCOMPARE(card->property("borderWidth").toDouble(), 1.0);
        QCOMPARE(qAlpha(color("fillColor")), 0);
        QVERIFY(!card->property("shadow").value<GlowBox*>());
        focus("button");
        auto* shadow = card->property("shadow").value<GlowBox*>();
        QVERIFY(shadow);
        QCOMPARE(card->property("t").toDouble(), 1.0);
        QCOMPARE(color("fillColor"), 0x2E00D4FFu);
        QCOMPARE(color("borderColor"), 0xFF00D4FFu);
        QCOMPARE(card->property("borderWidth").toDouble(), 3.0);
        QCOMPARE(shadow->shadowColor().rgba(), 0x7300D4FFu);
        QCOMPARE(shadow->shadowBlur(), 24.0);
        QCOMPARE(shadow->shadowSpread(), 4.0);
        QCOMPARE(card->property("shadowOpacity").toDouble(), 1.0);
        key(Qt::Key_Return);
        QCOMPARE(view->rootObject()->property("taps").toInt(), 1);
    }

    // The controller runs linearly and the look follows it through the
    // ease-out cubic, both ways.
    void cardGlowAnimatesOnTheCurve()
    {
        FocusTimings t = instantTimings();
        t.cardGlowMs = 300;
        RemoteNavigation::instance()->setTimings(t);
        openDemo();
        QQuickItem* card = item("button");
        auto progress = [card] { return card->property("progress").toDouble(); };
        auto eased = [card] { return card->property("t").toDouble(); };
        focus("button");
        QVERIFY(eased() < 1.0);
        // The range covers 60 % of the 300 ms run, so polling has about 180 ms to land in it. Near
        // the ends the curve and a straight line are too close to tell apart.
        QTRY_VERIFY(progress() > 0.2 && progress() < 0.8);
        const double p = progress();
        // No events run between the poll and these reads, so the controller stands still and both
        // values belong to the same moment.
        QCOMPARE(eased(), easeOutCubicBezier().valueForProgress(p));
        QVERIFY(eased() > p); // ease-out runs ahead of the controller
        QTRY_COMPARE(eased(), 1.0);
        focus("search1");
        QTRY_VERIFY(progress() > 0.2 && progress() < 0.8);
        // The way back uses the same function of progress, not a mirrored curve: t depends on
        // where the controller is, not on its direction.
        QCOMPARE(eased(), easeOutCubicBezier().valueForProgress(progress()));
        QTRY_COMPARE(eased(), 0.0);
    }

    // requests holds the values the switch asks for, in order. In ltr Right asks for on and Left
    // for off, and asking for the present state does nothing: R, R, L gives true, false, because
    // the second R finds it on. In rtl the arrows trade places. Return flips the state, so two
    // presses give true, false.
    void switchRow_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QVariantList>("requests");
        const int L = Qt::Key_Left, R = Qt::Key_Right;
        QTest::newRow("ltr right on") << false << QList<int> { R } << QVariantList { true };
        QTest::newRow("ltr left when off does nothing") << false << QList<int> { L } << QVariantList {};
        QTest::newRow("ltr on then off") << false << QList<int> { R, R, L } << QVariantList { true, false };
        QTest::newRow("rtl left on") << true << QList<int> { L } << QVariantList { true };
        QTest::newRow("rtl right when off does nothing") << true << QList<int> { R } << QVariantList {};
        QTest::newRow("activate toggles")
            << false << QList<int> { Qt::Key_Return, Qt::Key_Return } << QVariantList { true, false };
    }
    void switchRow()
    {
        QFETCH(bool, rtl);
        QFETCH(QList<int>, keys);
        QFETCH(QVariantList, requests);
        openDemo(rtl);
        focus("switch");
        for (int k : keys)
            key(k);
        QCOMPARE(view->rootObject()->property("switchRequests").toList(), requests);
        QCOMPARE(primaryName(), QStringLiteral("switch")); // arrows are always handled
    }

    void keyNavTileKeys()
    {
        openDemo();
        QObject* root = view->rootObject();
        // The end arrow moves to the neighbour while it does not enter the action.
        focus("navTileMain");
        key(Qt::Key_Right);
        QCOMPARE(primaryName(), QStringLiteral("afterNavTile"));
        // Tab enters the secondary control, shift-tab does not.
        focus("navTileMain");
        key(Qt::Key_Tab);
        QCOMPARE(primaryName(), QStringLiteral("navTileMenu"));
        // The Menu key reaches the page's counter from both parts of the tile: 1 from the
        // secondary control, then 2 from navTileMain.
        key(Qt::Key_Menu);
        QCOMPARE(root->property("menuKeys").toInt(), 1);
        key(Qt::Key_Left);
        QCOMPARE(primaryName(), QStringLiteral("navTileMain"));
        key(Qt::Key_Menu);
        QCOMPARE(root->property("menuKeys").toInt(), 2);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(primaryName(), QStringLiteral("switch"));
        // With endArrowEntersAction the end arrow enters it.
        item("navTile")->setProperty("endArrowEntersAction", true);
        focus("navTileMain");
        key(Qt::Key_Right);
        QCOMPARE(primaryName(), QStringLiteral("navTileMenu"));
        // Tab from the secondary control goes on in reading order.
        key(Qt::Key_Tab);
        QCOMPARE(primaryName(), QStringLiteral("afterNavTile"));
    }

    void keyNavTileRightToLeft()
    {
        openDemo(true);
        item("navTile")->setProperty("endArrowEntersAction", true);
        focus("navTileMain");
        // In rtl the end side is on the left, so Left enters the secondary control and Right goes
        // back.
        key(Qt::Key_Left);
        QCOMPARE(primaryName(), QStringLiteral("navTileMenu"));
        key(Qt::Key_Right);
        QCOMPARE(primaryName(), QStringLiteral("navTileMain"));
    }

    // Each part starts from the state the one before it left, so their order matters. Focus on a
    // field has two stages: the ring (navFocused), where arrows move between controls, and the
    // editor (editing), entered with Return, where typing goes into the text and the keyboard is
    // requested.
    void textFieldNavigationAndEditing()
    {
        openDemo();
        TextInputService* tis = TextInputService::instance();
        QObject* root = view->rootObject();
        TvTextFieldState* st = fieldState("search1");
        auto* editor = item("search1")->property("editor").value<QQuickItem*>();
        key(Qt::Key_Up); // rail0 -> the field as a whole
        QCOMPARE(primaryName(), QStringLiteral("search1"));
        QVERIFY(st->navFocused());
        QQuickItem* field = item("search1");
        QCOMPARE(field->property("ringBorderColor").value<QColor>().rgba(), 0xFF00D4FFu);
        auto* ringShadow = field->property("ringShadow").value<GlowBox*>();
        QVERIFY(ringShadow);
        QCOMPARE(ringShadow->shadowColor().rgba(), 0x7300D4FFu);
        QCOMPARE(field->property("ringShadowOpacity").toDouble(), 1.0);
        QVERIFY(!editor->hasActiveFocus());
        // Reaching the ring asks for no keyboard; the Return below asks for it once.
        QCOMPARE(tis->showRequests(), 0);
        key(Qt::Key_Return);
        QVERIFY(st->editing());
        QVERIFY(editor->hasActiveFocus());
        QCOMPARE(tis->showRequests(), 1);
        QVERIFY(TvTextFieldState::editingFields().contains(st->editNode()));
        for (char ch : { 'a', 'b', 'c' })
            QTest::keyClick(view.get(), ch);
        // Return in the editor submits the text and ends editing, and the focus falls back to the
        // field's ring.
        key(Qt::Key_Return);
        QCOMPARE(root->property("submits").toInt(), 1);
        QCOMPARE(root->property("lastSubmit").toString(), QStringLiteral("abc"));
        QVERIFY(!st->editing());
        QCOMPARE(FocusManager::instance()->primaryFocus(), st->navNode());
        QTRY_VERIFY(tis->hideRequests() >= 1);
        // Escape returns to the ring and asks for a hide.
        key(Qt::Key_Return);
        QVERIFY(st->editing());
        // Taken once editing has begun again and before Escape, so leaving the editor must add
        // exactly one hide.
        const int hides = tis->hideRequests();
        key(Qt::Key_Escape);
        QVERIFY(!st->editing());
        QVERIFY(st->navFocused());
        QCOMPARE(root->property("backKeys").toInt(), 0);
        QTRY_COMPARE(tis->hideRequests(), hides + 1);
        // Back while editing only stops editing; the second reaches the screen.
        key(Qt::Key_Return);
        key(Qt::Key_Back);
        QVERIFY(!st->editing());
        QCOMPARE(root->property("backKeys").toInt(), 0);
        key(Qt::Key_Back);
        QCOMPARE(root->property("backKeys").toInt(), 1);
        // Left and right at the ends of the text stay with the editor.
        key(Qt::Key_Return);
        key(Qt::Key_Home);
        // The cursor is already at the end of the text and cannot move. A key let through here on
        // the right side would go to search2, as it does from the ring further down.
        key(Qt::Key_Left);
        key(Qt::Key_End);
        key(Qt::Key_Right);
        QVERIFY(st->editing());
        QCOMPARE(primaryName(), QStringLiteral("search1"));
        key(Qt::Key_Escape);
        // Down while editing leaves the field for the control below.
        key(Qt::Key_Return);
        key(Qt::Key_Down);
        QCOMPARE(primaryName(), QStringLiteral("rail0"));
        QVERIFY(TvTextFieldState::editingFields().isEmpty());
        // Arrows never give the editor focus.
        key(Qt::Key_Up);
        key(Qt::Key_Right);
        QCOMPARE(primaryName(), QStringLiteral("search2"));
        QVERIFY(!fieldState("search2")->editing());
    }

    void clickingFromFieldToFieldKeepsKeyboard()
    {
        openDemo();
        TextInputService* tis = TextInputService::instance();
        QTest::mouseClick(
            view.get(), Qt::LeftButton, {}, item("search1")->mapToScene(QPointF(150, 26)).toPoint());
        // A click starts editing directly, without the ring stage.
        QVERIFY(fieldState("search1")->editing());
        QTRY_COMPARE(QGuiApplication::focusObject(), item("search1")->property("editor").value<QObject*>());
        // Whatever the first click queued must be done before the count is taken, or a late hide
        // would be charged to the second click.
        QCoreApplication::processEvents();
        const int hides = tis->hideRequests();
        QTest::mouseClick(
            view.get(), Qt::LeftButton, {}, item("search2")->mapToScene(QPointF(150, 26)).toPoint());
        QVERIFY(fieldState("search2")->editing());
        // An unwanted hide could come late, so the event loop gets 20 ms before the counts are
        // compared.
        QTest::qWait(20);
        QCOMPARE(tis->hideRequests(), hides);
        // Leaving editing for a non-text control hides it.
        focus("tile0");
        QTRY_COMPARE(tis->hideRequests(), hides + 1);
    }

    void obscuredField()
    {
        openDemo();
        auto* editor = item("search2")->property("editor").value<QQuickItem*>();
        QCOMPARE(editor->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(editor->property("passwordCharacter").toString(), QStringLiteral("\u2022"));
    }

    // keepAboveKeyboard: field bottom 700, keyboard top 600 -> scroll 116
    // over 180 ms; a field above the keyboard scrolls nothing; with no control
    // below, Down while editing stays with the field.
    void keepAboveKeyboard_data()
    {
        // The window is 800 px high and the inset 200, so the keyboard top is 600; the field is 52
        // px high. At 648 its bottom is 700: 100 px covered plus a gap of 16 gives 116. At 400 the
        // bottom is 452, well clear. At 532.5 it is 584.5, with the gap 600.5, and half a pixel is
        // not worth a scroll.
        QTest::addColumn<double>("fieldY");
        QTest::addColumn<double>("expectedScroll");
        QTest::newRow("covered") << 648.0 << 116.0;
        QTest::newRow("already above") << 400.0 << 0.0;
        QTest::newRow("under one pixel") << 532.5 << 0.0;
    }
    void keepAboveKeyboard()
    {
        QFETCH(double, fieldY);
        QFETCH(double, expectedScroll);
        FocusTimings t = instantTimings();
        t.keyboardScrollMs = 180;
        RemoteNavigation::instance()->setTimings(t);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties({ { "fieldY", fieldY } });
        const QByteArray qml = R"(
import QtQuick
import Vexo.Focus
FocusRoot {
    width: 1000; height: 800
    property real fieldY: 0
    Flickable {
        objectName: "page"; anchors.fill: parent; contentHeight: 2000
        TvTextField { objectName: "field"; y: fieldY; width: 400; height: 52 }
    }
})";
        QQmlComponent c(view->engine());
        c.setData(qml, QUrl());
        QVERIFY2(c.isReady(), qPrintable(c.errorString()));
        view->setContent(QUrl(), &c, c.createWithInitialProperties({ { "fieldY", fieldY } }));
        view->show();
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Editing starts with no inset override set, so the scroll has to come from the later
        // inset change and not from gaining the focus.
        fieldState("field")->startEditing();
        QVERIFY(fieldState("field")->editing());
        QTest::qWait(20);
        // The keyboard opens after editing started: keyboard top at 600.
        TextInputService::instance()->setInsetOverride(200);
        QQuickItem* page = item("page");
        // Enough for the scroll to start; the end value tells its target while the 180 ms are
        // still running.
        QTest::qWait(50);
        auto* anim = page->findChild<QPropertyAnimation*>(kRevealAnimationY);
        if (expectedScroll == 0) {
            // An animation that exists but ends at 0 also counts as no scroll.
            QVERIFY(!anim || anim->endValue().toDouble() == 0);
            QCOMPARE(page->property("contentY").toDouble(), 0.0);
        } else {
            QVERIFY(anim);
            QCOMPARE(anim->endValue().toDouble(), expectedScroll);
            QCOMPARE(anim->duration(), 180);
            QTRY_COMPARE(page->property("contentY").toDouble(), expectedScroll);
        }
        // Nothing below: the key stays with the field.
        QTest::keyClick(view.get(), Qt::Key_Down);
        QVERIFY(fieldState("field")->editing());
        // A keyboard still up while the field is only navigated is hidden.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // Lets a hide queued by Escape arrive before the count is taken.
        QCoreApplication::processEvents();
        const int hides = TextInputService::instance()->hideRequests();
        // 201 differs from the 200 set before, so the service sees a change of the inset while the
        // field shows only its ring, and one more hide must follow.
        TextInputService::instance()->setInsetOverride(201);
        QCOMPARE(TextInputService::instance()->hideRequests(), hides + 1);
    }

    // The parameter keeps Qt Test from running this as a case although it stands among the private
    // slots: only slots without parameters are run.
    void openInline(const QByteArray& qml)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(view->engine());
        c.setData(qml, QUrl());
        QVERIFY2(c.isReady(), qPrintable(c.errorString()));
        view->setContent(QUrl(), &c, c.create());
        view->show();
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }

    // Rows a list has not built yet are reached by moves and restores.
    void lazyRowsAreReached()
    {
        openInline(R"(
import QtQuick
import Vexo.Focus
FocusRoot {
    width: 400; height: 250
    ListView {
        objectName: "list"; anchors.fill: parent; cacheBuffer: 0; model: 50
        FocusView.enabled: true
        delegate: FocusTile { objectName: "row" + index; width: 400; height: 100 }
    }
})");
        QQuickItem* list = item("list");
        // Rows are 100 px high in a 250 px view: row2 spans 200 to 300 and is partly visible,
        // while row3 starts at 300.
        QVERIFY(item("row2"));
        QVERIFY(!item("row3")); // not built: outside the viewport, no cache
        focus("row2");
        key(Qt::Key_Down);
        // row3 has to be built before it can take the focus, so the move may finish after the key
        // event has returned.
        QTRY_COMPARE(primaryName(), QStringLiteral("row3"));
        QVERIFY(!list->property("keyNavigationEnabled").toBool()); // it takes part in the policy
        // Jumps to a row far from the built ones. The call returns true for a valid index and the
        // focus follows once the row exists. Index 50 is refused below, as a model of 50 rows ends
        // at 49.
        QVERIFY(RemoteNavigation::instance()->focusViewIndex(list, 40));
        QTRY_COMPARE(primaryName(), QStringLiteral("row40"));
        const QRectF r = item("row40")->mapRectToScene(QRectF(0, 0, 400, 100));
        // The whole row must be inside the view, not just an edge of it.
        QVERIFY(r.top() >= 0 && r.bottom() <= 250);
        key(Qt::Key_Up);
        QTRY_COMPARE(primaryName(), QStringLiteral("row39"));
        QVERIFY(!RemoteNavigation::instance()->focusViewIndex(list, 50));
    }

    // A view takes part in the policy only by opting in: binding its rows
    // leaves its own key navigation alone, and then the view keeps its keys.
    void viewsTakePartByOptingIn()
    {
        openInline(R"(
import QtQuick
import Vexo.Focus
FocusRoot {
    width: 400; height: 250
    ListView {
        objectName: "list"; anchors.fill: parent; cacheBuffer: 0; model: 50
        delegate: FocusTile { objectName: "row" + index; width: 400; height: 100 }
    }
})");
        QQuickItem* list = item("list");
        QVERIFY(list->property("keyNavigationEnabled").toBool());
        focus("row2");
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        // The list moves its own currentIndex from 0 to 1 although row2 has the focus, and row3 is
        // not focused.
        key(Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), 1); // the view's own move
        QVERIFY(primaryName() != QStringLiteral("row3"));
    }

    // scheduleFocusReveal acts after the frame, only while key navigation
    // is active, and not for an owner that has gone.
    void scheduleFocusRevealRules()
    {
        openDemo();
        QObject owner;
        scheduleFocusReveal(&owner, nodeOf("tile30"));
        QCOMPARE(primaryName(), QStringLiteral("rail0")); // not yet
        QTRY_COMPARE(primaryName(), QStringLiteral("tile30"));
        QVERIFY(contentY("page") > 0);
        {
            // Destroyed at the end of this block, before the event loop runs again, so its pending
            // request must lapse.
            QObject gone;
            scheduleFocusReveal(&gone, nodeOf("tile0"));
        }
        // The right result is no change, which cannot be polled for, so a fixed wait gives the
        // frame time to pass.
        QTest::qWait(50);
        QCOMPARE(primaryName(), QStringLiteral("tile30"));
    }

    void scheduleFocusRevealWaitsForKeyMode()
    {
        RemoteNavigation::instance()->resetForTesting(RemoteNavigation::HighlightMode::Touch);
        openDemo();
        QObject owner;
        // No key has been pressed in Touch mode, so key navigation is inactive, the request has no
        // effect and rail0 keeps its autofocus.
        scheduleFocusReveal(&owner, nodeOf("tile30"));
        QTest::qWait(50);
        QCOMPARE(primaryName(), QStringLiteral("rail0"));
    }

    // A field that goes away mid-edit does not leave the keyboard up.
    void disposedFieldHidesKeyboard()
    {
        openDemo();
        TextInputService* tis = TextInputService::instance();
        {
            // Declared before temp and so destroyed after it: temp still has a living editor while
            // it is torn down. It also goes before rail3, its parent, which would otherwise try to
            // delete a stack object.
            QQuickItem editor(item("rail3"));
            TvTextFieldState temp;
            temp.setTarget(item("rail3"));
            temp.setEditor(&editor);
            temp.startEditing();
            QVERIFY(TvTextFieldState::editingFields().contains(temp.editNode()));
            QCoreApplication::processEvents();
        }
        // Read after temp is destroyed. The hide is still pending at this point, so the one extra
        // request arrives when events are next processed.
        const int hides = tis->hideRequests();
        QVERIFY(TvTextFieldState::editingFields().isEmpty());
        QTRY_COMPARE(tis->hideRequests(), hides + 1);
    }
};

QTEST_MAIN(FocusBlocksTest)
#include "tst_focus_blocks.moc"
