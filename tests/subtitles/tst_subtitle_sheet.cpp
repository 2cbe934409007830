// The subtitle sheet, the audio sheet and the on-video subtitles in a
// window over a fake engine and a scripted subtitle flow: the rows and their
// choices, the style rows and their storage, the sheet's own Up/Down keys,
// the timing and online sections' conditions, and the renderer's layout and
// plain text.
#include "core/focus/focus_manager.h"
#include "core/focus/focus_node.h"
#include "core/i18n/translations.h"
#include "sheet_fixture.h"
#include "storage/storage_fixture.h"
#include "subtitles/audio_sheet_state.h"
#include "subtitles/subtitle_sheet_state.h"
#include "support/drain_events.h"
#include "support/fake_http_server.h"
#include "support/find_item.h"
#include "support/memory_language.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::subs;
using namespace vexo::test;

class SubtitleSheetTest : public QObject {
    Q_OBJECT
    AppLanguage* m_language = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_qml;
    StorageFixture m_storageFiles;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SubtitleStore> m_store;
    std::unique_ptr<RecordingPlayerSubtitles> m_subs;
    std::unique_ptr<PlayerStateTarget> m_target;
    ScriptedFlow m_flow;
    StyleHost m_host;
    QQuickItem* m_view = nullptr;
    PlayerScreenState* m_state = nullptr;
    FakeEngine* m_engine = nullptr;
    QQuickItem* m_liftPlus = nullptr;

    void build(const QString& type = QStringLiteral("movie"))
    {
        m_flow = ScriptedFlow();
        m_subs = std::make_unique<RecordingPlayerSubtitles>(*m_store, m_storage.get());
        m_subs->flow = &m_flow;
        m_subs->setSheetFlow(&m_flow);
        PlayerScreenDeps deps;
        deps.timings = fastPlayerTimings();
        // The fake engine never starts a picture here: no watchdog failure may
        // take the sheet's focus on a slow machine.
        deps.timings.watchdog = std::chrono::minutes(10);
        deps.host = &m_host;
        deps.subtitles = m_subs.get();
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            m_engine = e.get();
            return e;
        };
        QString error;
        m_view = PlayerScreen(std::make_shared<const ItemVector>(ItemVector { sheetFilm(type) }), 0)
                     .build(*m_qml, m_window->contentItem(), deps, &error);
        QVERIFY2(m_view, qPrintable(error));
        m_state = PlayerScreen::stateOf(m_view);
        m_flow.page = m_state;
        m_target = std::make_unique<PlayerStateTarget>(m_state);
        m_subs->attach(m_target.get());
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        // The adjust bar's lift-plus button is the flow's; a stand-in here.
        m_liftPlus = new QQuickItem(m_view);
        m_liftPlus->setSize({ 40, 40 });
        m_state->subtitleFocusNode(QStringLiteral("sub-lift-plus"))->bindItem(m_liftPlus);
    }
    QQuickItem* item(const QString& name) const { return findItem(m_view, name); }
    bool shows(const QString& name) const
    {
        QQuickItem* i = item(name);
        if (!i || !i->isVisible())
            return false;
        for (QQuickItem* p = i; p; p = p->parentItem())
            if (!p->isVisible())
                return false;
        return true;
    }
    FocusNode* primary() const { return FocusManager::instance()->primaryFocus(m_window.get()); }
    QString primaryLabel() const { return primary() ? primary()->label() : QString(); }
    FocusNode* node(const char* label) const
    {
        return m_state->subtitleFocusNode(QString::fromLatin1(label));
    }
    SubtitleSheetState* openSheet()
    {
        m_state->openSubtitleSheet();
        auto* sheet = qobject_cast<SubtitleSheetState*>(m_state->sheet());
        if (sheet) {
            for (int i = 0; i < 300 && !item(QStringLiteral("subtitleSheet")); ++i)
                QTest::qWait(10);
        }
        drainEvents();
        return item(QStringLiteral("subtitleSheet")) ? sheet : nullptr;
    }
    QStringList rowLabels(const QVariantList& rows) const
    {
        QStringList out;
        for (const QVariant& r : rows)
            out.append(
                r.toMap().value("label").toString() + (r.toMap().value("selected").toBool() ? "*" : ""));
        return out;
    }
    void key(int k) { QTest::keyClick(m_window.get(), Qt::Key(k)); }

private slots:
    void initTestCase()
    {
        m_language = installMemoryLanguage(this);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_qml = std::make_unique<QQmlEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_storage = m_storageFiles.make();
        SubtitleStoreOptions o;
        o.storage = m_storage.get();
        m_store = std::make_unique<SubtitleStore>(o);
    }
    void cleanup()
    {
        delete m_view;
        m_view = nullptr;
        m_state = nullptr;
        m_engine = nullptr;
        m_target.reset();
        m_subs.reset();
        m_window->resize(1280, 720);
        m_host.stored = {};
        drainEvents();
    }
    void cleanupTestCase()
    {
        m_qml.reset();
        m_window.reset();
        drainEvents();
    }

    // The rows: automatic, off, saved, the stream's own tracks (not the
    // external one). With the external subtitle showing neither automatic
    // nor off is marked; off then sets "no" before dropping it.
    void trackRowsAndChoices()
    {
        build();
        emit m_engine->tracksChanged(withPseudoTracks({},
            { engineTrack("sub", "1", " eng ", ""), engineTrack("sub", "2", "", "Commentary"),
                engineTrack("sub", "3", "", "ext", true) }));
        m_engine->reportSelectedTracks("1", "3");
        m_flow.active = true;
        m_flow.text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        m_flow.lang = QStringLiteral("en");
        m_flow.variant = QStringLiteral("v1");
        subs::CachedSubtitle saved;
        saved.lang = QStringLiteral("en");
        saved.name = QStringLiteral("English");
        saved.variantKey = QStringLiteral("v1");
        saved.n = 2;
        m_flow.saved = { saved };
        m_state->setSubtitleDelay(1.5);
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(m_flow.calls, QStringList({ "opened" }));
        QCOMPARE(rowLabels(sheet->trackRows()),
            QStringList({ "Automatic", "Off", "English \u00B7 Version 2*", "ENG", "Commentary" }));
        QVERIFY(!sheet->noneEmbedded());
        // The selected row took focus.
        QTRY_VERIFY(item("subTrackRow2") && item("subTrackRow2")->hasActiveFocus());

        m_flow.calls.clear();
        sheet->chooseTrack(1);
        QCOMPARE(m_engine->writes.last().name, QStringLiteral("sid"));
        QCOMPARE(m_engine->writes.last().value, QStringLiteral("no"));
        QCOMPARE(m_flow.calls, QStringList({ "drop" }));
        QCOMPARE(m_state->subtitleDelay(), 0.0);
        m_engine->reportSelectedTracks("1", "no");
        QCOMPARE(rowLabels(sheet->trackRows()).value(1), QStringLiteral("Off*"));

        // An embedded track with nothing external active: delay untouched.
        m_state->setSubtitleDelay(2.0);
        sheet->chooseTrack(4);
        QCOMPARE(m_engine->writes.last().value, QStringLiteral("2"));
        QCOMPARE(m_state->subtitleDelay(), 2.0);
        QCOMPARE(rowLabels(sheet->trackRows()).value(4), QStringLiteral("Commentary")); // until reported
        m_engine->reportSelectedTracks("1", "2");
        QCOMPARE(rowLabels(sheet->trackRows()).value(4), QStringLiteral("Commentary*"));
        // "auto" is remembered although the engine reads back a real id.
        sheet->chooseTrack(0);
        m_engine->reportSelectedTracks("1", "1");
        QCOMPARE(rowLabels(sheet->trackRows()).value(0), QStringLiteral("Automatic*"));
        // A saved entry goes to the flow, quietly.
        sheet->chooseTrack(2);
        QVERIFY(m_flow.calls.contains("pick v1 quiet"));
        QCOMPARE(m_state->subtitleDelay(), 2.0);
    }

    // No engine track and nothing saved: the note under "Off". A live item
    // has no online section.
    void noneEmbeddedAndLive()
    {
        build(QStringLiteral("live"));
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(rowLabels(sheet->trackRows()), QStringList({ "Automatic*", "Off" }));
        QVERIFY(shows("subNoneEmbedded"));
        QVERIFY(!sheet->onlineShown());
        QVERIFY(!shows("subOnlineSearch"));
        // Escape closes the sheet, not the player.
        QSignalSpy leave(m_state, &PlayerScreenState::leaveRequested);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!m_state->sheet());
        QCOMPARE(leave.count(), 0);
        QTRY_VERIFY(!item("subtitleSheet"));
    }

    // Size in steps of 2 held to 60, stored; a stored colour of 7 is the
    // orange chip, reached by Up from the dark box; the row ends keep focus.
    void styleRowsAndKeys()
    {
        m_host.stored.size = 56;
        m_host.stored.colorIndex = 7;
        build();
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->colourIndex(), 5);
        QCOMPARE(sheet->textSize(), 56);
        sheet->sizeUp();
        sheet->sizeUp();
        QCOMPARE(sheet->textSize(), 60);
        sheet->sizeUp();
        QCOMPARE(sheet->textSize(), 60);
        QCOMPARE(m_storage->subtitleSize(), 60.0);
        QCOMPARE(item("subSizeValue")->property("text").toString(), QStringLiteral("60"));

        node("sub-dark-box")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-dark-box"));
        key(Qt::Key_Up);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-colour-5"));
        key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), QStringLiteral("sub-colour-5"));
        key(Qt::Key_Up);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-size-minus"));
        key(Qt::Key_Left);
        QCOMPARE(primaryLabel(), QStringLiteral("sub-size-minus"));
        key(Qt::Key_Down);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-colour-5"));

        // Colour and dark box: page, storage and sample follow at once.
        sheet->chooseColour(1);
        QCOMPARE(m_state->subtitleColourIndex(), 1);
        QCOMPARE(m_storage->subtitleColorIndex(), 1);
        QCOMPARE(sheet->textColour(), QColor(0xFF, 0xEB, 0x3B));
        node("sub-dark-box")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-dark-box"));
        key(Qt::Key_Return);
        QVERIFY(m_state->subtitleDarkBox());
        QVERIFY(m_storage->subtitleDarkBox());
        QCOMPARE(sheet->boxColour(), QColor(Qt::black));
    }

    // Right to left the rows run from the right: the end stops are mirrored.
    void styleRowEndsRightToLeft()
    {
        QCoro::waitFor(m_language->setLanguage(QStringLiteral("ar")));
        build();
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        node("sub-size-minus")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-size-minus"));
        key(Qt::Key_Right);
        QCOMPARE(primaryLabel(), QStringLiteral("sub-size-minus"));
        key(Qt::Key_Left);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-size-plus"));
        QVERIFY(item("subSizePlus")->mapToScene({}).x() < item("subSizeMinus")->mapToScene({}).x());
        node("sub-colour-5")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-colour-5"));
        key(Qt::Key_Left);
        QCOMPARE(primaryLabel(), QStringLiteral("sub-colour-5"));
        QCoro::waitFor(m_language->setLanguage(QStringLiteral("en")));
    }

    // The timing section's conditions and the sheet's Up/Down between its rows.
    void timingSection()
    {
        build();
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QVERIFY(!shows("subTimingReset"));
        QCOMPARE(sheet->delayText(), QStringLiteral("0.0s"));
        QCOMPARE(sheet->appliedText(), QStringLiteral("none"));
        QVERIFY(shows("subNoSubtitleNote"));
        QCOMPARE(item("subRateMark")->opacity(), 0.45);
        QVERIFY(!shows("subDiag.sub.diagSpan"));
        QCOMPARE(sheet->videoFpsText(), QStringLiteral("\u2014"));
        QCOMPARE(sheet->subtitleFpsText(), QStringLiteral("\u2014"));

        // Chips run the tool with their step.
        sheet->delayStep(0);
        sheet->delayStep(5);
        sheet->delayStep(2);
        QCOMPARE(m_subs->calls, QStringList({ "defer", "delay -10", "delay 10", "delay -0.25" }));

        m_state->setSubtitleDelay(-0.5);
        m_state->setSubtitleSpeed(25.0 / 23.976);
        QTRY_VERIFY(shows("subTimingReset"));
        QCOMPARE(item("subDelayValue")->property("text").toString(), QStringLiteral("-0.5s"));
        QCOMPARE(item("subRateHeader")->property("text").toString(), QStringLiteral("25 \u2192 23.976"));
        QCOMPARE(sheet->appliedText(), QStringLiteral("25 \u2192 23.976  \u00B7  -0.5s"));
        // Up from the chips reaches the reset link; Down from the chips is
        // the ordinary traversal.
        node("sub-delay-chip-3")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-delay-chip-3"));
        key(Qt::Key_Up);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-timing-reset"));
        key(Qt::Key_Down);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-delay-chip-0"));
        key(Qt::Key_Down);
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-sync-now"));
        // Reset: the link goes and focus moves to sync now.
        node("sub-timing-reset")->requestFocus();
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-timing-reset"));
        key(Qt::Key_Return);
        QVERIFY(m_flow.calls.contains("reset"));
        QTRY_VERIFY(!shows("subTimingReset"));
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-sync-now"));

        // With a suggestion the tile sits between sync now and the rate
        // button; applying it removes it and focuses the rate button.
        m_flow.suggestion = 25.0 / 23.976;
        sheet->refresh();
        QTRY_VERIFY(shows("subRateSuggest"));
        key(Qt::Key_Down);
        QTRY_COMPARE(primaryLabel(), QString()); // the tile has no node of its own
        QVERIFY(item("subRateSuggest")->hasActiveFocus());
        key(Qt::Key_Return);
        QVERIFY(m_flow.calls.contains("speed 1.042709"));
        QTRY_VERIFY(!shows("subRateSuggest"));
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-rate-mark"));

        // A loaded external text: full opacity, the span line, the release rate.
        m_flow.active = true;
        m_flow.text = QStringLiteral("1\n01:37:58,000 --> 01:38:00,500\nEnd\n");
        m_flow.release = QStringLiteral("Film.2010.PAL.DVDRip");
        m_flow.ratePoint = std::chrono::seconds(75);
        emit m_engine->durationChanged(qint64(110) * 60 * 1000000);
        sheet->refresh();
        QTRY_COMPARE(item("subRateMark")->opacity(), 1.0);
        QVERIFY(!shows("subNoSubtitleNote"));
        QCOMPARE(sheet->spanText(), QStringLiteral("01:38:00 / 01:50:00  (89%)"));
        QVERIFY(shows("subDiag.sub.diagSpan"));
        QCOMPARE(sheet->subtitleFpsText(), QStringLiteral("25.0"));
        QCOMPARE(sheet->ratePointText(), QStringLiteral("Point 1 at 01:15"));
    }

    // "Adjust position": the sheet closes, the mode starts, focus lands on
    // the lift-plus button.
    void adjustPosition()
    {
        build();
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QSignalSpy closed(sheet, &PlayerSheetState::closed);
        sheet->adjustPosition();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_state->sheet());
        QVERIFY(m_flow.calls.contains("adjust"));
        QVERIFY(m_flow.calls.contains("closed"));
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-lift-plus"));
    }

    // The online section's four states and its per-language values.
    void onlineSection()
    {
        build();
        subs::CachedSubtitle saved;
        saved.lang = QStringLiteral("en");
        saved.name = QStringLiteral("English");
        saved.variantKey = QStringLiteral("v9");
        subs::CachedSubtitle second = saved;
        second.n = 2;
        second.variantKey = QStringLiteral("v2");
        m_flow.saved = { saved, second };
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        // Before any search: the button, no refresh.
        QVERIFY(shows("subOnlineSearch"));
        QVERIFY(!shows("subOnlineRefresh"));
        QVERIFY(!shows("subSearchTarget"));
        QVERIFY(shows("subSavedBlock"));
        QStringList savedLabels;
        for (const QVariant& r : sheet->savedRows())
            savedLabels.append(r.toMap().value("label").toString());
        QCOMPARE(savedLabels, QStringList({ "English", "English \u00B7 Version 2" }));
        sheet->pickSaved(1);
        QVERIFY(m_flow.calls.contains("pick v2 announce"));

        // Searching, guessed by name only.
        m_flow.searching = true;
        m_flow.query = SubtitleQuery { std::nullopt, std::nullopt, QStringLiteral("Title"), 2010, 1, 2 };
        sheet->refresh();
        QTRY_COMPARE(item("subSearchTargetText")->property("text").toString(),
            QStringLiteral("Title (2010)  S1\u00B7E2"));
        QCOMPARE(item("subSearchTargetCaption")->property("text").toString(), trIn(u"en", u"sub.matchGuess"));
        QVERIFY(shows("subOnlineSearch"));
        QVERIFY(!sheet->queryExact());

        // Results: one language with one version, one with three.
        m_flow.searching = false;
        m_flow.query->imdb = QStringLiteral("tt123");
        m_flow.languages = QList<OnlineLanguage> { { "en", "English" }, { "fr", "Fran\u00E7ais" } };
        auto option = [](const char* lang, const char* ref) {
            SubtitleOption o;
            o.lang = QString::fromLatin1(lang);
            o.ref = QString::fromLatin1(ref);
            o.provider = QStringLiteral("<b>prov</b>");
            return o;
        };
        m_flow.options = { option("en", "e1"), option("fr", "f1"), option("fr", "f2"), option("fr", "f3") };
        sheet->refresh();
        QTRY_VERIFY(shows("subOnlineResults"));
        QVERIFY(!shows("subOnlineSearch"));
        QVERIFY(shows("subOnlineRefresh"));
        QVERIFY(sheet->queryExact());
        QVERIFY(!shows("subVersions.en"));
        QVERIFY(shows("subVersions.fr"));
        QVERIFY(shows("subAutoHint"));
        QVariantMap fr = sheet->languageRows().value(1).toMap();
        QCOMPARE(fr.value("versions").toInt(), 3);
        QVERIFY(fr.value("longPress").toBool());
        QVERIFY(!sheet->languageRows().value(0).toMap().value("longPress").toBool());
        // A long press offers the versions only where there are several.
        auto longPress = [this](const char* name) {
            QObject* tile = item(QString::fromLatin1(name))->property("tileState").value<QObject*>();
            bool taken = false;
            QMetaObject::invokeMethod(tile, "longPress", Q_RETURN_ARG(bool, taken));
            return taken;
        };
        QVERIFY(!longPress("subLanguage.en"));
        QVERIFY(longPress("subLanguage.fr"));
        QVERIFY(m_flow.calls.contains("picker fr"));
        m_flow.calls.clear();
        sheet->openVersions(QStringLiteral("en"));
        QVERIFY(!m_flow.calls.contains("picker en"));
        sheet->openVersions(QStringLiteral("fr"));
        QVERIFY(m_flow.calls.contains("picker fr"));

        // During the auto pick of French: progress, no versions button; the
        // other language offers no long press.
        m_flow.autoLang = QStringLiteral("fr");
        m_flow.autoTotal = 3;
        m_flow.autoTry = 2;
        sheet->refresh();
        fr = sheet->languageRows().value(1).toMap();
        QVERIFY(fr.value("busy").toBool());
        QCOMPARE(fr.value("progress").toString(), QStringLiteral("2/3"));
        QCOMPARE(fr.value("versions").toInt(), 0);
        QTRY_VERIFY(!shows("subVersions.fr"));
        m_flow.calls.clear();
        sheet->openVersions(QStringLiteral("fr"));
        QVERIFY(m_flow.calls.isEmpty());
        sheet->pickLanguage(QStringLiteral("en"));
        QCOMPARE(m_flow.calls, QStringList({ "autoPick en" }));

        // Every language single-version: no hint. Nothing found: the error
        // or the fallback line.
        m_flow.autoLang.clear();
        m_flow.options = { option("en", "e1"), option("fr", "f1") };
        sheet->refresh();
        QTRY_VERIFY(!shows("subAutoHint"));
        m_flow.languages = QList<OnlineLanguage> {};
        sheet->refresh();
        QTRY_VERIFY(shows("subNoResult"));
        QCOMPARE(item("subNoResult")->property("text").toString(), trIn(u"en", u"sub.noneFound"));
        sheet->refreshSearch();
        QVERIFY(m_flow.calls.contains("refresh"));
    }

    // The controls' buttons open the sheets; the back key closes a sheet and
    // leaves the player where it was, with the controls up.
    void openedFromTheControls()
    {
        build();
        m_state->wakeControls();
        QTRY_VERIFY(shows(QStringLiteral("overlaySubtitles")));
        QQuickItem* button = item(QStringLiteral("overlaySubtitles"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(qobject_cast<SubtitleSheetState*>(m_state->sheet()));
        QTRY_VERIFY(item(QStringLiteral("subtitleSheet")));
        // Automatic is the selected row and takes the focus.
        QTRY_VERIFY(item(QStringLiteral("subTrackRow0"))->hasActiveFocus());
        QSignalSpy leave(m_state, &PlayerScreenState::leaveRequested);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!m_state->sheet());
        QCOMPARE(leave.count(), 0);
        QTRY_VERIFY(m_state->focusInsideControls());
        QTRY_VERIFY(shows(QStringLiteral("overlayAudio")));
        button = item(QStringLiteral("overlayAudio"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(qobject_cast<AudioSheetState*>(m_state->sheet()));
        QTRY_VERIFY(item(QStringLiteral("audioRow0")) && item(QStringLiteral("audioRow0"))->hasActiveFocus());
    }

    // The message banner follows the flow's message line.
    void messageBanner()
    {
        build();
        m_flow.message = QStringLiteral("<img src=x> Load a subtitle first");
        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(shows("sheetMessage"));
        m_flow.message.clear();
        sheet->refresh();
        QTRY_VERIFY(!shows("sheetMessage"));
    }

    // The audio sheet: automatic and the captured tracks; the mark follows
    // the engine; a visible sync prompt is answered later first.
    void audioSheet()
    {
        build();
        emit m_engine->tracksChanged(withPseudoTracks(
            { engineTrack("audio", "1", "und", "Stereo"), engineTrack("audio", "2", "fre", "") }, {}));
        m_subs->prompt = true;
        m_state->openAudioSheet();
        auto* sheet = qobject_cast<AudioSheetState*>(m_state->sheet());
        QVERIFY(sheet);
        QCOMPARE(m_subs->calls.filter("defer").size(), 1);
        QTRY_VERIFY(item("audioSheet"));
        QCOMPARE(rowLabels(sheet->rows()), QStringList({ "Automatic*", "not stated \u2014 Stereo", "FRE" }));
        QVERIFY(!shows("audioNone"));
        // Tracks reported later are not listed until the sheet opens again.
        emit m_engine->tracksChanged(
            withPseudoTracks({ engineTrack("audio", "1", "und", "Stereo"),
                                 engineTrack("audio", "2", "fre", ""), engineTrack("audio", "3", "ger", "") },
                {}));
        QCOMPARE(sheet->rows().size(), 3);
        QTRY_VERIFY(item("audioRow2"));
        QMetaObject::invokeMethod(item("audioRow2"), "tap");
        QCOMPARE(m_engine->writes.last().name, QStringLiteral("aid"));
        QCOMPARE(m_engine->writes.last().value, QStringLiteral("2"));
        QVERIFY(m_state->sheet()); // stays open
        m_engine->reportSelectedTracks("2", "no");
        QCOMPARE(rowLabels(sheet->rows()), QStringList({ "Automatic", "not stated \u2014 Stereo", "FRE*" }));
        sheet->dismiss();
        QTRY_VERIFY(!item("audioSheet"));
    }

    void audioSheetWithoutTracks()
    {
        build();
        m_state->openAudioSheet();
        auto* sheet = qobject_cast<AudioSheetState*>(m_state->sheet());
        QVERIFY(sheet);
        QTRY_VERIFY(shows("audioNone"));
        QCOMPARE(rowLabels(sheet->rows()), QStringList({ "Automatic*" }));
    }

    // Over the player's own flow: the open flag follows the sheet, the dark
    // box is the flow's (stored), "Adjust position" starts its mode and its
    // bar's lift-plus button takes focus; "Off" drops the external subtitle.
    void overThePlayersFlow()
    {
        PlayerSubtitlesOptions options;
        options.storage = m_storage.get();
        m_storage->setSubtitleDarkBox(false);
        PlayerSubtitles flow(*m_store, options);
        PlayerScreenDeps deps;
        deps.timings = fastPlayerTimings();
        // The fake engine never starts a picture here: no watchdog failure may
        // take the sheet's focus on a slow machine.
        deps.timings.watchdog = std::chrono::minutes(10);
        deps.host = &m_host;
        deps.subtitles = &flow;
        deps.createEngine = [this]() {
            auto e = std::make_unique<FakeEngine>();
            m_engine = e.get();
            return e;
        };
        QString error;
        m_view = PlayerScreen(std::make_shared<const ItemVector>(ItemVector { sheetFilm() }), 0)
                     .build(*m_qml, m_window->contentItem(), deps, &error);
        QVERIFY2(m_view, qPrintable(error));
        m_state = PlayerScreen::stateOf(m_view);
        PlayerStateTarget target(m_state);
        flow.attach(&target);
        QTRY_VERIFY(m_engine && m_engine->commands.filter("loadfile").size() == 1);
        VideoParams params;
        params.width = 320;
        params.height = 180;
        params.pixelFormat = QStringLiteral("yuv420p");
        emit m_engine->videoParamsChanged(params); // started: no watchdog failure
        QTRY_VERIFY(m_state->started());
        if (!m_state->subtitleFocusNode(QStringLiteral("sub-lift-plus"))->item()) {
            m_liftPlus = new QQuickItem(m_view);
            m_liftPlus->setSize({ 40, 40 });
            m_state->subtitleFocusNode(QStringLiteral("sub-lift-plus"))->bindItem(m_liftPlus);
        }

        SubtitleSheetState* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(flow.subtitleSheetState(), sheet);
        QVERIFY(flow.subtitleSheetOpen());
        sheet->setDarkBox(true);
        QVERIFY(flow.darkBoxOn());
        QVERIFY(m_state->subtitleDarkBox());
        QVERIFY(m_storage->subtitleDarkBox());
        QVERIFY(sheet->darkBox());
        sheet->chooseTrack(1);
        QCOMPARE(m_engine->writes.last().value, QStringLiteral("no"));
        QVERIFY(!flow.externalSubtitleActive());

        sheet->adjustPosition();
        QVERIFY(!m_state->sheet());
        QVERIFY(!flow.subtitleSheetOpen());
        QVERIFY(flow.positionAdjustMode());
        QTRY_COMPARE(primaryLabel(), QStringLiteral("sub-lift-plus"));
        flow.closePositionAdjust(false);
        delete m_view;
        m_view = nullptr;
        drainEvents();
    }

    // The renderer: joined texts, the scale of the area, the lift, the box,
    // the adjust-mode sample, and markup shown as characters (nothing fetched).
    void renderer()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        build();
        QQuickItem* box = item(QStringLiteral("subtitleBox"));
        QVERIFY(box);
        QVERIFY(!box->isVisible());
        m_engine->reportSubtitleTexts({ QStringLiteral(" word "), QString() });
        QQuickItem* line = item(QStringLiteral("subtitleLine"));
        QTRY_COMPARE(line->property("text").toString(), QStringLiteral("word"));
        QVERIFY(box->isVisible());
        // 1280 x 720: 36 px drawn at 24 px; the box's bottom 28 px up.
        QCOMPARE(line->property("font").value<QFont>().pixelSize(), 24);
        QCOMPARE(box->y() + box->height(), 720.0 - 28.0);
        const QString markup
            = QStringLiteral("<img src=\"%1/x.png\"><b>bold</b>").arg(server.baseUrl().toString());
        m_engine->reportSubtitleTexts({ markup, QStringLiteral("second") });
        QTRY_COMPARE(line->property("text").toString(), markup + QStringLiteral("\nsecond"));
        QCOMPARE(line->property("textFormat").toInt(), int(Qt::PlainText));
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 0);

        // 1920 x 1080 with lift 10: full size, bottom 568 px up; the dark box
        // replaces the outline.
        m_window->resize(1920, 1080);
        PlayerSubtitleStyle style = m_state->subtitleStyle();
        style.lift = 10;
        style.darkBox = true;
        m_state->setSubtitleStyle(style);
        QTRY_COMPARE(line->property("font").value<QFont>().pixelSize(), 36);
        QTRY_COMPARE(box->y() + box->height(), 1080.0 - 568.0);
        QCOMPARE(box->property("color").value<QColor>(), QColor(Qt::black));

        // Nothing to show: drawn only while the adjust mode is on.
        m_engine->reportSubtitleTexts({ QString(), QString() });
        QTRY_VERIFY(!box->isVisible());
        m_flow.adjustOn = true;
        m_state->notifySubtitleStateChanged();
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(line->property("text").toString(), QStringLiteral("Subtitle preview text"));
    }
};

QTEST_MAIN(SubtitleSheetTest)
#include "tst_subtitle_sheet.moc"
