// A window showing the series page in one of its states, for looking at it
// (not a test). Runs until it is closed.
//
//   series_page_preview loading|error|seasons|grid [language code]
//
// loading: the panel keeps the request waiting; error: the page's limit runs
// out at once; seasons: a two-season series from the fake panel; grid: an
// M3U category of 30 entries opened at its tenth, the grid placed there.
#include "catalogue/xtream/xtream_client.h"
#include "core/i18n/app_language.h"
#include "core/shell/root_state.h"
#include "core/shell/root_view.h"
#include "home/player_opener.h"
#include "home/series_detail_page.h"
#include "platform/mpv_loader.h"
#include "player/mpv_video_item.h"
#include "support/fake_panel.h"
#include "support/memory_language.h"
#include "support/temp_app_folder.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace vexo;

// The steps build on each other: the fake panel must listen before the client asks for its series,
// the list gets its poster links before it turns const, and the shell starts before a page is
// pushed. A setup step that fails ends the run with 1. An unknown mode, like no mode at all, takes
// the seasons path.
int main(int argc, char** argv)
{
    usePlayerGraphicsApi();
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("seasons");
    const QString language = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("en");
    loadMpvLibrary();
    test::TempAppFolder folder;
    AppLanguage* appLanguage = test::installMemoryLanguage(&app);
    // waitFor spins an event loop until the coroutine ends, so it needs the application object
    // above.
    QCoro::waitFor(appLanguage->setLanguage(language));

    test::FakePanel panel;
    if (!panel.listen())
        return 1;
    // Only the series details stall. The list request below still gets its answer, and without it
    // there would be no series to open.
    if (mode == u"loading")
        panel.knob(QStringLiteral("get_series_info")).stall = true;
    XtreamClient client(panel.server(), QStringLiteral("u"), QStringLiteral("p"));
    PanelResult<ItemVector> rows = QCoro::waitFor(client.getSeries());
    // A poster from the panel's address: a gradient with a bar, not symmetric.
    QImage poster(400, 600, QImage::Format_RGB32);
    {
        QPainter paint(&poster);
        QLinearGradient g(0, 0, 400, 600);
        g.setColorAt(0, QColor(0x1E, 0x3A, 0x8A));
        g.setColorAt(1, QColor(0x8B, 0x5C, 0xF6));
        paint.fillRect(poster.rect(), g);
        paint.fillRect(QRect(40, 420, 240, 40), QColor(0xF5, 0x9E, 0x0B));
    }
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into `png`, so the bytes must be saved before the response is
    // built from them.
    buffer.open(QIODevice::WriteOnly);
    poster.save(&buffer, "PNG");
    test::FakeResponse posterResponse = test::FakeResponse::withStatus(200, png);
    posterResponse.withHeader("Content-Type", "image/png");
    panel.http().route("/poster.png", posterResponse);
    // Links are set while the list can still be changed; the move below leaves `rows.value`
    // unusable and the shared list is const.
    for (ContentItem& s : rows.value)
        s.logoUrl = panel.server() + QStringLiteral("/poster.png");
    auto series = std::make_shared<const ItemVector>(std::move(rows.value));

    // The temporary folder lives until main returns, so the page file stays on disk for as long as
    // the window runs.
    QTemporaryDir pageDir;
    const QString page = pageDir.filePath(QStringLiteral("BarePage.qml"));
    QFile f(page);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("import QtQuick\nItem {}\n");
    f.close();
    // An empty item stands in for the real home page, and it is what remains visible if no series
    // page is pushed.
    RootState::instance()->setHomePage(QUrl::fromLocalFile(page));
    RootView view;
    view.followLanguage();
    if (view.start())
        return 1;
    view.window()->resize(1920, 1080);

    PlayerOpener::Options playerOptions;
    playerOptions.createEngine = [] { return std::unique_ptr<PlayerEngine>(); };
    PlayerOpener player(std::move(playerOptions));
    SeriesDetailDeps deps;
    deps.player = &player;
    deps.activePlaylist = [] { return std::optional<PlaylistEntry>(); };
    if (mode == u"error")
        deps.timings.loadLimit = std::chrono::milliseconds(1);

    if (mode == u"grid") {
        ItemVector items;
        for (int i = 0; i < 30; ++i) {
            ContentItem e;
            e.id = QString::number(100 + i);
            // Numbers are padded to two digits: i = 0 gives S01E01 and i = 9 gives S01E10, the
            // entry opened below by at(9).
            e.name = QStringLiteral("Harbour Lights S01E%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            e.streamUrl = QStringLiteral("http://cdn.example/harbour/%1.mkv").arg(i);
            e.category = QStringLiteral("Series: Harbour Lights");
            e.type = QStringLiteral("series");
            items.push_back(e);
        }
        auto siblings = std::make_shared<const ItemVector>(std::move(items));
        SeriesDetailPage(siblings->at(9), siblings).push(deps);
    } else {
        // Looks for the series with id 79 in the panel's list; without a match nothing is pushed.
        for (const ContentItem& s : *series) {
            if (s.id == u"79")
                SeriesDetailPage(s, series).push(deps);
        }
    }
    return app.exec();
}
