// Time and peak memory of reading a big Xtream panel.
//
//   bench_xtream                               every benchmark
//   bench_xtream --benchmark_filter=Snapshot   only the whole snapshot (the
//                                              peak memory is then that run's)
//
// BM_PanelSnapshot serves 100k live and 300k film rows (shaped like a real
// panel's) from a loopback HTTP server and runs fetchPanelSnapshot on them:
// download, parse in the worker, naming and grouping, all items in memory.
// "peak_rss_MB" is the process's peak resident memory during the run (the
// peak is reset before each run), "rss_growth_MB" what it grew over the
// resident size before the run.
#include "catalogue/xtream/panel_snapshot.h"
#include "catalogue/xtream/xtream_rows.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <random>

using namespace vexo;
using vexo::test::FakeHttpServer;
using vexo::test::FakeResponse;

namespace {

constexpr int kLiveRows = 100000;
constexpr int kFilmRows = 300000;
constexpr int kLiveCategories = 400;
constexpr int kFilmCategories = 600;

const char* const kPrefixes[]
    = { "FR", "DE", "UK", "AR", "TR", "IT", "ES", "PT", "NL", "PL", "US", "IN", "EXYU", "AFR" };
const char* const kWords[] = { "Sports", "News", "Movies", "Kids", "Music", "Cinema", "Series", "Documentary",
    "Info", "Football", "Action", "Comedy", "Drama" };

// Writes a JSON array of categories whose ids run from 1 to count. The row makers draw their
// category ids from the same range, so every row's category exists as long as both get the same
// count.
QByteArray categories(int count, std::mt19937& rng)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "{\"category_id\":\"" + QByteArray::number(i + 1) + "\",\"category_name\":\""
            + kPrefixes[rng() % std::size(kPrefixes)] + ": " + kWords[rng() % std::size(kWords)] + " "
            + QByteArray::number(i) + "\",\"parent_id\":0}";
    }
    return out + "]";
}

// Writes the live rows as one JSON array, with the row's number, from 1, as its num, its stream id
// and part of its name, logo and guide id.
QByteArray liveRows(int count, int categoryCount, std::mt19937& rng)
{
    QByteArray out;
    // Reserves 400 bytes a row, 40 MB for 100,000 rows, so that the array is not regrown and
    // copied over and over while it fills.
    out.reserve(qsizetype(count) * 400);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const QByteArray id = QByteArray::number(i + 1);
        // The remainder is 0 to categoryCount - 1; adding 1 moves it onto the category ids, so
        // with 400 categories a draw of 399 gives id 400.
        const QByteArray cat = QByteArray::number(int(rng() % categoryCount) + 1);
        out += "{\"num\":" + id + ",\"name\":\"" + kPrefixes[rng() % std::size(kPrefixes)] + ": "
            + kWords[rng() % std::size(kWords)] + " " + id + " HD\",\"stream_type\":\"live\",\"stream_id\":"
            + id + ",\"stream_icon\":\"http://logos.example.com/" + id + ".png\",\"epg_channel_id\":\"ch" + id
            + ".example\",\"added\":\"1735884153\",\"is_adult\":\"0\",\"category_id\":\"" + cat
            + "\",\"category_ids\":[" + cat
            + "],\"custom_sid\":\"\",\"tv_archive\":0,\"direct_source\":\"\","
              "\"tv_archive_duration\":0}";
    }
    return out + ']';
}

QByteArray filmRows(int count, int categoryCount, std::mt19937& rng)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 450);
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // Film ids start at 500000, well clear of the live ids, which end at 100000.
        const QByteArray id = QByteArray::number(500000 + i);
        const QByteArray cat = QByteArray::number(int(rng() % categoryCount) + 1);
        // The year in the name is 20 followed by 10 to 24, so it runs from 2010 to 2024, while the
        // year field is the same in all rows.
        out += "{\"num\":" + QByteArray::number(i + 1) + ",\"name\":\"" + kWords[rng() % std::size(kWords)]
            + " Film " + id + " (20" + QByteArray::number(10 + int(rng() % 15))
            + ")\",\"title\":\"Film\",\"year\":\"2020\",\"stream_type\":\"movie\",\"stream_id\":" + id
            + ",\"stream_icon\":\"https://image.example.org/t/p/w600/" + id
            + ".jpg\",\"rating\":\"6.5\","
              "\"rating_5based\":3.3,\"added\":\"1683000000\",\"is_adult\":0,\"category_id\":\""
            + cat + "\",\"category_ids\":[" + cat
            + "],\"container_extension\":\"mkv\",\"custom_sid\":null,"
              "\"direct_source\":\"\"}";
    }
    return out + ']';
}

// The four response bodies, kept in memory for the whole process. One generator with a fixed seed
// feeds them in turn, so reordering these calls or adding a draw changes all the bodies that
// follow, and results stop being comparable with earlier ones.
struct Panel {
    QByteArray liveCategories, filmCategories, live, films;
    Panel()
    {
        std::mt19937 rng(7);
        liveCategories = categories(kLiveCategories, rng);
        filmCategories = categories(kFilmCategories, rng);
        live = liveRows(kLiveRows, kLiveCategories, rng);
        films = filmRows(kFilmRows, kFilmCategories, rng);
    }
};

// Built on the first call and shared afterwards. The benchmarks call it before their timed loop,
// so generating the rows is not measured.
const Panel& panel()
{
    static const Panel p;
    return p;
}

// Returns a field of the process status in kB, or 0 if the file or the field is missing. The field
// name must include its colon: for "VmRSS:" the line "VmRSS:   123456 kB" is cut to "123456 kB",
// and its first word gives 123456.
qint64 procStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Writing 5 sets the kernel's peak resident size back to the current one. If the file cannot be
// opened nothing happens, and VmHWM still holds the highest value since the process started.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_PanelSnapshot(benchmark::State& state)
{
    const Panel& p = panel();
    FakeHttpServer server;
    server.listen();
    const QByteArray api = "/player_api.php?username=u&password=p&action=";
    // The routes are the paths with their full query, for the six lists of a panel: categories and
    // rows of live, films and series. Series are answered with empty arrays, so only live and
    // films contribute items.
    server.route(api + "get_live_categories&show_adult=1", FakeResponse::json(p.liveCategories));
    server.route(api + "get_vod_categories&show_adult=1", FakeResponse::json(p.filmCategories));
    server.route(api + "get_series_categories&show_adult=1", FakeResponse::json("[]"));
    server.route(api + "get_live_streams&show_adult=1", FakeResponse::json(p.live));
    server.route(api + "get_vod_streams&show_adult=1", FakeResponse::json(p.films));
    server.route(api + "get_series&show_adult=1", FakeResponse::json("[]"));
    const XtreamCredentials credentials { server.baseUrl().toString(), QStringLiteral("u"),
        QStringLiteral("p") };

    double peakMb = 0, growthMb = 0;
    size_t items = 0;
    for (auto _ : state) {
        // Taken before the reset and the download. The generated bodies are already resident by
        // now, so they count in the peak but not in the growth.
        const qint64 before = procStatusKb("VmRSS:");
        resetPeak();
        // Runs an event loop until the coroutine is done, which lets the network replies be
        // handled on this thread meanwhile.
        PanelSnapshotResult r
            = QCoro::waitFor(fetchPanelSnapshot(credentials, std::make_shared<net::CancelToken>()));
        // Read while the result is still alive and before anything else is allocated, so the peak
        // belongs to the fetch.
        const qint64 peak = procStatusKb("VmHWM:");
        if (r.outcome != PanelSnapshotResult::Outcome::ok) {
            state.SkipWithError("the snapshot failed");
            break;
        }
        items = r.snapshot->allItems.size();
        // Keeps the worst of the iterations; the status values are in kB, so dividing by 1024
        // gives MB.
        peakMb = std::max(peakMb, peak / 1024.0);
        growthMb = std::max(growthMb, (peak - before) / 1024.0);
        benchmark::DoNotOptimize(r);
    }
    state.counters["items"] = double(items);
    state.counters["peak_rss_MB"] = peakMb;
    state.counters["rss_growth_MB"] = growthMb;
    // Only the two row lists are counted, not the category lists.
    state.counters["body_MB"] = double(p.live.size() + p.films.size()) / (1024.0 * 1024.0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items));
}
// Real time is used because the parsing runs in a worker, whose work the main thread's CPU time
// would miss.
BENCHMARK(BM_PanelSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The worker's part alone: one list body into named, grouped items.
void BM_ParseRows(benchmark::State& state)
{
    // No server or event loop takes part: the body is parsed directly on this thread, for argument
    // 0 the live rows and for 1 the films.
    const Panel& p = panel();
    const bool films = state.range(0) == 1;
    RowContext ctx;
    ctx.type = films ? QStringLiteral("movie") : QStringLiteral("live");
    ctx.base = QStringLiteral("http://panel.example.com:8080");
    ctx.username = QStringLiteral("user");
    ctx.password = QStringLiteral("pass");
    const QByteArray& body = films ? p.films : p.live;
    // Names from the panel's category list, as the client reads them first.
    ctx.names = xtreamCategoryNameMap(*parseJsonList(films ? p.filmCategories : p.liveCategories));
    size_t items = 0;
    for (auto _ : state) {
        RowsResult r = parseStreamRows(body, ctx);
        items = r.items.size();
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(films ? "300k films" : "100k live");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items));
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_ParseRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One object of 80,000 members (some 900 KB), as a series row and as a
// single-item answer read into a document: linear in its members (each
// member was looked up among all the ones before it).
void BM_WideObject(benchmark::State& state)
{
    const bool seriesRow = state.range(0) == 1;
    // Each generated member ends with a comma, so the name written after the loop closes the
    // object validly. It also puts the name last, behind all 80,000 other members.
    QByteArray body = "[{\"series_id\":1,";
    for (int i = 0; i < 80000; ++i)
        body += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    body += "\"name\":\"Wide\"}]";
    RowContext ctx;
    ctx.type = QStringLiteral("series");
    ctx.base = QStringLiteral("http://panel.example.com:8080");
    for (auto _ : state) {
        if (seriesRow)
            benchmark::DoNotOptimize(parseSeriesRows(body, ctx));
        else
            benchmark::DoNotOptimize(parseJsonList(body));
    }
    state.SetLabel(seriesRow ? "series row" : "document");
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_WideObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The snapshot benchmark waits in an event loop and uses Qt's network classes, which need an
    // application object first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
