// Save and load of the channel cache files at catalogue sizes, with the peak
// resident memory of the process during each run ("peak_rss_MB"; for loads
// also the resident memory before it, "rss_before_MB") and the size of the
// files ("files_MB").
//
// --first-read [COUNT...] measures the first read of a process, as a
// program start reads the saved list: the files of each count (default
// 100000 and 600000) are written once, then read by fresh processes of this
// program (--read-once DIR), five times, one JSON line per count with the
// best and the median time (the read up to the lists in hand; their release
// is not counted), the items per second of both and the ratio of each
// count's best and median to the first count's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string_view>
#include <thread>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include "core/base/prefault.h"
#include "core/models/json_text.h"
#include "core/storage/channel_cache.h"
#include "core/storage/storage_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vexo;

namespace {

// The largest resident set seen while it runs, sampled every millisecond
// from /proc (Linux), in bytes.
class PeakRssSampler {
public:
    PeakRssSampler()
        : m_thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max(m_peak.load(), currentRss());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~PeakRssSampler() { stop(); }
    double stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            m_peak = std::max(m_peak.load(), currentRss());
        }
        return double(m_peak.load());
    }
    static long currentRss()
    {
        std::ifstream statm("/proc/self/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        return resident * sysconf(_SC_PAGESIZE);
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<long> m_peak { 0 };
    std::thread m_thread;
};

// A catalogue mix: live channels, films, and series with their extra data.
ItemList makeCatalogue(int count)
{
    auto items = std::make_shared<ItemVector>();
    items->reserve(size_t(count));
    const auto extraSeries = std::make_shared<const OrderedJson>(
        *parseJson(std::string_view("{\"series_id\":\"123456\",\"_server\":\"http://"
                                    "panel.example.com:8080\",\"_username\":\"subscriber01\","
                                    "\"_password\":\"s3cretpass\"}")));
    for (int i = 0; i < count; ++i) {
        ContentItem item;
        const int kind = i % 10;
        item.id = QString::number(100000 + i);
        item.type = kind < 2 ? QStringLiteral("live")
            : kind < 8       ? QStringLiteral("movie")
                             : QStringLiteral("series");
        item.name = QStringLiteral("FR| Title number %1 (2019) HD").arg(i);
        item.streamUrl = QStringLiteral("http://panel.example.com:8080/%1/subscriber01/s3cretpass/%2.mkv")
                             .arg(item.type, QString::number(100000 + i));
        item.logoUrl = QStringLiteral("http://img.example.com/posters/%1.jpg").arg(i);
        item.category = QStringLiteral("Category %1").arg(i % 300);
        item.categoryId = QString::number(i % 300);
        if (kind >= 8)
            item.extraData = extraSeries;
        items->push_back(std::move(item));
    }
    return items;
}

qint64 fileSize(const QString& path)
{
    return QFile(path).size();
}

void BM_SaveChannelCache(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    StorageOptions options;
    options.settingsPath = dir.path() + QStringLiteral("/prefs.ini");
    options.supportDirectory = dir.path();
    StorageService service(options);
    service.init();
    const ItemList items = makeCatalogue(count);
    while (!service.writeTail().isFinished())
        QCoreApplication::processEvents();
    PeakRssSampler sampler;
    for (auto _ : state) {
        QFuture<void> saved = service.saveChannelCache(items, QStringLiteral("bench"));
        while (!saved.isFinished()) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
    }
    state.counters["peak_rss_MB"] = sampler.stop() / (1024.0 * 1024.0);
    state.counters["files_MB"] = double(fileSize(service.channelCacheFile(QStringLiteral("live")))
                                     + fileSize(service.channelCacheFile(QStringLiteral("rest"))))
        / (1024.0 * 1024.0);
    state.counters["items_per_s"]
        = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadChannelCache(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString live = dir.path() + QStringLiteral("/channels_all.live.json");
    const QString rest = dir.path() + QStringLiteral("/channels_all.rest.json");
    {
        const ItemList items = makeCatalogue(count);
        writeChannelCacheFile(live, *items, CachePart::Live, 1);
        writeChannelCacheFile(rest, *items, CachePart::Rest, 1);
    }
#ifdef __GLIBC__
    // Hand the generator's freed memory back, as in a process that only loads.
    malloc_trim(0);
#endif
    const double before = double(PeakRssSampler::currentRss());
    PeakRssSampler sampler;
    size_t decoded = 0;
    for (auto _ : state) {
        ItemVector liveItems = StorageService::decodeChannelCacheFile(live);
        ItemVector restItems = StorageService::decodeChannelCacheFile(rest);
        decoded = liveItems.size() + restItems.size();
        benchmark::DoNotOptimize(liveItems.data());
        benchmark::DoNotOptimize(restItems.data());
    }
    if (decoded != size_t(count))
        state.SkipWithError("decoded count differs");
    state.counters["peak_rss_MB"] = sampler.stop() / (1024.0 * 1024.0);
    state.counters["rss_before_MB"] = before / (1024.0 * 1024.0);
    state.counters["files_MB"] = double(fileSize(live) + fileSize(rest)) / (1024.0 * 1024.0);
    state.counters["items_per_s"]
        = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the first read of a process ------------------------------------------

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// The child: reads the live and the rest file of dir as a program start
// does, prints one JSON line.
int readOnce(const QString& dir)
{
    const QString live = dir + QStringLiteral("/channels_all.live.json");
    const QString rest = dir + QStringLiteral("/channels_all.rest.json");
    const double before = double(PeakRssSampler::currentRss());
    PeakRssSampler sampler;
    QElapsedTimer timer;
    timer.start();
    size_t count = 0;
    double seconds = 0;
    {
        ItemVector liveItems = StorageService::decodeChannelCacheFile(live);
        ItemVector restItems = StorageService::decodeChannelCacheFile(rest);
        count = liveItems.size() + restItems.size();
        benchmark::DoNotOptimize(liveItems.data());
        benchmark::DoNotOptimize(restItems.data());
        // The read ends with the lists in hand; their release is not part
        // of it (a program keeps them), so it is measured apart.
        seconds = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
    }
    const double released = double(timer.nsecsElapsed()) / 1e9;
    const double peak = sampler.stop();
    std::printf("{\"items\":%zu,\"seconds\":%.4f,\"release_seconds\":%.4f,\"rss_before_MB\":%.1f,"
                "\"peak_rss_MB\":%.1f}\n",
        count, seconds, released, before / (1024.0 * 1024.0), peak / (1024.0 * 1024.0));
    return 0;
}

int firstRead(const std::vector<int>& counts, bool defaultAllocator)
{
    constexpr int kRuns = 5;
    double firstBest = 0, firstMedian = 0;
    for (const int count : counts) {
        QTemporaryDir dir;
        {
            const ItemList items = makeCatalogue(count);
            writeChannelCacheFile(
                dir.path() + QStringLiteral("/channels_all.live.json"), *items, CachePart::Live, 1);
            writeChannelCacheFile(
                dir.path() + QStringLiteral("/channels_all.rest.json"), *items, CachePart::Rest, 1);
        }
        std::vector<double> times;
        double peak = 0;
        const double load = loadAverage();
        for (int run = 0; run < kRuns; ++run) {
            QProcess child;
            QStringList args { QStringLiteral("--read-once"), dir.path() };
            if (defaultAllocator)
                args << QStringLiteral("--default-allocator");
            child.start(QCoreApplication::applicationFilePath(), args);
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "the reading process failed\n");
                return 1;
            }
            const auto line
                = parseJson(std::string_view(child.readAllStandardOutput().trimmed().toStdString()));
            if (!line || (*line)["items"].get<size_t>() != size_t(count)) {
                std::fprintf(stderr, "the reading process read another count\n");
                return 1;
            }
            times.push_back((*line)["seconds"].get<double>());
            peak = std::max(peak, (*line)["peak_rss_MB"].get<double>());
        }
        std::sort(times.begin(), times.end());
        const double best = times.front(), median = times[times.size() / 2];
        if (firstBest == 0) {
            firstBest = best;
            firstMedian = median;
        }
        std::printf("{\"first_read\":%d,\"best_s\":%.4f,\"median_s\":%.4f,\"slowest_s\":%.4f,"
                    "\"best_items_per_s\":%.0f,\"median_items_per_s\":%.0f,\"best_ratio\":%.2f,"
                    "\"median_ratio\":%.2f,\"peak_rss_MB\":%.1f,\"load\":%.2f}\n",
            count, best, median, times.back(), count / best, count / median, best / firstBest,
            median / firstMedian, peak, load);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

BENCHMARK(BM_SaveChannelCache)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadChannelCache)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The program's allocator settings, as the program makes them
    // (--default-allocator leaves the allocator as it is, for comparison).
    bool defaultAllocator = false;
    for (int i = 1; i < argc; ++i)
        defaultAllocator = defaultAllocator || std::string_view(argv[i]) == "--default-allocator";
    if (!defaultAllocator)
        vexo::configureAllocator();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--read-once")
            return readOnce(QString::fromLocal8Bit(argv[i + 1]));
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--first-read")
            continue;
        std::vector<int> counts;
        for (int k = i + 1; k < argc && argv[k][0] != '-'; ++k)
            counts.push_back(std::atoi(argv[k]));
        if (counts.empty())
            counts = { 100000, 600000 };
        return firstRead(counts, defaultAllocator);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
