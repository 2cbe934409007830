// The settings screens' decisions against a real store in a temporary
// folder: the tile table and columns, the parental gate, code question and
// settings dialog, the subtitle style dialog, the motion choice, clearing
// progress, and the hide-categories model and operations. Dialogs are driven
// through their state objects as the root view would show them.
#include "../storage/storage_fixture.h"
#include "core/i18n/translations.h"
#include "core/shell/motion_state.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "core/storage/subtitle_palette.h"
#include "library/hide_categories_page_state.h"
#include "library/parental_dialogs.h"
#include "library/settings_dialogs.h"
#include "library/settings_motion.h"
#include "library/settings_page_state.h"
#include "library/subtitle_style_dialog.h"
#include "library_fixture.h"
#include "support/drain_events.h"
#include "support/memory_language.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

using namespace vexo;
using test::StorageFixture;

// The data tables carry this enum as a column type, which goes through QVariant and so needs the
// type declared. The macro specialises a Qt template and must stay at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(vexo::AdultGateStep)
Q_DECLARE_METATYPE(vexo::MotionSetting)

namespace {

// A root view that records the dialogs and pages asked for; a test answers
// them through their state objects.
struct DialogRecorder {
    // Built without a parent and owned by the recorder, so it lives as long as the test's local
    // recorder does.
    RootState root { nullptr };
    // A finished dialog is deleted, which turns its QPointer null but leaves the entry in the
    // list. The size therefore counts dialogs asked for so far, not dialogs still open.
    QList<QPointer<QObject>> dialogs;
    QList<QPointer<QObject>> pages;
    QList<QUrl> pageUrls;

    // The connections are direct, since sender and receiver share a thread. The lists are filled
    // before the requesting call returns, and a test can look up its dialog on the very next line.
    DialogRecorder()
    {
        QObject::connect(&root, &RootState::dialogRequested, &root,
            [this](const QUrl&, QObject* state) { dialogs << state; });
        QObject::connect(&root, &RootState::pushRequested, &root, [this](const QUrl& url, QObject* state) {
            pages << state;
            pageUrls << url;
        });
    }
    // Looks at the newest request alone. It gives null when nothing was asked for, when that
    // dialog is already deleted, or when it is of another type; an older dialog of type T is not
    // searched for. Tests use the null to show that no further dialog followed.
    template <typename T> T* last() const
    {
        return dialogs.isEmpty() ? nullptr : qobject_cast<T*>(dialogs.last().data());
    }
    // Lets finished dialogs be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Prompts that answer as told and count what they were asked.
class ScriptedPrompts : public ParentalPrompts {
public:
    // Both answers start as no, so a script left as it is refuses everything. Tests that need the
    // gate to open must set them first.
    bool codeAnswer = false;
    bool confirmAnswer = false;
    int codeAsked = 0;
    int confirmAsked = 0;
    QCoro::Task<bool> askParentalPin() override
    {
        ++codeAsked;
        // Nothing is awaited here, so the task finishes during the call itself. Gate tests built
        // on these prompts can read their counters straight away, without draining events.
        co_return codeAnswer;
    }
    QCoro::Task<bool> confirmAdult() override
    {
        ++confirmAsked;
        co_return confirmAnswer;
    }
};

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which Qt Test then runs once
// per row. Tests that need a store build a fixture and store of their own, so they share no stored
// settings and can run in any order; the installed language is the one thing set up for them all.
class SettingsLogicTest : public QObject {
    Q_OBJECT

private slots:
    // Expected texts are looked up by key in the same language as the texts under test. The
    // comparisons prove which key was used, not how it is worded.
    void initTestCase() { test::installMemoryLanguage(this); }
    // Every dialog's waiting caller resumes before the program ends.
    void cleanupTestCase() { test::drainEvents(); }

    // ---- the page ------------------------------------------------------------------
    void columns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // The limits are exclusive: a width must exceed 1100 for four columns and 760 for three.
        // Both sides of each limit are listed, so 1100 gives 3 and 760 gives 2. A width of 0 still
        // gives 2, so a layout never divides by zero columns.
        QTest::newRow("1101") << 1101.0 << 4;
        QTest::newRow("1100") << 1100.0 << 3;
        QTest::newRow("761") << 761.0 << 3;
        QTest::newRow("760") << 760.0 << 2;
        QTest::newRow("0") << 0.0 << 2;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(SettingsPageState::columnsFor(width), columns);
    }

    void entryTable_data()
    {
        QTest::addColumn<bool>("parentalOn");
        QTest::addColumn<bool>("update");
        QTest::newRow("off, no update") << false << false;
        QTest::newRow("on, update") << true << true;
    }
    void entryTable()
    {
        QFETCH(bool, parentalOn);
        QFETCH(bool, update);
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        // Set before the page is built, so the first table already shows the lock in the row's
        // state.
        gate.setParentalEnabled(parentalOn);
        DialogRecorder rec;
        // The services are given by position: store, gate, motion, root view. The motion service
        // may be null here because its tile is not activated in this test.
        SettingsPageState page({ store.get(), &gate, nullptr, &rec.root });
        page.setUpdateAvailable(update);

        const auto entries = page.entries();
        QCOMPARE(int(entries.size()), 15);
        // The order is part of the contract, as tiles are activated by position. Other tests rely
        // on it: 2 opens the live categories, 7 motion, 9 movie progress, 11 recent items and 13
        // the update. A tile inserted in the middle shifts every later number.
        const QStringList keys { "settings.playlists", "settings.parental", "settings.hideLive",
            "settings.hideVod", "settings.hideSeries", "settings.account", "settings.theme",
            "settings.motion", "settings.language", "settings.clearMovieProgress",
            "settings.clearSeriesProgress", "settings.clearRecent", "settings.subtitles", "upd.title",
            "settings.about" };
        for (int i = 0; i < 15; ++i)
            QCOMPARE(entries[std::size_t(i)].title, vexo::tr(keys[i]));
        QCOMPARE(entries[1].icon, parentalOn ? QStringLiteral("lockClosed") : QStringLiteral("lockOpen"));
        // The colours are opaque ARGB values: green while protection is on, red while it is off.
        // The update tile uses the same green once an update is available.
        QCOMPARE(entries[1].accent, parentalOn ? QRgb(0xFF10B981) : QRgb(0xFFEF4444));
        QCOMPARE(entries[13].accent, update ? QRgb(0xFF10B981) : QRgb(0xFF00D4FF));
        QCOMPARE(entries[13].showBadge, update);
        // The badge belongs to the update tile at position 13, and the other fourteen must stay
        // without one even when an update is waiting.
        for (int i = 0; i < 15; ++i) {
            if (i != 13)
                QVERIFY(!entries[std::size_t(i)].showBadge);
        }

        // The lock follows the gate's flag without leaving the page.
        QSignalSpy changed(&page, &SettingsPageState::entriesChanged);
        // Flipping the flag must announce the table exactly once. The spy is created after the
        // page is set up, so earlier changes are not counted.
        gate.setParentalEnabled(!parentalOn);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(page.entries()[1].accent, !parentalOn ? QRgb(0xFF10B981) : QRgb(0xFFEF4444));
    }

    void tilesAskTheHome()
    {
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        DialogRecorder rec;
        SettingsPageState page({ store.get(), &gate, nullptr, &rec.root });
        QSignalSpy section(&page, &SettingsPageState::sectionRequested);
        QSignalSpy account(&page, &SettingsPageState::accountPanelRequested);
        QSignalSpy update(&page, &SettingsPageState::updateDialogRequested);
        // These three tiles raise a signal for the page's owner to act on instead of opening
        // anything themselves. Tile 0 asks for a section and passes 7 as its argument.
        page.activate(0);
        page.activate(5);
        page.activate(13);
        QCOMPARE(section.count(), 1);
        QCOMPARE(section.first().first().toInt(), 7);
        QCOMPARE(account.count(), 1);
        QCOMPARE(update.count(), 1);
        page.activate(99); // nothing
        // Covers all four calls. The three signals bring up no dialog, and 99 lies beyond the last
        // position, 14, so it is ignored.
        QVERIFY(rec.dialogs.isEmpty());
    }

    void aboutText()
    {
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        // With no motion service or root view given, the page can still produce its texts.
        SettingsPageState page({ store.get(), &gate });
        page.setAppVersion(QString());
        QVERIFY(page.aboutText().startsWith(QStringLiteral("VEXO Player Pro\n")));
        // An empty version drops the whole version line, so no line may begin with a lone "v".
        QVERIFY(!page.aboutText().contains(QStringLiteral("\nv")));
        QVERIFY(page.aboutText().endsWith(QStringLiteral("/dl/ffmpeg-audio-lgpl-source.tar")));
        page.setAppVersion(QStringLiteral("2.0.0"));
        // A known version gets the "v" prefix and stands between two blank lines.
        QVERIFY(page.aboutText().contains(QStringLiteral("\n\nv2.0.0\n\n")));
    }

    void clearMovieProgress_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void clearMovieProgress()
    {
        QFETCH(bool, confirm);
        StorageFixture fx;
        auto store = fx.make();
        // One movie and one series entry are stored. The series entry is the control: clearing
        // movies must leave it alone whichever way the question is answered.
        store->saveWatchProgress(
            QStringLiteral("movie"), QStringLiteral("m1"), 60, 600, QStringLiteral("Film"), {});
        store->saveWatchProgress(
            QStringLiteral("series"), QStringLiteral("s1"), 60, 600, QStringLiteral("S"), {});
        ParentalGate gate(store.get());
        DialogRecorder rec;
        SettingsPageState page({ store.get(), &gate, nullptr, &rec.root });
        page.activate(9);
        // The tile's handler runs up to the question before activate returns, so the dialog can be
        // fetched without draining events.
        auto* question = rec.last<ConfirmDialogState>();
        QVERIFY(question);
        QCOMPARE(question->title(), vexo::tr(u"settings.clearMovieProgress"));
        QVERIFY(question->destructive());
        confirm ? question->accept() : question->dismiss();
        // The caller waiting on the question continues while events are drained. The deletion and
        // the notice can be checked only after this.
        test::drainEvents(3);
        // Empty exactly when confirmed: the cancel row expects the movie entry to be still there.
        QCOMPARE(store->watchProgress(QStringLiteral("movie")).empty(), confirm);
        QVERIFY(!store->watchProgress(QStringLiteral("series")).empty());
        if (confirm) {
            auto* notice = rec.last<NoticeDialogState>();
            QVERIFY(notice);
            QCOMPARE(notice->title(), vexo::tr(u"settings.clearMovieProgress"));
            QCOMPARE(notice->body(), vexo::tr(u"progress.movieCleared"));
            // The notice is awaited in its turn. Answering it lets the caller run to its end
            // instead of leaving it suspended on a dialog.
            notice->ok();
        } else {
            // After a cancel the question remains the one dialog asked for, so no notice claims
            // that something was cleared.
            QCOMPARE(rec.dialogs.size(), 1);
        }
        DialogRecorder::settle();
    }

    void clearRecentRebuildsTheHome()
    {
        StorageFixture fx;
        auto store = fx.make();
        store->addRecentlyWatched(
            test::libraryItem(QStringLiteral("l1"), QStringLiteral("UK | News"), "live"));
        ParentalGate gate(store.get());
        DialogRecorder rec;
        SettingsPageState page({ store.get(), &gate, nullptr, &rec.root });
        QSignalSpy rebuild(&page, &SettingsPageState::homeRebuildRequested);
        page.activate(11);
        rec.last<ConfirmDialogState>()->accept();
        test::drainEvents(3);
        QVERIFY(store->recentlyWatched().empty());
        // The rebuild is asked for while the notice is still open, so the home is brought up to
        // date without waiting for the user to press OK.
        QCOMPARE(rebuild.count(), 1);
        QCOMPARE(rec.last<NoticeDialogState>()->body(), vexo::tr(u"recent.cleared"));
        rec.last<NoticeDialogState>()->ok();
        DialogRecorder::settle();
    }

    void noDialogLayerMeansNo()
    {
        // Nothing is connected to this root view's requests, so no one could ever show or answer
        // the dialog.
        RootState lonely(nullptr);
        auto dialog = makeDialog<ConfirmDialogState>(
            QStringLiteral("t"), QString(), QStringLiteral("ok"), true, &lonely);
        // Both start at the opposite of what is expected. The checks then prove that the coroutine
        // ran to its end and that it wrote the answer.
        bool answered = false;
        bool answer = true;
        // The values come in as parameters, not captures. The lambda object is a temporary that is
        // gone after this statement, whereas parameters are kept in the coroutine's own frame,
        // which matters if it suspends.
        [](ConfirmDialogState* d, bool& done, bool& out) -> QCoro::Task<> {
            out = co_await d->exec();
            done = true;
        }(dialog.get(), answered, answer);
        // No events are drained before this check: with nobody to show the dialog, exec must
        // finish at once with a no. A caller left waiting forever would be stuck.
        QVERIFY(answered);
        QVERIFY(!answer);
    }

    // ---- the parental gate ------------------------------------------------------------------
    void gateDecision_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hasCode");
        QTest::addColumn<AdultGateStep>("step");
        // The code is asked for only when protection is on and a code exists. Protection without a
        // code falls back to the plain confirmation, since there would be nothing to compare an
        // entry with.
        QTest::newRow("off, no code") << false << false << AdultGateStep::ConfirmOnly;
        QTest::newRow("off, code") << false << true << AdultGateStep::ConfirmOnly;
        QTest::newRow("on, no code") << true << false << AdultGateStep::ConfirmOnly;
        QTest::newRow("on, code") << true << true << AdultGateStep::AskCode;
    }
    void gateDecision()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hasCode);
        QFETCH(AdultGateStep, step);
        QCOMPARE(adultGateStep(enabled, hasCode), step);

        // The same through the store, on a gate whose flag was never read:
        // the stored flag is read before the decision.
        StorageFixture fx;
        auto store = fx.make();
        store->setParentalControl(enabled);
        // An empty string stands for having no code, which is how the rows without one are set up.
        store->setParentalPin(hasCode ? QStringLiteral("a") : QString());
        ParentalGate gate(store.get());
        ScriptedPrompts prompts;
        // Both prompts say yes, so the action runs in every row. Which path was taken is then told
        // by the two counters alone.
        prompts.codeAnswer = true;
        prompts.confirmAnswer = true;
        gate.setPrompts(&prompts);
        QVERIFY(!gate.flagLoaded());
        int opened = 0;
        QObject context;
        // The gate reads the flag, decides, asks and runs the action within this call, because the
        // scripted prompts answer without waiting. The count of exactly 1 also rules out a second
        // run.
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        QCOMPARE(opened, 1);
        QVERIFY(gate.flagLoaded());
        QCOMPARE(gate.parentalEnabled(), enabled);
        // Exactly one of the two prompts is used per row, never both in turn: with protection on
        // and a code stored, codeAsked is 1 and confirmAsked is 0.
        QCOMPARE(prompts.codeAsked, step == AdultGateStep::AskCode ? 1 : 0);
        QCOMPARE(prompts.confirmAsked, step == AdultGateStep::ConfirmOnly ? 1 : 0);
    }

    void gateRefuses()
    {
        StorageFixture fx;
        auto store = fx.make();
        store->setParentalControl(true);
        store->setParentalPin(QStringLiteral("1234"));
        // The gate is left without prompts at first. A decision that needs an answer nobody can
        // give must drop the action and not let it through.
        ParentalGate gate(store.get());
        int opened = 0;
        QObject context;
        // No prompts: closed.
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        QCOMPARE(opened, 0);
        // A wrong code (the prompt says no): closed.
        ScriptedPrompts prompts;
        gate.setPrompts(&prompts);
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        // Shows that the refusal came from the prompt's answer and not from a gate that still had
        // nobody to ask.
        QCOMPARE(prompts.codeAsked, 1);
        QCOMPARE(opened, 0);
    }

    void codeQuestion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The entry is compared exactly as typed, without trimming or folding case: " a" and "A"
        // both fail against "a". Trimming happens when a code is saved, not when it is checked.
        QTest::newRow("exact") << "a" << true;
        QTest::newRow("space before") << " a" << false;
        QTest::newRow("twice") << "aa" << false;
        QTest::newRow("upper case") << "A" << false;
        QTest::newRow("empty") << "" << false;
    }
    void codeQuestion()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        StorageFixture fx;
        auto store = fx.make();
        store->setParentalControl(true);
        store->setParentalPin(QStringLiteral("a"));
        ParentalGate gate(store.get());
        DialogRecorder rec;
        // The same object serves as the gate's prompts and opens the parental settings dialog.
        // Once set on the gate, its questions appear through the recorder's root view.
        ParentalDialogs dialogs(store.get(), &gate, &rec.root);
        gate.setPrompts(&dialogs);
        int opened = 0;
        QObject context;
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        auto* question = rec.last<ParentalCodeQuestion>();
        QVERIFY(question);
        question->check(typed);
        QCOMPARE(question->isOpen(), !accepted);
        test::drainEvents(3); // a finished question is deleted here
        QCOMPARE(opened, accepted ? 1 : 0);
        // The question may be touched again only on this branch. After a right code it has been
        // deleted by the drain above, and the pointer is left dangling.
        if (!accepted) {
            QCOMPARE(question->errorText(), vexo::tr(u"dlg.wrongCode"));
            // Unlimited attempts: the right code still opens.
            question->check(QStringLiteral("a"));
            test::drainEvents(3);
            QCOMPARE(opened, 1);
        }
        DialogRecorder::settle();
    }

    void adultConfirmation()
    {
        StorageFixture fx;
        auto store = fx.make();
        // Nothing was stored, so protection counts as off and the gate takes the confirmation
        // path, not the code question.
        ParentalGate gate(store.get());
        DialogRecorder rec;
        ParentalDialogs dialogs(store.get(), &gate, &rec.root);
        gate.setPrompts(&dialogs);
        int opened = 0;
        QObject context;
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        auto* confirm = rec.last<ConfirmDialogState>();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), vexo::tr(u"dlg.adultTitle"));
        QCOMPARE(confirm->body(), vexo::tr(u"dlg.adultBody"));
        QCOMPARE(confirm->okText(), vexo::tr(u"dlg.open"));
        confirm->dismiss(); // the back key or a tap outside
        QCOMPARE(opened, 0);
        // A refusal is not remembered. The second request brings up a new dialog, and the lookup
        // after it returns that one because it is the newest.
        gate.checkParentalPinForAdult(&context, [&opened] { ++opened; });
        rec.last<ConfirmDialogState>()->accept();
        test::drainEvents(3);
        QCOMPARE(opened, 1);
        DialogRecorder::settle();
    }

    // Opening the settings dialog: the code is asked only with protection on
    // and a code stored; the field never holds the stored code.
    void openSettingsDialog_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("asks");
        QTest::newRow("off") << false << "" << false;
        QTest::newRow("on, empty code") << true << "" << false;
        QTest::newRow("on, code") << true << "a" << true;
    }
    // When a code is asked for, both ways are walked: cancelling first, then answering correctly.
    // A cancel must end the attempt, and the next attempt must ask again.
    void openSettingsDialog()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, code);
        QFETCH(bool, asks);
        StorageFixture fx;
        auto store = fx.make();
        store->setParentalControl(enabled);
        store->setParentalPin(code);
        ParentalGate gate(store.get());
        DialogRecorder rec;
        ParentalDialogs dialogs(store.get(), &gate, &rec.root);
        dialogs.openParentalControlDialog();
        if (asks) {
            auto* question = rec.last<ParentalCodeQuestion>();
            QVERIFY(question);
            question->dismiss();
            test::drainEvents(3);
            QCOMPARE(rec.dialogs.size(), 1); // cancelled: no settings dialog
            dialogs.openParentalControlDialog();
            rec.last<ParentalCodeQuestion>()->check(code);
            // The settings dialog is opened by the caller that waits on the question, so it exists
            // only after events are drained.
            test::drainEvents(3);
        }
        auto* settings = rec.last<ParentalSettingsDialog>();
        QVERIFY(settings);
        QCOMPARE(settings->enabled(), enabled);
        QCOMPARE(settings->hadCode(), !code.isEmpty());
        // The dialog knows that a code exists but starts with an empty field. The readout shows a
        // dash in place of the entry, so not even the length of the stored code can be seen.
        QCOMPARE(settings->code(), QString());
        QCOMPARE(settings->readout(), QStringLiteral("\u2014"));
        settings->dismiss();
        DialogRecorder::settle();
    }

    void saveAndDelete_data()
    {
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<bool>("turnOn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("flagAfter");
        QTest::addColumn<QString>("codeAfter"); // "" for no code
        // Trimming on save turns "  7x  " into "7x". Since checking does not trim, the padded form
        // is refused afterwards, which the test confirms.
        QTest::newRow("trimmed") << false << "" << false << true << "  7x  " << true << true << "7x";
        // Saving with protection off removes the code, and the "99" typed beside it is dropped
        // too: the result is flag off and no code.
        QTest::newRow("off erases") << true << "42" << false << false << "99" << true << false << "";
        // An empty field on save means no change, not an empty code, so "42" stays valid.
        QTest::newRow("untouched keeps") << true << "42" << false << true << "" << true << true << "42";
        QTest::newRow("replace") << true << "42" << false << true << "77" << true << true << "77";
        // Deleting acts at once and a cancel does not bring the code back. The toggle waits for
        // Save: it was switched off here, yet the stored flag remains on.
        QTest::newRow("delete then cancel") << true << "42" << true << false << "" << false << true << "";
        QTest::newRow("delete then save") << true << "42" << true << true << "" << true << true << "";
        QTest::newRow("cancel") << false << "" << false << true << "5" << false << false << "";
    }
    void saveAndDelete()
    {
        QFETCH(bool, storedOn);
        QFETCH(QString, storedCode);
        QFETCH(bool, deleteFirst);
        QFETCH(bool, turnOn);
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(bool, flagAfter);
        QFETCH(QString, codeAfter);
        StorageFixture fx;
        auto store = fx.make();
        store->setParentalControl(storedOn);
        store->setParentalPin(storedCode);
        ParentalGate gate(store.get());
        // Loads the stored flag into the gate before the dialog opens. The rows that cancel
        // compare the gate with the stored state at the end, so it has to know that state first.
        gate.loadFlag();
        DialogRecorder rec;
        // The starting flag and whether a code exists are handed in by the caller, so the test
        // passes what it has just stored.
        ParentalSettingsDialog dialog(*store, gate, storedOn, !storedCode.isEmpty(), &rec.root);
        dialog.exec();
        if (deleteFirst) {
            dialog.deleteCode();
            QVERIFY(!store->hasParentalPin()); // at once
            QCOMPARE(store->parentalControlEnabled(), storedOn);
        }
        dialog.setEnabled(turnOn);
        dialog.setCode(typed);
        save ? dialog.save() : dialog.dismiss();
        QVERIFY(!dialog.isOpen());
        QCOMPARE(store->parentalControlEnabled(), flagAfter);
        QCOMPARE(store->hasParentalPin(), !codeAfter.isEmpty());
        if (!codeAfter.isEmpty()) {
            QVERIFY(store->checkParentalPin(codeAfter));
            // Reached with a typed text that differs from the saved code, which among these rows
            // is the padded "  7x  " alone.
            if (typed != codeAfter && !typed.isEmpty())
                QVERIFY(!store->checkParentalPin(typed));
        }
        // The stored value is a hash, never the code.
        const QString storedPin
            = QSettings(fx.iniPath(), QSettings::IniFormat).value(QStringLiteral("parental_pin")).toString();
        // The value is read from the file through a separate QSettings, so it shows what was
        // written and not what the service holds in memory.
        QVERIFY(codeAfter.isEmpty() ? storedPin.isEmpty() : isParentalPinHash(storedPin));
        // Save must update the live gate as well as the store; otherwise the old rule would apply
        // until the flag was loaded again. A cancel leaves the gate where it was.
        QCOMPARE(gate.parentalEnabled(), save ? turnOn : storedOn);
    }

    // Every setting is read back by a new service over the same file.
    void settingsSurviveARestart()
    {
        // The fixture stands outside the inner block, so the file outlives the first store. That
        // store is destroyed at the end of the block, before the second one opens the same file.
        StorageFixture fx;
        {
            auto store = fx.make();
            ParentalGate gate(store.get());
            DialogRecorder rec;
            ParentalSettingsDialog parental(*store, gate, false, false, &rec.root);
            parental.exec();
            parental.setEnabled(true);
            parental.setCode(QStringLiteral("9z"));
            parental.save();
            SubtitleStyleDialogState subtitles(*store, &rec.root);
            subtitles.exec();
            subtitles.setSize(50);
            subtitles.setColourIndex(3);
            subtitles.setDarkBox(true);
            // One step up from the starting lift of 0, read back later as 1.
            subtitles.raiseLift();
            subtitles.save();
            MotionState motion(nullptr);
            motion.apply(MotionSetting::Still, *store);
            HideCategoriesPageState hide(
                QStringLiteral("movie"), QStringLiteral("Movies"), std::nullopt,
                [] { return test::loadedState(test::libraryCatalogue()); }, store.get());
            hide.toggleCategory(QStringLiteral("Action Films"), true);
        }
        auto again = fx.make();
        QVERIFY(again->parentalControlEnabled());
        QVERIFY(again->checkParentalPin(QStringLiteral("9z")));
        QCOMPARE(again->subtitleSize(), 50.0);
        QCOMPARE(again->subtitleColorIndex(), 3);
        QVERIFY(again->subtitleDarkBox());
        QCOMPARE(again->subtitleLift(), 1);
        QCOMPARE(motionSettingFromStored(again->motionEffects()), MotionSetting::Still);
        QCOMPARE(again->hiddenCategories(QStringLiteral("movie")), QStringList { "Action Films" });
        ParentalGate gate(again.get());
        // A new gate starts with its flag unread, so it is loaded here before being queried.
        QVERIFY(gate.loadFlag());
        QVERIFY(gate.parentalEnabled());
    }

    void settingsDialogTexts()
    {
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        DialogRecorder rec;
        // Protection is on with no code stored, and the dialog is not shown. The texts must follow
        // from its state alone.
        ParentalSettingsDialog dialog(*store, gate, true, false, &rec.root);
        QCOMPARE(dialog.hintText(), vexo::tr(u"parental.code"));
        QCOMPARE(dialog.noteText(), vexo::tr(u"sub.emptyNote"));
        QCOMPARE(dialog.toggleText(), vexo::tr(u"parental.disable"));
        dialog.setCode(QStringLiteral("abc"));
        dialog.setRemoteTyping(true);
        // The readout shows one bullet per character, so "abc" gives three and the code itself
        // stays hidden.
        QCOMPARE(dialog.readout(), QStringLiteral("\u2022\u2022\u2022"));
        QVERIFY(dialog.hintText().isEmpty());
        QVERIFY(dialog.noteText().isEmpty());
        dialog.setRemoteTyping(false);
        dialog.setEnabled(false);
        // With protection off there is no point in typing a code, so the hint tells the user to
        // enable it first and the note about an empty code goes away.
        QCOMPARE(dialog.hintText(), vexo::tr(u"parental.enableFirst"));
        QVERIFY(dialog.noteText().isEmpty());
        QCOMPARE(dialog.toggleText(), vexo::tr(u"parental.enable"));
        QCOMPARE(dialog.accent(), QColor::fromRgba(0xFFEF4444));
        // The code field leaves focus travel while protection is off.
        QVERIFY(dialog.codeNode()->skipTraversal());
        dialog.setEnabled(true);
        QVERIFY(!dialog.codeNode()->skipTraversal());
    }

    // ---- the subtitle style ------------------------------------------------------------------
    void subtitleOpening_data()
    {
        // The columns are QVariants so that an invalid one can mean "key absent". That differs
        // from storing 0 and exercises the defaults.
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QVariant>("colour");
        QTest::addColumn<QVariant>("lift");
        QTest::addColumn<double>("openSize");
        QTest::addColumn<int>("openColour");
        QTest::addColumn<int>("openLift");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant() << 36.0 << 0 << 0;
        // Values outside the range are moved to the nearest limit: size 70 becomes 60, colour 9
        // becomes 5 and lift 14 becomes 10. The next row does the same at the lower ends, 16, 0
        // and 0.
        QTest::newRow("too big") << QVariant(70.0) << QVariant(9) << QVariant(14) << 60.0 << 5 << 10;
        QTest::newRow("too small") << QVariant(15.0) << QVariant(-3) << QVariant(-1) << 16.0 << 0 << 0;
    }
    void subtitleOpening()
    {
        QFETCH(QVariant, size);
        QFETCH(QVariant, colour);
        QFETCH(QVariant, lift);
        QFETCH(double, openSize);
        QFETCH(int, openColour);
        QFETCH(int, openLift);
        StorageFixture fx;
        // The keys are written before the store is made, so it finds them in its file from the
        // start.
        if (size.isValid())
            fx.seed(QStringLiteral("subtitle_size"), size);
        if (colour.isValid())
            fx.seed(QStringLiteral("subtitle_color"), colour);
        if (lift.isValid())
            fx.seed(QStringLiteral("subtitle_lift"), lift);
        auto store = fx.make();
        SubtitleStyleDialogState dialog(*store);
        QCOMPARE(dialog.size(), openSize);
        QCOMPARE(dialog.colourIndex(), openColour);
        QCOMPARE(dialog.lift(), openLift);
        QCOMPARE(dialog.sizeText(), trArgs(u"sub.size", { { "n", QString::number(int(openSize)) } }));
        QCOMPARE(dialog.previewColour(), QColor::fromRgba(subtitlePalette[std::size_t(openColour)]));
        // The preview draws at half the real size: 36 shows as 18 pixels.
        QCOMPARE(dialog.previewPixelSize(), openSize / 2);
    }

    void subtitleEditing()
    {
        StorageFixture fx;
        // A colour index past the palette's last entry, 5. The store hands it back as 9, while the
        // dialog works with 5, so the limit is applied by the dialog and a cancel must leave the 9
        // in place.
        fx.seed(QStringLiteral("subtitle_color"), 9);
        fx.seed(QStringLiteral("subtitle_lift"), 10);
        auto store = fx.make();
        DialogRecorder rec;
        {
            // Cancel after changes stores nothing.
            SubtitleStyleDialogState dialog(*store, &rec.root);
            dialog.exec();
            dialog.setSize(20);
            dialog.setColourIndex(1);
            dialog.setDarkBox(true);
            dialog.lowerLift();
            dialog.dismiss();
            QCOMPARE(store->subtitleSize(), 36.0);
            QCOMPARE(store->subtitleColorIndex(), 9);
            QCOMPARE(store->subtitleDarkBox(), false);
            QCOMPARE(store->subtitleLift(), 10);
        }
        // A second dialog on the same store starts again from the stored values. The edits made in
        // the cancelled one must not show up here.
        SubtitleStyleDialogState dialog(*store, &rec.root);
        dialog.exec();
        dialog.raiseLift();
        QCOMPARE(dialog.lift(), 10); // held at the top
        // Twelve steps down from 10 are two more than needed, which proves that the lift stops at
        // 0 and does not go negative.
        for (int i = 0; i < 12; ++i)
            dialog.lowerLift();
        QCOMPARE(dialog.lift(), 0); // and at the bottom
        dialog.setSize(41); // the slider's steps of 2 from 16
        // 41 lies halfway between two steps: (41 - 16) / 2 is 12.5, which rounds up to 13, and 16
        // + 13 * 2 is 42.
        QCOMPARE(dialog.size(), 42.0);
        dialog.setSize(1000);
        QCOMPARE(dialog.size(), 60.0);
        // The box is black either way and only its opacity changes: AA is about two thirds, FF is
        // solid.
        QCOMPARE(dialog.previewBox(), QColor::fromRgba(0xAA000000));
        dialog.setDarkBox(true);
        QCOMPARE(dialog.previewBox(), QColor::fromRgba(0xFF000000));
        dialog.save();
        QVERIFY(!dialog.isOpen());
        QCOMPARE(store->subtitleSize(), 60.0);
        // Saving writes the value as the dialog opened it. The colour was not touched here, yet
        // the stored 9 becomes 5.
        QCOMPARE(store->subtitleColorIndex(), 5); // the stored 9 was orange
        QCOMPARE(store->subtitleDarkBox(), true);
        QCOMPARE(store->subtitleLift(), 0);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(dialog.colourNode(i)->label(), QStringLiteral("subColour%1").arg(i));
    }

    // A Save whose write fails keeps the dialog open and says why; once the
    // file can be written again, Save stores and closes.
    void subtitleSaveFailureIsShown()
    {
        StorageFixture fx;
        auto store = fx.make();
        DialogRecorder rec;
        SubtitleStyleDialogState dialog(*store, &rec.root);
        dialog.exec();
        dialog.setSize(40);
        // The settings file replaced by a folder: no write can land.
        QVERIFY(QFile::remove(fx.iniPath()));
        // A folder under the file's own name blocks writing even where file permissions would not,
        // so the failure does not depend on the account running the test.
        QVERIFY(QDir().mkpath(fx.iniPath()));
        dialog.save();
        QVERIFY(dialog.isOpen());
        QVERIFY(!dialog.errorText().isEmpty());
        QVERIFY(QDir(fx.iniPath()).removeRecursively());
        // The dialog still holds the chosen size, so the second Save needs no further editing and
        // stores the 40.
        dialog.save();
        QVERIFY(!dialog.isOpen());
        QCOMPARE(store->subtitleSize(), 40.0);
    }

    // ---- motion ------------------------------------------------------------------
    void motionChoice_data()
    {
        QTest::addColumn<MotionSetting>("from");
        QTest::addColumn<int>("row"); // -1: cancel
        QTest::addColumn<QString>("stored"); // "" when nothing is stored
        QTest::addColumn<bool>("notice");
        // The notice about restarting appears when Still is left for Full or Auto. Switching to
        // Still, or between Full and Auto, takes effect without it.
        QTest::newRow("still to full") << MotionSetting::Still << 1 << "full" << true;
        QTest::newRow("still to auto") << MotionSetting::Still << 0 << "auto" << true;
        QTest::newRow("full to still") << MotionSetting::Full << 2 << "still" << false;
        QTest::newRow("full to auto") << MotionSetting::Full << 0 << "auto" << false;
        QTest::newRow("auto to still") << MotionSetting::Auto << 2 << "still" << false;
        // Choosing the setting already in force counts as no change: nothing is written and the
        // counter stays at 0, just as on cancel.
        QTest::newRow("the current one") << MotionSetting::Full << 1 << "" << false;
        QTest::newRow("cancel") << MotionSetting::Still << -1 << "" << false;
    }
    void motionChoice()
    {
        QFETCH(MotionSetting, from);
        QFETCH(int, row);
        QFETCH(QString, stored);
        QFETCH(bool, notice);
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        MotionState motion(nullptr);
        // Setting the initial value is not a change, so the counter must still be 0 when the
        // dialog opens.
        motion.setInitial(from);
        DialogRecorder rec;
        SettingsPageState page({ store.get(), &gate, &motion, &rec.root });
        // A listener of the counter reads the new value, already stored.
        QStringList seen;
        // Each entry joins the new setting and the stored one at the moment of the signal.
        // Choosing Full gives "full/full"; a signal sent before the write would show a different
        // second half.
        connect(&motion, &MotionState::changeCounterChanged, this,
            [&] { seen << motion.settingName() + QLatin1Char('/') + store->motionEffects(); });

        page.activate(7);
        auto* dialog = rec.last<MotionChoiceDialogState>();
        QVERIFY(dialog);
        const QVariantList rows = dialog->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap()[QStringLiteral("hint")].toString(), vexo::tr(u"motion.autoFull"));
        // Row numbers match the enum's values, which is why the chosen row can be compared with
        // the starting setting. Exactly one row is marked.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows[i].toMap()[QStringLiteral("selected")].toBool(), i == int(from));
        row < 0 ? dialog->dismiss() : dialog->choose(row);
        test::drainEvents(3);

        QCOMPARE(motion.changeCounter(), stored.isEmpty() ? 0 : 1);
        // The raw bytes of the file are searched because the store may answer with a default. Only
        // the missing key shows that nothing was written.
        QCOMPARE(fx.iniBytes().contains("motion_effects"), !stored.isEmpty());
        if (!stored.isEmpty()) {
            QCOMPARE(store->motionEffects(), stored);
            QCOMPARE(seen, QStringList { stored + QLatin1Char('/') + stored });
        }
        // Null when the choice dialog was the last one asked for, which is how the rows without a
        // notice are recognised.
        auto* shown = rec.last<NoticeDialogState>();
        QCOMPARE(shown != nullptr, notice);
        if (shown) {
            QCOMPARE(shown->title(), vexo::tr(u"settings.motion"));
            QCOMPARE(shown->body(), vexo::tr(u"motion.restart"));
            shown->ok();
        }
        DialogRecorder::settle();
    }

    // ---- hide categories ------------------------------------------------------------------
    void hideModel()
    {
        const ItemList all = test::libraryCatalogue();
        const HideCategoriesModel live = buildHideCategoriesModel(all, QStringLiteral("live"), nullptr);
        // Counts items, not categories: "UK | News" holds two and the six other categories one
        // each, which makes 8.
        QCOMPARE(live.itemCount, 8);
        // Plain code-unit order: upper case before lower case, "Uncategorized"
        // for the empty name.
        QCOMPARE(live.sortedCategories,
            QStringList({ "DE | Filme", "FR | Cinema", "My Channels", "UK | News", "UK | Sports",
                "Uncategorized", "XXX Adult" }));
        QCOMPARE(live.itemsIn(QStringLiteral("UK | News")), 2);
        // An unknown category counts as zero items and is no error.
        QCOMPARE(live.itemsIn(QStringLiteral("Gone")), 0);
        // The two special groups stand apart from the ordinary ones: the group for everything else
        // comes first and the adult group last.
        QCOMPARE(live.sortedGroups.first(), kOtherGroupKey);
        QCOMPARE(live.sortedGroups.last(), kAdultGroupKey);
        QCOMPARE(live.categoriesByGroup.value(kAdultGroupKey), QStringList { "XXX Adult" });
        QCOMPARE(
            live.categoriesByGroup.value(QStringLiteral("UK")), QStringList({ "UK | News", "UK | Sports" }));

        const HideCategoriesModel series = buildHideCategoriesModel(all, QStringLiteral("series"), nullptr);
        QCOMPARE(series.itemCount, 2);
        QCOMPARE(series.itemsIn(QStringLiteral("UK | Drama")), 1); // not its episode
        QVERIFY(!series.sortedCategories.contains(QStringLiteral("Episodes Only")));

        // A section with no matching items gives an empty model, even though the catalogue itself
        // is full.
        QVERIFY(buildHideCategoriesModel(all, QStringLiteral("radio"), nullptr).empty());
    }

    void hidePageSearchAndGroups()
    {
        StorageFixture fx;
        auto store = fx.make();
        const ItemList all = test::libraryCatalogue();
        HideCategoriesPageState page(
            QStringLiteral("live"), QStringLiteral("Live TV"), std::nullopt,
            [all] { return test::loadedState(all); }, store.get());
        QCOMPARE(page.title(), trArgs(u"hide.title", { { "section", "Live TV" } }));
        // Collapsed: one header per group.
        QCOMPARE(page.rowCount(), page.model().sortedGroups.size());

        // A query of one space, not trimmed: the names with a space, no headers.
        page.setQuery(QStringLiteral(" "));
        // Six of the seven categories match. "Uncategorized" contains no space and drops out,
        // which proves that the query is used untrimmed.
        QStringList names;
        for (int i = 0; i < page.rowCount(); ++i) {
            QCOMPARE(page.data(page.index(i), HideCategoriesPageState::KindRole).toString(),
                QStringLiteral("category"));
            names << page.data(page.index(i), HideCategoriesPageState::KeyRole).toString();
        }
        QCOMPARE(names,
            QStringList(
                { "DE | Filme", "FR | Cinema", "My Channels", "UK | News", "UK | Sports", "XXX Adult" }));
        page.setQuery(QStringLiteral("nothing like this"));
        QCOMPARE(page.rowCount(), 0);
        // Clearing the query brings back the group headers, which the steps below need.
        page.setQuery(QString());

        // Opening a group keeps the rows around it in place.
        QSignalSpy inserted(&page, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&page, &QAbstractItemModel::modelReset);
        page.toggleExpanded(QStringLiteral("UK"));
        // Exactly one insertion and no reset. A reset would make an attached view drop its current
        // row and selection.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);

        // Hiding the group's categories one by one turns its button into
        // Show All, which shows them again without a question.
        const auto ukHeader = [&page] {
            for (int i = 0; i < page.rowCount(); ++i) {
                if (page.data(page.index(i), HideCategoriesPageState::KeyRole).toString()
                    == QLatin1String("UK"))
                    return page.index(i);
            }
            return QModelIndex();
        };
        page.toggleCategory(QStringLiteral("UK | News"), true);
        // One of two categories hidden does not make the group hidden. The button still hides,
        // while the subtitle already ends with the count of 1.
        QVERIFY(!page.data(ukHeader(), HideCategoriesPageState::HiddenRole).toBool());
        QVERIFY(page.data(ukHeader(), HideCategoriesPageState::SubtitleRole)
                    .toString()
                    .endsWith(trArgs(u"hide.hiddenN", { { "n", "1" } })));
        page.toggleCategory(QStringLiteral("UK | Sports"), true);
        QVERIFY(page.data(ukHeader(), HideCategoriesPageState::HiddenRole).toBool());
        QCOMPARE(
            store->hiddenCategories(QStringLiteral("live")), QStringList({ "UK | News", "UK | Sports" }));
        // The direction comes from the group's current state: with both categories hidden, it
        // shows them. The page was built without a root view, so no question could have been
        // asked.
        page.toggleGroupHidden(QStringLiteral("UK"));
        QVERIFY(store->hiddenCategories(QStringLiteral("live")).isEmpty());
    }

    void hideAllAndShowAll()
    {
        StorageFixture fx;
        // A stored name whose category is gone.
        fx.seed(QStringLiteral("hidden_categories_live"), QStringList { QStringLiteral("Gone") });
        auto store = fx.make();
        ItemVector items;
        // The number is padded to two digits, giving "Cat 00" to "Cat 41", so the 42 names are
        // distinct and sort in numeric order.
        for (int i = 0; i < 42; ++i)
            items.push_back(test::libraryItem(
                QString::number(i), QStringLiteral("Cat %1").arg(i, 2, 10, QChar('0')), "live"));
        const ItemList all = std::make_shared<const ItemVector>(std::move(items));
        DialogRecorder rec;
        HideCategoriesPageState page(
            QStringLiteral("live"), QStringLiteral("Live TV"), std::nullopt,
            [all] { return test::loadedState(all); }, store.get(), &rec.root);
        // The hidden name without a category is counted too, so the page starts at 1 with all 42
        // existing categories visible.
        QCOMPARE(page.hiddenCount(), 1);

        page.hideAll();
        auto* question = rec.last<ConfirmDialogState>();
        QVERIFY(question);
        QCOMPARE(question->title(), vexo::tr(u"hide.hideAll"));
        // The question names the 42 categories that exist now, leaving out the stored name that
        // matches none.
        QCOMPARE(question->body(), trArgs(u"hide.catCount", { { "n", "42" } }));
        question->dismiss();
        test::drainEvents(3);
        QCOMPARE(store->hiddenCategories(QStringLiteral("live")), QStringList { "Gone" });

        page.hideAll();
        rec.last<ConfirmDialogState>()->accept();
        test::drainEvents(3);
        // Hiding adds to the stored list and does not replace it: 42 categories plus the earlier
        // name make 43.
        QCOMPARE(page.hiddenCount(), 43);
        QCOMPARE(page.hiddenText(), trArgs(u"hide.hiddenN", { { "n", "43" } }));

        page.showAll(); // no question; the gone name stays
        // The two dialogs are the questions asked by the two hideAll calls, so showing everything
        // added none.
        QCOMPARE(rec.dialogs.size(), 2);
        QCOMPARE(store->hiddenCategories(QStringLiteral("live")), QStringList { "Gone" });
        QCOMPARE(page.hiddenCount(), 1);
        DialogRecorder::settle();
    }

    void hidePageWithoutContent()
    {
        StorageFixture fx;
        auto store = fx.make();
        // The content is still loading. The page must open on an empty list and report no content,
        // not wait or fail.
        HideCategoriesPageState page(
            QStringLiteral("movie"), QStringLiteral("Movies"), std::nullopt,
            [] { return ContentState { ContentLoading {} }; }, store.get());
        QVERIFY(!page.hasContent());
        QVERIFY(!page.hasCategories());
        QCOMPARE(page.rowCount(), 0);
    }

    void closingTheHidePageRebuildsTheHome()
    {
        StorageFixture fx;
        auto store = fx.make();
        ParentalGate gate(store.get());
        DialogRecorder rec;
        const ItemList all = test::libraryCatalogue();
        SettingsPageState::Services services { store.get(), &gate, nullptr, &rec.root };
        // The catalogue is captured as a shared pointer, so it stays alive for as long as the page
        // may ask for it.
        services.content = [all] { return test::loadedState(all); };
        SettingsPageState page(services);
        QSignalSpy rebuild(&page, &SettingsPageState::homeRebuildRequested);
        page.activate(2);
        QCOMPARE(rec.pages.size(), 1);
        QCOMPARE(rec.pageUrls.first(), HideCategoriesPageState::pageUrl());
        auto* hide = qobject_cast<HideCategoriesPageState*>(rec.pages.first().data());
        QVERIFY(hide);
        QCOMPARE(hide->section(), QStringLiteral("live"));
        // Opening the page alone must not rebuild the home. The request belongs to its closing.
        QCOMPARE(rebuild.count(), 0);
        QSignalSpy popped(&rec.root, &RootState::popRequested);
        hide->close(); // nothing changed
        test::drainEvents(3);
        QCOMPARE(popped.count(), 1);
        // The rebuild follows even when nothing was hidden or shown, once per closing. It is
        // raised by the caller waiting for the page to close, hence the drain before this check.
        QCOMPARE(rebuild.count(), 1);
        DialogRecorder::settle();
    }
};

// Runs with a core application and no window system, which is enough because the tests work on
// state objects. It still supplies the event handling that draining and deferred deletion depend
// on. The include after it is needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(SettingsLogicTest)
#include "tst_settings_logic.moc"
