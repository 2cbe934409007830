/*
 * Tests the channel cache: the writer's exact bytes, the decoder's rules for good and damaged
 * input, and the order, ownership and failure handling of queued saves. Helpers build item lists,
 * and expectedFile() rebuilds the file text one item at a time as the reference for the writer. A
 * blank in front of a file's bytes sends them to the general reader, which is the reference for
 * the direct one. The executable has a second mode, chosen in main, in which it saves without end
 * until the kill test stops it.
 */
#include "core/models/json_text.h"
#include "core/storage/channel_cache.h"
#include "storage_fixture.h"
#include "support/nested_json.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <csignal>

using namespace vexo;
using vexo::test::failureOf;
using vexo::test::StorageFixture;
using vexo::test::waitFinished;

namespace {

// The same arguments give the same list. Ids carry the index, so a lost, doubled or moved item
// shows up when a list is compared.
ItemVector makeItems(int count, const QString& type, const QString& prefix = QStringLiteral("i"))
{
    ItemVector items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ContentItem item;
        item.id = prefix + QString::number(i);
        item.name = QStringLiteral("Channel %1 – Ü").arg(i);
        item.streamUrl = QStringLiteral("http://panel.example:8080/live/u/p/%1.ts").arg(i);
        // Items 0, 3, 6 and so on have a logo; the others keep the member unset, so both forms
        // reach the writer.
        if (i % 3 == 0)
            item.logoUrl = QStringLiteral("http://img.example/%1.png").arg(i);
        item.category = QStringLiteral("Category %1").arg(i % 17);
        item.categoryId = QString::number(i % 17);
        item.type = type;
        items.push_back(item);
    }
    return items;
}

// Joins the JSON form of the single items in plain sequence, with no chunks or threads, so a
// mistake in how the writer splits its work cannot appear here as well.
QByteArray expectedFile(qint64 ts, const ItemVector& items)
{
    QByteArray out = "{\"ts\":" + QByteArray::number(ts) + ",\"items\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        // The comma goes in front of each item but the first, so an empty list gives "items":[]
        // and no stray comma.
        if (i)
            out += ',';
        out += QByteArray::fromStdString(contentItemJsonText(items[i]));
    }
    return out + "]}";
}

// The split between the two cache files: exactly "live" goes to the live file and each other type
// to the rest file. The order within each half is kept.
ItemVector itemsOfType(const ItemVector& items, bool live)
{
    ItemVector out;
    for (const ContentItem& item : items)
        if ((item.type == QLatin1String("live")) == live)
            out.push_back(item);
    return out;
}

// Texts a JSON writer can get wrong: escapes, control characters, NUL,
// non-ASCII, characters outside the BMP and lone surrogates, each also just
// before, at and after the sixteen units a fast path takes at once.
QStringList awkwardTexts()
{
    QStringList texts = { QString(), QStringLiteral("plain"), QStringLiteral("say \"hi\" \\ path\\"),
        QStringLiteral("a\bb\fc\nd\re\tf"), QStringLiteral("x") + QChar(0x01) + QChar(0x1F) + QChar(0x7F),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QStringLiteral("Cin\u00e9ma \u0627\u0641\u0644\u0627\u0645 \u4e2d\u6587"),
        QString::fromUtf8("\xF0\x9F\x93\xBA TV"), QString(QChar(0xD800)), QString(QChar(0xDC00)),
        QStringLiteral("a") + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00) + QStringLiteral("b"),
        QStringLiteral("ends high ") + QChar(0xDBFF),
        QStringLiteral("ends in a pair ") + QChar(0xD83D) + QChar(0xDCFA),
        QString(QChar(0x80)) + QChar(0x7FF) + QChar(0x800), QString(QChar(0xFFFF)) + QChar(0xE000) };
    // One special of each kind: two escaped characters, a control character, a two-byte character,
    // a surrogate pair and a lone low surrogate.
    const QString specials[] = { QStringLiteral("\""), QStringLiteral("\\"), QString(QChar(0x1F)),
        QString(QChar(0xE9)), QString(QChar(0xD83D)) + QChar(0xDCFA), QString(QChar(0xDC00)) };
    // The number is the count of plain units in front. At 15 the surrogate pair starts in the last
    // unit of the first sixteen and ends in the first unit of the next, so a block that is handled
    // alone would see only half a character. The twenty units behind leave room for another full
    // block.
    for (int at : { 0, 7, 8, 15, 16, 17, 31, 32, 40 })
        for (const QString& special : specials)
            texts << QString(at, QLatin1Char('a')) + special + QString(20, QLatin1Char('z'));
    return texts;
}

// A list of live and other items mixed, every text drawn from the awkward
// ones or plain, with and without logos, category ids and extra data.
ItemVector mixedItems(int count, quint32 seed)
{
    // The generator gets a fixed seed per row, so a failing list can be built again.
    const QStringList awkward = awkwardTexts();
    QRandomGenerator random(seed);
    // About one text in four is awkward; the rest are plain, so fast and slow paths alternate
    // within one item.
    const auto text = [&](const QString& plain) {
        return random.bounded(4) == 0 ? awkward[random.bounded(int(awkward.size()))] : plain;
    };
    // "live" stands twice among five entries, so about two items in five go to the live file.
    const char* const types[] = { "live", "live", "movie", "series", "series_episode" };
    ItemVector items;
    for (int i = 0; i < count; ++i) {
        ContentItem item;
        item.id = text(QString::number(i));
        item.name = text(QStringLiteral("Channel number %1 HD").arg(i));
        item.streamUrl = text(QStringLiteral("http://panel.example:8080/live/u/p/%1.ts").arg(i));
        if (random.bounded(3))
            item.logoUrl = text(QStringLiteral("http://img.example/%1.png").arg(i));
        item.category = text(QStringLiteral("Category %1").arg(i % 23));
        if (random.bounded(3))
            item.categoryId = text(QString::number(i % 23));
        item.type = QString::fromLatin1(types[random.bounded(5)]);
        // About one item in five has extra data. It mixes a number, a text that may be awkward,
        // and an array with a fraction, a null and an escaped line break.
        if (random.bounded(5) == 0)
            item.extraData = std::make_shared<const OrderedJson>(OrderedJson { { "series_id", i },
                { "name", toStdString(text(QStringLiteral("n"))) }, { "a", { 1.5, nullptr, "\u00e9\n" } } });
        items.push_back(std::move(item));
    }
    return items;
}

// Answers an error text, empty on success, like the cache writers. The file is closed on return,
// so the caller can read it at once.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write");
    f.write(bytes);
    return {};
}

// Child mode of this executable: saves the cache over and over until killed.
int runWriterChild(const QString& supportDir, int count)
{
    // Settings and cache share one folder here. The parent passes the same folder in each round,
    // so a child starts with what the killed one before it left.
    StorageOptions options;
    options.settingsPath = supportDir + QStringLiteral("/prefs.ini");
    options.supportDirectory = supportDir;
    StorageService service(options);
    service.init();
    const ItemList items = std::make_shared<const ItemVector>(makeItems(count, QStringLiteral("live")));
    // The parent blocks until it can read something. Output to a pipe is buffered, so without the
    // flush the word would not arrive. It is sent after the list is built, so the parent does not
    // count that time as writing.
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    // Each save is awaited before the next is queued, so the queue does not grow while the parent
    // picks its moment.
    for (;;)
        waitFinished(service.saveChannelCache(items, QStringLiteral("owner")), 600000);
    return 0;
}

} // namespace

class TestChannelCache : public QObject {
    Q_OBJECT
private slots:
    void savesTheExactFormat();
    void writerMatchesTheItemForm_data();
    void writerMatchesTheItemForm();
    void failedWriteKeepsTheFilesInOrder_data();
    void failedWriteKeepsTheFilesInOrder();
    void emptyListClaimsBothFiles();
    void decodeForms_data();
    void decodeForms();
    void decodeFailures_data();
    void decodeFailures();
    void truncatedFilesNeverDecode();
    void decodeMatchesItemReader_data();
    void decodeMatchesItemReader();
    void decodeRoundTripAndCompaction();
    void bigFilesDecodeAsOneWhole_data();
    void bigFilesDecodeAsOneWhole();
    void asyncDecodeFailsLikeSync();
    void failedSaveKeepsOldFileAndQueueRuns();
    void savesFinishInCallOrder();
    void killDuringWriteLeavesADecodableFile();
    void destroyingTheServiceDropsQueuedSaves_data();
    void destroyingTheServiceDropsQueuedSaves();
};

void TestChannelCache::savesTheExactFormat()
{
    StorageFixture f;
    auto s = f.make();
    // The first init queues a save of the demo channel. It has to end first, or it could overlap
    // the files and the owner checked below.
    QVERIFY(waitFinished(s->writeTail()));
    // Put in place only so that its removal by the save can be checked at the end.
    QVERIFY(writeFile(s->legacyChannelCacheFile(), "[]").isEmpty());
    ItemVector items = makeItems(4001, QStringLiteral("live"));
    ItemVector rest = makeItems(3, QStringLiteral("movie"), QStringLiteral("m"));
    rest[1].type = QStringLiteral("series");
    // This series_id lies above 2^53 and has no exact double, so it survives only if integers are
    // kept as integers.
    auto extra = parseJson(std::string_view("{\"series_id\":12345678901234567,\"_server\":\"http://s\"}"));
    rest[1].extraData = std::make_shared<const OrderedJson>(*extra);
    // Other items sit at positions 0, 2001 and 4003 among the 4001 live ones. The writer has to
    // pull them out of the middle of the list and still keep the order in both files.
    ItemVector all;
    all.push_back(rest[0]);
    all.insert(all.end(), items.begin(), items.begin() + 2000);
    all.push_back(rest[1]);
    all.insert(all.end(), items.begin() + 2000, items.end());
    all.push_back(rest[2]);

    // The service reads the fixture's clock when it is asked, so a change after make() still sets
    // the time stamp of this save.
    f.nowMs = 1767225600123;
    auto saved = s->saveChannelCache(all, QStringLiteral("p1"));
    // While the write runs the files belong to nobody.
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("channels_owner_all")).toString(), QString());
    // The demo owned the files until now. The save takes the ownership away when it is called, not
    // when it ends, so nobody reads files under an owner they may no longer match.
    QVERIFY(!s->cacheOwnedBy(QStringLiteral("__vexo_demo__")));
    QVERIFY(waitFinished(saved));
    QCOMPARE(failureOf(saved), QString());
    const QByteArray live = f.fileBytes(QStringLiteral("channels_all.live.json"));
    QCOMPARE(live, expectedFile(f.nowMs, items));
    // A literal beginning, so that the format does not rest on expectedFile() alone.
    QVERIFY(live.startsWith("{\"ts\":1767225600123,\"items\":[{\"id\":\"i0\",\"name\":"));
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.rest.json")), expectedFile(f.nowMs, rest));
    QVERIFY(s->cacheOwnedBy(QStringLiteral("p1")));
    QVERIFY(!QFile::exists(s->legacyChannelCacheFile()));
    QVERIFY(!QFile::exists(s->channelCacheFile(QStringLiteral("live")) + QStringLiteral(".tmp")));
    const ItemVector back
        = StorageService::decodeChannelCacheFile(s->channelCacheFile(QStringLiteral("live")));
    QCOMPARE(back.size(), size_t(4001));
    // The last item of the list: with the count it shows that nothing was lost or added at the
    // end.
    QCOMPARE(back[4000].id, QStringLiteral("i4000"));
}

void TestChannelCache::writerMatchesTheItemForm_data()
{
    // The files are byte for byte the head, the items' JSON forms (one item
    // at a time through the JSON library) joined by commas, and the tail,
    // however the writer splits and shares out the work.
    // With every thread of the shared pool busy, the writer encodes the
    // chunks itself.
    QTest::addColumn<int>("count");
    // Seeds differ per row, so two rows with the same count still test different lists.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("poolBusy");
    QTest::newRow("one item") << 1 << 1u << false;
    QTest::newRow("awkward items") << 300 << 2u << false;
    // With 2001 items the last chunk holds a single item, where a comma between chunks is easily
    // lost or doubled.
    QTest::newRow("a chunk and one") << 2001 << 3u << false;
    QTest::newRow("many chunks of both files") << 30000 << 4u << false;
    QTest::newRow("many chunks, the pool busy") << 30000 << 5u << true;
    QTest::newRow("texts longer than a chunk's room") << 40 << 6u << false;
}

void TestChannelCache::writerMatchesTheItemForm()
{
    QFETCH(int, count);
    QFETCH(quint32, seed);
    ItemVector items = mixedItems(count, seed);
    // The count also serves as the row's mark: 300 and 40 are used by one row each.
    if (count == 300) {
        // Every awkward text in every member once.
        const QStringList awkward = awkwardTexts();
        // awkwardTexts() gives 69 texts, 15 fixed and 6 specials at 9 positions, so 300 items have
        // room for them. Each of these items carries one text in its six text members; its type
        // stays as drawn.
        for (qsizetype k = 0; k < awkward.size(); ++k) {
            ContentItem& item = items[size_t(k)];
            item.id = item.name = item.streamUrl = item.category = awkward[k];
            item.logoUrl = item.categoryId = awkward[k];
        }
    }
    if (count == 40) {
        // Longer than the room a chunk starts with, one of them escaped to
        // six bytes a unit (the most a unit takes).
        items[3].name = QString(150000, QLatin1Char('a')) + QChar(0xE9);
        items[20].streamUrl = QString(300000, QChar(0x1F));
        // Three bytes a unit in UTF-8, so 600,000 bytes: growth without any escape.
        items[21].category = QString(200000, QChar(0x4E2D));
    }
    QFETCH(bool, poolBusy);
    // Two semaphores block the pool: a task reports through "held" that it occupies a thread, then
    // waits on "release". Both live on this stack frame, so the tasks must have ended before the
    // function can return.
    QSemaphore held;
    QSemaphore release;
    QThreadPool* pool = QThreadPool::globalInstance();
    // Zero tasks when the pool should stay free; the loop, the acquire and the release below then
    // have no effect.
    const int busy = poolBusy ? pool->maxThreadCount() : 0;
    for (int t = 0; t < busy; ++t)
        pool->start([&] {
            held.release();
            release.acquire();
        });
    // Waits until each blocking task is really running. Tasks that were only queued would leave
    // threads free for the writer.
    held.acquire(busy);
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.json"));
    const QString rest = dir.filePath(QStringLiteral("rest.json"));
    const QString all = dir.filePath(QStringLiteral("all.json"));
    const QString liveError = writeChannelCacheFiles(live, rest, items, 1767225600123);
    // A negative time stamp, so that the sign is written too.
    const QString allError = writeChannelCacheFile(all, items, CachePart::All, -5);
    release.release(busy);
    // No check may stand above this line: a failing QCOMPARE returns at once and would destroy the
    // semaphores while tasks still wait on them.
    pool->waitForDone();
    QCOMPARE(liveError, QString());
    QCOMPARE(allError, QString());
    // A file that cannot be opened gives a text that is not a cache file, so it cannot pass for an
    // expected content.
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    };
    QCOMPARE(bytesOf(live), expectedFile(1767225600123, itemsOfType(items, true)));
    QCOMPARE(bytesOf(rest), expectedFile(1767225600123, itemsOfType(items, false)));
    QCOMPARE(bytesOf(all), expectedFile(-5, items));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3); // no temporary left
    // Read back, the writer's form (read straight from its bytes) gives
    // what the general reader gives (a blank in front makes the file take
    // that reader).
    const QByteArray allBytes = bytesOf(all);
    const ItemVector direct = decodeChannelCacheBytes(allBytes);
    const ItemVector general = decodeChannelCacheBytes(" " + allBytes);
    QCOMPARE(direct.size(), items.size());
    QCOMPARE(general.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // The two readers are compared with each other and not with the source items, because
        // decoding also compacts the extra data.
        if (contentItemJsonText(direct[i]) != contentItemJsonText(general[i]))
            QFAIL(qPrintable(QStringLiteral("item %1 differs").arg(i)));
        // Compared with the source list: an empty text and a missing one are different values, and
        // both readers could confuse them in the same way.
        if (direct[i].logoUrl.has_value() != items[i].logoUrl.has_value()
            || direct[i].categoryId.has_value() != items[i].categoryId.has_value())
            QFAIL(qPrintable(QStringLiteral("item %1: a missing text reads back as present").arg(i)));
    }
}

void TestChannelCache::failedWriteKeepsTheFilesInOrder_data()
{
    // The live file is replaced first and the rest file only after it: a
    // failure in the live file keeps both old files, one in the rest file
    // keeps the old rest file only. A write that fails on its way (here
    // into a full device) fails like one that cannot open its temporary.
    QTest::addColumn<bool>("inLive");
    QTest::addColumn<bool>("fullDevice");
    QTest::newRow("live cannot be opened") << true << false;
    QTest::newRow("live write fails") << true << true;
    QTest::newRow("rest cannot be opened") << false << false;
    QTest::newRow("rest write fails") << false << true;
}

void TestChannelCache::failedWriteKeepsTheFilesInOrder()
{
    QFETCH(bool, inLive);
    QFETCH(bool, fullDevice);
    // The device is not there on each platform; the two rows that only block the opening still
    // run.
    if (fullDevice && !QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no full device here");
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("channels_all.live.json"));
    const QString rest = dir.filePath(QStringLiteral("channels_all.rest.json"));
    const ItemVector old = makeItems(3, QStringLiteral("live"));
    // Three live items at time 1, so the old rest file is a valid file with an empty list.
    QCOMPARE(writeChannelCacheFiles(live, rest, old, 1), QString());
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    };
    const QByteArray oldLive = bytesOf(live), oldRest = bytesOf(rest);

    // The writer fills a ".tmp" file beside the target, so blocking that path makes just the
    // chosen file fail.
    const QString failing = (inLive ? live : rest) + QStringLiteral(".tmp");
    // The link can be opened but takes no data, so the failure comes during the write. A folder in
    // its place fails at the open.
    if (fullDevice)
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), failing));
    else
        QVERIFY(QDir().mkdir(failing));
    // Many chunks of both files, so that the encoding runs ahead of the
    // failing write.
    const ItemVector items = mixedItems(20000, 9);
    const QString error = writeChannelCacheFiles(live, rest, items, 2);
    QVERIFY(!error.isEmpty());
    // The message has to name the temporary that failed, which tells the caller which of the two
    // files it was.
    QVERIFY2(error.contains(QFileInfo(failing).fileName()), qPrintable(error));
    // Old in each row: either the live file failed and the rest file was not reached, or its own
    // write failed before it was replaced.
    QCOMPARE(bytesOf(rest), oldRest);
    // When the rest file fails, the live file is already the new one with time 2 while the rest
    // file still has time 1. The pair is then mixed, though each file is whole.
    QCOMPARE(bytesOf(live), inLive ? oldLive : expectedFile(2, itemsOfType(items, true)));
    QCOMPARE(QFileInfo::exists(failing), !fullDevice); // a folder stays, the temporary is gone
    // The other file's temporary was either renamed or removed, or never made.
    QVERIFY(!QFileInfo::exists((inLive ? rest : live) + QStringLiteral(".tmp")));
}

void TestChannelCache::emptyListClaimsBothFiles()
{
    StorageFixture f;
    auto s = f.make();
    // Called without waiting for init's demo save, so this save has to queue behind it and still
    // have the last word.
    auto saved = s->saveChannelCache(ItemVector {}, QStringLiteral("p2"));
    QVERIFY(waitFinished(saved));
    const QByteArray empty = "{\"ts\":" + QByteArray::number(f.nowMs) + ",\"items\":[]}";
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.live.json")), empty);
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.rest.json")), empty);
    // An empty list is a result like any other: it gets an owner instead of being treated as
    // nothing saved.
    QVERIFY(s->cacheOwnedBy(QStringLiteral("p2")));
}

void TestChannelCache::decodeForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");
    // An id given as a number is taken as its digits.
    QTest::newRow("bare array") << QByteArray("[{\"id\":\"a\"},{\"id\":2}]") << QStringList { "a", "2" };
    // A document whose list is null or missing is an empty cache, not an error.
    QTest::newRow("null items") << QByteArray("{\"ts\":1,\"items\":null}") << QStringList {};
    QTest::newRow("missing items") << QByteArray("{\"ts\":1}") << QStringList {};
    QTest::newRow("items first, blanks")
        << QByteArray(" {\n \"items\" : [ {\"id\":\"x\"} ] , \"ts\" : 5 }\n") << QStringList { "x" };
    // The two escapes d83c and df0a join into the one character U+1F30A. The second item spells
    // its key with an escape, so keys have to be unescaped before they are compared.
    QTest::newRow("escapes") << QByteArray(
        "[{\"id\":\"a\\\"b\\u00e9\\ud83c\\udf0a\\n\"},{\"\\u0069d\":\"k\"}]")
                             << QStringList { QString::fromUtf8("a\"b\u00e9\U0001F30A\n"), "k" };
    QTest::newRow("unknown keys skipped")
        << QByteArray("{\"items\":[{\"zz\":[1,{\"a\":2}],\"id\":\"k\",\"name\":null}],\"more\":{}}")
        << QStringList { "k" };
    // The document, the list, the item and extra data take four levels.
    QTest::newRow("extra data nested to the bound") << "{\"items\":[{\"id\":\"d\",\"extra_data\":{\"season\":"
            + vexo::test::nestedArrays(kMaxJsonDepth - 4, "1")
            + "}}]}" << QStringList { "d" };
    // Thirty digits do not fit 64 bits and a double would round them, so the id is taken from the
    // text itself.
    QTest::newRow("big integer id kept as digits") << QByteArray("[{\"id\":-123456789012345678901234567890}]")
                                                   << QStringList { "-123456789012345678901234567890" };
    // A top-level value that is neither an object nor an array holds no items, and is accepted as
    // long as nothing follows it.
    QTest::newRow("scalar") << QByteArray(" 5 ") << QStringList {};
}

void TestChannelCache::decodeForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    const ItemVector items = decodeChannelCacheBytes(bytes);
    QStringList got;
    for (const auto& i : items)
        got << i.id;
    QCOMPARE(got, ids);
}

// Each input must make the decoder throw; a partial list is not an answer. For the nesting rows
// the arithmetic is this: three outer levels plus kMaxJsonDepth - 2 inner ones make kMaxJsonDepth
// + 1, one too many, while the row in decodeForms_data adds kMaxJsonDepth - 4 to four levels and
// just fits.
void TestChannelCache::decodeFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("name of wrong type") << QByteArray("{\"items\":[{\"name\":5}]}");
    // The good first item does not save the list: one bad element fails the whole file.
    QTest::newRow("element not an object") << QByteArray("[{\"id\":\"a\"},3]");
    QTest::newRow("extra_data array") << QByteArray("[{\"extra_data\":[1]}]");
    QTest::newRow("bad json") << QByteArray("{\"items\":[{\"id\":\"a\"},]}");
    QTest::newRow("trailing garbage") << QByteArray("[{\"id\":\"a\"}] x");
    // An empty file is an error, unlike an empty list.
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("bad escape in item") << QByteArray("[{\"id\":\"a\\q\"}]");
    // The plain texts in awkwardTexts() may hold a lone surrogate, but one written as an escape in
    // a file is refused.
    QTest::newRow("lone surrogate") << QByteArray("[{\"name\":\"\\ud800x\"}]");
    QTest::newRow("bad hex escape") << QByteArray("[{\"category\":\"\\u12G4\"}]");
    // Nesting bombs: past the bound in extra data (read into a document),
    // and in a member the reader skips.
    using vexo::test::nestedArrays;
    using vexo::test::nestedObjects;
    // The document, the list and the item take three levels.
    QTest::newRow("extra data one level past the bound")
        << "{\"ts\":1,\"items\":[{\"id\":\"a\",\"extra_data\":" + nestedObjects(kMaxJsonDepth - 2) + "}]}";
    // Deep enough to exhaust the stack of a reader that recurses without a bound.
    QTest::newRow("extra data 30,000 levels deep")
        << "{\"ts\":1,\"items\":[{\"id\":\"a\",\"extra_data\":{\"season\":" + nestedArrays(30000) + "}}]}";
    QTest::newRow("100,000 levels in a skipped member")
        << "[{\"id\":\"a\",\"zz\":" + nestedArrays(100000) + "}]";
    // Here the nesting stands where a text or a number is expected, so reading an id needs the
    // same protection as skipping a member.
    QTest::newRow("100,000 levels as the id") << "[{\"id\":" + nestedArrays(100000, "1") + "}]";
    // A NUL ends nothing: what follows it is junk.
    QTest::newRow("junk after a NUL") << vexo::test::junkAfterNul("[{\"id\":\"a\"}]");
    // The long run of blanks comes before the junk, so a check that looks only a short way past
    // the value would miss it.
    QTest::newRow("scalar, blanks, NUL, junk") << vexo::test::junkAfterNul("5" + QByteArray(70, ' '));
    QTest::newRow("scalar, long blank, junk") << QByteArray("5") + QByteArray(80, ' ') + "x";
    // The largest double is about 1.8e308, so 1e400 has no finite value. It is refused here
    // although an id is otherwise kept as digits.
    QTest::newRow("id beyond a double") << QByteArray("[{\"id\":1e400}]");
    QTest::newRow("extra number beyond a double") << QByteArray("[{\"extra_data\":{\"season\":-1e400}}]");
}

void TestChannelCache::decodeFailures()
{
    QFETCH(QByteArray, bytes);
    // Only StorageError counts; another exception type fails the test, since callers are expected
    // to catch this one.
    QVERIFY_THROWS_EXCEPTION(StorageError, decodeChannelCacheBytes(bytes));
    // The file reader refuses the same bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channels.json"));
    QVERIFY(writeFile(path, bytes).isEmpty());
    QVERIFY_THROWS_EXCEPTION(StorageError, decodeChannelCacheFile(path));
}

void TestChannelCache::truncatedFilesNeverDecode()
{
    ItemVector items = makeItems(5, QStringLiteral("series"));
    auto extra = parseJson(std::string_view("{\"series_id\":\"9\",\"season\":[1,2]}"));
    items[2].extraData = std::make_shared<const OrderedJson>(*extra);
    const QByteArray whole = expectedFile(42, items);
    QCOMPARE(decodeChannelCacheBytes(whole).size(), size_t(5));
    // Goes through each shorter length, from the empty file up to one that lacks just the final
    // brace. The format has no length or checksum, so the closing brackets alone show that a file
    // is complete.
    for (int cut = 0; cut < whole.size(); ++cut) {
        // A flag instead of the exception macro, so that the failure message can name the cut.
        bool failed = false;
        try {
            decodeChannelCacheBytes(whole.left(cut));
        } catch (const StorageError&) {
            failed = true;
        }
        if (!failed)
            QFAIL(qPrintable(
                QStringLiteral("a file cut at %1 of %2 bytes decoded").arg(cut).arg(whole.size())));
    }
}

void TestChannelCache::decodeMatchesItemReader_data()
{
    // The cache decoder reads items with its own fast path; it must agree
    // with the JSON reader of single items followed by the compacting copy.
    QTest::addColumn<QString>("item");
    QTest::newRow("plain")
        << "{\"id\":\"1\",\"name\":\"N\",\"stream_url\":\"s\",\"category\":\"C\",\"type\":\"movie\"}";
    // Second-choice keys: each stands in for a main key that is missing, and category_id comes as
    // a number.
    QTest::newRow("fallbacks")
        << "{\"url\":\"u\",\"stream_icon\":\"i\",\"category_name\":\"c\",\"category_id\":12}";
    // cover and url have the wrong type here, but the main keys are present, so they must be
    // passed over and not cause a failure.
    QTest::newRow("first key present")
        << "{\"logo_url\":\"l\",\"cover\":5,\"stream_url\":\"a\",\"url\":true}";
    // A null counts as missing, so the search for a logo goes on past two nulls to cover.
    QTest::newRow("nulls fall through")
        << "{\"logo_url\":null,\"stream_icon\":null,\"cover\":\"c\",\"name\":null}";
    QTest::newRow("number ids") << "{\"id\":-3,\"category_id\":1.5}";
    QTest::newRow("bool id") << "{\"id\":true}";
    QTest::newRow("extra compacted") << "{\"name\":\"A\",\"type\":\"series\",\"extra_data\":{\"title\":\"A\","
                                        "\"_username\":\"u\",\"x\":1}}";
    // An episode has its own compaction rules, so the type has to be known before the extra data
    // is reduced, even if the members come in another order.
    QTest::newRow("extra for episode")
        << "{\"type\":\"series_episode\",\"extra_data\":{\"_username\":\"u\",\"season\":2}}";
    QTest::newRow("empty extra") << "{\"extra_data\":{}}";
    QTest::newRow("unicode") << QString::fromUtf8(
        "{\"name\":\"\u0639\u0631\u0628\u064a \\u00e9\",\"category\":\"\\\"Q\\\"\"}");
}

void TestChannelCache::decodeMatchesItemReader()
{
    QFETCH(QString, item);
    const auto single = contentItemFromJsonText(item);
    QVERIFY(single);
    // The single-item reader does not compact, the cache decoder does; without this step rows with
    // extra data would differ for that reason alone.
    const ContentItem expected = compactCopy(*single);
    const ItemVector decoded = decodeChannelCacheBytes("[" + item.toUtf8() + "]");
    QCOMPARE(decoded.size(), size_t(1));
    // The JSON form takes in the members of the item at once, unset ones included.
    QCOMPARE(contentItemJsonQString(decoded[0]), contentItemJsonQString(expected));
}

void TestChannelCache::decodeRoundTripAndCompaction()
{
    const QByteArray bytes = QByteArray(
        "{\"ts\":1,\"items\":[{\"id\":12345678901234567,\"name\":\"S\",\"url\":\"u\",\"cover\":\"c\","
        "\"category_name\":\"Cat\",\"category_id\":7.0,\"type\":\"series\",\"extra_data\":{\"plot\":\"long\","
        "\"name\":\"Other\",\"series_id\":99,\"_server\":\"http://s\",\"_password\":\"pw\"}},"
        "{\"id\":\"e\",\"name\":\"E\",\"type\":\"series_episode\",\"extra_data\":{\"_server\":\"http://"
        "s\"}}]}");
    const ItemVector items = decodeChannelCacheBytes(bytes);
    QCOMPARE(items.size(), size_t(2));
    // Given as a number above 2^53 and kept to the last digit.
    QCOMPARE(items[0].id, QStringLiteral("12345678901234567"));
    QCOMPARE(items[0].streamUrl, QStringLiteral("u"));
    QCOMPARE(items[0].logoUrl, std::optional<QString>(QStringLiteral("c")));
    QCOMPARE(items[0].category, QStringLiteral("Cat"));
    // 7.0 becomes "7", so an id written as a fraction by one source still matches the whole number
    // of another.
    QCOMPARE(items[0].categoryId, std::optional<QString>(QStringLiteral("7")));
    QVERIFY(items[0].extraData);
    // The plot is dropped, while the name, which differs from the item's own, the series id and
    // the two underscore keys stay in their old order.
    QCOMPARE(dumpJson(*items[0].extraData),
        std::string("{\"name\":\"Other\",\"series_id\":99,\"_server\":\"http://s\",\"_password\":\"pw\"}"));
    // For an episode the server entry alone is not kept, and extra data left with nothing becomes
    // unset instead of an empty object.
    QVERIFY(!items[1].extraData);
    // The second item has no category key, so it gets the default.
    QCOMPARE(items[1].category, QStringLiteral("General"));

    // The same rules as the JSON reader of single items.
    const auto viaReader
        = contentItemFromJsonText(QString::fromUtf8(bytes.mid(17, bytes.indexOf("},{\"id\":\"e\"") - 16)));
    // The text is cut out of the bytes above: the head {"ts":1,"items":[ is 17 characters long, so
    // the first item starts at 17. With its closing brace at position p its length is p - 16. A
    // change to the head has to change both numbers.
    QVERIFY(viaReader);
    QCOMPARE(viaReader->categoryId, items[0].categoryId);
    QCOMPARE(viaReader->id, items[0].id);
}

void TestChannelCache::bigFilesDecodeAsOneWhole_data()
{
    // A file in the writer's form above a few megabytes is read in parts at
    // once; the result must be the one of reading it as a whole (here: the
    // same bytes with a blank in front, which only the whole reader takes).
    QTest::addColumn<QByteArray>("extra"); // extra data of item 777
    QTest::addColumn<int>("corruptAt"); // a byte replaced by NUL; -1 none
    QTest::newRow("plain") << QByteArray() << -1;
    // The text that separates two items appears here inside a nested list and inside a string. A
    // reader that looks for it to split the file must not cut at either place.
    QTest::newRow("item boundary text inside extra data")
        << QByteArray(R"({"series_id":1,"list":[{"id":"a"},{"id":"b"}],"s":"},{\"id\":"})") << -1;
    QTest::newRow("escaped texts") << QByteArray(R"({"name":"tab\t \"q\" \u00e9 \ud83d\udcfa"})") << -1;
    // Far enough into the file to fall in a later part, so an error found there has to reach the
    // caller.
    QTest::newRow("NUL outside a string in a late part") << QByteArray() << 6'000'000;
}

void TestChannelCache::bigFilesDecodeAsOneWhole()
{
    QFETCH(QByteArray, extra);
    QFETCH(int, corruptAt);
    ItemVector items = makeItems(60000, QStringLiteral("movie"));
    for (size_t i = 0; i < items.size(); i += 5)
        items[i].type = QStringLiteral("series");
    if (!extra.isEmpty())
        items[777].extraData = std::make_shared<const OrderedJson>(*parseJson(std::string_view(extra)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rest.json"));
    // All puts both types into one file, in list order, which gives a single file of the needed
    // size.
    QCOMPARE(writeChannelCacheFile(path, items, CachePart::All, 5), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Guards the test itself: if the items ever became shorter, the file could drop below the size
    // that is read in parts and the test would pass without testing it.
    QVERIFY(bytes.size() > 8 * 1024 * 1024);
    if (corruptAt >= 0) {
        // Between two members, outside any string.
        const qsizetype at = bytes.indexOf(",\"name\":", corruptAt);
        // The search starts at the wanted offset and stops at the next comma before a name, so the
        // NUL replaces that comma.
        QVERIFY(at > 0);
        bytes[at] = '\0';
        QCOMPARE(writeFile(path, bytes), QString());
        QVERIFY_THROWS_EXCEPTION(StorageError, StorageService::decodeChannelCacheFile(path));
        // The general reader must refuse the same bytes, so a corrupt file is not accepted by one
        // path and refused by the other.
        QVERIFY_THROWS_EXCEPTION(StorageError, decodeChannelCacheBytes(" " + bytes));
        return;
    }
    const ItemVector whole = decodeChannelCacheBytes(" " + bytes);
    const ItemVector parts = StorageService::decodeChannelCacheFile(path);
    QCOMPARE(parts.size(), items.size());
    QCOMPARE(whole.size(), items.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (contentItemJsonText(parts[i]) != contentItemJsonText(whole[i]))
            QFAIL(qPrintable(QStringLiteral("item %1 differs").arg(i)));
    }
    // Also compared with the source, since both readers could make the same mistake. The source is
    // compacted first, as the decoder does it.
    QCOMPARE(QString::fromStdString(contentItemJsonText(parts[777])),
        QString::fromStdString(contentItemJsonText(compactCopy(items[777]))));
}

void TestChannelCache::asyncDecodeFailsLikeSync()
{
    StorageFixture f;
    auto s = f.make();
    // Without this wait the demo save could overwrite the broken file written below.
    QVERIFY(waitFinished(s->writeTail()));
    const QString path = s->channelCacheFile(QStringLiteral("rest"));
    QVERIFY(writeFile(path, "{\"items\":[{\"name\":5}]}").isEmpty());
    auto bad = StorageService::decodeChannelCacheFileAsync(path);
    QVERIFY(waitFinished(bad));
    // The error travels inside the future and is thrown again when failureOf() waits for it; the
    // asynchronous call itself does not throw.
    QVERIFY(!failureOf(bad).isEmpty());
    QVERIFY(QFile::exists(path)); // kept for inspection
    // A missing file is reported in the same way as a broken one, not as an empty list.
    auto missing = StorageService::decodeChannelCacheFileAsync(path + QStringLiteral(".none"));
    QVERIFY(waitFinished(missing));
    QVERIFY(!failureOf(missing).isEmpty());
    auto good = StorageService::decodeChannelCacheFileAsync(s->channelCacheFile(QStringLiteral("live")));
    QVERIFY(waitFinished(good));
    QCOMPARE(good.result().size(), size_t(1)); // the demo channel
}

void TestChannelCache::failedSaveKeepsOldFileAndQueueRuns()
{
    StorageFixture f;
    auto s = f.make();
    QVERIFY(waitFinished(s->saveChannelCache(makeItems(10, QStringLiteral("live")), QStringLiteral("old"))));
    const QString live = s->channelCacheFile(QStringLiteral("live"));
    const QByteArray before = f.fileBytes(QStringLiteral("channels_all.live.json"));

    // The ".tmp" path is taken by a folder: the open fails.
    QVERIFY(QDir().mkdir(live + QStringLiteral(".tmp")));
    // Both saves are queued before the event loop turns, so the second is already waiting when the
    // first one fails.
    auto first = s->saveChannelCache(makeItems(20, QStringLiteral("live")), QStringLiteral("first"));
    // Removes the folder as soon as the failure is reported. This has to happen before the second
    // save opens its temporary at the same path, so it also checks that the second does not start
    // earlier.
    first.onFailed([&]() { QDir().rmdir(live + QStringLiteral(".tmp")); });
    auto second = s->saveChannelCache(makeItems(30, QStringLiteral("live")), QStringLiteral("second"));
    QVERIFY(waitFinished(first));
    QVERIFY(!failureOf(first).isEmpty());
    QVERIFY(waitFinished(second));
    QCOMPARE(failureOf(second), QString());
    // The failure of the first save neither blocks the queue nor leaves the owner empty after a
    // later success.
    QVERIFY(s->cacheOwnedBy(QStringLiteral("second")));
    QCOMPARE(StorageService::decodeChannelCacheFile(live).size(), size_t(30));

    // A failed save on its own: old file intact and decodable, owner "".
    QVERIFY(QDir().mkdir(live + QStringLiteral(".tmp")));
    const QByteArray current = f.fileBytes(QStringLiteral("channels_all.live.json"));
    auto failed = s->saveChannelCache(makeItems(5, QStringLiteral("live")), QStringLiteral("third"));
    QVERIFY(waitFinished(failed));
    QVERIFY(!failureOf(failed).isEmpty());
    QCOMPARE(f.fileBytes(QStringLiteral("channels_all.live.json")), current);
    QCOMPARE(StorageService::decodeChannelCacheFile(live).size(), size_t(30));
    // The old content is still there, yet its former owner does not get it back: the ownership was
    // given up when the save was called.
    QVERIFY(!s->cacheOwnedBy(QStringLiteral("second")));
    QCOMPARE(s->sharedPreferences()->value(QStringLiteral("channels_owner_all")).toString(), QString());
    // Shows that the second save did change the file, so the comparison with current above was not
    // made with the very first content.
    QVERIFY(before != current);
}

void TestChannelCache::savesFinishInCallOrder()
{
    StorageFixture f;
    auto s = f.make();
    QStringList finished;
    QList<QFuture<void>> saves;
    for (int i = 0; i < 4; ++i) {
        const QString owner = QStringLiteral("o%1").arg(i);
        // The first save is 2000 times larger than the others. If saves ran side by side, the
        // small ones would finish before it.
        auto saved = s->saveChannelCache(makeItems(i == 0 ? 20000 : 10, QStringLiteral("live")), owner);
        saved.then([&finished, owner]() { finished << owner; });
        saves << saved;
    }
    // The tail stands for the last queued save, so waiting for it covers the three before it.
    QVERIFY(waitFinished(s->writeTail()));
    // Retried, because a continuation may run a moment after its future has finished.
    QTRY_COMPARE(finished, (QStringList { "o0", "o1", "o2", "o3" }));
    QVERIFY(s->cacheOwnedBy(QStringLiteral("o3")));
}

void TestChannelCache::killDuringWriteLeavesADecodableFile()
{
#ifdef Q_OS_WIN
    QSKIP("uses POSIX signals");
#else
    StorageFixture f;
    QVERIFY(QDir().mkpath(f.supportDir()));
    const QString live = f.supportDir() + QStringLiteral("/channels_all.live.json");
    const QString tmp = live + QStringLiteral(".tmp");
    int killedMidWrite = 0;
    // The folder is kept between rounds, so later rounds replace a file that already exists, and
    // may find a temporary left by a killed child.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Three arguments after the program name, which is the count of four that main tests for.
        child.setArguments({ QStringLiteral("--cache-writer"), f.supportDir(), QStringLiteral("100000") });
        child.start();
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(60000));
        // Kill it while a write of the big file is under way, at a different
        // point each round (the first rounds also before any file exists).
        QElapsedTimer waited;
        waited.start();
        // A new QFileInfo each time, because one object keeps the size it has read. A missing file
        // has size 0, so the loop waits for the file and for its first bytes alike.
        while (QFileInfo(tmp).size() == 0 && waited.elapsed() < 30000)
            QThread::usleep(200);
        // The extra delay is 0, 7, 14, 21 and 28 ms over the five rounds.
        QThread::usleep(round * 7000);
        // Looked at just before the kill, since the write may have ended during the delay.
        const bool midWrite = QFileInfo(tmp).size() > 0;
        ::kill(pid_t(child.processId()), SIGKILL);
        // The process has to be gone before the file is read, or it could still be replaced.
        QVERIFY(child.waitForFinished(30000));
        if (midWrite)
            ++killedMidWrite;
        if (!QFile::exists(live))
            continue; // killed before the first rename: nothing to check yet
        // A half-written live file would throw here. It cannot arise as long as the data goes to
        // the temporary and the finished file is moved into place.
        const ItemVector items = StorageService::decodeChannelCacheFile(live);
        QVERIFY(items.size() == 100000 || items.size() == 1); // the new list, or the demo of init
    }
    qInfo("%d of 5 kills landed during a write", killedMidWrite);
    // If no kill met a temporary with data in it, the rounds above have shown nothing, so the test
    // fails instead of passing.
    QVERIFY(killedMidWrite > 0);
#endif
}

void TestChannelCache::destroyingTheServiceDropsQueuedSaves_data()
{
    QTest::addColumn<int>("bigItems"); // the first save's size
    QTest::addColumn<bool>("written"); // its file is in place, its follow-up not yet run
    // Large enough that the service is destroyed while the write is still going on.
    QTest::newRow("first save writing") << 60000 << false;
    // Five items differ from the demo's one, so the count tells whose file is in place.
    QTest::newRow("first save written, owner not yet named") << 5 << true;
}

void TestChannelCache::destroyingTheServiceDropsQueuedSaves()
{
    QFETCH(int, bigItems);
    QFETCH(bool, written);
    StorageFixture f;
    auto s = f.make();
    QVERIFY(waitFinished(s->writeTail()));
    const QString live = s->channelCacheFile(QStringLiteral("live"));
    const QString rest = s->channelCacheFile(QStringLiteral("rest"));
    QFuture<void> first
        = s->saveChannelCache(makeItems(bigItems, QStringLiteral("live")), QStringLiteral("first"));
    // Movies, unlike the first save: had it run, the rest file would hold 7 items.
    QFuture<void> second
        = s->saveChannelCache(makeItems(7, QStringLiteral("movie")), QStringLiteral("second"));
    if (written) {
        // No event-loop turn: the service cannot see that the write ended.
        QElapsedTimer waited;
        waited.start();
        // Sleeps instead of running events and reads the file itself to see when the write is
        // done. A read that fails just means another try.
        while (waited.elapsed() < 30000) {
            try {
                if (StorageService::decodeChannelCacheFile(live).size() == size_t(bigItems))
                    break;
            } catch (const StorageError&) {
            }
            QThread::msleep(1);
        }
    }
    // The futures are held by the test and outlive the service, which has to bring both to an end.
    s.reset();
    QTest::qWait(50); // a follow-up left behind would run now

    QVERIFY(first.isFinished());
    // A dropped save is cancelled, so code that waits for it goes on and can tell it from one that
    // was written.
    QVERIFY(second.isFinished() && second.isCanceled());
    // Each file is whole: the demo of init or the first save's list; the
    // second save never ran.
    const size_t liveCount = StorageService::decodeChannelCacheFile(live).size();
    QVERIFY2(liveCount == 1 || liveCount == size_t(bigItems), qPrintable(QString::number(liveCount)));
    // Empty in both cases: neither the demo nor the first save has an item for this file.
    QCOMPARE(StorageService::decodeChannelCacheFile(rest).size(), size_t(0));
    // Even a write that was interrupted by the destruction cleans up its temporary.
    QVERIFY(!QFile::exists(live + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(rest + QStringLiteral(".tmp")));

    // The next service over the same folder finds no owner it did not write.
    auto next = f.make();
    // The second save was dropped, so its owner must not have reached the settings.
    QVERIFY(!next->cacheOwnedBy(QStringLiteral("second")));
    // A save by the new service works in the same folder, so nothing of the old one still holds or
    // blocks the files.
    QVERIFY(
        waitFinished(next->saveChannelCache(makeItems(3, QStringLiteral("live")), QStringLiteral("next"))));
    QVERIFY(next->cacheOwnedBy(QStringLiteral("next")));
    QCOMPARE(StorageService::decodeChannelCacheFile(live).size(), size_t(3));
}

int main(int argc, char** argv)
{
    // Written out by hand because the child mode has to be chosen before Qt Test reads the
    // arguments, which would refuse the unknown option.
    if (argc == 4 && qstrcmp(argv[1], "--cache-writer") == 0) {
        // The child needs an application object too: its saves are finished through the event loop
        // that waitFinished() runs.
        QCoreApplication app(argc, argv);
        return runWriterChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestChannelCache tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_channel_cache.moc"
