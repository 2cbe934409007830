// The top bar's update and release-note actions against a fake backend
// (manifest and changelog routes), a real preferences file and a root state
// whose dialog layer is this test: the badges after the check and the
// changelog, what opening each panel marks as seen and when, the "Update
// now" hand-over to the update dialog, one panel at a time, and the
// download page's notice when no browser opens.
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "library/settings_dialogs.h"
#include "portal/home_updates.h"
#include "support/fake_http_server.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;

namespace {

QByteArray manifest(const QByteArray& version, int build)
{
    return "{\"build\":" + QByteArray::number(build) + ",\"version\":\"" + version
        + "\",\"notes\":\"Notes\",\"files\":{\"windows-setup.exe\":{\"size\":1048576,\"sha256\":\""
        + QByteArray(64, 'a') + "\"}}}";
}

const QByteArray kChangelog = R"({"versions": [
  {"version": "2.3.1", "date": "2026-01-05", "changes": [{"type": "new", "text": {"en": "Faster start"}}]},
  {"version": "2.3.0", "date": "2025-12-01", "changes": [{"type": "fixed", "text": "Crash"}]},
  {"version": "2.2.5", "changes": []},
  {"version": "2.2.0", "changes": []}]})";

} // namespace

class HomeUpdatesTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_backend;
    std::unique_ptr<test::TempAppFolder> m_folder;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<RootState> m_root;
    std::unique_ptr<UpdateService> m_service;
    std::unique_ptr<Changelog> m_changelog;
    std::unique_ptr<HomeUpdates> m_updates;
    QString m_appVersion;
    bool m_openerWorks = true;
    QStringList m_opened;
    // The dialog layer: what was asked to show, in order.
    QList<QPointer<QObject>> m_shown;

    QObject* lastShown() { return m_shown.isEmpty() ? nullptr : m_shown.last().data(); }
    template <typename T> T* shownAs() { return qobject_cast<T*>(lastShown()); }

    void make()
    {
        m_updates.reset();
        m_changelog.reset();
        m_service.reset();
        UpdateServiceOptions so;
        so.baseUrl = m_backend.baseUrl().toString();
        so.appInfo = { QStringLiteral("2.3.1"), QStringLiteral("5") };
        so.quit = [] {};
        m_service = std::make_unique<UpdateService>(so);
        ChangelogOptions co;
        co.baseUrl = m_backend.baseUrl().toString();
        m_changelog = std::make_unique<Changelog>(co);
        HomeUpdatesOptions o;
        o.service = m_service.get();
        o.changelog = m_changelog.get();
        o.storage = m_storage.get();
        o.root = m_root.get();
        o.baseUrl = m_backend.baseUrl().toString() + QStringLiteral("//");
        o.appVersion = [this] { return m_appVersion; };
        o.openUrl = [this](const QString& url) {
            m_opened << url;
            return m_openerWorks;
        };
        m_updates = std::make_unique<HomeUpdates>(o);
    }
    void refresh() { QCoro::waitFor(m_updates->refreshUpdateAndChangelog()); }

private slots:
    void initTestCase()
    {
        test::installMemoryLanguage(this);
        QVERIFY(m_backend.listen());
    }

    void init()
    {
        m_folder = std::make_unique<test::TempAppFolder>();
        StorageOptions so;
        so.settingsPath = m_folder->iniPath();
        so.supportDirectory = m_folder->path();
        m_storage = std::make_unique<StorageService>(so);
        m_storage->init();
        m_root = std::make_unique<RootState>(nullptr);
        m_shown.clear();
        connect(m_root.get(), &RootState::dialogRequested, this,
            [this](const QUrl&, QObject* state) { m_shown << QPointer<QObject>(state); });
        m_backend.clearRoutes();
        m_backend.clearRequests();
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest("2.4.0", 10)));
        m_backend.route("/dl/changelog.json", FakeResponse::json(kChangelog));
        m_appVersion = QStringLiteral("2.3.1");
        m_openerWorks = true;
        m_opened.clear();
        make();
    }
    void cleanup()
    {
        m_updates.reset();
        QTest::qWait(20); // dialog states go on a later turn
    }

    // A newer version offered and never seen: one notification; opening the
    // panel marks it seen (installed or not); a later, newer offer brings the
    // badge back.
    void notificationBadgeFollowsTheSeenVersion()
    {
        QSignalSpy changed(m_updates.get(), &HomeUpdates::countsChanged);
        refresh();
        QCOMPARE(m_updates->counts(), (TopBarCounts { 1, 1 }));
        QVERIFY(m_updates->updateAvailable());
        QVERIFY(changed.count() >= 1);

        m_updates->openPanel(QStringLiteral("notifications"));
        auto* panel = shownAs<NotificationsPanelState>();
        QVERIFY(panel);
        QCOMPARE(m_storage->noticeSeenVersion(), std::optional<QString>(QStringLiteral("2.4.0")));
        QCOMPARE(m_updates->counts().notifications, 0);
        QVERIFY(panel->updateOffered());
        QVERIFY(panel->contentTakesFocus());
        QCOMPARE(panel->updateBody(), QStringLiteral("Version 2.4.0 is ready to install."));
        panel->ok();
        QTRY_VERIFY(!m_updates->isShowing());
        QCOMPARE(m_shown.size(), 1); // OK does not open the update dialog

        // The same offer at a later start stays seen.
        make();
        refresh();
        QCOMPARE(m_updates->counts().notifications, 0);
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest("2.5.0", 11)));
        refresh();
        QCOMPARE(m_updates->counts().notifications, 1);
    }

    // "Update now" closes the panel, then the update dialog shows and starts
    // its one check when it opens.
    void updateNowOpensTheUpdateDialog()
    {
        refresh();
        m_updates->openPanel(QStringLiteral("notifications"));
        auto* panel = shownAs<NotificationsPanelState>();
        QVERIFY(panel);
        panel->updateNow();
        QVERIFY(!panel->isOpen());
        QTRY_VERIFY(shownAs<UpdateDialogState>());
        auto* dialog = shownAs<UpdateDialogState>();
        QVERIFY(m_updates->isShowing());
        const int checks = int(m_backend.requestsTo("/dl/manifest.json").size());
        dialog->opened();
        dialog->opened();
        QTRY_VERIFY(!dialog->checking());
        QCOMPARE(int(m_backend.requestsTo("/dl/manifest.json").size()), checks + 1);
        QCOMPARE(dialog->foundText(), QStringLiteral("Version 2.4.0 is available"));
        dialog->close();
        QTRY_VERIFY(!m_updates->isShowing());
    }

    void noUpdateShowsNoCard()
    {
        m_backend.route("/dl/manifest.json", FakeResponse::json(manifest("2.3.1", 5)));
        refresh();
        QCOMPARE(m_updates->counts().notifications, 0);
        m_updates->openPanel(QStringLiteral("notifications"));
        auto* panel = shownAs<NotificationsPanelState>();
        QVERIFY(panel);
        QVERIFY(!panel->updateOffered());
        QVERIFY(!panel->contentTakesFocus());
        QCOMPARE(m_storage->noticeSeenVersion(), std::optional<QString>());
        panel->dismiss();
    }

    // Release notes of the installed version, not read yet: one message;
    // opening writes the version before the panel shows.
    void messagesBadgeAndPanel()
    {
        m_storage->setChangelogSeenVersion(QStringLiteral("2.3.0"));
        refresh();
        QCOMPARE(m_updates->counts().messages, 1);
        std::optional<QString> seenWhenShown;
        connect(m_updates.get(), &HomeUpdates::panelOpened, this,
            [&] { seenWhenShown = m_storage->changelogSeenVersion(); });
        m_updates->openPanel(QStringLiteral("messages"));
        auto* panel = shownAs<MessagesPanelState>();
        QVERIFY(panel);
        QCOMPARE(seenWhenShown, std::optional<QString>(QStringLiteral("2.3.1")));
        QCOMPARE(m_updates->counts().messages, 0);
        QCOMPARE(panel->messageBlocks().size(), size_t(3));
        QCOMPARE(panel->messageBlocks()[0].heading, QStringLiteral("What's new in 2.3.1"));
        QCOMPARE(panel->messageBlocks()[2].heading, QStringLiteral("v2.2.5"));
        panel->ok();
        QTRY_VERIFY(!m_updates->isShowing());
        QCOMPARE(m_updates->counts().messages, 0);
    }

    // Before the version is known and without a check: no badge, and the
    // panel says "No messages" without writing anything.
    void emptyVersionWritesNothing()
    {
        m_appVersion.clear();
        QCoro::waitFor(m_changelog->fetchChangelog());
        QCOMPARE(m_updates->counts(), (TopBarCounts { 0, 0 }));
        m_updates->openPanel(QStringLiteral("messages"));
        auto* panel = shownAs<MessagesPanelState>();
        QVERIFY(panel);
        QVERIFY(panel->messageBlocks().empty());
        QCOMPARE(m_storage->changelogSeenVersion(), std::optional<QString>());
        panel->ok();
    }

    // A failed check still fetches the changelog, and the badges follow it.
    void failedCheckStillFetchesTheChangelog()
    {
        m_backend.route("/dl/manifest.json", FakeResponse::withStatus(500));
        QSignalSpy changed(m_updates.get(), &HomeUpdates::countsChanged);
        refresh();
        QCOMPARE(m_backend.requestsTo("/dl/changelog.json").size(), 1);
        QVERIFY(!m_updates->updateAvailable());
        QCOMPARE(m_updates->counts(), (TopBarCounts { 0, 1 }));
        QCOMPARE(changed.count(), 1);
    }

    void onePanelAtATime()
    {
        m_updates->openPanel(QStringLiteral("account"));
        auto* account = shownAs<AccountPanelState>();
        QVERIFY(account);
        QCOMPARE(account->keyRow()->value(), m_storage->deviceKey());
        QCOMPARE(account->idRow()->value(), m_storage->deviceId());
        QVERIFY(account->keyRow()->autofocus());
        m_updates->openPanel(QStringLiteral("messages"));
        m_updates->openPanel(QStringLiteral("update"));
        QCOMPARE(m_shown.size(), 1);
        account->dismiss();
        QTRY_VERIFY(!m_updates->isShowing());
        m_updates->openPanel(QStringLiteral("messages"));
        QCOMPARE(m_shown.size(), 2);
        shownAs<MessagesPanelState>()->ok();
    }

    // The download page is the base without its trailing "/" + "/download";
    // when no browser opens it, a notice gives the address.
    void downloadPageNotice()
    {
        const QString page = m_backend.baseUrl().toString() + QStringLiteral("/download");
        QCOMPARE(m_updates->downloadPageUrl(), page);
        m_updates->openDownloadPage();
        QCOMPARE(m_opened, QStringList { page });
        QCOMPARE(m_shown.size(), 0);
        m_openerWorks = false;
        m_updates->openDownloadPage();
        auto* notice = shownAs<NoticeDialogState>();
        QVERIFY(notice);
        QCOMPARE(notice->title(), QStringLiteral("App Update"));
        QCOMPARE(notice->body(), page);
        notice->ok();
    }
};

QTEST_MAIN(HomeUpdatesTest)
#include "tst_home_updates.moc"
