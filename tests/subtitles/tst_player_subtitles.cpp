// The player's online subtitle flow over a real player state with a fake
// engine, the fake relay and a real store in a temporary folder: search,
// pick, download, show, retime, save, restore, the sync prompt and its vote,
// the timing tools and the position-adjust keys.
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "player/fake_engine.h"
#include "player/player_screen_state.h"
#include "player/player_test_timings.h"
#include "player/wait_until.h"
#include "relay_rig.h"
#include "storage/storage_fixture.h"
#include "subtitles/player_subtitles.h"
#include "support/drain_events.h"
#include "support/fake_relay.h"
#include "support/memory_language.h"
#include "support/test_timings.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;
using vexo::test::FakeEngine;
using vexo::test::FakeResponse;
using vexo::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Runs an event loop until the task ends, so the relay's sockets, timers and queued signals are
// served meanwhile. A test can therefore wait in a straight line for work that needs all of them.
template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}

// An SRT whose cues start at the given seconds (each 2 s long).
QString srt(std::initializer_list<double> starts, const QString& line = QStringLiteral("Line"))
{
    QString out;
    int i = 1;
    // Rounds to whole milliseconds before splitting, so a fraction can't slip into the wrong
    // field: 1803.5 becomes 1803500 ms and then 00:30:03,500.
    auto clock = [](double s) {
        const qint64 ms = qint64(std::llround(s * 1000));
        return QString::asprintf(
            "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    };
    for (double s : starts) {
        // The cue number is added to the line as well, so cues read Line1, Line2 and so on. The
        // empty line at the end closes the cue.
        out += QString::number(i) + QStringLiteral("\n") + clock(s) + QStringLiteral(" --> ") + clock(s + 2)
            + QStringLiteral("\n") + line + QString::number(i) + QStringLiteral("\n\n");
        ++i;
    }
    return out;
}

// The four texts are filled in by one arg call, so a percent sign in one of them can't take in
// another. Nothing is escaped: quotes in a release would break the JSON, and extra needs a leading
// comma.
QByteArray optionJson(const QString& ref, const QString& lang, const QString& langName, int n,
    const QString& release, const QString& extra = {})
{
    return QStringLiteral(R"({"ref":"%1","lang":"%2","provider":"OpenSubtitles","langName":"%3",)"
                          R"("downloads":12,"release":"%4","n":%5%6})")
        .arg(ref, lang, langName, release)
        .arg(n)
        .arg(extra)
        .toUtf8();
}

// An empty list still gives a valid answer with an empty options array. The order of the list is
// the order in which the relay offers the versions.
FakeResponse searchAnswer(const QList<QByteArray>& options)
{
    QByteArray body = R"({"v":2,"options":[)";
    for (int i = 0; i < options.size(); ++i)
        body += (i ? "," : "") + options.at(i);
    return FakeResponse::json(body + "]}");
}

// The stream address is made from the id, so two films in one list also differ in what they play.
// The year in the default name is there to be split off for the search title.
ContentItem film(const QString& id, const QString& name = QStringLiteral("Heat (1995)"))
{
    ContentItem i;
    i.id = id;
    i.name = name;
    i.type = QStringLiteral("movie");
    i.streamUrl = QStringLiteral("http://host/movie/u/p/") + id + QStringLiteral(".mp4");
    return i;
}

ItemList listOf(std::initializer_list<ContentItem> items)
{
    return std::make_shared<const ItemVector>(items);
}

// The 64-bit factor matters: 90 of these are 5400000000, more than an int can hold.
constexpr qint64 kMinute = 60LL * 1000000;

// Everything one flow test needs, wired together. The members are declared in order of dependence,
// so those holding raw pointers to others are destroyed before them. The lambdas given to the
// store and the subtitles capture this, so a Fixture must stay where it was made. Tests use it as:
// open(), playing(), search(), then the calls on subs.
struct Fixture {
    test::StorageFixture fx;
    std::unique_ptr<StorageService> storage;
    test::FakeRelay relay;
    // The store and the subtitles both read this through their clocks. A test changes it to give
    // entries different ages without waiting.
    QDateTime now = QDateTime(QDate(2026, 1, 10), QTime(12, 0), QTimeZone::utc());
    std::unique_ptr<SubtitleStore> store;
    std::unique_ptr<SubtitleClient> client;
    std::unique_ptr<PlayerSubtitles> subs;
    std::unique_ptr<PlayerStateTarget> target;
    std::unique_ptr<PlayerScreenState> state;
    // Owned by the player state, set by createEngine in open() and null again after leave(). It
    // must not be used outside that span.
    FakeEngine* engine = nullptr;
    PlayerHost host;
    // Handed to each new engine as its container-fps, so a test that wants another film rate has
    // to change it before open().
    QString fps = QStringLiteral("23.976");

    Fixture()
    {
        // Seeded before make(), with the relay's own id and key, so the client speaks as a device
        // the relay knows.
        fx.seed(QStringLiteral("device_id"), relay.deviceId);
        fx.seed(QStringLiteral("device_key"), relay.deviceKey);
        storage = fx.make();
        // A constructor can't report a failed check to Qt Test, and no flow test means anything
        // without the relay, so the whole run stops.
        if (!relay.listen())
            qFatal("relay does not listen");
        store = std::make_unique<SubtitleStore>(SubtitleStoreOptions { storage.get(),
            fx.supportDir() + QStringLiteral("/subtitles"), [this] { return now.toMSecsSinceEpoch(); } });
        client = std::make_unique<SubtitleClient>(test::relayClientOptions(relay, storage.get()));
        PlayerSubtitlesOptions o = test::playerSubtitlesOptions(client.get(), storage.get());
        o.clock = [this] { return now; };
        // Five seconds keeps a floating message in place until it is compared. The two 300 ms
        // values below serve tests that wait for a message or a prompt to run out by itself.
        o.timings.playerMessage = 5s;
        o.timings.sheetMessage = 300ms;
        o.timings.syncPromptAnswer = 300ms;
        subs = std::make_unique<PlayerSubtitles>(*store, o);
    }
    // host is declared after state and would be destroyed before it, so the state is ended here,
    // ahead of the members.
    ~Fixture() { leave(); }

    // Builds a player state with a fresh engine over the same store, relay and subtitles, and
    // returns once the engine was told to load a file. After leave() it can be called again, which
    // is how a reopened player is tested.
    void open(ItemList items, int index = 0)
    {
        PlayerScreenDeps deps;
        deps.host = &host;
        deps.subtitles = subs.get();
        deps.timings = test::fastPlayerTimings();
        deps.storage = storage.get();
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            engine = e.get();
            // Put in before the engine is handed over, so the value is already there at the
            // player's first question for it.
            e->values.insert(QStringLiteral("container-fps"), fps);
            return e;
        };
        state = std::make_unique<PlayerScreenState>(std::move(items), index, std::move(deps));
        target = std::make_unique<PlayerStateTarget>(state.get());
        // Attached before start(), so the subtitles are already connected when the first item
        // begins and its saved version is restored.
        subs->attach(target.get());
        state->start();
        QVERIFY(waitUntil([&] { return engine && engine->commands.filter("loadfile").size() >= 1; }, 3000));
    }
    // Ends the player but keeps the store, the relay and the subtitles. It does nothing without a
    // state, so the destructor may follow an explicit call.
    void leave()
    {
        if (!state)
            return;
        state->dispose();
        state.reset();
        engine = nullptr;
        // Work the test left running (a delay write waiting for the engine's
        // reply, the coroutines behind it) ends here, not unrun at exit.
        test::drainEvents();
    }
    // Brings an opened player to the point where the duration is known and time runs. The duration
    // comes first, as the judgement of a subtitle's length depends on it. The short wait lets
    // queued handlers run.
    void playing(qint64 durationUs, qint64 positionUs = 0)
    {
        emit engine->durationChanged(durationUs);
        emit engine->playingChanged(true);
        emit engine->positionChanged(positionUs);
        QTest::qWait(5);
    }
    // Only emits. The state may take the position over later, so tests that act on it first wait
    // until state->position() agrees.
    void at(qint64 positionUs) { emit engine->positionChanged(positionUs); }
    // Searches and waits for the answer.
    void search(const FakeResponse& answer)
    {
        // The answer is laid down before the request goes out, and the call returns with the
        // options in place.
        relay.answer(QStringLiteral("search"), answer);
        await(subs->searchSubtitlesOnline());
    }
    QString floating() const { return state->floatingMessage(); }
    // The retimed text of the last track given to the engine.
    QString shownText() const { return engine->lastSubtitleText(); }
    // The delays the engine was given, oldest first and as the text that was written, so two
    // decimals can be checked. An online subtitle is retimed in its text and leaves this at 0.00;
    // an embedded track is moved through it.
    QStringList subDelayWrites() const
    {
        QStringList out;
        for (const FakeEngine::Write& w : engine->writes)
            if (w.name == QLatin1String("sub-delay"))
                out.append(w.value);
        return out;
    }
};

// Expected messages come from the same translations the player reads, so a changed wording doesn't
// break a test while a wrong key or argument still does.
QString en(const char* key, const TrArgs& args = {})
{
    return trArgs(QString::fromLatin1(key), args);
}

} // namespace

// Tests from the flow part on build their own Fixture and so share no store, relay or player;
// those before them call the decision functions directly. Only what initTestCase sets up is
// common. A slot ending in _data supplies the rows of the slot with the same name.
class PlayerSubtitlesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Parented to the test object, so the language lives as long as the tests that translate
        // with it.
        test::installMemoryLanguage(this);
        SubtitleStore::resetPruneOnceFlag();
    }

    // ---- pure decisions --------------------------------------------------------------
    void planAutoPick_data()
    {
        // A confirmed version wins wherever it stands. A single version, or an unknown film
        // length, leaves nothing to compare and takes the first. Otherwise timing decides, among
        // three candidates at most: four options give three.
        QTest::addColumn<QList<bool>>("confirmed");
        QTest::addColumn<bool>("durationKnown");
        QTest::addColumn<int>("direct"); // index, -1 none
        QTest::addColumn<int>("candidates");
        QTest::newRow("none") << QList<bool> {} << true << -1 << 0;
        QTest::newRow("confirmed third") << QList<bool> { false, false, true, false } << true << 2 << 0;
        QTest::newRow("one option") << QList<bool> { false } << true << 0 << 0;
        QTest::newRow("duration unknown") << QList<bool> { false, false } << false << 0 << 0;
        QTest::newRow("four by timing") << QList<bool> { false, false, false, false } << true << -1 << 3;
        QTest::newRow("two by timing") << QList<bool> { false, false } << true << -1 << 2;
    }
    void planAutoPick()
    {
        QFETCH(QList<bool>, confirmed);
        QFETCH(bool, durationKnown);
        QFETCH(int, direct);
        QFETCH(int, candidates);
        QList<SubtitleOption> options;
        for (int i = 0; i < confirmed.size(); ++i) {
            SubtitleOption o;
            o.ref = QStringLiteral("os:%1").arg(i);
            o.confirmed = confirmed.at(i);
            options.append(o);
        }
        const AutoPickPlan plan = subs::planAutoPick(options, durationKnown);
        // Turns the chosen ref back into its place in the list; without a direct pick the loop
        // doesn't run and -1 stays.
        int directIndex = -1;
        for (int i = 0; plan.direct && i < options.size(); ++i)
            if (options.at(i).ref == plan.direct->ref)
                directIndex = i;
        QCOMPARE(directIndex, direct);
        QCOMPARE(plan.candidates.size(), candidates);
    }

    void nextUntriedRefAndLanguages()
    {
        QList<SubtitleOption> options;
        for (const char* ref : { "os:1", "os:2", "os:3" }) {
            SubtitleOption o;
            o.ref = QString::fromLatin1(ref);
            options.append(o);
        }
        // Marks os:2 as tried on the relay, which ranks it behind an untried version but ahead of
        // one tried during this visit.
        options[1].triedByMe = true;
        // The loaded one, then one tried on the relay, then one tried this visit.
        QCOMPARE(nextUntriedRef(options, QStringLiteral("os:1"), {}), QStringLiteral("os:3"));
        // With os:3 tried in this visit no fresh version is left, and the choice falls back to
        // os:2 rather than repeating os:3.
        QCOMPARE(nextUntriedRef(options, QStringLiteral("os:1"), { subtitleVariantKey("os:3") }),
            QStringLiteral("os:2"));
        // The loaded version is not offered again, so a list holding nothing else gives no ref.
        QCOMPARE(nextUntriedRef(options.mid(0, 1), QStringLiteral("os:1"), {}), std::nullopt);

        SubtitleOption ar, en1, en2;
        ar.lang = "ar", ar.langName = "Arabic", ar.ref = "a";
        en1.lang = en2.lang = "en", en1.langName = en2.langName = "English", en1.ref = "e1", en2.ref = "e2";
        // Each language is represented by its first option, so e1 stands for English and e2 is
        // dropped. The result is sorted by name, which puts Arabic first although it was given
        // second.
        const QList<SubtitleOption> langs = optionLanguages({ en1, ar, en2 });
        QCOMPARE(langs.size(), 2);
        QCOMPARE(langs.at(0).ref, QStringLiteral("a"));
        QCOMPARE(langs.at(1).ref, QStringLiteral("e1"));
    }

    void syncPolicy_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<qint64>("dueAtUs"); // watched time when it becomes due; -1 never
        QTest::newRow("first asking at 180 s") << 0 << qint64(180) * 1000000;
        QTest::newRow("second asking at 600 s") << 1 << qint64(600) * 1000000;
        QTest::newRow("asked twice") << 2 << qint64(-1);
    }
    void syncPolicy()
    {
        QFETCH(int, asked);
        QFETCH(qint64, dueAtUs);
        SyncPromptPolicy p;
        // The third argument is how often this version was asked about before; it decides which
        // threshold applies.
        p.arm(QStringLiteral("k"), false, asked);
        qint64 dueAt = -1;
        // 0.5 s ticks from 0 to 11 min, with a 10 min forward seek at 60 s
        // and a paused stretch that count nothing.
        qint64 position = 0;
        // The test's own count of watched time, to be compared with the policy's. The first tick
        // has no earlier position to measure from and adds nothing.
        qint64 watched = 0;
        // The first threshold is reached at step 371: ten paused steps and the seek are left out,
        // so 360 x 0.5 s = 180 s were watched while the position stands at 785.5 s. The second
        // comes at step 1211, and the limit of 2000 ends the row that never becomes due.
        for (int i = 0; i < 2000 && dueAt < 0; ++i) {
            const bool paused = i >= 10 && i < 20;
            if (i == 120)
                position += 600LL * 1000000; // the seek
            else
                position += 500000;
            // The current half second is not in watched yet when the tick reports, hence the
            // addition.
            if (p.tick(Micros { position }, true, !paused))
                dueAt = watched + 500000;
            if (!paused && i != 120 && i > 0)
                watched += 500000;
        }
        QCOMPARE(dueAt, dueAtUs);
        if (dueAt < 0)
            return;
        // Later at the first asking: another 600 s; at the second: never again.
        QCOMPARE(p.markShown(), Micros { dueAtUs });
        p.answer(SyncAnswer::Later);
        // Here asked already includes the showing just marked: starting from 0 it is 1 and the
        // question may return, starting from 1 it is 2 and it may not.
        QCOMPARE(p.suppressed, p.asked >= 2);
        // Re-arming the same version changes nothing; yes suppresses.
        p.arm(QStringLiteral("k"), false, 0);
        // arm() was given 0 for the same key, yet the count stays. Otherwise reloading a version
        // would start its questions over.
        QCOMPARE(p.asked, asked + 1);
        p.answer(SyncAnswer::Yes);
        QVERIFY(p.suppressed);
        // A further half second of playing must not bring the question back once it was answered.
        QVERIFY(!p.tick(Micros { position + 500000 }, true, true));
    }

    void voteResult()
    {
        QList<SubtitleOption> options;
        for (int n : { 1, 2, 3 }) {
            SubtitleOption o;
            o.ref = QStringLiteral("os:%1").arg(n);
            o.lang = QStringLiteral("en");
            o.n = n;
            // The confirmation starts at os:1, so the test can see it move to the version voted
            // for.
            o.confirmed = n == 1;
            options.append(o);
        }
        // Has the same n as the version voted for, so a match on the number alone would wrongly
        // change it.
        SubtitleOption other;
        other.ref = QStringLiteral("x");
        other.lang = QStringLiteral("ar");
        other.n = 2;
        other.confirmed = true;
        options.append(other);
        const VoteResult r { 2, true, 2, 5, 1 };
        // A yes for os:2. Only that version takes the counts and the vote, while the confirmed
        // mark is set anew for all of English: os:1 loses it, os:2 gains it.
        const QList<SubtitleOption> out = applyVoteResult(options, "en", "os:2", r, true);
        QCOMPARE(out.at(0).confirmed, false);
        QCOMPARE(out.at(1).confirmed, true);
        QCOMPARE(out.at(1).up, 5);
        QCOMPARE(out.at(1).down, 1);
        QCOMPARE(out.at(1).myVote, QStringLiteral("yes"));
        QCOMPARE(out.at(2).confirmed, false);
        QCOMPARE(out.at(2).myVote, std::nullopt);
        QCOMPARE(out.at(3).confirmed, true); // another language is left alone
    }

    // ---- the flow ----------------------------------------------------------------------
    void pickDownloadShowAndSave()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        // 90 minutes is the length against which the subtitle's last cue is judged below.
        f.playing(90 * kMinute);
        // The track title carries relay text; it must reach the engine as one argument.
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat.1995.720p"),
            optionJson("os:2", "en", "English", 2, ""), optionJson("os:9", "ar", "Arabic", 1, "Heat.AR"),
            "{\"ref\":\"sd:5\",\"lang\":\"fr\",\"provider\":\"SubDL\\n\\\"run\\\" "
            "rm\",\"langName\":\"French\"}" }));
        // One entry per language, by display name in code-unit order.
        QCOMPARE(f.subs->onlineLanguages()->size(), 3);
        // Going by the names the relay sent, Arabic would come first. It is expected last, so the
        // sort uses another display name than the relay's.
        QCOMPARE(f.subs->onlineLanguages()->first().lang, QStringLiteral("en"));
        QCOMPARE(f.subs->onlineLanguages()->last().lang, QStringLiteral("ar"));
        // The search goes out with the title alone; the year in brackets is taken off the film's
        // name.
        QCOMPARE(f.subs->lastSubtitleQuery()->title, QStringLiteral("Heat"));

        // One version of a language: no picker.
        f.subs->openReleasePicker(QStringLiteral("ar"));
        QVERIFY(!f.subs->releasePickerOpen());
        f.subs->openReleasePicker(QStringLiteral("en"));
        QVERIFY(f.subs->releasePickerOpen());
        // Nothing is loaded yet, so no row is the current one.
        QCOMPARE(f.subs->releasePickerFocusRow(), -1);
        // Row 1 is os:2, whose release is empty; the row then shows a translated text instead of a
        // blank.
        QCOMPARE(
            f.subs->releaseRows().at(1).toMap().value("releaseText").toString(), en("sub.unknownRelease"));

        // The last cue starts at 5300 s in a film of 5400 s, close enough to the end for no timing
        // warning.
        f.relay.answerDownload(QStringLiteral("os:2"), FakeResponse::text(srt({ 10, 5300 }).toUtf8()));
        // Returns once the download has begun: the picker is closed and the ref is marked as
        // loading before any answer arrives.
        QVERIFY(f.subs->activateReleaseRow(1));
        QVERIFY(!f.subs->releasePickerOpen());
        QCOMPARE(f.subs->downloadingRef(), QStringLiteral("os:2"));
        // A second activation while it downloads does nothing.
        f.subs->openReleasePicker(QStringLiteral("en"));
        // Refused, and the picker stays open, so a second press can't start a parallel download.
        QVERIFY(!f.subs->activateReleaseRow(0));
        QVERIFY(f.subs->releasePickerOpen());
        f.subs->closeReleasePicker();

        // Both are needed: the mark of the running download is cleared and the engine holds the
        // track.
        QVERIFY(waitUntil([&] { return !f.subs->downloadingRef() && f.engine->textTracks.size() == 1; }));
        QCOMPARE(f.relay.calls(QStringLiteral("download")).size(), 1);
        const QStringList args = f.engine->textTracks.first().second;
        // Exactly five arguments: command, text, flag, title and language. A title split at its
        // spaces, quotes or line break would give more.
        QCOMPARE(args.size(), 5);
        QCOMPARE(args.at(0), QStringLiteral("sub-add"));
        QVERIFY(args.at(1).startsWith(QStringLiteral("memory://1\n00:00:10,000")));
        QCOMPARE(args.at(2), QStringLiteral("select"));
        // Without release text the title is built from the language and the version number.
        QCOMPARE(args.at(3), QStringLiteral("English \u00B7 ") + en("sub.version", { { "n", "2" } }));
        QCOMPARE(args.at(4), QStringLiteral("en"));
        // The timing is already worked into the cue text, so the engine's own delay has to be zero
        // or the shift would apply twice.
        QCOMPARE(f.subDelayWrites().last(), QStringLiteral("0.00"));
        QCOMPARE(f.floating(), en("sub.loaded", { { "lang", "English" } }));
        QCOMPARE(f.subs->loadedRef(), QStringLiteral("os:2"));
        QVERIFY(!f.subs->timingMismatchText());
        QVERIFY(waitUntil([&] { return f.subs->externalSubtitleShowing(); }));
        // Loading also saves: the film has one stored version, marked as the one last used, which
        // is what a later visit restores.
        QCOMPARE(f.store->cachedSubtitles(QStringLiteral("101")).size(), 1);
        QCOMPARE(f.store->lastUsedFor(QStringLiteral("101"))->variantKey, subtitleVariantKey("os:2"));

        // Row marks: the shown one is current and tried; hidden, it is not current.
        f.subs->openReleasePicker(QStringLiteral("en"));
        QCOMPARE(f.subs->releasePickerFocusRow(), 1);
        QCOMPARE(f.subs->releaseRowStatuses().at(1), (ReleaseRowStatus { true, true, false, 0 }));
        QCOMPARE(f.subs->releaseRowStatuses().at(0).isCurrent, false);
        f.subs->closeReleasePicker();
        // Loaded but hidden (the engine's track "no"): not marked shown.
        QVERIFY(!subs::externalSubtitleShowing(true, true, QStringLiteral("no")));
        f.subs->selectEngineTrack(QStringLiteral("no"));
        // The engine reports the change of track back, so the state follows only after a moment.
        QVERIFY(waitUntil([&] { return f.state->currentSubtitleTrack() == QLatin1String("no"); }));
        QVERIFY(!f.subs->externalSubtitleShowing());

        // The French version: its provider text is one argument too.
        SubtitleOption fr = f.subs->optionsForLanguage(QStringLiteral("fr")).first();
        // This option has neither release nor n, so its title falls back to the provider, which
        // here holds a line break and quotes.
        await(f.subs->downloadAndLoadOption(fr));
        const QStringList frArgs = f.engine->textTracks.last().second;
        QCOMPARE(frArgs.size(), 5);
        QCOMPARE(frArgs.at(3),
            f.subs->optionsForLanguage("fr").first().langName + QStringLiteral(" \u00B7 SubDL\n\"run\" rm"));
        // The earlier text track was removed before the new one came.
        QCOMPARE(f.engine->commands.count(QStringLiteral("sub-remove")), 1);
        QCOMPARE(f.engine->textTracks.size(), 1);
    }

    void autoPick_data()
    {
        QTest::addColumn<QList<int>>("ends"); // last cue minute of each candidate; 0: the download fails
        QTest::addColumn<QByteArray>("failure"); // the failing download's body
        QTest::addColumn<int>("failStatus");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<QString>("loaded"); // ref, empty: none
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<int>("n");
        // For a film of 90 minutes, 89 and 88 fit while 75 and less do not. The first that fits
        // ends the search, so the later ones are not downloaded.
        QTest::newRow("first fits") << QList<int> { 89, 60, 60 } << QByteArray() << 200 << 1 << "os:1"
                                    << "sub.loaded" << 0;
        QTest::newRow("second fits") << QList<int> { 60, 88, 60 } << QByteArray() << 200 << 2 << "os:2"
                                     << "sub.autoPicked" << 2;
        // All three are judged and 75 is nearest to 90, so os:2 stays loaded with no fourth
        // download. The n of 3 in the message counts the versions tried; it isn't the number of
        // the loaded one.
        QTest::newRow("none fits: the nearest")
            << QList<int> { 60, 75, 50 } << QByteArray() << 200 << 3 << "os:2"
            << "sub.autoNoFit" << 3;
        // A spent quota would refuse the next version too, so the pick ends after one download
        // with nothing loaded.
        QTest::newRow("quota stops") << QList<int> { 0, 89, 89 } << QByteArray(R"({"error":"quota"})") << 429
                                     << 1 << ""
                                     << "subErr.quota" << 0;
        // A missing link concerns this version alone, so the next is tried. The message is the
        // plain one for a loaded subtitle, unlike in the row where os:1 was downloaded and found
        // not to fit.
        QTest::newRow("no link: the next")
            << QList<int> { 0, 89, 89 } << QByteArray(R"({"error":"no_link"})") << 200 << 2 << "os:2"
            << "sub.loaded" << 0;
    }
    void autoPick()
    {
        QFETCH(QList<int>, ends);
        QFETCH(QByteArray, failure);
        QFETCH(int, failStatus);
        QFETCH(int, downloads);
        QFETCH(QString, loaded);
        QFETCH(QString, messageKey);
        QFETCH(int, n);
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        QList<QByteArray> options;
        for (int i = 0; i < ends.size(); ++i) {
            const QString ref = QStringLiteral("os:%1").arg(i + 1);
            options.append(optionJson(ref, "en", "English", i + 1, QStringLiteral("Rel%1").arg(i + 1)));
            // The value is the minute of the last cue, so 89 puts it at 5340 s. A first cue at 5 s
            // is there in each text, which leaves the end as the only difference.
            if (ends.at(i) > 0)
                f.relay.answerDownload(ref, FakeResponse::text(srt({ 5.0, ends.at(i) * 60.0 }).toUtf8()));
            else {
                FakeResponse r = FakeResponse::withStatus(failStatus, failure);
                // The error code is in the body, which is marked as JSON for the client to read
                // it.
                r.withHeader("Content-Type", "application/json");
                f.relay.answerDownload(ref, r);
            }
        }
        f.search(searchAnswer(options));
        await(f.subs->autoPickSubtitle(QStringLiteral("en")));
        QCOMPARE(f.relay.calls(QStringLiteral("download")).size(), downloads);
        // An empty text stands for no loaded version, as the data rows write it.
        QCOMPARE(f.subs->loadedRef().value_or(QString()), loaded);
        // The marks of a running pick must be cleared after a failure as well, or the language
        // would seem busy for good.
        QVERIFY(!f.subs->autoPickLang());
        QVERIFY(!f.subs->downloadingRef());
        const QString message = f.floating();
        // For the quota error either the complete text or the first 20 characters of its
        // translation are accepted.
        if (messageKey.startsWith("subErr."))
            QVERIFY2(message == f.client->errorText(messageKey, QStringLiteral("OpenSubtitles"))
                    || message.contains(en("subErr.quota").left(20)),
                qPrintable(message));
        else if (messageKey == QLatin1String("sub.loaded"))
            QCOMPARE(message, en("sub.loaded", { { "lang", "English" } }));
        else if (messageKey == QLatin1String("sub.autoPicked"))
            QCOMPARE(message, en("sub.autoPicked", { { "lang", "English" }, { "n", QString::number(n) } }));
        else
            QCOMPARE(message, en("sub.autoNoFit", { { "n", QString::number(n) } }));
        // Every judged candidate counts as tried, the failed ones too are not.
        QCOMPARE(f.subs->timingMismatchText().has_value(), messageKey == QLatin1String("sub.autoNoFit"));
    }

    void itemSwitchDropsTheDownload()
    {
        Fixture f;
        f.open(listOf({ film("101"), film("102", "Ronin (1998)") }));
        f.playing(90 * kMinute);
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "R") }));
        FakeResponse slow = FakeResponse::text(srt({ 5, 5300 }).toUtf8());
        // Holds the answer back so that the download is surely still running when the item
        // changes.
        slow.delayBeforeHeadersMs = 200;
        f.relay.answerDownload(QStringLiteral("os:1"), slow);
        // Not awaited: the task runs up to its first wait, which already marks the download as
        // running.
        auto task = f.subs->downloadAndLoadOption(f.subs->onlineOptions().first());
        QVERIFY(f.subs->downloadingRef());
        f.state->nextItem();
        // Cleared by the switch itself, not by the late answer. The search is forgotten too, since
        // its options belong to the film that was left.
        QVERIFY(!f.subs->downloadingRef());
        QVERIFY(!f.subs->onlineSearched());
        // Lets the outdated download come to its end, so the checks below see what its late answer
        // does: it is neither shown nor saved, for the old film or the new one.
        await(std::move(task));
        QTest::qWait(20);
        QVERIFY(f.engine->textTracks.isEmpty());
        QVERIFY(!f.subs->loadedRef());
        QVERIFY(!f.subs->downloadingRef());
        QVERIFY(f.store->cachedSubtitles(QStringLiteral("101")).isEmpty());
        QVERIFY(f.store->cachedSubtitles(QStringLiteral("102")).isEmpty());
    }

    void tryAnotherVersionSearchesFirst()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.state->hideControls();
        f.relay.answer(
            QStringLiteral("search"), searchAnswer({ optionJson("os:1", "en", "English", 1, "A") }));
        // Nothing was searched yet, so the call searches by itself. With a single version there is
        // nothing to choose, and a message takes the picker's place.
        await(f.subs->tryAnotherVersion(QStringLiteral("en")));
        QCOMPARE(f.relay.calls(QStringLiteral("search")).size(), 1);
        QCOMPARE(f.floating(), en("sub.noOtherVersion"));
        QVERIFY(!f.subs->releasePickerOpen());
        // The relay knows a second version now: the search runs again and the picker opens on it.
        f.relay.clearAnswers();
        f.relay.answer(QStringLiteral("search"),
            searchAnswer({ optionJson("os:1", "en", "English", 1, "A"),
                optionJson("os:2", "en", "English", 2, "B") }));
        await(f.subs->tryAnotherVersion(QStringLiteral("en")));
        QCOMPARE(f.relay.calls(QStringLiteral("search")).size(), 2);
        QVERIFY(f.subs->releasePickerOpen());
        // Nothing is loaded or tried, so the first row is the next untried version.
        QCOMPARE(f.subs->releasePickerFocusRow(), 0);
    }

    void frameRateCorrection_data()
    {
        QTest::addColumn<double>("storedSpeed");
        QTest::addColumn<double>("speed");
        // 25 / 23.976 = 1.042709 to six decimals: the PAL mark in the release name against the
        // frame rate the engine reports.
        QTest::newRow("PAL release on a 23.976 film") << 1.0 << 1.042709;
        QTest::newRow("a stored speed stays") << 1.5 << 1.5;
    }
    void frameRateCorrection()
    {
        QFETCH(double, storedSpeed);
        QFETCH(double, speed);
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat.1995.PAL.DVDRip") }));
        // Has to be stored before the download, since loading looks up the speed kept for this
        // version.
        if (storedSpeed != 1.0)
            await(f.store->saveSpeed("101", "en", subtitleVariantKey("os:1"), storedSpeed));
        // The subtitle's own timing runs 4 % short, as a 25 fps subtitle on this film.
        f.relay.answerDownload(QStringLiteral("os:1"), FakeResponse::text(srt({ 5, 86 * 60 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        // The last cue at 86:00 is 5160 s. At 1.042709 it moves to 5380.4 s, or 01:29:40, near the
        // end of the film; at 1.5 it moves to 7740 s, far past the 5400 s there are.
        QCOMPARE(f.subs->subtitleSpeed(), speed);
        QCOMPARE(f.state->subtitleSpeed(), speed);
        if (storedSpeed == 1.0) {
            QCOMPARE(f.floating(), en("sub.rateAuto", { { "v", QStringLiteral("25 \u2192 23.976") } }));
            // The corrected speed is stored for the version, so the next load starts from it.
            QCOMPARE(f.store->storedSpeed("101", "en", subtitleVariantKey("os:1")), speed);
            // The shown text is stretched; the warning judges it as shown.
            QVERIFY(f.shownText().contains(QStringLiteral("01:29:40")));
            QVERIFY(!f.subs->timingMismatchText());
        } else {
            // A speed the viewer chose is left alone, and no correction is suggested either.
            QVERIFY(!f.subs->suggestedRate());
            QCOMPARE(f.floating(), en("sub.loaded", { { "lang", "English" } }));
            // With 1.5 the text ends far beyond the film: the warning says so.
            QVERIFY(f.subs->timingMismatchText());
        }
    }

    // ---- timing tools -----------------------------------------------------------------------
    void delaySteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("presses");
        QTest::addColumn<double>("expected");
        QTest::newRow("+10 s 31 times") << 0.0 << 10.0 << 31 << 310.0;
        // 61 presses would come to 610 s; the value stops at 600.
        QTest::newRow("+10 s 61 times: the shared limit") << 0.0 << 10.0 << 61 << 600.0;
        QTest::newRow("-0.25 from 0.1") << 0.1 << -0.25 << 1 << -0.15;
        QTest::newRow("+0.25 after a fit at 450 s") << 450.0 << 0.25 << 1 << 450.25;
    }
    void delaySteps()
    {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(int, presses);
        QFETCH(double, expected);
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        // A step of 0 on an explicit start value puts the delay at that start.
        await(f.subs->adjustDelay(0, start));
        // Each press is awaited, so it builds on the finished one before it.
        for (int i = 0; i < presses; ++i)
            await(f.subs->adjustDelay(step));
        QCOMPARE(f.subs->subtitleDelay(), expected);
        QCOMPARE(f.state->subtitleDelay(), expected);
        // An embedded track: the engine's own delay, saved for the item.
        QCOMPARE(f.subDelayWrites().last(), QString::number(expected, 'f', 2));
        // No subtitle was loaded from the relay, so the offset is kept under an empty language.
        QCOMPARE(f.store->storedOffset("101", QString()), expected);
    }

    void quickRetimesLeaveOneTrack()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat") }));
        f.relay.answerDownload(QStringLiteral("os:1"), FakeResponse::text(srt({ 10, 5300 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        // Three changes before the engine answered the first.
        f.subs->adjustDelay(0.25);
        f.subs->adjustDelay(0.25);
        f.subs->setSubtitleSpeed(2.0);
        // The cue at 10 s is stretched by 2.0 and then moved by 0.25 + 0.25, which gives 20.5 s.
        // The delay itself is not multiplied by the speed.
        QVERIFY(waitUntil([&] { return f.shownText().startsWith(QStringLiteral("1\n00:00:20,500")); }));
        QTest::qWait(20);
        // Each change gives the engine a new text track. However the replies overlap, just one may
        // remain, and it must be the selected one.
        QCOMPARE(f.engine->textTracks.size(), 1);
        QCOMPARE(f.engine->selectedSubtitle, f.engine->textTracks.first().first);
    }

    void syncNowAndRateTool()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        // Without a loaded text there are no cues to align with, so only a message appears.
        await(f.subs->syncNowTask());
        QCOMPARE(f.floating(), en("sub.syncNoSubtitle"));
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat") }));
        // Cues at 09:58, 13:58, 3.5 s after 30:00, at 41:40 and near the end.
        f.relay.answerDownload(
            QStringLiteral("os:1"), FakeResponse::text(srt({ 598, 838, 1803.5, 2500, 5350 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        f.engine->textTracks.clear();

        f.at(30 * kMinute);
        // The tool works from the state's position, so the test waits until the new one has
        // arrived there.
        QVERIFY(waitUntil([&] { return f.state->position() == 30 * kMinute; }));
        await(f.subs->syncNowTask());
        // The nearest cue starts at 1803.5 s and the film stands at 1800 s, so the text moves 3.5
        // s earlier.
        QCOMPARE(f.subs->subtitleDelay(), -3.5);
        QCOMPARE(f.floating(), en("sub.syncDone", { { "v", "-3.5s" } }));
        QVERIFY(f.shownText().contains(QStringLiteral("00:30:00,000 -->")));
        QCOMPARE(f.subDelayWrites().last(), QStringLiteral("0.00"));
        // Clears the shift, so the two rate points below are measured on the subtitle's own times.
        await(f.subs->resetSubtitleTiming());
        QCOMPARE(f.store->storedOffset("101", "en", subtitleVariantKey("os:1")), 0.0);

        f.at(10 * kMinute);
        QVERIFY(waitUntil([&] { return f.state->position() == 10 * kMinute; }));
        // The first point pairs 600 s of film with the cue at 598 s. One pair gives no rate yet,
        // so it is only remembered.
        await(f.subs->rateSyncPointTask());
        QCOMPARE(f.floating(), en("sub.ratePointOne"));
        f.at(14 * kMinute);
        QVERIFY(waitUntil([&] { return f.state->position() == 14 * kMinute; }));
        // Four minutes after the first point is too short a stretch to measure a rate. The first
        // point is kept, so a later press can still complete the pair.
        await(f.subs->rateSyncPointTask());
        QCOMPARE(f.floating(), en("sub.ratePointTooClose"));
        QVERIFY(f.subs->ratePointMarked());
        // 43:03 on the cue of 41:40: 1983 s of film for 1902 s of subtitle.
        f.at(2583LL * 1000000);
        QVERIFY(waitUntil([&] { return f.state->position() == 2583LL * 1000000; }));
        await(f.subs->rateSyncPointTask());
        // 1983 / 1902 is 1.04259, which is taken as the nearby known ratio 25 / 23.976 = 1.042709.
        QCOMPARE(f.subs->subtitleSpeed(), 1.042709);
        // The delay makes the first point fit: 600 - 598 x 1.042709 = -23.54.
        QCOMPARE(f.subs->subtitleDelay(), -23.54);
        QCOMPARE(f.floating(),
            en("sub.rateDone", { { "v", QStringLiteral("25 \u2192 23.976") }, { "d", "-23.54s" } }));
        QCOMPARE(f.store->storedSpeed("101", "en", subtitleVariantKey("os:1")), 1.042709);
        // A step after the fit moves by the step.
        await(f.subs->adjustDelay(0.25));
        QCOMPARE(f.subs->subtitleDelay(), -23.29);
    }

    // ---- saved subtitles and restore -------------------------------------------------------
    void leaveAndReopenRestores()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat") }));
        f.relay.answerDownload(QStringLiteral("os:1"), FakeResponse::text(srt({ 10, 5300 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        await(f.subs->adjustDelay(1.5));
        await(f.subs->setSubtitleSpeed(1.25));
        // Only the player and its engine go. The version, delay and speed have to come back
        // through the store at the second open().
        f.leave();

        f.open(listOf({ film("101") }));
        QVERIFY(waitUntil([&] { return f.engine->textTracks.size() == 1; }));
        QVERIFY(waitUntil([&] { return f.subs->externalSubtitleActive(); }));
        QCOMPARE(f.subs->subtitleDelay(), 1.5);
        QCOMPARE(f.subs->subtitleSpeed(), 1.25);
        QCOMPARE(f.state->subtitleSpeed(), 1.25);
        // 10 s × 1.25 + 1.5 s.
        QVERIFY(f.shownText().startsWith(QStringLiteral("1\n00:00:14,000")));
        QCOMPARE(f.subs->loadedRef(), QStringLiteral("os:1"));
        QCOMPARE(f.subs->savedSubtitles().size(), 1);
        // A restored version counts as tried in this visit, so it isn't offered as the next one.
        QVERIFY(f.subs->triedVariantKeys().contains(subtitleVariantKey("os:1")));
        // Restoring is silent; a message for a subtitle that was simply there before would only
        // disturb.
        QVERIFY(f.floating().isEmpty());
    }

    void restoreWithoutSubtitles()
    {
        Fixture f;
        // An empty language and version is the place of an embedded track's offset, so it must
        // come back without any saved subtitle.
        await(f.store->saveOffset("101", QString(), QString(), -2.0));
        f.open(listOf({ film("101") }));
        QVERIFY(waitUntil([&] { return f.subDelayWrites().contains(QStringLiteral("-2.00")); }));
        QCOMPARE(f.subs->subtitleDelay(), -2.0);
        QCOMPARE(f.subs->subtitleSpeed(), 1.0);
        QVERIFY(!f.subs->externalSubtitleActive());
    }

    void restorePicksAnotherOfTheLanguage()
    {
        Fixture f;
        // The three versions are saved a minute apart, so their age decides which one replaces the
        // last used.
        const auto older = await(f.store->saveSubtitle(
            srt({ 1 }), std::nullopt, "101", "en", "English", 1, "OpenSubtitles", "os:1", "Old"));
        f.now = f.now.addSecs(60);
        const auto newer = await(f.store->saveSubtitle(
            srt({ 2 }), std::nullopt, "101", "en", "English", 2, "OpenSubtitles", "os:2", "New"));
        f.now = f.now.addSecs(60);
        const auto last = await(f.store->saveSubtitle(
            srt({ 3 }), std::nullopt, "101", "en", "English", 3, "OpenSubtitles", "os:3", "Last"));
        await(f.store->setLastUsed("101", "en", last->variantKey));
        // The film now remembers a version that no longer exists. The restore has to find another
        // of the same language, and takes the newer, os:2.
        await(f.store->deleteSubtitle(*last));
        f.open(listOf({ film("101") }));
        QVERIFY(waitUntil([&] { return f.subs->loadedRef().has_value(); }));
        QCOMPARE(f.subs->loadedRef(), QStringLiteral("os:2"));
        // Each text has its one cue at another second, so 2 s proves that the text of os:2 is
        // shown and not just its name.
        QVERIFY(f.shownText().contains(QStringLiteral("00:00:02,000")));
        Q_UNUSED(older);
        Q_UNUSED(newer);

        // A saved entry whose file is gone leaves the list on a pick.
        QFile::remove(f.fx.supportDir() + QStringLiteral("/subtitles/") + older->file);
        // With the file gone there is nothing to load, so the entry leaves both the list and the
        // store, and os:2 stays loaded.
        await(f.subs->pickSavedSubtitle(*older, true));
        QCOMPARE(f.subs->savedSubtitles().size(), 1);
        QCOMPARE(f.store->cachedSubtitles("101").size(), 1);
        QCOMPARE(f.subs->loadedRef(), QStringLiteral("os:2"));
        // Deleting the loaded version keeps it on screen.
        await(f.subs->deleteSavedSubtitle(*newer));
        // The engine already holds the text, so deleting the stored copy takes nothing off the
        // screen.
        QVERIFY(f.subs->savedSubtitles().isEmpty());
        QVERIFY(f.subs->externalSubtitleActive());
    }

    // ---- sync prompt and vote ------------------------------------------------------------------
    void syncPromptVotes_data()
    {
        QTest::addColumn<int>("answer");
        // The number is the one passed to answerSync().
        QTest::newRow("yes") << 0;
        QTest::newRow("no") << 1;
    }
    void syncPromptVotes()
    {
        QFETCH(int, answer);
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.state->hideControls();
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat"),
            optionJson("os:2", "en", "English", 2, "Heat.Other") }));
        f.relay.answerDownload(QStringLiteral("os:1"), FakeResponse::text(srt({ 10, 5300 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        QVERIFY(waitUntil([&] { return f.subs->externalSubtitleShowing(); }));
        // The question is set up only for a subtitle that is really showing, hence the wait before
        // this check.
        QVERIFY(f.subs->syncPolicy().key.has_value());
        await(f.subs->adjustDelay(0.5));
        f.relay.answer(QStringLiteral("vote"),
            FakeResponse::json(R"({"ok":true,"n":1,"confirmed":true,"confirmedN":1,"up":5,"down":1})"));
        // 180 s of watched time in 0.5 s steps.
        qint64 p = 0;
        // 361 positions make 360 steps of half a second. The first one only sets the starting
        // point, and the last brings the watched time to exactly 180 s.
        for (int i = 0; i <= 360; ++i) {
            f.at(p);
            p += 500000;
        }
        QVERIFY(waitUntil([&] { return f.subs->syncPromptVisible(); }, 2000));
        QCOMPARE(f.state->syncPromptShown(), true);
        // The asking is recorded when the prompt appears, not when it is answered, so it counts
        // even if the player is left meanwhile.
        QCOMPARE(f.store->syncLedgerEntry(syncLedgerKey("101", "en", subtitleVariantKey("os:1"))).asks, 1);
        // The timing in force at the answer goes with the vote.
        await(f.subs->adjustDelay(0.25));
        f.subs->answerSync(answer);
        QVERIFY(!f.subs->syncPromptVisible());
        QVERIFY(waitUntil([&] { return f.relay.calls(QStringLiteral("vote")).size() == 1; }));
        const test::RelayCall vote = f.relay.calls(QStringLiteral("vote")).first();
        // Joins the members in the order they were sent, with values as raw JSON, so texts keep
        // their quotes. The checks below therefore fix the order of the fields too.
        QByteArray members;
        for (const auto& [k, v] : vote.jsonMembers)
            members += k.toUtf8() + "=" + v + ";";
        QVERIFY2(members.contains("ref=\"os:1\";lang=\"en\";"), members.constData());
        QVERIFY2(members.contains(answer == 0 ? "vote=\"yes\"" : "vote=\"no\""), members.constData());
        // 0.5 s and then 0.25 s of delay make 750 ms. The prompt came at 180 s of watching in a
        // film of 5400 s.
        QVERIFY2(
            members.contains("delayMs=750;speed=1.0;durationSec=5400;watchedSec=180"), members.constData());
        // Kept in the store, so the same version isn't asked about again in a later visit.
        QVERIFY(f.store->syncLedgerEntry(syncLedgerKey("101", "en", subtitleVariantKey("os:1"))).answered);
        if (answer == 0) {
            QVERIFY(waitUntil([&] { return f.floating() == en("sub.voteThanksConfirmed"); }));
            // The counts in the relay's reply replace those the option had from the search.
            QCOMPARE(f.subs->onlineOptions().first().up, 5);
            QCOMPARE(f.subs->onlineOptions().first().myVote, QStringLiteral("yes"));
        } else {
            // Another version is offered, the next untried one first.
            QVERIFY(waitUntil([&] { return f.subs->releasePickerOpen(); }));
            // os:1 is the version just turned down, so the focus goes to row 1, which is os:2.
            QCOMPARE(f.subs->releasePickerFocusRow(), 1);
            QTest::qWait(20);
            // The reply says confirmed in this row too, but thanks for a confirmation would be
            // wrong after a no.
            QVERIFY(f.floating() != en("sub.voteThanksConfirmed"));
        }
    }

    void syncPromptWaitsAndAnswersItself()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.search(searchAnswer({ optionJson("os:1", "en", "English", 1, "Heat") }));
        f.relay.answerDownload(QStringLiteral("os:1"), FakeResponse::text(srt({ 10, 5300 }).toUtf8()));
        await(f.subs->downloadAndLoadOption(f.subs->onlineOptions().first()));
        QVERIFY(waitUntil([&] { return f.subs->externalSubtitleShowing(); }));
        f.state->wakeControls();
        QVERIFY(f.state->controlsVisible());
        qint64 p = 0;
        // 370 steps make 185 s, past the first threshold, so the prompt is due and held back only
        // by the controls.
        for (int i = 0; i <= 370; ++i) {
            f.at(p);
            p += 500000;
        }
        QTest::qWait(10);
        // Due while the controls show: it waits for them.
        QVERIFY(f.subs->syncPolicy().due);
        QVERIFY(!f.subs->syncPromptVisible());
        f.state->hideControls();
        // The test sends one more position after hiding the controls, which gives the waiting
        // prompt its chance to appear.
        f.at(p);
        QVERIFY(waitUntil([&] { return f.subs->syncPromptVisible(); }));
        // No answer: later, by itself; nothing is sent.
        QVERIFY(waitUntil([&] { return !f.subs->syncPromptVisible(); }, 2000));
        // The one asking was counted, but without an answer the question stays open and may come
        // back later.
        QCOMPARE(f.subs->syncPolicy().asked, 1);
        QVERIFY(!f.subs->syncPolicy().suppressed);
        QTest::qWait(20);
        QVERIFY(f.relay.calls(QStringLiteral("vote")).isEmpty());
    }

    void syncPromptNeverArms_data()
    {
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("withRef");
        QTest::addColumn<bool>("withQuery");
        QTest::addColumn<bool>("armed");
        // All three must hold: a ref to vote on, the query the version was found with, and an age
        // below 30 days. Exactly 30 days is already too old.
        QTest::newRow("fresh") << 1 << true << true << true;
        QTest::newRow("30 days old") << 30 << true << true << false;
        QTest::newRow("without ref") << 1 << false << true << false;
        QTest::newRow("without query") << 1 << true << false << false;
    }
    void syncPromptNeverArms()
    {
        QFETCH(int, ageDays);
        QFETCH(bool, withRef);
        QFETCH(bool, withQuery);
        QFETCH(bool, armed);
        Fixture f;
        // Worked out before the entry is saved; the clock is moved only afterwards, so the entry
        // gets its age.
        const QDateTime later = f.now.addDays(ageDays);
        const auto entry = await(f.store->saveSubtitle(srt({ 10, 5300 }),
            withQuery ? std::optional<QueryParams>(QueryParams { { "title", "Heat" } }) : std::nullopt, "101",
            "en", "English", 1, "OpenSubtitles", withRef ? QStringLiteral("os:1") : QString(), "Heat"));
        // Makes the entry the one that open() restores, so the test needs neither a search nor a
        // download.
        await(f.store->setLastUsed("101", "en", entry->variantKey));
        f.now = later;
        f.open(listOf({ film("101") }));
        QVERIFY(waitUntil([&] { return f.subs->externalSubtitleActive(); }));
        QTest::qWait(10);
        // Not armed may mean that there is no key or that the question is suppressed; both count
        // as never asking.
        QCOMPARE(f.subs->syncPolicy().key.has_value() && !f.subs->syncPolicy().suppressed, armed);
        QCOMPARE(f.subs->loadedRef().has_value(), withRef);
    }

    // ---- messages -------------------------------------------------------------------------------
    void sheetMessageLine()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        // While the sheet is open, messages go to its own line and not over the video.
        f.subs->sheetOpened();
        f.subs->showPlayerMessage(QStringLiteral("one"));
        QCOMPARE(f.subs->sheetMessage(), QStringLiteral("one"));
        QVERIFY(f.floating().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.subs->sheetMessage().isEmpty(), 2000);
        f.subs->showPlayerMessage(QStringLiteral("two"));
        // Closing clears the second message at once, before its 300 ms are over, so it can't greet
        // the next opening. Later messages float over the video again.
        f.subs->sheetClosed();
        QVERIFY(f.subs->sheetMessage().isEmpty());
        f.subs->showPlayerMessage(QStringLiteral("three"));
        QCOMPARE(f.floating(), QStringLiteral("three"));
    }

    // ---- position-adjust mode --------------------------------------------------------------------
    void positionAdjustKeys()
    {
        Fixture f;
        // One below the highest level, so that a single key press reaches the limit.
        f.storage->setSubtitleLift(9);
        f.open(listOf({ film("101") }));
        QSignalSpy sheet(f.subs.get(), &PlayerSubtitles::subtitleSheetRequested);
        // Gives the key straight to the player state and tells whether it was taken. The repeat
        // flag stands for a key held down.
        auto key = [&](QEvent::Type type, int k, bool repeat = false) {
            QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
            return f.state->handlePlayerKey(e) == KeyResult::Handled;
        };
        // Escape went down before the mode began.
        key(QEvent::KeyPress, Qt::Key_Escape);
        f.subs->startPositionAdjustFromSheet();
        QVERIFY(f.state->positionAdjustMode());
        // The release is swallowed but doesn't end the mode, as its press came before. Otherwise
        // the key that closed the sheet would close this mode as well.
        QVERIFY(key(QEvent::KeyRelease, Qt::Key_Escape));
        QVERIFY(f.subs->positionAdjustMode());
        // Up at 9, held: 10 and stays 10, saved.
        QVERIFY(key(QEvent::KeyPress, Qt::Key_Up));
        QVERIFY(key(QEvent::KeyPress, Qt::Key_Up, true));
        QCOMPARE(f.subs->liftLevel(), 10);
        QCOMPARE(f.storage->subtitleLift(), 10);
        QCOMPARE(f.state->subtitleLift(), 10);
        // Letters do nothing, activation keys go to the focused button.
        QVERIFY(key(QEvent::KeyPress, Qt::Key_G));
        QCOMPARE(f.subs->subtitleDelay(), 0.0);
        // Left unhandled on purpose, so that the key travels on to the button.
        QVERIFY(!key(QEvent::KeyPress, Qt::Key_Return));
        f.subs->toggleDarkBox();
        QVERIFY(f.storage->subtitleDarkBox());
        // One press and eleven repeats from level 10: ten reach 0 and the other two must not go
        // below it.
        for (int i = 0; i < 12; ++i)
            key(QEvent::KeyPress, Qt::Key_Down, i > 0);
        QCOMPARE(f.subs->liftLevel(), 0);
        // Escape down and up inside the mode: off, and the sheet comes back.
        QVERIFY(key(QEvent::KeyPress, Qt::Key_Escape));
        QVERIFY(key(QEvent::KeyRelease, Qt::Key_Escape));
        QVERIFY(!f.subs->positionAdjustMode());
        // The request for the sheet may come after the key was handled, so the count is polled.
        QTRY_COMPARE(sheet.size(), 1);
        // Done: off, no sheet.
        f.subs->startPositionAdjustFromSheet();
        f.subs->closePositionAdjust(false);
        // Time for a late request to arrive, so the unchanged count below means something.
        QTest::qWait(20);
        QVERIFY(!f.subs->positionAdjustMode());
        QCOMPARE(sheet.size(), 1);
    }

    void delayKeyShowsItsToast()
    {
        Fixture f;
        f.open(listOf({ film("101") }));
        f.playing(90 * kMinute);
        f.state->hideControls();
        QKeyEvent h(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier);
        QCOMPARE(f.state->handlePlayerKey(h), KeyResult::Handled);
        // The delay is changed by a task that may still run when the key returns.
        QTRY_COMPARE(f.subs->subtitleDelay(), 0.25);
        // The toast shows the sign and two decimals, also for positive values.
        QCOMPARE(f.floating(), en("sub.delayTitle") + QStringLiteral(":  +0.25s"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated .moc has to be included below it
// or the program won't link.
QTEST_MAIN(PlayerSubtitlesTest)
#include "tst_player_subtitles.moc"
