// The favourites by keyboard alone, in the program's own wiring: a channel
// playing in the player is filed into a new folder through the add dialog,
// found on the favourites page, played from there and removed again.
#include "app/app_wiring.h"
#include "core/base/memory_monitor.h"
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/i18n/app_language.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "home/player_opener.h"
#include "library/favorite_toggle.h"
#include "library/favorites_page_state.h"
#include "platform/mpv_loader.h"
#include "player/mpv_video_item.h"
#include "support/find_item.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;

// Runs the whole program in one window over a temporary store and drives it with key presses,
// checking focus, store and messages after each step. The three tests share the root view and the
// store that initTestCase sets up, so each one removes its page or closes its player and leaves
// the language at English for the next. Focus and page changes arrive through the event loop,
// which is why they are awaited with QTRY macros, while results that are already settled are
// compared directly.
class FavoritesFlowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    // Null until initTestCase has made it; window() and the helpers built on it must not be called
    // earlier. The test object is its parent and deletes it.
    RootView* m_view = nullptr;
    QQuickItem* m_host = nullptr;

    QQuickWindow* window() { return m_view->window(); }
    FocusNode* primary() { return FocusManager::instance()->primaryFocus(); }
    QString focusLabel()
    {
        FocusNode* n = primary();
        return n ? n->label() : QStringLiteral("<none>");
    }
    // Sends press and release to the window and not to an item, so the key takes the same way
    // through the focus as one from a keyboard.
    void key(Qt::Key k) { QTest::keyClick(window(), k); }
    // Searches the window's tree of QObject children by object name. Dialogs are found this way
    // even when they are not visual items; the result is null while nothing of that name exists.
    QObject* overlayObject(const char* name)
    {
        return window()->findChild<QObject*>(QString::fromLatin1(name), Qt::FindChildrenRecursively);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Must be set before the store is initialised, so that the standard data location resolves
        // into the temporary directory and the test starts with no favourites.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        usePlayerGraphicsApi();
        const MpvLoadResult mpv = loadMpvLibrary();
        QVERIFY2(mpv.api, qPrintable(mpv.error));
        MemoryMonitor::createInstance();
        StorageService::instance().init();
        // The messages compared below are English texts, so the language is fixed before
        // followLanguage() takes it over.
        StorageService::instance().saveLanguage(QStringLiteral("en"));

        m_view = new RootView(this);
        wireApplication();
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // Items get the active focus only in an active window; without this wait the later
        // hasActiveFocus() checks could fail for reasons outside the program.
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The window places the dialog host once, over every page.
        const QList<QQuickItem*> hosts
            = window()->findChildren<QQuickItem*>(QStringLiteral("favoriteDialogHost"));
        QCOMPARE(hosts.size(), 1);
        m_host = hosts.first();
    }

    void fileFindPlayRemove()
    {
        StorageService& storage = StorageService::instance();
        ContentItem channel;
        channel.id = QStringLiteral("flow1");
        channel.name = QStringLiteral("Flow Channel");
        channel.type = QStringLiteral("live");
        channel.streamUrl = QStringLiteral("http://127.0.0.1:9/live/flow1.ts");
        channel.category = QStringLiteral("News");

        // In the player: its favourite button (the toggle) opens the dialog.
        QString error;
        // A list of one channel, opened at index 0. A null result means that the player could not
        // open, and error then holds the reason.
        PlayerScreenState* player = PlayerOpener::instance().open(
            std::make_shared<const ItemVector>(ItemVector { channel }), 0, &error);
        QVERIFY2(player, qPrintable(error));
        // Attached before the toggle, so that no signal is missed.
        QSignalSpy favoriteChanged(player, &PlayerScreenState::favoriteChanged);
        player->toggleItemFavorite();
        QTRY_COMPARE(focusLabel(), QStringLiteral("favDialogFirst")); // "Create Folder"
        key(Qt::Key_Return);
        QTRY_COMPARE(focusLabel(), QStringLiteral("favDialogName"));
        key(Qt::Key_Return); // edit the field
        for (char c : QByteArrayLiteral("Evening"))
            QTest::keyClick(window(), c);
        key(Qt::Key_Return);
        key(Qt::Key_Return); // a second Enter files nothing more
        // One signal, one folder and one item together show that the second Enter did nothing. Had
        // it been taken, the folder or item count would be 2.
        QTRY_COMPARE(favoriteChanged.size(), 1);
        QVERIFY(storage.isFavorite(QStringLiteral("flow1"), QStringLiteral("live")));
        QCOMPARE(storage.foldersOfSection(QStringLiteral("live")).size(), size_t(1));
        QCOMPARE(storage.favoriteItems().size(), size_t(1));
        QCOMPARE(FavoriteToggle::instance()->message(), QStringLiteral("Flow Channel added to favorites"));
        // The dialog has already closed by itself after filing, so this Escape reaches the player
        // and closes it.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!PlayerOpener::instance().current());

        // On the favourites page: section, folder, the favourite.
        auto* page = new FavoritesPageState(this);
        QSignalSpy depths(page, &FavoritesPageState::depthReported);
        QVERIFY(RootState::instance()->requestPush(FavoritesPageState::pageUrl(), page));
        // Focus is compared by node and not by label, which ties it to this very page.
        QTRY_COMPARE(primary(), page->sectionNode());
        key(Qt::Key_Return);
        QTRY_COMPARE(primary(), page->folderNode());
        // Each Enter goes one level down: 0 for the sections, 1 for the folders, 2 for the
        // favourites.
        QCOMPARE(page->depth(), 1);
        key(Qt::Key_Return);
        QTRY_COMPARE(primary(), page->itemNode());
        QCOMPARE(page->depth(), 2);
        QCOMPARE(page->items().size(), 1);

        // Enter plays it; Escape comes back to the same card.
        key(Qt::Key_Return);
        QTRY_VERIFY(PlayerOpener::instance().current());
        // The player must get the channel's own id back, not the separate id under which the
        // favourite is stored, together with the address that was filed.
        QCOMPARE(PlayerOpener::instance().current()->currentItem().id, QStringLiteral("flow1"));
        QCOMPARE(PlayerOpener::instance().current()->currentItem().streamUrl, channel.streamUrl);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!PlayerOpener::instance().current());
        QTRY_COMPARE(primary(), page->itemNode());

        // The context-menu key asks; Cancel has the focus, Remove is before it.
        key(Qt::Key_Menu);
        QTRY_COMPARE(overlayObject("favRemoveDialog")->property("opened").toBool(), true);
        // Looked up only after the dialog reports itself open, when its buttons exist.
        QQuickItem* cancel = test::findItem(window()->contentItem(), QStringLiteral("favRemoveCancel"));
        QVERIFY(cancel);
        QTRY_VERIFY(cancel->hasActiveFocus());
        // Enter on the button focused at first would cancel; it takes this deliberate step to the
        // left to reach Remove.
        key(Qt::Key_Left);
        QQuickItem* remove = test::findItem(window()->contentItem(), QStringLiteral("favRemoveOk"));
        QTRY_VERIFY(remove->hasActiveFocus());
        key(Qt::Key_Return);
        // The store is awaited first; by then the page's list and message must already agree with
        // it.
        QTRY_VERIFY(!storage.isFavorite(QStringLiteral("flow1"), QStringLiteral("live")));
        QCOMPARE(page->items().size(), 0);
        QCOMPARE(page->message(), QStringLiteral("Flow Channel removed from favorites"));
        // The empty folder: focus on the back button, then back up two levels.
        QTRY_COMPARE(primary(), page->itemNode());
        key(Qt::Key_Escape);
        QTRY_COMPARE(page->depth(), 1);
        QTRY_COMPARE(primary(), page->folderNode());
        key(Qt::Key_Escape);
        QTRY_COMPARE(page->depth(), 0);
        // Back from "live", the first card: it carries "favSection".
        QTRY_COMPARE(primary(), page->sectionNode());
        // The last report must be 0, the top level, to match the depth the page itself gives.
        QCOMPARE(depths.last().first().toInt(), 0);
        // Takes the page off the stack, so that the next test finds its own page on top.
        RootState::instance()->requestPop(page);
    }

    // The page's texts mirror with the layout: at the left in English, at the
    // right in Arabic, beside the section icons there.
    void textsFollowTheReadingDirection()
    {
        auto* page = new FavoritesPageState(this);
        QVERIFY(RootState::instance()->requestPush(FavoritesPageState::pageUrl(), page));
        QTRY_COMPARE(primary(), page->sectionNode());
        // Arabic comes first and English last, so the loop itself restores the language that the
        // other tests expect.
        const struct {
            const char* language;
            Qt::AlignmentFlag side;
        } cases[] = { { "ar", Qt::AlignRight }, { "en", Qt::AlignLeft } };
        for (const auto& c : cases) {
            const QString code = QString::fromLatin1(c.language);
            // Runs the event loop until the language change has finished. The next line then waits
            // for the new code to reach RootState, which the layout follows.
            QCoro::waitFor(AppLanguage::instance()->setLanguage(code));
            QTRY_COMPARE(RootState::instance()->languageCode(), code);
            for (const char* name : { "favTitle", "favSectionCounts_live" }) {
                QQuickItem* text = test::findItem(window()->contentItem(), QString::fromLatin1(name));
                QVERIFY2(text, name);
                // The effective alignment is the one after mirroring. The plain
                // horizontalAlignment property keeps its declared value in both languages and
                // would show no difference.
                QTRY_COMPARE(text->property("effectiveHorizontalAlignment").toInt(), int(c.side));
            }
        }
        RootState::instance()->requestPop(page);
    }

    // The add dialog right to left: the item's name and the buttons start
    // at the right, where the heart is.
    void addDialogRightToLeft()
    {
        ContentItem film;
        // An id that was never filed, so the toggle opens the add dialog and does not ask about a
        // removal.
        film.id = QStringLiteral("rtl1");
        film.name = QStringLiteral("Desert Film");
        film.type = QStringLiteral("movie");
        film.streamUrl = QStringLiteral("http://127.0.0.1:9/movie/rtl1.mp4");
        QString error;
        PlayerScreenState* player = PlayerOpener::instance().open(
            std::make_shared<const ItemVector>(ItemVector { film }), 0, &error);
        QVERIFY2(player, qPrintable(error));
        QCoro::waitFor(AppLanguage::instance()->setLanguage(QStringLiteral("ar")));
        // The direction must have turned before the dialog opens, so that the dialog is laid out
        // from right to left from the beginning.
        QTRY_VERIFY(RootState::instance()->rightToLeft());
        player->toggleItemFavorite();
        QTRY_VERIFY(overlayObject("addToFavoritesDialog"));
        // A guarded pointer, because closing may destroy the dialog; it then turns null and the
        // check after Escape accepts that as closed.
        const QPointer<QObject> dialog = overlayObject("addToFavoritesDialog");
        QTRY_COMPARE(dialog->property("opened").toBool(), true);
        auto* name = qobject_cast<QQuickItem*>(overlayObject("favDialogItemName"));
        auto* cancel = qobject_cast<QQuickItem*>(overlayObject("favDialogCancel"));
        QVERIFY(name && cancel);
        QCOMPARE(name->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        // The point (width, 0) is the item's top right corner. Taken to scene coordinates, it can
        // be compared with the button row, which has another parent.
        const qreal nameRight = name->mapToScene(QPointF(name->width(), 0)).x();
        QQuickItem* row = cancel->parentItem();
        // Less than one pixel of difference is allowed for rounding: with the text ending at 1200,
        // a row ending at 1199.5 passes and one at 1198 fails. The wait gives the layout time to
        // settle.
        QTRY_VERIFY2(qAbs(row->mapToScene(QPointF(row->width(), 0)).x() - nameRight) < 1,
            "the buttons end at the right edge of the dialog's text");
        // The first Escape closes only the dialog and the second one the player, so each is
        // awaited before the next key.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->property("opened").toBool());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!PlayerOpener::instance().current());
        // Back to English, because the language is shared by the whole process.
        QCoro::waitFor(AppLanguage::instance()->setLanguage(QStringLiteral("en")));
    }
};

// Creates the GUI application before the test object. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(FavoritesFlowTest)
#include "tst_favorites_flow.moc"
