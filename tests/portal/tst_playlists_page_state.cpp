// The playlists page's state: card subtitles without credentials, the load
// event each type sends (after the store's move), the cards and their
// marks from the controller, the account card rule, and the portal action
// that falls back to the clipboard and a notice.
#include "core/i18n/error_text.h"
#include "core/i18n/translations.h"
#include "core/shell/dialog_service.h"
#include "core/storage/demo_playlist.h"
#include "portal/playlists_page_state.h"
#include "portal/portal_fixture.h"
#include "portal/portal_panel_state.h"
#include "portal/scripted_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using namespace vexo;
using namespace vexo::test;

namespace {

struct PageFixture : PortalFixture {
    std::unique_ptr<ScriptedController> controller;
    std::unique_ptr<PlaylistsPageState> page;
    bool begin()
    {
        if (!start())
            return false;
        controller = std::make_unique<ScriptedController>(storage.get());
        page = std::make_unique<PlaylistsPageState>(
            PlaylistsPageState::Options { storage.get(), client.get(), controller.get() });
        return true;
    }
    QStringList cardIds() const
    {
        QStringList ids;
        for (const QVariant& c : page->cards())
            ids << c.toMap().value("id").toString();
        return ids;
    }
};

PlaylistEntry entry(const QString& id, const QString& type, const QString& url)
{
    return PlaylistEntry(
        id, QStringLiteral("P") + id, url, type, QStringLiteral("user"), QStringLiteral("pw"));
}

} // namespace

class PlaylistsPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void subtitle_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("get.php") << "m3u"
                                 << "http://h:81/get.php?username=u&password=p"
                                 << "http://h:81/get.php";
        QTest::newRow("user info") << "m3u"
                                   << "http://user:pass@h:81/list.m3u#frag"
                                   << "http://h:81/list.m3u";
        QTest::newRow("xtream server") << "xtream"
                                       << "https://panel.example:8443"
                                       << "https://panel.example:8443";
        QTest::newRow("demo") << "demo"
                              << "demo://vexo"
                              << "";
        QTest::newRow("no host") << "m3u_local"
                                 << "C:/lists/mine.m3u"
                                 << "C:/lists/mine.m3u";
    }
    void subtitle()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QTEST(
            playlistSubtitle(PlaylistEntry(QStringLiteral("1"), QStringLiteral("N"), url, type)), "subtitle");
    }

    void eventForType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("load"); // what the controller ran
        QTest::newRow("xtream") << "xtream"
                                << "xtream:5";
        QTest::newRow("m3u") << "m3u"
                             << "m3u:5";
        QTest::newRow("other type") << "iptv"
                                    << "m3u:5";
        QTest::newRow("demo") << "demo"
                              << "stored:__vexo_demo__";
        QTest::newRow("m3u_local") << "m3u_local"
                                   << "stored:5";
        QTest::newRow("direct") << "direct"
                                << "stored:5";
    }
    // The store's move lands before the load runs: a stored load loads the
    // chosen playlist, not the one before. The active one is sent again.
    void eventForType()
    {
        QFETCH(QString, type);
        QFETCH(QString, load);
        PageFixture f;
        QVERIFY(f.begin());
        // The demo is the only entry while no other exists.
        QString id = QString::fromLatin1(kDemoPlaylistId);
        if (type != QLatin1String("demo")) {
            id = QStringLiteral("5");
            f.storage->addPlaylist(entry(id, type, QStringLiteral("http://h/5.m3u")));
            f.storage->addPlaylist(
                entry(QStringLiteral("6"), QStringLiteral("m3u"), QStringLiteral("http://h/6.m3u")));
        }
        QSignalSpy changed(f.page.get(), &PlaylistsPageState::playlistChanged);
        f.page->selectPlaylist(id);
        QCOMPARE(f.storage->activePlaylist()->id, id);
        QTRY_COMPARE(f.controller->loads, QStringList { load });
        QCOMPARE(changed.count(), 1);
        f.page->selectPlaylist(id);
        QTRY_COMPARE(f.controller->loads.size(), 2);
        QCOMPARE(f.controller->loads.last(), load);
        if (type == QLatin1String("xtream")) {
            const auto* x = std::get_if<LoadXtreamPlaylist>(&f.controller->sourceEvents.first());
            QVERIFY(x);
            QCOMPARE(*x,
                (LoadXtreamPlaylist { QStringLiteral("http://h/5.m3u"), QStringLiteral("user"),
                    QStringLiteral("pw"), QStringLiteral("P5"), QStringLiteral("5"), false, false }));
        }
    }

    void cardsFollowTheStoreAndTheController()
    {
        PageFixture f;
        QVERIFY(f.begin());
        QCOMPARE(f.cardIds(), QStringList { QString::fromLatin1(kDemoPlaylistId) });
        f.storage->addPlaylist(
            entry(QStringLiteral("1"), QStringLiteral("m3u"), QStringLiteral("http://h/1.m3u")));
        f.storage->addPlaylist(
            entry(QStringLiteral("2"), QStringLiteral("xtream"), QStringLiteral("http://x:80")));
        QCOMPARE(f.cardIds(), (QStringList { QStringLiteral("2"), QStringLiteral("1") }));
        QCOMPARE(f.page->countText(), trArgs(u"pl.count", { { QStringLiteral("n"), QStringLiteral("2") } }));
        QVariantMap first = f.page->cards().first().toMap();
        QVERIFY(first.value("isActive").toBool());
        QCOMPARE(first.value("kind").toString(), vexo::tr(u"pl.xtream"));
        QCOMPARE(f.page->cards().last().toMap().value("kind").toString(), QStringLiteral("M3U"));

        QSignalSpy changed(f.page.get(), &PlaylistsPageState::changed);
        f.controller->answer = ContentError { QStringLiteral("err.http:503") };
        f.controller->add(LoadStoredPlaylist {});
        QTRY_VERIFY(!f.page->errorText().isEmpty());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(f.page->errorText(), translateErrorText(QStringLiteral("err.http:503")));
        first = f.page->cards().first().toMap();
        QVERIFY(first.value("isError").toBool());
        QCOMPARE(first.value("accent").toString(), QStringLiteral("#EF4444"));
        QCOMPARE(f.page->cards().last().toMap().value("accent").toString(), QStringLiteral("#8B5CF6"));

        // The account card only for an active playlist with panel credentials.
        QVERIFY(!f.page->hasAccount());
        XtreamAccountInfo account;
        account.status = QStringLiteral("Active");
        f.storage->saveXtreamAccount(account);
        QVERIFY(f.page->hasAccount());
        f.storage->setActivePlaylist(QStringLiteral("1"));
        QVERIFY(!f.page->hasAccount());
    }

    void portalWithoutBrowser()
    {
        PageFixture f;
        QVERIFY(f.begin());
        setPortalUrlOpener([](const QUrl&) { return false; });
        QSignalSpy notice(DialogService::instance(), &DialogService::noticeRequested);
        f.page->openPortal();
        QCOMPARE(QGuiApplication::clipboard()->text(), f.client->portalUrl());
        QCOMPARE(notice.count(), 1);
        QCOMPARE(notice.first().at(1).toString(), vexo::tr(u"dev.noBrowser"));
        setPortalUrlOpener({});
    }
};

QTEST_MAIN(PlaylistsPageStateTest)
#include "tst_playlists_page_state.moc"
