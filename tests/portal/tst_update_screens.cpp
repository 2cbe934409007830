// The top-bar panels and the update dialog in the root window, driven by
// keys against a fake backend, in English and Arabic: the account panel's
// focus order (key, id, OK) and its copy confirmation, the messages panel's
// body scrolling 150 px per arrow key until its end, the notifications
// panel's "Update now" into the update dialog, and the dialog's states
// (checking, found, up to date, check failed, no installer, downloading
// without a length, a digest error under the release).
// With VEXO_SHOT_DIR set, each view is also saved there as a PNG.
#include "core/base/memory_monitor.h"
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "portal/home_updates.h"
#include "support/fake_http_server.h"
#include "support/find_item.h"
#include "support/recording_launcher.h"

#include <QCryptographicHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using namespace vexo::test;

namespace {

// Served whole in the digest test. Where the manifest carries its digest, the file is either not
// downloaded or stalls before its first byte.
const QByteArray kInstaller = QByteArray(400000, 'i');

// The notes hold an escaped line break and a bold tag on purpose: the dialog must show them as
// plain text, with the tag visible rather than applied. As in the other helpers, files must
// already be valid JSON.
QByteArray manifest(const QByteArray& version, int build, const QByteArray& files)
{
    return "{\"build\":" + QByteArray::number(build) + ",\"version\":\"" + version
        + "\",\"notes\":\"Faster start-up.\\nSubtitles <b>no longer</b> drift.\",\"files\":" + files + "}";
}

// Pass the served bytes for a matching digest, or any others for a download that must fail. The
// size is 5.5 times 1048576 bytes, which the dialog is expected to round to "6 MB".
QByteArray installerEntry(const QByteArray& digestOf)
{
    return "{\"windows-setup.exe\":{\"size\":5767168,\"sha256\":\""
        + QCryptographicHash::hash(digestOf, QCryptographicHash::Sha256).toHex() + "\"}}";
}

// Builds a changelog whose newest release has 24 long entries, so the messages panel overflows by
// well over two scroll steps. Each entry has an English and an Arabic text, which lets the same
// data serve both language runs.
QByteArray longChangelog()
{
    QByteArray changes;
    for (int i = 0; i < 24; ++i) {
        if (i)
            changes += ",";
        // The kinds go round in threes: entry 0 is new, 1 is fixed, 2 is changed, 3 is new again.
        const char* kind = i % 3 == 0 ? "new" : (i % 3 == 1 ? "fixed" : "changed");
        changes += "{\"type\":\"" + QByteArray(kind) + "\",\"text\":{\"en\":\"Change number "
            + QByteArray::number(i + 1) + " of this release, long enough to wrap over two lines here.\","
            + "\"ar\":\"التغيير رقم " + QByteArray::number(i + 1)
            + " في هذا الإصدار، وهو طويل بما يكفي ليمتد على سطرين هنا.\"}}";
    }
    // The older releases vary the shape of the data: 1.9.0 has a date that is no date and a bare
    // string as text, 1.8.0 has no date and a text in neither of the tested languages, and 1.7.0
    // makes a fourth release.
    return "{\"versions\":[{\"version\":\"2.0.0\",\"date\":\"2026-01-05\",\"changes\":[" + changes
        + "]},{\"version\":\"1.9.0\",\"date\":\"soon\",\"changes\":[{\"type\":\"fixed\",\"text\":\"Crash on "
          "start\"}]},"
          "{\"version\":\"1.8.0\",\"changes\":[{\"type\":\"new\",\"text\":{\"de\":\"Neu\",\"fr\":\"Nouveau\"}"
          "}]},"
          "{\"version\":\"1.7.0\",\"changes\":[{\"type\":\"new\",\"text\":\"Not shown\"}]}]}";
}

} // namespace

// The cases share one window, one storage and one backend, and run in the order they are declared.
// Each case sets the routes it needs and leaves no panel open. The declaration order of the
// members matters too: m_updates holds plain pointers to the service and the changelog, so it
// stands after them and is destroyed before them.
class UpdateScreensTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QTemporaryDir m_temp;
    FakeHttpServer m_backend;
    RootView* m_view = nullptr;
    std::unique_ptr<UpdateService> m_service;
    std::unique_ptr<Changelog> m_changelog;
    std::unique_ptr<HomeUpdates> m_updates;
    // Made once and never emptied, so a check that nothing was started covers all cases up to that
    // point. A new case that lets an installer start would break that check in the Arabic run.
    std::shared_ptr<RecordingLauncher::Log> m_launches = std::make_shared<RecordingLauncher::Log>();
    QStringList m_clipboard;
    QString m_appVersion = QStringLiteral("2.0.0");
    QString m_lang = QStringLiteral("en");

    QQuickWindow* window() { return m_view->window(); }
    // Climbs from the content item to the topmost ancestor before searching, so that popup frames
    // are found as well as the page. Null means the item does not exist; the tests wait for that
    // to know that a panel is really gone and not just hidden.
    QQuickItem* sceneItem(const QString& name)
    {
        QQuickItem* top = window()->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        return findItem(top, name);
    }
    QObject* popupOf(const QString& frame)
    {
        QQuickItem* f = sceneItem(frame);
        return f ? f->property("popup").value<QObject*>() : nullptr;
    }
    // A Qt Quick popup counts as opened only when its enter transition has ended, so waiting for
    // this keeps keys from arriving in the middle of the animation. A missing frame counts as
    // closed.
    bool popupOpen(const QString& frame)
    {
        QObject* p = popupOf(frame);
        return p && p->property("opened").toBool();
    }
    QQuickItem* focused() { return window()->activeFocusItem(); }
    // The focus may sit on an item inside the named one, so descendants count too. It is false
    // when the item is missing or nothing has the focus.
    bool focusIn(const QString& name)
    {
        QQuickItem* item = sceneItem(name);
        QQuickItem* f = focused();
        return item && f && (item == f || item->isAncestorOf(f));
    }
    // A missing item gives a marker instead of an empty string, so it cannot pass for an item that
    // shows no text.
    QString textOf(const QString& name)
    {
        QQuickItem* item = sceneItem(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // An item's visibility in Qt Quick includes that of its parents, so an item in a hidden
    // section does not count as shown.
    bool shows(const QString& name)
    {
        QQuickItem* item = sceneItem(name);
        return item && item->isVisible();
    }

    // Does nothing unless the directory is set, so normal runs skip the 250 ms that let animations
    // settle. The language goes into the name, for example panel-account-en.png, which keeps the
    // Arabic run from overwriting the English pictures.
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VEXO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(250);
        window()->grabWindow().save(
            dir + QLatin1Char('/') + name + QLatin1Char('-') + m_lang + QStringLiteral(".png"));
    }
    // Rebuilds the service, the changelog and the panels' state. A case calls it again to drop a
    // found release or a download that is still going on.
    void make()
    {
        // Goes first because it points to the service and the changelog, which are replaced below.
        m_updates.reset();
        UpdateServiceOptions so;
        so.baseUrl = m_backend.baseUrl().toString();
        // Build 5 is what the manifests are compared with: 4 and 5 mean up to date, 9 is an
        // update.
        so.appInfo = { m_appVersion, QStringLiteral("5") };
        so.tempDir = m_temp.path();
        so.quit = [] {};
        auto log = m_launches;
        so.makeLauncher = [log] { return std::make_unique<RecordingLauncher>(log); };
        m_service = std::make_unique<UpdateService>(so);
        ChangelogOptions co;
        co.baseUrl = m_backend.baseUrl().toString();
        m_changelog = std::make_unique<Changelog>(co);
        HomeUpdatesOptions o;
        o.service = m_service.get();
        o.changelog = m_changelog.get();
        o.baseUrl = m_backend.baseUrl().toString();
        // Asked for at each use, so it gives the member's present value, not a copy made here.
        o.appVersion = [this] { return m_appVersion; };
        o.openUrl = [](const QString&) { return false; };
        // Collects the copied values here, so the system clipboard is left alone.
        o.clipboard = [this](const QString& v) { m_clipboard << v; };
        // The "copied" caption stays up while the test looks for it, however
        // slowly a loaded machine draws.
        o.timings.copyConfirmation = std::chrono::minutes(1);
        m_updates = std::make_unique<HomeUpdates>(o);
    }
    // The root state may take up the new language after the setter has finished, hence the wait.
    // m_lang follows last, so pictures carry the new code only once the switch has worked.
    void chooseLanguage(const QString& code)
    {
        QCoro::waitFor(AppLanguage::instance()->setLanguage(code));
        QTRY_COMPARE(RootState::instance()->languageCode(), code);
        m_lang = code;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        QVERIFY(m_temp.isValid());
        // Set before the storage is first used, so that on platforms that follow this variable the
        // test writes to its own temporary directory and not to the user's data.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
        QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
        QVERIFY(m_backend.listen());
        MemoryMonitor::createInstance();
        StorageService& storage = StorageService::instance();
        storage.init();
        storage.saveLanguage(QStringLiteral("en"));
        storage.addPlaylist(PlaylistEntry(QStringLiteral("7"), QStringLiteral("Living Room Panel"),
            QStringLiteral("http://panel.example:8080"), QStringLiteral("xtream"), QStringLiteral("user"),
            QStringLiteral("pw")));
        storage.setActivePlaylist(QStringLiteral("7"));
        XtreamAccountInfo account;
        account.status = QStringLiteral("Active");
        // Counted from now, so the account has not expired whenever the test is run.
        account.expiresAt = QDateTime::currentDateTime().addDays(5);
        storage.saveXtreamAccount(account);
        m_backend.route("/dl/changelog.json", FakeResponse::json(longChangelog()));

        // The test object becomes the parent and so the owner. The home page is set before
        // start(), which puts a blank page behind the panels.
        m_view = new RootView(this);
        RootState::instance()->setHomePage(
            QUrl::fromLocalFile(QStringLiteral(VEXO_SOURCE_DIR "/tests/portal/BlankPage.qml")));
        m_view->followLanguage();
        const StepFailure failure = m_view->start();
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->requestActivate();
        // An item gets active focus only in an active window, so each focus check below depends on
        // this.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        make();
    }

    // Key first, then id, then OK; Enter on a copy button copies and says so.
    void accountPanelByKeys()
    {
        // Emptied because arabic() runs this function a second time, and the copied values are
        // compared as a whole list.
        m_clipboard.clear();
        m_updates->openPanel(QStringLiteral("account"));
        QTRY_VERIFY(popupOpen(QStringLiteral("accountPanel")));
        QTRY_VERIFY(focusIn(QStringLiteral("deviceKeyRow")));
        QCOMPARE(sceneItem(QStringLiteral("deviceKeyRow"))
                     ->property("rowState")
                     .value<QObject*>()
                     ->property("value"),
            QVariant(StorageService::instance().deviceKey()));
        // Looks for the word inside the line, as the status may hold more than that, and in the
        // current language.
        QVERIFY(textOf(QStringLiteral("subscriptionStatus")).contains(vexo::tr(u"acct.active")));
        QCOMPARE(textOf(QStringLiteral("subscriptionName")), QStringLiteral("Living Room Panel"));
        // The key row already has the focus from the opening, so Enter copies the key without any
        // move. The copy is expected at once; only the caption is waited for.
        QTest::keyClick(window(), Qt::Key_Return);
        QCOMPARE(m_clipboard, QStringList { StorageService::instance().deviceKey() });
        QTRY_VERIFY(shows(QStringLiteral("copiedText")));
        shot(QStringLiteral("panel-account"));
        QTest::keyClick(window(), Qt::Key_Down);
        QTRY_VERIFY(focusIn(QStringLiteral("deviceIdRow")));
        QTest::keyClick(window(), Qt::Key_Down);
        QTRY_VERIFY(focusIn(QStringLiteral("panelOk")));
        // Short content: down with nothing below changes nothing.
        QTest::keyClick(window(), Qt::Key_Down);
        QVERIFY(focusIn(QStringLiteral("panelOk")));
        QTest::keyClick(window(), Qt::Key_Up);
        QTRY_VERIFY(focusIn(QStringLiteral("deviceIdRow")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!sceneItem(QStringLiteral("accountPanel")));
        // The panel leaves the scene first and the state may follow, so both are awaited before
        // the next case opens something.
        QTRY_VERIFY(!m_updates->isShowing());
    }

    // OK has the focus; each arrow key scrolls 150 px, the last step is
    // shorter, and up goes back.
    void messagesPanelScrolls()
    {
        // With 1.9.0 as the last seen release, only 2.0.0 is new, which gives one message. Opening
        // the panel marks it as seen and the count falls to 0, so the Arabic run needs this line
        // again.
        StorageService::instance().setChangelogSeenVersion(QStringLiteral("1.9.0"));
        // The count is read right below, so the changelog has to be there first.
        QCoro::waitFor(m_changelog->fetchChangelog());
        QCOMPARE(m_updates->counts().messages, 1);
        m_updates->openPanel(QStringLiteral("messages"));
        QTRY_VERIFY(popupOpen(QStringLiteral("messagesPanel")));
        QTRY_VERIFY(focusIn(QStringLiteral("panelOk")));
        QCOMPARE(m_updates->counts().messages, 0);
        QQuickItem* body = sceneItem(QStringLiteral("panelBody"));
        QVERIFY(body);
        QCOMPARE(body->height(), 460.0);
        QCOMPARE(
            textOf(QStringLiteral("releaseHeading")), vexo::trArgs(u"msg.whatsNew", { { "v", "2.0.0" } }));
        shot(QStringLiteral("panel-messages"));
        // The furthest scroll position is the content's height less the 460 px that are visible.
        // It must exceed 300, or the two full steps checked first would already hit the end.
        const double maxY = body->property("contentHeight").toDouble() - body->height();
        QVERIFY(maxY > 300);
        QTest::keyClick(window(), Qt::Key_Down);
        QTRY_COMPARE(body->property("contentY").toDouble(), 150.0);
        // This press and the repeat below come without a wait in between. Steps must add to the
        // target of the running scroll, not to where it happens to be: 150 becomes 300, then 450,
        // or maxY if that is smaller.
        QTest::keyClick(window(), Qt::Key_Down);
        // A held key's repeats scroll too, each while the last still runs.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(window(), &repeat);
        QTRY_COMPARE(body->property("contentY").toDouble(), std::min(450.0, maxY));
        // Forty steps ask for up to 6000 px more. The position has to stop exactly at the end, and
        // the surplus presses must not move the focus away from OK.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(window(), Qt::Key_Down);
        QTRY_COMPARE(body->property("contentY").toDouble(), maxY);
        QVERIFY(focusIn(QStringLiteral("panelOk")));
        shot(QStringLiteral("panel-messages-end"));
        QTest::keyClick(window(), Qt::Key_Up);
        // Up takes a full step from the end itself, so the surplus presses were not saved up: with
        // a maxY of 1000 it lands on 850.
        QTRY_COMPARE(body->property("contentY").toDouble(), maxY - 150);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!sceneItem(QStringLiteral("messagesPanel")));
    }

    void notificationsWithoutUpdate()
    {
        // The offered build 5 is the running one, so there is nothing to notify about.
        m_backend.route(
            "/dl/manifest.json", FakeResponse::json(manifest("2.0.0", 5, installerEntry(kInstaller))));
        // Run to its end before the panel opens, so the panel has a settled result and its content
        // can be checked without waiting.
        QCoro::waitFor(m_service->checkForUpdate());
        m_updates->openPanel(QStringLiteral("notifications"));
        QTRY_VERIFY(popupOpen(QStringLiteral("notificationsPanel")));
        QVERIFY(shows(QStringLiteral("noNotifications")));
        QVERIFY(!shows(QStringLiteral("updateCard")));
        QTRY_VERIFY(focusIn(QStringLiteral("panelOk")));
        shot(QStringLiteral("panel-notifications-none"));
        // A tap on the barrier closes the panel.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!sceneItem(QStringLiteral("notificationsPanel")));
    }

    // The card's button has the focus; Enter closes the panel and the update
    // dialog checks, finds the release and installs it; a wrong digest shows
    // in red under the release, with install offered again.
    void updateNowIntoTheDialog()
    {
        // The digest belongs to other bytes than the ones served below, so the download must end
        // in the corrupt error.
        m_backend.route(
            "/dl/manifest.json", FakeResponse::json(manifest("2.1.0", 9, installerEntry("other"))));
        m_backend.route("/dl/windows-setup.exe", FakeResponse::text(kInstaller, "application/octet-stream"));
        // This first check only feeds the notification. The dialog makes a check of its own later,
        // which is why the manifest route can be slowed in between.
        QCoro::waitFor(m_service->checkForUpdate());
        m_updates->openPanel(QStringLiteral("notifications"));
        QTRY_VERIFY(popupOpen(QStringLiteral("notificationsPanel")));
        QTRY_VERIFY(focusIn(QStringLiteral("updateNowButton")));
        QCOMPARE(
            textOf(QStringLiteral("updateBody")), vexo::trArgs(u"notif.updateBody", { { "v", "2.1.0" } }));
        shot(QStringLiteral("panel-notifications-update"));
        // The check of the dialog waits a little, so its spinner shows.
        FakeResponse slow = FakeResponse::json(manifest("2.1.0", 9, installerEntry("other")));
        // Longer than the 250 ms a picture waits, so the spinner is still there when it is taken.
        slow.delayBeforeHeadersMs = 600;
        m_backend.route("/dl/manifest.json", slow);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(popupOpen(QStringLiteral("updateDialogFrame")));
        // Not waited for: the panel must already be gone by the time the dialog has opened.
        QVERIFY(!sceneItem(QStringLiteral("notificationsPanel")));
        QVERIFY(shows(QStringLiteral("updateChecking")));
        shot(QStringLiteral("update-checking"));
        QTRY_VERIFY(shows(QStringLiteral("updateFound")));
        QCOMPARE(textOf(QStringLiteral("updateFoundText")), vexo::trArgs(u"upd.found", { { "v", "2.1.0" } }));
        QCOMPARE(textOf(QStringLiteral("updateSize")), QStringLiteral("6 MB"));
        // Plain text keeps the bold tag in the notes from being read as markup.
        QCOMPARE(
            sceneItem(QStringLiteral("updateNotes"))->property("textFormat").toInt(), int(Qt::PlainText));
        QTRY_VERIFY(focusIn(QStringLiteral("updateFirstButton")));
        QCOMPARE(textOf(QStringLiteral("updateSecondButton")), vexo::tr(u"upd.install"));
        shot(QStringLiteral("update-found"));
        // The second button lies after the first in reading direction, so in a right-to-left
        // layout it is reached with the left key.
        QTest::keyClick(window(), RootState::instance()->rightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        QTRY_VERIFY(focusIn(QStringLiteral("updateSecondButton")));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(textOf(QStringLiteral("updateError")), vexo::tr(u"upd.errCorrupt"));
        QVERIFY(m_launches->startedPaths.isEmpty());
        QVERIFY(shows(QStringLiteral("updateSecondButton")));
        shot(QStringLiteral("update-error"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!sceneItem(QStringLiteral("updateDialogFrame")));
        QTRY_VERIFY(!m_updates->isShowing());
    }

    // No length: the bar runs without a value and the text says 0 %.
    void downloadingWithoutLength()
    {
        m_backend.route(
            "/dl/manifest.json", FakeResponse::json(manifest("2.1.0", 9, installerEntry(kInstaller))));
        // The headers arrive without a length and the body never does, so the dialog stays in its
        // downloading state for as long as the checks need.
        FakeResponse stalled;
        stalled.stallAfterHeaders = true;
        stalled.omitContentLength = true;
        m_backend.route("/dl/windows-setup.exe", stalled);
        m_updates->openPanel(QStringLiteral("update"));
        QTRY_VERIFY(shows(QStringLiteral("updateFound")));
        QTRY_VERIFY(focusIn(QStringLiteral("updateFirstButton")));
        // The state object is taken from the frame, so install is pressed directly; the way there
        // by keys is covered by the case above.
        auto* dialog = sceneItem(QStringLiteral("updateDialogFrame"))
                           ->property("screenState")
                           .value<UpdateDialogState*>();
        QVERIFY(dialog);
        dialog->pressSecond();
        QTRY_VERIFY(shows(QStringLiteral("updateDownloading")));
        QVERIFY(sceneItem(QStringLiteral("updateProgress"))->property("indeterminate").toBool());
        QCOMPARE(
            textOf(QStringLiteral("updateProgressText")), vexo::trArgs(u"upd.downloading", { { "p", "0" } }));
        // The first button turns from Cancel to OK and must have the focus, so that Enter closes
        // the dialog while the download goes on.
        QCOMPARE(textOf(QStringLiteral("updateFirstButton")), vexo::tr(u"common.ok"));
        QTRY_VERIFY(focusIn(QStringLiteral("updateFirstButton")));
        shot(QStringLiteral("update-downloading"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!sceneItem(QStringLiteral("updateDialogFrame")));
        QTRY_VERIFY(!m_updates->isShowing());
        // The stalled download goes on in the service; a new service for the
        // next case.
        make();
    }

    void dialogMessages_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shotName");
        // Build 4 is below the running 5. The message is expected to name 5, the running build,
        // although its argument is called v.
        QTest::newRow("up to date") << manifest("2.0.0", 4, installerEntry(kInstaller)) << 200
                                    << "update-uptodate";
        QTest::newRow("check failed") << QByteArray() << 500 << "update-checkfailed";
        QTest::newRow("no installer")
            << manifest("2.1.0", 9, "{\"windows.zip\":{\"size\":1000}}") << 200 << "update-notsupported";
    }
    // The picture's name also tells the rows apart in the checks below, so renaming one means
    // changing the branches too. An unknown name falls into the no-installer branch.
    void dialogMessages()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, shotName);
        m_backend.route("/dl/manifest.json",
            status == 200 ? FakeResponse::json(answer) : FakeResponse::withStatus(status));
        m_updates->openPanel(QStringLiteral("update"));
        QTRY_VERIFY(popupOpen(QStringLiteral("updateDialogFrame")));
        // The dialog may still be checking when it opens; the texts are final only after this.
        QTRY_VERIFY(!shows(QStringLiteral("updateChecking")));
        QTRY_VERIFY(focusIn(QStringLiteral("updateFirstButton")));
        if (shotName == QLatin1String("update-uptodate")) {
            QCOMPARE(
                textOf(QStringLiteral("updateMessage")), vexo::trArgs(u"upd.upToDate", { { "v", "5" } }));
            QVERIFY(!shows(QStringLiteral("updateSecondButton")));
        } else if (shotName == QLatin1String("update-checkfailed")) {
            QCOMPARE(textOf(QStringLiteral("updateMessage")), vexo::tr(u"upd.errCheck"));
            QCOMPARE(textOf(QStringLiteral("updateFirstButton")), vexo::tr(u"common.ok"));
            QVERIFY(!shows(QStringLiteral("updateSecondButton")));
        } else {
            QCOMPARE(textOf(QStringLiteral("updateError")), vexo::tr(u"upd.notSupported"));
            QCOMPARE(textOf(QStringLiteral("updateSecondButton")), vexo::tr(u"upd.openPage"));
            QCOMPARE(textOf(QStringLiteral("updateFirstButton")), vexo::tr(u"common.cancel"));
        }
        shot(shotName);
        // The focus is on the first button in all three rows, so Enter closes the dialog whether
        // the label reads OK or Cancel.
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!sceneItem(QStringLiteral("updateDialogFrame")));
        QTRY_VERIFY(!m_updates->isShowing());
    }

    // The same screens right to left.
    void arabic()
    {
        chooseLanguage(QStringLiteral("ar"));
        make();
        accountPanelByKeys();
        messagesPanelScrolls();
        notificationsWithoutUpdate();
        updateNowIntoTheDialog();
        make();
        downloadingWithoutLength();
        // Written out here because dialogMessages() fetches its values from a data row, and this
        // case has none.
        m_backend.route("/dl/manifest.json",
            FakeResponse::json(manifest("2.1.0", 9, "{\"windows.zip\":{\"size\":1000}}")));
        m_updates->openPanel(QStringLiteral("update"));
        QTRY_VERIFY(shows(QStringLiteral("updateError")));
        shot(QStringLiteral("update-notsupported"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!m_updates->isShowing());
    }
};

// The views are drawn in a real window, so this test needs an application object with a GUI.
QTEST_MAIN(UpdateScreensTest)
#include "tst_update_screens.moc"
