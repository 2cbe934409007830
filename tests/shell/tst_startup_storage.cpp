// Start-up over the real steps, with the store in a temporary application
// folder: steps 1 to 11 as main fills them, a stand-in root view.
#include "core/shell/startup.h"
#include "core/shell/storage_steps.h"
#include "core/storage/channel_cache.h"
#include "core/storage/demo_playlist.h"
#include "core/storage/device_identity.h"
#include "core/storage/storage_service.h"
#include "platform/hardware_id_source.h"
#include "support/temp_app_folder.h"

#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace vexo;

namespace {
// The rows feed the upper-case form in and expect the lower-case form to be held by the store.
const QString kGuid = QStringLiteral("4C4C4544-0039-3010-8048-B4C04F4E3732");
const QString kGuidLower = QStringLiteral("4c4c4544-0039-3010-8048-b4c04f4e3732");

// Answers a fixed id, or none, and counts how often it is asked, so a test can tell a step that
// never ran from one that found no id.
class FakeHardwareIds : public HardwareIdSource {
public:
    explicit FakeHardwareIds(std::optional<QString> id)
        : m_id(std::move(id))
    {
    }
    HardwareIdAnswer query() override
    {
        ++queries;
        // The second member is the reason for a missing id; it stays empty when there is an id.
        return { m_id, m_id ? QString() : QStringLiteral("no machine id here") };
    }
    int queries = 0;

private:
    std::optional<QString> m_id;
};

QStringList allStepNames()
{
    QStringList names;
    for (int i = 0; i < kStartupStepCount; ++i)
        names << startupStepName(StartupStep(i));
    return names;
}

// What step 12 saw when it ran.
struct RootSeen {
    // The defaults describe a run that never reached the root view, which is what the failing-init
    // test checks.
    bool ran = false;
    bool storeReady = false;
    std::optional<QString> hardwareId;
};

// The store in a temporary folder, seeded before start-up reads it.
struct StartupFixture {
    // Declared before the service, so that the service is destroyed first, while its folder object
    // still exists.
    test::TempAppFolder folder;
    std::unique_ptr<StorageService> storage;
    RootSeen root;

    // The settings object is synced and closed here, so the value is on disk before run() builds
    // the service. Seeding after run() would not test what start-up reads.
    void seed(const QString& key, const QVariant& value)
    {
        QSettings ini(folder.iniPath(), QSettings::IniFormat);
        ini.setValue(key, value);
        ini.sync();
    }
    // The file as written, read by a fresh reader.
    QVariant stored(const QString& key) const
    {
        QSettings ini(folder.iniPath(), QSettings::IniFormat);
        return ini.value(key);
    }
    // Tells a stored empty text from a missing key; through stored() both turn into an empty
    // string.
    bool has(const QString& key) const
    {
        QSettings ini(folder.iniPath(), QSettings::IniFormat);
        return ini.contains(key);
    }
    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    QByteArray fileBytes(const char* name) const
    {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Builds a new service over the folder, fills the twelve slots, runs them and then lets the
    // queued cache write end. The service stays in the fixture afterwards, so tests can question
    // it and read its files.
    StartupResult run(Startup& s, HardwareIdSource& ids)
    {
        StorageOptions options;
        options.settingsPath = folder.iniPath();
        options.supportDirectory = folder.path();
        storage = std::make_unique<StorageService>(options);
        // A plain pointer for the lambdas. The fixture keeps ownership, and the service lives
        // until the next run() or the end of the fixture.
        StorageService* store = storage.get();
        s.set(StartupStep::Framework, syncStep(frameworkStep));
        s.set(StartupStep::LoadMpv, syncStep(loadMpvStep));
        s.set(StartupStep::MemoryMonitor, syncStep(memoryMonitorStep));
        s.set(StartupStep::WindowManager, syncStep(windowManagerStep));
        s.set(StartupStep::ScreenMargin, syncStep(screenMarginStep));
        s.set(StartupStep::DateFormatting, syncStep(dateFormattingStep));
        s.set(StartupStep::Orientation, syncStep(orientationStep));
        s.set(StartupStep::ImmersiveMode, syncStep(immersiveModeStep));
        s.set(StartupStep::StorageInit, syncStep([store] { return storageInitStep(*store); }));
        s.set(
            StartupStep::DeviceIdentity, syncStep([store, &ids] { return deviceIdentityStep(*store, ids); }));
        s.set(StartupStep::MotionSetting, syncStep([store] { return motionSettingStep(*store); }));
        // Takes its picture of the store at the moment the step runs, so it shows what the earlier
        // steps had left by then, not the state after the run.
        s.set(StartupStep::RootView, syncStep([this, store]() -> StepFailure {
            root = { true, store->isInitialized(), store->hardwareId() };
            return std::nullopt;
        }));
        StartupResult r = QCoro::waitFor(s.run());
        // The demo cache save that the first init queues ends with the run.
        const QFuture<void> tail = storage->writeTail();
        // Events are processed while waiting because a save's follow-up runs in this thread's
        // event loop. After five seconds the wait gives up and returns the result anyway; a test
        // that compares cache files must check the tail itself.
        QDeadlineTimer deadline(5000);
        while (!tail.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return r;
    }
};
} // namespace

class StartupStorageTest : public QObject {
    Q_OBJECT
private slots:
    void deviceIdentityAtStart_data()
    {
        QTest::addColumn<QString>("storedId"); // "" = none stored
        QTest::addColumn<QString>("storedKey"); // "" = none stored
        QTest::addColumn<QString>("rawHardwareId"); // "" = the machine has none
        QTest::addColumn<QString>("heldId"); // the id the store keeps; "" = none
        QTest::addColumn<bool>("writesIdentity");

        // A stored id wins: nothing is written, although the hardware id is still looked up and
        // held in its lower-case form.
        QTest::newRow("id stored, hardware id known") << "dev-stored"
                                                      << "" << kGuid << kGuidLower << false;
        QTest::newRow("id and key stored") << "dev-stored"
                                           << "key-stored" << kGuid << kGuidLower << false;
        QTest::newRow("nothing stored, hardware id") << ""
                                                     << "" << kGuid << kGuidLower << true;
        // A key without an id beside it is not trusted to match: both values are written anew from
        // the hardware id.
        QTest::newRow("stale key replaced") << ""
                                            << "key-stale" << kGuid << kGuidLower << true;
        // The columns equal those of "nothing stored, hardware id"; the test body knows this row
        // by its name and seeds an empty text.
        QTest::newRow("empty id counts as none") << ""
                                                 << "" << kGuid << kGuidLower << true;
        QTest::newRow("no hardware id") << ""
                                        << ""
                                        << ""
                                        << "" << false;
        // Sixteen characters long, so the length rule of the next row does not explain why it is
        // turned down.
        QTest::newRow("placeholder id") << ""
                                        << ""
                                        << "9774D56D682E549C"
                                        << "" << false;
        // Seven characters with the blanks and three without, under 8 either way. With no usable
        // hardware id the stale key is left alone.
        QTest::newRow("id shorter than 8") << ""
                                           << "key-stale"
                                           << "  abc  "
                                           << "" << false;
    }
    void deviceIdentityAtStart()
    {
        QFETCH(QString, storedId);
        QFETCH(QString, storedKey);
        QFETCH(QString, rawHardwareId);
        QFETCH(QString, heldId);
        QFETCH(bool, writesIdentity);
        const QString idKey = QString::fromLatin1(prefs_key::kDeviceId);
        const QString keyKey = QString::fromLatin1(prefs_key::kDeviceKey);

        StartupFixture f;
        QVERIFY(f.folder.isValid());
        // An empty column leaves the key out of the file altogether. Only the row named below
        // stores the key with an empty text, which is a different file content but must lead to
        // the same result.
        if (!storedId.isEmpty())
            f.seed(idKey, storedId);
        else if (QByteArray(QTest::currentDataTag()) == "empty id counts as none")
            f.seed(idKey, QString());
        if (!storedKey.isEmpty())
            f.seed(keyKey, storedKey);

        FakeHardwareIds ids(rawHardwareId.isEmpty() ? std::nullopt : std::optional<QString>(rawHardwareId));
        Startup s;
        const StartupResult r = f.run(s, ids);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.ranSteps(), allStepNames());
        // One query per start, also in the rows where an id is already stored.
        QCOMPARE(ids.queries, 1);
        QVERIFY(f.root.ran && f.root.storeReady);
        QCOMPARE(f.root.hardwareId, heldId.isEmpty() ? std::nullopt : std::optional<QString>(heldId));

        if (writesIdentity) {
            // Expected values come from the held id, not from the raw text of the machine, so the
            // lower-casing has to happen before the derivation.
            QCOMPARE(f.stored(idKey).toString(), deriveDeviceId(heldId));
            QCOMPARE(f.stored(keyKey).toString(), deriveDeviceKey(heldId));
        } else {
            // Neither value was written: what was stored is as it was.
            QCOMPARE(f.has(idKey), !storedId.isEmpty());
            QCOMPARE(f.has(keyKey), !storedKey.isEmpty());
            if (!storedId.isEmpty())
                QCOMPARE(f.stored(idKey).toString(), storedId);
            if (!storedKey.isEmpty())
                QCOMPARE(f.stored(keyKey).toString(), storedKey);
        }
    }

    void motionSettingFromTheStore_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid = missing
        QTest::addColumn<int>("expected");
        // The names are matched by exact case: a capital S is not recognised and falls back to
        // Auto, just like a missing value.
        QTest::newRow("Still") << QVariant(QStringLiteral("Still")) << int(MotionSetting::Auto);
        QTest::newRow("still") << QVariant(QStringLiteral("still")) << int(MotionSetting::Still);
        QTest::newRow("full") << QVariant(QStringLiteral("full")) << int(MotionSetting::Full);
        QTest::newRow("auto") << QVariant(QStringLiteral("auto")) << int(MotionSetting::Auto);
        QTest::newRow("missing") << QVariant() << int(MotionSetting::Auto);
    }
    void motionSettingFromTheStore()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        StartupFixture f;
        if (stored.isValid())
            f.seed(QString::fromLatin1(prefs_key::kMotionEffects), stored);
        // A value left over from before start-up is replaced.
        setCurrentMotionSetting(
            expected == int(MotionSetting::Full) ? MotionSetting::Still : MotionSetting::Full);
        // No hardware id here. The identity step then has nothing to write but still succeeds, or
        // the run would stop before the motion step.
        FakeHardwareIds ids(std::nullopt);
        Startup s;
        const StartupResult r = f.run(s, ids);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Before the run the setting was Still for the "full" row and Full for the others, so an
        // untouched setting fails in each row.
        QCOMPARE(int(currentMotionSetting()), expected);
    }

    // One unreadable stored playlist does not stop start-up, and its text is
    // kept as it was.
    void corruptPlaylistDoesNotStopStartup()
    {
        StartupFixture f;
        const QString good = QStringLiteral(
            R"({"id":"p1","name":"Home","source_url":"http://example.test/a.m3u","type":"m3u",)"
            R"("username":null,"password":null,"created_at":"2026-01-02T03:04:05.000"})");
        // Well-formed JSON whose date cannot be read, so the failure lies in the entry and not in
        // the parser.
        const QString broken = QStringLiteral(R"({"id":"p2","created_at":"not a date"})");
        // The broken entry comes first: the good one is found only if reading goes on after a
        // failure.
        f.seed(QStringLiteral("playlists"), QStringList { broken, good });
        FakeHardwareIds ids(kGuid);
        Startup s;
        const StartupResult r = f.run(s, ids);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.ranSteps(), allStepNames());
        QVERIFY(f.root.storeReady);
        // The text is checked in two places: the service reports it as unreadable, and the file
        // still holds it after start-up has written the list.
        QVERIFY(f.storage->unreadablePlaylistTexts().contains(broken));
        QVERIFY(f.stored(QStringLiteral("playlists")).toStringList().contains(broken));
        QStringList ids2;
        for (const PlaylistEntry& e : f.storage->playlists())
            ids2 << e.id;
        QVERIFY2(ids2.contains(QStringLiteral("p1")), qPrintable(ids2.join(u',')));
        // The identity step comes after the store step, so a written id shows that start-up really
        // went on.
        QVERIFY(f.has(QString::fromLatin1(prefs_key::kDeviceId)));
    }

    // A stored playlist that cannot be read keeps its saved channel list:
    // the demo takes its place in the list but not in the cache files.
    void unreadablePlaylistKeepsItsChannelFiles_data()
    {
        const QString good = QStringLiteral(
            R"({"id":"p1","name":"Home","source_url":"http://example.test/a.m3u","type":"m3u",)"
            R"("username":null,"password":null,"created_at":"2026-01-02T03:04:05.000"})");
        QTest::addColumn<QString>("element"); // the one stored element; "" = none
        QTest::addColumn<QString>("owner"); // "channels_owner_all"
        QTest::addColumn<bool>("demoCached"); // the demo's channel replaces the files

        QString badByte = good;
        // A raw control character inside a string is not valid JSON, so this element fails in the
        // parser.
        badByte.replace(QStringLiteral("Home"), QStringLiteral("Ho") + QChar(1) + QStringLiteral("me"));
        QTest::newRow("control byte in a text") << badByte << "p1" << false;
        QString wrongType = good;
        // The quotes are replaced too: the text stays valid JSON, but the name is now the number
        // 5.
        wrongType.replace(QStringLiteral("\"Home\""), QStringLiteral("5"));
        QTest::newRow("name is a number") << wrongType << "p1" << false;
        QString badDate = good;
        // Month 13, day 45 and hour 99: the right shape with no real date behind it.
        badDate.replace(QStringLiteral("2026-01-02T03:04:05.000"), QStringLiteral("2026-13-45T99:00:00"));
        QTest::newRow("bad date") << badDate << "p1" << false;
        QTest::newRow("cut short") << good.left(good.size() / 2) << "p1" << false;
        // Valid JSON that mentions the owner's id but is not an object with an "id" member.
        QTest::newRow("not an object") << QStringLiteral(R"(["p1","Home"])") << "p1" << false;
        // The files belong to nobody: the demo may have them.
        QTest::newRow("unreadable, no owner") << badDate << "" << true;
        // The demo already owns the files, so replacing them takes nothing from the unreadable
        // playlist.
        QTest::newRow("unreadable, demo owns them") << badDate << kDemoPlaylistId << true;
        // The owner named in the store has no entry at all, readable or not, so its files are
        // given up.
        QTest::newRow("owner no longer stored") << ""
                                                << "p1" << true;
    }
    void unreadablePlaylistKeepsItsChannelFiles()
    {
        QFETCH(QString, element);
        QFETCH(QString, owner);
        QFETCH(bool, demoCached);
        StartupFixture f;
        ItemVector saved;
        for (int i = 0; i < 2500; ++i) {
            ContentItem item;
            item.id = QString::number(i);
            item.name = QStringLiteral("Channel %1").arg(i);
            item.streamUrl = QStringLiteral("http://example.test/live/%1.ts").arg(i);
            item.category = QStringLiteral("News");
            // Each fifth item is a movie: of the 2500 items 2000 go to the live file and 500 to
            // the rest file.
            item.type = i % 5 ? QStringLiteral("live") : QStringLiteral("movie");
            saved.push_back(item);
        }
        const QString live = f.folder.filePath(QString::fromLatin1(channel_cache::kLiveFile));
        const QString rest = f.folder.filePath(QString::fromLatin1(channel_cache::kRestFile));
        // Both files are written directly, without a service, because start-up must find them
        // already in place.
        QCOMPARE(writeChannelCacheFile(live, saved, CachePart::Live, 1767225600000), QString());
        QCOMPARE(writeChannelCacheFile(rest, saved, CachePart::Rest, 1767225600000), QString());
        const QByteArray liveBefore = f.fileBytes(channel_cache::kLiveFile);
        const QByteArray restBefore = f.fileBytes(channel_cache::kRestFile);
        // With no element the "playlists" key stays missing, which is not the same as storing an
        // empty list. The owner below is written even when it is empty.
        if (!element.isEmpty())
            f.seed(QStringLiteral("playlists"), QStringList { element });
        f.seed(QString::fromLatin1(prefs_key::kChannelsOwner), owner);

        FakeHardwareIds ids(kGuid);
        Startup s;
        const StartupResult r = f.run(s, ids);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.ranSteps(), allStepNames());
        // The wait in run() is bounded, so make sure that the save has ended before comparing
        // files it might still replace.
        QVERIFY(f.storage->writeTail().isFinished());

        // The element's text stays first; the demo is the active entry.
        QStringList expected;
        if (!element.isEmpty())
            expected << element;
        // Only the front of the list is compared. With no element, expected is empty and this
        // compares nothing with nothing.
        QCOMPARE(f.stored(QStringLiteral("playlists")).toStringList().mid(0, expected.size()), expected);
        QCOMPARE(f.storage->activePlaylist()->id, QString::fromLatin1(kDemoPlaylistId));
        if (demoCached) {
            QCOMPARE(f.stored(QString::fromLatin1(prefs_key::kChannelsOwner)).toString(),
                QString::fromLatin1(kDemoPlaylistId));
            const ItemVector cached = StorageService::decodeChannelCacheFile(live);
            QCOMPARE(cached.size(), size_t(1));
            QCOMPARE(cached[0].id, demoChannelItems()[0].id);
            // The demo has one live channel, so the rest file is rewritten with an empty list; the
            // 500 old movies are gone.
            QCOMPARE(StorageService::decodeChannelCacheFile(rest).size(), size_t(0));
        } else {
            // Owner and bytes are compared, not just the item counts: a rewrite with the same
            // items would still change the time stamp.
            QCOMPARE(f.stored(QString::fromLatin1(prefs_key::kChannelsOwner)).toString(), owner);
            QCOMPARE(f.fileBytes(channel_cache::kLiveFile), liveBefore);
            QCOMPARE(f.fileBytes(channel_cache::kRestFile), restBefore);
            QCOMPARE(StorageService::decodeChannelCacheFile(live).size(), size_t(2000));
        }
        QVERIFY(!QFile::exists(live + QStringLiteral(".tmp")));
        QVERIFY(!QFile::exists(rest + QStringLiteral(".tmp")));
    }

    // A store that cannot be written ends start-up at step 9 with its
    // message; nothing after it runs.
    void failingInitStopsStartup()
    {
        StartupFixture f;
        QVERIFY(QDir().mkpath(f.folder.iniPath())); // a folder where the file should be
        FakeHardwareIds ids(kGuid);
        Startup s;
        const StartupResult r = f.run(s, ids);
        QVERIFY(!r.ok());
        QCOMPARE(r.failedStep, StartupStep::StorageInit);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(s.ranSteps().last(), QStringLiteral("storage"));
        // The enumerators count from 0, so StorageInit is 8 and nine names are expected, the
        // failing step included.
        QCOMPARE(s.ranSteps().size(), int(StartupStep::StorageInit) + 1);
        // Zero queries: the identity step, which comes next, was not entered.
        QCOMPARE(ids.queries, 0);
        QVERIFY(!f.root.ran);
        QVERIFY(!f.storage->isInitialized());
    }
};

QTEST_MAIN(StartupStorageTest)
#include "tst_startup_storage.moc"
