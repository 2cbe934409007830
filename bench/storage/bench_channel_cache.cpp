// Save and load of the channel cache files at catalogue sizes, with the peak
// resident memory of the process during each run ("peak_rss_MB"; for loads
// also the resident memory before it, "rss_before_MB") and the size of the
// files ("files_MB").
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

#include <string>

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
