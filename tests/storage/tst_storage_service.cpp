/*
 * Exercises StorageService against real preferences and cache files: start-up and its one-time
 * migrations, playlists, watch progress, recent items, favourites, settings, the parental code and
 * the device identity. Each test takes a StorageFixture, seeds old or damaged values before the
 * store is made, calls the store and then compares what it returns with what is stored. The
 * fixture's nowMs is the clock the store uses, so ids and timestamps can be predicted. Cache files
 * are written through a queue, so a test waits for writeTail or the returned future before it
 * looks at them. In playlist lists the last readable entry is the active one.
 */
#include "core/models/json_text.h"
#include "core/models/playlist_identity.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/device_identity.h"
#include "storage_fixture.h"
#include "support/nested_json.h"

#include <QtTest>

using namespace vexo;
using vexo::test::StorageFixture;
using vexo::test::waitFinished;

namespace {

// Compared in full, so a call that fails for some other reason does not pass as the missing
// start-up.
const QString kNotInitialised = QStringLiteral("StorageService not initialized. Call init() first.");

// The id doubles as the name; what tells sources apart in these tests is the address.
PlaylistEntry m3u(const QString& id, const QString& url)
{
    return PlaylistEntry(id, id, url, QStringLiteral("m3u"));
}

PlaylistEntry xtream(const QString& id, const QString& server, const QString& user, const QString& pass)
{
    return PlaylistEntry(id, id, server, QStringLiteral("xtream"), user, pass);
}

// Keeps the order, which matters for playlists: the last id is the active entry.
QStringList ids(const std::vector<PlaylistEntry>& list)
{
    QStringList out;
    for (const auto& e : list)
        out << e.id;
    return out;
}

QStringList ids(const ItemVector& list)
{
    QStringList out;
    for (const auto& e : list)
        out << e.id;
    return out;
}

QString itemJson(const QString& id, const QString& type, const QString& category = QStringLiteral("C"))
{
    ContentItem item;
    item.id = id;
    item.name = QStringLiteral("Name ") + id;
    item.streamUrl = QStringLiteral("http://h/") + id;
    item.category = category;
    item.type = type;
    return contentItemJsonQString(item);
}

// Leaves the stream address unset; tests that depend on it set it themselves.
ContentItem item(const QString& id)
{
    ContentItem i;
    i.id = id;
    i.name = id;
    i.type = QStringLiteral("live");
    i.category = QStringLiteral("C");
    return i;
}

// Returns the message of a StorageError, or an empty text when nothing was thrown. Another type of
// exception is not caught and fails the test.
template <typename F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const StorageError& e) {
        return e.message();
    }
    return {};
}

} // namespace

// The slots share nothing but the helpers above: each makes its own fixture, and with it its own
// files and clock.
class TestStorageService : public QObject {
    Q_OBJECT
private slots:
    void beforeInit();
    void initTwiceRunsTheStepsOnce();
    void failedInitStepIsRepeated();
    void corruptPlaylistElementDoesNotStopInit();
    void refusedJsonElementsAreSkipped_data();
    void refusedJsonElementsAreSkipped();
    void iniTypesReadBack();
    void favouritesMigration();
    void favouritesMigrationKeepsUnreadableElements();
    void channelListMigration();
    void emptyChannelListIsRemovedWithoutFile();

    void addPlaylistReplacesSameSource();
    void demoRules();
    void setActivePlaylist();
    void mergeRemotePlaylists();

    void watchProgressTrim();
    void watchProgressTieBreakFollowsMapOrder();
    void watchProgressEdges();

    void recentlyWatched();
    void favourites();
    void hiddenCategories();
    void subtitleClampsAndSettings();
    void parentalPinIsHashed();
    void damagedParentalPinRoundsAreRefused();
    void plainParentalPinIsConvertedAtInit();
    void xtreamAccount();
    void storedAccountNumbers_data();
    void storedAccountNumbers();

    void deriveDeviceIdentity_data();
    void deriveDeviceIdentity();
    void deviceIdentityStore();
    void generatedDeviceIdentity();
};

void TestStorageService::beforeInit()
{
    StorageFixture f;
    // Passing false gives a store on which init has not run. The calls below fall into two groups:
    // those that throw until then, and those that answer with a default.
    auto s = f.make(false);
    QCOMPARE(errorOf([&] { s->playlists(); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->activePlaylist(); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->favoriteItems(); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->favoriteFolders(); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->addPlaylist(m3u("a", "http://a")); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->setSubtitleLift(3); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->clearRecentlyWatchedStore(); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->saveWatchProgress("movie", "k", 1, 2, "t", std::nullopt); }), kNotInitialised);
    QCOMPARE(errorOf([&] { s->deviceId(); }), kNotInitialised);
    // An empty key returns before the start-up check, so this save does nothing and reports
    // nothing, unlike the same call with key "k" above.
    QCOMPARE(errorOf([&] { s->saveWatchProgress("movie", "", 1, 2, "t", std::nullopt); }), QString());
    // These reads must work before init, so they give their fallback values instead of throwing:
    // no items, size 36, lift 0, motion "auto".
    QVERIFY(s->recentlyWatched().empty());
    QCOMPARE(s->subtitleSize(), 36.0);
    QCOMPARE(s->subtitleLift(), 0);
    QVERIFY(!s->cacheOwnedBy(QStringLiteral("x")));
    QVERIFY(s->hiddenCategories(QStringLiteral("live")).isEmpty());
    QVERIFY(!s->changelogSeenVersion());
    QVERIFY(!s->refreshOnNextStart());
    QCOMPARE(s->motionEffects(), QStringLiteral("auto"));
    QVERIFY(s->watchProgress(QStringLiteral("movie")).empty());
    QVERIFY(!s->readStoredXtreamAccount());
    QVERIFY(!s->storedLanguage());
    QVERIFY(!s->hasParentalPin());

    // A cache save before init fails at its first step; the queue goes on.
    auto early = s->saveChannelCache(ItemVector { item("a") }, QStringLiteral("p"));
    QVERIFY(waitFinished(early));
    QCOMPARE(vexo::test::failureOf(early), kNotInitialised);
    s->init();
    // The same save again on the same queue. It succeeds, which shows that the earlier failure
    // stayed in its own future.
    auto later = s->saveChannelCache(ItemVector { item("a") }, QStringLiteral("p"));
    QVERIFY(waitFinished(later));
    QCOMPARE(vexo::test::failureOf(later), QString());
    QVERIFY(s->cacheOwnedBy(QStringLiteral("p")));
}

void TestStorageService::initTwiceRunsTheStepsOnce()
{
    StorageFixture f;
    // A left-over key that start-up removes, so the test can see that the first init did its work.
    f.seed(QStringLiteral("backend_url"), QStringLiteral("http://old"));
    auto s = f.make();
    // Init queues the demo channel's cache save. Without this wait the snapshot below could be
    // taken before the file is written.
    QVERIFY(waitFinished(s->writeTail()));
    QCOMPARE(ids(s->playlists()), QStringList { QStringLiteral("__vexo_demo__") });
    QVERIFY(s->cacheOwnedBy(QStringLiteral("__vexo_demo__")));
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("backend_url")));
    // Content and modification time are both kept, because a rewrite with equal bytes would show
    // in the time alone.
    const QByteArray ini = f.iniBytes();
    const QDateTime modified = QFileInfo(f.iniPath()).lastModified();
    const QByteArray live = f.fileBytes(QStringLiteral("channels_all.live.json"));

    // The clock moves before the second init, so a step that ran again and wrote a timestamp would
    // change the bytes.
    f.nowMs += 5000;
    s->init();
    QVERIFY(waitFinished(s->writeTail()));
    QCOMPARE(f.iniBytes(), ini);
    QCOMPARE(QFileInfo(f.iniPath()).lastModified(), modified);
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.live.json")), live);
}

void TestStorageService::failedInitStepIsRepeated()
{
    StorageFixture f;
    // Gives the favourites migration something to do, so that init has a change to write.
    f.seed(QStringLiteral("favorites"), QStringList { itemJson("a", "live") });
    auto s = f.make(false);
    // The old list is already loaded into the settings object, which is why the second init can
    // still migrate it after its file has been removed.
    QVERIFY(s->sharedPreferences()->contains(QStringLiteral("favorites")));
    // The preferences file cannot be written (a folder stands in its place):
    // the first one-time step fails and init reports it.
    QVERIFY(QFile::remove(f.iniPath()));
    QVERIFY(QDir().mkdir(f.iniPath()));
    // The failure has to leave the store uninitialised; otherwise the next init would return at
    // once and the old favourites would not be moved.
    QVERIFY(!errorOf([&] { s->init(); }).isEmpty());
    QVERIFY(!s->isInitialized());
    QVERIFY(QDir().rmdir(f.iniPath()));
    // The same object tries again with the path free. The favourite is moved, its old key is gone
    // and the empty playlist list gets its demo entry.
    s->init();
    QVERIFY(s->isInitialized());
    QCOMPARE(s->favoriteItems().size(), size_t(1));
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("favorites")));
    QCOMPARE(s->playlists().size(), size_t(1));
}

void TestStorageService::corruptPlaylistElementDoesNotStopInit()
{
    StorageFixture f;
    // Two kinds of damage: the first element is valid JSON with a date that does not parse, the
    // second breaks off in the middle.
    const QString corrupt
        = QStringLiteral("{\"id\":\"broken\",\"created_at\":\"not a date\",\"password\":\"s3cret\"}");
    const QString notJson = QStringLiteral("{\"id\":");
    f.seed(QStringLiteral("playlists"),
        QStringList {
            m3u("a", "http://a").toJsonText(), corrupt, notJson, m3u("b", "http://b").toJsonText() });
    auto s = f.make();
    QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // The active entry is the last one that reads, here b.
    QCOMPARE(s->activePlaylist()->id, QStringLiteral("b"));
    QCOMPARE(s->unreadablePlaylistTexts(), (QStringList { corrupt, notJson }));

    s->addPlaylist(m3u("c", "http://c"));
    const QStringList stored = s->sharedPreferences()->value(QStringLiteral("playlists")).toStringList();
    // Two unreadable texts and a, b, c make five. The unreadable ones are moved to the front on a
    // rewrite, so the end of the list, which decides the active entry, stays a readable playlist.
    QCOMPARE(stored.size(), 5);
    QCOMPARE(stored[0], corrupt);
    QCOMPARE(stored[1], notJson);
    QCOMPARE(s->activePlaylist()->id, QStringLiteral("c"));
    // A merge with nothing to take over and nothing to keep drops the readable playlists, but not
    // the two texts that could not be read.
    s->mergeRemotePlaylists({}, {});
    QCOMPARE(s->unreadablePlaylistTexts().size(), 2);
}

void TestStorageService::refusedJsonElementsAreSkipped_data()
{
    using vexo::test::nestedArrays;
    using vexo::test::nestedObjects;
    QTest::addColumn<QString>("bad");
    // The nesting sits inside a member of an otherwise plain element; the next row nests the
    // element itself.
    QTest::newRow("100,000 levels in a member")
        << QString::fromLatin1("{\"id\":\"x\",\"name\":" + nestedArrays(100000) + "}");
    QTest::newRow("100,000 levels of objects") << QString::fromLatin1(nestedObjects(100000));
    // The object around the arrays adds one level: kMaxJsonDepth arrays inside it give
    // kMaxJsonDepth + 1 in all, the smallest depth that is refused.
    QTest::newRow("one level past the bound")
        << QString::fromLatin1("{\"id\":\"x\",\"name\":" + nestedArrays(kMaxJsonDepth) + "}");
    // Up to the NUL this is a complete, valid playlist. A reader that stopped there would accept
    // the element and lose the rest of its text at the next rewrite.
    QTest::newRow("junk after a NUL")
        << m3u("x", "http://x").toJsonText() + QChar(0) + QStringLiteral(",\"junk\"");
    // 1e400 is beyond the largest double, about 1.8e308, so the number has no finite value.
    QTest::newRow("number beyond a double") << QStringLiteral("{\"id\":\"x\",\"name\":\"X\",\"n\":1e400}");
}

void TestStorageService::refusedJsonElementsAreSkipped()
{
    QFETCH(QString, bad);
    StorageFixture f;
    // The bad element stands between two good ones, so the test shows that reading goes on after
    // it.
    f.seed(QStringLiteral("playlists"),
        QStringList { m3u("a", "http://a").toJsonText(), bad, m3u("b", "http://b").toJsonText() });
    auto s = f.make(); // the start's storage step reads the list
    QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    QCOMPARE(s->unreadablePlaylistTexts(), QStringList { bad });
    s->addPlaylist(m3u("c", "http://c"));
    const QStringList stored = s->sharedPreferences()->value(QStringLiteral("playlists")).toStringList();
    // The bad text, a, b and the new c make four, with the bad one moved from the middle to the
    // front.
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored[0], bad);
    QCOMPARE(s->activePlaylist()->id, QStringLiteral("c"));

    // The same element in the item lists.
    s->sharedPreferences()->setValue(
        QStringLiteral("recently_watched"), QStringList { bad, contentItemJsonQString(item("Z")) });
    QCOMPARE(ids(s->recentlyWatched()), QStringList { QStringLiteral("Z") });
    // A list holding just the bad element reads as empty. The add that follows must still write
    // that element back next to the new favourite.
    s->sharedPreferences()->setValue(QStringLiteral("favorite_items_v2"), QStringList { bad });
    QVERIFY(s->favoriteItems().empty());
    FavoriteItem fav;
    fav.id = QStringLiteral("f1");
    fav.itemId = QStringLiteral("ch1");
    s->addFavoriteItem(fav);
    QCOMPARE(s->favoriteItems().size(), size_t(1));
    QVERIFY(s->sharedPreferences()->value(QStringLiteral("favorite_items_v2")).toStringList().contains(bad));
}

void TestStorageService::iniTypesReadBack()
{
    // What a fresh process reads from the INI file: types are lost, a list of
    // one element is a text.
    StorageFixture f;
    // In an INI file an unquoted comma separates list elements, while a quoted value stays one
    // text. So the playlist named "A, B" is a single text, News is a text where a list is wanted,
    // and "Drama, Comedy" is a list of two.
    f.seedRaw(QByteArray(
        "[General]\n"
        "playlists=\"{\\\"id\\\":\\\"a\\\",\\\"name\\\":\\\"A, B\\\",\\\"source_url\\\":\\\"http://a\\\","
        "\\\"type\\\":\\\"m3u\\\"}\"\n"
        "hidden_categories_live=News\n"
        "hidden_categories_movie=Drama, Comedy\n"
        "subtitle_lift=14\n"
        "subtitle_size=80\n"
        "subtitle_dark_box=true\n"
        "subtitle_color=9\n"
        "parental_control=true\n"
        "refresh_on_next_start=true\n"
        "language=\n"));
    auto s = f.make();
    const auto list = s->playlists();
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].name, QStringLiteral("A, B"));
    QCOMPARE(s->hiddenCategories(QStringLiteral("live")), QStringList { QStringLiteral("News") });
    QCOMPARE(s->hiddenCategories(QStringLiteral("movie")),
        (QStringList { QStringLiteral("Drama"), QStringLiteral("Comedy") }));
    // The lift is limited when it is read, so 14 gives 10. Size and colour come back as stored, 80
    // and 9, and the caller limits them: clampSubtitleSize turns 80 into 60.
    QCOMPARE(s->subtitleLift(), 10);
    QCOMPARE(s->subtitleSize(), 80.0);
    QCOMPARE(StorageService::clampSubtitleSize(s->subtitleSize()), 60.0);
    QVERIFY(s->subtitleDarkBox());
    QCOMPARE(s->subtitleColorIndex(), 9);
    QVERIFY(s->parentalControlEnabled());
    QVERIFY(s->refreshOnNextStart());
    // An empty language counts as none stored.
    QVERIFY(!s->storedLanguage());
}

void TestStorageService::favouritesMigration()
{
    StorageFixture f;
    // A playlist is seeded so that the demo entry and its cache save stay out of this test.
    f.seed(QStringLiteral("playlists"), QStringList { m3u("p", "http://p").toJsonText() });
    f.seed(QStringLiteral("favorites"),
        QStringList { itemJson("A", "live"), itemJson("B", "series_episode"), itemJson("C", "movie") });
    auto s = f.make();
    // The new ids end in the fixture's time, which makes them predictable.
    const QString ms = QString::number(f.nowMs);
    const auto folders = s->favoriteFolders();
    QCOMPARE(folders.size(), size_t(3));
    // One default folder per section, in the fixed order live, movie, series. The series folder is
    // made although no item is filed in it.
    QCOMPARE(folders[0].id, QStringLiteral("default_live_") + ms);
    QCOMPARE(folders[0].name, QStringLiteral("My Live Channels"));
    QCOMPARE(folders[1].id, QStringLiteral("default_movie_") + ms);
    QCOMPARE(folders[1].name, QStringLiteral("My Movies"));
    QCOMPARE(folders[2].id, QStringLiteral("default_series_") + ms);
    QCOMPARE(folders[2].name, QStringLiteral("My Series"));
    QCOMPARE(folders[2].createdAt, f.nowMs);
    const auto items = s->favoriteItems();
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0].id, QStringLiteral("migrated_A_") + ms);
    // Each item is filed in the default folder of its section: A and the episode B in the live
    // one, C in the movie one.
    QCOMPARE(items[0].folderId, folders[0].id);
    QCOMPARE(items[1].sectionType, QStringLiteral("live")); // "series_episode" files as live
    QCOMPARE(items[1].itemType, QStringLiteral("series_episode"));
    QCOMPARE(items[2].sectionType, QStringLiteral("movie"));
    QCOMPARE(items[2].folderId, folders[1].id);
    QCOMPARE(items[2].streamUrl, std::optional<QString>(QStringLiteral("http://h/C")));
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("favorites")));
    // Pins the whole stored form: the order of the members, null for unset fields and the date as
    // a number. The one arg call fills each %1 with the same time.
    QCOMPARE(encodeFavoriteItem(items[0]),
        QStringLiteral(
            "{\"id\":\"migrated_A_%1\",\"item_id\":\"A\",\"item_type\":\"live\",\"title\":\"Name A\","
            "\"stream_url\":\"http://h/A\",\"logo_url\":null,\"category\":\"C\",\"country_code\":null,"
            "\"folder_id\":\"default_live_%1\",\"section_type\":\"live\",\"created_at\":%1,"
            "\"extra_data\":null}")
            .arg(ms));

    // A rerun with the same item already in its section adds nothing.
    f.nowMs += 1000;
    // The migration is called directly, because init on a store that is already initialised does
    // not repeat its steps. With the clock a second on, a new default folder would get a new id
    // and raise the count from three.
    s->sharedPreferences()->setValue(QStringLiteral("favorites"), QStringList { itemJson("A", "live") });
    s->migrateFavorites();
    QCOMPARE(s->favoriteItems().size(), size_t(3));
    QCOMPARE(s->favoriteFolders().size(), size_t(3));
}

void TestStorageService::favouritesMigrationKeepsUnreadableElements()
{
    StorageFixture f;
    // A name that is a number makes the element unreadable while its JSON is valid.
    const QString bad = QStringLiteral("{\"id\":\"x\",\"name\":5}");
    f.seed(QStringLiteral("favorites"), QStringList { bad, itemJson("A", "live") });
    auto s = f.make();
    QCOMPARE(s->favoriteItems().size(), size_t(1));
    // The element moves to a key of its own. The old key can then be removed, which marks the
    // migration as done, without losing the text.
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("favorites_unreadable")).toStringList(),
        QStringList { bad });
    // The migration is done: folders the user deletes stay deleted at the
    // next start, and the element kept aside stays so.
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("favorites")));
    // Removes the folders outside live, as a user might. If the old key were still there, the next
    // start would create them again.
    for (const FavoriteFolder& folder : s->favoriteFolders())
        if (folder.sectionType != u"live")
            s->deleteFavoriteFolder(folder.id);
    const size_t left = s->favoriteFolders().size();
    // The first store ends before the second is made, so the second starts from the file. The
    // clock moves on as it would between two real starts.
    s.reset();
    f.nowMs += 1000;
    auto again = f.make();
    QCOMPARE(again->favoriteFolders().size(), left);
    QCOMPARE(again->favoriteItems().size(), size_t(1));
    QCOMPARE(again->sharedPreferences()->value(QStringLiteral("favorites_unreadable")).toStringList(),
        QStringList { bad });
}

void TestStorageService::channelListMigration()
{
    StorageFixture f;
    // The spaces after the colons are deliberate: the writer would not put them there, so finding
    // them in the file later shows that the element was copied as text and not written anew.
    const QString e1 = QStringLiteral("{\"id\": \"1\", \"name\": \"One\"}");
    const QString e2 = itemJson("2", "movie");
    // The middle element has a number as its name and is left out of the cache file.
    f.seed(QStringLiteral("channels_all"), QStringList { e1, QStringLiteral("{\"name\":5}"), e2 });
    f.seed(QStringLiteral("channels_live_x"), QStringList { e1 });
    f.seed(QStringLiteral("channels_owner_all"), QStringLiteral("p1"));
    auto s = f.make(); // empty playlists: the demo cache save runs first
    QVERIFY(waitFinished(s->writeTail()));
    // The expected file is put together by hand: the time, then the two readable texts joined by a
    // comma, byte for byte.
    const QByteArray expected
        = "{\"ts\":" + QByteArray::number(f.nowMs) + ",\"items\":[" + e1.toUtf8() + "," + e2.toUtf8() + "]}";
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.json")), expected);
    QSettings* p = s->sharedPreferences();
    // The old lists, the per-category one included, leave the preferences; the owner key stays, as
    // it is still in use.
    QVERIFY(!p->contains(QStringLiteral("channels_all")));
    QVERIFY(!p->contains(QStringLiteral("channels_live_x")));
    QVERIFY(p->contains(QStringLiteral("channels_owner_all")));
    QCOMPARE(StorageService::decodeChannelCacheFile(s->legacyChannelCacheFile()).size(), size_t(2));
}

void TestStorageService::emptyChannelListIsRemovedWithoutFile()
{
    StorageFixture f;
    // With a playlist present start-up adds no demo entry, so no other cache save takes part in
    // this test.
    f.seed(QStringLiteral("playlists"), QStringList { m3u("p", "http://p").toJsonText() });
    f.seed(QStringLiteral("channels_all"), QStringList {});
    auto s = f.make();
    QVERIFY(waitFinished(s->writeTail()));
    // An empty list holds nothing to move: its key goes and no file is made for it.
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("channels_all")));
    QVERIFY(!QFile::exists(s->legacyChannelCacheFile()));
}

void TestStorageService::addPlaylistReplacesSameSource()
{
    StorageFixture f;
    auto s = f.make();
    // This address and the one of "new" name the same source: the case of the host, the default
    // https port 443 and the slash at the end make no difference. The old entry is dropped and the
    // new one goes to the end, where it is active.
    s->addPlaylist(m3u("old", "https://Host.example/list/"));
    s->addPlaylist(m3u("other", "http://other"));
    s->addPlaylist(m3u("new", "https://host.example:443/list"));
    QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("other"), QStringLiteral("new") }));
    QCOMPARE(s->activePlaylist()->id, QStringLiteral("new"));
}

void TestStorageService::demoRules()
{
    StorageFixture f;
    auto s = f.make();
    QVERIFY(waitFinished(s->writeTail()));
    QCOMPARE(ids(s->playlists()), QStringList { QStringLiteral("__vexo_demo__") });
    // The demo entry stands in for an empty list, so the first real playlist replaces it rather
    // than joining it.
    s->addPlaylist(m3u("real", "http://real"));
    QCOMPARE(ids(s->playlists()), QStringList { QStringLiteral("real") });

    // Another owner's cache, then the only real entry goes: the demo is back
    // and its channel is in the cache.
    QVERIFY(waitFinished(s->saveChannelCache(ItemVector { item("x") }, QStringLiteral("real"))));
    s->removePlaylist(QStringLiteral("real"));
    QCOMPARE(ids(s->playlists()), QStringList { QStringLiteral("__vexo_demo__") });
    // Removing the playlist queues the demo's cache save, so the list is right at once but the
    // cache only after this wait.
    QVERIFY(waitFinished(s->writeTail()));
    QVERIFY(s->cacheOwnedBy(QStringLiteral("__vexo_demo__")));
    const ItemVector cached
        = StorageService::decodeChannelCacheFile(s->channelCacheFile(QStringLiteral("live")));
    QCOMPARE(ids(cached), QStringList { QStringLiteral("demo_nature") });
    QCOMPARE(cached[0].category, QStringLiteral("VEXO Demo"));
    // Just the end of the address is checked, so the test does not depend on the server in front
    // of it.
    QVERIFY(cached[0].streamUrl.endsWith(QStringLiteral("/demo/nature/master.m3u8")));
    QCOMPARE(s->activePlaylist()->url, QStringLiteral("demo://vexo"));
    QCOMPARE(s->activePlaylist()->name, QStringLiteral("VEXO Demo"));
}

void TestStorageService::setActivePlaylist()
{
    StorageFixture f;
    auto s = f.make();
    s->addPlaylist(m3u("a", "http://a"));
    s->addPlaylist(m3u("b", "http://b"));
    // Taken while b is already active. Choosing b again succeeds without a write, and an unknown
    // id returns false without one.
    const QByteArray before = f.iniBytes();
    QVERIFY(s->setActivePlaylist(QStringLiteral("b")));
    QVERIFY(!s->setActivePlaylist(QStringLiteral("zz")));
    QCOMPARE(f.iniBytes(), before);
    QVERIFY(s->setActivePlaylist(QStringLiteral("a")));
    // Activating an entry means moving it to the end; the others keep their order.
    QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
}

// Each block has its own fixture and checks one rule. The first argument is the portal's list, the
// second the identity keys of local entries to keep.
void TestStorageService::mergeRemotePlaylists()
{
    {
        // Nothing from the portal and nothing kept: only the demo remains.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(m3u("A", "http://a"));
        s->addPlaylist(m3u("B", "http://b"));
        s->mergeRemotePlaylists({}, {});
        QCOMPARE(ids(s->playlists()), QStringList { QStringLiteral("__vexo_demo__") });
    }
    {
        // The portal lists the active B first: B stays active.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(m3u("A", "http://a"));
        s->addPlaylist(m3u("B", "http://b"));
        QVERIFY(waitFinished(s->saveChannelCache(ItemVector { item("x") }, QStringLiteral("B"))));
        s->mergeRemotePlaylists({ m3u("B", "http://b"), m3u("A", "http://a") }, {});
        // Taking the portal's order as it stands would make A active. B is moved to the end
        // instead, and as its source is unchanged its cache stays its own.
        QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
        QVERIFY(s->cacheOwnedBy(QStringLiteral("B")));
    }
    {
        // Same id, new password: the cache no longer belongs to anyone.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(xtream("X", "http://panel", "u", "old"));
        QVERIFY(waitFinished(s->saveChannelCache(ItemVector { item("x") }, QStringLiteral("X"))));
        s->mergeRemotePlaylists({ xtream("X", "http://panel", "u", "new") }, {});
        QCOMPARE(s->activePlaylist()->password, std::optional<QString>(QStringLiteral("new")));
        QVERIFY(!s->cacheOwnedBy(QStringLiteral("X")));
        // The owner is stored as an empty text, so a cache filled with the old password is not
        // shown for the new one.
        QCOMPARE(s->sharedPreferences()->value(QStringLiteral("channels_owner_all")).toString(), QString());
    }
    {
        // Neither the old id nor its source survives: the last remote entry is active.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(m3u("X", "http://x"));
        s->mergeRemotePlaylists({ m3u("R1", "http://r1"), m3u("R2", "http://r2") }, {});
        // X had been active and is gone, so the portal's order stands and R2, at its end, becomes
        // active.
        QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("R1"), QStringLiteral("R2") }));
    }
    {
        // Found by source under a new id; a kept key keeps a locked entry.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(m3u("locked", "http://locked"));
        s->addPlaylist(m3u("old", "http://same/list/"));
        // The active entry "old" is found again as "new", since the addresses differ only in case
        // and the last slash, and so it moves behind R. The kept key is made from an entry with
        // another id, which shows that the id is no part of it.
        s->mergeRemotePlaylists({ m3u("new", "http://SAME/list"), m3u("R", "http://r") },
            { playlistIdentityKey(m3u("l", "http://locked")) });
        QCOMPARE(ids(s->playlists()),
            (QStringList { QStringLiteral("locked"), QStringLiteral("R"), QStringLiteral("new") }));
    }
    {
        // One source twice in the portal list: its last entry stands, where
        // it stands; a kept entry of that source goes.
        StorageFixture f;
        auto s = f.make();
        s->addPlaylist(m3u("locked", "http://dup"));
        // D1 and D2 are one source, so D1 is dropped and D2 keeps its place after R. The key would
        // keep "locked", but the portal brings the same source and its entry wins.
        s->mergeRemotePlaylists({ m3u("D1", "http://dup"), m3u("R", "http://r"), m3u("D2", "http://DUP/") },
            { playlistIdentityKey(m3u("l", "http://dup")) });
        QCOMPARE(ids(s->playlists()), (QStringList { QStringLiteral("R"), QStringLiteral("D2") }));
    }
}

void TestStorageService::watchProgressTrim()
{
    StorageFixture f;
    auto s = f.make();
    // k1 .. k299 seeded with ts 1000 .. 1298, k300 saved through the store.
    OrderedJson seeded = OrderedJson::object();
    for (int i = 1; i < 300; ++i)
        seeded["k" + std::to_string(i)]
            = { { "pos", i }, { "dur", 100 }, { "title", "t" }, { "episodeId", nullptr }, { "ts", 999 + i } };
    s->sharedPreferences()->setValue(QStringLiteral("progress_movie"), dumpJsonText(seeded));
    f.nowMs = 1299;
    // The 300th entry reaches the limit without passing it, so nothing is dropped yet. Its
    // position of 300 is beyond its duration of 100 and is stored as given.
    s->saveWatchProgress("movie", "k300", 300, 100, "t", std::nullopt);
    QCOMPARE(s->watchProgress("movie").size(), size_t(300));
    f.nowMs = 5000;
    // The 301st entry passes the limit, and the one with the smallest time goes: k1 with 1000.
    s->saveWatchProgress("movie", "k301", 1, 2, "t", std::nullopt);
    const OrderedJson map = s->watchProgress("movie");
    QCOMPARE(map.size(), size_t(300));
    QVERIFY(!map.contains("k1"));
    QVERIFY(map.contains("k2"));
    // A new key is added at the end of the map.
    QCOMPARE(map.back()["ts"].get<qint64>(), qint64(5000));
    // With k1 gone the first entry is k2, whose time is 999 + 2 = 1001. Its text also fixes the
    // order of the members.
    QCOMPARE(dumpJson(map.front()),
        std::string("{\"pos\":2,\"dur\":100,\"title\":\"t\",\"episodeId\":null,\"ts\":1001}"));
    QCOMPARE(dumpJson(map["k300"]),
        std::string("{\"pos\":300,\"dur\":100,\"title\":\"t\",\"episodeId\":null,\"ts\":1299}"));
}

void TestStorageService::watchProgressTieBreakFollowsMapOrder()
{
    StorageFixture f;
    OrderedJson seeded = OrderedJson::object();
    // Both have the oldest time, 5, and b stands before a on purpose: a choice by key would drop
    // a, while a choice by place drops b.
    seeded["b"] = { { "ts", 5 } };
    seeded["a"] = { { "ts", 5 } };
    // With the two above these make 300, so the next save has to drop exactly one.
    for (int i = 0; i < 298; ++i)
        seeded["z" + std::to_string(i)] = { { "ts", 100 + i } };
    f.seed(QStringLiteral("progress_series"), dumpJsonText(seeded));
    auto s = f.make();
    s->saveWatchProgress("series", "new", 1, 2, "t", QStringLiteral("ep1"));
    const OrderedJson map = s->watchProgress("series");
    QCOMPARE(map.size(), size_t(300));
    QVERIFY(!map.contains("b"));
    QVERIFY(map.contains("a"));
    QCOMPARE(map["new"]["episodeId"].get<std::string>(), std::string("ep1"));
}

void TestStorageService::watchProgressEdges()
{
    StorageFixture f;
    OrderedJson seeded = OrderedJson::object();
    // Three special entries and 298 plain ones make 301, one more than the limit, and the list
    // stays that long until the first save.
    seeded["first"] = { { "ts", 50 } };
    seeded["seven"] = 7;
    seeded["empty"] = OrderedJson::object();
    for (int i = 0; i < 298; ++i)
        seeded["z" + std::to_string(i)] = { { "ts", 100 + i } };
    f.seed(QStringLiteral("progress_movie"), dumpJsonText(seeded));
    f.seed(QStringLiteral("progress_series"), QStringLiteral("{\"s\":{\"ts\":1}}"));
    auto s = f.make();
    // An entry that is no object is reported as absent, although its key is in the map.
    QVERIFY(!s->watchProgressEntry("movie", "seven"));
    QVERIFY(s->watchProgressEntry("movie", "first"));

    // An existing key keeps its place and takes the new ts.
    f.nowMs = 9999;
    // The key exists, so the save adds nothing: 301 entries are trimmed to 300. With its old time
    // of 50 "first" would have been older than the z entries; the new time keeps it.
    s->saveWatchProgress("movie", "first", 3, 4, "again", std::nullopt);
    OrderedJson map = s->watchProgress("movie");
    QCOMPARE(map.size(), size_t(300)); // "seven" counts as ts 0 and goes first
    QCOMPARE(map.begin().key(), std::string("first"));
    QCOMPARE(map["first"]["ts"].get<qint64>(), qint64(9999));
    QVERIFY(!map.contains("seven"));
    // Just one entry had to go, and "seven" stood before "empty" in the map.
    QVERIFY(map.contains("empty"));
    // Brings the map to 301 again, so one more entry has to go.
    s->saveWatchProgress("movie", "next", 1, 1, "x", std::nullopt);
    map = s->watchProgress("movie");
    QVERIFY(!map.contains("empty")); // an object without "ts" goes before any dated entry
    // z0 has the oldest real date, 100, and would have been next.
    QVERIFY(map.contains("z0"));

    // Empty key: nothing.
    s->saveWatchProgress("movie", "", 1, 1, "x", std::nullopt);
    QCOMPARE(s->watchProgress("movie").size(), size_t(300));

    // Clears the progress of one kind; the entry for series stays.
    s->clearWatchProgressStore("movie");
    QVERIFY(s->watchProgress("movie").empty());
    QVERIFY(s->watchProgressEntry("series", "s"));

    // A corrupt text reads as empty; the next save keeps only the new entry.
    s->sharedPreferences()->setValue(QStringLiteral("progress_movie"), QStringLiteral("{broken"));
    QVERIFY(s->watchProgress("movie").empty());
    s->saveWatchProgress("movie", "n", 1, 2, "t", std::nullopt);
    QCOMPARE(s->watchProgress("movie").size(), size_t(1));
}

void TestStorageService::recentlyWatched()
{
    StorageFixture f;
    auto s = f.make();
    s->addRecentlyWatched(item("A"));
    s->addRecentlyWatched(item("B"));
    // Watching an item again moves it to the front instead of listing it twice.
    s->addRecentlyWatched(item("A"));
    QCOMPARE(ids(s->recentlyWatched()), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    // An item without an id is ignored, as it could not be told apart from others.
    s->addRecentlyWatched(item(QString()));
    QCOMPARE(s->recentlyWatched().size(), size_t(2));
    // Twenty more items fill the list to its limit of 20, which pushes out A and B. The newest
    // comes first, so n19 leads and n0 is last.
    for (int i = 0; i < 20; ++i)
        s->addRecentlyWatched(item(QStringLiteral("n%1").arg(i)));
    const auto list = s->recentlyWatched();
    QCOMPARE(list.size(), size_t(20));
    QCOMPARE(list.front().id, QStringLiteral("n19"));
    QCOMPARE(list.back().id, QStringLiteral("n0"));

    // Demo rule and a bad element.
    ContentItem oldDemo = item("demo_nature");
    oldDemo.category = QStringLiteral("VEXO Demo");
    oldDemo.streamUrl = QStringLiteral("http://old");
    // The id is in the demo category but no longer names a demo channel, so the item is left out
    // when read.
    ContentItem goneDemo = item("demo_old");
    goneDemo.category = QStringLiteral("VEXO Demo");
    s->sharedPreferences()->setValue(QStringLiteral("recently_watched"),
        QStringList { contentItemJsonQString(oldDemo), QStringLiteral("{\"name\":5}"),
            contentItemJsonQString(goneDemo), contentItemJsonQString(item("Z")) });
    const auto read = s->recentlyWatched();
    QCOMPARE(ids(read), (QStringList { QStringLiteral("demo_nature"), QStringLiteral("Z") }));
    QCOMPARE(read[0].streamUrl, demoChannelItems()[0].streamUrl);
    s->clearRecentlyWatchedStore();
    QVERIFY(s->recentlyWatched().empty());
}

void TestStorageService::favourites()
{
    StorageFixture f;
    auto s = f.make();
    FavoriteItem a;
    a.id = QStringLiteral("f1");
    a.itemId = QStringLiteral("ch1");
    a.folderId = QStringLiteral("F1");
    FavoriteItem other;
    other.id = QStringLiteral("f2");
    other.itemId = QStringLiteral("ch2");
    s->saveFavoriteItems({ a, other });
    // The same channel under a new id and in another folder.
    FavoriteItem moved = a;
    moved.id = QStringLiteral("f3");
    moved.folderId = QStringLiteral("F2");
    // The add matches on the channel and not on the favourite's own id: f1 is removed and f3 goes
    // to the end. A favourite is therefore in one folder at a time when it is added this way.
    s->addFavoriteItem(moved);
    const auto items = s->favoriteItems();
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].id, QStringLiteral("f2"));
    QCOMPARE(items[1].folderId, QStringLiteral("F2"));

    // An unreadable stored element is skipped and kept.
    QStringList stored = s->sharedPreferences()->value(QStringLiteral("favorite_items_v2")).toStringList();
    // A date given as text makes the element unreadable.
    stored << QStringLiteral("{\"created_at\":\"yesterday\"}");
    s->sharedPreferences()->setValue(QStringLiteral("favorite_items_v2"), stored);
    QCOMPARE(s->favoriteItems().size(), size_t(2));
    // This favourite is already stored; adding it again makes the store rewrite the list, which is
    // the moment the unreadable element could be lost.
    s->addFavoriteItem(other);
    QVERIFY(s->sharedPreferences()
                ->value(QStringLiteral("favorite_items_v2"))
                .toStringList()
                .contains(QStringLiteral("{\"created_at\":\"yesterday\"}")));

    // Reader defaults.
    const auto empty = decodeFavoriteItem(QStringLiteral("{\"item_id\":42}"), 77);
    QVERIFY(empty);
    QCOMPARE(empty->itemId, QStringLiteral("42"));
    QCOMPARE(empty->title, QStringLiteral("Unknown"));
    QCOMPARE(empty->createdAt, qint64(77));
    const auto folder = decodeFavoriteFolder(QStringLiteral("{}"), 5);
    QCOMPARE(folder->name, QStringLiteral("Unnamed"));
    // The folder's stored form has four members in this order, and an empty id is written as an
    // empty text.
    QCOMPARE(encodeFavoriteFolder(*folder),
        QStringLiteral("{\"id\":\"\",\"section_type\":\"live\",\"name\":\"Unnamed\",\"created_at\":5}"));
}

void TestStorageService::hiddenCategories()
{
    StorageFixture f;
    auto s = f.make();
    s->setCategoryHidden("live", "News", true);
    s->setCategoryHidden("live", "Sport", true);
    // Hiding a category twice leaves one entry and its place unchanged, and showing one that was
    // not hidden, as with Kids below, does nothing.
    s->setCategoryHidden("live", "News", true);
    QCOMPARE(s->hiddenCategories("live"), (QStringList { QStringLiteral("News"), QStringLiteral("Sport") }));
    s->setCategoryHidden("live", "Kids", false);
    QCOMPARE(s->hiddenCategories("live"), (QStringList { QStringLiteral("News"), QStringLiteral("Sport") }));
    s->setCategoryHidden("live", "News", false);
    QCOMPARE(s->hiddenCategories("live"), QStringList { QStringLiteral("Sport") });
    // Each kind has its own list under its own key, so hiding a live category does not touch the
    // movies.
    QVERIFY(s->hiddenCategories("movie").isEmpty());
    QCOMPARE(StorageService::hiddenCategoriesKey("series"), QStringLiteral("hidden_categories_series"));
}

void TestStorageService::subtitleClampsAndSettings()
{
    StorageFixture f;
    auto s = f.make();
    // The lift is limited before it is stored: the raw value already reads 0.
    s->setSubtitleLift(-3);
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("subtitle_lift")).toInt(), 0);
    s->setSubtitleLift(7);
    QCOMPARE(s->subtitleLift(), 7);
    // The colour index is limited to 0 to 5, but by the helper and not by the setter: 9 is stored
    // and read back as 9 below. The size works the same way, with 12.5 stored and 16 as the lower
    // limit.
    QCOMPARE(StorageService::clampSubtitleColorIndex(-1), 0);
    QCOMPARE(StorageService::clampSubtitleColorIndex(9), 5);
    s->setSubtitleColorIndex(9);
    QCOMPARE(s->subtitleColorIndex(), 9);
    s->setSubtitleSize(12.5);
    QCOMPARE(s->subtitleSize(), 12.5);
    QCOMPARE(StorageService::clampSubtitleSize(12.5), 16.0);
    s->setMotionEffects("still");
    QCOMPARE(s->motionEffects(), QStringLiteral("still"));
    s->setChangelogSeenVersion("2.0.1");
    QCOMPARE(s->changelogSeenVersion(), std::optional<QString>(QStringLiteral("2.0.1")));
    s->setNoticeSeenVersion("2.0.2");
    QCOMPARE(s->noticeSeenVersion(), std::optional<QString>(QStringLiteral("2.0.2")));
    s->saveLanguage("ar");
    QCOMPARE(s->storedLanguage(), std::optional<QString>(QStringLiteral("ar")));
    // The stored language wins over the one the callback offers. Once an empty language is saved
    // nothing counts as stored, and the callback's answer is used.
    QCOMPARE(s->initialLanguage([] { return QStringLiteral("de"); }), QStringLiteral("ar"));
    s->saveLanguage("");
    QVERIFY(!s->storedLanguage());
    QCOMPARE(s->initialLanguage([] { return QStringLiteral("de"); }), QStringLiteral("de"));
    s->setRefreshOnNextStart(true);
    QVERIFY(s->refreshOnNextStart());
    s->setParentalControl(true);
    QVERIFY(s->parentalControlEnabled());
}

void TestStorageService::parentalPinIsHashed()
{
    StorageFixture f;
    auto s = f.make();
    // With no code stored there is nothing to match, so the check says no.
    QVERIFY(!s->checkParentalPin(QStringLiteral("1234")));
    s->setParentalPin(QStringLiteral("1234"));
    const QString stored = s->sharedPreferences()->value(QStringLiteral("parental_pin")).toString();
    QVERIFY(!stored.contains(QStringLiteral("1234")));
    // The text begins with the scheme and the number of rounds, so a stored code carries what is
    // needed to check it. The test for damaged rounds relies on this form.
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    QVERIFY(s->hasParentalPin());
    QVERIFY(s->checkParentalPin(QStringLiteral("1234")));
    QVERIFY(!s->checkParentalPin(QStringLiteral("1235")));
    QVERIFY(!s->checkParentalPin(QString()));
    // Two stores of one code differ (salted).
    s->setParentalPin(QStringLiteral("1234"));
    QVERIFY(s->sharedPreferences()->value(QStringLiteral("parental_pin")).toString() != stored);
    // An empty code removes the stored one. The empty text does not match afterwards, so a missing
    // code is not the same as an empty one.
    s->setParentalPin(QString());
    QVERIFY(!s->hasParentalPin());
    QVERIFY(!s->checkParentalPin(QString()));
}

// A stored code whose round count was damaged into billions is not worked
// through (that held the screen for most of an hour), and is left as it is:
// it is not taken for a plain code either.
void TestStorageService::damagedParentalPinRoundsAreRefused()
{
    StorageFixture f;
    auto s = f.make();
    s->setParentalPin(QStringLiteral("1234"));
    QString stored = s->sharedPreferences()->value(QStringLiteral("parental_pin")).toString();
    // Only the round count is changed; scheme, salt and hash stay, so the value still looks like a
    // hashed code.
    stored.replace(QStringLiteral("$1000$"), QStringLiteral("$2000000000$"));
    // The store has to go before the file is seeded, so that the next one reads the damaged value
    // and the old settings object is out of the way.
    s.reset();
    f.seed(QStringLiteral("parental_pin"), stored);
    s = f.make();
    QVERIFY(!s->checkParentalPin(QStringLiteral("1234")));
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("parental_pin")).toString(), stored);
    // The damaged value still counts as a code that is set, so the damage does not switch the lock
    // off.
    QVERIFY(s->hasParentalPin());
}

void TestStorageService::plainParentalPinIsConvertedAtInit()
{
    StorageFixture f;
    // A code of zeros shows that it is handled as text; as a number it would shrink to 0.
    f.seed(QStringLiteral("parental_pin"), QStringLiteral("0000"));
    auto s = f.make();
    // Start-up alone has to replace the plain value in the file, before the code is checked for
    // the first time.
    QVERIFY(!f.iniBytes().contains("0000\n"));
    QVERIFY(s->checkParentalPin(QStringLiteral("0000")));
    QVERIFY(!s->checkParentalPin(QStringLiteral("1111")));
}

void TestStorageService::xtreamAccount()
{
    StorageFixture f;
    auto s = f.make();
    XtreamAccountInfo info;
    info.status = QStringLiteral("Active");
    info.expiresAt = QDateTime::fromMSecsSinceEpoch(1767225600000);
    info.maxConnections = 2;
    info.isTrial = true;
    s->saveXtreamAccount(info);
    // Fields that were not set are written as null, and the expiry as milliseconds since 1970.
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("xtream_account")).toString(),
        QStringLiteral(
            "{\"status\":\"Active\",\"exp\":1767225600000,\"max\":2,\"active\":null,\"trial\":true,"
            "\"username\":null}"));
    const auto back = s->readStoredXtreamAccount();
    QVERIFY(back);
    QCOMPARE(back->expiresAt, info.expiresAt);
    QVERIFY(back->isTrial);
    // A text that does not parse reads as no account instead of throwing.
    s->sharedPreferences()->setValue(QStringLiteral("xtream_account"), QStringLiteral("{oops"));
    QVERIFY(!s->readStoredXtreamAccount());
    s->clearXtreamAccount();
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("xtream_account")));
}

void TestStorageService::storedAccountNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readable");
    // Zero in this column means that no expiry is expected; it also fills the rows that do not
    // read.
    QTest::addColumn<qint64>("expiryMs");
    const QString base = QStringLiteral("{\"status\":\"Active\",\"exp\":%1,\"max\":%2}");
    // A whole number written with a fraction still reads as the same number of milliseconds.
    QTest::newRow("expiry as a double") << base.arg("1767225600000.0", "2") << true << qint64(1767225600000);
    QTest::newRow("expiry 1e300") << base.arg("1e300", "2") << false << qint64(0);
    QTest::newRow("expiry -1e300") << base.arg("-1e300", "2") << false << qint64(0);
    // One more than the largest signed 64-bit value, so converting it would overflow; the account
    // is refused instead.
    QTest::newRow("expiry 2^63") << base.arg("9223372036854775808", "2") << false << qint64(0);
    // This is 2^64 - 1, which fits an unsigned 64-bit number but not a signed one. The next row,
    // 2^63 - 1, is the largest that does fit and is read.
    QTest::newRow("connections past 64 bits")
        << base.arg("null", "18446744073709551615") << false << qint64(0);
    QTest::newRow("connections at the 64-bit limit")
        << base.arg("null", "9223372036854775807") << true << qint64(0);
    QTest::newRow("expiry beyond a double") << base.arg("1e400", "2") << false << qint64(0);
}

void TestStorageService::storedAccountNumbers()
{
    QFETCH(QString, stored);
    QFETCH(bool, readable);
    QFETCH(qint64, expiryMs);
    StorageFixture f;
    f.seed(QStringLiteral("xtream_account"), stored);
    auto s = f.make();
    const auto account = s->readStoredXtreamAccount();
    // One number out of range makes the whole account unreadable; it is not read with that field
    // left empty.
    QCOMPARE(account.has_value(), readable);
    if (account && expiryMs)
        QCOMPARE(account->expiresAt->toMSecsSinceEpoch(), expiryMs);
    if (account && !expiryMs)
        QVERIFY(!account->expiresAt);
    // An account that does not read stays stored as it is.
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("xtream_account")).toString(), stored);
}

void TestStorageService::deriveDeviceIdentity_data()
{
    // Expected values computed independently with Python's hmac module.
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("guid") << "3f2504e0-4f89-11d3-9a0c-0305e82c3301"
                          << "72:b9:43:13:0b:d1"
                          << "562581";
    QTest::newRow("text") << "machine-guid-for-tests"
                          << "3e:d2:c0:08:2b:87"
                          << "555904";
    // The key is a number filled up to six digits, so this row fails if the leading zero is lost.
    QTest::newRow("zero padded key") << "hwid-0023-padding"
                                     << "ea:1c:c2:4f:d4:6a"
                                     << "025558";
}

void TestStorageService::deriveDeviceIdentity()
{
    QFETCH(QString, hardwareId);
    const QString id = deriveDeviceId(hardwareId);
    QTEST(id, "id");
    QTEST(deriveDeviceKey(hardwareId), "key");
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$")).match(id).hasMatch());
    // The second digit of the first byte is 2, 6, a or e: bit 1 set and bit 0 clear, which marks a
    // locally administered, single-device address. In 72 the digit is 2, binary 0010.
    QVERIFY(QStringLiteral("26ae").contains(id.at(1)));
    // The same hardware id gives the same result again, so nothing random goes into it.
    QCOMPARE(deriveDeviceId(hardwareId), id);
}

void TestStorageService::deviceIdentityStore()
{
    StorageFixture f;
    auto s = f.make();
    // A raw id is trimmed and lower-cased; placeholders and short ids are dropped.
    s->initDeviceIdentity(QStringLiteral("  9774D56D682E549C "));
    QVERIFY(!s->hardwareId());
    s->initDeviceIdentity(QStringLiteral("abc"));
    QVERIFY(!s->hardwareId());
    // A refused hardware id leaves nothing behind, so a usable one given later can still decide
    // the identity.
    QVERIFY(!s->sharedPreferences()->contains(QStringLiteral("device_id")));

    s->initDeviceIdentity(QStringLiteral(" MACHINE-GUID-FOR-TESTS "));
    // Trimmed and in lower case the id equals the "text" row of the derivation test, so the
    // expected values are the same.
    QCOMPARE(s->hardwareId(), std::optional<QString>(QStringLiteral("machine-guid-for-tests")));
    QCOMPARE(s->deviceId(), QStringLiteral("3e:d2:c0:08:2b:87"));
    QCOMPARE(s->deviceKey(), QStringLiteral("555904"));

    // With a stored id, start-up neither reads nor writes the key.
    s->sharedPreferences()->setValue(QStringLiteral("device_key"), QStringLiteral("legacy-key"));
    s->sharedPreferences()->setValue(QStringLiteral("device_id"), QStringLiteral("legacy-id"));
    // This hardware id would derive another identity; the stored one has priority, so a known
    // device keeps its id and key.
    s->initDeviceIdentity(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    QCOMPARE(s->deviceId(), QStringLiteral("legacy-id"));
    QCOMPARE(s->deviceKey(), QStringLiteral("legacy-key"));

    // An empty stored id counts as absent: both are derived and stored again.
    s->sharedPreferences()->setValue(QStringLiteral("device_id"), QString());
    s->initDeviceIdentity(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    QCOMPARE(s->deviceId(), QStringLiteral("72:b9:43:13:0b:d1"));
    QCOMPARE(s->deviceKey(), QStringLiteral("562581"));
}

void TestStorageService::generatedDeviceIdentity()
{
    StorageFixture f;
    auto s = f.make();
    // Without a hardware id the identity cannot be derived, so one is generated. The id has the
    // same form as a derived one.
    s->initDeviceIdentity(std::nullopt);
    const QString id = s->deviceId();
    const QString key = s->deviceKey();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$")).match(id).hasMatch());
    // The generated key has ten characters instead of six digits, from a set without 0, 1, I, L, O
    // and U.
    QVERIFY(QRegularExpression(QStringLiteral("^[2-9ABCDEFGHJKMNPQRSTVWXYZ]{10}$")).match(key).hasMatch());
    // Asking again returns the same values: what was generated is stored and is not made anew at
    // each call.
    QCOMPARE(s->deviceId(), id);
    QCOMPARE(s->deviceKey(), key);
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("device_key")).toString(), key);
}

// Runs the tests with a core application and no display; its event loop also drives the queued
// cache saves.
QTEST_GUILESS_MAIN(TestStorageService)
#include "tst_storage_service.moc"
