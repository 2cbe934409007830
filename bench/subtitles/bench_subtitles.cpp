// Throughput of what the player does to every loaded subtitle: decode the
// downloaded bytes, find the cue starts, check the span and retime the text,
// on the corpus's real film subtitle (1,332 cues, Windows-1252) and on an
// Arabic one made from the corpus's Windows-1256 prose.
//
//   bench_subtitles               runs the benchmarks
//   VEXO_CORPUS_DIR=... bench_subtitles
#include "subtitles/subtitle_decoding.h"
#include "subtitles/subtitle_sync.h"

#include <QByteArray>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace vexo::subs;

namespace {

QByteArray readCorpus(const char* relative)
{
    const char* env = std::getenv("VEXO_CORPUS_DIR");
    const QString dir = env ? QString::fromLocal8Bit(env) : QStringLiteral(VEXO_CORPUS_DIR_DEFAULT);
    QFile f(dir + QLatin1Char('/') + QLatin1String(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Arabic prose, one line a cue, two seconds each.
QByteArray arabicSrt()
{
    const QList<QByteArray> lines = readCorpus("text/chardet_windows-1256-arabic_ude_1.txt").split('\n');
    QByteArray out;
    int n = 0;
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const int s = n * 2;
        out += QByteArray::number(++n) + "\r\n";
        out += QStringLiteral("00:%1:%2,000 --> 00:%1:%3,500\r\n")
                   .arg(s / 60, 2, 10, QLatin1Char('0'))
                   .arg(s % 60, 2, 10, QLatin1Char('0'))
                   .arg(s % 60 + 1, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        out += line.trimmed() + "\r\n\r\n";
    }
    return out;
}

void run(benchmark::State& state, const QByteArray& bytes, const char* lang)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("corpus not present");
        return;
    }
    const SubtitleSync sync { 1.042709, -1.25 };
    qsizetype cues = 0;
    for (auto _ : state) {
        const SubtitleText decoded = decodeSubtitleBytes(bytes, QString::fromLatin1(lang));
        const QList<Micros> starts = cueStarts(decoded.text);
        const bool fits = timingFits(decoded.text, Micros(std::chrono::minutes(100)));
        const QString retimed = retimeSrt(decoded.text, sync);
        benchmark::DoNotOptimize(fits);
        benchmark::DoNotOptimize(retimed.size());
        cues = starts.size();
    }
    state.counters["cues"] = double(cues);
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.SetItemsProcessed(qint64(state.iterations()));
}

void BM_FilmSubtitle(benchmark::State& state)
{
    static const QByteArray bytes = readCorpus("srt/pysrt_windows-1252.srt");
    run(state, bytes, "fr");
}
BENCHMARK(BM_FilmSubtitle)->Unit(benchmark::kMillisecond);

void BM_ArabicSubtitle(benchmark::State& state)
{
    static const QByteArray bytes = arabicSrt();
    run(state, bytes, "ar");
}
BENCHMARK(BM_ArabicSubtitle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
