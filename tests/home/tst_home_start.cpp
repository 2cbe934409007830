// The home state's start steps and the small parts around the frame: the
// start screen from the environment, the stored-playlist load, the parental
// flag, the user card's name, the side rail clock, and quitApp ending the
// process with exit code 0 and the preferences on disk; and a section's
// search results, filtered by kind on the UI thread or in a worker.
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "core/i18n/translations.h"
#include "core/storage/storage_service.h"
#include "home/home_screen_state.h"
#include "home/quit_app.h"
#include "home/sidebar_clock_state.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"
#include "support/test_timings.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace vexo;

namespace {

class ScriptedController : public ContentController {
public:
    using ContentController::ContentController;
    void show(ContentState state) { publish(std::move(state)); }

protected:
    QCoro::Task<void> storedLoad(LoadStoredPlaylist, LoadTicket) override { co_return; }
};

// A search result of n items, the types taking turns (live, movie, series
// and live again), ids "<tag><i>".
ItemList searchResult(int n, const QString& tag)
{
    static const char* const kTypes[] = { "live", "movie", "series", "live" };
    ItemVector v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[size_t(i)].id = tag + QString::number(i);
        v[size_t(i)].name = QStringLiteral("Channel %1").arg(i);
        v[size_t(i)].category = QStringLiteral("News");
        v[size_t(i)].type = QLatin1String(kTypes[i % 4]);
    }
    return makeItemList(std::move(v));
}

QStringList shownIds(HomeScreenState& st)
{
    QStringList ids;
    for (int r = 0; r < st.items()->rowCount(); ++r)
        ids << st.items()->data(st.items()->index(r), ContentItemsModel::IdRole).toString();
    return ids;
}

QStringList idsOfType(const ItemList& list, const QString& type)
{
    QStringList ids;
    for (const ContentItem& it : *list)
        if (it.type == type)
            ids << it.id;
    return ids;
}

} // namespace

class HomeStartTest : public QObject {
    Q_OBJECT
    test::TempAppFolder m_folder;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<ContentObservables> m_values;
    std::unique_ptr<ScriptedController> m_controller;
    QList<ContentEvent> m_events;
    QStringList m_panels;

    HomeScreenDeps deps(std::optional<QString> start)
    {
        HomeScreenDeps d;
        d.controller = m_controller.get();
        d.storage = m_storage.get();
        d.submit = [this](ContentEvent e) { m_events << e; };
        d.openPanel = [this](const QString& p) { m_panels << p; };
        d.quit = [] {};
        d.startScreen = std::move(start);
        d.timings.startScreenDelayMs = test::ms(test::TestTimings::kShortLimit);
        return d;
    }

private slots:
    void initTestCase()
    {
        test::installMemoryLanguage(this);
        StorageOptions so;
        so.settingsPath = m_folder.iniPath();
        so.supportDirectory = m_folder.path();
        m_storage = std::make_unique<StorageService>(so);
        m_storage->init();
        m_values = std::make_unique<ContentObservables>(nullptr);
        ContentController::Options o;
        o.storage = m_storage.get();
        o.observables = m_values.get();
        m_controller = std::make_unique<ScriptedController>(o);
    }

    void startScreen_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("panel");
        QTest::newRow("3") << "3" << 3 << "spinner" << QString();
        QTest::newRow("42") << "42" << 42 << "dashboard" << QString();
        QTest::newRow("messages") << "messages" << 0 << "dashboard"
                                  << "messages";
        QTest::newRow("Account") << "Account" << 0 << "dashboard" << QString();
        QTest::newRow(" account") << " account" << 0 << "dashboard" << QString();
    }
    void startScreen()
    {
        QFETCH(QString, value);
        QFETCH(int, section);
        QFETCH(QString, body);
        QFETCH(QString, panel);
        ItemVector items(1);
        items[0].name = QStringLiteral("Show");
        items[0].category = QStringLiteral("Drama");
        items[0].type = QStringLiteral("series");
        ContentLoaded loaded;
        loaded.allItems = loaded.visibleItems = makeItemList(items);
        m_controller->show(loaded);
        m_panels.clear();
        HomeScreenState st(deps(value));
        QCOMPARE(st.sectionIndex(), section);
        // Before its first vote, the series section shows the spinner.
        QCOMPARE(st.body(), body);
        QTest::qWait(test::ms(test::TestTimings::kShortLimit) * 2);
        QCOMPARE(m_panels, panel.isEmpty() ? QStringList {} : QStringList { panel });
    }

    // In a section, the search result shows the items of the section's
    // kind, in order, whether it is filtered on the spot (small) or in a
    // worker (big); results that come one after another faster than the
    // worker show the last one only, also when the kind changes on the way.
    void sectionSearchShowsItsKind_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("small, filtered on the spot") << 40;
        QTest::newRow("just below the worker's size") << 4095;
        QTest::newRow("big, filtered in a worker") << 4096;
        QTest::newRow("bigger") << 30000;
    }
    void sectionSearchShowsItsKind()
    {
        QFETCH(int, items);
        HomeScreenState st(deps(QString()));
        st.selectSection(1);
        ContentLoaded loaded;
        loaded.allItems = searchResult(items + 7, QStringLiteral("all"));
        loaded.query = QStringLiteral("chan");
        loaded.visibleItems = searchResult(items, QStringLiteral("a"));
        m_controller->show(loaded);
        QTRY_COMPARE(shownIds(st), idsOfType(loaded.visibleItems, QStringLiteral("live")));
        QCOMPARE(st.body(), QStringLiteral("search"));
        QCOMPARE(st.subtitle(), QString::number(st.items()->rowCount()));

        // Three results in one turn, then the series section: the last
        // result's series show, and nothing older comes after them.
        const ItemList last = searchResult(items + 3, QStringLiteral("d"));
        for (const char* tag : { "b", "c" }) {
            loaded.visibleItems = searchResult(items + 1, QLatin1String(tag));
            m_controller->show(loaded);
        }
        loaded.visibleItems = last;
        m_controller->show(loaded);
        st.selectSection(3);
        m_controller->show(loaded.copyWith(std::nullopt, last, std::nullopt, QStringLiteral("chann")));
        QTRY_COMPARE(shownIds(st), idsOfType(last, QStringLiteral("series")));
        QTest::qWait(20);
        QCOMPARE(shownIds(st), idsOfType(last, QStringLiteral("series")));
        ContentLoaded cleared;
        cleared.allItems = cleared.visibleItems = loaded.allItems;
        m_controller->show(cleared);
    }

    // A panel due after the home state is gone never opens.
    void startPanelAfterDisposal()
    {
        m_panels.clear();
        {
            HomeScreenState st(deps(QStringLiteral("notifications")));
        }
        QTest::qWait(test::ms(test::TestTimings::kShortLimit) * 2);
        QVERIFY(m_panels.isEmpty());
    }

    // The stored playlist is asked for only while the catalogue has not
    // started; the parental flag is read at creation.
    void startSteps()
    {
        m_storage->setParentalControl(true);
        m_events.clear();
        {
            HomeScreenState st(deps(QString()));
            QVERIFY(m_events.isEmpty()); // the controller shows a catalogue already
            QVERIFY(st.parentalEnabled());
        }
        ContentController::Options o;
        o.storage = m_storage.get();
        o.observables = m_values.get();
        ScriptedController fresh(o);
        HomeScreenDeps d = deps(QString());
        d.controller = &fresh;
        HomeScreenState st(d);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(std::get<LoadStoredPlaylist>(m_events.front()).savedOnly, false);
        m_storage->setParentalControl(false);
    }

    // The user card: the loaded playlist's name, the active one's, or the
    // common text for names of blanks only.
    void userName()
    {
        HomeScreenState st(deps(QString()));
        ContentLoaded loaded;
        loaded.allItems = loaded.visibleItems = makeItemList({});
        PlaylistEntry blank;
        blank.name = QStringLiteral("   ");
        loaded.playlist = blank;
        m_controller->show(loaded);
        // The store's active playlist is the demo entry.
        QCOMPARE(st.userName(), m_storage->activePlaylist()->name.trimmed());
        PlaylistEntry named;
        named.name = QStringLiteral("  Family  ");
        loaded.playlist = named;
        m_controller->show(loaded);
        QCOMPARE(st.userName(), QStringLiteral("Family"));
        m_storage->addPlaylist(PlaylistEntry(QStringLiteral("b"), QStringLiteral("  "),
            QStringLiteral("http://127.0.0.2/x.m3u"), QStringLiteral("m3u")));
        QVERIFY(m_storage->setActivePlaylist(QStringLiteral("b")));
        loaded.playlist = blank;
        m_controller->show(loaded);
        QCOMPARE(st.userName(), vexo::tr(u"common.user"));
    }

    void clock()
    {
        QDateTime now(QDate(2026, 6, 5), QTime(9, 5, 7));
        SidebarClockState c([&now] { return now; }, 1000000);
        QCOMPARE(c.hours(), QStringLiteral("09"));
        QCOMPARE(c.minutes(), QStringLiteral("05"));
        QCOMPARE(c.colonOpacity(), 0.25);
        QCOMPARE(c.date(), QStringLiteral("Friday, 5 June 2026"));
        now = now.addSecs(1);
        QSignalSpy ticks(&c, &SidebarClockState::tick);
        c.refresh();
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(c.colonOpacity(), 1.0);
        now = QDateTime(QDate(2026, 6, 5), QTime(23, 59, 59));
        c.refresh();
        QCOMPARE(c.hours() + c.minutes(), QStringLiteral("2359"));
    }

    // quitApp in a child process: exit code 0, and what was stored just
    // before is in the preferences file.
    void quitAppEndsTheProcess()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--quit-child"), m_folder.filePath(QStringLiteral("child.ini")),
                m_folder.path() });
        QVERIFY(child.waitForFinished(test::TestTimings::kWaitMs * 2));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(!child.readAllStandardOutput().contains("after quit"), "code ran after quitApp");
        QSettings ini(m_folder.filePath(QStringLiteral("child.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--quit-child") == 0) {
        QCoreApplication app(argc, argv);
        StorageOptions so;
        so.settingsPath = QString::fromLocal8Bit(argv[2]);
        so.supportDirectory = QString::fromLocal8Bit(argv[3]);
        StorageService storage(so);
        storage.init();
        storage.saveLanguage(QStringLiteral("de"));
        quitApp(&storage);
    }
    QGuiApplication app(argc, argv);
    HomeStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_home_start.moc"
