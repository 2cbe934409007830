// Shows the favourites page or the add dialog in the program's own window,
// over the store of $HOME, for a look at the screens (not a test):
//   favorites_preview [sections|folders|items|empty-folder|dialog|dialog-new|sheet] [seconds]
// The language is the stored one (preferences.ini "language").
#include "app/app_wiring.h"
#include "core/base/memory_monitor.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "core/storage/storage_service.h"
#include "library/favorite_toggle.h"
#include "library/favorites_page_state.h"
#include "player/mpv_video_item.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

using namespace vexo;

namespace {
// Fills an empty store with demo folders and channels, brings up the real root window, and then
// lets timers drive the favourites page or the add dialog to the view named by the first argument.
// The store is initialised and seeded before the root view starts, so the screens find the demo
// data when they open. The timer callbacks capture locals of main by reference, which holds
// because app.exec() keeps that frame alive until the quit timer fires. One page state is shared
// by both opening timers.
void seed(StorageService& s)
{
    // One folder of whatever section is enough to stop the seeding, so a second run adds no
    // duplicates and a store already in use keeps its content.
    if (!s.favoriteFolders().empty())
        return;
    const qint64 t = 1767225600000;
    const char* names[] = { "News", "Sports", "Kids", "Documentaries", "Late Night", "Arabic Channels" };
    int n = 0;
    for (const char* name : names) {
        FavoriteFolder f;
        f.id = QStringLiteral("folder_live_%1").arg(t + n);
        f.sectionType = QStringLiteral("live");
        f.name = QString::fromUtf8(name);
        // The id above reads n and this line increments it after use, so id and createdAt carry
        // the same number: 1767225600000 for "News", 1767225600001 for "Sports". That keeps the
        // ids distinct.
        f.createdAt = t + n++;
        s.addFavoriteFolder(f);
    }
    FavoriteFolder films;
    films.id = QStringLiteral("folder_movie_1");
    films.sectionType = QStringLiteral("movie");
    films.name = QStringLiteral("Weekend films");
    s.addFavoriteFolder(films);
    const char* channels[][2] = { { "BBC One HD", "UK" }, { "Al Jazeera العربية", "News" },
        { "CNN International", "News" }, { "France 24 English", "News" }, { "Euronews", "" },
        { "Sky News with a very long channel name that wraps", "UK" } };
    int i = 0;
    for (const auto& c : channels) {
        FavoriteItem f;
        f.id = QStringLiteral("ch%1_%2").arg(i).arg(t);
        f.itemId = QStringLiteral("ch%1").arg(i);
        f.title = QString::fromUtf8(c[0]);
        f.streamUrl = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i);
        // Tests the first byte of the text: "Euronews" has an empty category and leaves the field
        // unset, which shows how a card looks without one.
        if (c[1][0])
            f.category = QString::fromUtf8(c[1]);
        // The id ends in plain t, so all the channels land in "News" and the other live folders
        // stay empty. The "empty-folder" view relies on that when it opens the last one.
        f.folderId = QStringLiteral("folder_live_%1").arg(t);
        f.sectionType = QStringLiteral("live");
        f.createdAt = t;
        s.addFavoriteItem(f);
        ++i;
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
    QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
    // Comes before the root window is made, because Qt Quick settles its graphics API when the
    // first window is set up.
    usePlayerGraphicsApi();
    const QString view = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sections");
    // Text that is not a number becomes 0; the quit timer then fires before the 300 ms step and no
    // page opens.
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 8;
    MemoryMonitor::createInstance();
    StorageService& storage = StorageService::instance();
    storage.init();
    seed(storage);

    RootView root;
    wireApplication();
    root.followLanguage();
    if (const StepFailure failure = root.start()) {
        qWarning("%s", qPrintable(*failure));
        return 1;
    }
    root.window()->showFullScreen();
    QQmlComponent host(
        root.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/FavoriteDialogHost.qml")));
    auto* hostItem = qobject_cast<QQuickItem*>(host.create());
    // The pointer is null when the component fails to load, and also when its root object is not a
    // visual item.
    if (!hostItem) {
        qWarning("%s", qPrintable(host.errorString()));
        return 1;
    }
    // An item made by QQmlComponent has no visual parent and is not drawn until it gets one.
    hostItem->setParentItem(root.window()->contentItem());

    auto* st = new FavoritesPageState(&app);
    // The page is pushed first, then taken down one level at a time: "folders" stops after the
    // section, "items" goes on into the first live folder. "sections" needs no further step, and
    // neither does an unknown name.
    QTimer::singleShot(300, [&] {
        RootState::instance()->requestPush(FavoritesPageState::pageUrl(), st);
        if (view == QLatin1String("folders") || view == QLatin1String("items")
            || view == QLatin1String("sheet") || view == QLatin1String("empty-folder"))
            st->openSectionLevel(QStringLiteral("live"));
        if (view == QLatin1String("items"))
            st->openFolderLevel(storage.foldersOfSection(QStringLiteral("live")).front().id);
        if (view == QLatin1String("empty-folder"))
            st->openFolderLevel(storage.foldersOfSection(QStringLiteral("live")).back().id);
        if (view == QLatin1String("dialog") || view == QLatin1String("dialog-new")) {
            ContentItem item;
            item.id = QStringLiteral("demo1");
            item.name = QStringLiteral("Al Jazeera العربية — Live");
            // An episode is filed under series, for which the seed makes no folder, so
            // "dialog-new" shows the dialog with nothing to choose from on a freshly seeded store.
            // "dialog" finds the live folders.
            item.type
                = view == QLatin1String("dialog") ? QStringLiteral("live") : QStringLiteral("series_episode");
            item.streamUrl = QStringLiteral("http://127.0.0.1:9/live/1.ts");
            FavoriteToggle::instance()->showAddToFavoritesDialog(item);
        }
    });
    if (view == QLatin1String("sheet")) {
        // Runs 900 ms after the page was pushed, when its QML objects exist and findChild can
        // reach the sheet. The folder goes along as a QVariant because functions written in QML
        // take their arguments in that form.
        QTimer::singleShot(1200, [&] {
            QObject* sheet = root.window()->findChild<QObject*>(QStringLiteral("favFolderSheet"));
            if (sheet)
                QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, st->folders().first()));
        });
    }
    // Counts from the start of the event loop, so the "sheet" view needs at least 2 seconds to
    // appear at all.
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
