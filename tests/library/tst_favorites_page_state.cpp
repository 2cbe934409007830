// The favourites page's level machine and opening table, the add dialog's
// filing rules and its busy guard, and the toggle, over a real store.
#include "library/add_favorite_dialog_state.h"
#include "library/favorite_toggle.h"
#include "library/favorites_page_state.h"
#include "storage/storage_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vexo;

namespace {
// Checks the rules behind the favourites screens without any QML: what opening a favourite leads
// to, how the page moves between its levels, how the add dialog files an item and how the toggle
// ends. Two small builders make the stored favourites and the catalogue items, and each test with
// a store makes a fresh one from the fixture and passes it in through the options. Clocks are
// passed in as well, so ids made from the time are predictable. The tests call the methods that
// the screens would call and read the results from the store, from properties and from signal
// spies.
FavoriteItem fav(const QString& itemId, const QString& type, const QString& folder, const char* url = nullptr)
{
    FavoriteItem f;
    f.id = itemId + "_1";
    f.itemId = itemId;
    f.itemType = type;
    f.title = "T" + itemId;
    // Without an address the field stays an empty optional, which is not the same as an empty
    // text; the opening table depends on the difference between entries with and without a stream.
    if (url)
        f.streamUrl = QString::fromLatin1(url);
    f.folderId = folder;
    f.sectionType = favoriteKindOf(type);
    return f;
}
// Pass QString() as the address for an item without a stream. The extra data is there so that
// filing can be checked to keep it.
ContentItem item(const QString& id, const QString& type, const QString& url = QStringLiteral("http://h/1.ts"))
{
    ContentItem i;
    i.id = id;
    i.name = "Name " + id;
    i.type = type;
    i.streamUrl = url;
    i.category = "Cat";
    i.extraData
        = std::make_shared<const OrderedJson>(OrderedJson::parse(R"({"series_id":"9","_password":"p"})"));
    return i;
}
} // namespace

class TstFavoritesPageState : public QObject {
    Q_OBJECT
private slots:
    void openTable()
    {
        // Entries 1 and 3 have no stream, 2 and 4 have one. Opening series 1 below therefore gives
        // two siblings, 1 and 3.
        const std::vector<FavoriteItem> folder = { fav("1", "series", "F"), fav("2", "live", "F", "u"),
            fav("3", "episode", "F"), fav("4", "series_episode", "F", "u") };
        auto t = favoriteOpenTarget(fav("4", "series_episode", "F", "http://x"), folder);
        QCOMPARE(int(t.kind), int(FavoriteOpenTarget::Kind::Player));
        QCOMPARE(t.item.type, QStringLiteral("series_episode"));
        // With an address the target is the player in both cases, but "episode" is handed on as
        // "series" while "series_episode" keeps its type.
        t = favoriteOpenTarget(fav("5", "episode", "F", "http://x"), folder);
        QCOMPARE(int(t.kind), int(FavoriteOpenTarget::Kind::Player));
        QCOMPARE(t.item.type, QStringLiteral("series"));
        t = favoriteOpenTarget(fav("1", "series", "F"), folder);
        QCOMPARE(int(t.kind), int(FavoriteOpenTarget::Kind::SeriesPage));
        QCOMPARE(t.siblings.size(), size_t(2));
        QCOMPARE(t.siblings[1].id, QStringLiteral("3"));
        QCOMPARE(t.siblings[1].type, QStringLiteral("series"));
        // The favourite has no category of its own, so the item gets this default.
        QCOMPARE(t.item.category, QStringLiteral("General"));
        // Even when the folder list is empty there is one sibling, so the series page has an entry
        // to show.
        t = favoriteOpenTarget(fav("1", "series", "F"), {});
        QCOMPARE(t.siblings.size(), size_t(1));
        // A missing address becomes an empty text in the item.
        QCOMPARE(favoriteOpenTarget(fav("2", "live", "F"), folder).item.streamUrl, QString());
    }

    void levels()
    {
        test::StorageFixture fx;
        auto s = fx.make();
        // Six folders, f0 to f5, with a single favourite in f4: these are the numbers in the
        // subtitle checked below, and f4 gives a position that is neither first nor last.
        for (int i = 0; i < 6; ++i) {
            FavoriteFolder f;
            f.id = QStringLiteral("f%1").arg(i);
            f.sectionType = "live";
            f.name = QStringLiteral("Folder %1").arg(i);
            s->addFavoriteFolder(f);
        }
        s->addFavoriteItem(fav("1", "live", "f4", "u"));
        FavoritesPageOptions o;
        o.storage = s.get();
        FavoritesPageState st(o);
        QSignalSpy depths(&st, &FavoritesPageState::depthReported);
        QCOMPARE(st.depth(), 0);
        QCOMPARE(st.sections().first().toMap().value("subtitle").toString(),
            QStringLiteral("6 folders • 1 items"));
        // At the top there is no level to leave, so the call returns false, and it reports no
        // depth either.
        QVERIFY(!st.handleBack());
        st.openSectionLevel("live");
        QCOMPARE(st.depth(), 1);
        QCOMPARE(st.folders().size(), 6);
        st.openFolderLevel("f4");
        QCOMPARE(st.depth(), 2);
        QCOMPARE(st.folderName(), QStringLiteral("Folder 4"));
        QCOMPARE(st.items().size(), 1);
        QVERIFY(st.handleBack());
        QCOMPARE(st.depth(), 1);
        // Going back remembers the folder that was left, and its position in the list, so the
        // focus can return to the same card.
        QCOMPARE(st.lastFolderId(), QStringLiteral("f4"));
        QCOMPARE(st.returnFolderIndex(), 4); // the list builds (4 + 2) x 160 px ahead
        st.goBack();
        QCOMPARE(st.depth(), 0);
        QCOMPARE(st.lastSection(), QStringLiteral("live"));
        // Leaving the section forgets the folder but keeps the section: a folder id means nothing
        // among the section cards.
        QCOMPARE(st.lastFolderId(), QString());
        st.goBack(); // at the top: reported again
        // The five reports are 1 and 2 on the way down, 1 and 0 on the way up, and 0 once more
        // from the goBack() at the top. The refused handleBack() at the start added none.
        QCOMPARE(depths.size(), 5);
        QCOMPARE(depths.last().first().toInt(), 0);
    }

    void changes()
    {
        test::StorageFixture fx;
        auto s = fx.make();
        FavoritesPageOptions o;
        o.storage = s.get();
        // A clock that stands still makes the new folder's id predictable: section "movie" and
        // time 42 give "folder_movie_42".
        o.clockMs = [] { return qint64(42); };
        // Short enough for the test to wait until the message clears itself.
        o.messageDuration = std::chrono::milliseconds(50);
        FavoritesPageState st(o);
        st.openSectionLevel("movie");
        // Names are trimmed before they are judged, so spaces alone are refused and "  Films " is
        // stored as "Films".
        QVERIFY(!st.createFolder("   "));
        QVERIFY(st.createFolder("  Films "));
        QCOMPARE(s->favoriteFolders().front().id, QStringLiteral("folder_movie_42"));
        QCOMPARE(st.folders().first().toMap().value("name").toString(), QStringLiteral("Films"));
        // Giving a folder the name it already has counts as success.
        QVERIFY(st.renameFolder("folder_movie_42", "Films"));
        // Written straight to the store, before the folder is opened, so that openFolderLevel()
        // reads it in.
        s->addFavoriteItem(fav("7", "movie", "folder_movie_42", "u"));
        st.openFolderLevel("folder_movie_42");
        QVERIFY(st.removeItem(0));
        QCOMPARE(st.items().size(), 0);
        QCOMPARE(st.message(), QStringLiteral("T7 removed from favorites"));
        QTRY_COMPARE(st.message(), QString());
        // Deleting is done from the folder level, so the test first leaves the folder that it is
        // about to delete.
        st.goBack();
        QVERIFY(st.deleteFolder("folder_movie_42"));
        QCOMPARE(st.folders().size(), 0);
    }

    void dialogFiling()
    {
        test::StorageFixture fx;
        auto s = fx.make();
        qint64 now = 100;
        AddToFavoritesDialogOptions o;
        o.storage = s.get();
        // Moves on by one with each call, so two filings of the same item cannot get the same
        // time; the check for a new id further down needs that.
        o.clockMs = [&now] { return now++; };
        {
            AddToFavoritesDialogState d(item("e1", "series_episode", QString()), o);
            QCOMPARE(d.sectionType(), QStringLiteral("series"));
            QSignalSpy finished(&d, &AddToFavoritesDialogState::finished);
            QSignalSpy message(&d, &AddToFavoritesDialogState::message);
            // An empty name must not set the busy guard, or the valid name that follows would be
            // ignored.
            d.createFolderAndAdd("");
            QVERIFY(!d.busy());
            d.createFolderAndAdd(" Shows ");
            d.createFolderAndAdd(" Shows "); // the second Enter
            // The repeated call is swallowed by the guard: one folder, one favourite and one
            // finished signal, where an unguarded dialog would have made two.
            QCOMPARE(s->favoriteFolders().size(), size_t(1));
            QCOMPARE(s->favoriteItems().size(), size_t(1));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toBool(), true);
            QCOMPARE(message.first().first().toString(), QStringLiteral("Name e1 added to favorites"));
        }
        const FavoriteItem stored = s->favoriteItems().front();
        QCOMPARE(stored.itemType, QStringLiteral("series_episode"));
        QCOMPARE(stored.sectionType, QStringLiteral("series"));
        // An item without a stream is stored with no address and written as JSON null, not as an
        // empty text. The backslash in the search text is there because the JSON sits inside a
        // quoted ini value.
        QCOMPARE(stored.streamUrl, std::nullopt);
        QVERIFY(fx.iniBytes().contains("stream_url\\\":null"));
        QVERIFY(stored.extraData && stored.extraData->contains("series_id"));

        // Filed again into another folder: only there, at the end, with a new id.
        FavoriteFolder b;
        b.id = "B";
        b.sectionType = "series";
        s->addFavoriteFolder(b);
        // Puts another favourite into B first, so that "at the end" can be told from "at the
        // start".
        s->addFavoriteItem(fav("x", "series", "B"));
        AddToFavoritesDialogState again(item("e1", "series_episode", QString()), o);
        QCOMPARE(again.folders().size(), 2);
        again.addToFolder("B");
        const auto items = s->favoriteItems();
        // Two and not three: the old entry in "Shows" is gone, leaving x and the newly filed e1.
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items.back().itemId, QStringLiteral("e1"));
        QCOMPARE(items.back().folderId, QStringLiteral("B"));
        QVERIFY(items.back().id != stored.id);
        // A type that the dialog does not know is filed under live.
        QCOMPARE(AddToFavoritesDialogState(item("l", "radio"), o).sectionType(), QStringLiteral("live"));
    }

    // A store that cannot be written: the dialog stays open, says so, and
    // still closes on Cancel; it never reports success.
    void dialogWriteFailure()
    {
        test::StorageFixture fx;
        auto s = fx.make(false); // not initialised: every write throws
        AddToFavoritesDialogOptions o;
        o.storage = s.get();
        o.clockMs = [] { return qint64(1); };
        AddToFavoritesDialogState d(item("1", "live"), o);
        QSignalSpy finished(&d, &AddToFavoritesDialogState::finished);
        d.addToFolder("x");
        // The guard stays on after the failed write, so the second addToFolder() below has no
        // effect and only cancel() can finish the dialog.
        QVERIFY(d.busy());
        QVERIFY(!d.failure().isEmpty());
        // The item's address starts with http, so this makes sure that the text shown to the user
        // does not carry it.
        QVERIFY(!d.failure().contains("http"));
        QCOMPARE(finished.size(), 0);
        d.addToFolder("x");
        QCOMPARE(finished.size(), 0);
        d.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
    }

    void toggle()
    {
        test::StorageFixture fx;
        auto s = fx.make();
        FavoriteToggleOptions o;
        o.storage = s.get();
        o.clockMs = [] { return qint64(5); };
        FavoriteToggle t(o);
        QSignalSpy dialogs(&t, &FavoriteToggle::addDialogRequested);
        // Counts the calls of the completion callback, which must come once per toggle however
        // that toggle ends.
        int done = 0;
        t.toggleFavorite(item("m1", "movie"), [&done] { ++done; });
        QCOMPARE(dialogs.size(), 1);
        // The dialog's state travels as the signal's argument. The test takes the place of the
        // screen and answers it directly.
        auto* d = dialogs.first().first().value<AddToFavoritesDialogState*>();
        d->createFolderAndAdd("Films");
        QCOMPARE(done, 1);
        QVERIFY(s->isFavorite("m1", "movie"));
        QCOMPARE(t.message(), QStringLiteral("Name m1 added to favorites"));

        // The item is a favourite now, so the same call asks about its removal and waits for
        // answerRemoval().
        t.toggleFavorite(item("m1", "movie"), [&done] { ++done; });
        QCOMPARE(t.removalName(), QStringLiteral("Name m1"));
        t.answerRemoval(false);
        QVERIFY(s->isFavorite("m1", "movie"));
        // A refusal keeps the favourite but still completes the toggle, taking the count from 1 to
        // 2; the accepted removal below makes it 3.
        QCOMPARE(done, 2);
        t.toggleFavorite(item("m1", "movie"), [&done] { ++done; });
        t.answerRemoval(true);
        QVERIFY(!s->isFavorite("m1", "movie"));
        QCOMPARE(done, 3);
        // Still the one request from the first toggle: neither removal opened the add dialog.
        QCOMPARE(dialogs.size(), 1);
    }
};

QTEST_MAIN(TstFavoritesPageState)
#include "tst_favorites_page_state.moc"
