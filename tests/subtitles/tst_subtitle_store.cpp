// The subtitle store over a real preferences file and folder: files and
// index, timing, ledgers, the prune, and a tampered store that loses nothing.
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "subtitles/subtitle_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <qcoro/qcorotask.h>

using vexo::ContentItem;
using vexo::dumpJsonText;
using vexo::OrderedJson;
using vexo::StorageService;
namespace test = vexo::test;
using namespace vexo::subs;

namespace {
// Blocks in a local event loop until the coroutine has finished, so a test can read as plain
// sequential code. It needs a running application object, which the main macro at the end
// supplies.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}

// 64-bit on purpose: 80 days are 6,912,000,000 ms, which does not fit in 32 bits.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// A store over fresh preferences and an empty folder, with a clock the test moves by hand. The
// member order matters: storage is made from fx, and store takes the storage pointer, the folder
// and the clock, so each must be initialised before the next. The clock captures this, so a
// Harness must stay where it was built.
struct Harness {
    test::StorageFixture fx;
    std::unique_ptr<StorageService> storage = fx.make();
    qint64 now = 1767225600000; // 2026-01-01
    SubtitleStore store { SubtitleStoreOptions { storage.get(), dir(), [this] { return now; } } };

    QString dir() const { return fx.supportDir() + QStringLiteral("/subtitles"); }
    QString path(const QString& name) const { return dir() + QLatin1Char('/') + name; }
    QSettings* prefs() { return storage->sharedPreferences(); }
    // The index as stored: a string list with one JSON text per entry, before the store has parsed
    // or skipped any of it.
    QStringList indexTexts()
    {
        return prefs()->value(QString::fromLatin1(subtitle_key::kCacheIndex)).toStringList();
    }
    QString rawText(const char* key) { return prefs()->value(QString::fromLatin1(key)).toString(); }
    // Writes past the store, to plant values it would not write itself. The sync brings the value
    // to the file at once.
    void setRaw(const char* key, const QVariant& v)
    {
        prefs()->setValue(QString::fromLatin1(key), v);
        prefs()->sync();
    }
    // Fills in the arguments the tests do not vary. An empty ref gives an entry without a variant
    // key, which the tests call legacy.
    std::optional<CachedSubtitle> save(
        const QString& text, const QString& item, const QString& lang, const QString& ref)
    {
        return await(store.saveSubtitle(text, std::nullopt, item, lang, QStringLiteral("English"),
            std::nullopt, QStringLiteral("OpenSubtitles"), ref, QStringLiteral("Rel")));
    }
    QStringList files() { return QDir(dir()).entryList(QDir::Files, QDir::Name); }
    // Creates the parent folder first, as the store may not have saved anything yet. A failed
    // QVERIFY in here leaves only this helper; the calling test carries on.
    void writeFile(const QString& full, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// An index entry written by hand, with neither "ref" nor "vk". With u left at 0 the "u" key is
// absent altogether, which is how a test gets an entry that has never been stamped as used.
QString entryText(const QString& item, const QString& file, qint64 ts, qint64 u = 0)
{
    // The two-argument arg() replaces %1 and %2 in one pass, leaving %3 for the timestamp. The
    // object stays open so that "u" can still be appended.
    QString t = QStringLiteral(
        R"({"itemId":"%1","lang":"en","name":"English","provider":"P","file":"%2","ts":%3,"release":"")")
                    .arg(item, file)
                    .arg(ts);
    if (u > 0)
        t += QStringLiteral(R"(,"u":%1)").arg(u);
    return t + QLatin1Char('}');
}
} // namespace

// Each test builds its own Harness or fixture, so none sees another's files. Most act through the
// store and then look at the raw preference text or the folder, because the stored form has to
// stay readable from one run to the next. Time moves only when a test changes now, which makes
// ages and orderings exact.
class TstSubtitleStore : public QObject {
    Q_OBJECT
private slots:
    void keys()
    {
        QCOMPARE(timingKey("42", "en"), QStringLiteral("42|en"));
        QCOMPARE(timingKey("42", "en", "0123456789ab"), QStringLiteral("42|en|0123456789ab"));
        // An empty language still leaves its bar, so "42|" is a key of its own, while an empty
        // variant adds nothing.
        QCOMPARE(timingKey("42", ""), QStringLiteral("42|"));
        const QString vk = subtitleVariantKey(QStringLiteral("os:123"));
        QCOMPARE(subtitleVariantKey(QString()), QString());
        QCOMPARE(vk.size(), 12);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(vk).hasMatch());
        // The parts are joined by two underscores, and each colon of the id turns into one as
        // well.
        QCOMPARE(subtitleFileName("10::77", "pt-br", vk), QStringLiteral("10__77__pt-br__") + vk + ".sub");
        // In the id the slash, two dots and slash become four underscores, so no path survives.
        // The variant part loses its hyphen instead of having it replaced, while the language
        // above keeps the one in "pt-br".
        QCOMPARE(subtitleFileName("a/../b", "e n", "x-y"), QStringLiteral("a____b__e_n__xy.sub"));
        QCOMPARE(subtitleFileName("1", "en", ""), QStringLiteral("1__en.sub"));
        // Covers both kinds of slash, an absolute path, a drive prefix without any slash, the
        // parent folder and the empty name.
        for (const char* bad : { "", "../x.sub", "/etc/passwd", "..\\x.sub", "C:x.sub", "a/b.sub", ".." })
            QVERIFY2(!isBareFileName(QString::fromLatin1(bad)), bad);
        QVERIFY(isBareFileName(QStringLiteral("10__77__en.sub")));
    }

    // A damaged line in the preferences file, read at the start, leaves its
    // error on the shared settings for good: the store's writes, which reach
    // the file, are not reported as failed for it.
    void writesAfterADamagedLineAreNotFailures()
    {
        test::StorageFixture fx;
        fx.seedRaw("[General]\nlanguage=en\nthis line has no equals sign\n");
        auto storage = fx.make();
        // Makes sure the damage is really on the shared settings; without it the write below would
        // prove nothing.
        QCOMPARE(storage->sharedPreferences()->status(), QSettings::FormatError);
        SubtitleStore store { SubtitleStoreOptions { storage.get(),
            fx.supportDir() + QStringLiteral("/subtitles"), [] { return qint64(1767225600000); } } };
        CachedSubtitle c;
        c.itemId = "1";
        c.lang = "en";
        c.file = "1__en.sub";
        c.ts = 5;
        // An empty optional means no error. The bytes are then looked up in the file itself, since
        // the settings object would also answer from memory.
        QCOMPARE(store.writeCacheIndex({ c }), std::optional<QString>());
        QVERIFY(fx.iniBytes().contains("1__en.sub"));
    }

    // Pins the names and order of the stored keys, then reads the same object back. The order can
    // be checked because OrderedJson keeps keys as they were inserted.
    void entryJsonOrder()
    {
        CachedSubtitle c;
        c.itemId = "1";
        c.lang = "en";
        c.file = "1__en.sub";
        c.ts = 5;
        c.ref = "os:1";
        c.variantKey = subtitleVariantKey(c.ref);
        c.film = QueryParams { { "title", "Heat" } };
        c.lastUsed = 9;
        QStringList keys;
        const OrderedJson j = c.toJson();
        for (auto it = j.begin(); it != j.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys,
            (QStringList {
                "itemId", "lang", "name", "provider", "file", "ts", "release", "ref", "vk", "film", "u" }));
        const auto back = CachedSubtitle::fromJson(j);
        QVERIFY(back);
        QCOMPARE(back->film, c.film);
        QCOMPARE(back->lastUsed, 9);
        // "vk" absent: computed from ref; "ts" not a number: unreadable.
        QCOMPARE(CachedSubtitle::fromJson(OrderedJson::parse(R"({"ref":"os:1","file":"f.sub"})"))->variantKey,
            c.variantKey);
        // A missing "ts" is accepted, as the entry just above shows, but one of the wrong type
        // rejects the whole entry.
        QVERIFY(!CachedSubtitle::fromJson(OrderedJson::parse(R"({"file":"f.sub","ts":"5"})")));
    }

    void saveAndRead()
    {
        Harness h;
        // An empty text or an empty item id is refused before anything is written, so neither an
        // index entry nor a file is left behind.
        QCOMPARE(h.save(QString(), "1", "en", "os:1"), std::nullopt);
        QCOMPARE(h.save(QStringLiteral("x"), QString(), "en", "os:1"), std::nullopt);
        QVERIFY(h.indexTexts().isEmpty());
        QVERIFY(h.files().isEmpty());

        const auto a = h.save(QStringLiteral("première"), "1", "fr", "os:1");
        QVERIFY(a);
        QCOMPARE(a->ts, h.now);
        QCOMPARE(a->lastUsed, h.now);
        h.now += 1000;
        // The same item, language and ref give the same variant key and so the same file name: the
        // second save overwrites the first, and the index still holds one entry.
        const auto b = h.save(QStringLiteral("deuxième"), "1", "fr", "os:1");
        QVERIFY(b);
        QCOMPARE(h.store.readCacheIndex().size(), 1);
        QCOMPARE(h.files(), QStringList { a->file });
        QCOMPARE(await(h.store.readSubtitleText(*b)), std::optional<QString>(QStringLiteral("deuxième")));
        QFile f(h.path(b->file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the bare UTF-8 text; the accent would show a change of encoding or an
        // added header.
        QCOMPARE(f.readAll(), QStringLiteral("deuxième").toUtf8());

        h.now += 1000;
        h.save(QStringLiteral("en"), "1", "en", "os:2");
        h.save(QStringLiteral("other"), "2", "en", "os:3");
        QCOMPARE(h.store.cachedSubtitles("1").size(), 2);
        QCOMPARE(h.store.cachedSubtitles("1").first().lang, QStringLiteral("en")); // newest first
        // An empty id matches nothing, rather than everything.
        QVERIFY(h.store.cachedSubtitles(QString()).isEmpty());
    }

    // An entry saved without a ref gives way when the same text for the same item and language is
    // saved with one. Its file goes, and its delay and speed move from the key without a variant
    // to the new key.
    void legacyEntryReplaced()
    {
        Harness h;
        const auto legacy = h.save(QStringLiteral("same text"), "7", "en", QString());
        QVERIFY(legacy && legacy->variantKey.isEmpty());
        await(h.store.saveOffset("7", "en", QString(), 1.5));
        await(h.store.saveSpeed("7", "en", QString(), 1.042709));
        // Another language and another text, so this entry has to survive the replacement.
        const auto other = h.save(QStringLiteral("different"), "7", "de", QString());
        const auto fresh = h.save(QStringLiteral("same text"), "7", "en", "os:9");
        QVERIFY(fresh);
        QCOMPARE(h.store.cachedSubtitles("7").size(), 2); // the de entry and the new one
        QVERIFY(!QFile::exists(h.path(legacy->file)));
        QVERIFY(QFile::exists(h.path(other->file)));
        // Moved and not copied: the old key is back at the default of 0.
        QCOMPARE(h.store.storedOffset("7", "en"), 0.0);
        QCOMPARE(h.store.storedOffset("7", "en", fresh->variantKey), 1.5);
        QCOMPARE(h.store.storedSpeed("7", "en", fresh->variantKey), 1.042709);

        // A variant that already has a delay keeps it; a different text stays.
        h.save(QStringLiteral("same again"), "8", "en", QString());
        await(h.store.saveOffset("8", "en", QString(), 2.0));
        const QString vk = subtitleVariantKey(QStringLiteral("os:8"));
        // Stored before the variant itself is saved, so the save finds 2.0 under the old key and
        // -1.0 under the new one. The 2.0 is dropped.
        await(h.store.saveOffset("8", "en", vk, -1.0));
        h.save(QStringLiteral("same again"), "8", "en", "os:8");
        QCOMPARE(h.store.storedOffset("8", "en", vk), -1.0);
        QCOMPARE(h.store.storedOffset("8", "en"), 0.0);
        // The same item and language but different texts: nothing shows that they are one
        // subtitle, so both stay.
        h.save(QStringLiteral("legacy B"), "9", "en", QString());
        h.save(QStringLiteral("new B"), "9", "en", "os:b");
        QCOMPARE(h.store.cachedSubtitles("9").size(), 2);
    }

    void timing()
    {
        Harness h;
        // 2.0 and 0.5 are outside the accepted speeds and read back as the default 1.0, while 0.96
        // is kept.
        await(h.store.saveSpeed("1", "en", "", 2.0));
        QCOMPARE(h.store.storedSpeed("1", "en"), 1.0);
        await(h.store.saveSpeed("1", "en", "", 0.5));
        QCOMPARE(h.store.storedSpeed("1", "en"), 1.0);
        await(h.store.saveSpeed("1", "en", "", 0.96));
        QCOMPARE(h.store.storedSpeed("1", "en"), 0.96);
        // Saving a default, 1.0 for speed or 0 for delay, removes the key, so both maps end up as
        // empty objects.
        await(h.store.saveSpeed("1", "en", "", 1.0));
        await(h.store.saveOffset("1", "", "", 0.75));
        QCOMPARE(h.store.storedOffset("1", ""), 0.75);
        await(h.store.saveOffset("1", "", "", 0.0));
        QCOMPARE(h.rawText(subtitle_key::kSpeeds), QStringLiteral("{}"));
        QCOMPARE(h.rawText(subtitle_key::kOffsets), QStringLiteral("{}"));
        // The "2" is a string, so it reads as no delay. The next save still carries it over
        // untouched: a value the store cannot use is not thrown away.
        h.setRaw(subtitle_key::kOffsets, QStringLiteral(R"({"1|en":"2","2|en":1.25})"));
        QCOMPARE(h.store.storedOffset("1", "en"), 0.0);
        await(h.store.saveOffset("3", "en", "", 1.0));
        QCOMPARE(h.rawText(subtitle_key::kOffsets), QStringLiteral(R"({"1|en":"2","2|en":1.25,"3|en":1.0})"));
    }

    void lastUsed()
    {
        Harness h;
        const auto e = h.save(QStringLiteral("x"), "5", "en", "os:5");
        h.now += 5000;
        // Updates two places: the map from item to last choice, and the "u" stamp of the index
        // entry with the same item, language and variant.
        await(h.store.setLastUsed("5", "en", e->variantKey));
        QCOMPARE(h.store.lastUsedFor("5"), std::optional<LastUsed>(LastUsed { "en", e->variantKey }));
        QCOMPARE(h.store.readCacheIndex().first().lastUsed, h.now);
        // Item 6 has no index entry; the choice is remembered all the same.
        await(h.store.setLastUsed("6", "ar", ""));
        QCOMPARE(h.store.lastUsedFor("6"), std::optional<LastUsed>(LastUsed { "ar", "" }));
        QCOMPARE(h.store.readLastUsed().size(), 2);
        // A plain string is the stored form of a choice without a variant, so "5" is valid, but
        // the number under "7" makes the read of the whole map come back empty. The lookup for a
        // single item still finds "5".
        h.setRaw(subtitle_key::kLastUsed, QStringLiteral(R"({"5":"en","7":3})"));
        QVERIFY(h.store.readLastUsed().isEmpty());
        QCOMPARE(h.store.lastUsedFor("5"), std::optional<LastUsed>(LastUsed { "en", "" }));
        await(h.store.setLastUsed("8", "de", ""));
        // The write keeps both old values, the unusable 3 included, and adds the new one at the
        // end.
        QCOMPARE(h.rawText(subtitle_key::kLastUsed), QStringLiteral(R"({"5":"en","7":3,"8":"de"})"));
    }

    void syncLedger()
    {
        Harness h;
        await(h.store.recordSyncAsked("1|en|abc", false));
        h.now += 1000;
        await(h.store.recordSyncAsked("1|en|abc", false));
        h.now += 1000;
        await(h.store.markSyncAnswered("1|en|abc"));
        // Two asks give "c" 2 and the answer sets "d" to 1. "t" is in seconds and is renewed by
        // the answer: 2000 ms after the start the clock gives 1767225602.
        QCOMPARE(h.rawText(subtitle_key::kSyncAsked),
            QStringLiteral(R"({"1|en|abc":{"c":2,"d":1,"t":1767225602}})"));
        // Asking again raises the count to 3 and does not clear the answered mark.
        await(h.store.recordSyncAsked("1|en|abc", false));
        const SyncLedgerEntry e = h.store.syncLedgerEntry("1|en|abc");
        QCOMPARE(e.asks, 3);
        QVERIFY(e.answered);
        QCOMPARE(h.store.syncLedgerEntry("none").asks, 0);
    }

    void ledgerCaps()
    {
        Harness h;
        OrderedJson tried = OrderedJson::object();
        // Item 17 gets 999995 and the others 1000000 or more, so the oldest entry sits in the
        // middle. Dropping by position instead of age would remove the wrong one.
        for (int i = 0; i < 300; ++i)
            tried["item" + std::to_string(i)] = { { "v", 1000000 + (i == 17 ? -5 : i) } };
        h.setRaw(subtitle_key::kTried, dumpJsonText(tried));
        // The 301st item pushes out the oldest, leaving 300.
        await(h.store.markTried("new", "os:1"));
        const auto ledger = h.store.readTriedLedger();
        QCOMPARE(ledger.size(), 300);
        QVERIFY(!ledger.contains("item17"));
        QVERIFY(ledger.contains("new"));
        QCOMPARE(h.store.triedVariantKeysFor("new"), QSet<QString> { subtitleVariantKey("os:1") });

        OrderedJson asked = OrderedJson::object();
        // The same trick with a limit of 500: k3 has time 999 and is the one to go.
        for (int i = 0; i < 500; ++i)
            asked["k" + std::to_string(i)] = { { "c", 1 }, { "d", 0 }, { "t", 1000 + (i == 3 ? -1 : i) } };
        h.setRaw(subtitle_key::kSyncAsked, dumpJsonText(asked));
        await(h.store.recordSyncAsked("fresh", false));
        const OrderedJson after = h.store.readJsonMap(subtitle_key::kSyncAsked);
        QCOMPARE(after.size(), size_t(500));
        QVERIFY(!after.contains("k3"));
        QVERIFY(after.contains("fresh"));
    }

    // The prune has two limits, a count and an age. The first half exceeds only the count, the
    // second lets the age run out.
    void prune()
    {
        Harness h;
        QStringList texts;
        for (int i = 0; i < 250; ++i) {
            const QString file = QStringLiteral("item%1__en.sub").arg(i);
            h.writeFile(h.path(file), "x");
            // Entry i was last used i hours before now; entry 0 has no "u".
            texts << entryText(QStringLiteral("item%1").arg(i), file, h.now - 80 * kDayMs,
                i == 0 ? 0 : h.now - i * 3600000LL);
        }
        // Even the least recently used entry is 249 hours old, about ten days, so none is dropped
        // for age here although each was saved 80 days ago.
        h.setRaw(subtitle_key::kCacheIndex, texts);
        // A .sub file that no entry names is removed. A file with another ending is left alone,
        // which explains the 201 files below: 200 subtitles and the note.
        h.writeFile(h.path("stray.sub"), "x");
        h.writeFile(h.path("notes.txt"), "x");
        // Item 249 falls beyond the first 200 and item 1 does not, so one delay must go with its
        // entry and the other must stay.
        await(h.store.saveOffset("item249", "en", "", 1.0));
        await(h.store.saveOffset("item1", "en", "", 1.0));
        await(h.store.pruneSubtitles());
        const QList<CachedSubtitle> kept = h.store.readCacheIndex();
        QCOMPARE(kept.size(), 200);
        QCOMPARE(kept.first().itemId, QStringLiteral("item0")); // stamped "u" = now: the newest
        QCOMPARE(kept.first().lastUsed, h.now);
        QCOMPARE(kept.last().itemId, QStringLiteral("item199"));
        QCOMPARE(h.files().size(), 201);
        QVERIFY(!h.files().contains("stray.sub"));
        QVERIFY(!h.files().contains("item200__en.sub"));
        QVERIFY(h.files().contains("notes.txt"));
        QCOMPARE(h.store.storedOffset("item249", "en"), 0.0);
        QCOMPARE(h.store.storedOffset("item1", "en"), 1.0);

        // 91 days later only what was used since then survives.
        h.now += 91 * kDayMs;
        // Renews the stamp of item 5 alone. The others, item 0 with its stamp from the first prune
        // included, have been idle for at least 91 days.
        await(h.store.setLastUsed("item5", "en", ""));
        await(h.store.pruneSubtitles());
        QCOMPARE(h.store.readCacheIndex().size(), 1);
    }

    void pruneTriedVersions()
    {
        Harness h;
        // The ledger counts in seconds, the clock in milliseconds.
        const qint64 nowS = h.now / 1000;
        h.setRaw(subtitle_key::kTried,
            QStringLiteral(R"({"a":{"old":%1,"new":%2},"b":{"old":%1},"c":"junk"})")
                .arg(nowS - 8000000)
                .arg(nowS - 10));
        await(h.store.pruneSubtitles());
        QCOMPARE(
            h.rawText(subtitle_key::kTried), QStringLiteral(R"({"a":{"new":%1},"c":"junk"})").arg(nowS - 10));
    }

    void pruneOnce()
    {
        Harness h;
        // The flag is static and shared by all stores in the process, so it is cleared here to
        // make the test independent of the order of runs.
        SubtitleStore::resetPruneOnceFlag();
        // No such file exists in the folder, yet the entry outlives the prune: the prune does not
        // drop an entry because its file is missing.
        h.setRaw(subtitle_key::kCacheIndex, QStringList { entryText("a", "a__en.sub", h.now) });
        await(h.store.pruneSubtitlesOnce());
        QCOMPARE(h.store.readCacheIndex().first().lastUsed, h.now);
        h.now += 1000;
        // Puts back an entry without "u". A second prune would stamp it, so a lastUsed of 0 shows
        // that none ran.
        h.setRaw(subtitle_key::kCacheIndex, QStringList { entryText("a", "a__en.sub", h.now) });
        await(h.store.pruneSubtitlesOnce());
        QCOMPARE(h.store.readCacheIndex().first().lastUsed, 0); // not pruned again
    }

    void fileDeletedBehindTheStore()
    {
        Harness h;
        const auto a = h.save(QStringLiteral("x"), "1", "en", "os:1");
        const auto b = h.save(QStringLiteral("y"), "1", "de", "os:2");
        QVERIFY(QFile::remove(h.path(a->file)));
        // Reading has a side effect: when the file is gone, the entry is taken out of the index
        // too.
        QCOMPARE(await(h.store.readSubtitleText(*a)), std::nullopt);
        QCOMPARE(h.store.readCacheIndex().size(), 1);
        QCOMPARE(h.store.readCacheIndex().first().lang, QStringLiteral("de"));
        await(h.store.saveOffset("1", "de", b->variantKey, 3.0));
        // An empty result is success here. The delete takes the entry, the file and the stored
        // delay together.
        QCOMPARE(await(h.store.deleteSubtitle(*b)), std::nullopt);
        QVERIFY(h.store.readCacheIndex().isEmpty());
        QVERIFY(h.files().isEmpty());
        QCOMPARE(h.store.storedOffset("1", "de", b->variantKey), 0.0);
    }

    // Tampered and broken stored values: skipped, kept, and never a way out
    // of the folder.
    void tamperedIndex()
    {
        Harness h;
        // One level above the subtitle folder, exactly where "../precious.sub" leads from inside
        // it.
        const QString outside = h.fx.supportDir() + QStringLiteral("/precious.sub");
        h.writeFile(outside, "keep me");
        // Named only by an entry that cannot be read, the one whose "ts" is "soon". The prune must
        // not take it for a stray file.
        h.writeFile(h.path("kept__en.sub"), "kept");
        const QStringList bad = {
            QStringLiteral("not json"),
            entryText("evil", "../precious.sub", h.now),
            entryText("evil2", outside, h.now),
            QStringLiteral(R"({"itemId":"x","file":"kept__en.sub","ts":"soon"})"),
            QStringLiteral("[1,2]"),
        };
        h.setRaw(subtitle_key::kCacheIndex, QStringList(bad) << entryText("good", "good__en.sub", h.now));
        h.writeFile(h.path("good__en.sub"), "good");
        QCOMPARE(h.store.readCacheIndex().size(), 1);

        // Built by hand, so it never passes the index reader. Reading and deleting have to check
        // the file name themselves.
        CachedSubtitle evil;
        evil.itemId = "evil";
        evil.lang = "en";
        evil.file = "../precious.sub";
        QCOMPARE(await(h.store.readSubtitleText(evil)), std::nullopt);
        await(h.store.deleteSubtitle(evil));
        // Makes the store rewrite the index while the bad texts are in it; they must come through
        // that and the prune word for word and in order.
        h.save(QStringLiteral("new"), "n", "en", "os:n");
        h.now += 200 * kDayMs;
        await(h.store.pruneSubtitles());

        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(h.path("kept__en.sub")));
        QCOMPARE(h.store.unreadableIndexTexts(), bad);
        // "good" had no "u": the prune stamped it and kept it; "new" was too old.
        QCOMPARE(h.store.readCacheIndex().size(), 1);
        QCOMPARE(h.store.readCacheIndex().first().itemId, QStringLiteral("good"));
    }

    void brokenMaps_data()
    {
        QTest::addColumn<QByteArray>("key");
        // One row for each stored map, so the test below runs with a different map broken each
        // time.
        for (const char* k : { subtitle_key::kLastUsed, subtitle_key::kOffsets, subtitle_key::kSpeeds,
                 subtitle_key::kTried, subtitle_key::kSyncAsked })
            QTest::newRow(k) << QByteArray(k);
    }
    void brokenMaps()
    {
        QFETCH(QByteArray, key);
        Harness h;
        // An unclosed array, so the text as a whole does not parse. Each read must then fall back
        // to its default.
        h.setRaw(key.constData(), QStringLiteral("[not an object"));
        QVERIFY(h.store.readJsonMap(key.constData()).empty());
        QCOMPARE(h.store.storedSpeed("1", "en"), 1.0);
        QCOMPARE(h.store.lastUsedFor("1"), std::nullopt);
        QVERIFY(h.store.readTriedLedger().isEmpty());
        // All five maps are written whichever one is broken, so the last check needs no case per
        // key. A broken text is replaced by a proper map, unlike a single bad value, which is
        // kept.
        await(h.store.setLastUsed("1", "en", ""));
        await(h.store.saveOffset("1", "en", "", 1.0));
        await(h.store.saveSpeed("1", "en", "", 1.5));
        await(h.store.markTried("1", "os:1"));
        await(h.store.recordSyncAsked("1|en|", false));
        QVERIFY(!h.store.readJsonMap(key.constData()).empty());
    }

    // restore() has to find the entries saved under "s1::e2" although the item's own id is only
    // "e2": the key comes from the series and episode ids in extraData.
    void playerRestore()
    {
        Harness h;
        const auto a = h.save(QStringLiteral("x"), "s1::e2", "en", "os:1");
        // Sets the two saves apart in time, so that "ar" is clearly the newer and must come first
        // in the list.
        h.now += 10;
        h.save(QStringLiteral("y"), "s1::e2", "ar", QString());
        await(h.store.markTried("s1::e2", "os:7"));
        // Stands in for the player page and counts the calls, so that a restore which applies
        // nothing can be told from one that applies the same list.
        struct Target : PlayerSubtitleTarget {
            bool shown = true;
            ContentItem item;
            QList<CachedSubtitle> entries;
            QStringList tried;
            int calls = 0;
            bool isShown() const override { return shown; }
            ContentItem currentItem() const override { return item; }
            void applyRestoredSubtitleList(const QList<CachedSubtitle>& e, const QStringList& t) override
            {
                entries = e;
                tried = t;
                ++calls;
            }
        } target;
        target.item.id = "e2";
        target.item.type = "series";
        target.item.extraData = std::make_shared<const OrderedJson>(
            OrderedJson::parse(R"({"series_id":"s1","episode_id":"e2"})"));
        PlayerSubtitles hooks(h.store);
        hooks.attach(&target);
        await(hooks.restore());
        QCOMPARE(target.calls, 1);
        QCOMPARE(target.entries.size(), 2);
        QCOMPARE(target.entries.first().lang, QStringLiteral("ar"));
        QCOMPARE(target.tried, QStringList { subtitleVariantKey("os:7") });
        QCOMPARE(toPlayerEntry(*a).variantKey, a->variantKey);
        // With the page no longer shown, restore() still completes but hands nothing over, and the
        // count stays at 1.
        target.shown = false;
        await(hooks.restore());
        QCOMPARE(target.calls, 1);
    }
};

// No window is needed, only the core application whose event loop await() relies on.
QTEST_GUILESS_MAIN(TstSubtitleStore)
#include "tst_subtitle_store.moc"
