// The shell decompresses an entry of the asset table for every request of the page: the whole
// table is what a first start loads, the biggest entry the slowest single request.
#include "shell/page_assets.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using lumacrest::PageAssetEntry;

void BM_LoadWholeTable(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const PageAssetEntry& entry : lumacrest::page_asset_table()) {
            auto asset = lumacrest::load_page_asset(entry.path);
            if (!asset) {
                state.SkipWithError("an entry did not decompress");
                return;
            }
            bytes += asset->bytes.size();
            benchmark::DoNotOptimize(asset);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["entries"] = static_cast<double>(lumacrest::page_asset_table().size());
}
BENCHMARK(BM_LoadWholeTable)->Unit(benchmark::kMillisecond);

void BM_LoadBiggestEntry(benchmark::State& state) {
    const auto table = lumacrest::page_asset_table();
    const PageAssetEntry& biggest = *std::ranges::max_element(table, {}, &PageAssetEntry::size);
    state.SetLabel(std::string(biggest.path));
    for (auto _ : state) {
        auto asset = lumacrest::load_page_asset(biggest.path);
        if (!asset) {
            state.SkipWithError("the entry did not decompress");
            return;
        }
        benchmark::DoNotOptimize(asset);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * biggest.size));
}
BENCHMARK(BM_LoadBiggestEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
