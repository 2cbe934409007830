// Throughput of country detection and category grouping over large lists.
//
//   bench_classify                 runs the benchmarks (100k and 600k names)
//   bench_classify NAMES.txt       prints, for each line of the file, the name,
//                                  its country code, the adult flag and the
//                                  genre, tab-separated
#include "catalogue/classify/category_classification.h"
#include "catalogue/classify/category_naming.h"
#include "catalogue/classify/country_badges.h"
#include "catalogue/classify/country_detection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>

using namespace vexo;

namespace {

// Realistic mixture of category and channel names: coded prefixes, names in
// several languages and scripts, quality words and names without a country.
const char* const kSamples[] = {
    "FR: Sports",
    "|DE| Bundesliga",
    "Canal+ (FR)",
    "MBC [AR]",
    "VIP FR: Films",
    "(AR-) MBC",
    "ARB Movies",
    "KSA Sports",
    "AR2 Futbol",
    "UK Sports",
    "AL Jazeera",
    "TV Series",
    "NEW Releases",
    "beIN Sports AR",
    "Saudi Arabia",
    "English Premier League",
    "Deutschland HD",
    "Türkiye",
    "PT-BR Filmes",
    "Latino",
    "EX-YU Filmovi",
    "مسلسلات",
    "中文",
    "Ελληνικά",
    "Hebrew",
    "Sky Sport News HD",
    "Cartoon Network",
    "NatGeo Wild",
    "Movies 2023",
    "Action Films",
    "Documentaries",
    "RU | Первый канал",
    "Polsat Sport",
    "Rai 1 HD",
    "TF1 FHD",
    "ESPN 2",
    "Netflix Series",
    "XXX 18+",
    "Canales de España",
    "Filmes Portugueses",
    "Nederland 1",
    "Music Hits",
    "Kids Zone",
    "News 24",
    "Channel 7",
    "Bollywood Hits",
    "IN: Hindi Movies",
};

// Fills the list from a generator with a fixed seed, so the same n gives the same names on each
// run, and a shorter list is the exact beginning of a longer one. Results of two builds can
// therefore be compared on equal input.
std::vector<QString> makeNames(int n)
{
    std::mt19937 rng(12345);
    const int k = int(sizeof(kSamples) / sizeof(kSamples[0]));
    std::vector<QString> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The raw generator output is reduced by a plain modulo instead of a standard
        // distribution, whose algorithm is left to the library. The sequence of picks therefore
        // doesn't depend on the standard library used.
        QString s = QString::fromUtf8(kSamples[rng() % unsigned(k)]);
        // Vary the text so that nothing is cached by identity.
        s += u' ';
        // The suffix repeats after 997 names: i = 1000 gives "3", as i = 3 does. A large list thus
        // holds repeated names whenever the same sample meets the same suffix.
        s += QString::number(i % 997);
        out.push_back(std::move(s));
    }
    return out;
}

// Needs categories to be at least 1, because the item's index is taken modulo it. Callers pass
// either 1 or a count clamped with std::max.
std::vector<ContentItem> makeItems(int n, int categories)
{
    const std::vector<QString> names = makeNames(n);
    const std::vector<QString> cats = makeNames(categories);
    std::vector<ContentItem> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ContentItem it;
        it.id = QString::number(i);
        it.name = names[size_t(i)];
        // Deals the categories out in turn. With 100000 items and 1000 categories, items 0, 1000
        // and 2000 share a category, so its members lie far apart in the list. Two entries of cats
        // can be equal text, which makes the number of distinct categories at most the number
        // asked for.
        it.category = cats[size_t(i % categories)];
        it.streamUrl = u"http://h.invalid/live/u/p/"_qs + it.id + u".ts"_qs;
        it.type = u"live"_qs;
        items.push_back(std::move(it));
    }
    return items;
}

void BM_countryCodeOf(benchmark::State& state)
{
    const auto names = makeNames(int(state.range(0)));
    countryCodeOf(names.front()); // build the tables outside the timing
    for (auto _ : state) {
        int found = 0;
        for (const QString& n : names)
            found += countryCodeOf(n).has_value();
        // Keeps the count observable; without it the compiler could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(found);
    }
    // Counts names rather than loop passes, so the reported rate is names per second and can be
    // compared between the two sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
// Complexity() fits a growth curve through the N set in each run. It has two sizes to work with
// here, so the fit is a rough check of scaling.
BENCHMARK(BM_countryCodeOf)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_categoryNameForItem(benchmark::State& state)
{
    const auto names = makeNames(int(state.range(0)));
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& n : names) {
            CategoryNameSources s;
            s.rawName = u"0"_qs;
            // The span covers just this one name and owns nothing. It points into names, which
            // outlives s.
            s.itemNames = std::span<const QString>(&n, 1);
            total += categoryNameForItem(u"live", s).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_categoryNameForItem)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

// Times both calls together for each name, so the rate is for the pair and not for either function
// alone.
void BM_isAdultAndGenre(benchmark::State& state)
{
    const auto names = makeNames(int(state.range(0)));
    for (auto _ : state) {
        int adult = 0;
        qsizetype g = 0;
        for (const QString& n : names) {
            adult += isAdultCategory(n);
            g += genreOf(n).size();
        }
        benchmark::DoNotOptimize(adult);
        benchmark::DoNotOptimize(g);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_isAdultAndGenre)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

// Items grouped by category, then the categories by country with the vote
// for every undecided category; one category per 100 items.
void BM_grouping(benchmark::State& state)
{
    const int n = int(state.range(0));
    // One category per 100 items gives 1000 for the small run and 6000 for the large one. The
    // clamp keeps the count from reaching 0 when n is below 100.
    const auto items = makeItems(n, std::max(1, n / 100));
    for (auto _ : state) {
        // All three results live inside the loop body, so freeing them is part of the measured
        // time too.
        const ItemsByCategory byCat = groupItemsByCategory(items);
        const CountryGroups groups = groupCategoriesByCountry(byCat, nullptr);
        const QStringList keys = sortedCountryGroupKeys(groups);
        benchmark::DoNotOptimize(keys.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_grouping)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

// The items by category alone, over a shared list in catalogue order (each
// category's items together, 240 categories: the form a loaded list has).
void BM_groupItemsOfACatalogue(benchmark::State& state)
{
    const int n = int(state.range(0));
    // The single category given here is a placeholder; the loop below overwrites it for each item.
    auto items = makeItems(n, 1);
    const std::vector<QString> cats = makeNames(240);
    // Scales the index to the category list, which yields contiguous runs. For n = 100000, item
    // 416 gives 99840 / 100000 = 0 and item 417 gives 100080 / 100000 = 1. Since i stays below n,
    // the result stays below cats.size().
    for (int i = 0; i < n; ++i)
        items[size_t(i)].category = cats[size_t(i) * cats.size() / size_t(n)];
    const ItemList list = std::make_shared<const ItemVector>(std::move(items));
    for (auto _ : state) {
        const ItemsByCategory byCat = groupItemsByCategory(list);
        benchmark::DoNotOptimize(byCat.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_groupItemsOfACatalogue)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

// The country grouping alone, over categories grouped beforehand.
void BM_groupCategoriesByCountry(benchmark::State& state)
{
    const int n = int(state.range(0));
    const ItemsByCategory byCat = groupItemsByCategory(makeItems(n, std::max(1, n / 100)));
    for (auto _ : state) {
        const CountryGroups groups = groupCategoriesByCountry(byCat, nullptr);
        benchmark::DoNotOptimize(groups.size());
    }
    // The rate is in items although the loop handles categories: 100000 items mean at most 1000
    // categories per pass.
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_groupCategoriesByCountry)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Complexity();

int printNames(const char* path)
{
    // The path is decoded in the system's local encoding, while the file's contents are read as
    // UTF-8 whatever the locale.
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        // A carriage return left at the end would otherwise be classified as part of the name and
        // printed in the middle of the row.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A name without a country prints an empty second column, so the later columns keep their
        // places.
        out << line << '\t' << countryCodeOf(line).value_or(QString()) << '\t'
            << (isAdultCategory(line) ? "adult" : "-") << '\t' << genreOf(line) << '\n';
    }
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument that doesn't start with a dash is taken as the names file. Anything
    // else, such as a --benchmark_filter flag, goes on to the benchmark library.
    if (argc == 2 && argv[1][0] != '-')
        return printNames(argv[1]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
