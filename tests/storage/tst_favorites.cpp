// The favourites records and the store operations on them, over a real
// preferences file: queries keep the stored order, changes rewrite whole
// lists, and an element that does not read is kept.
#include "storage/storage_fixture.h"

#include <QTest>

using namespace vexo;

namespace {
// Sets just the fields the tests compare on; title, stream address and extra data stay at the
// struct's defaults. The fixed createdAt of 1 keeps the encoded text equal from run to run.
FavoriteItem fav(const QString& id, const QString& itemId, const QString& folder, const QString& section)
{
    FavoriteItem f;
    f.id = id;
    f.itemId = itemId;
    f.folderId = folder;
    f.sectionType = section;
    f.createdAt = 1;
    return f;
}
// Dates folders with 2 where items get 1, so a rename that took a fresh time would show in the
// createdAt check.
FavoriteFolder folder(const QString& id, const QString& section, const QString& name)
{
    FavoriteFolder f;
    f.id = id;
    f.sectionType = section;
    f.name = name;
    f.createdAt = 2;
    return f;
}
// Reduces a list to its ids in order, so one QCOMPARE checks both which items are there and the
// order they are stored in.
QStringList ids(const std::vector<FavoriteItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.id;
    return out;
}
} // namespace

// Each slot that needs a store builds its own fixture, so the slots share no state and can run
// alone or in another order.
class TstFavorites : public QObject {
    Q_OBJECT
private slots:
    void records()
    {
        const qint64 now = 1767225600000;
        // An empty object is a record with its members absent. It still reads: texts get their
        // defaults, the stream address stays unset, and createdAt takes the time passed in, which
        // keeps the result independent of the real clock.
        const auto empty = favoriteItemFromJson(OrderedJson::object(), now);
        QVERIFY(empty);
        QCOMPARE(empty->id, QString());
        QCOMPARE(empty->itemType, QStringLiteral("live"));
        QCOMPARE(empty->title, QStringLiteral("Unknown"));
        QCOMPARE(empty->streamUrl, std::nullopt);
        QCOMPARE(empty->sectionType, QStringLiteral("live"));
        QCOMPARE(empty->createdAt, now);
        const auto f = favoriteFolderFromJson(OrderedJson::object(), now);
        QCOMPARE(f->name, QStringLiteral("Unnamed"));
        QCOMPARE(f->sectionType, QStringLiteral("live"));
        // A numeric id becomes its decimal text. The second value, 1234567890123, does not fit in
        // 32 bits, so a reader going through a plain int would return other digits.
        QCOMPARE(
            favoriteItemFromJson(OrderedJson::parse(R"({"item_id":42})"), now)->itemId, QStringLiteral("42"));
        QCOMPARE(favoriteItemFromJson(OrderedJson::parse(R"({"item_id":1234567890123})"), now)->itemId,
            QStringLiteral("1234567890123"));
        // The writer puts out all twelve members even when a field is unset: logo_url is present
        // as null rather than left out.
        const OrderedJson j = favoriteItemToJson(fav("a", "1", "f", "live"));
        QCOMPARE(j.size(), size_t(12));
        QVERIFY(j.contains("logo_url") && j["logo_url"].is_null());
    }

    // An episode folds into its series, and a type that is not known, such as "radio", falls back
    // to live. The section titles fall back the same way.
    void kinds()
    {
        QCOMPARE(favoriteKindOf("movie"), QStringLiteral("movie"));
        QCOMPARE(favoriteKindOf("series"), QStringLiteral("series"));
        QCOMPARE(favoriteKindOf("series_episode"), QStringLiteral("series"));
        QCOMPARE(favoriteKindOf("live"), QStringLiteral("live"));
        QCOMPARE(favoriteKindOf("radio"), QStringLiteral("live"));
        QCOMPARE(favoriteSectionTitle("series"), QStringLiteral("Series Favorites"));
        QCOMPARE(favoriteSectionTitle("x"), QStringLiteral("Live TV Favorites"));
    }

    void queriesAndChanges()
    {
        test::StorageFixture fx;
        auto s = fx.make();
        s->addFavoriteFolder(folder("A", "movie", "Action"));
        s->addFavoriteFolder(folder("B", "movie", "Drama"));
        s->addFavoriteFolder(folder("L", "live", "News"));
        // The set is built to overlap: item 9 is in two movie folders and in a live one, and
        // favourite 5 is a series item filed in B, which is a movie folder.
        s->saveFavoriteItems({ fav("1", "9", "A", "movie"), fav("2", "9", "B", "movie"),
            fav("3", "9", "L", "live"), fav("4", "7", "A", "movie"), fav("5", "8", "B", "series") });
        QCOMPARE(ids(s->favoriteItemsOfSection("movie")), (QStringList { "1", "2", "4" }));
        QCOMPARE(s->foldersOfSection("movie").size(), size_t(2));
        // The folder query goes by folder id alone, so it returns the series favourite 5 next to
        // the movie favourite 2.
        QCOMPARE(ids(s->itemsOfFolder("B")), (QStringList { "2", "5" }));
        QVERIFY(s->isFavorite("9", "movie"));
        QVERIFY(!s->isFavorite("7", "live"));

        // The removal matches item id and section together, whatever the folder: 1 and 2 go, while
        // 3 stays because it is item 9 of the live section.
        s->removeFavorite("9", "movie");
        QCOMPARE(ids(s->favoriteItems()), (QStringList { "3", "4", "5" }));

        // Two folders may bear the same name, since the id tells them apart. The rename keeps the
        // id, the place in the list and the creation time.
        s->renameFavoriteFolder("A", "Drama");
        const auto folders = s->favoriteFolders();
        QCOMPARE(folders[0].id, QStringLiteral("A"));
        QCOMPARE(folders[0].name, QStringLiteral("Drama"));
        QCOMPARE(folders[0].createdAt, 2);
        // Comparing the raw file bytes shows that renaming an id that does not exist changes
        // nothing on disk, which a check of the folder list alone would not show.
        const QByteArray before = fx.iniBytes();
        s->renameFavoriteFolder("nope", "X");
        QCOMPARE(fx.iniBytes(), before);

        s->deleteFavoriteFolder("B"); // also the series favourite filed in it
        QCOMPARE(ids(s->favoriteItems()), (QStringList { "3", "4" }));
        QCOMPARE(s->favoriteFolders().size(), size_t(2));
        s->deleteFavoriteFolder("unknown");
        QCOMPARE(ids(s->favoriteItems()), (QStringList { "3", "4" }));
        // Favourites 3 and 4 are both filed in a folder, so an empty folder id finds neither; it
        // does not mean "all folders".
        QCOMPARE(ids(s->itemsOfFolder(QString())), QStringList());
    }

    // Favourites belong to no playlist: switching playlists, removing the
    // one the favourite came from and starting again keep them, with the
    // item's full extra data.
    void keptAcrossPlaylistSwitchAndRestart()
    {
        test::StorageFixture fx;
        {
            // The inner scope ends the first store before the second one is made. The second
            // therefore has to read its state from the file, which lives as long as the fixture
            // outside.
            auto s = fx.make();
            s->addPlaylist(PlaylistEntry("p1", "One", "http://a/get.php", "m3u"));
            s->addPlaylist(PlaylistEntry("p2", "Two", "http://b/get.php", "m3u"));
            QVERIFY(s->setActivePlaylist("p1"));
            s->addFavoriteFolder(folder("A", "live", "News"));
            FavoriteItem f = fav("1", "9", "A", "live");
            f.title = QStringLiteral("Channel 9");
            f.streamUrl = QStringLiteral("http://a/live/u/p/9.ts");
            f.extraData = std::make_shared<const OrderedJson>(
                OrderedJson::parse(R"({"epg_channel_id":"nine.tv","num":9})"));
            s->saveFavoriteItems({ f });
            QVERIFY(s->setActivePlaylist("p2"));
            s->removePlaylist("p1");
            QVERIFY(s->isFavorite("9", "live"));
        }
        auto again = fx.make();
        QCOMPARE(again->activePlaylist()->id, QStringLiteral("p2"));
        const auto items = again->itemsOfFolder("A");
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].title, QStringLiteral("Channel 9"));
        QCOMPARE(items[0].streamUrl, QStringLiteral("http://a/live/u/p/9.ts"));
        QVERIFY(items[0].extraData);
        // The ordered JSON type keeps its members in the order they were read, so the dumped text
        // can be compared letter by letter.
        QCOMPARE(QString::fromStdString(items[0].extraData->dump()),
            QStringLiteral(R"({"epg_channel_id":"nine.tv","num":9})"));
        QCOMPARE(again->foldersOfSection("live").size(), size_t(1));
    }

    void unreadableElementsAreKept()
    {
        test::StorageFixture fx;
        // Two ways to be unreadable: this item is valid JSON whose date is a text instead of a
        // number, while the folder below is no JSON at all.
        const QString badItem = QStringLiteral(R"({"id":"x","created_at":"yesterday"})");
        const QString badFolder = QStringLiteral("not json");
        fx.seed(QStringLiteral("favorite_items_v2"),
            QStringList { badItem, encodeFavoriteItem(fav("1", "9", "A", "live")) });
        fx.seed(QStringLiteral("favorite_folders_v2"),
            QStringList { badFolder, encodeFavoriteFolder(folder("A", "live", "N")) });
        auto s = fx.make();
        QCOMPARE(s->itemsOfFolder("A").size(), size_t(1));
        // The changes are run over lists holding an unreadable element. Deleting A also takes the
        // item filed in it, so the later removeFavorite finds no match; both kept texts have to
        // outlast the whole sequence.
        s->deleteFavoriteFolder("A");
        s->addFavoriteFolder(folder("C", "live", "New"));
        s->removeFavorite("9", "live");
        QVERIFY(s->sharedPreferences()->value("favorite_items_v2").toStringList().contains(badItem));
        QVERIFY(s->sharedPreferences()->value("favorite_folders_v2").toStringList().contains(badFolder));
        // The count covers readable folders, here just the new C, although the stored list still
        // holds the bad element as well.
        QCOMPARE(s->favoriteFolders().size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TstFavorites)
#include "tst_favorites.moc"
