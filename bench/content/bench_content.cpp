// Benchmarks of the catalogue: the M3U parse, the whole path from a playlist
// link to ContentLoaded (loopback download, decode, parse, save, publish),
// and one search over 200k items.
//
//   bench_content                      Google Benchmark runs (synthetic lists
//                                      and the corpus playlists)
//   bench_content FILE... [--summary]  for each file: entries/s of the raw
//                                      parse and of the whole path, peak
//                                      memory; --summary adds what the
//                                      catalogue holds
//   bench_content --raw FILE...        for each file one JSON line with the
//                                      best raw parse (bytes in memory to
//                                      items); bench/side_by_side.py reads it
//   bench_content --raw --runs N FILE...
//                                      the same with exactly N parses a file
//                                      (for instruction counts under
//                                      valgrind, which the time budget would
//                                      make vary)
//   bench_content --whole FILE...      the whole path alone (no raw parse
//                                      after it), for profiles and repeated
//                                      runs
//   bench_content [--whole] --gzip FILE...
//   bench_content [--whole] --chunked FILE...
//                                      the whole path with the body sent
//                                      gzip-compressed (compressed before
//                                      the clock starts) or chunked, the
//                                      text's size not announced
//   bench_content --stream FILE...     for each file, in a process of its
//                                      own: the parse fed in pieces of 1 MiB
//                                      as the load feeds it, then the parse
//                                      of the whole text, each the first of
//                                      its kind (time and peak memory)
//   bench_content --dump FILE          the items of the parse of FILE, one
//                                      JSON line each as the channel cache
//                                      holds them, to stdout (to compare the
//                                      output of two builds)
//   bench_content --write N FILE       writes the synthetic list of N entries
//   bench_content --write-heavy N FILE writes the attribute-heavy list of N
//                                      entries
//   bench_content --write-collection N FILE
//                                      writes the list of N entries in the
//                                      collections' three-attribute form
#include "catalogue/classify/category_classification.h"
#include "catalogue/content/content_controller.h"
#include "catalogue/content/content_observables.h"
#include "catalogue/content/content_qml.h"
#include "catalogue/content/content_search.h"
#include "catalogue/content/m3u_parser.h"
#include "core/base/log.h"
#include "core/base/prefault.h"
#include "core/net/http_client.h"
#include "core/storage/storage_service.h"
#include "support/fake_http_server.h"
#include "support/synthetic_playlists.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <qcoro/qcorotask.h>
#include <string_view>
#include <sys/resource.h>
#include <thread>

using namespace vexo;

namespace {

// ---- memory ---------------------------------------------------------------------

// Resets the peak resident size the kernel keeps for this process, after
// handing freed memory back, so that one measurement does not count what an
// earlier one left in the allocator.
void resetPeakRss()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

qint64 statusValueKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
qint64 peakRssBytes()
{
    return statusValueKb("VmHWM:") * 1024;
}

// ---- synthetic playlists ---------------------------------------------------------

QByteArray syntheticPlaylist(int n)
{
    return test::panelPlaylist(n);
}

const QByteArray& syntheticCached(int n)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, syntheticPlaylist(n)).first;
    return it->second;
}

// ---- the whole path ----------------------------------------------------------------

struct PathResult {
    bool loaded = false;
    QString error;
    double seconds = 0;
    size_t entries = 0;
    qint64 peakBytes = 0;
    ContentLoaded state;
};

// How the loopback host sends a body: with its length, gzip-compressed
// (the compressed length announced, the text's size not) or chunked (no
// length at all).
enum class BodyForm { identity, gzip, chunked };

// The fake HTTP host serving one playlist from its own thread. A gzip body
// is given compressed already (see runFiles), so that the host compresses
// nothing while the clock runs.
class LoopbackHost {
public:
    explicit LoopbackHost(const QByteArray& body, BodyForm form = BodyForm::identity)
    {
        // The body was just read from a file or made, and this process has
        // not read its pages yet. The first read of a fresh page costs far
        // more than the copy itself on a virtual machine, and the host's
        // thread would pay it while it sends, on the CPUs of the load it
        // serves: over 100 ms of a 135 MB list on two CPUs, which a remote
        // host never costs the load. Its pages are read once here, before
        // any clock starts, as a host has its file in memory already.
        unsigned sum = 0;
        for (qsizetype i = 0; i < body.size(); i += 4096)
            sum += static_cast<unsigned char>(body[i]);
        benchmark::DoNotOptimize(sum);
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_server = new test::FakeHttpServer;
                m_server->listen();
                // Sent in pieces as the connection takes them, as a remote
                // host sends: the host holds no second copy of the body.
                test::FakeResponse response = test::FakeResponse::text(body, "audio/x-mpegurl");
                response.chunkBytes = 1 << 20;
                if (form == BodyForm::gzip)
                    response.headers.append({ QByteArray("Content-Encoding"), QByteArray("gzip") });
                response.chunked = form == BodyForm::chunked;
                m_server->route("/playlist.m3u", response);
                m_url = m_server->urlString("/playlist.m3u");
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackHost()
    {
        QMetaObject::invokeMethod(
            &m_context, [&] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_context;
    test::FakeHttpServer* m_server = nullptr;
    QString m_url;
};

// A store on a scratch folder, and a controller's options over it.
struct ScratchStore {
    test::TempAppFolder folder;
    StorageService storage { optionsFor(folder) };
    ContentObservables values { nullptr };

    ScratchStore() { storage.init(); }
    static StorageOptions optionsFor(const test::TempAppFolder& f)
    {
        StorageOptions so;
        so.settingsPath = f.iniPath();
        so.supportDirectory = f.path();
        return so;
    }
    ContentController::Options controllerOptions()
    {
        ContentController::Options o;
        o.storage = &storage;
        o.observables = &values;
        o.stageHook = [](const QString&) {};
        return o;
    }
};

PathResult runWholePath(const QByteArray& body, BodyForm form = BodyForm::identity)
{
    PathResult r;
    ScratchStore store;
    // The loopback host runs in a thread of its own, as a remote host would:
    // its sending does not share the event loop of the load it serves.
    LoopbackHost host(body, form);
    ContentController c(store.controllerOptions());

    QEventLoop loop;
    QObject::connect(&store.values, &ContentObservables::contentLoadBusyChanged, &loop, [&](bool busy) {
        if (!busy)
            loop.quit();
    });
    resetPeakRss();
    QElapsedTimer t;
    t.start();
    // VEXO_BENCH_TRACE_RSS=1 prints the resident size every 100 ms.
    std::atomic<bool> done { false };
    std::thread tracer;
    if (qEnvironmentVariableIsSet("VEXO_BENCH_TRACE_RSS"))
        tracer = std::thread([&] {
            while (!done) {
                std::fprintf(stderr, "[RSS] %6lld ms %6lld MB\n", (long long)t.elapsed(),
                    statusValueKb("VmRSS:") / 1024);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    // VEXO_BENCH_TRACE_STAGES=1 prints the load's log lines with the time
    // since the start and the page faults the process took since then (each
    // a small page or a huge one made present on first touch: in a virtual
    // machine the small ones are dear).
    const auto minorFaults = [] {
        rusage u {};
        getrusage(RUSAGE_SELF, &u);
        return (long long)u.ru_minflt;
    };
    const long long faultsBefore = minorFaults();
    if (qEnvironmentVariableIsSet("VEXO_BENCH_TRACE_STAGES"))
        setLogSink([&t, faultsBefore, minorFaults](const QString& line) {
            std::fprintf(stderr, "[STAGE] %6lld ms %7lld faults %s\n", (long long)t.elapsed(),
                minorFaults() - faultsBefore, qPrintable(line.left(100)));
        });
    c.add(LoadM3uPlaylist { host.url(), QStringLiteral("Bench") });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.peakBytes = peakRssBytes();
    setLogSink({});
    done = true;
    if (tracer.joinable())
        tracer.join();
    if (auto* l = std::get_if<ContentLoaded>(&c.state())) {
        r.loaded = true;
        r.entries = l->allItems->size();
        r.state = *l;
    } else if (auto* e = std::get_if<ContentError>(&c.state())) {
        r.error = e->message;
    }
    return r;
}

// ---- Google Benchmark cases -------------------------------------------------------

// The download alone: the loopback host's body through the HTTP client, as
// the M3U load fetches it (the time the whole path spends before its check).
void BM_LoopbackDownload(benchmark::State& state)
{
    const QByteArray& body = syntheticCached(int(state.range(0)));
    LoopbackHost host(body);
    qint64 got = 0;
    for (auto _ : state) {
        net::HttpClient client;
        const net::HttpResult r = QCoro::waitFor(client.get(QUrl(host.url())));
        if (!r) {
            state.SkipWithError(qPrintable(r.error->text()));
            return;
        }
        got = r.response.body.size();
    }
    if (got != body.size())
        state.SkipWithError("short body");
    state.counters["MB/s"]
        = benchmark::Counter(double(body.size()) / 1048576.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoopbackDownload)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseSynthetic(benchmark::State& state)
{
    const QByteArray& text = syntheticCached(int(state.range(0)));
    size_t n = 0;
    resetPeakRss();
    for (auto _ : state) {
        ItemVector items = parseM3uUtf8(text);
        n = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["entries"] = double(n);
    state.counters["entries/s"]
        = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peakMB"] = double(peakRssBytes()) / 1048576.0;
}
BENCHMARK(BM_ParseSynthetic)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_ParseAttributeHeavy(benchmark::State& state)
{
    static std::map<int, QByteArray> cache;
    const int count = int(state.range(0));
    if (!cache.count(count))
        cache[count] = test::attributeHeavyPlaylist(count);
    const QByteArray& text = cache[count];
    size_t n = 0;
    for (auto _ : state) {
        ItemVector items = parseM3uUtf8(text);
        n = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"]
        = benchmark::Counter(double(text.size()) / 1048576.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseAttributeHeavy)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholePathSynthetic(benchmark::State& state)
{
    const QByteArray& body = syntheticCached(int(state.range(0)));
    PathResult r;
    for (auto _ : state) {
        r = runWholePath(body);
        state.SetIterationTime(r.seconds);
    }
    if (!r.loaded)
        state.SkipWithError(qPrintable(QStringLiteral("not loaded: ") + r.error));
    state.counters["entries"] = double(r.entries);
    state.counters["entries/s"]
        = benchmark::Counter(double(r.entries), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peakMB"] = double(r.peakBytes) / 1048576.0;
}
BENCHMARK(BM_WholePathSynthetic)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

QString corpusDir()
{
    const QByteArray env = qgetenv("VEXO_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(VEXO_CORPUS_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

void BM_ParseCorpus(benchmark::State& state)
{
    // All corpus playlists, parsed one after the other.
    QList<QByteArray> texts;
    for (const QFileInfo& fi : QDir(corpusDir() + "/m3u").entryInfoList({ "*.m3u", "*.m3u8" }, QDir::Files)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly))
            texts << f.readAll();
    }
    if (texts.isEmpty()) {
        state.SkipWithError("corpus not present");
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (const QByteArray& t : texts)
            n += parseM3uUtf8(t).size();
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMicrosecond);

// Each corpus playlist on its own (a small list's cost is the parse's set-up).
void registerCorpusFiles()
{
    for (const QFileInfo& fi : QDir(corpusDir() + "/m3u").entryInfoList({ "*.m3u", "*.m3u8" }, QDir::Files)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        benchmark::RegisterBenchmark(qPrintable(u"BM_ParseCorpusFile/"_qs + fi.completeBaseName()),
            [text = f.readAll()](benchmark::State& state) {
                size_t n = 0;
                for (auto _ : state)
                    n = parseM3uUtf8(text).size();
                state.counters["entries"] = double(n);
            })
            ->Unit(benchmark::kMicrosecond);
    }
}

void BM_WholePathCorpus(benchmark::State& state)
{
    QFile f(corpusDir() + "/m3u/iptv-playlist-parser_base.m3u");
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("corpus not present");
        return;
    }
    const QByteArray body = f.readAll();
    PathResult r;
    for (auto _ : state) {
        r = runWholePath(body);
        state.SetIterationTime(r.seconds);
    }
    if (!r.loaded)
        state.SkipWithError("not loaded");
    state.counters["peakMB"] = double(r.peakBytes) / 1048576.0;
}
BENCHMARK(BM_WholePathCorpus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

ItemList searchCatalogue()
{
    static ItemList items = [] {
        const QString text = QString::fromUtf8(syntheticPlaylist(200000));
        ItemVector v = parseM3u(text);
        // Series carry their panel data, as the panel client keeps it.
        for (ContentItem& it : v)
            if (it.type == u"series")
                it.extraData = std::make_shared<const OrderedJson>(OrderedJson {
                    { "series_id", 1000 + it.id.size() }, { "_server", "http://panel.example.com:8080" },
                    { "_username", "user123" }, { "_password", "pass456" } });
        return makeItemList(std::move(v));
    }();
    return items;
}

// Queries over 200k items: narrow, one matching a fifth of the items (the
// films' group word), and broad ones ("hd" matches every item; "channel"
// every name; "s" three items in four, as a first typed letter does; and
// "ſ", the long s, whose upper-case form "S" is ASCII: the upper-case rule
// then looks at each item whose texts hold an "s").
const char* const kQueries[] = { "channel 1234", "vod", "hd", "channel", "e", "s", "ſ" };

void BM_Search200k(benchmark::State& state)
{
    ContentSearchIndex index(searchCatalogue());
    const QString q = QString::fromUtf8(kQueries[state.range(0)]);
    index.prepare(); // as the controller does when the catalogue is set
    size_t hits = 0;
    for (auto _ : state) {
        ItemList r = index.search(q);
        hits = r->size();
    }
    state.SetLabel(q.toStdString());
    state.counters["items"] = double(index.items()->size());
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_Search200k)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The first query after a load: the controller builds the index in a worker
// when the catalogue is set (BM_SearchIndexBuild200k), so the first query
// finds it ready.
void BM_SearchFirstQuery200k(benchmark::State& state)
{
    const QString q = QString::fromLatin1(kQueries[state.range(0)]);
    double firstMs = -1, slowestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ContentSearchIndex index(searchCatalogue());
        index.prepare();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(index.search(q));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (firstMs < 0)
            firstMs = ms;
        slowestMs = std::max(slowestMs, ms);
    }
    // The first query of the process as well: its result goes into memory
    // new to the process.
    state.counters["first_ms"] = firstMs;
    state.counters["slowest_ms"] = slowestMs;
    state.SetLabel(q.toStdString());
}
BENCHMARK(BM_SearchFirstQuery200k)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The index build itself, in the worker.
void BM_SearchIndexBuild200k(benchmark::State& state)
{
    for (auto _ : state) {
        ContentSearchIndex index(searchCatalogue());
        index.prepare();
    }
}
BENCHMARK(BM_SearchIndexBuild200k)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the thread that lets a loaded catalogue go pays (the controller's
// thread, when a reload or another playlist replaces it): its items, their
// lists by kind and by category, and its search index.
void BM_DropCatalogue(benchmark::State& state)
{
    const QByteArray& text = syntheticCached(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ItemList items = makeItemList(parseM3uUtf8(text));
        CatalogueViews views = prepareCatalogueViews(items);
        auto index = std::make_shared<const ContentSearchIndex>(items);
        index->prepare();
        state.ResumeTiming();
        index.reset();
        views = {};
        items.reset();
    }
}
BENCHMARK(BM_DropCatalogue)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(3);

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Typing over 200k items after a load: each key's query while the previous
// result is still shown (held until the next one is made), keys 100 ms
// apart as a quick typist's are. A fresh index per iteration, as after a
// new load; the first iteration is the first typing of the process.
void BM_SearchTyping200k(benchmark::State& state)
{
    static const char* const kTyped[] = { "s", "sp", "spo", "spor", "sport", "sports", "d", "do", "doc", "v",
        "vo", "vod", "c", "ch", "cha", "channel 1", "channel 12", "channel 123", "e" };
    double firstSlowestMs = -1, slowestMs = 0, totalMs = 0, slowestCpuMs = 0;
    int keys = 0;
    std::string slowestKey;
    for (auto _ : state) {
        state.PauseTiming();
        ContentSearchIndex index(searchCatalogue());
        index.prepare();
        ItemList shown;
        double sessionSlowest = 0;
        for (const char* typed : kTyped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const QString q = QString::fromLatin1(typed);
            QElapsedTimer t;
            t.start();
            const double cpuFrom = threadCpuMs();
            ItemList r = index.search(q);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            slowestCpuMs = std::max(slowestCpuMs, threadCpuMs() - cpuFrom);
            shown = std::move(r); // the previous result goes
            if (ms > slowestMs)
                slowestKey = std::string(typed) + " (" + std::to_string(shown->size()) + " hits)";
            slowestMs = std::max(slowestMs, ms);
            sessionSlowest = std::max(sessionSlowest, ms);
            totalMs += ms;
            ++keys;
        }
        shown.reset();
        if (firstSlowestMs < 0)
            firstSlowestMs = sessionSlowest;
        state.ResumeTiming();
    }
    state.counters["first_slowest_ms"] = firstSlowestMs;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["mean_ms"] = totalMs / std::max(keys, 1);
    // The thread's own time: what is left when the machine's load takes
    // the processor away in the middle of a query.
    state.counters["slowest_cpu_ms"] = slowestCpuMs;
    state.SetLabel("slowest: " + slowestKey);
}
BENCHMARK(BM_SearchTyping200k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A controller whose M3U load publishes the search catalogue, and which lets
// the benchmark publish a state as a search's continuation does.
class SearchPublishController : public ContentController {
public:
    using ContentController::ContentController;
    void publishState(ContentState s) { publish(std::move(s)); }

protected:
    QCoro::Task<void> m3uSourceWork(LoadM3uPlaylist e, SourceLoad& load) override
    {
        ItemList all = searchCatalogue();
        CategoryList cats = makeCategoryList(categoriesOfItems(*all));
        co_await saveAndPublishM3u(
            e, load, all, QtFuture::makeReadyFuture(prepareCatalogueViews(all)), nullptr, cats, false);
    }
};

// What the UI thread pays when a search result over 200k items lands: the
// controller's publish, the content state and its list model, a second list
// model fed from the state as the home screen's is (both reset), the rows a
// grid of six columns shows at once read through the models, and the
// previous result dropped. Arg: a query of kQueries, or -1 for clearing the
// query (the live list).
void BM_SearchPublish200k(benchmark::State& state)
{
    ScratchStore store;
    SearchPublishController c(store.controllerOptions());
    ContentStateAdapter adapter(&c);
    ContentItemsModel homeModel;
    QObject::connect(&c, &ContentController::stateChanged, &homeModel, [&] {
        if (const auto* l = std::get_if<ContentLoaded>(&c.state()))
            homeModel.setItems(l->visibleItems);
    });
    int rowsRead = 0;
    auto readShownRows = [&rowsRead](ContentItemsModel* m) {
        const int rows = std::min(m->rowCount(), 36);
        for (int r = 0; r < rows; ++r)
            for (int role = ContentItemsModel::IdRole; role <= ContentItemsModel::TypeRole; ++role)
                benchmark::DoNotOptimize(m->data(m->index(r), role));
        rowsRead += rows;
    };
    QObject::connect(adapter.visibleItems(), &QAbstractItemModel::modelReset, adapter.visibleItems(),
        [&] { readShownRows(adapter.visibleItems()); });
    QObject::connect(
        &homeModel, &QAbstractItemModel::modelReset, &homeModel, [&] { readShownRows(&homeModel); });

    QEventLoop loop;
    QObject::connect(&store.values, &ContentObservables::contentLoadBusyChanged, &loop, [&](bool busy) {
        if (!busy)
            loop.quit();
    });
    c.add(LoadM3uPlaylist { QStringLiteral("http://bench.example/list.m3u"), QStringLiteral("Bench") });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    const auto* loaded = std::get_if<ContentLoaded>(&c.state());
    if (!loaded) {
        state.SkipWithError("not loaded");
        return;
    }
    const ContentLoaded start = *loaded;
    const ItemList live = start.visibleItems;
    const bool clearing = state.range(0) < 0;
    const QString q = clearing ? QString() : QString::fromLatin1(kQueries[state.range(0)]);
    ContentSearchIndex index(start.allItems);
    index.prepare();
    double slowestMs = 0;
    size_t rows = 0;
    for (auto _ : state) {
        // Made in a worker in the program. A query's result replaces the
        // previous result of that query; clearing replaces a result of
        // "vod" (published first, not timed).
        if (clearing) {
            const auto* shown = std::get_if<ContentLoaded>(&c.state());
            c.publishState(shown->copyWith(
                std::nullopt, index.search(QStringLiteral("vod")), std::nullopt, QStringLiteral("vod")));
        }
        ItemList next = clearing ? live : index.search(q);
        rows = next->size();
        const auto* now = std::get_if<ContentLoaded>(&c.state());
        ContentLoaded published = now->copyWith(std::nullopt, std::move(next), std::nullopt, q);
        QElapsedTimer t;
        t.start();
        c.publishState(std::move(published));
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        slowestMs = std::max(slowestMs, s * 1e3);
    }
    c.close();
    state.counters["rows"] = double(rows);
    state.counters["slowest_ms"] = slowestMs;
    state.counters["rows_read"] = double(rowsRead);
    state.SetLabel(clearing ? "clear" : q.toStdString());
}
BENCHMARK(BM_SearchPublish200k)
    ->Arg(1)
    ->Arg(2)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// ---- files from the command line ------------------------------------------------

struct RawParse {
    size_t entries = 0;
    double seconds = 0; // the best run
    double firstSeconds = 0; // the first run (into memory new to the process)
    int runs = 0;
};

// The raw parse (UTF-8 bytes in memory to items), best of at least minRuns
// runs and of as many more as fit in budget seconds (at most 200).
RawParse bestRawParse(const QByteArray& body, int minRuns, double budget)
{
    RawParse r;
    r.seconds = 1e100;
    double total = 0;
    while (r.runs < minRuns || (r.runs < 200 && total < budget)) {
        QElapsedTimer t;
        t.start();
        ItemVector items = parseM3uUtf8(body);
        const double s = double(t.nsecsElapsed()) / 1e9;
        r.entries = items.size();
        if (r.runs == 0)
            r.firstSeconds = s;
        r.seconds = std::min(r.seconds, s);
        total += s;
        ++r.runs;
    }
    return r;
}

// One JSON line per file: entries, bytes and the best raw parse time (for
// bench/side_by_side.py).
int runRaw(const QStringList& files, int exactRuns)
{
    int failures = 0;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", qPrintable(path));
            ++failures;
            continue;
        }
        const QByteArray body = f.readAll();
        const RawParse r = exactRuns > 0 ? bestRawParse(body, exactRuns, 0.0) : bestRawParse(body, 3, 2.0);
        std::printf("{\"file\":\"%s\",\"entries\":%zu,\"bytes\":%lld,\"seconds\":%.9f,\"first_seconds\":%.9f,"
                    "\"runs\":%d}\n",
            qPrintable(QString(path).replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs)), r.entries,
            (long long)body.size(), r.seconds, r.firstSeconds, r.runs);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

void printSummary(const ContentLoaded& l)
{
    std::map<QString, int> kinds;
    for (const ContentItem& it : *l.allItems)
        ++kinds[it.type];
    std::printf("  kinds:");
    for (const auto& [k, n] : kinds)
        std::printf(" %s=%d", qPrintable(k), n);
    std::printf("\n  categories: %zu\n", l.categories->size());
    const ItemsByCategory byCategory = groupItemsByCategory(std::span<const ContentItem>(*l.allItems));
    const CountryGroups groups = groupCategoriesByCountry(byCategory, nullptr);
    for (const QString& key : sortedCountryGroupKeys(groups)) {
        const QStringList cats = groups.value(key);
        std::printf("  %-6s %3lld categories: %s%s\n", qPrintable(key), (long long)cats.size(),
            qPrintable(cats.mid(0, 5).join(QStringLiteral(" | "))), cats.size() > 5 ? " | ..." : "");
    }
}

// The parse fed in pieces (as the load feeds it) and the parse of the whole
// text, each run once, in that order.
int runStream(const QStringList& files)
{
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray body = f.readAll();
        resetPeakRss();
        QElapsedTimer t;
        t.start();
        size_t entries = 0;
        {
            M3uStreamParser parser;
            constexpr qsizetype kPiece = 1 << 20;
            for (qsizetype at = 0; at < body.size(); at += kPiece)
                parser.feed(QByteArrayView(body).sliced(at, std::min(kPiece, body.size() - at)));
            entries = parser.finish().size();
        }
        const double streamed = double(t.nsecsElapsed()) / 1e9;
        const qint64 streamPeak = peakRssBytes();
        resetPeakRss();
        t.restart();
        const size_t wholeEntries = parseM3uUtf8(body).size();
        const double whole = double(t.nsecsElapsed()) / 1e9;
        std::printf(
            "%s: %zu entries; in pieces %.1f ms, peak %.0f MB; whole %.1f ms (%zu entries), peak %.0f "
            "MB\n",
            qPrintable(path), entries, streamed * 1000, double(streamPeak) / 1048576.0, whole * 1000,
            wholeEntries, double(peakRssBytes()) / 1048576.0);
    }
    return 0;
}

int runFiles(const QStringList& files, bool summary, bool wholeOnly, BodyForm form)
{
    int failures = 0;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("%s: cannot read\n", qPrintable(path));
            ++failures;
            continue;
        }
        QByteArray body = f.readAll();
        f.close();
        const qsizetype bodySize = body.size();
        // A gzip body is compressed here, before any clock starts, and only
        // the compressed bytes are kept.
        if (form == BodyForm::gzip)
            body = test::gzipCompress(body);
        // The whole path first, with nothing else of this file in memory but
        // the body that the loopback host serves.
        PathResult r = runWholePath(body, form);
        if (form == BodyForm::gzip) {
            // The raw parse below needs the text.
            body = QByteArray();
            if (!wholeOnly && f.open(QIODevice::ReadOnly)) {
                body = f.readAll();
                f.close();
            }
        }
        if (wholeOnly) {
            if (r.loaded)
                std::printf("%s: whole path %.1f ms, %zu entries, peak %.0f MB\n", qPrintable(path),
                    r.seconds * 1000, r.entries, double(r.peakBytes) / 1048576.0);
            else
                std::printf("%s: whole path failed with %s\n", qPrintable(path), qPrintable(r.error));
            failures += r.loaded ? 0 : 1;
            continue;
        }
        resetPeakRss();
        const RawParse raw = bestRawParse(body, 3, 0.0);
        const double best = raw.seconds;
        const size_t n = raw.entries;
        const qint64 parsePeak = peakRssBytes();
        std::printf("%s: %zu entries, %.1f MB\n", qPrintable(path), n, double(bodySize) / 1048576.0);
        std::printf("  raw parse:  %.1f ms, %.0f entries/s (best of 3; the first %.1f ms), peak %.0f MB\n",
            best * 1000, best > 0 ? double(n) / best : 0.0, raw.firstSeconds * 1000,
            double(parsePeak) / 1048576.0);
        if (r.loaded)
            std::printf("  whole path: %.1f ms, %.0f entries/s, peak %.0f MB (the loopback host's copy of "
                        "the body included)\n",
                r.seconds * 1000, r.seconds > 0 ? double(r.entries) / r.seconds : 0.0,
                double(r.peakBytes) / 1048576.0);
        else
            std::printf("  whole path: failed with %s\n", qPrintable(r.error));
        if (summary && r.loaded)
            printSummary(r.state);
        if (!r.loaded)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's allocator settings, as the program makes them
    // (--default-allocator leaves the allocator as it is, for comparison).
    bool defaultAllocator = false;
    for (int i = 1; i < argc; ++i)
        defaultAllocator = defaultAllocator || std::string_view(argv[i]) == "--default-allocator";
    if (!defaultAllocator)
        vexo::configureAllocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QStringList files;
    bool summary = false;
    bool raw = false;
    bool stream = false;
    bool wholeOnly = false;
    BodyForm form = BodyForm::identity;
    int exactRuns = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if ((a == u"--write" || a == u"--write-heavy" || a == u"--write-collection") && i + 2 < argc) {
            QFile out(QString::fromLocal8Bit(argv[i + 2]));
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            const int n = QString::fromLocal8Bit(argv[i + 1]).toInt();
            out.write(a == u"--write"       ? syntheticPlaylist(n)
                    : a == u"--write-heavy" ? test::attributeHeavyPlaylist(n)
                                            : test::collectionPlaylist(n));
            return 0;
        }
        if (a == u"--dump" && i + 1 < argc) {
            QFile in(QString::fromLocal8Bit(argv[i + 1]));
            if (!in.open(QIODevice::ReadOnly))
                return 1;
            std::string out;
            for (const ContentItem& item : parseM3uUtf8(in.readAll())) {
                appendContentItemJson(out, item);
                out += '\n';
            }
            return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
        }
        if (a == u"--summary")
            summary = true;
        else if (a == u"--raw")
            raw = true;
        else if (a == u"--runs" && i + 1 < argc)
            exactRuns = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == u"--stream")
            stream = true;
        else if (a == u"--whole")
            wholeOnly = true;
        else if (a == u"--gzip")
            form = BodyForm::gzip;
        else if (a == u"--chunked")
            form = BodyForm::chunked;
        else if (!a.startsWith(u"--"))
            files << a;
    }
    if (raw)
        return runRaw(files, exactRuns);
    if (stream)
        return runStream(files);
    if (!files.isEmpty())
        return runFiles(files, summary, wholeOnly, form);
    registerCorpusFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
