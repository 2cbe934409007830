// The tiles in a window: the watch-now strip's shown list, the logo
// fallbacks (a picture, a 404, no link and a local-file link), the section
// card's hover and focus, the focus card's frame, the rail's arrows, the
// hero's still form and missing logo, and where the dashboard puts the
// "firstContent" node.
#include "core/i18n/app_language.h"
#include "core/shell/storage_steps.h"
#include "home/tiles/artwork_image.h"
#include "home/tiles/dashboard_state.h"
#include "home/tiles/hero_assets.h"
#include "home/tiles/hero_state.h"
#include "sample_items.h"
#include "support/fake_http_server.h"
#include "support/find_item.h"
#include "support/memory_language.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace vexo;

// Tests that load small QML scenes in a real window and check them through properties, geometry
// and request counts. Each test passes its QML text to show(), which writes it to a numbered file,
// opens it in m_view and returns the root; item() then finds parts of that scene by object name,
// so it needs a show() that succeeded. One HTTP server, one temporary folder and the program's
// singletons are shared by all the tests. For that reason counters are compared with values taken
// before the scene opens, and cleanup() closes the window and puts the motion setting and the hero
// pictures back.
class TilesQmlTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QQuickView> m_view;
    // Holds the scene files, and is removed together with the test object.
    QTemporaryDir m_dir;
    // Lives for the whole run, so its request list grows from test to test.
    test::FakeHttpServer m_server;
    // Raised before use, giving Scene1.qml, Scene2.qml and so on, so that no scene overwrites an
    // earlier one.
    int m_scene = 0;

    // Returns null when the file cannot be written, the QML does not load or the window does not
    // become active. Callers check the root with QVERIFY themselves, since that macro returns
    // without a value and cannot be used in this helper. A new call replaces the view, which makes
    // items of the earlier scene invalid.
    QQuickItem* show(const QByteArray& body, const QVariantMap& properties = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("Scene%1.qml").arg(++m_scene));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write("import QtQuick\nimport Vexo.Focus\nimport Vexo.Home\n" + body);
        // Closing writes out the buffered text before the view reads the file through its URL.
        file.close();
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before setSource: the values are given to the root while it is created, so
        // bindings see them from the start. Each key has to be a property that the root declares.
        m_view->setInitialProperties(properties);
        m_view->setSource(QUrl::fromLocalFile(path));
        // A local file is loaded at once, so the status is settled here and needs no waiting.
        if (m_view->status() != QQuickView::Ready) {
            qWarning() << m_view->errors();
            return nullptr;
        }
        m_view->show();
        m_view->requestActivate();
        // Active focus and key events need an active window; without this wait the focus checks
        // could run too early.
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return nullptr;
        return m_view->rootObject();
    }
    QQuickItem* item(const QString& name) const { return test::findItem(m_view->rootObject(), name); }
    // Gives the centre in scene coordinates, which are also the window coordinates that QTest's
    // mouse calls take, so it works for nested items. A card at (20, 20) of 200 x 88 gives (120,
    // 64).
    QPoint centreOf(QQuickItem* i) const
    {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }

private slots:
    void initTestCase()
    {
        test::installMemoryLanguage(this);
        QVERIFY(m_server.listen());
        // A real picture from the resources, so that the reply can be decoded and not merely
        // fetched.
        QFile png(QStringLiteral(":/assets/hero/vexo_mark.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        test::FakeResponse ok;
        ok.headers = { { "Content-Type", "image/png" } };
        ok.body = png.readAll();
        // The one route set up here; the fallback test asks for /missing.png because nothing
        // answers it.
        m_server.route("/logo.png", ok);
    }
    // Runs after each test function and each data row, failed ones included. The view goes first,
    // so no scene is left to react when the setting and the image cache change. The cache is
    // emptied after its folder is put back, so pictures or misses from another folder do not reach
    // the next test.
    void cleanup()
    {
        m_view.reset();
        setCurrentMotionSetting(MotionSetting::Auto);
        HeroImageCache::instance().setAssetRoot(QStringLiteral(":/assets/hero/"));
        HeroImageCache::instance().clear();
    }

    // Seven channels go in and four tiles come out. A click must hand on the list as shown,
    // because the index it reports refers to that list.
    void stripShowsFourAndPassesTheShownList()
    {
        QVariantList items;
        for (int i = 0; i < 7; ++i)
            items.append(test::tileItem(test::makeItem(
                QStringLiteral("Channel %1").arg(i), QStringLiteral("News"), QStringLiteral("live"))));
        QQuickItem* root = show(R"(
Item {
    id: scene
    width: 500; height: 600
    property var items
    property var got: null
    WatchNowStrip { objectName: "strip"; width: 420; height: 520; items: scene.items
        onItemActivated: (item, list, index) => scene.got = { name: item.name, count: list.length, index: index } }
})",
            { { "items", items } });
        QVERIFY(root);
        QQuickItem* tiles = item(QStringLiteral("watchNowTiles"));
        QVERIFY(tiles);
        QList<QQuickItem*> shown;
        // The container may hold other children, such as a Repeater, so a tile is recognised by
        // its tileActivated member, looked for as a property and as a signal with this exact
        // signature.
        for (QQuickItem* child : tiles->childItems())
            if (child->property("tileActivated").isValid()
                || child->metaObject()->indexOfSignal("tileActivated(QVariant,QVariant,int)") >= 0)
                shown.append(child);
        QCOMPARE(shown.size(), 4);
        QVERIFY(!item(QStringLiteral("watchNowEmpty"))->isVisible());
        // The last shown tile has index 3 in both the full and the shown list, so it is the count,
        // 4 and not 7, that tells which list was passed.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(shown[3]));
        const QVariantMap got = root->property("got").toMap();
        QCOMPARE(got.value("name").toString(), QStringLiteral("Channel 3"));
        QCOMPARE(got.value("count").toInt(), 4);
        QCOMPARE(got.value("index").toInt(), 3);

        // The list is emptied in the open scene, so the strip has to follow a change of items and
        // not just its starting value.
        root->setProperty("items", QVariantList());
        QTRY_VERIFY(item(QStringLiteral("watchNowEmpty"))->isVisible());
        QCOMPARE(item(QStringLiteral("watchNowNoChannels"))->property("text").toString(),
            QStringLiteral("No channels"));
        QCOMPARE(item(QStringLiteral("watchNowAddToStart"))->property("text").toString(),
            QStringLiteral("Add a subscription to start"));
    }

    // Card 0 has a link that works; cards 1 to 4 have a missing picture, no link, a file link and
    // a network share path. All four must end in the same fallback, but just the first of them may
    // cost a request.
    void logoFallbacks()
    {
        const QString good = m_server.url("/logo.png").toString();
        const QString missing = m_server.url("/missing.png").toString();
        const QVariantList items = {
            test::tileItem(
                test::makeItem(QStringLiteral("A"), QStringLiteral("News"), QStringLiteral("live"), good)),
            test::tileItem(
                test::makeItem(QStringLiteral("B"), QStringLiteral("News"), QStringLiteral("live"), missing)),
            test::tileItem(
                test::makeItem(QStringLiteral("C"), QStringLiteral("News"), QStringLiteral("live"))),
            test::tileItem(test::makeItem(QStringLiteral("D"), QStringLiteral("News"), QStringLiteral("live"),
                QStringLiteral("file:///etc/hostname"))),
            test::tileItem(test::makeItem(QStringLiteral("E"), QStringLiteral("News"), QStringLiteral("live"),
                QStringLiteral("\\\\host\\share\\x.png"))),
        };
        // The loader is a singleton and the server keeps its list, so both counts are compared as
        // differences.
        const int before = ArtworkLoader::instance().fetches();
        const int requestsBefore = int(m_server.requests().size());
        QQuickItem* root = show(R"(
Row {
    id: scene
    property var items: []
    Repeater { model: scene.items.length
        ChannelCard { required property int index; objectName: "card" + index; item: scene.items[index] } }
})",
            { { "items", items } });
        QVERIFY(root);
        QTRY_VERIFY(item(QStringLiteral("card0"))->property("showsLogo").toBool());
        // Waits for both requests to arrive, the one for the missing picture too, before the
        // fallbacks are looked at.
        QTRY_COMPARE(int(m_server.requests().size()), requestsBefore + 2);
        for (int i = 1; i < items.size(); ++i) {
            QQuickItem* card = item(QStringLiteral("card%1").arg(i));
            QVERIFY(!card->property("showsLogo").toBool());
            QVERIFY(test::findItem(card, QStringLiteral("channelFallback"))->isVisible());
            // The label's text is the first child of the quality badge. The names B to E say
            // nothing about quality, and HD is expected all the same.
            QCOMPARE(test::findItem(card, QStringLiteral("channelQuality"))
                         ->childItems()
                         .first()
                         ->property("text")
                         .toString(),
                QStringLiteral("HD"));
        }
        QVERIFY(
            !test::findItem(item(QStringLiteral("card0")), QStringLiteral("channelFallback"))->isVisible());
        // Only the two http links were fetched; the others never left the program.
        QCOMPARE(ArtworkLoader::instance().fetches() - before, 2);
        // Looks through the server's whole list, so a stray path asked for by an earlier test
        // would fail here too.
        for (const auto& r : m_server.requests())
            QVERIFY(r.path() == "/logo.png" || r.path() == "/missing.png");
    }

    // Focus and pointer have separate effects: focus shows the frame and leaves the size alone,
    // the pointer changes the size.
    void sectionCardHoverAndFocus()
    {
        QQuickItem* root = show(R"(
Item {
    width: 600; height: 400
    SectionCard { objectName: "card"; x: 100; y: 80; title: "Live TV"; countText: "120+"; icon: "live_tv" }
    FocusCard { objectName: "other"; x: 400; y: 80; width: 100; height: 100 }
})");
        QVERIFY(root);
        QQuickItem* card = item(QStringLiteral("card"));
        card->forceActiveFocus();
        QTRY_VERIFY(card->property("focused").toBool());
        // Alpha 255 is the end of the frame's fade-in, so the scale check that follows would
        // notice growth started by focus.
        QTRY_COMPARE(card->property("frameColor").value<QColor>().alpha(), 255);
        QCOMPARE(card->property("cardScale").toDouble(), 1.0);
        // The pointer alone grows the card, over 280 ms.
        QTest::mouseMove(m_view.get(), centreOf(card));
        QTRY_COMPARE(card->property("cardScale").toDouble(), 1.035);
        // The point (5, 5) lies outside the card, which starts at (100, 80).
        QTest::mouseMove(m_view.get(), QPoint(5, 5));
        QTRY_COMPARE(card->property("cardScale").toDouble(), 1.0);
        // Focus moving away fades the frame; the border keeps its width.
        item(QStringLiteral("other"))->forceActiveFocus();
        // QTRY_COMPARE would by default accept a fade of several seconds; the clock holds it under
        // one second.
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE(card->property("frameColor").value<QColor>().alpha(), 0);
        QVERIFY(clock.elapsed() < 1000);
        // The border is a grouped property, so its width is read through the object it returns.
        // The frame is hidden by its colour's alpha alone.
        QCOMPARE(test::findItem(card, QStringLiteral("focusCardFrame"))
                     ->property("border")
                     .value<QObject*>()
                     ->property("width")
                     .toDouble(),
            3.0);
    }

    // A click runs the action while focus stays where it was, so another card is given focus first
    // to have something to lose.
    void tapRunsTheActionWithoutMovingFocus()
    {
        QQuickItem* root = show(R"(
Item {
    id: scene
    width: 600; height: 300
    property int taps: 0
    FocusCard { objectName: "card"; x: 20; y: 20; width: 200; height: 88; onActivated: scene.taps++ }
    FocusCard { objectName: "other"; x: 300; y: 20; width: 100; height: 88 }
})");
        QVERIFY(root);
        item(QStringLiteral("other"))->forceActiveFocus();
        QTRY_VERIFY(item(QStringLiteral("other"))->property("focused").toBool());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("card"))));
        QCOMPARE(root->property("taps").toInt(), 1);
        QVERIFY(item(QStringLiteral("other"))->property("focused").toBool());
        QVERIFY(!item(QStringLiteral("card"))->property("focused").toBool());
        // Focus set by the program shows the frame too; the activate key runs it.
        item(QStringLiteral("card"))->forceActiveFocus();
        QTRY_COMPARE(item(QStringLiteral("card"))->property("frameColor").value<QColor>().alpha(), 255);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        // One tap from the click and one from the key. A count of 3 would mean that one of them
        // ran the action twice.
        QCOMPARE(root->property("taps").toInt(), 2);
    }

    void railArrows_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("ltr") << false;
        QTest::newRow("rtl") << true;
    }
    // The offset is counted from the start edge, so both directions expect the same numbers
    // although the row is mirrored in one of them.
    void railArrows()
    {
        QFETCH(bool, rtl);
        // The row is 500 - 2 * 16 = 468 wide; content 4 + 564 + 4 = 572 is
        // 104 wider.
        QQuickItem* root = show(R"(
Item {
    width: 600; height: 400
    property bool rtl: false
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    HorizontalRail { objectName: "rail"; width: 500; title: "Movies"; Rectangle { width: 564; height: 240 } }
    HorizontalRail { objectName: "empty"; y: 330; width: 500; title: "Series" }
})",
            { { "rtl", rtl } });
        QVERIFY(root);
        QQuickItem* rail = item(QStringLiteral("rail"));
        QCOMPARE(rail->property("maxOffset").toDouble(), 104.0);
        QTRY_COMPARE(rail->property("offset").toDouble(), 0.0);
        // A step of 300 is more than the 104 available, so the rail must stop at 104; the step of
        // -300 back must likewise stop at 0. The argument is wrapped in a QVariant because untyped
        // parameters of QML functions have that type.
        QMetaObject::invokeMethod(rail, "scrollRailBy", Q_ARG(QVariant, 300));
        QTRY_COMPARE(rail->property("offset").toDouble(), 104.0);
        QMetaObject::invokeMethod(rail, "scrollRailBy", Q_ARG(QVariant, -300));
        QTRY_COMPARE(rail->property("offset").toDouble(), 0.0);
        QQuickItem* empty = item(QStringLiteral("empty"));
        // A rail without content still keeps the row's height of 240.
        QCOMPARE(test::findItem(empty, QStringLiteral("railRow"))->height(), 240.0);
        QMetaObject::invokeMethod(empty, "scrollRailBy", Q_ARG(QVariant, 300));
        // A value that should stay at 0 gives nothing to wait for, so a fixed pause leaves an
        // unwanted scroll time to show.
        QTest::qWait(450);
        QCOMPARE(empty->property("offset").toDouble(), 0.0);
        // Read from the row itself as well, so that a moved view behind an unchanged offset would
        // be noticed.
        QCOMPARE(test::findItem(empty, QStringLiteral("railRow"))->property("contentX").toDouble(), 0.0);
    }

    // The live badge pulses while motion plays and stands at rest while it
    // stands still, whether still comes before the badge or after it.
    void liveBadgeFollowsMotion()
    {
        setCurrentMotionSetting(MotionSetting::Still);
        QQuickItem* root = show(R"(
Item { width: 200; height: 60; LiveBadge { objectName: "badge" } })");
        QVERIFY(root);
        QQuickItem* badge = item(QStringLiteral("badge"));
        QVERIFY(badge);
        // Gives a pulse that wrongly started the time to leave 0.
        QTest::qWait(300);
        QCOMPARE(badge->property("pulse").toDouble(), 0.0);

        setCurrentMotionSetting(MotionSetting::Full);
        // The pulse keeps changing, so the test asks for any value above 0 and not for an exact
        // one.
        QTRY_VERIFY(badge->property("pulse").toDouble() > 0.0);
        setCurrentMotionSetting(MotionSetting::Still);
        QTRY_COMPARE(badge->property("pulse").toDouble(), 0.0);
        // A running pulse could pass through 0 at the moment of the first check; the second look
        // shows that it has stopped there.
        QTest::qWait(300);
        QCOMPARE(badge->property("pulse").toDouble(), 0.0);
    }

    // Motion turned still while the hero is shown stops its scene at once.
    void heroStopsWhenMotionTurnsStill()
    {
        // Set explicitly, so the start does not depend on what Auto resolves to.
        setCurrentMotionSetting(MotionSetting::Full);
        QQuickItem* root = show(R"(
Item { width: 900; height: 520; HologramHero { objectName: "hero"; anchors.fill: parent } })");
        QVERIFY(root);
        auto* st = item(QStringLiteral("hero"))->property("heroState").value<HologramHeroState*>();
        QVERIFY(!st->motionReduced());
        QVERIFY(st->running());
        setCurrentMotionSetting(MotionSetting::Still);
        QTRY_VERIFY(st->motionReduced());
        // Checked without waiting: once the state reports reduced motion, it must already have
        // stopped.
        QVERIFY(!st->running());
    }

    // With an empty picture folder and motion still, the hero must fall back to its wordmark, stay
    // at rest and ask for a single earth frame.
    void heroStillWithMissingPictures()
    {
        QTemporaryDir empty;
        HeroImageCache::instance().setAssetRoot(empty.path());
        // Emptied after the folder changes and before the scene opens, so pictures kept from an
        // earlier test cannot stand in for the missing ones.
        HeroImageCache::instance().clear();
        setCurrentMotionSetting(MotionSetting::Still);
        QQuickItem* root = show(R"(
Item { width: 900; height: 520; HologramHero { objectName: "hero"; anchors.fill: parent } })");
        QVERIFY(root);
        QQuickItem* hero = item(QStringLiteral("hero"));
        auto* st = hero->property("heroState").value<HologramHeroState*>();
        QVERIFY(st->motionReduced());
        QVERIFY(!st->running());
        QTRY_VERIFY(hero->property("logoMissing").toBool());
        QVERIFY(item(QStringLiteral("heroWordmark"))->isVisible());
        // A null satellites picture could also mean that loading has not finished, so the test
        // first waits for the attempt to be settled.
        QTRY_VERIFY(st->satellitesSettled());
        QVERIFY(!st->satellites());
        // The request log is complete only after the background loads have ended; read sooner, it
        // could lack later frames.
        HeroImageCache::instance().waitForPreloads();
        const QStringList earth
            = HeroImageCache::instance().requests().filter(QStringLiteral("earth_frame_"));
        QVERIFY(!earth.isEmpty());
        // Compared as a set, because the same frame may be asked for more than once. Any other
        // frame number fails.
        QCOMPARE(
            QSet<QString>(earth.begin(), earth.end()), QSet<QString> { QStringLiteral("earth_frame_00") });
        // With nothing animating, these opacities are fixed values and can be compared at once.
        QCOMPARE(item(QStringLiteral("telemetryLeft"))->opacity(), 0.26);
        QCOMPARE(item(QStringLiteral("moonGlow"))->opacity(), 0.12);
        QCOMPARE(item(QStringLiteral("logoGlowInner"))->opacity(), 0.18);
        QCOMPARE(item(QStringLiteral("logoGlowOuter"))->opacity(), 0.08);
    }

    // The node must have one holder at a time: the hero while the catalogue is empty, then one of
    // the category cards once there is content.
    void dashboardPlacesFirstContent()
    {
        setCurrentMotionSetting(MotionSetting::Still);
        QQuickItem* root = show(R"(
Item {
    width: 1600; height: 1000
    FocusNode { id: first; objectName: "firstContent" }
    Dashboard { objectName: "dash"; anchors.fill: parent; firstContentNode: first }
})");
        QVERIFY(root);
        QQuickItem* dash = item(QStringLiteral("dash"));
        auto* st = dash->property("dashboardState").value<DashboardState*>();
        // Turned off before the first catalogue is set, so that what is shown comes from this
        // test's own calls.
        st->setFollowApp(false);
        st->setCatalogue(makeItemList({}));
        // Fetched as a plain QObject, the type in which the tiles' focusNode values are compared
        // with it.
        auto* first = m_view->rootObject()->findChild<QObject*>(QStringLiteral("firstContent"));
        QQuickItem* hero = item(QStringLiteral("heroTile"));
        QCOMPARE(hero->property("focusNode").value<QObject*>(), first);
        QVERIFY(!item(QStringLiteral("quickCategories"))->isVisible());

        // Films alone, so the movie rail has content while the series and live rails have none and
        // must stay hidden.
        ItemVector films;
        for (int i = 0; i < 13; ++i)
            films.push_back(test::makeItem(
                QStringLiteral("Film %1").arg(i), QStringLiteral("Cinema"), QStringLiteral("movie")));
        st->setCatalogue(makeItemList(films));
        QTRY_VERIFY(item(QStringLiteral("quickCategories"))->isVisible());
        // The hero has to give the node up, or two tiles would claim the first focus.
        QCOMPARE(hero->property("focusNode").value<QObject*>(), nullptr);
        QList<QQuickItem*> cards;
        // A std::function, because the lambda calls itself by name. It walks the whole tree below
        // the start item and takes whatever has a countText property as a card.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
            if (i->property("countText").isValid())
                cards.append(i);
            for (QQuickItem* c : i->childItems())
                collect(c);
        };
        collect(item(QStringLiteral("quickCategories")));
        QCOMPARE(cards.size(), 3);
        // Counts the holders without fixing which card it is: 0 would leave the node without a
        // place, 2 would make it ambiguous.
        int holders = 0;
        for (QQuickItem* c : cards)
            holders += c->property("focusNode").value<QObject*>() == first ? 1 : 0;
        QCOMPARE(holders, 1);
        QVERIFY(item(QStringLiteral("movieRail"))->isVisible());
        QVERIFY(!item(QStringLiteral("seriesRail"))->isVisible());
        QVERIFY(!item(QStringLiteral("liveRail"))->isVisible());
    }
};

// The class is defined in this source file, so the moc output has to be included below it for
// Q_OBJECT to link.
QTEST_MAIN(TilesQmlTest)
#include "tst_tiles_qml.moc"
